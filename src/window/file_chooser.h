// Which open-file dialog the window uses (its patterns match in any letter
// case: sheets::AnyCasePattern).
//
// The desktop's own chooser where Qt's platform theme offers one that keeps
// the start folder, the filter and its preselected entry: the GTK dialog of
// the "gtk3" theme (Debian's qt6-gtk-platformtheme, chosen by Qt itself on
// GNOME, Cinnamon, MATE, Xfce, Unity and LXDE). Qt 6.4 hands the desktop
// portal (the "xdgdesktopportal" theme, also Qt's choice inside Flatpak and
// Snap) no start folder for opening a file, so there, in tests (the
// offscreen platform) and when TABULON_FILE_DIALOG=qt asks for it, the
// window uses Qt's own dialog. Where the theme offers no dialog (KDE under
// Qt 6.4, a bare X server) Qt falls back on its own by itself.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringView>

namespace tabulon::window {

// Whether the file dialog may be the desktop's own, for the Qt platform
// `platformName` ("xcb", "wayland", "offscreen"…) under `environment`.
bool UseDesktopChooser(QStringView platformName, const QProcessEnvironment& environment);

}  // namespace tabulon::window
