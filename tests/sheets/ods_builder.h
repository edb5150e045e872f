// OpenDocument spreadsheets put together at test time: the XML of each part
// written out, zipped with libzip (mimetype first and stored, as LibreOffice
// writes it).
#pragma once

#include <zip.h>

#include <string>
#include <string_view>
#include <vector>

namespace tabulon::support {

// `s` written `n` times over: the long texts and lists of the budgets.
inline std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct ZipEntry {
  std::string name;
  std::string data;
  bool stored = false;
};

inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return false;
  for (const ZipEntry& e : entries) {
    zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = source ? zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (source) zip_source_free(source);
      zip_discard(zip);
      return false;
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  return zip_close(zip) == 0;
}

// Puts `data` in place of the entry `name` of an existing zip (or adds it).
inline bool ReplaceZipEntry(const std::string& path, const std::string& name, const std::string& data) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), 0, &error);
  if (!zip) return false;
  zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
  if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
    if (source) zip_source_free(source);
    zip_discard(zip);
    return false;
  }
  return zip_close(zip) == 0;
}

inline constexpr std::string_view kOdsMime = "application/vnd.oasis.opendocument.spreadsheet";
inline constexpr std::string_view kOtsMime = "application/vnd.oasis.opendocument.spreadsheet-template";

inline constexpr std::string_view kOdfNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
    "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
    "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\"";

// content.xml around the tables of a spreadsheet.
inline std::string OdsContent(std::string_view tables) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content " + std::string(kOdfNamespaces) +
         " office:version=\"1.3\"><office:automatic-styles><style:style/></office:automatic-styles>"
         "<office:body><office:spreadsheet><table:calculation-settings/>" +
         std::string(tables) + "<table:named-expressions/></office:spreadsheet></office:body></office:document-content>";
}

inline std::string OdsTable(std::string_view name, std::string_view rows) {
  return "<table:table table:name=\"" + std::string(name) + "\" table:style-name=\"ta1\">" + std::string(rows) +
         "</table:table>";
}

// A row whose column A is `cell` (with a column B after it that is never read).
inline std::string OdsRow(std::string_view cell) {
  return "<table:table-row table:style-name=\"ro1\">" + std::string(cell) +
         "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>B</text:p>"
         "</table:table-cell></table:table-row>";
}

// A text cell, as LibreOffice writes one.
inline std::string OdsText(std::string_view text) {
  return "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>" + std::string(text) +
         "</text:p></table:table-cell>";
}

// The office:settings element whose first view names `active` (as the
// LibreOffice window saves it).
inline std::string OdsSettingsElement(std::string_view active) {
  return "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
         "<config:config-item config:name=\"VisibleAreaTop\" config:type=\"int\">0</config:config-item>"
         "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
         "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1</config:config-item>"
         "<config:config-item-map-named config:name=\"Tables\"><config:config-item-map-entry config:name=\"x\">"
         "<config:config-item config:name=\"CursorPositionX\" config:type=\"int\">0</config:config-item>"
         "</config:config-item-map-entry></config:config-item-map-named>"
         "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">" +
         std::string(active) +
         "</config:config-item></config:config-item-map-entry></config:config-item-map-indexed>"
         "</config:config-item-set><config:config-item-set config:name=\"ooo:configuration-settings\">"
         "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">decoy</config:config-item>"
         "</config:config-item-set></office:settings>";
}

inline std::string OdsSettings(std::string_view active) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-settings " + std::string(kOdfNamespaces) +
         " office:version=\"1.3\">" + OdsSettingsElement(active) + "</office:document-settings>";
}

// The manifest LibreOffice writes; `encrypted` adds the encryption data of a
// password-saved file to content.xml's entry.
inline std::string OdsManifest(std::string_view mime, bool encrypted = false) {
  std::string m =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">\n"
      " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"" +
      std::string(mime) + "\"/>\n <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"";
  if (encrypted)
    m += " manifest:size=\"20228\"><manifest:encryption-data "
         "manifest:checksum-type=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k\" "
         "manifest:checksum=\"AAAA\"><manifest:algorithm "
         "manifest:algorithm-name=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\" "
         "manifest:initialisation-vector=\"AAAA\"/><manifest:key-derivation manifest:key-derivation-name=\"PBKDF2\" "
         "manifest:key-size=\"32\" manifest:iteration-count=\"100000\" manifest:salt=\"AAAA\"/>"
         "</manifest:encryption-data></manifest:file-entry>\n";
  else
    m += "/>\n";
  return m + "</manifest:manifest>";
}

// A package as LibreOffice lays it out; an empty `settings` leaves
// settings.xml out, an empty `mime` the mimetype part and the manifest.
inline std::vector<ZipEntry> OdsPackage(std::string content, std::string settings = {},
                                        std::string_view mime = kOdsMime) {
  std::vector<ZipEntry> parts;
  if (!mime.empty()) parts.push_back({"mimetype", std::string(mime), true});
  parts.push_back({"content.xml", std::move(content)});
  if (!settings.empty()) parts.push_back({"settings.xml", std::move(settings)});
  if (!mime.empty()) parts.push_back({"META-INF/manifest.xml", OdsManifest(mime)});
  return parts;
}

// The same document as a flat .fods: settings before the body.
inline std::string FlatOds(std::string_view tables, std::string_view settingsElement = {},
                           std::string_view mime = kOdsMime) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document " + std::string(kOdfNamespaces) +
         " office:version=\"1.3\" office:mimetype=\"" + std::string(mime) + "\">\n <office:meta/>\n " +
         std::string(settingsElement) + "\n <office:styles/>\n <office:body>\n  <office:spreadsheet>\n" +
         std::string(tables) + "\n  </office:spreadsheet>\n </office:body>\n</office:document>\n";
}

}  // namespace tabulon::support
