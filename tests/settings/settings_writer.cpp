// A program that changes one settings file over and over while another copy
// of it does the same (settings_file_test starts two):
//
//   settings_writer FILE NAME COUNT entries   COUNT entries NAME_0 … of their
//                                             own, each its own WriteIni
//   settings_writer FILE NAME COUNT saves     COUNT saves of five entries
//                                             NAME_a … NAME_e, each one edit
//                                             as a window's save is
//
// After every change it reads the file back, outside the store, and checks
// that each entry it wrote holds what it wrote last and that no entry of the
// other writer that it once saw has gone. Exit 0 when every check held, 1 at
// the first that did not, saying which.
#include "settings/settings_file.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

struct Sink final : tabulon::common::MessageSink {
  void Show(const QString& text) override { std::fprintf(stderr, "message: %s\n", text.toUtf8().constData()); }
};

// The entries of the file as "key" -> "value"; a file being replaced is
// read whole, old or new.
QHash<QByteArray, QByteArray> Entries(const QString& file) {
  QHash<QByteArray, QByteArray> entries;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return entries;
  for (const QByteArray& line : in.readAll().split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) entries.insert(line.left(equals), line.mid(equals + 1).trimmed());
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: settings_writer FILE NAME COUNT entries|saves\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  const QByteArray name = argv[2];
  const int count = std::atoi(argv[3]);
  const bool saves = QByteArray(argv[4]) == "saves";
  const QList<QByteArray> saveKeys = {"_a", "_b", "_c", "_d", "_e"};
  Sink sink;
  QHash<QByteArray, QByteArray> mine;
  QSet<QByteArray> seenOthers;
  for (int i = 0; i < count; ++i) {
    const QByteArray value = QByteArray::number(i);
    if (saves) {
      tabulon::settings::FileEdit edit(file);
      for (const QByteArray& suffix : saveKeys) {
        tabulon::settings::WriteIni(edit, QStringLiteral("Writers"), QString::fromUtf8(name + suffix),
                                    QString::fromUtf8(value), sink);
        mine.insert(name + suffix, value);
      }
    } else {
      const QByteArray key = name + '_' + value;
      tabulon::settings::WriteIni(file, QStringLiteral("Writers"), QString::fromUtf8(key), QString::fromUtf8(value),
                                  sink);
      mine.insert(key, value);
    }
    const QHash<QByteArray, QByteArray> found = Entries(file);
    for (auto entry = mine.cbegin(); entry != mine.cend(); ++entry) {
      if (found.value(entry.key()) != entry.value()) {
        std::fprintf(stderr, "%s: after change %d, %s is \"%s\", not \"%s\"\n", name.constData(), i,
                     entry.key().constData(), found.value(entry.key()).constData(), entry.value().constData());
        return 1;
      }
    }
    for (const QByteArray& other : seenOthers) {
      if (!found.contains(other)) {
        std::fprintf(stderr, "%s: after change %d, the other writer's %s is gone\n", name.constData(), i,
                     other.constData());
        return 1;
      }
    }
    for (auto entry = found.cbegin(); entry != found.cend(); ++entry)
      if (!entry.key().startsWith(name + '_')) seenOthers.insert(entry.key());
  }
  return 0;
}
