// The open-file dialog of the program: the desktop's own chooser where Qt's
// platform theme offers one and window::UseDesktopChooser allows it, Qt's
// own otherwise (always in tests). Either way it starts in the request's
// folder on its filter entry, matches the patterns in any letter case, and
// hands back a name typed into Qt's name field even when it names no file.
// A chosen workbook goes on the desktop's recently-used list.
#pragma once

#include "window/common_dialog.h"
#include "window/recent_files.h"

#include <QStringList>

namespace tabulon::app {

// The description / pattern pairs of a filter ("Файлы Microsoft Excel",
// "*.xls*") as Qt name filters ("Файлы Microsoft Excel (*.[xX][lL][sS]*)"),
// each pattern matching in any letter case. Several patterns of one entry,
// separated by ";", become one space-separated list; a description without a
// pattern ends the list.
QStringList QtNameFilters(const QStringList& pairs);

class QtFileDialogBackend final : public window::FileDialogBackend {
 public:
  // `desktopChooser`: the desktop's own dialog may be used; `recent`: where
  // a chosen file is added (none: nowhere).
  explicit QtFileDialogBackend(bool desktopChooser = false, window::RecentFiles* recent = nullptr)
      : desktopChooser_(desktopChooser), recent_(recent) {}
  std::optional<QString> GetOpenFileName(const window::OpenFileRequest& request) override;

 private:
  bool desktopChooser_;
  window::RecentFiles* recent_;
};

}  // namespace tabulon::app
