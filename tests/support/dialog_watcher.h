// Acting on a modal dialog from inside the test: the dialog's exec() does not
// return until the dialog is closed, so the test's hand waits in a timer for
// the dialog to show up.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tabulon::support {

// Runs `act` once on the first visible top-level dialog of type Dialog
// (QFileDialog, QPrintDialog, …) as soon as it is shown.
template <class Dialog>
void WhenDialogOpens(std::function<void(Dialog&)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<Dialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      act(*dialog);
      return;
    }
  });
  timer->start(10);
}

}  // namespace tabulon::support
