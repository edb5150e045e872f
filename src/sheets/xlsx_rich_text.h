// Rich text of SpreadsheetML, read by the shared strings and by a sheet's
// inline strings alike.
#pragma once

#include "sheets/xml_stream.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulon::sheets {

// Text of <si> / <is>: the <t> elements, directly or in <r> runs, without
// the phonetic runs <rPh>.
class XlsxRichText {
 public:
  void Start(std::string_view local) {
    if (local == "rPh") ++phonetic_;
    else if (local == "t" && phonetic_ == 0) capture_ = true;
  }
  void End(std::string_view local, std::string& text) {
    if (local == "rPh") --phonetic_;
    else if (local == "t" && capture_) {
      capture_ = false;
      DecodeEscapes(text, tStart_);
    }
  }
  void Text(std::string& text, const char* s, int len) {
    if (capture_) text.append(s, static_cast<size_t>(len));
  }
  void BeginT(size_t at) { tStart_ = at; }
  bool capturing() const { return capture_; }
  void Reset() { phonetic_ = 0, capture_ = false; }

 private:
  int phonetic_ = 0;
  bool capture_ = false;
  size_t tStart_ = 0;
};

}  // namespace tabulon::sheets
