// Scratch folders of a test process: one per name, made under the build tree
// at the first call and removed when the process ends. ctest runs every case
// in a process of its own, so parallel cases never share one.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace tabulon::support {

// The path of this process's scratch folder `name` (a word: "fixtures").
inline QString ScratchDir(const QString& name) {
  static std::map<QString, std::unique_ptr<QTemporaryDir>> dirs;
  std::unique_ptr<QTemporaryDir>& dir = dirs[name];
  if (!dir) dir = std::make_unique<QTemporaryDir>(QStringLiteral(TABULON_BINARY_DIR "/tests/") + name + QStringLiteral("-XXXXXX"));
  return dir->path();
}

}  // namespace tabulon::support
