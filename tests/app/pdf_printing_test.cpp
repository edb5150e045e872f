// The program's own drawing surface and printer: the surface's font and
// drawing, and Print_To_Paper through a real QPrinter writing PDF that
// poppler reads back.
#include "app/picture_box.h"
#include "app/qt_printer.h"
#include "window/common_dialog.h"
#include "window/text_printing.h"

#include "support/pdf_tools.h"
#include "support/print_texts.h"
#include "support/qstring_print.h"
#include "support/qt_app.h"
#include "support/stand_ins.h"

#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tabulon::app {
namespace {

using support::PageWords;
using support::PdfPages;
using support::PdfText;
using support::RecordingSink;
using support::RussianText;
using support::StandInFiles;
using support::Words;

// QFontInfo reports the font the system really picked, not the one asked for. Liberation Serif has
// the same character widths as Times New Roman, so either one breaks the lines alike.
TEST(PictureBoxTest, SurfaceFontIsTimesOrItsMetricTwin) {
  support::EnsureQtApp();
  PictureBox surface;
  const QString family = QFontInfo(surface.Font()).family();
  EXPECT_TRUE(family == u"Times New Roman" || family == u"Liberation Serif") << family.toStdString();
  EXPECT_DOUBLE_EQ(surface.Font().pointSizeF(), 9.6);
}

TEST(PictureBoxTest, TextIsDrawnInBlackOnWhiteInsideItsRectangle) {
  support::EnsureQtApp();
  PictureBox surface;
  surface.SetSize(750, 3232);
  surface.DrawText(RussianText(3000, 200), QRect(0, 0, 750, 3232));
  const QImage& image = surface.Image();
  int inked = 0;
  int inkRight = 0;
  int inkBottom = 0;
  // Finds the rightmost and lowest dark pixels. The threshold of 128 leaves out the pale edges of
  // smoothed letters, so only real strokes count.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        ++inked;
        inkRight = std::max(inkRight, x);
        inkBottom = std::max(inkBottom, y);
      }
  EXPECT_GT(inked, 1000);
  EXPECT_GT(inkRight, 600);  // lines are filled across the width
  // Ink below the laid-out height would mean that the drawing and the line layout disagree about
  // where the text ends.
  EXPECT_LE(inkBottom, surface.Lines().ContentHeight());
  surface.Cls();
  EXPECT_EQ(qGray(surface.Image().pixel(10, 5)), 255);
}

// ---------------------------------------------------------------------------
// Through a real QPrinter writing PDF.

// The print dialog: confirms whatever it was pre-set with (or cancels).
struct StandInRunner final : PrintDialogRunner {
  // The change is made before the answer is returned, so even a cancelled dialog has altered the
  // printer it was handed.
  bool Run(QPrinter& printer) override {
    ++shown;
    if (change) change(printer);
    return confirm;
  }
  bool confirm = true;
  int shown = 0;
  std::function<void(QPrinter&)> change;
};

// Each test gets its own temporary folder and a printer already pointed at a PDF there; a test
// sets up the runner first, then calls Print and reads the file back.
struct PdfPrintTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    pdf = dir.filePath(QStringLiteral("справка.pdf"));
    printers.UseFilePrinter(pdf);
  }
  // Members are built in the order they are declared: the application before the printer and the
  // surface that need it, the runner before the backend that refers to it, and the backend before
  // the dialog. Keep this order.
  support::QtApp qtApp;
  QTemporaryDir dir;
  QString pdf;
  RecordingSink sink;
  StandInFiles files;  // printing never opens it
  StandInRunner runner;
  QtPrinterBackend printers{runner};
  window::CommonDialog dialog{sink, files, &printers};
  PictureBox surface;

  void Print(const QString& text) {
    window::Print_To_Paper(dialog, text, surface, printers, sink);
    // A failed assertion here leaves only Print; the calling test goes on to its own checks.
    ASSERT_TRUE(sink.messages.isEmpty()) << sink.messages.join(u'\n').toStdString();
  }
};

// The runner turns the page and asks for four copies, then cancels. None of this may show in the
// current printer, which must keep its file name, portrait pages and single copy.
TEST_F(PdfPrintTest, CancelWritesNothingAndKeepsThePrinter) {
  runner.confirm = false;
  runner.change = [](QPrinter& p) {
    p.setPageOrientation(QPageLayout::Landscape);
    p.setCopyCount(4);
  };
  Print(RussianText(6000));
  EXPECT_EQ(runner.shown, 1);
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_EQ(printers.Current().outputFileName(), pdf);
  EXPECT_EQ(printers.Current().pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(printers.Current().copyCount(), 1);
}

TEST_F(PdfPrintTest, PageCounts) {
  struct Case {
    qsizetype length;
    int pages;
  };
  // The lengths sit on the edges of a 5800-character page: empty text still prints one page, one
  // character over starts a second, and exactly two full pages add no blank third.
  for (const Case c : {Case{0, 1}, Case{5800, 1}, Case{5801, 2}, Case{11600, 2}}) {
    SCOPED_TRACE(c.length);
    // Without this, the PDF of the previous case could pass for the output of this one.
    QFile::remove(pdf);
    const QString text = RussianText(c.length, 40);
    Print(text);
    EXPECT_EQ(PdfPages(pdf), c.pages);
    EXPECT_EQ(Words(PdfText(pdf)), PageWords(text));
  }
}

TEST_F(PdfPrintTest, LastPageHoldsTheOneCharacterLeft) {
  QString text = RussianText(5800, 40);
  text += u'Ж';
  Print(text);
  // A form feed ends a page in the extracted text, and one after the last page leaves an empty
  // piece, hence at least two pieces rather than exactly two.
  const QStringList pages = PdfText(pdf).split(u'\f');
  ASSERT_GE(pages.size(), 2);
  EXPECT_EQ(pages[1].trimmed(), QStringLiteral("Ж"));
}

TEST_F(PdfPrintTest, APageStartsInsideAWordWithTheRestOfIt) {
  QString text = RussianText(5795, 40);
  text += QStringLiteral(" ПЕРЕНОС конец");
  // 5795 characters, a space and the four letters before the cut make 5800, so the page break
  // falls inside the word.
  ASSERT_EQ(text.indexOf(QStringLiteral("НОС")), window::kPageChars);
  Print(text);
  const QStringList pages = PdfText(pdf).split(u'\f');
  ASSERT_GE(pages.size(), 2);
  EXPECT_TRUE(pages[0].trimmed().endsWith(QStringLiteral(" ПЕРЕ")));
  EXPECT_TRUE(pages[1].trimmed().startsWith(QStringLiteral("НОС конец")));
  EXPECT_EQ(PdfPages(pdf), 2);
}

TEST_F(PdfPrintTest, LineBreaksSurviveAndLongLinesWrapAtWords) {
  QString longLine;
  for (int i = 0; i < 60; ++i) longLine += QStringLiteral("слово%1 ").arg(i);
  const QString text = QStringLiteral("Первая строка\r\nВторая строка\r\n\r\nЧетвёртая строка\r\n") + longLine;
  Print(text);
  const QStringList lines = PdfText(pdf, true).split(u'\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("Первая строка"));
  EXPECT_EQ(lines[1], QStringLiteral("Вторая строка"));
  EXPECT_EQ(lines[2], QString());
  EXPECT_EQ(lines[3], QStringLiteral("Четвёртая строка"));
  // The long line comes out on several lines, each ending with a whole word.
  QStringList wrapped;
  for (int i = 4; i < lines.size(); ++i)
    if (lines[i].startsWith(u"слово")) wrapped << lines[i].trimmed();
  EXPECT_GE(wrapped.size(), 2);
  // The filter above drops a line that starts with the tail of a broken word; such a loss shows up
  // here as a missing or shortened word.
  EXPECT_EQ(Words(wrapped.join(u' ')), Words(longLine));
  for (const QString& l : wrapped) EXPECT_TRUE(l.back().isDigit()) << l.toStdString();
}

TEST_F(PdfPrintTest, WordWiderThanTheSurfaceIsBrokenNotClipped) {
  // With no space in it the word offers no place to wrap. Removing all whitespace from the output
  // undoes the forced breaks, so a clipped letter would leave the text short.
  const QString word(400, u'Ш');
  Print(word);
  QString text = PdfText(pdf);
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  EXPECT_EQ(text, word);
}

TEST_F(PdfPrintTest, NoWordOfALongTextIsLost) {
  // Many short lines: the pages are taller than a sheet and go on over
  // several sheets.
  const QString text = RussianText(40000, 3);
  Print(text);
  const QStringList printed = Words(PdfText(pdf));
  const QStringList expected = PageWords(text);
  EXPECT_EQ(printed.size(), expected.size());
  EXPECT_EQ(printed, expected);
  // 40000 characters at 5800 a page round up to 7 pages, so an eighth sheet proves that a tall
  // page ran on.
  EXPECT_GT(PdfPages(pdf), 7);  // more sheets than pages of 5800 characters
}

TEST_F(PdfPrintTest, TheRealHelpTextPrintsWhole) {
  const QString path = QStringLiteral(TABULON_SOURCE_DIR "/resources/Справка.txt");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no help file yet";
  QString text = QString::fromUtf8(file.readAll());
  // Goes through bare LF first, so that an existing CR LF does not become CR CR LF.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
  Print(text);
  EXPECT_EQ(Words(PdfText(pdf)), PageWords(text));
  // Rounds the page count up: 5801 characters give (5801 + 5799) / 5800 = 2. It is a lower bound,
  // since a page with many short lines can take several sheets.
  EXPECT_GE(PdfPages(pdf), int((text.size() + window::kPageChars - 1) / window::kPageChars));
}

}  // namespace
}  // namespace tabulon::app
