// A stand-in print system for the printer dialog: installed printers with
// their settings and a print dialog that cancels or confirms with chosen
// values, with a log of what was asked. fake_pages.h adds the drawing.
#pragma once

#include "common/fault.h"
#include "window/common_dialog.h"
#include "window/printer_dialog.h"
#include "support/stand_ins.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tabulon::support {

struct FakePrinter {
  QString deviceName;
  QString driverName = QStringLiteral("winspool");
  QString port = QStringLiteral("USB001");
  double width = 11906;  // A4 portrait, twips
  int16_t orientation = window::dm::OrientPortrait;
  int16_t paperSize = window::dm::PaperA4;
  int16_t duplex = window::dm::DuplexSimplex;
  int16_t copies = 1;
  int16_t quality = 600;
  int16_t color = window::dm::ColorMonochrome;
  int16_t bin = window::dm::BinAuto;

  bool operator==(const FakePrinter&) const = default;
};

class FakePrinterBackend : public window::PrinterBackend {
 public:
  // Installed printers; the current printer starts as a copy of `current`.
  std::vector<FakePrinter> installed;
  FakePrinter current;
  // What the dialog answers: nothing cancels; otherwise a function that
  // writes the user's choice into the request.
  std::function<bool(window::PrintRequest&)> dialog = [](window::PrintRequest&) { return false; };
  // Name of the setter ("Copies", "Duplex", ...) the current printer refuses.
  QString refuse;

  // What happened, in order: "MakeCurrent 2", "Copies 3", and with the
  // drawing of fake_pages.h "Paint 0 3232", "NewPage", "EndDoc".
  QStringList log;
  std::vector<window::PrintRequest> requests;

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
  bool ShowPrintDialog(window::PrintRequest& request) override {
    log << QStringLiteral("Dialog");
    requests.push_back(request);
    return dialog(request);
  }


 private:
  void Set(QStringView what, int16_t& field, int16_t value) {
    if (what == refuse) throw common::Fault(common::err::InvalidPropertyValue);
    log << what.toString() + u' ' + QString::number(value);
    field = value;
  }
};

// A dialog answer: the user picks `name` (as the dialog reports it, at most
// 31 characters and a NUL) with the given settings.
inline std::function<bool(window::PrintRequest&)> Choose(const QString& name, window::DeviceMode settings = {}) {
  return [name, settings](window::PrintRequest& request) {
    window::DeviceMode chosen = settings;
    chosen.dmDeviceName = window::NulTerminatedName(name);
    request.devMode = chosen;
    return true;
  };
}

}  // namespace tabulon::support
