// The open-file dialog of the program: Qt's own file dialog (not the
// desktop's), so that it looks and behaves the same everywhere and a path can
// always be typed into its name field.
#pragma once

#include "window/common_dialog.h"

#include <QStringList>

namespace tabulon::app {

// The description / pattern pairs of a filter ("Файлы Microsoft Excel",
// "*.xls*") as Qt name filters ("Файлы Microsoft Excel (*.xls*)"). Several
// patterns of one entry, separated by ";", become one space-separated list; a
// description without a pattern ends the list.
QStringList QtNameFilters(const QStringList& pairs);

class QtFileDialogBackend final : public window::FileDialogBackend {
 public:
  std::optional<QString> GetOpenFileName(const window::OpenFileRequest& request) override;
};

}  // namespace tabulon::app
