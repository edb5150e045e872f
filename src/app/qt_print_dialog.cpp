#include "app/qt_print_dialog.h"

#include <QPrintDialog>

namespace tabulon::app {

bool QtPrintDialogRunner::Run(QPrinter& printer) {
  // Modal to the whole program: a window closed while the dialog is open
  // (the help window deletes itself when closed) would otherwise be gone
  // under the print that it started.
  QPrintDialog dialog(&printer);
  dialog.setWindowModality(Qt::ApplicationModal);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace tabulon::app
