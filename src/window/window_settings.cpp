/*
 * Moves control states and the main window's position between a window and its settings file, one
 * direction per call, chosen by `mode`. Both directions pick the controls with the same two kind
 * tests and build their keys with the same helper, so a restore looks for an entry exactly where a
 * save put it. The work runs inside a Trap, and a numbered step is taken before each read or
 * write.
 */
#include "window/window_settings.h"

#include "common/number_text.h"
#include "settings/settings_file.h"

#include <QFileInfo>

namespace tabulon::window {

using common::Fault;
using common::MessageSink;
using common::SingleToText;
using common::Steps;
using common::TextToInt16;
using common::TextToSingle;
using common::Trap;
using settings::ReadIni;
using settings::WriteIni;
namespace err = common::err;

namespace {

// Both kind tests lead to the same read and write and differ only in the step number taken. A kind
// matching neither is skipped in both directions.
bool IsTextKind(const QString& kind) {
  return kind == u"TextBox" || kind == u"ComboBox";
}

bool IsValueKind(const QString& kind) {
  return kind == u"OptionButton" || kind == u"CheckBox" || kind == u"Slider";
}

}  // namespace

void Settings(int16_t mode, SettingsWindow& window, WindowPosition& mainWindow, const QString& settingsPath,
              MessageSink& sink, QChar decimalSeparator) {
  Trap(sink, u"Settings", [&](Steps& at) {
    const QString section = window.Name();
    // The section name comes back in the key: Text_font in Main_Form becomes Main_Form_Text_font.
    const auto keyOf = [&](SettingsControl& control) { return section + u'_' + control.Name(); };
    at(3);
    if (mode == 0 && QFileInfo(settingsPath).isFile()) {
      at(4);
      for (SettingsControl* control : window.Controls()) {
        at(5);
        const QString kind = control->KindName();
        if (IsTextKind(kind)) {
          at(6);
          // A text box's change handler runs inside this call, while the controls later in the
          // list still hold their old states.
          control->SetState(ReadIni(settingsPath, section, keyOf(*control), sink));
        } else if (IsValueKind(kind)) {
          at(7);
          control->SetState(ReadIni(settingsPath, section, keyOf(*control), sink));
        }
        at(9);
      }
      at(10);
      if (section == QStringView(kMainFormName)) {
        at(11);
        mainWindow.SetLeftTwips(TextToSingle(
            ReadIni(settingsPath, QStringLiteral("Program_Settings"), QStringLiteral("Form_Left"), sink),
            decimalSeparator));
        at(12);
        mainWindow.SetTopTwips(TextToSingle(
            ReadIni(settingsPath, QStringLiteral("Program_Settings"), QStringLiteral("Form_Top"), sink),
            decimalSeparator));
      }
    }
    at(16);
    if (mode == 1) {
      // The whole save is one change of the file, under its lock: another
      // window saving at the same moment neither loses entries to this one
      // nor sees the file half written. What was written before a failure
      // is still saved.
      settings::FileEdit edit(settingsPath);
      at(17);
      for (SettingsControl* control : window.Controls()) {
        at(18);
        const QString kind = control->KindName();
        if (IsTextKind(kind)) {
          at(19);
          WriteIni(edit, section, keyOf(*control), control->State(), sink);
        } else if (IsValueKind(kind)) {
          at(20);
          WriteIni(edit, section, keyOf(*control), control->State(), sink);
        }
        at(22);
      }
      at(23);
      // Written whichever window is being saved, while the restore applies the position only for
      // the main window.
      WriteIni(edit, QStringLiteral("Program_Settings"), QStringLiteral("Form_Left"),
               SingleToText(mainWindow.LeftTwips(), decimalSeparator), sink);
      at(24);
      WriteIni(edit, QStringLiteral("Program_Settings"), QStringLiteral("Form_Top"),
               SingleToText(mainWindow.TopTwips(), decimalSeparator), sink);
    }
  });
}

int CheckBoxStateFromText(QStringView text, QChar decimalSeparator) {
  // Text that is no number fails in this conversion, so the range test sees numbers only: "2"
  // returns 2, "3" raises InvalidPropertyValue.
  const int16_t value = TextToInt16(text, decimalSeparator);
  if (value < 0 || value > 2) throw Fault(err::InvalidPropertyValue);
  return value;
}

}  // namespace tabulon::window
