// The windows' controls at their designed places in twips, given more room
// where a font needs it: the design stands as it is wherever every text fits
// (the main window's 8-point font at 96 dots per inch); a text a few pixels
// too wide takes the free room beside its control; a larger font, a theme's
// font, another style or a font that stands in for a missing one widens and
// heightens the whole design by as much as its neediest text takes, so that
// no caption is cut and no control runs into another.
#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

#include <vector>

class QWidget;

namespace tabulon::app {

// One control of a window's design: its rectangle in twips and every text
// it shows in its life (a button's two captions, "100%" of the progress).
struct DesignedControl {
  QWidget* control;
  QRect twips;
  QStringList texts;
};

// The room inside `control` for one line of its text when it is `size`
// large: a button's or check box's contents as its style draws them, a
// label's or a line edit's rectangle less its frame and margins.
QSize TextRoom(const QWidget& control, const QSize& size);

// What the longest of `texts` takes on one line in the control's font.
QSize TextNeed(const QWidget& control, const QStringList& texts);

// Places the controls and gives `window` the client area `clientTwips`:
// each control grown in place by what it lacks when they all still fit the
// window apart, else all of it stretched across and down as little as lets
// every text fit (never shrunk); the window's size fixed to it.
void LayOutByText(QWidget& window, const QSize& clientTwips, const std::vector<DesignedControl>& controls);

}  // namespace tabulon::app
