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
#pragma once

#include "common/fault.h"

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

// Where the settings file lives: a "Settings.ini" already beside the program
// wins (portable use); otherwise $XDG_CONFIG_HOME/tabulon/Settings.ini
// (~/.config/tabulon/Settings.ini).
QString SettingsFileLocation(const QString& programDir);

}  // namespace tabulon::settings
