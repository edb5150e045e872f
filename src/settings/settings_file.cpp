#include "settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// Entries are kept as UTF-8 bytes; Qt does the decoding.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace tabulon::settings {

using common::MessageSink;
using common::Steps;
using common::Trap;

namespace {

// The longest value a read gives back.
constexpr qsizetype kValueLimit = 254;

enum class Loaded { Missing, Ok, Unreadable };

// Reads the bytes of `file`. A missing file is an empty one.
Loaded ReadBytes(const QString& file, QByteArray& bytes) {
  QFile in(file);
  if (!in.exists()) return Loaded::Missing;
  if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly)) return Loaded::Unreadable;
  bytes = in.readAll();
  return in.error() == QFileDevice::NoError ? Loaded::Ok : Loaded::Unreadable;
}

// Loads `file` into `ini`. Of a key written twice in a section the first
// entry counts.
Loaded Load(const QString& file, CSimpleIniA& ini) {
  ini.SetUnicode(true);
  ini.SetMultiKey(true);
  QByteArray bytes;
  const Loaded loaded = ReadBytes(file, bytes);
  if (loaded != Loaded::Ok || bytes.isEmpty()) return loaded;
  return ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0 ? Loaded::Unreadable
                                                                                 : Loaded::Ok;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArrayView Trimmed(QByteArrayView text) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  return text;
}

bool SameName(QByteArrayView a, QByteArrayView b) {
  return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// `bytes` with one entry set, the way the reader above finds it: the first
// entry of the key in a section of that name has its line replaced; a new
// key goes after the last entry of the first such section; a new section is
// added at the end. Every other line stays as it stands, byte for byte, so
// the parts of other programs and windows are neither merged nor tidied.
QByteArray WithEntry(const QByteArray& bytes, QByteArrayView section, QByteArrayView key, QByteArrayView value) {
  const QByteArray newline = bytes.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
  const QByteArray entry = key.toByteArray() + '=' + value.toByteArray();
  qsizetype insertAt = -1;  // after the last line of the first section's entries
  bool inSection = false, firstSectionSeen = false, firstSectionOpen = false;
  const qsizetype n = bytes.size();
  qsizetype begin = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
  while (begin < n) {
    qsizetype end = begin;
    while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    qsizetype next = end;
    if (next < n) next += (bytes[next] == '\r' && next + 1 < n && bytes[next + 1] == '\n') ? 2 : 1;
    const QByteArrayView line = Trimmed(QByteArrayView(bytes).sliced(begin, end - begin));
    if (line.startsWith('[')) {
      const qsizetype close = line.indexOf(']');
      if (close > 0) {
        inSection = SameName(Trimmed(line.sliced(1, close - 1)), section);
        firstSectionOpen = inSection && !firstSectionSeen;
        if (inSection && !firstSectionSeen) {
          firstSectionSeen = true;
          insertAt = next;
          if (next == end) insertAt = -2;  // the header ends the file without a line end
        }
      }
    } else if (!line.isEmpty() && line.front() != ';' && line.front() != '#') {
      const qsizetype equals = line.indexOf('=');
      if (equals > 0 && inSection && SameName(Trimmed(line.first(equals)), key)) {
        QByteArray out = bytes;
        out.replace(begin, end - begin, entry);
        return out;
      }
      if (equals > 0 && firstSectionOpen) insertAt = next == end ? -2 : next;
    }
    begin = next;
  }
  QByteArray out = bytes;
  if (insertAt == -2 || (insertAt < 0 && !out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))) {
    out += newline;
    if (insertAt == -2) insertAt = out.size();
  }
  if (insertAt >= 0) {
    out.insert(insertAt, entry + newline);
  } else {
    out += '[' + section.toByteArray() + ']' + newline + entry + newline;
  }
  return out;
}

}  // namespace

QString ReadIni(const QString& file, const QString& section, const QString& key, MessageSink& sink) {
  return Trap(sink, u"ReadIni", [&](Steps& at) {
    at(3);
    CSimpleIniA ini;
    if (Load(file, ini) != Loaded::Ok) return QString();
    const char* value = ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), "");
    at(4);
    QString result = QString::fromUtf8(value);
    if (result.size() > kValueLimit) {
      qsizetype cut = kValueLimit;
      // Never leave half of a character behind.
      if (result.at(cut - 1).isHighSurrogate()) --cut;
      result.truncate(cut);
    }
    return result;
  });
}

void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value,
              MessageSink& sink) {
  Trap(sink, u"WriteIni", [&](Steps& at) {
    at(2);
    QByteArray bytes;
    // A file that is there but cannot be read is left alone rather than
    // replaced by one that holds this entry only.
    if (ReadBytes(file, bytes) == Loaded::Unreadable) return;
    const QByteArray text = WithEntry(bytes, section.toUtf8(), key.toUtf8(), value.toUtf8());
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(text);
    out.commit();
  });
}

QString SettingsFileLocation(const QString& programDir) {
  const QString beside = QDir(programDir).filePath(QStringLiteral("Settings.ini"));
  if (QFileInfo(beside).isFile()) return beside;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath(QStringLiteral("tabulon/Settings.ini"));
}

}  // namespace tabulon::settings
