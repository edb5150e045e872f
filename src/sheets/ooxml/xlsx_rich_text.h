// Rich text of SpreadsheetML, read by the shared strings and by a sheet's
// inline strings alike.
#pragma once

#include "sheets/ooxml/xlsx_escapes.h"
#include "sheets/package/xml_events.h"
#include "sheets/workbook_budgets.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulon::sheets {

// Text of <si> / <is>: the <t> elements, directly or in <r> runs, without
// the phonetic runs <rPh>. Text longer than a cell holds is dropped as it
// grows, and the item is marked too long.
class XlsxRichText {
 public:
  // An item begins at `at` of the text.
  void Reset(size_t at) { phonetic_ = 0, capture_ = false, tooLong_ = false, itemStart_ = at; }
  void Start(std::string_view local) {
    if (local == "rPh") ++phonetic_;
    else if (local == "t" && phonetic_ == 0 && !tooLong_) capture_ = true;
  }
  void End(std::string_view local, std::string& text) {
    if (local == "rPh") --phonetic_;
    else if (local == "t" && capture_) {
      capture_ = false;
      DecodeEscapes(text, tStart_);
      if (text.size() - itemStart_ > kMaxCellBytes) Drop(text);
    }
  }
  void Text(std::string& text, const char* s, int len) {
    if (!capture_) return;
    text.append(s, static_cast<size_t>(len));
    // Before its escapes are decoded the text may be longer than it will be.
    if (text.size() - itemStart_ > kMaxRawCellBytes) Drop(text);
  }
  void BeginT(size_t at) { tStart_ = at; }
  bool capturing() const { return capture_; }
  // The item's text is longer than a cell holds (and was dropped).
  bool tooLong() const { return tooLong_; }

 private:
  void Drop(std::string& text) {
    text.resize(itemStart_);
    capture_ = false;
    tooLong_ = true;
  }

  int phonetic_ = 0;
  bool capture_ = false, tooLong_ = false;
  size_t tStart_ = 0, itemStart_ = 0;
};

}  // namespace tabulon::sheets
