// Small files for tests: written whole, read back whole or as their lines.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tabulon::support {

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// The bytes of a file; none when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a UTF-8 text file without their line ends; blank lines carry
// no meaning and are left out. A missing file has none.
inline QStringList Lines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines;
  for (QString line : QString::fromUtf8(f.readAll()).split(u'\n')) {
    line.remove(u'\r');
    if (!line.trimmed().isEmpty()) lines << line;
  }
  return lines;
}

}  // namespace tabulon::support
