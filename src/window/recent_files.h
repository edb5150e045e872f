// The desktop's list of recently used files, which file choosers and docks
// show: a workbook chosen in the file dialog is added to it.
#pragma once

#include <QString>

namespace tabulon::window {

class RecentFiles {
 public:
  virtual ~RecentFiles() = default;
  // Adds `path` (or marks it used again) for this program; failures are the
  // list's own and are not reported.
  virtual void Add(const QString& path) = 0;
};

}  // namespace tabulon::window
