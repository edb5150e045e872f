// The save and restore of a window's controls and of the main window's
// position, in the settings file (settings/settings_file.h): each input
// control is an entry "<window>_<control>" in the window's section, the
// position two entries of "Program_Settings".
#pragma once

#include "common/fault.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tabulon::window {

// The name of the main window, which is the one whose position is kept.
inline constexpr char16_t kMainFormName[] = u"Main_Form";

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

}  // namespace tabulon::window
