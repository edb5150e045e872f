#include "document/atomic_save.h"

#include "common/fault.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tabulon::document {

using common::Fault;
namespace err = common::err;

namespace {

[[noreturn]] void Fail(int number, const QString& path, const QString& reason) {
  throw Fault(number, QStringLiteral("Не удалось сохранить документ «%1»: %2").arg(QDir::toNativeSeparators(path), reason));
}

}  // namespace

namespace {

// Opens the temporary file beside `path`, or fails naming what is wrong.
void Open(const QString& path, QSaveFile& file, QIODevice::OpenMode mode) {
  if (path.isEmpty()) throw Fault(err::PathFileAccess, QStringLiteral("Не указан путь для сохранения документа"));
  const QFileInfo target(path);
  if (target.isDir()) Fail(err::PathFileAccess, path, QStringLiteral("по этому пути находится папка"));
  const QFileInfo folder(target.absolutePath());
  if (!folder.exists()) {
    Fail(err::PathNotFound, path, QStringLiteral("папка «%1» не существует").arg(QDir::toNativeSeparators(folder.filePath())));
  }
  if (!folder.isDir()) {
    Fail(err::PathNotFound, path, QStringLiteral("«%1» не является папкой").arg(QDir::toNativeSeparators(folder.filePath())));
  }
  file.setFileName(path);
  if (!file.open(mode)) {
    if (!folder.isWritable() || (target.exists() && !target.isWritable())) {
      Fail(err::PermissionDenied, path,
           QStringLiteral("нет права записи в папку «%1»").arg(QDir::toNativeSeparators(folder.filePath())));
    }
    Fail(err::PathFileAccess, path, file.errorString());
  }
}

void Commit(const QString& path, QSaveFile& file) {
  if (!file.commit()) Fail(err::PathFileAccess, path, QStringLiteral("ошибка записи (%1)").arg(file.errorString()));
}

}  // namespace

void SaveFileAtomically(const QString& path, const char* data, int64_t size) {
  QSaveFile file;
  Open(path, file, QIODevice::WriteOnly);
  // The bytes wait in the device's buffer until flushed; a write error there
  // (a full disk, a size limit) must cancel too, or commit() would put the
  // short file in place of the older one.
  if (file.write(data, size) != size || !file.flush()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    Fail(err::PathFileAccess, path, QStringLiteral("ошибка записи (%1)").arg(reason));
  }
  Commit(path, file);
}

void SaveFileAtomically(const QString& path, const std::function<QString(int fd)>& write) {
  QSaveFile file;
  // Unbuffered: every byte goes through the descriptor, none waits in the
  // device when it commits.
  Open(path, file, QIODevice::WriteOnly | QIODevice::Unbuffered);
  const QString reason = write(file.handle());
  if (!reason.isEmpty()) {
    file.cancelWriting();
    Fail(err::PathFileAccess, path, QStringLiteral("ошибка записи (%1)").arg(reason));
  }
  Commit(path, file);
}

}  // namespace tabulon::document
