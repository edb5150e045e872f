// LibreOffice as the tests start it, to read back what the program wrote or to
// write fixtures: soffice headless, with a profile of its own, waited for. A
// LibreOffice that did not start or did not finish is told apart from a wrong
// result: the run's failure says so, with what soffice printed.
//
// The suite's LibreOffice first start (libreoffice_first_start, a ctest
// fixture every such test requires) makes the extension cache LibreOffice
// shares between profiles, so that the tests' own starts, several at a time,
// never race to make it.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tabulon::support {

// The soffice on PATH, or empty (the tests that need it then skip).
inline QString LibreOfficeProgram() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

struct LibreOfficeRun {
  // Empty when soffice ran to its end with status 0; otherwise what went
  // wrong ("LibreOffice did not start: …"), followed by what it printed.
  QString failure;
  // What it printed, standard output and error together.
  QString output;
  bool ok() const { return failure.isEmpty(); }
};

// Runs soffice --headless --norestore with the profile `profileDir` (made
// on first use) and `arguments` (a --convert-to and its files, say), and waits
// up to `timeoutMs` for it to end.
inline LibreOfficeRun RunLibreOffice(const QString& profileDir, const QStringList& arguments, int timeoutMs = 300000) {
  LibreOfficeRun run;
  const QString program = LibreOfficeProgram();
  if (program.isEmpty()) {
    run.failure = QStringLiteral("LibreOffice did not start: there is no soffice on PATH");
    return run;
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, QStringList{QStringLiteral("-env:UserInstallation=file://") + profileDir, QStringLiteral("--headless"),
                               QStringLiteral("--norestore")} +
                       arguments);
  if (!p.waitForStarted(60000)) {
    run.failure = QStringLiteral("LibreOffice did not start: ") + p.errorString();
    return run;
  }
  const bool finished = p.waitForFinished(timeoutMs);
  if (!finished) {
    p.kill();
    p.waitForFinished();
  }
  run.output = QString::fromUtf8(p.readAll());
  if (!finished) {
    run.failure = QStringLiteral("LibreOffice did not finish within %1 s").arg(timeoutMs / 1000);
  } else if (p.exitStatus() != QProcess::NormalExit) {
    run.failure = QStringLiteral("LibreOffice did not start: soffice was killed (%1)").arg(p.errorString());
  } else if (p.exitCode() != 0) {
    // A file it cannot convert is no failure of soffice (it says so and ends
    // with 0); another status is an abort of LibreOffice itself.
    run.failure = QStringLiteral("LibreOffice did not start: soffice ended with status %1").arg(p.exitCode());
  }
  if (!run.ok()) run.failure += QStringLiteral("; it printed:\n") + run.output;
  return run;
}

// For ASSERT_TRUE(Ran(run)): the run's failure as the assertion's message.
inline ::testing::AssertionResult Ran(const LibreOfficeRun& run) {
  if (run.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << run.failure.toStdString();
}

}  // namespace tabulon::support
