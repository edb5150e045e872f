/*
 * Says yes to the desktop's chooser unless a headless platform, the program's own variable, a
 * portal theme or a sandbox rules it out.
 */
#include "window/file_chooser.h"

#include <QFileInfo>

namespace tabulon::window {

bool UseDesktopChooser(QStringView platformName, const QProcessEnvironment& environment) {
  if (platformName == u"offscreen" || platformName == u"minimal") return false;
  if (environment.value(QStringLiteral("TABULON_FILE_DIALOG")) == u"qt") return false;
  // The portal's chooser, asked for or chosen by Qt in a sandbox.
  const QString themes = environment.value(QStringLiteral("QT_QPA_PLATFORMTHEME"));
  // The portal counts anywhere in the colon-separated list; the other two names must be the whole
  // value.
  if (themes.split(u':').contains(QStringLiteral("xdgdesktopportal")) || themes == u"flatpak" || themes == u"snap")
    return false;
  if (environment.contains(QStringLiteral("FLATPAK_ID")) || environment.contains(QStringLiteral("SNAP")) ||
      QFileInfo::exists(QStringLiteral("/.flatpak-info")))
    return false;
  return true;
}

}  // namespace tabulon::window
