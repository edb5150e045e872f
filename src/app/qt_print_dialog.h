// Qt's print dialog (a widget), behind PrintDialogRunner.
#pragma once

#include "app/qt_printer.h"

namespace tabulon::app {

class QtPrintDialogRunner final : public PrintDialogRunner {
 public:
  // Shows QPrintDialog without an owner window, modal to the whole program,
  // and returns when it closes.
  bool Run(QPrinter& printer) override;
};

}  // namespace tabulon::app
