// Running an external program from a test (a reader of the documents, a
// checking script): waited for, killed when it takes too long, what it
// printed kept.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tabulon::support {

struct ToolRun {
  int exitCode = -1;  // -1: it did not start, did not finish in time or crashed
  QByteArray out;     // standard output
  QByteArray err;     // standard error
};

// Runs `program` with `args` and waits up to `timeoutMs` for it to end.
// `home`, when given, is its HOME (AbiWord keeps its settings there).
inline ToolRun RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000,
                          const QString& home = {}) {
  QProcess p;
  if (!home.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
  }
  p.start(program, args);
  ToolRun r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

}  // namespace tabulon::support
