// Print_To_Paper: pages of 5800 characters, sheets that end between lines,
// failures and a cancelled dialog, through a stand-in print system and a
// stand-in drawing surface. The program's own surface and printer, writing
// PDF, are tested in app (pdf_printing_test).
#include "window/text_printing.h"

#include "window/common_dialog.h"

#include "support/fake_pages.h"
#include "support/print_texts.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tabulon::window {
namespace {

using support::Choose;
using support::FakePrintSystem;
using support::RecordingSink;
using support::RussianText;
using support::StandInFiles;
using support::StandInSurface;

struct PrintFixture : ::testing::Test {
  RecordingSink sink;
  StandInFiles files;  // printing never opens it
  FakePrintSystem printers;
  window::CommonDialog dialog{sink, files, &printers};
  StandInSurface surface;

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
  QStringList Pages() const {
    QStringList out;
    for (const QString& e : printers.log)
      if (e.startsWith(u"Paint") || e == u"NewPage" || e == u"EndDoc") out << e;
    return out;
  }
};

TEST_F(PrintFixture, CancelPrintsNothingAndLeavesTheSurfaceCleared) {
  printers.current.deviceName = QStringLiteral("LASER");
  surface.DrawText(QStringLiteral("остаток"), QRect(0, 0, 32, 15));
  const auto before = printers.current;

  window::Print_To_Paper(dialog, RussianText(9000), surface, printers, sink);

  EXPECT_EQ(printers.log, QStringList{QStringLiteral("Dialog")});
  EXPECT_EQ(printers.sheets, 0);
  EXPECT_EQ(printers.current, before);
  EXPECT_EQ(surface.Width(), 32);
  EXPECT_EQ(surface.Height(), 15);
  EXPECT_EQ(surface.Lines().ContentHeight(), 0);
  EXPECT_TRUE(surface.texts.isEmpty());
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(PrintFixture, PagesOf5800Characters) {
  const QString paint = QStringLiteral("Paint 0 3232");
  const QString next = QStringLiteral("NewPage");
  const QString end = QStringLiteral("EndDoc");
  struct Case {
    qsizetype length;
    QStringList pages;
    int lastOffset;
  };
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
    printers.log.clear();
    window::Print_To_Paper(dialog, RussianText(c.length, 40), surface, printers, sink);
    EXPECT_EQ(Pages(), c.pages);
    EXPECT_EQ(window::PrintOffset(), c.lastOffset);
    EXPECT_EQ(surface.Width(), 750);
    EXPECT_EQ(surface.Height(), 3232);
    EXPECT_EQ(surface.Lines().ContentHeight(), 0);  // cleared after the last page
  }
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(PrintFixture, APageTallerThanTheSheetGoesOnAtLineBoundaries) {
  Confirm();
  printers.printableHeight = 100;
  // One page of short lines, far taller than a sheet.
  QString text;
  for (int i = 1; text.size() < 600; ++i) text += QStringLiteral("строка %1\r\n").arg(i);

  window::Print_To_Paper(dialog, text, surface, printers, sink);

  ASSERT_TRUE(sink.messages.isEmpty()) << sink.messages.join(u'\n').toStdString();
  std::vector<std::pair<double, double>> bands;
  for (const QString& e : printers.log)
    if (e.startsWith(u"Paint")) bands.emplace_back(e.section(u' ', 1, 1).toDouble(), e.section(u' ', 2, 2).toDouble());
  ASSERT_GT(bands.size(), 3u);
  EXPECT_EQ(printers.sheets, static_cast<int>(bands.size()));
  EXPECT_EQ(bands.front().first, 0);
  const double line = StandInSurface::lineHeight;
  for (size_t i = 0; i < bands.size(); ++i) {
    EXPECT_LE(bands[i].second - bands[i].first, 100.0) << i;
    // Each sheet is filled up to its last whole line.
    if (i + 1 < bands.size()) {
      EXPECT_GT(bands[i].second - bands[i].first, 100.0 - line - 1) << i;
      EXPECT_EQ(bands[i].second, bands[i + 1].first) << i;
    }
  }
  EXPECT_EQ(printers.log.last(), QStringLiteral("EndDoc"));
}

TEST_F(PrintFixture, FailureReportsItsStepAndStillEndsTheDocument) {
  Confirm();
  printers.failOnPaint = 2;
  window::Print_To_Paper(dialog, RussianText(7000, 40), surface, printers, sink);
  EXPECT_EQ(sink.messages,
            QStringList{common::FaultMessage(u"Print_To_Paper", common::Fault(common::err::PrinterError), 66)});
  EXPECT_EQ(Pages(), (QStringList{QStringLiteral("Paint 0 3232"), QStringLiteral("NewPage"),
                                   QStringLiteral("EndDoc")}));
}

TEST_F(PrintFixture, FailedPrinterDialogStillPrintsOnThePrinterAsItStands) {
  printers.current.width = 40000;
  window::Print_To_Paper(dialog, QStringLiteral("текст"), surface, printers, sink);
  EXPECT_EQ(sink.messages.size(), 1);
  EXPECT_EQ(Pages(), (QStringList{QStringLiteral("Paint 0 3232"), QStringLiteral("EndDoc")}));
}

}  // namespace
}  // namespace tabulon::window
