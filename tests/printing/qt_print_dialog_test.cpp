// Qt's print dialog behind PrintDialogRunner: it opens without an owner,
// modal to the whole program, and its answer comes back.
#include "printing/qt_print_dialog.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tabulon::printing {
namespace {

// Runs `act` on the print dialog once it is shown.
void WhenDialogOpens(std::function<void(QPrintDialog&)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QPrintDialog*>(w);
      if (dialog && dialog->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(*dialog);
        return;
      }
    }
  });
  timer->start(10);
}

class QtPrintDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_print_dialog_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app = new QApplication(argc, argv);
  }
  static inline QApplication* app = nullptr;
  printing::QtPrintDialogRunner runner;
};

TEST_F(QtPrintDialogTest, ConfirmAndCancelComeBack) {
  for (const bool confirm : {true, false}) {
    QPrinter printer(QPrinter::HighResolution);
    QWidget other;
    other.show();
    bool othersBlocked = false;
    bool hasOwner = true;
    WhenDialogOpens([&](QPrintDialog& d) {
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
}  // namespace tabulon::printing
