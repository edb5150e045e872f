// The program's own help text, read the way the main window reads it, printed
// to PDF through Print_To_Paper. The PDF stays in the build tree
// (printing/help.pdf) for a look at the pages.
#include "app/help_text.h"
#include "dialogs/common_dialog.h"
#include "dialogs/picture_box.h"
#include "dialogs/qt_printer.h"
#include "dialogs/text_printing.h"

#include "printing/fake_printer.h"
#include "printing/pdf_tools.h"
#include "support/qstring_print.h"
#include "support/recording_sink.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

struct Confirm final : PrintDialogRunner {
  bool Run(QPrinter& printer) override {
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  }
};

TEST(HelpPrint, EveryLineOfTheHelpTextReachesThePaper) {
  testing::EnsureGuiApp();
  QFile file(QStringLiteral(TABULON_SOURCE_DIR "/resources/Справка.txt"));
  if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no help file";
  QString helpText;
  const QStringList lines = HelpLines(DecodeHelpFile(file.readAll()));
  for (const QString& line : lines) AppendHelpLine(helpText, line);

  const QString out = QStringLiteral(TABULON_BINARY_DIR "/printing");
  QDir().mkpath(out);
  const QString pdf = out + QStringLiteral("/help.pdf");
  QFile::remove(pdf);

  testing::RecordingSink sink;
  testing::NoFiles files;
  Confirm runner;
  QtPrinterBackend printers(runner);
  printers.UseFilePrinter(pdf);
  CommonDialog printingDialog(sink, files, &printers);
  PictureBox surface;
  Print_To_Paper(printingDialog, helpText, surface, printers, sink);
  ASSERT_TRUE(sink.messages.isEmpty()) << sink.messages.join(u'\n').toStdString();

  const int pages = testing::PdfPages(pdf);
  EXPECT_GE(pages, int((helpText.size() + kPageChars - 1) / kPageChars));
  const QString printed = testing::PdfText(pdf);
  // Every word, in order; a word cut by a page break shows as its two parts.
  QStringList expected;
  for (qsizetype at = 0; at < helpText.size(); at += kPageChars)
    expected << testing::Words(helpText.mid(at, kPageChars));
  EXPECT_EQ(testing::Words(printed), expected);
  std::printf("help text: %lld characters, %d lines, %d PDF pages: %s\n",
              static_cast<long long>(helpText.size()), int(lines.size()), pages,
              qPrintable(pdf));
}

}  // namespace
}  // namespace tabulon
