// Which file dialog the window uses.
#include "window/file_chooser.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tabulon::window {
namespace {

// One row: the Qt platform name, the variables that are set, and whether the desktop's own dialog
// is expected. The name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
struct ChooserCase {
  const char* name;
  const char* platform;
  std::vector<std::pair<const char*, const char*>> environment;
  bool desktop;
};

class DesktopChooser : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(DesktopChooser, IsUsedWhereItKeepsTheFolderAndFilter) {
  // Starts empty rather than as a copy of the system environment, so the desktop the tests run on
  // has no influence.
  QProcessEnvironment environment;
  for (const auto& [name, value] : GetParam().environment) environment.insert(name, value);
  EXPECT_EQ(UseDesktopChooser(QString::fromUtf8(GetParam().platform), environment), GetParam().desktop);
}

// The refusals outweigh a desktop that would otherwise qualify: GNOME under xcb gives true, but
// adding TABULON_FILE_DIALOG=qt gives false. A portal counts anywhere in the colon-separated theme
// list, even behind gtk3.
INSTANTIATE_TEST_SUITE_P(
    Table, DesktopChooser,
    ::testing::Values(
        ChooserCase{"GnomeOnX11", "xcb", {{"XDG_CURRENT_DESKTOP", "GNOME"}}, true},
        ChooserCase{"GnomeOnWayland", "wayland", {{"XDG_CURRENT_DESKTOP", "GNOME"}}, true},
        ChooserCase{"Gtk3ThemeAskedFor", "xcb", {{"QT_QPA_PLATFORMTHEME", "gtk3"}}, true},
        ChooserCase{"BareX", "xcb", {}, true},  // Qt falls back on its own dialog by itself
        ChooserCase{"Tests", "offscreen", {{"XDG_CURRENT_DESKTOP", "GNOME"}}, false},
        ChooserCase{"Minimal", "minimal", {}, false},
        ChooserCase{"QtDialogAskedFor", "xcb", {{"TABULON_FILE_DIALOG", "qt"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, false},
        ChooserCase{"Portal", "wayland", {{"QT_QPA_PLATFORMTHEME", "xdgdesktopportal"}}, false},
        ChooserCase{"PortalInAList", "xcb", {{"QT_QPA_PLATFORMTHEME", "gtk3:xdgdesktopportal"}}, false},
        ChooserCase{"Flatpak", "wayland", {{"FLATPAK_ID", "org.example.Tabulon"}}, false},
        ChooserCase{"Snap", "xcb", {{"SNAP", "/snap/tabulon/1"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::window
