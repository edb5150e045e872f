// The one Qt application of a test process that shows widgets, draws text or
// prints (offscreen under the test runner): made on first use and kept until
// the process ends.
#pragma once

#include <QApplication>

namespace tabulon::support {

inline QApplication& EnsureQtApp() {
  static int argc = 1;
  static char name[] = "tabulon_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  return *static_cast<QApplication*>(QApplication::instance());
}

// As a fixture's first member, so that later members may need the application.
struct QtApp {
  QtApp() { EnsureQtApp(); }
};

}  // namespace tabulon::support
