// Where the window opens: a position saved on a larger screen, a monitor that
// is gone or another scale can put the saved frame partly or wholly where no
// screen shows it. The rule here keeps every frame reachable, over a small
// view of today's screens (the Qt one lives in app).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace tabulon::window {

// Today's screens: the part of each that windows may take (without panels
// and docks), the primary screen first.
class ScreenLayout {
 public:
  virtual ~ScreenLayout() = default;
  virtual std::vector<QRect> AvailableAreas() const = 0;
};

// The top-left corner of a frame of `size` centred in `area`.
QPoint CentredIn(const QRect& area, const QSize& size);

// The top-left corner for a window frame `frame`, keeping its size:
// - where it stands, when today's screens show the whole frame (across
//   several screens side by side too);
// - else moved into the screen that shows the most of it, as little as it
//   takes (a frame larger than that screen at its top left corner, so that
//   the title bar can be reached);
// - centred on the primary screen when no screen shows any of it.
// No screens at all: where it stands.
QPoint ReachablePosition(const QRect& frame, const ScreenLayout& screens);

}  // namespace tabulon::window
