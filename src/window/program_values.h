// The program-wide values of the window's lifecycle, and the program's title.
#pragma once

#include <QString>

#include <cstdint>

namespace tabulon::window {

// The application title: the main window's designed caption (kept when the
// help file cannot be read), and the title of every message box.
inline constexpr char16_t kApplicationTitle[] = u"Tabulon v.1.2 FINAL";

// ProgramTitle as Form_Load sets it (step 16): the application title with
// its year, the main window's caption from then on.
inline QString ProgramTitle() { return QString::fromUtf16(kApplicationTitle) + QStringLiteral(", 2014 г."); }

struct ProgramValues {
  QString settingsPath;
  QString helpText;
  QString programTitle;
  int16_t firstRunHelpShown = 0;  // -1 once the help has opened by itself
};

}  // namespace tabulon::window
