// The freedesktop recently-used list, $XDG_DATA_HOME/recently-used.xbel (the
// file GTK's and KDE's choosers and docks read), through GLib's bookmark
// file: read whole, the entry added or refreshed, written back atomically
// (a temporary file renamed over it).
#pragma once

#include "window/recent_files.h"

#include <QString>

namespace tabulon::app {

class XbelRecentFiles final : public window::RecentFiles {
 public:
  // A list larger than this is left as it is rather than read.
  static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
  // After an addition the list keeps at most this many entries, the ones
  // used longest ago dropped.
  static constexpr int kMaxEntries = 500;

  // `file`: the list; `application` and `exec`: the name and command line
  // stored with each entry ("tabulon", "tabulon %u").
  XbelRecentFiles(QString file, QString application, QString exec);
  // Where the desktop keeps the list.
  static QString DefaultLocation();

  // A list that cannot be read as one (damaged, or too large) is not
  // replaced; nothing is reported.
  void Add(const QString& path) override;

 private:
  QString file_;
  QString application_;
  QString exec_;
};

// The MIME type of a workbook by its extension, from the workbook table;
// "application/octet-stream" for another name.
QString WorkbookMimeTypeOf(const QString& path);

}  // namespace tabulon::app
