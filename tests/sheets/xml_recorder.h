// An XML handler that writes every event into one string, with runs of text
// joined, so that two parses can be compared whatever the pieces were.
#pragma once

#include "sheets/package/xml_events.h"

#include <string>
#include <string_view>

namespace tabulon::support {

class XmlRecorder : public sheets::XmlHandler {
 public:
  void Start(std::string_view local, const char** attrs) override {
    Flush();
    out += "<";
    out += local;
    for (; *attrs; attrs += 2) out += std::string(" ") + attrs[0] + "=\"" + attrs[1] + "\"";
    out += ">";
  }
  void End(std::string_view local) override {
    Flush();
    out += "</";
    out += local;
    out += ">";
  }
  void Text(const char* data, int length) override { text.append(data, static_cast<size_t>(length)); }
  void Flush() {
    if (text.empty()) return;
    out += "[" + text + "]";
    text.clear();
  }
  std::string out, text;
};

}  // namespace tabulon::support
