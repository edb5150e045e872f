#include "app/qt_file_dialog.h"

#include "sheets/workbook_formats.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tabulon::app {

QStringList QtNameFilters(const QStringList& pairs) {
  QStringList filters;
  for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
    const QString& description = pairs[i];
    if (pairs[i + 1].isEmpty()) break;
    QStringList patterns;
    for (const QString& pattern : pairs[i + 1].split(u';', Qt::SkipEmptyParts)) patterns << sheets::AnyCasePattern(pattern);
    const QString list = patterns.join(u' ');
    filters << (description.isEmpty() ? list : description + QStringLiteral(" (") + list + u')');
  }
  return filters;
}

std::optional<QString> QtFileDialogBackend::GetOpenFileName(const window::OpenFileRequest& request) {
  // No owner window: the caller disables its own window meanwhile.
  QFileDialog dialog(nullptr, request.title, request.initialDir);
  dialog.setOption(QFileDialog::DontUseNativeDialog, !desktopChooser_);
  // The entries by their descriptions, as the desktop's chooser shows them:
  // the any-case patterns are for matching, not for reading.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name that names no file is handed back all the same (by Qt's
  // own dialog; a desktop's chooser decides that for itself).
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(request.filters);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  if (recent_ && QFileInfo(chosen.front()).isFile()) recent_->Add(chosen.front());
  return chosen.front();
}

}  // namespace tabulon::app
