// Return and Enter on a focused push button click it, as Space does: the
// keyboard convention of the desktops the program's users come from (and of
// KDE). Qt gives these keys to a button only in a dialog, as the default
// button's; in the program's plain windows they would do nothing.
#pragma once

class QAbstractButton;

namespace tabulon::app {

// From now on Return and Enter (the keypad's too) click `button` while it has
// the focus. A held key clicks once.
void ClickOnReturn(QAbstractButton* button);

}  // namespace tabulon::app
