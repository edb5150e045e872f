// The Qt printer: device-mode codes at the boundary to Qt, settings refused
// by the printer, and ShowPrinter's choice landing on the current QPrinter.
#include "window/common_dialog.h"
#include "app/qt_printer.h"

#include "support/qt_app.h"
#include "support/fault_of.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon::app {
namespace {

using support::RecordingSink;

TEST(DeviceModeCodes, KnownCodesMeetQtValues) {
  using namespace codes;
  // Orientation codes are 1 for portrait and 2 for landscape, whereas Qt's own values start at 0,
  // so a plain cast would be off by one.
  EXPECT_EQ(FromOrientation(QPageLayout::Portrait), 1);
  EXPECT_EQ(FromOrientation(QPageLayout::Landscape), 2);
  EXPECT_EQ(ToOrientation(2), QPageLayout::Landscape);

  struct Paper {
    int16_t code;
    QPageSize::PageSizeId id;
  };
  for (const Paper p : {Paper{1, QPageSize::Letter}, Paper{5, QPageSize::Legal}, Paper{8, QPageSize::A3},
                        Paper{9, QPageSize::A4}, Paper{11, QPageSize::A5}}) {
    // The table is checked in both directions, so a code that is written correctly but read back
    // as another size would still fail.
    EXPECT_EQ(FromPageSize(QPageSize(p.id)), p.code);
    ASSERT_TRUE(ToPageSize(p.code).has_value()) << p.code;
    EXPECT_EQ(ToPageSize(p.code)->id(), p.id);
  }
  // 123 by 45 mm matches no named page size, so the code is the one for a paper of its own.
  EXPECT_EQ(FromPageSize(QPageSize(QSizeF(123, 45), QPageSize::Millimeter)), window::dm::PaperUser);

  EXPECT_EQ(FromDuplex(QPrinter::DuplexNone), 1);
  EXPECT_EQ(FromDuplex(QPrinter::DuplexLongSide), 2);
  EXPECT_EQ(FromDuplex(QPrinter::DuplexShortSide), 3);
  EXPECT_EQ(FromColorMode(QPrinter::GrayScale), 1);
  EXPECT_EQ(FromColorMode(QPrinter::Color), 2);
  EXPECT_EQ(FromPaperSource(QPrinter::Upper), 1);
  EXPECT_EQ(FromPaperSource(QPrinter::Manual), 4);
  EXPECT_EQ(FromPaperSource(QPrinter::Auto), 7);
  EXPECT_EQ(FromPaperSource(QPrinter::Cassette), 14);
  EXPECT_EQ(ToPaperSource(15), QPrinter::FormSource);

  // Every code read from Qt goes back to the same Qt value.
  for (int s = QPrinter::OnlyOne; s <= QPrinter::FormSource; ++s) {
    // The cast relies on Qt numbering these sources without gaps from OnlyOne to FormSource.
    const auto source = static_cast<QPrinter::PaperSource>(s);
    EXPECT_EQ(ToPaperSource(FromPaperSource(source)), source) << s;
  }
  for (const auto mode : {QPrinter::DuplexNone, QPrinter::DuplexLongSide, QPrinter::DuplexShortSide})
    EXPECT_EQ(ToDuplex(FromDuplex(mode)), mode);
}

// Takes the place of the print dialog. It notes how the printer was pre-set, lets the test alter
// it as a user would, and confirms.
struct StandInRunner final : PrintDialogRunner {
  bool Run(QPrinter& printer) override {
    // Both presets are read before the change runs; afterwards they would show the test's own
    // choice.
    presetOrientation = printer.pageLayout().orientation();
    presetFile = printer.outputFileName();
    // An empty std::function throws when called, so a test that sets no change needs this check.
    if (change) change(printer);
    return true;
  }
  std::function<void(QPrinter&)> change;
  QPageLayout::Orientation presetOrientation = QPageLayout::Portrait;
  QString presetFile;
};

struct QtPrinterTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Printing to a file in the temporary folder makes the tests independent of the printers
    // installed on the machine.
    printers.UseFilePrinter(dir.filePath(QStringLiteral("a.pdf")));
  }
  support::QtApp qtApp;
  QTemporaryDir dir;
  // Must stand above the backend, which is constructed from it. Tests set its change function
  // later, after the backend already has it.
  StandInRunner runner;
  QtPrinterBackend printers{runner};
};

TEST_F(QtPrinterTest, ReadsTheCurrentPrinter) {
  // Set explicitly, so the widths below do not hang on a default paper size.
  printers.SetPaperSize(window::dm::PaperA4);
  EXPECT_EQ(printers.DeviceName(), QtPrinterBackend::FilePrinterName());
  EXPECT_EQ(printers.Port(), dir.filePath(QStringLiteral("a.pdf")));
  // Widths are in twips, 1440 to the inch: 210 / 25.4 * 1440 = 11905.51.
  EXPECT_NEAR(printers.Width(), 11905.51, 0.01);  // 210 mm
  EXPECT_EQ(printers.PaperSize(), window::dm::PaperA4);
  EXPECT_EQ(printers.Orientation(), window::dm::OrientPortrait);
  printers.SetOrientation(window::dm::OrientLandscape);
  // Turning the page makes its long side the width: 297 / 25.4 * 1440 = 16837.8.
  EXPECT_NEAR(printers.Width(), 16837.8, 0.1);  // 297 mm
  printers.SetPaperSize(window::dm::PaperLetter);
  // Back to portrait before measuring: Letter is then 8.5 * 1440 = 12240 wide, but 11 * 1440 =
  // 15840 in landscape.
  printers.SetOrientation(window::dm::OrientPortrait);
  EXPECT_NEAR(printers.Width(), 12240, 0.01);  // 8.5 inches
  EXPECT_EQ(printers.InstalledPrinters().last(), QtPrinterBackend::FilePrinterName());
  EXPECT_GT(printers.PrintableHeight(), 500);
}

TEST_F(QtPrinterTest, RefusesCodesItHasNoValueFor) {
  struct Case {
    const char* what;
    std::function<void()> set;
  };
  // Each setter is wrapped in a function so that it runs inside FaultOf. PaperUser is a code that
  // can be read from a page size, yet it is refused when set.
  const std::vector<Case> cases = {
      {"copies 0", [&] { printers.SetCopies(0); }},
      {"duplex 4", [&] { printers.SetDuplex(4); }},
      {"orientation 0", [&] { printers.SetOrientation(0); }},
      {"paper 0", [&] { printers.SetPaperSize(0); }},
      {"paper of its own", [&] { printers.SetPaperSize(window::dm::PaperUser); }},
      {"quality -2", [&] { printers.SetPrintQuality(-2); }},
      {"colour 3", [&] { printers.SetColorMode(3); }},
      {"bin 12", [&] { printers.SetPaperBin(12); }},
  };
  for (const Case& c : cases) EXPECT_EQ(support::FaultOf(c.set), common::err::InvalidPropertyValue) << c.what;
}

TEST_F(QtPrinterTest, ShowPrinterCarriesTheDialogsChoiceToTheCurrentPrinter) {
  // Landscape differs from the runner's initial Portrait, so the preset check below cannot pass
  // unless the runner really saw the current printer.
  printers.SetOrientation(window::dm::OrientLandscape);
  const QString chosen = dir.filePath(QStringLiteral("b.pdf"));
  runner.change = [&](QPrinter& p) {
    p.setOutputFileName(chosen);
    p.setPageSize(QPageSize(QPageSize::A5));
    p.setPageOrientation(QPageLayout::Portrait);
    p.setCopyCount(2);
    p.setColorMode(QPrinter::GrayScale);
    p.setPaperSource(QPrinter::Manual);
  };
  RecordingSink sink;
  support::StandInFiles files;  // printing never opens it
  window::CommonDialog dialog(sink, files, &printers);

  // The runner confirms, and a confirmed dialog gives false here.
  EXPECT_FALSE(dialog.ShowPrinter());
  EXPECT_TRUE(sink.messages.isEmpty()) << sink.messages.join(u'\n').toStdString();
  // Pre-set from the current printer.
  EXPECT_EQ(runner.presetOrientation, QPageLayout::Landscape);
  EXPECT_EQ(runner.presetFile, dir.filePath(QStringLiteral("a.pdf")));
  // The choice is now the current printer.
  const QPrinter& current = printers.Current();
  // Each setting made in the runner is checked on its own, so one that is not carried over shows
  // by name.
  EXPECT_EQ(current.outputFileName(), chosen);
  EXPECT_EQ(current.pageLayout().pageSize().id(), QPageSize::A5);
  EXPECT_EQ(current.pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_EQ(current.copyCount(), 2);
  EXPECT_EQ(current.colorMode(), QPrinter::GrayScale);
  EXPECT_EQ(current.paperSource(), QPrinter::Manual);
}

}  // namespace
}  // namespace tabulon::app
