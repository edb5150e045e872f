// The settings file: what the user left in a window's input controls, and
// where the main window stood, kept from one run to the next in an INI file.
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

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tabulon::settings {

// The name of the main window, which is the one whose position is kept.
inline constexpr char16_t kMainFormName[] = u"Main_Form";

// The value of an entry, cut to 254 characters; empty when the file, the
// section or the key does not exist (label "ReadIni", steps 3 and 4).
QString ReadIni(const QString& file, const QString& section, const QString& key, common::MessageSink& sink);

// Writes an entry, creating the file (and its folder), the section and the
// key as needed (label "WriteIni", step 2). A file that cannot be written is
// not reported: the next start simply finds the old file or none.
void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value,
              common::MessageSink& sink);

// One control of a window as the settings see it.
class SettingsControl {
 public:
  virtual ~SettingsControl() = default;
  // "TextBox", "ComboBox", "OptionButton", "CheckBox", "Slider", or any other
  // kind, which is left out.
  virtual QString KindName() const = 0;
  virtual QString Name() const = 0;
  // The text (text boxes, combo boxes) or the value as text (the others).
  virtual QString State() = 0;
  // Restores it; the control converts the text to its own value type and
  // raises Fault when it refuses it. Setting a text box's text runs its change
  // handler before this returns.
  virtual void SetState(const QString& state) = 0;
};

// A window whose controls are kept.
class SettingsWindow {
 public:
  virtual ~SettingsWindow() = default;
  virtual QString Name() const = 0;
  // Its controls in control order.
  virtual std::vector<SettingsControl*> Controls() = 0;
};

// The main window's outer frame position on the screen, in twips.
class WindowPosition {
 public:
  virtual ~WindowPosition() = default;
  virtual float LeftTwips() = 0;
  virtual float TopTwips() = 0;
  virtual void SetLeftTwips(float twips) = 0;
  virtual void SetTopTwips(float twips) = 0;
};

// Mode 0 restores `window` (and, when it is the main window, the position of
// `mainWindow`) if the file exists; mode 1 saves both; any other mode does
// nothing (label "Settings").
void Settings(int16_t mode, SettingsWindow& window, WindowPosition& mainWindow, const QString& settingsPath,
              common::MessageSink& sink, QChar decimalSeparator);

// A check box state read back from its text: 0, 1 or 2. An empty or
// non-numeric text is a type mismatch, another number an invalid property
// value.
int CheckBoxStateFromText(QStringView text, QChar decimalSeparator);

// Where the settings file lives: a "Settings.ini" already beside the program
// wins (portable use); otherwise $XDG_CONFIG_HOME/tabulon/Settings.ini
// (~/.config/tabulon/Settings.ini).
QString SettingsFileLocation(const QString& programDir);

}  // namespace tabulon::settings
