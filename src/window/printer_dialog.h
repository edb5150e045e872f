// The print system behind CommonDialog::ShowPrinter and text printing: the
// program's current printer, the installed printers and the print dialog.
//
// Printer settings travel as the 16-bit device-mode codes of the classic
// print records (orientation 1 portrait / 2 landscape, paper 9 for A4, ...).
// The program passes them through unchanged; only the Qt printer
// (qt_printer.h) translates them, in one place, to and from Qt's enums.
#pragma once

#include "common/fault.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tabulon::window {

// Device-mode codes the program and its Qt printer know by name.
namespace dm {
// Bits of DeviceMode::dmFields.
inline constexpr uint32_t FieldOrientation = 0x0001;
inline constexpr uint32_t FieldPaperSize = 0x0002;
inline constexpr uint32_t FieldCopies = 0x0100;
inline constexpr uint32_t FieldDefaultSource = 0x0200;
inline constexpr uint32_t FieldPrintQuality = 0x0400;
inline constexpr uint32_t FieldColor = 0x0800;
inline constexpr uint32_t FieldDuplex = 0x1000;

inline constexpr int16_t OrientPortrait = 1;
inline constexpr int16_t OrientLandscape = 2;

inline constexpr int16_t PaperLetter = 1;
inline constexpr int16_t PaperLegal = 5;
inline constexpr int16_t PaperA3 = 8;
inline constexpr int16_t PaperA4 = 9;
inline constexpr int16_t PaperA5 = 11;
inline constexpr int16_t PaperUser = 256;  // a size of its own, not one of the list

inline constexpr int16_t DuplexSimplex = 1;
inline constexpr int16_t DuplexVertical = 2;    // bound at the long edge
inline constexpr int16_t DuplexHorizontal = 3;  // bound at the short edge

inline constexpr int16_t ColorMonochrome = 1;
inline constexpr int16_t ColorColor = 2;

// Paper sources.
inline constexpr int16_t BinUpper = 1;  // also "only one"
inline constexpr int16_t BinLower = 2;
inline constexpr int16_t BinMiddle = 3;
inline constexpr int16_t BinManual = 4;
inline constexpr int16_t BinEnvelope = 5;
inline constexpr int16_t BinEnvManual = 6;
inline constexpr int16_t BinAuto = 7;
inline constexpr int16_t BinTractor = 8;
inline constexpr int16_t BinSmallFormat = 9;
inline constexpr int16_t BinLargeFormat = 10;
inline constexpr int16_t BinLargeCapacity = 11;
inline constexpr int16_t BinCassette = 14;
inline constexpr int16_t BinFormSource = 15;
// Print quality is the resolution in dots per inch when positive.
}  // namespace dm

// The 32-character device-name field of the device-mode record.
using DeviceNameField = std::array<char16_t, 32>;

// `name` left-aligned in the field and filled up with blanks (cut after 32
// characters): the form in which the program hands the name to the dialog.
DeviceNameField BlankPaddedName(const QString& name);
// `name` as the dialog reports it back: at most 31 characters and a NUL.
DeviceNameField NulTerminatedName(const QString& name);
// The part of the field before its first NUL; a field without any NUL is an
// invalid argument (a Fault).
QString NameBeforeNul(const DeviceNameField& field);

// The device-mode record, as far as the print dialog and ShowPrinter use it.
struct DeviceMode {
  DeviceNameField dmDeviceName{};
  uint16_t dmSize = 0;
  uint32_t dmFields = 0;
  int16_t dmOrientation = 0;
  int16_t dmPaperSize = 0;
  int16_t dmPaperWidth = 0;  // filled with the page width in twips
  int16_t dmCopies = 0;
  int16_t dmDefaultSource = 0;
  int16_t dmPrintQuality = 0;
  int16_t dmColor = 0;
  int16_t dmDuplex = 0;
};

// The device-names record: three character offsets into one text holding the
// driver, device and port names, each ended by a NUL. The text is at least
// 100 characters, filled up with blanks; longer names make it longer rather
// than being cut.
struct DeviceNames {
  uint16_t wDriverOffset = 0;
  uint16_t wDeviceOffset = 0;
  uint16_t wOutputOffset = 0;
  uint16_t wDefault = 0;
  QString text;  // the text area; offset 8 is its first character

  // Steps 23 to 27 of ShowPrinter, `at` advanced as each begins: a 16-bit
  // offset that overflows fails at its own step.
  static DeviceNames Build(const QString& driver, const QString& device, const QString& port, common::Steps& at);
  QString Driver() const { return At(wDriverOffset); }
  QString Device() const { return At(wDeviceOffset); }
  QString Output() const { return At(wOutputOffset); }

 private:
  QString At(uint16_t offset) const;
};

// What the print dialog is given and what it writes back.
struct PrintRequest {
  DeviceMode devMode;
  DeviceNames devNames;
};

// The print system as the printer dialog sees it: the program's current
// printer (one for the whole run, held by the one backend object the program
// creates), the list of installed printers and the print dialog. Drawing on
// the current printer is text printing's (PageOutput, text_printing.h).
//
// Every operation may raise a Fault: a setting the current printer refuses.
class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;

  // The current printer.
  virtual QString DeviceName() = 0;
  virtual QString DriverName() = 0;
  virtual QString Port() = 0;
  virtual double Width() = 0;  // the page width, in twips
  virtual int16_t Orientation() = 0;
  virtual int16_t PaperSize() = 0;
  virtual int16_t Duplex() = 0;
  virtual void SetCopies(int16_t copies) = 0;
  virtual void SetDuplex(int16_t code) = 0;
  virtual void SetOrientation(int16_t code) = 0;
  virtual void SetPaperSize(int16_t code) = 0;
  virtual void SetPrintQuality(int16_t code) = 0;
  virtual void SetColorMode(int16_t code) = 0;
  virtual void SetPaperBin(int16_t code) = 0;

  // The device names of the installed printers, in the platform's order.
  virtual QStringList InstalledPrinters() = 0;
  // Makes installed printer `index` the current printer, with its own
  // settings.
  virtual void MakeCurrent(int index) = 0;

  // Shows the modal print dialog pre-set from `request`. True when the user
  // confirmed: the chosen printer's name and settings are then in
  // request.devMode. False when the user cancelled or the dialog failed.
  virtual bool ShowPrintDialog(PrintRequest& request) = 0;
};

}  // namespace tabulon::window
