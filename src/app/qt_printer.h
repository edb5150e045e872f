// The print system over Qt's print support (CUPS underneath): the program's
// current printer is a QPrinter held here for the whole run; the installed
// printers are CUPS's, followed by printing to a PDF file, which Qt's print
// dialog offers as one more destination.
//
// This is the one place where device-mode codes meet Qt's enums.
#pragma once

#include "window/printer_dialog.h"
#include "window/text_printing.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <memory>
#include <optional>

class QPainter;

namespace tabulon::app {

// Device-mode codes to and from Qt's values; nothing for a code Qt has no
// value for.
namespace codes {
int16_t FromOrientation(QPageLayout::Orientation orientation);
std::optional<QPageLayout::Orientation> ToOrientation(int16_t code);
// Paper sizes by the platform's paper numbers; PaperUser for a size of its own.
int16_t FromPageSize(const QPageSize& size);
std::optional<QPageSize> ToPageSize(int16_t code);
int16_t FromDuplex(QPrinter::DuplexMode mode);
std::optional<QPrinter::DuplexMode> ToDuplex(int16_t code);
int16_t FromColorMode(QPrinter::ColorMode mode);
std::optional<QPrinter::ColorMode> ToColorMode(int16_t code);
int16_t FromPaperSource(QPrinter::PaperSource source);
std::optional<QPrinter::PaperSource> ToPaperSource(int16_t code);
}  // namespace codes

// The print dialog proper: Qt's QPrintDialog in the program
// (qt_print_dialog.h), a stand-in in tests.
class PrintDialogRunner {
 public:
  virtual ~PrintDialogRunner() = default;
  // Shows the dialog for `printer`, which comes pre-set. True when the user
  // confirmed; the choice is then in `printer`.
  virtual bool Run(QPrinter& printer) = 0;
};

class QtPrinterBackend final : public window::PrinterBackend, public window::PageOutput {
 public:
  // The current printer starts as the system's default printer, or printing
  // to a file when no printer is installed. Needs the GUI application to
  // exist; the program creates one backend and keeps it for the whole run.
  explicit QtPrinterBackend(PrintDialogRunner& dialog);
  ~QtPrinterBackend() override;

  // The name under which printing to a PDF file is listed.
  static QString FilePrinterName();
  // Makes printing to the PDF file `path` the current printer.
  void UseFilePrinter(const QString& path);
  // The current printer itself.
  const QPrinter& Current() const { return *printer_; }

  QString DeviceName() override;
  QString DriverName() override;
  QString Port() override;
  double Width() override;
  int16_t Orientation() override;
  int16_t PaperSize() override;
  int16_t Duplex() override;
  void SetCopies(int16_t copies) override;
  void SetDuplex(int16_t code) override;
  void SetOrientation(int16_t code) override;
  void SetPaperSize(int16_t code) override;
  void SetPrintQuality(int16_t code) override;
  void SetColorMode(int16_t code) override;
  void SetPaperBin(int16_t code) override;

  QStringList InstalledPrinters() override;
  void MakeCurrent(int index) override;
  bool ShowPrintDialog(window::PrintRequest& request) override;

  double PrintableHeight() override;
  void PaintPicture(const window::DrawingSurface& picture, double top, double bottom) override;
  void NewPage() override;
  void EndDoc() override;

 private:
  bool PrintsToFile() const;
  void Replace(std::unique_ptr<QPrinter> printer);
  // The painter of the open document, beginning the document if need be.
  QPainter& Document();

  PrintDialogRunner& dialog_;
  std::unique_ptr<QPrinter> printer_;
  // The file named in the last confirmed dialog that chose printing to a file.
  QString chosenFile_;
  // The open document on the current printer.
  std::unique_ptr<QPainter> painter_;
};

}  // namespace tabulon::app
