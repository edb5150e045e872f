// The settings file: an INI store of named entries, kept from one run of the
// program to the next.
//
// ReadIni and WriteIni read and write one entry; every call opens, reads or
// changes and closes the file, nothing is held in memory. Entries stay in the
// order they were first written, a later write replaces the value in place,
// names compare without regard to letter case, every other line of the file
// (other sections, comments, whatever a hand or another program put there)
// stays as it stands. The file is UTF-8 and is replaced atomically on every
// write.
//
// Every change is made under a lock on "Settings.ini.lock" beside the file,
// held from the read to the replacement: "Open with" on several workbooks
// starts one window each, and two windows closing at once would otherwise
// read the same file and the later replacement would drop the other's
// entries. A window's whole save is one FileEdit, so the file is replaced
// once with all of its entries and no reader ever sees it half saved.
#pragma once

#include "common/fault.h"

#include <QByteArray>
#include <QString>

namespace tabulon::settings {

// The value of an entry, cut to 254 characters; empty when the file, the
// section or the key does not exist (label "ReadIni", steps 3 and 4).
QString ReadIni(const QString& file, const QString& section, const QString& key, common::MessageSink& sink);

// Writes an entry, creating the file (and its folder), the section and the
// key as needed (label "WriteIni", step 2). A file that cannot be written is
// not reported: the next start simply finds the old file or none.
void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value,
              common::MessageSink& sink);

// Several entries written as one change of the file: the lock is taken and
// the file read when the edit begins (the folder made first), each WriteIni
// into it changes what was read, and the end of the edit replaces the file
// once and lets the lock go. An edit that could not take the lock within
// kLockWaitMilliseconds (the folder cannot be written, or another program
// holds it that long) or could not read the file writes nothing, as an
// unwritable file writes nothing.
class FileEdit {
 public:
  static constexpr int kLockWaitMilliseconds = 10000;

  explicit FileEdit(const QString& file);
  ~FileEdit();
  FileEdit(const FileEdit&) = delete;
  FileEdit& operator=(const FileEdit&) = delete;

  // Whether the lock is held and the file was read: what is written will be
  // saved.
  bool Open() const { return open_; }
  // Sets one entry of what was read (UTF-8 names and value).
  void Set(const QByteArray& section, const QByteArray& key, const QByteArray& value);

 private:
  QString file_;
  int lock_ = -1;  // the lock file's descriptor, locked
  bool open_ = false;
  bool changed_ = false;
  QByteArray bytes_;
};

// WriteIni into an edit (label "WriteIni", step 2): saved when the edit ends.
void WriteIni(FileEdit& edit, const QString& section, const QString& key, const QString& value,
              common::MessageSink& sink);

// Where the settings file lives: a "Settings.ini" already beside the program
// wins (portable use); otherwise $XDG_CONFIG_HOME/tabulon/Settings.ini
// (~/.config/tabulon/Settings.ini).
QString SettingsFileLocation(const QString& programDir);

}  // namespace tabulon::settings
