// Print_To_Paper: pages of 5800 characters, through a stand-in print system
// and through a real QPrinter writing PDF that poppler reads back.
#include "window/common_dialog.h"
#include "printing/picture_box.h"
#include "printing/qt_printer.h"
#include "printing/text_printing.h"

#include "support/fake_pages.h"
#include "support/pdf_tools.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace tabulon::printing {
namespace {

using support::Choose;
using support::FakePrintSystem;
using support::StandInFiles;
using support::PdfPages;
using support::PdfText;
using support::RecordingSink;
using support::Words;

// A Russian text of `length` characters with distinct words (three
// syllables each), lines of `wordsPerLine` words ended by CR LF and a blank
// line now and then.
QString RussianText(qsizetype length, int wordsPerLine = 12) {
  static const QStringList syllables = {
      QStringLiteral("ба"), QStringLiteral("ве"), QStringLiteral("го"), QStringLiteral("ду"),
      QStringLiteral("жи"), QStringLiteral("зо"), QStringLiteral("ки"), QStringLiteral("ло"),
      QStringLiteral("му"), QStringLiteral("ны"), QStringLiteral("по"), QStringLiteral("ру"),
      QStringLiteral("сы"), QStringLiteral("ти"), QStringLiteral("фа"), QStringLiteral("хо"),
      QStringLiteral("цу"), QStringLiteral("че"), QStringLiteral("ша"), QStringLiteral("щи"),
      QStringLiteral("юр"), QStringLiteral("яс")};
  // There are 22 syllables, so the words stay distinct for 22·22·22 = 10648 words. The longest
  // text used here, 40000 characters, needs fewer than 6000.
  const int n = static_cast<int>(syllables.size());
  QString text;
  for (int i = 0, line = 0; text.size() < length; ++i) {
    // The word is i written in base 22, lowest digit first: i = 0 gives "бабаба", i = 23 gives
    // "вевеба". Distinct words let a lost, repeated or swapped one show up in a comparison.
    text += syllables[i % n] + syllables[(i / n) % n] + syllables[(i / n / n) % n];
    if ((i + 1) % wordsPerLine == 0) {
      text += QStringLiteral(".\r\n");
      if (++line % 5 == 0) text += QStringLiteral("\r\n");
    } else {
      text += i % 7 == 3 ? QStringLiteral(", ") : QStringLiteral(" ");
    }
  }
  // The loop overshoots by up to a word and its ending. The cut makes the length exact, which the
  // cases at 5800 and 5801 characters depend on, and may leave the last word incomplete.
  text.truncate(length);
  return text;
}

// The words a page-by-page print must show: those of each 5800-character
// page, a word cut by a page break showing as its two parts.
QStringList PageWords(const QString& text) {
  QStringList out;
  // The text is cut before it is split into words, so a word across the break yields two entries.
  // The last page may be shorter, and an empty text gives an empty list.
  for (qsizetype at = 0; at < text.size(); at += printing::kPageChars) out << Words(text.mid(at, printing::kPageChars));
  return out;
}

// ---------------------------------------------------------------------------
// Through the stand-in print system.

struct PrintFixture : ::testing::Test {
  void SetUp() override { support::EnsureGuiApp(); }
  RecordingSink sink;
  StandInFiles files;  // printing never opens it
  FakePrintSystem printers;
  // Declared after sink, files and printers, because members are built in declaration order and
  // this one takes them.
  window::CommonDialog dialog{sink, files, &printers};
  printing::PictureBox surface;

  // Makes the dialog confirm with plain A4 settings. The printer's name is read at this call, so a
  // test that renames the current printer must do so first.
  void Confirm() {
    window::DeviceMode m;
    m.dmCopies = 1;
    m.dmDuplex = window::dm::DuplexSimplex;
    m.dmOrientation = window::dm::OrientPortrait;
    m.dmPaperSize = window::dm::PaperA4;
    m.dmPrintQuality = 600;
    m.dmColor = window::dm::ColorMonochrome;
    m.dmDefaultSource = window::dm::BinAuto;
    printers.dialog = Choose(printers.current.deviceName, m);
  }
  // Keeps only the entries about paper, so that the dialog and the printer settings logged before
  // them do not disturb a comparison of pages.
  QStringList Pages() const {
    QStringList out;
    for (const QString& e : printers.log)
      if (e.startsWith(u"Paint") || e == u"NewPage" || e == u"EndDoc") out << e;
    return out;
  }
};

TEST_F(PrintFixture, CancelPrintsNothingAndLeavesTheSurfaceCleared) {
  printers.current.deviceName = QStringLiteral("LASER");
  // Leaves something on the surface, so that the white image expected below proves it was cleared.
  surface.DrawText(QStringLiteral("остаток"), QRect(0, 0, 32, 15));
  const auto before = printers.current;

  printing::Print_To_Paper(dialog, RussianText(9000), surface, printers, sink);

  // The dialog is the only entry: no printer was selected, no setting written and no document
  // ended.
  EXPECT_EQ(printers.log, QStringList{QStringLiteral("Dialog")});
  EXPECT_EQ(printers.sheets, 0);
  EXPECT_EQ(printers.current, before);
  // The surface keeps its small size. Only a print that goes ahead enlarges it to 750 by 3232, as
  // the page test shows.
  EXPECT_EQ(surface.Width(), 32);
  EXPECT_EQ(surface.Height(), 15);
  EXPECT_EQ(surface.ContentHeight(), 0);
  QImage white(surface.Image().size(), surface.Image().format());
  white.fill(Qt::white);
  EXPECT_EQ(surface.Image(), white);
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(PrintFixture, PagesOf5800Characters) {
  const QString paint = QStringLiteral("Paint 0 3232");
  const QString next = QStringLiteral("NewPage");
  const QString end = QStringLiteral("EndDoc");
  struct Case {
    qsizetype length;
    QStringList pages;
    // Where the last page starts in the text: 11600 characters end with the page from 5800, and
    // one more character starts a page at 11600.
    int lastOffset;
  };
  // An empty text still prints one blank page. A full page adds no further one, and NewPage stands
  // only between pages, so no blank sheet follows the last.
  const std::vector<Case> cases = {
      {0, {paint, end}, 0},
      {1, {paint, end}, 0},
      {5800, {paint, end}, 0},
      {5801, {paint, next, paint, end}, 5800},
      {11600, {paint, next, paint, end}, 5800},
      {11601, {paint, next, paint, next, paint, end}, 11600},
  };
  Confirm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Only the log is reset. The surface and the print offset carry over from the case before, so
    // a print must set both afresh.
    printers.log.clear();
    // Lines of 40 words keep a page within a single drawing. With short lines the page grows
    // taller and may need several sheets.
    printing::Print_To_Paper(dialog, RussianText(c.length, 40), surface, printers, sink);
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_EQ(printing::PrintOffset(), c.lastOffset);
    EXPECT_EQ(surface.Width(), 750);
    EXPECT_EQ(surface.Height(), 3232);
    EXPECT_EQ(surface.ContentHeight(), 0);  // cleared after the last page
  }
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(PrintFixture, APageTallerThanTheSheetGoesOnAtLineBoundaries) {
  Confirm();
  printers.printableHeight = 100;
  // One page of short lines, far taller than a sheet.
  QString text;
  // Gives 56 lines in 607 characters, far below 5800, so the bands below all belong to one page of
  // text.
  for (int i = 1; text.size() < 600; ++i) text += QStringLiteral("строка %1\r\n").arg(i);

  printing::Print_To_Paper(dialog, text, surface, printers, sink);

  ASSERT_TRUE(sink.messages.isEmpty()) << sink.messages.join(u'\n').toStdString();
  std::vector<std::pair<double, double>> bands;
  for (const QString& e : printers.log)
    if (e.startsWith(u"Paint")) bands.emplace_back(e.section(u' ', 1, 1).toDouble(), e.section(u' ', 2, 2).toDouble());
  // Stops the test here if there are too few bands, since front() below needs at least one.
  ASSERT_GT(bands.size(), 3u);
  EXPECT_EQ(printers.sheets, static_cast<int>(bands.size()));
  EXPECT_EQ(bands.front().first, 0);
  // Measured against the surface's image, because line spacing in pixels depends on the resolution
  // of the device drawn on.
  const double line = QFontMetricsF(surface.Font(), &surface.Image()).lineSpacing();
  for (size_t i = 0; i < bands.size(); ++i) {
    EXPECT_LE(bands[i].second - bands[i].first, 100.0) << i;
    // Each sheet is filled up to its last whole line.
    if (i + 1 < bands.size()) {
      // A further line would not have fitted: the unused rest is less than a line, with one unit
      // allowed for rounding. The last band is exempt, as the text may simply end there.
      EXPECT_GT(bands[i].second - bands[i].first, 100.0 - line - 1) << i;
      // The next band starts exactly where this one stopped, so no strip of text is lost or
      // printed twice.
      EXPECT_EQ(bands[i].second, bands[i + 1].first) << i;
    }
  }
  EXPECT_EQ(printers.log.last(), QStringLiteral("EndDoc"));
}

TEST_F(PrintFixture, FailureReportsItsStepAndStillEndsTheDocument) {
  Confirm();
  // 7000 characters make two pages, so the first is drawn and the second fails after its page
  // break.
  printers.failOnPaint = 2;
  printing::Print_To_Paper(dialog, RussianText(7000, 40), surface, printers, sink);
  EXPECT_EQ(sink.messages,
            QStringList{common::FaultMessage(u"Print_To_Paper", common::Fault(common::err::PrinterError), 66)});
  // The failed drawing leaves no Paint entry, yet EndDoc follows, so the page already drawn is not
  // left in an open document.
  EXPECT_EQ(Pages(), (QStringList{QStringLiteral("Paint 0 3232"), QStringLiteral("NewPage"),
                                   QStringLiteral("EndDoc")}));
}

TEST_F(PrintFixture, FailedPrinterDialogStillPrintsOnThePrinterAsItStands) {
  // This width makes the printer dialog step fail. Confirm is not called, so the pages below show
  // that a failure is not treated like a cancel.
  printers.current.width = 40000;
  printing::Print_To_Paper(dialog, QStringLiteral("текст"), surface, printers, sink);
  EXPECT_EQ(sink.messages.size(), 1);
  EXPECT_EQ(Pages(), (QStringList{QStringLiteral("Paint 0 3232"), QStringLiteral("EndDoc")}));
}

TEST(PictureBoxTest, SurfaceFontIsTimesOrItsMetricTwin) {
  support::EnsureGuiApp();
  printing::PictureBox surface;
  const QString family = QFontInfo(surface.Font()).family();
  // Liberation Serif has the same character widths as Times New Roman, so lines break at the same
  // places on a system that lacks the latter.
  EXPECT_TRUE(family == u"Times New Roman" || family == u"Liberation Serif") << family.toStdString();
  EXPECT_DOUBLE_EQ(surface.Font().pointSizeF(), 9.6);
}

TEST(PictureBoxTest, TextIsDrawnInBlackOnWhiteInsideItsRectangle) {
  support::EnsureGuiApp();
  printing::PictureBox surface;
  surface.SetSize(750, 3232);
  surface.DrawText(RussianText(3000, 200), QRect(0, 0, 750, 3232));
  const QImage& image = surface.Image();
  int inked = 0;
  int inkRight = 0;
  int inkBottom = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) {
        ++inked;
        inkRight = std::max(inkRight, x);
        inkBottom = std::max(inkBottom, y);
      }
  EXPECT_GT(inked, 1000);
  EXPECT_GT(inkRight, 600);  // lines are filled across the width
  // ContentHeight must cover the lowest ink: printing uses the surface in bands, and text below
  // the reported height could be left out.
  EXPECT_LE(inkBottom, surface.ContentHeight());
  surface.Cls();
  EXPECT_EQ(qGray(surface.Image().pixel(10, 5)), 255);
}

// ---------------------------------------------------------------------------
// Through a real QPrinter writing PDF.

// The print dialog: confirms whatever it was pre-set with (or cancels).
struct StandInRunner final : printing::PrintDialogRunner {
  bool Run(QPrinter& printer) override {
    ++shown;
    // The change comes before the answer, so a test can alter the printer and then cancel, as a
    // user may. An empty function is skipped, since calling one throws.
    if (change) change(printer);
    return confirm;
  }
  bool confirm = true;
  int shown = 0;
  std::function<void(QPrinter&)> change;
};

struct PdfPrintTest : ::testing::Test {
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so nothing is printed to a path
    // that does not exist.
    ASSERT_TRUE(dir.isValid());
    pdf = dir.filePath(QStringLiteral("справка.pdf"));
    printers.UseFilePrinter(pdf);
  }
  // First, so that the application exists before the printer backend and the surface are built.
  support::GuiApp app;
  QTemporaryDir dir;
  QString pdf;
  RecordingSink sink;
  StandInFiles files;  // printing never opens it
  StandInRunner runner;
  // Needs runner, so it must stay below it, and dialog in turn must stay below this member.
  printing::QtPrinterBackend printers{runner};
  window::CommonDialog dialog{sink, files, &printers};
  printing::PictureBox surface;

  void Print(const QString& text) {
    printing::Print_To_Paper(dialog, text, surface, printers, sink);
    // ASSERT leaves only this helper. The calling test goes on and may report further failures
    // from a missing or incomplete PDF.
    ASSERT_TRUE(sink.messages.isEmpty()) << sink.messages.join(u'\n').toStdString();
  }
};

TEST_F(PdfPrintTest, CancelWritesNothingAndKeepsThePrinter) {
  runner.confirm = false;
  // Landscape and four copies are set before the cancel. The checks below expect portrait and one
  // copy, so nothing chosen in a cancelled dialog may reach the current printer.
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
  for (const Case c : {Case{0, 1}, Case{5800, 1}, Case{5801, 2}, Case{11600, 2}}) {
    SCOPED_TRACE(c.length);
    // Removes the PDF of the previous case, so that a print that writes nothing cannot pass on the
    // old file.
    QFile::remove(pdf);
    const QString text = RussianText(c.length, 40);
    Print(text);
    EXPECT_EQ(PdfPages(pdf), c.pages);
    EXPECT_EQ(Words(PdfText(pdf)), PageWords(text));
  }
}

TEST_F(PdfPrintTest, LastPageHoldsTheOneCharacterLeft) {
  QString text = RussianText(5800, 40);
  // The letter has index 5800, the first of the second page. It is a capital that RussianText does
  // not produce, so it cannot be mistaken for a leftover.
  text += u'Ж';
  Print(text);
  const QStringList pages = PdfText(pdf).split(u'\f');
  // At least two rather than exactly two, because a form feed after the last page would add an
  // empty piece.
  ASSERT_GE(pages.size(), 2);
  EXPECT_EQ(pages[1].trimmed(), QStringLiteral("Ж"));
}

TEST_F(PdfPrintTest, APageStartsInsideAWordWithTheRestOfIt) {
  QString text = RussianText(5795, 40);
  // The space is at 5795 and "ПЕРЕ" fills 5796 to 5799, so the break falls before "НОС" at 5800.
  // The assertion below guards this sum against a change of the page size.
  text += QStringLiteral(" ПЕРЕНОС конец");
  ASSERT_EQ(text.indexOf(QStringLiteral("НОС")), printing::kPageChars);
  Print(text);
  const QStringList pages = PdfText(pdf).split(u'\f');
  ASSERT_GE(pages.size(), 2);
  EXPECT_TRUE(pages[0].trimmed().endsWith(QStringLiteral(" ПЕРЕ")));
  EXPECT_TRUE(pages[1].trimmed().startsWith(QStringLiteral("НОС конец")));
  EXPECT_EQ(PdfPages(pdf), 2);
}

TEST_F(PdfPrintTest, LineBreaksSurviveAndLongLinesWrapAtWords) {
  QString longLine;
  // The 60 numbered words make 470 characters without a line break, too long for one line of the
  // surface.
  for (int i = 0; i < 60; ++i) longLine += QStringLiteral("слово%1 ").arg(i);
  const QString text = QStringLiteral("Первая строка\r\nВторая строка\r\n\r\nЧетвёртая строка\r\n") + longLine;
  Print(text);
  const QStringList lines = PdfText(pdf, true).split(u'\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("Первая строка"));
  EXPECT_EQ(lines[1], QStringLiteral("Вторая строка"));
  // The blank line between the two CR LF pairs must keep its place and not be dropped.
  EXPECT_EQ(lines[2], QString());
  EXPECT_EQ(lines[3], QStringLiteral("Четвёртая строка"));
  // The long line comes out on several lines, each ending with a whole word.
  QStringList wrapped;
  for (int i = 4; i < lines.size(); ++i)
    if (lines[i].startsWith(u"слово")) wrapped << lines[i].trimmed();
  EXPECT_GE(wrapped.size(), 2);
  // Joining the pieces must give back the 60 words. This also catches a break inside a number,
  // which the digit check below would let through.
  EXPECT_EQ(Words(wrapped.join(u' ')), Words(longLine));
  for (const QString& l : wrapped) EXPECT_TRUE(l.back().isDigit()) << l.toStdString();
}

TEST_F(PdfPrintTest, WordWiderThanTheSurfaceIsBrokenNotClipped) {
  const QString word(400, u'Ш');
  Print(word);
  QString text = PdfText(pdf);
  // The breaks inside the word come back as line ends. With white space removed, equality shows
  // that no letter was lost or doubled.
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
  // Compared first, so that a failure shows the two counts before the long lists.
  EXPECT_EQ(printed.size(), expected.size());
  EXPECT_EQ(printed, expected);
  // 40000 / 5800 rounds up to 7 pages of text, so a larger count proves that some of them ran over
  // more than one sheet.
  EXPECT_GT(PdfPages(pdf), 7);  // more sheets than pages of 5800 characters
}

TEST_F(PdfPrintTest, TheRealHelpTextPrintsWhole) {
  const QString path = QStringLiteral(TABULON_SOURCE_DIR "/resources/Справка.txt");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no help file yet";
  QString text = QString::fromUtf8(file.readAll());
  // Brings the line ends to CR LF whichever kind the file uses. Going through LF first matters:
  // otherwise an existing CR LF would become CR CR LF.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
  Print(text);
  EXPECT_EQ(Words(PdfText(pdf)), PageWords(text));
  // The sum rounds the page count up. It is only a lower bound, since a page with many short lines
  // may take several sheets.
  EXPECT_GE(PdfPages(pdf), int((text.size() + printing::kPageChars - 1) / printing::kPageChars));
}

}  // namespace
}  // namespace tabulon::printing
