#include "window/printer_dialog.h"

#include "common/fault.h"
#include "common/number_text.h"
#include "window/common_dialog.h"

#include <algorithm>
#include <limits>

namespace tabulon::window {

using common::CheckedAdd;
using common::Fault;
using common::RoundHalfEven;
using common::Steps;
using common::Trap;
namespace err = common::err;

namespace {

constexpr uint16_t kDeviceModeSize = 122;
// Only orientation and duplex are marked as set.
constexpr uint32_t kPresetFields = dm::FieldOrientation | dm::FieldDuplex;
constexpr uint16_t kDriverOffset = 8;
constexpr qsizetype kNameAreaLength = 100;

int16_t ToInt16(int32_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
    throw Fault(err::Overflow);
  return static_cast<int16_t>(value);
}

uint16_t NameOffset(uint16_t previous, const QString& previousName) {
  return static_cast<uint16_t>(ToInt16(CheckedAdd(CheckedAdd(previous, 1),
                                                  static_cast<int32_t>(previousName.size()))));
}

}  // namespace

DeviceNameField BlankPaddedName(const QString& name) {
  DeviceNameField field;
  field.fill(u' ');
  const qsizetype n = std::min<qsizetype>(name.size(), field.size());
  for (qsizetype i = 0; i < n; ++i) field[static_cast<size_t>(i)] = name[i].unicode();
  return field;
}

DeviceNameField NulTerminatedName(const QString& name) {
  DeviceNameField field{};
  const qsizetype n = std::min<qsizetype>(name.size(), field.size() - 1);
  for (qsizetype i = 0; i < n; ++i) field[static_cast<size_t>(i)] = name[i].unicode();
  return field;
}

QString NameBeforeNul(const DeviceNameField& field) {
  const auto nul = std::find(field.begin(), field.end(), u'\0');
  if (nul == field.end()) throw Fault(err::InvalidCall);
  return QString(reinterpret_cast<const QChar*>(field.data()), nul - field.begin());
}

DeviceNames DeviceNames::Build(const QString& driver, const QString& device, const QString& port, Steps& at) {
  DeviceNames names;
  at(23);
  names.wDriverOffset = kDriverOffset;
  at(24);
  names.wDeviceOffset = NameOffset(names.wDriverOffset, driver);
  at(25);
  names.wOutputOffset = NameOffset(names.wDeviceOffset, device);
  at(26);
  names.wDefault = 0;
  at(27);
  names.text = driver + QChar(u'\0') + device + QChar(u'\0') + port + QChar(u'\0');
  if (names.text.size() < kNameAreaLength)
    names.text += QString(kNameAreaLength - names.text.size(), u' ');
  return names;
}

QString DeviceNames::At(uint16_t offset) const {
  const qsizetype start = qsizetype(offset) - kDriverOffset;
  if (start < 0 || start > text.size()) return {};
  const qsizetype end = text.indexOf(QChar(u'\0'), start);
  return text.mid(start, end < 0 ? -1 : end - start);
}

bool CommonDialog::ShowPrinter() {
  bool cancelled = false;
  Trap(sink_, u"ShowPrinter класса CommonDialog", [&](Steps& at) {
    if (printers_ == nullptr) {
      // No print system at all: as a dialog that failed.
      cancelled = true;
      return;
    }
    PrinterBackend& printer = *printers_;
    PrintRequest request;
    DeviceMode& mode = request.devMode;

    // Steps 7 and 8 fill the size and owner of the dialog's own record; the
    // dialog has no owner window and nothing is disabled while it is open.
    at(7);
    at(8);
    at(9);
    mode.dmDeviceName = BlankPaddedName(printer.DeviceName());
    at(10);
    mode.dmSize = kDeviceModeSize;
    at(11);
    mode.dmFields = kPresetFields;
    at(12);
    mode.dmPaperWidth = ToInt16(RoundHalfEven(printer.Width()));
    at(13);
    mode.dmOrientation = printer.Orientation();
    at(14);
    mode.dmPaperSize = printer.PaperSize();
    at(15);
    mode.dmDuplex = printer.Duplex();
    at(16);
    mode.dmCopies = 0;  // the dialog record's copy count, still 0 here

    // Steps 17 to 21 hand the record over in a memory block of its own; the
    // request is a plain value here and lives only for this call.
    //
    // Steps 23 to 27: the offsets and the text area of the device-names
    // record, which the dialog is pre-set from (the device-mode field holds
    // at most 32 characters of the name).
    at(23);
    request.devNames = DeviceNames::Build(printer.DriverName(), printer.DeviceName(), printer.Port(), at);

    at(34);
    if (!printer.ShowPrintDialog(request)) {
      at(57);
      cancelled = true;
      return;
    }

    // Steps 35 to 42 take the dialog's answer back out of its memory blocks;
    // here the dialog wrote it straight into the request.
    at(39);
    const DeviceMode& chosen = request.devMode;
    at(43);
    const QString name = NameBeforeNul(chosen.dmDeviceName).toUpper();
    at(44);
    if (printer.DeviceName() != name) {
      at(45);
      const QStringList installed = printer.InstalledPrinters();
      for (int i = 0; i < installed.size(); ++i) {
        at(46);
        if (installed[i].toUpper() == name) {
          at(47);
          // The walk goes on: of several matches, the last one stays current.
          printer.MakeCurrent(i);
        }
      }
    }

    at(49);
    printer.SetCopies(chosen.dmCopies);
    at(50);
    printer.SetDuplex(chosen.dmDuplex);
    at(51);
    printer.SetOrientation(chosen.dmOrientation);
    at(52);
    printer.SetPaperSize(chosen.dmPaperSize);
    at(53);
    printer.SetPrintQuality(chosen.dmPrintQuality);
    at(54);
    printer.SetColorMode(chosen.dmColor);
    at(55);
    printer.SetPaperBin(chosen.dmDefaultSource);
  });
  return cancelled;
}

}  // namespace tabulon::window
