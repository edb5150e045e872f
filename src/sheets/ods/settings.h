// The settings of an OpenDocument spreadsheet that tell its active sheet, in
// settings.xml of a package or in the office:settings of a flat file.
#pragma once

#include "sheets/package/xml_events.h"
#include "sheets/workbook_error.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulon::sheets::ods {

// The name of the active sheet, as the settings give it.
inline constexpr size_t kMaxSheetName = 4096;

// The view settings' first view names the active sheet:
//   config-item-set "ooo:view-settings" / config-item-map-indexed "Views" /
//   config-item-map-entry / config-item "ActiveTable".
// Used on settings.xml and on the office:settings of a flat file.
class SettingsReader {
 public:
  // Every element of the office:settings subtree, from office:settings
  // itself (depth 1) on.
  void Start(std::string_view local, const char** attrs) {
    ++depth_;
    if (depth_ == 2 && local == "config-item-set") {
      const char* name = Attribute(attrs, "name");
      view_ = name && std::string_view(name) == "ooo:view-settings";
    } else if (view_ && depth_ == 3 && local == "config-item-map-indexed") {
      const char* name = Attribute(attrs, "name");
      views_ = name && std::string_view(name) == "Views";
    } else if (views_ && depth_ == 4 && local == "config-item-map-entry") {
      entry_ = entries_++ == 0;
    } else if (entry_ && depth_ == 5 && local == "config-item") {
      const char* name = Attribute(attrs, "name");
      if (name && std::string_view(name) == "ActiveTable") {
        capture_ = true;
        active_.clear();
        found_ = true;
      }
    }
  }
  void End() {
    if (depth_ == 5) capture_ = false;
    else if (depth_ == 4) entry_ = false;
    else if (depth_ == 3) views_ = false;
    else if (depth_ == 2) view_ = false;
    --depth_;
  }
  void Text(const char* s, int len) {
    if (!capture_) return;
    active_.append(s, static_cast<size_t>(len));
    if (active_.size() > kMaxSheetName) throw WorkbookError(Problem::TooLarge, "active sheet name");
  }
  int depth() const { return depth_; }
  // The name of the active sheet, when the settings give one.
  bool found() const { return found_ && !capture_; }
  const std::string& active() const { return active_; }

 private:
  int depth_ = 0;  // 1: the office:settings element
  bool view_ = false, views_ = false, entry_ = false, capture_ = false, found_ = false;
  int entries_ = 0;
  std::string active_;
};

}  // namespace tabulon::sheets::ods
