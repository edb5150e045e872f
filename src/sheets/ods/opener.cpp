// The package of an OpenDocument spreadsheet: whether a zip is one (its
// mimetype, else its manifest's media type), whether it is encrypted, and
// which sheet its settings make active; and the openers of .ods/.ots and
// flat .fods.
#include "sheets/ods/opener.h"

#include "sheets/ods/content.h"
#include "sheets/package/xml_events.h"
#include "sheets/package/zip_package.h"
#include "sheets/workbook_error.h"

#include <algorithm>

namespace tabulon::sheets {

namespace ods {

namespace {

// Small parts that are read whole before the sheet.
constexpr uint64_t kMaxSettingsBytes = uint64_t{16} << 20;
constexpr uint64_t kMaxManifestBytes = uint64_t{16} << 20;
constexpr size_t kMaxMimetypeBytes = 256;

constexpr std::string_view kSpreadsheetMime = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kTemplateMime = "application/vnd.oasis.opendocument.spreadsheet-template";

// META-INF/manifest.xml: the package's media type and whether any part is
// encrypted.
class ManifestHandler : public XmlHandler {
 public:
  void Start(std::string_view local, const char** attrs) override {
    if (local == "file-entry") {
      const char* path = Attribute(attrs, "full-path");
      if (path && std::string_view(path) == "/") {
        const char* type = Attribute(attrs, "media-type");
        rootType = type ? type : "";
        hasRoot = true;
      }
    } else if (local == "encryption-data") {
      encrypted = true;
      stop = true;
    }
  }
  void End(std::string_view) override {}

  bool hasRoot = false;
  bool encrypted = false;
  std::string rootType;  // bounded by the scanner's tag cap
};

class SettingsHandler : public XmlHandler {
 public:
  void Start(std::string_view local, const char** attrs) override {
    if (inSettings_) {
      reader_.Start(local, attrs);
    } else if (local == "settings") {
      inSettings_ = true;
      reader_.Start(local, attrs);
    }
  }
  void End(std::string_view) override {
    if (!inSettings_) return;
    reader_.End();
    if (reader_.found()) stop = true;
    if (reader_.depth() == 0) inSettings_ = false;
  }
  void Text(const char* s, int len) override {
    if (inSettings_) reader_.Text(s, len);
  }
  const SettingsReader& reader() const { return reader_; }

 private:
  bool inSettings_ = false;
  SettingsReader reader_;
};

// Reads a small part whole through `handler`, within `cap` bytes.
void ParseSmallPart(ZipPackage& zip, const std::string& part, uint64_t cap, XmlHandler& handler) {
  if (zip.PartSize(part) > cap) throw WorkbookError(Problem::TooLarge, part);
  ParseXmlPart(zip, part, handler);
}

std::string ReadMimetype(ZipPackage& zip) {
  std::string mime;
  zip.Stream("mimetype", [&](char* data, size_t size) {
    mime.append(data, std::min(size, kMaxMimetypeBytes + 1 - mime.size()));
    return mime.size() <= kMaxMimetypeBytes;
  });
  return mime;
}

}  // namespace

bool IsSpreadsheetMime(std::string_view mime) {
  mime = TrimXmlSpace(mime);
  return mime == kSpreadsheetMime || mime == kTemplateMime;
}

}  // namespace ods

using ods::IsSpreadsheetMime;
using ods::kMaxManifestBytes;
using ods::kMaxSettingsBytes;
using ods::ManifestHandler;
using ods::ParseSmallPart;
using ods::ReadMimetype;
using ods::SettingsHandler;

bool IsOdsPackage(ZipPackage& zip) {
  if (zip.Has("mimetype")) return IsSpreadsheetMime(ReadMimetype(zip));
  if (zip.Has("META-INF/manifest.xml")) {
    ManifestHandler manifest;
    ParseSmallPart(zip, "META-INF/manifest.xml", kMaxManifestBytes, manifest);
    if (manifest.encrypted) return true;  // opening says so
    if (manifest.hasRoot) return IsSpreadsheetMime(manifest.rootType);
  }
  return zip.Has("content.xml");  // its body tells
}

namespace {

// The table of a selection that names one, from its position or its name.
ods::Target Chosen(const Selection& selection) {
  ods::Target target;
  target.column = selection.column;
  const SheetFinder finder(selection);
  if (finder.active()) return target;
  if (finder.position() > 0) target.ordinal = static_cast<uint32_t>(finder.position() - 1);
  else target.byName = true;
  target.chosen = finder;
  return target;
}

}  // namespace

OpenedSheet OpenOdsWorkbook(std::shared_ptr<ZipPackage> zip, ColumnStore&, const Selection& selection) {
  if (zip->Has("META-INF/manifest.xml")) {
    ManifestHandler manifest;
    ParseSmallPart(*zip, "META-INF/manifest.xml", kMaxManifestBytes, manifest);
    if (manifest.encrypted) throw WorkbookError(Problem::EncryptedOds, "encrypted package");
  }
  if (!zip->Has("content.xml")) Corrupt("no content.xml");
  ods::Target target = Chosen(selection);
  if (!target.chosen && zip->Has("settings.xml")) {
    SettingsHandler settings;
    ParseSmallPart(*zip, "settings.xml", kMaxSettingsBytes, settings);
    if (settings.reader().found()) {
      target.byName = true;
      target.name = settings.reader().active();
    }
  }
  OpenedSheet opened;
  opened.reader = ods::MakePackageReader(std::move(zip), std::move(target));
  return opened;
}

namespace {

// Whether the first bytes of a file are XML whose root element begins past
// them: in UTF-16 (a '<' and a NUL, after a mark or not), or nothing but the
// declaration, comments, processing instructions, a document type and white
// space, up to a root tag cut by their end or none. The flat reader then
// looks at the root itself (LibreOffice's own detection looks at the first
// 4 KB only, and opens such a file as a web page; its flat filter, chosen,
// reads it).
bool RootPastHead(std::string_view head) {
  const std::string_view bare = head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF" ? head.substr(2) : head;
  if (bare.substr(0, 2) == std::string_view("<\0", 2) || bare.substr(0, 2) == std::string_view("\0<", 2)) return true;
  size_t at = head.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (at >= head.size()) return false;
  while (at < head.size()) {
    const char c = head[at];
    if (IsXmlSpace(c)) {
      ++at;
      continue;
    }
    if (c != '<' || at + 1 >= head.size()) return c == '<';
    std::string_view end;
    if (head[at + 1] == '?') end = "?>";
    else if (head.substr(at, 4) == "<!--") end = "-->";
    else if (head.substr(at, 9) == "<!DOCTYPE") end = ">";
    else if (head.substr(at, 9) == std::string_view("<!DOCTYPE").substr(0, head.size() - at)) return true;
    if (end.empty()) {
      // An element: its name cut by the head's end leaves the root undecided.
      size_t name = at + 1;
      while (name < head.size() && !IsXmlSpace(head[name]) && head[name] != '>' && head[name] != '/') ++name;
      return name == head.size() && name > at + 1;
    }
    const size_t close = head.find(end, at + 2);
    if (close == std::string_view::npos) return true;
    at = close + end.size();
  }
  return true;
}

}  // namespace

bool LooksLikeFlatOds(std::string_view head) {
  const size_t root = head.find("<office:document");
  if (root != std::string_view::npos && root + 16 < head.size()) {
    const char after = head[root + 16];
    if (after == ' ' || after == '>' || after == '\t' || after == '\r' || after == '\n') return true;
  }
  return RootPastHead(head);
}

OpenedSheet OpenFlatOdsWorkbook(const std::string& path, ColumnStore&, const Selection& selection) {
  OpenedSheet opened;
  opened.reader = ods::MakeFlatReader(path, Chosen(selection));
  return opened;
}

}  // namespace tabulon::sheets
