#include "app/xbel_recent_files.h"

#include "sheets/workbook_formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <glib.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tabulon::app {

namespace {

// Frees what GLib handed out when it goes out of scope.
struct BookmarkFile {
  GBookmarkFile* file = g_bookmark_file_new();
  ~BookmarkFile() { g_bookmark_file_free(file); }
};

// The time an entry was last used (visited, else changed, else added), in
// seconds.
gint64 LastUsed(GBookmarkFile* file, const char* uri) {
  for (GDateTime* (*when)(GBookmarkFile*, const char*, GError**) :
       {g_bookmark_file_get_visited_date_time, g_bookmark_file_get_modified_date_time,
        g_bookmark_file_get_added_date_time}) {
    if (GDateTime* time = when(file, uri, nullptr)) return g_date_time_to_unix(time);
  }
  return 0;
}

// Drops the entries used longest ago until at most `keep` are left.
void KeepNewest(GBookmarkFile* file, int keep) {
  gsize count = 0;
  gchar** uris = g_bookmark_file_get_uris(file, &count);
  if (count > static_cast<gsize>(keep)) {
    std::vector<std::pair<gint64, const char*>> byAge;
    byAge.reserve(count);
    for (gsize i = 0; i < count; ++i) byAge.emplace_back(LastUsed(file, uris[i]), uris[i]);
    std::sort(byAge.begin(), byAge.end());
    for (gsize i = 0; i < count - static_cast<gsize>(keep); ++i) g_bookmark_file_remove_item(file, byAge[i].second, nullptr);
  }
  g_strfreev(uris);
}

}  // namespace

QString WorkbookMimeTypeOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  for (const sheets::WorkbookFormat& format : sheets::WorkbookFormats()) {
    for (const sheets::WorkbookExtension& extension : format.extensions) {
      if (name.endsWith(extension.extension, Qt::CaseInsensitive)) return extension.mimeType.toString();
    }
  }
  return QStringLiteral("application/octet-stream");
}

XbelRecentFiles::XbelRecentFiles(QString file, QString application, QString exec)
    : file_(std::move(file)), application_(std::move(application)), exec_(std::move(exec)) {}

QString XbelRecentFiles::DefaultLocation() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("recently-used.xbel"));
}

void XbelRecentFiles::Add(const QString& path) {
  const QFileInfo list(file_);
  if (list.exists() && (!list.isFile() || list.size() > kMaxFileBytes)) return;
  const QByteArray name = QFile::encodeName(file_);
  BookmarkFile bookmarks;
  if (list.exists()) {
    GError* error = nullptr;
    if (!g_bookmark_file_load_from_file(bookmarks.file, name.constData(), &error)) {
      g_clear_error(&error);
      return;  // not ours to replace
    }
  }
  const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
  g_bookmark_file_set_mime_type(bookmarks.file, uri.constData(), WorkbookMimeTypeOf(path).toUtf8().constData());
  // Adds the entry if needed and marks it used now by this program.
  g_bookmark_file_add_application(bookmarks.file, uri.constData(), application_.toUtf8().constData(),
                                  exec_.toUtf8().constData());
  KeepNewest(bookmarks.file, kMaxEntries);
  QDir().mkpath(list.absolutePath());
  // g_file_set_contents: a temporary file beside it, renamed over it.
  g_bookmark_file_to_file(bookmarks.file, name.constData(), nullptr);
}

}  // namespace tabulon::app
