// The stand-in print system with drawing: pages painted on the current
// printer are logged and kept as images.
#pragma once

#include "printing/picture_box.h"
#include "printing/text_printing.h"
#include "support/fake_printer.h"

#include <QGuiApplication>
#include <QImage>

#include <vector>

namespace tabulon::support {

// The GUI application text drawing needs (offscreen under the test runner).
inline void EnsureGuiApp() {
  static int argc = 1;
  static char name[] = "printing_test";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

// As a fixture's first member, so that later members may need the app.
struct GuiApp {
  GuiApp() { EnsureGuiApp(); }
};

class FakePrintSystem final : public FakePrinterBackend, public printing::PageOutput {
 public:
  double printableHeight = 1000;
  // The drawing that fails (1 for the first), or 0 for none.
  int failOnPaint = 0;
  int sheets = 0;  // pages begun by drawing or by a page break

  double PrintableHeight() override { return printableHeight; }
  void PaintPicture(const printing::PictureBox& picture, double top, double bottom) override {
    if (++paints_ == failOnPaint) throw common::Fault(common::err::PrinterError);
    if (!open_) ++sheets;
    open_ = true;
    log << QStringLiteral("Paint %1 %2").arg(top).arg(bottom);
    pictures.push_back(picture.Image());
  }
  void NewPage() override {
    if (!open_) ++sheets;
    ++sheets;
    open_ = true;
    log << QStringLiteral("NewPage");
  }
  void EndDoc() override {
    if (!open_) return;
    open_ = false;
    log << QStringLiteral("EndDoc");
  }

  std::vector<QImage> pictures;

 private:
  bool open_ = false;
  int paints_ = 0;
};

}  // namespace tabulon::support
