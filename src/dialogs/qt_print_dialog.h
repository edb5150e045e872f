// Qt's print dialog (a widget), behind PrintDialogRunner.
#pragma once

#include "dialogs/qt_printer.h"

namespace tabulon {

class QtPrintDialogRunner final : public PrintDialogRunner {
 public:
  // Shows QPrintDialog without an owner window and without blocking the
  // program's other windows; returns when it closes.
  bool Run(QPrinter& printer) override;
};

}  // namespace tabulon
