// Qt's print dialog behind PrintDialogRunner: it opens without an owner,
// modal to the whole program, and its answer comes back.
#include "app/qt_print_dialog.h"

#include "support/dialog_watcher.h"
#include "support/qt_app.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <gtest/gtest.h>

namespace tabulon::app {
namespace {

class QtPrintDialogTest : public ::testing::Test {
 protected:
  support::QtApp qtApp;
  QtPrintDialogRunner runner;
};

TEST_F(QtPrintDialogTest, ConfirmAndCancelComeBack) {
  for (const bool confirm : {true, false}) {
    QPrinter printer(QPrinter::HighResolution);
    QWidget other;
    other.show();
    bool othersBlocked = false;
    bool hasOwner = true;
    support::WhenDialogOpens<QPrintDialog>([&](QPrintDialog& d) {
      // The program's other windows wait until the dialog is closed.
      othersBlocked = QApplication::activeModalWidget() == &d && d.windowModality() == Qt::ApplicationModal;
      hasOwner = d.parentWidget() != nullptr;
      confirm ? d.accept() : d.reject();
    });
    EXPECT_EQ(runner.Run(printer), confirm);
    EXPECT_TRUE(othersBlocked);
    EXPECT_FALSE(hasOwner);
  }
}

}  // namespace
}  // namespace tabulon::app
