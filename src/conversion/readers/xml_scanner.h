// A fast streaming scanner for the well-formed UTF-8 XML that workbook
// parts are: start and end tags with attributes, text with the predefined
// and numeric character references, CDATA, comments and processing
// instructions. It feeds the same XmlHandler as expat, several times faster
// (a full 1,048,576-row sheet part is 60 MB). Anything it does not take on
// (a document type declaration, another encoding) is left to expat before a
// single event has been delivered.
#pragma once

#include "conversion/readers/xml_stream.h"

#include <string>
#include <vector>

namespace tabulon::sheets {

class XmlScanner {
 public:
  enum class Status { Going, Stopped, Defer };
  explicit XmlScanner(XmlHandler& handler) : handler_(handler) {}
  // Feeds the next bytes of the document; `last` marks its end. Broken XML
  // throws WorkbookError(Corrupt).
  Status Feed(const char* data, size_t size, bool last);

 private:
  // Scans what is complete in `buffer_` from `pos`; returns the new position.
  Status Scan(bool last, size_t& pos);
  bool Tag(char* begin, char* end);  // false: stop
  void DeliverText(const char* begin, const char* end);

  XmlHandler& handler_;
  std::string buffer_;
  std::string text_;
  std::vector<const char*> attrs_;
  int depth_ = 0;
  bool rootSeen_ = false;
  bool started_ = false;
  bool bomChecked_ = false;
};

// Parses with the scanner; false when the part must go to expat instead.
bool ScanXmlPart(ZipPackage& zip, std::string_view part, XmlHandler& handler);
// Parses with expat.
void ParseXmlPartExpat(ZipPackage& zip, std::string_view part, XmlHandler& handler);

}  // namespace tabulon::sheets
