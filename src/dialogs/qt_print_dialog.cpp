#include "dialogs/qt_print_dialog.h"

#include <QEventLoop>
#include <QPrintDialog>

namespace tabulon {

bool QtPrintDialogRunner::Run(QPrinter& printer) {
  QPrintDialog dialog(&printer);
  // No owner and nothing disabled: the program's windows keep taking input
  // while the dialog is open, so the dialog runs its own event loop instead
  // of exec(), which would block every other window.
  dialog.setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  loop.exec();
  return dialog.result() == QDialog::Accepted;
}

}  // namespace tabulon
