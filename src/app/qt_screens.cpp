#include "app/qt_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tabulon::app {

std::vector<QRect> QtScreens::AvailableAreas() const {
  std::vector<QRect> areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary != nullptr) areas.push_back(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != primary) areas.push_back(screen->availableGeometry());
  return areas;
}

void KeepReachable(QWidget& window) {
  // Before the window is first shown its frame is not known yet; its
  // position is the frame's all the same.
  const QRect frame(window.pos(), window.frameGeometry().size());
  const QPoint place = window::ReachablePosition(frame, QtScreens());
  if (place != frame.topLeft()) window.move(place);
}

}  // namespace tabulon::app
