// Today's screens as the window module's placement rule sees them.
#pragma once

#include "window/screen_placement.h"

class QWidget;

namespace tabulon::app {

// The available geometry of every screen Qt knows, the primary first.
class QtScreens final : public window::ScreenLayout {
 public:
  std::vector<QRect> AvailableAreas() const override;
};

// Moves the top-level `window` where window::ReachablePosition puts its frame.
void KeepReachable(QWidget& window);

}  // namespace tabulon::app
