/*
 * Keeps one current QPrinter and at most one open QPainter on it. The `codes` functions translate
 * device-mode numbers to Qt's values and back, and a setter given a number without a Qt value
 * throws before it touches the printer. A document opens on first use: painting a picture or
 * breaking a page goes through `Document`, and `EndDoc` closes it. A change of printer passes
 * through `Replace`, which ends the open document first, since a painter must not outlive the
 * device it paints on. The print dialog works on a QPrinter of its own, so confirming it changes
 * the request and the remembered file but not the current printer.
 */
#include "app/qt_printer.h"

#include "common/fault.h"

#include <QPainter>
#include <QPrinterInfo>

#include <array>
#include <utility>

namespace tabulon::app {

using common::Fault;
namespace dm = window::dm;
namespace err = common::err;

namespace codes {

namespace {

// Searched in both directions, first match winning, so a value may stand only once in either
// column for codes to survive the round trip. Qt's `Upper` is another name for `OnlyOne` and needs
// no row.
constexpr std::array<std::pair<QPrinter::PaperSource, int16_t>, 13> kSources{{
    {QPrinter::OnlyOne, dm::BinUpper},
    {QPrinter::Lower, dm::BinLower},
    {QPrinter::Middle, dm::BinMiddle},
    {QPrinter::Manual, dm::BinManual},
    {QPrinter::Envelope, dm::BinEnvelope},
    {QPrinter::EnvelopeManual, dm::BinEnvManual},
    {QPrinter::Auto, dm::BinAuto},
    {QPrinter::Tractor, dm::BinTractor},
    {QPrinter::SmallFormat, dm::BinSmallFormat},
    {QPrinter::LargeFormat, dm::BinLargeFormat},
    {QPrinter::LargeCapacity, dm::BinLargeCapacity},
    {QPrinter::Cassette, dm::BinCassette},
    {QPrinter::FormSource, dm::BinFormSource},
}};

}  // namespace

int16_t FromOrientation(QPageLayout::Orientation orientation) {
  return orientation == QPageLayout::Landscape ? dm::OrientLandscape : dm::OrientPortrait;
}

std::optional<QPageLayout::Orientation> ToOrientation(int16_t code) {
  switch (code) {
    case dm::OrientPortrait: return QPageLayout::Portrait;
    case dm::OrientLandscape: return QPageLayout::Landscape;
    default: return std::nullopt;
  }
}

int16_t FromPageSize(const QPageSize& size) {
  // Qt knows the platform's paper numbers of its sizes.
  const int id = size.isValid() ? size.windowsId() : 0;
  // A4 has number 9 and comes back as 9; an invalid size has 0 here and becomes `PaperUser`. The
  // upper bound also keeps the cast within 16 bits.
  return id > 0 && id < dm::PaperUser ? static_cast<int16_t>(id) : dm::PaperUser;
}

std::optional<QPageSize> ToPageSize(int16_t code) {
  // `PaperUser` carries no dimensions, so the code that `FromPageSize` gives for a size of its own
  // cannot be turned back into a size.
  if (code <= 0 || code >= dm::PaperUser) return std::nullopt;
  const QPageSize::PageSizeId id = QPageSize::id(code);
  // Qt answers Custom for a paper number it does not know.
  if (id == QPageSize::Custom) return std::nullopt;
  return QPageSize(id);
}

int16_t FromDuplex(QPrinter::DuplexMode mode) {
  switch (mode) {
    case QPrinter::DuplexLongSide: return dm::DuplexVertical;
    case QPrinter::DuplexShortSide: return dm::DuplexHorizontal;
    // `DuplexAuto` ends here too; `Duplex` resolves it to the printer's default before it asks for
    // the code.
    default: return dm::DuplexSimplex;
  }
}

std::optional<QPrinter::DuplexMode> ToDuplex(int16_t code) {
  switch (code) {
    case dm::DuplexSimplex: return QPrinter::DuplexNone;
    case dm::DuplexVertical: return QPrinter::DuplexLongSide;
    case dm::DuplexHorizontal: return QPrinter::DuplexShortSide;
    default: return std::nullopt;
  }
}

int16_t FromColorMode(QPrinter::ColorMode mode) {
  return mode == QPrinter::Color ? dm::ColorColor : dm::ColorMonochrome;
}

std::optional<QPrinter::ColorMode> ToColorMode(int16_t code) {
  switch (code) {
    case dm::ColorMonochrome: return QPrinter::GrayScale;
    case dm::ColorColor: return QPrinter::Color;
    default: return std::nullopt;
  }
}

int16_t FromPaperSource(QPrinter::PaperSource source) {
  for (const auto& [qt, code] : kSources)
    if (qt == source) return code;
  // A source without a row, such as Qt's `CustomSource`, is reported as automatic.
  return dm::BinAuto;
}

std::optional<QPrinter::PaperSource> ToPaperSource(int16_t code) {
  for (const auto& [qt, known] : kSources)
    if (known == code) return qt;
  return std::nullopt;
}

}  // namespace codes

namespace {

// About 56.69 twips to a millimetre: A4's 210 mm make some 11905.5 twips.
constexpr double kTwipsPerMillimeter = 1440 / 25.4;
constexpr double kPixelsPerInch = 96.0;

// Unwraps a translated code or throws. As an argument it is evaluated before the printer's setter
// runs, so a refused code changes nothing.
template <class T>
T Accepted(const std::optional<T>& value) {
  if (!value) throw Fault(err::InvalidPropertyValue);
  return *value;
}

std::unique_ptr<QPrinter> FilePrinter(const QString& path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  return printer;
}

}  // namespace

// `dialog` is held by reference and must outlive the backend.
QtPrinterBackend::QtPrinterBackend(PrintDialogRunner& dialog) : dialog_(dialog) {
  const QPrinterInfo system = QPrinterInfo::defaultPrinter();
  if (!system.isNull())
    printer_ = std::make_unique<QPrinter>(system, QPrinter::HighResolution);
  else
    printer_ = FilePrinter(QString());
}

QtPrinterBackend::~QtPrinterBackend() {
  // Not `EndDoc`, which can throw: an exception leaving a destructor ends the program.
  if (painter_) painter_->end();
}

QString QtPrinterBackend::FilePrinterName() { return QStringLiteral("Печать в файл (PDF)"); }

void QtPrinterBackend::UseFilePrinter(const QString& path) {
  // Remembered so that `MakeCurrent` can return to the same file after another printer was chosen.
  chosenFile_ = path;
  Replace(FilePrinter(path));
}

bool QtPrinterBackend::PrintsToFile() const {
  return printer_->outputFormat() == QPrinter::PdfFormat;
}

void QtPrinterBackend::Replace(std::unique_ptr<QPrinter> printer) {
  // A document still open on the printer being replaced is finished first.
  EndDoc();
  // Not reached when `EndDoc` throws: the old printer then stays current and the new one is
  // destroyed with the parameter.
  printer_ = std::move(printer);
}

QString QtPrinterBackend::DeviceName() {
  return PrintsToFile() ? FilePrinterName() : printer_->printerName();
}

QString QtPrinterBackend::DriverName() {
  if (PrintsToFile()) return QStringLiteral("PDF");
  return QPrinterInfo(*printer_).makeAndModel();
}

QString QtPrinterBackend::Port() {
  if (PrintsToFile()) return printer_->outputFileName();
  return QPrinterInfo(*printer_).location();
}

double QtPrinterBackend::Width() {
  // Millimetres: the unit in which Qt holds the ISO sizes exactly (points
  // and inches come rounded).
  return printer_->pageLayout().fullRect(QPageLayout::Millimeter).width() * kTwipsPerMillimeter;
}

int16_t QtPrinterBackend::Orientation() {
  return codes::FromOrientation(printer_->pageLayout().orientation());
}

int16_t QtPrinterBackend::PaperSize() {
  return codes::FromPageSize(printer_->pageLayout().pageSize());
}

int16_t QtPrinterBackend::Duplex() {
  QPrinter::DuplexMode mode = printer_->duplex();
  if (mode == QPrinter::DuplexAuto) mode = QPrinterInfo(*printer_).defaultDuplexMode();
  return codes::FromDuplex(mode);
}

void QtPrinterBackend::SetCopies(int16_t copies) {
  if (copies < 1) throw Fault(err::InvalidPropertyValue);
  printer_->setCopyCount(copies);
}

void QtPrinterBackend::SetDuplex(int16_t code) {
  const QPrinter::DuplexMode mode = Accepted(codes::ToDuplex(code));
  // One-sided printing is accepted without asking the printer. For the other modes an empty list
  // of supported modes means refusal, unlike the resolutions and colour modes below.
  if (!PrintsToFile() && mode != QPrinter::DuplexNone &&
      !QPrinterInfo(*printer_).supportedDuplexModes().contains(mode))
    throw Fault(err::InvalidPropertyValue);
  printer_->setDuplex(mode);
}

void QtPrinterBackend::SetOrientation(int16_t code) {
  // Qt can turn down a known orientation as well; both refusals give the same fault.
  if (!printer_->setPageOrientation(Accepted(codes::ToOrientation(code))))
    throw Fault(err::InvalidPropertyValue);
}

void QtPrinterBackend::SetPaperSize(int16_t code) {
  if (!printer_->setPageSize(Accepted(codes::ToPageSize(code))))
    throw Fault(err::InvalidPropertyValue);
}

void QtPrinterBackend::SetPrintQuality(int16_t code) {
  // Quality as a resolution in dots per inch.
  if (code <= 0) throw Fault(err::InvalidPropertyValue);
  if (!PrintsToFile()) {
    const QList<int> supported = QPrinterInfo(*printer_).supportedResolutions();
    // An empty list tells nothing about the printer, so the value is let through. With 300 and 600
    // listed, 600 passes and 150 throws.
    if (!supported.isEmpty() && !supported.contains(code)) throw Fault(err::InvalidPropertyValue);
  }
  printer_->setResolution(code);
}

void QtPrinterBackend::SetColorMode(int16_t code) {
  const QPrinter::ColorMode mode = Accepted(codes::ToColorMode(code));
  if (!PrintsToFile()) {
    const QList<QPrinter::ColorMode> supported = QPrinterInfo(*printer_).supportedColorModes();
    if (!supported.isEmpty() && !supported.contains(mode)) throw Fault(err::InvalidPropertyValue);
  }
  printer_->setColorMode(mode);
}

void QtPrinterBackend::SetPaperBin(int16_t code) {
  printer_->setPaperSource(Accepted(codes::ToPaperSource(code)));
}

QStringList QtPrinterBackend::InstalledPrinters() {
  QStringList names = QPrinterInfo::availablePrinterNames();
  // Must stay last: `MakeCurrent` knows file printing by its position at the end.
  names.append(FilePrinterName());
  return names;
}

void QtPrinterBackend::MakeCurrent(int index) {
  // The index counts in the list as it stands at this call. With two printers installed, 0 and 1
  // are theirs, 2 is file printing and 3 throws.
  const QStringList names = InstalledPrinters();
  if (index < 0 || index >= names.size()) throw Fault(err::InvalidCall);
  if (index == names.size() - 1) {
    Replace(FilePrinter(chosenFile_));
    return;
  }
  const QPrinterInfo info = QPrinterInfo::printerInfo(names[index]);
  // The printer can disappear between the listing and this lookup.
  if (info.isNull()) throw Fault(err::PrinterError);
  Replace(std::make_unique<QPrinter>(info, QPrinter::HighResolution));
}

bool QtPrinterBackend::ShowPrintDialog(window::PrintRequest& request) {
  QPrinter choice(QPrinter::HighResolution);
  const QString device = request.devNames.Device();
  if (device == FilePrinterName()) {
    choice.setOutputFormat(QPrinter::PdfFormat);
    choice.setOutputFileName(request.devNames.Output());
  } else if (!device.isEmpty()) {
    choice.setPrinterName(device);
  }
  // The dialog starts from the settings the request marks as set.
  const window::DeviceMode& preset = request.devMode;
  // A preset code without a Qt value is passed over and leaves `choice` at its own setting, where
  // the setters would throw.
  if (preset.dmFields & dm::FieldOrientation)
    if (auto orientation = codes::ToOrientation(preset.dmOrientation))
      choice.setPageOrientation(*orientation);
  if (preset.dmFields & dm::FieldPaperSize)
    if (auto size = codes::ToPageSize(preset.dmPaperSize)) choice.setPageSize(*size);
  if (preset.dmFields & dm::FieldDuplex)
    if (auto duplex = codes::ToDuplex(preset.dmDuplex)) choice.setDuplex(*duplex);
  if (preset.dmFields & dm::FieldCopies && preset.dmCopies > 0) choice.setCopyCount(preset.dmCopies);

  // Cancelling returns before anything is written to the request or to `chosenFile_`.
  if (!dialog_.Run(choice)) return false;

  QString name = choice.printerName();
  if (choice.outputFormat() == QPrinter::PdfFormat) {
    name = FilePrinterName();
    // A later `MakeCurrent` on the file entry prints to this file.
    chosenFile_ = choice.outputFileName();
  }
  // The same object as `preset`, so every preset must have been read before the writes below.
  window::DeviceMode& mode = request.devMode;
  mode.dmDeviceName = window::NulTerminatedName(name);
  const QPageLayout layout = choice.pageLayout();
  mode.dmOrientation = codes::FromOrientation(layout.orientation());
  mode.dmPaperSize = codes::FromPageSize(layout.pageSize());
  // Held to what 16 bits can carry: 40000 copies become 32767 instead of wrapping to a negative
  // number.
  mode.dmCopies = static_cast<int16_t>(std::clamp(choice.copyCount(), 1, 32767));
  mode.dmDuplex = codes::FromDuplex(choice.duplex());
  mode.dmPrintQuality = static_cast<int16_t>(std::clamp(choice.resolution(), 1, 32767));
  mode.dmColor = codes::FromColorMode(choice.colorMode());
  mode.dmDefaultSource = codes::FromPaperSource(choice.paperSource());
  return true;
}

// In pixels of 96 to the inch, whatever the resolution: 14000 dots at 1200 dpi give 1120.
double QtPrinterBackend::PrintableHeight() {
  const double dpi = printer_->resolution();
  return printer_->pageLayout().paintRectPixels(printer_->resolution()).height() * kPixelsPerInch /
         dpi;
}

QPainter& QtPrinterBackend::Document() {
  if (!painter_) {
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer_.get())) throw Fault(err::PrinterError);
    // Stored only once begun, so after a failed start no document counts as open and the next call
    // tries again.
    painter_ = std::move(painter);
  }
  return *painter_;
}

void QtPrinterBackend::PaintPicture(const window::DrawingSurface& picture, double top, double bottom) {
  picture.Render(Document(), top, bottom);
}

void QtPrinterBackend::NewPage() {
  // A page break before anything was drawn still leaves a blank page.
  Document();
  // Qt can start a new page only while a painter is active on the printer, which the call above
  // ensures.
  if (!printer_->newPage()) throw Fault(err::PrinterError);
}

void QtPrinterBackend::EndDoc() {
  if (!painter_) return;
  // Taken out of the member first, so that even when ending fails no document stays open and the
  // next drawing begins a new one.
  std::unique_ptr<QPainter> painter = std::move(painter_);
  if (!painter->end()) throw Fault(err::PrinterError);
}

}  // namespace tabulon::app
