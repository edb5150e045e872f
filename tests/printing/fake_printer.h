// A stand-in print system: installed printers with their settings, a print
// dialog that cancels or confirms with chosen values, and a page log.
#pragma once

#include "common/fault.h"
#include "dialogs/common_dialog.h"
#include "dialogs/picture_box.h"
#include "dialogs/printer_dialog.h"

#include <QGuiApplication>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tabulon::testing {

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

struct FakePrinter {
  QString deviceName;
  QString driverName = QStringLiteral("winspool");
  QString port = QStringLiteral("USB001");
  double width = 11906;  // A4 portrait, twips
  int16_t orientation = dm::OrientPortrait;
  int16_t paperSize = dm::PaperA4;
  int16_t duplex = dm::DuplexSimplex;
  int16_t copies = 1;
  int16_t quality = 600;
  int16_t color = dm::ColorMonochrome;
  int16_t bin = dm::BinAuto;

  bool operator==(const FakePrinter&) const = default;
};

class FakePrinterBackend final : public PrinterBackend {
 public:
  // Installed printers; the current printer starts as a copy of `current`.
  std::vector<FakePrinter> installed;
  FakePrinter current;
  // What the dialog answers: nothing cancels; otherwise a function that
  // writes the user's choice into the request.
  std::function<bool(PrintRequest&)> dialog = [](PrintRequest&) { return false; };
  // Name of the setter ("Copies", "Duplex", ...) the current printer refuses.
  QString refuse;
  double printableHeight = 1000;
  // The drawing that fails (1 for the first), or 0 for none.
  int failOnPaint = 0;

  // What happened, in order: "MakeCurrent 2", "Copies 3", "Paint 0 3232",
  // "NewPage", "EndDoc".
  QStringList log;
  std::vector<PrintRequest> requests;
  int sheets = 0;  // pages begun by drawing or by a page break

  QString DeviceName() override { return current.deviceName; }
  QString DriverName() override { return current.driverName; }
  QString Port() override { return current.port; }
  double Width() override { return current.width; }
  int16_t Orientation() override { return current.orientation; }
  int16_t PaperSize() override { return current.paperSize; }
  int16_t Duplex() override { return current.duplex; }
  void SetCopies(int16_t v) override { Set(u"Copies", current.copies, v); }
  void SetDuplex(int16_t v) override { Set(u"Duplex", current.duplex, v); }
  void SetOrientation(int16_t v) override { Set(u"Orientation", current.orientation, v); }
  void SetPaperSize(int16_t v) override { Set(u"PaperSize", current.paperSize, v); }
  void SetPrintQuality(int16_t v) override { Set(u"PrintQuality", current.quality, v); }
  void SetColorMode(int16_t v) override { Set(u"ColorMode", current.color, v); }
  void SetPaperBin(int16_t v) override { Set(u"PaperBin", current.bin, v); }

  QStringList InstalledPrinters() override {
    QStringList names;
    for (const FakePrinter& p : installed) names << p.deviceName;
    return names;
  }
  void MakeCurrent(int index) override {
    log << QStringLiteral("MakeCurrent %1").arg(index);
    current = installed.at(static_cast<size_t>(index));
  }
  bool ShowPrintDialog(PrintRequest& request) override {
    log << QStringLiteral("Dialog");
    requests.push_back(request);
    return dialog(request);
  }

  double PrintableHeight() override { return printableHeight; }
  void PaintPicture(const PictureBox& picture, double top, double bottom) override {
    if (++paints_ == failOnPaint) throw Fault(err::PrinterError);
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
  void Set(QStringView what, int16_t& field, int16_t value) {
    if (what == refuse) throw Fault(err::InvalidPropertyValue);
    log << what.toString() + u' ' + QString::number(value);
    field = value;
  }
  bool open_ = false;
  int paints_ = 0;
};

// The file dialog a CommonDialog needs beside the printer; printing never opens it.
struct NoFiles final : FileDialogBackend {
  std::optional<QString> GetOpenFileName(const OpenFileRequest&) override { return std::nullopt; }
};

// A dialog answer: the user picks `name` (as the dialog reports it, at most
// 31 characters and a NUL) with the given settings.
inline std::function<bool(PrintRequest&)> Choose(const QString& name, DeviceMode settings = {}) {
  return [name, settings](PrintRequest& request) {
    DeviceMode chosen = settings;
    chosen.dmDeviceName = NulTerminatedName(name);
    request.devMode = chosen;
    return true;
  };
}

}  // namespace tabulon::testing
