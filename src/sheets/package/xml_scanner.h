// The project's own XML scanner, for the well-formed XML that workbook parts
// are: start and end tags with attributes, text with the predefined and
// numeric character references, CDATA, comments and processing
// instructions. It feeds the same XmlHandler as expat, several times faster
// (a full 1,048,576-row sheet part is 60 MB). It reads UTF-8: XmlDecoder
// (xml_decoder.h) decodes every other encoding as the document streams in.
// A document type declaration is passed over when it declares nothing of its
// own (its external subset is never read, as expat never reads one); one
// with an internal subset is refused, for that is where entities and
// default attributes are declared, which no workbook part has. Elements
// nested deeper, or more elements, comments and processing instructions in
// one part, than workbook_budgets.h allows fail the workbook.
#pragma once

#include "sheets/package/xml_events.h"

#include <string>
#include <vector>

namespace tabulon::sheets {

class XmlScanner {
 public:
  enum class Status { Going, Stopped };
  explicit XmlScanner(XmlHandler& handler) : handler_(handler) {}
  // Feeds the next bytes of the document, which the scanner may change in
  // place; `last` marks its end. Broken XML throws WorkbookError(Corrupt).
  Status Feed(char* data, size_t size, bool last);

  // One tag, comment, CDATA section or processing instruction (text is
  // handed on as it comes).
  static constexpr size_t kMaxToken = size_t{16} << 20;

 private:
  // Bytes of a new chunk joined to a token held over from the last one
  // before the scan goes on in the chunk itself.
  static constexpr size_t kJoin = 4096;

  // Scans what is complete in [base, base + size) from `pos`; sets `pos` to
  // where an unfinished token begins.
  Status Scan(char* base, size_t size, bool last, size_t& pos);
  // The end of the document: everything must be closed.
  void CheckEnd() const;
  bool Tag(char* begin, char* end);  // false: stop
  void DeliverText(const char* begin, const char* end);

  // How far the search for the end of a token cut by a chunk's end got: it
  // goes on from there when more bytes arrive, so that a long token is
  // searched once, not once for every chunk.
  struct Resume {
    size_t searched = 0;  // bytes of the token without its end (0: from its start)
    char quote = 0;       // a tag's or a document type's open quote there
  };

  XmlHandler& handler_;
  std::string buffer_;  // the start of the document, or a token cut by a chunk's end
  Resume resume_;
  uint64_t elements_ = 0;
  std::string text_;
  std::vector<const char*> attrs_;
  int depth_ = 0;
  bool rootSeen_ = false;
  bool started_ = false;
  bool bomChecked_ = false;
  bool doctypeSeen_ = false;
};

}  // namespace tabulon::sheets
