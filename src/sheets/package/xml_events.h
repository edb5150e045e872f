// The events a package part's XML is read as: by the project's own scanner
// (xml_scanner.h), whatever the part's encoding (xml_decoder.h), and by expat
// (xml_expat.h) where the tests check the scanner against it. Elements and
// attributes are matched by local name (the prefix is dropped), so
// Transitional and Strict parts read alike.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace tabulon::sheets {

class ZipPackage;

inline std::string_view LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The value of the attribute whose local name is `local`, or nullptr (the
// parsers hand over attribute names without their prefixes).
inline bool NameIs(const char* name, std::string_view local) {
  return std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0';
}
inline const char* Attribute(const char** attrs, std::string_view local) {
  for (; *attrs; attrs += 2)
    if (NameIs(attrs[0], local)) return attrs[1];
  return nullptr;
}

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `local`: the element's name without its prefix.
  virtual void Start(std::string_view local, const char** attrs) = 0;
  virtual void End(std::string_view local) = 0;
  virtual void Text(const char* /*data*/, int /*length*/) {}
  // Offered the bytes at a '<' inside the document (up to what has arrived):
  // a handler may take a whole element it knows in its plainest form and
  // return the bytes it took, or 0 to have it parsed event by event.
  virtual size_t Raw(const char* /*at*/, const char* /*end*/) { return 0; }
  // Set to end the parse early.
  bool stop = false;
};

// Parses the part through `handler`, decoded to UTF-8 as it streams into the
// scanner. A missing part or broken XML throws.
void ParseXmlPart(ZipPackage& zip, std::string_view part, XmlHandler& handler);

}  // namespace tabulon::sheets
