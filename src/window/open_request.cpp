/*
 * Turns command-line arguments or dropped URLs into one OpenRequest. ParseCommandLine and
 * RequestFromDrop both end in RequestForFiles, so the count of files decides the action alike for
 * both. RequestFromDrop checks only for an empty list and relies on TakesDrag having accepted the
 * same URLs.
 */
#include "window/open_request.h"

#include "common/fault.h"

#include <QDir>

#include <algorithm>

namespace tabulon::window {

namespace {

// A full path without "." and ".." parts or doubled slashes, as the file
// dialog gives one.
QString FullPath(const QString& path, const QString& currentDir) {
  // Works on the text alone, so the file need not exist: "../b.xls" against "/home/u" gives
  // "/home/b.xls".
  return QDir::cleanPath(QDir(currentDir).absoluteFilePath(path));
}

// A command-line argument as a path: a file:// URL gives its local path
// ("file:name" without the slashes is a file's name).
QString ArgumentPath(const QString& argument) {
  if (argument.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
    QUrl url(argument);
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) url.setHost(QString());
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return argument;
}

}  // namespace

OpenRequest RequestForFiles(qsizetype count, const QString& first, const QString& currentDir) {
  OpenRequest request;
  if (count <= 0) return request;
  if (count == 1) {
    request.action = OpenRequest::Action::Convert;
    request.path = FullPath(first, currentDir);
    return request;
  }
  request.action = OpenRequest::Action::SeveralFiles;
  request.message = QStringLiteral("Tabulon преобразует одну книгу за раз, а файлов выбрано: %1.").arg(count) +
                    QString::fromUtf16(common::kMessageLineBreak) +
                    QStringLiteral("Откройте или перетащите в окно одну книгу. Несколько книг сразу "
                                   "преобразует команда tabulon-convert.");
  return request;
}

CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentDir) {
  CommandLine line;
  bool options = true;
  qsizetype files = 0;
  QString first;
  for (const QString& argument : arguments) {
    if (options && argument == u"--") {
      options = false;
      continue;
    }
    // A lone "-" has size 1 and so counts as a file name. An unknown option ends parsing with the
    // request still None, even if files came before it.
    if (options && argument.size() > 1 && argument.startsWith(u'-')) {
      line.unknownOption = argument;
      return line;
    }
    if (argument.isEmpty()) continue;
    // Later files are only counted, since RequestForFiles uses the path just when there is one.
    if (files++ == 0) first = ArgumentPath(argument);
  }
  line.request = RequestForFiles(files, first, currentDir);
  return line;
}

bool TakesDrag(const QList<QUrl>& urls, bool windowIdle) {
  // The empty list is refused here because all_of is true for it.
  if (!windowIdle || urls.isEmpty()) return false;
  return std::all_of(urls.begin(), urls.end(),
                     [](const QUrl& url) { return url.isLocalFile() && !url.toLocalFile().isEmpty(); });
}

Qt::DropAction DropActionFor(Qt::DropActions possible) {
  // Copy wins when both are offered; a source that offers only a move gets IgnoreAction.
  if (possible.testFlag(Qt::CopyAction)) return Qt::CopyAction;
  if (possible.testFlag(Qt::LinkAction)) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

OpenRequest RequestFromDrop(const QList<QUrl>& urls) {
  if (urls.isEmpty()) return {};
  // A drop's paths are already absolute.
  return RequestForFiles(urls.size(), urls.front().toLocalFile(), QDir::rootPath());
}

}  // namespace tabulon::window
