#include "document/atomic_save.h"

#include "common/fault.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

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

namespace {

// A stdio stream over the temporary file's descriptor that asks the kernel
// to start writing every few megabytes back to the disk as they come, rather
// than leaving all of a large document to the sync at the commit.
class WritebackStream {
 public:
  explicit WritebackStream(int fd) : fd_(fd) {}
  WritebackStream(const WritebackStream&) = delete;
  WritebackStream& operator=(const WritebackStream&) = delete;

  FILE* Open() {
    const cookie_io_functions_t io{nullptr, &Write, &Seek, nullptr};
    FILE* file = fopencookie(this, "w", io);
    // Pages and blocks go in whole; a large buffer keeps the writes few.
    if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, size_t{1} << 20);
    return file;
  }
  int error() const { return error_; }

 private:
  static constexpr off_t kStep = off_t{8} << 20;

  static ssize_t Write(void* self, const char* data, size_t size) {
    return static_cast<WritebackStream*>(self)->Put(data, size);
  }
  static int Seek(void* self, off64_t* offset, int whence) {
    auto* s = static_cast<WritebackStream*>(self);
    const off_t at = ::lseek(s->fd_, static_cast<off_t>(*offset), whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
  }

  ssize_t Put(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return done > 0 ? static_cast<ssize_t>(done) : -1;
      }
      if (n == 0) {
        error_ = EIO;
        return -1;
      }
      done += static_cast<size_t>(n);
    }
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end >= started_ + kStep) {
      // Only a hint: a file system that cannot do it syncs at the commit.
      ::sync_file_range(fd_, started_, end - started_, SYNC_FILE_RANGE_WRITE);
      started_ = end;
    }
    return static_cast<ssize_t>(size);
  }

  int fd_;
  off_t started_ = 0;
  int error_ = 0;
};

}  // namespace

void SaveFileAtomically(const QString& path, const std::function<QString(FILE* out)>& write) {
  QSaveFile file;
  // Unbuffered: every byte goes through the descriptor, none waits in the
  // device when it commits.
  Open(path, file, QIODevice::WriteOnly | QIODevice::Unbuffered);
  WritebackStream stream(file.handle());
  std::unique_ptr<FILE, int (*)(FILE*)> out(stream.Open(), std::fclose);
  if (!out) Fail(err::PathFileAccess, path, QStringLiteral("ошибка записи (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
  QString reason = write(out.get());
  if (reason.isEmpty() && std::fflush(out.get()) != 0) reason = QString::fromLocal8Bit(std::strerror(errno));
  if (reason.isEmpty() && stream.error() != 0) reason = QString::fromLocal8Bit(std::strerror(stream.error()));
  out.reset();
  if (!reason.isEmpty()) {
    file.cancelWriting();
    Fail(err::PathFileAccess, path, QStringLiteral("ошибка записи (%1)").arg(reason));
  }
  Commit(path, file);
}

}  // namespace tabulon::document
