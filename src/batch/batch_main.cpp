// tabulon-convert: the conversion of the window, for many workbooks and for
// scripts. No window and no clipboard; see --help.
#include "batch/batch_front.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();

  QFile out;
  QFile err;
  if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered) ||
      !err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
    return tabulon::batch::kSomeFailed;
  // The locale of the environment (LC_ALL, LC_NUMERIC, LANG), as in the window.
  const int status = tabulon::batch::Main(arguments, QLocale::system(), out, err, isatty(STDERR_FILENO) != 0);
  out.close();
  err.close();
  return status;
}
