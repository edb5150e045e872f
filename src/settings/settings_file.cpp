#include "settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A NUL ends a line too (a file left half zeros by a crash, say): SimpleIni
// would take it for the end of the file and never see what is written after.
bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

QByteArrayView Trimmed(QByteArrayView text) {
  while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
  return text;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare as SimpleIni compares them: ASCII letters without regard to
// case, every other byte as it is.
bool SameName(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// One line of the file, as the reader and the writer both take it: a section
// header "[name]", an entry "key=value" (name and value trimmed of blanks), or
// anything else (a comment, a blank line, whatever a hand left there).
struct Line {
  enum class Kind { Other, Section, Entry };
  Kind kind = Kind::Other;
  QByteArrayView name, value;
  qsizetype begin = 0, end = 0;  // the line's bytes, without its line end
  qsizetype next = 0;            // where the next line begins
};

// Calls each(line) for the lines of `bytes` (after a UTF-8 byte-order mark)
// until it returns false.
template <class Each>
void ForEachLine(const QByteArray& bytes, Each each) {
  const qsizetype n = bytes.size();
  qsizetype begin = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
  while (begin < n) {
    Line line;
    line.begin = line.end = begin;
    while (line.end < n && !IsLineEnd(bytes[line.end])) ++line.end;
    line.next = line.end;
    if (line.next < n)
      line.next += (bytes[line.next] == '\r' && line.next + 1 < n && bytes[line.next + 1] == '\n') ? 2 : 1;
    const QByteArrayView text = Trimmed(QByteArrayView(bytes).sliced(begin, line.end - begin));
    if (text.startsWith('[')) {
      const qsizetype close = text.indexOf(']');
      if (close > 0) {
        line.kind = Line::Kind::Section;
        line.name = Trimmed(text.sliced(1, close - 1));
      }
    } else if (!text.isEmpty() && text.front() != ';' && text.front() != '#') {
      const qsizetype equals = text.indexOf('=');
      if (equals > 0) {
        line.kind = Line::Kind::Entry;
        line.name = Trimmed(text.first(equals));
        line.value = Trimmed(text.sliced(equals + 1));
      }
    }
    if (!each(line)) return;
    begin = line.next;
  }
}

// Loads `file` into `ini`. Of a key written twice in a section the first
// entry counts. SimpleIni is given the file's lines as ForEachLine takes them
// (one clean line for each), so that an entry is read exactly where WithEntry
// writes it: its own parser reads some odd lines otherwise (a lone "[" takes
// the next line for a section name).
Loaded Load(const QString& file, CSimpleIniA& ini) {
  ini.SetUnicode(true);
  ini.SetMultiKey(true);
  QByteArray bytes;
  const Loaded loaded = ReadBytes(file, bytes);
  if (loaded != Loaded::Ok || bytes.isEmpty()) return loaded;
  QByteArray lines;
  lines.reserve(bytes.size());
  ForEachLine(bytes, [&](const Line& line) {
    if (line.kind == Line::Kind::Section) lines += '[' + line.name.toByteArray() + ']';
    else if (line.kind == Line::Kind::Entry) lines += line.name.toByteArray() + '=' + line.value.toByteArray();
    lines += '\n';
    return true;
  });
  return ini.LoadData(lines.constData(), static_cast<size_t>(lines.size())) < 0 ? Loaded::Unreadable
                                                                                 : Loaded::Ok;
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
  qsizetype replace = -1, replaceEnd = -1;
  bool inSection = false, firstSectionSeen = false, firstSectionOpen = false;
  ForEachLine(bytes, [&](const Line& line) {
    if (line.kind == Line::Kind::Section) {
      inSection = SameName(line.name, section);
      firstSectionOpen = inSection && !firstSectionSeen;
      if (inSection && !firstSectionSeen) {
        firstSectionSeen = true;
        insertAt = line.next == line.end ? -2 : line.next;  // -2: the header ends the file without a line end
      }
    } else if (line.kind == Line::Kind::Entry) {
      if (inSection && SameName(line.name, key)) {
        replace = line.begin;
        replaceEnd = line.end;
        return false;
      }
      if (firstSectionOpen) insertAt = line.next == line.end ? -2 : line.next;
    }
    return true;
  });
  QByteArray out = bytes;
  if (replace >= 0) {
    out.replace(replace, replaceEnd - replace, entry);
    return out;
  }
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

namespace {

// The lock of the settings file: an exclusive flock on "<file>.lock", which
// the kernel lets go when its holder ends, crashed or not. The holder removes
// the lock file before it lets go, so that no file is left beside the
// settings; whoever then gets the lock of the removed file tries again on a
// new one.
int TakeLock(const QString& file) {
  const QByteArray path = QFile::encodeName(file + QStringLiteral(".lock"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FileEdit::kLockWaitMilliseconds);
  for (;;) {
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;  // the folder cannot be written: neither can the file
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    while (!locked && (errno == EWOULDBLOCK || errno == EINTR) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    if (!locked) {
      ::close(fd);
      return -1;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return fd;
    ::close(fd);  // removed by the holder before us: lock the new one
  }
}

void ReleaseLock(const QString& file, int fd) {
  ::unlink(QFile::encodeName(file + QStringLiteral(".lock")).constData());
  ::close(fd);
}

}  // namespace

FileEdit::FileEdit(const QString& file) : file_(file) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  lock_ = TakeLock(file);
  if (lock_ < 0) return;
  // A file that is there but cannot be read is left alone rather than
  // replaced by one that holds this edit's entries only.
  open_ = ReadBytes(file, bytes_) != Loaded::Unreadable;
}

FileEdit::~FileEdit() {
  if (open_ && changed_) {
    QSaveFile out(file_);
    if (out.open(QIODevice::WriteOnly)) {
      out.write(bytes_);
      out.commit();
    }
  }
  if (lock_ >= 0) ReleaseLock(file_, lock_);
}

void FileEdit::Set(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
  if (!open_) return;
  bytes_ = WithEntry(bytes_, section, key, value);
  changed_ = true;
}

void WriteIni(FileEdit& edit, const QString& section, const QString& key, const QString& value, MessageSink& sink) {
  Trap(sink, u"WriteIni", [&](Steps& at) {
    at(2);
    edit.Set(section.toUtf8(), key.toUtf8(), value.toUtf8());
  });
}

void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value,
              MessageSink& sink) {
  Trap(sink, u"WriteIni", [&](Steps& at) {
    at(2);
    FileEdit edit(file);
    edit.Set(section.toUtf8(), key.toUtf8(), value.toUtf8());
  });
}

QString SettingsFileLocation(const QString& programDir) {
  const QString beside = QDir(programDir).filePath(QStringLiteral("Settings.ini"));
  if (QFileInfo(beside).isFile()) return beside;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath(QStringLiteral("tabulon/Settings.ini"));
}

}  // namespace tabulon::settings
