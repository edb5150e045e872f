#include "app/qt_file_dialog.h"

#include <QDir>
#include <QFileDialog>

namespace tabulon::app {

QStringList QtNameFilters(const QStringList& pairs) {
  QStringList filters;
  for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
    const QString& description = pairs[i];
    QString patterns = pairs[i + 1];
    if (patterns.isEmpty()) break;
    patterns.replace(u';', u' ');
    filters << (description.isEmpty() ? patterns : description + QStringLiteral(" (") + patterns + u')');
  }
  return filters;
}

std::optional<QString> QtFileDialogBackend::GetOpenFileName(const window::OpenFileRequest& request) {
  // No owner window: the caller disables its own window meanwhile.
  QFileDialog dialog(nullptr, request.title, request.initialDir);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name that names no file is handed back all the same.
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(request.filters);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  // Patterns match regardless of letter case (Книга1.XLSX is a workbook too).
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return chosen.front();
}

}  // namespace tabulon::app
