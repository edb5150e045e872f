// OpenDocument spreadsheets: .ods and .ots (a zip package) and flat .fods
// (one XML file). Column A of the active sheet (or the column and sheet the
// selection names) comes from content.xml (or the flat file's office:body),
// streamed through the project's XML scanner: a full sheet's content.xml is
// 200 MB, and repeat counts are never expanded except for a value that
// stands in the column read.
//
// No ODF library is used: the ones Debian has (libodfgen writes, odfpy and
// ezodf are Python) build whole documents in memory; what one column needs
// is a few element names and attributes of one streamed part.
//
// This file: where the XML of the sheets comes from, and the reader that
// fills the column from it.
#include "sheets/ods/content.h"

#include "sheets/package/xml_events.h"
#include "sheets/package/xml_decoder.h"
#include "sheets/package/zip_package.h"
#include "sheets/workbook_error.h"

#include <cstdio>
#include <vector>

namespace tabulon::sheets::ods {

namespace {

// Where the XML of the sheets is: content.xml of a package, or a flat file.
class OdsSource {
 public:
  explicit OdsSource(std::shared_ptr<ZipPackage> zip) : zip_(std::move(zip)) {}
  explicit OdsSource(std::string path) : path_(std::move(path)) {}
  bool flat() const { return !zip_; }

  void Parse(XmlHandler& handler) {
    if (zip_) {
      ParseXmlPart(*zip_, "content.xml", handler);
      return;
    }
    // A flat file has no zip caps: the same cap as one part applies.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path_.c_str(), "rb"), std::fclose);
    if (!file) Corrupt("cannot open the file");
    XmlDecoder decoder(handler);
    std::vector<char> buffer(size_t{256} << 10);
    uint64_t total = 0;
    XmlScanner::Status status = XmlScanner::Status::Going;
    while (status == XmlScanner::Status::Going) {
      const size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
      if (n == 0) {
        if (std::ferror(file.get())) Corrupt("read error");
        decoder.Feed(nullptr, 0, true);
        break;
      }
      total += n;
      if (total > ZipPackage::kPartCap) throw WorkbookError(Problem::TooLarge);
      status = decoder.Feed(buffer.data(), n, false);
    }
  }

 private:
  std::shared_ptr<ZipPackage> zip_;
  std::string path_;
};

class OdsSheetReader final : public SheetReader {
 public:
  OdsSheetReader(OdsSource source, Target target) : source_(std::move(source)), target_(std::move(target)) {}

  void Fill(ColumnStore& store, int32_t fromRow) override {
    store.BeginFill(fromRow);
    ContentHandler handler(store, target_, source_.flat(), source_.flat() && !settled_ && !target_.chosen);
    source_.Parse(handler);
    if (!handler.sawSpreadsheet()) throw WorkbookError(Problem::NotWorkbook, "no office:spreadsheet");
    if (!handler.found) {
      if (handler.tables == 0) Corrupt("no sheets");
      if (target_.chosen) {
        // A position past the last sheet: the sheet of that name, if any.
        if (target_.byName || target_.chosen->position() == 0) throw MissingSheet(handler.sheets);
        target_.byName = true;
        Fill(store, fromRow);
        return;
      }
      // The name is no sheet's (or the flat file's settings named none
      // that exists): the first sheet, as LibreOffice shows it.
      const int64_t column = target_.column;
      target_ = Target{};
      target_.column = column;
      settled_ = true;
      Fill(store, fromRow);
      return;
    }
    if (!settled_) {
      // Later fills go straight to the same table, by its position.
      const int64_t column = target_.column;
      target_ = Target{};
      target_.ordinal = handler.tables - 1;
      target_.column = column;
      settled_ = true;
    }
    if (handler.finished || !handler.stop) store.FinishAll();
  }

 private:
  OdsSource source_;
  Target target_;
  bool settled_ = false;
};


}  // namespace

std::unique_ptr<SheetReader> MakePackageReader(std::shared_ptr<ZipPackage> zip, Target target) {
  return std::make_unique<OdsSheetReader>(OdsSource(std::move(zip)), std::move(target));
}

// The flat file's settings come before its body: the first parse reads them
// on the way (unless a sheet is chosen).
std::unique_ptr<SheetReader> MakeFlatReader(std::string path, Target target) {
  return std::make_unique<OdsSheetReader>(OdsSource(std::move(path)), std::move(target));
}

}  // namespace tabulon::sheets::ods
