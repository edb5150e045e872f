// The program's own help text, read the way the main window reads it, printed
// to PDF through Print_To_Paper. The PDF stays in the build tree
// (tests/app/help.pdf) for a look at the pages.
#include "window/help_text.h"
#include "window/common_dialog.h"
#include "app/picture_box.h"
#include "app/qt_printer.h"
#include "window/text_printing.h"

#include "support/qt_app.h"
#include "support/pdf_tools.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tabulon::app {
namespace {

struct Confirm final : PrintDialogRunner {
  bool Run(QPrinter& printer) override {
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  }
};

TEST(HelpPrint, EveryLineOfTheHelpTextReachesThePaper) {
  support::EnsureQtApp();
  const QString helpFile = QStringLiteral(TABULON_SOURCE_DIR "/resources/Справка.txt");
  if (!QFile::exists(helpFile)) GTEST_SKIP() << "no help file";
  QString helpText;
  common::Steps at;
  window::ReadHelpFile(helpFile, helpText, at);
  const qsizetype lines = helpText.count(QStringLiteral("\r\n")) + 1;

  const QString out = QStringLiteral(TABULON_BINARY_DIR "/tests/app");
  QDir().mkpath(out);
  const QString pdf = out + QStringLiteral("/help.pdf");
  QFile::remove(pdf);

  support::RecordingSink sink;
  support::StandInFiles files;  // printing never opens it
  Confirm runner;
  QtPrinterBackend printers(runner);
  printers.UseFilePrinter(pdf);
  window::CommonDialog printingDialog(sink, files, &printers);
  PictureBox surface;
  window::Print_To_Paper(printingDialog, helpText, surface, printers, sink);
  ASSERT_TRUE(sink.messages.isEmpty()) << sink.messages.join(u'\n').toStdString();

  const int pages = support::PdfPages(pdf);
  EXPECT_GE(pages, int((helpText.size() + window::kPageChars - 1) / window::kPageChars));
  const QString printed = support::PdfText(pdf);
  // Every word, in order; a word cut by a page break shows as its two parts.
  QStringList expected;
  for (qsizetype at = 0; at < helpText.size(); at += window::kPageChars)
    expected << support::Words(helpText.mid(at, window::kPageChars));
  EXPECT_EQ(support::Words(printed), expected);
  std::printf("help text: %lld characters, %d lines, %d PDF pages: %s\n",
              static_cast<long long>(helpText.size()), int(lines), pages,
              qPrintable(pdf));
}

}  // namespace
}  // namespace tabulon::app
