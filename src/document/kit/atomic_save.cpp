#include "document/kit/atomic_save.h"

#include "common/fault.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

void Replace(const QString& path, QSaveFile& file) {
  if (!file.commit()) Fail(err::PathFileAccess, path, QStringLiteral("ошибка записи (%1)").arg(file.errorString()));
}

}  // namespace

void SaveFileAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file;
  Open(path, file, QIODevice::WriteOnly);
  // The bytes wait in the device's buffer until flushed; a write error there
  // (a full disk, a size limit) must cancel too, or commit() would put the
  // short file in place of the older one.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    Fail(err::PathFileAccess, path, QStringLiteral("ошибка записи (%1)").arg(reason));
  }
  Replace(path, file);
}

namespace {

// A stdio stream over the temporary file's descriptor whose bytes go to the
// file on a thread of its own: the writer hands over a megabyte at a time
// and goes on making the next while the kernel copies the last, and the
// disk is asked to start writing back every few megabytes, so that little
// of a large document is left for the end.
class WritebackStream {
 public:
  explicit WritebackStream(int fd) : fd_(fd) {
    for (Block& b : blocks_) {
      b.bytes.reset(new char[kBlock]);
      free_.push_back(&b);
    }
    current_ = Free();
    thread_ = std::thread([this] { WriteBlocks(); });
  }
  ~WritebackStream() { Close(); }
  WritebackStream(const WritebackStream&) = delete;
  WritebackStream& operator=(const WritebackStream&) = delete;

  // Unbuffered: what the caller writes comes here without another copy.
  FILE* Open() {
    const cookie_io_functions_t io{nullptr, &Write, &Seek, nullptr};
    FILE* file = fopencookie(this, "w", io);
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
  }

  // Writes what is left and waits for it: 0, or the errno of the first
  // failed write.
  int Close() {
    if (thread_.joinable()) {
      HandOver();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
      }
      changed_.notify_all();
      thread_.join();
    }
    return error_.load();
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 20;
  static constexpr off_t kWritebackStep = off_t{8} << 20;

  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    off_t at = 0;  // where in the file the bytes go
  };

  static ssize_t Write(void* self, const char* data, size_t size) {
    return static_cast<WritebackStream*>(self)->Put(data, size);
  }
  static int Seek(void* self, off64_t* offset, int whence) {
    return static_cast<WritebackStream*>(self)->MoveTo(offset, whence);
  }

  ssize_t Put(const char* data, size_t size) {
    if (error_.load() != 0) {
      errno = error_.load();
      return -1;
    }
    for (size_t done = 0; done < size;) {
      if (current_->size == 0) current_->at = position_;
      const size_t n = std::min(size - done, kBlock - current_->size);
      std::memcpy(current_->bytes.get() + current_->size, data + done, n);
      current_->size += n;
      done += n;
      position_ += static_cast<off_t>(n);
      end_ = std::max(end_, position_);
      if (current_->size == kBlock) HandOver();
    }
    return static_cast<ssize_t>(size);
  }

  int MoveTo(off64_t* offset, int whence) {
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : end_;
    const off_t to = base + static_cast<off_t>(*offset);
    if (to < 0) {
      errno = EINVAL;
      return -1;
    }
    // The bytes so far go where they belong before the position moves.
    if (to != position_) HandOver();
    position_ = to;
    *offset = to;
    return 0;
  }

  Block* Free() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !free_.empty(); });
    Block* b = free_.back();
    free_.pop_back();
    return b;
  }

  // The current block to the writer, a free one in its place.
  void HandOver() {
    if (current_ == nullptr || current_->size == 0) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      full_.push_back(current_);
    }
    changed_.notify_all();
    current_ = Free();
  }

  // The writer thread: blocks in order, each at its place.
  void WriteBlocks() {
    off_t started = 0;  // the start of what has not been offered to writeback
    for (;;) {
      Block* b = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !full_.empty() || closing_; });
        if (full_.empty()) return;
        b = full_.front();
        full_.pop_front();
      }
      if (error_.load() == 0) {
        const off_t end = b->at + static_cast<off_t>(b->size);
        for (size_t done = 0; done < b->size;) {
          const ssize_t n = ::pwrite(fd_, b->bytes.get() + done, b->size - done, b->at + static_cast<off_t>(done));
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            error_.store(n < 0 ? errno : EIO);
            break;
          }
          done += static_cast<size_t>(n);
        }
        // Only hints: where the file system cannot, the bytes wait for the
        // commit. A block behind what was offered (a part written after the
        // one that follows it, such as the .doc's pages) is offered at once.
        if (b->at < started) {
          ::sync_file_range(fd_, b->at, static_cast<off_t>(b->size), SYNC_FILE_RANGE_WRITE);
        } else if (end >= started + kWritebackStep) {
          ::sync_file_range(fd_, started, end - started, SYNC_FILE_RANGE_WRITE);
          started = end;
        }
      }
      b->size = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(b);
      }
      changed_.notify_all();
    }
  }

  const int fd_;
  std::array<Block, 3> blocks_;
  std::vector<Block*> free_;
  std::deque<Block*> full_;
  Block* current_ = nullptr;
  off_t position_ = 0;
  off_t end_ = 0;
  bool closing_ = false;
  std::atomic<int> error_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace

struct AtomicFile::Impl {
  QString path;
  QSaveFile file;
  std::unique_ptr<WritebackStream> stream;
  std::unique_ptr<FILE, int (*)(FILE*)> out{nullptr, std::fclose};
  QString failure;  // the first failed Take
};

AtomicFile::AtomicFile(const QString& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  // Unbuffered: every byte goes through the descriptor, none waits in the
  // device when it commits.
  Open(path, impl_->file, QIODevice::WriteOnly | QIODevice::Unbuffered);
  impl_->stream = std::make_unique<WritebackStream>(impl_->file.handle());
  impl_->out.reset(impl_->stream->Open());
  if (!impl_->out)
    Fail(err::PathFileAccess, path, QStringLiteral("ошибка записи (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
}

AtomicFile::~AtomicFile() {
  if (!impl_->out && !impl_->stream) return;
  impl_->out.reset();
  impl_->stream.reset();
  impl_->file.cancelWriting();
}

const QString& AtomicFile::path() const { return impl_->path; }

FILE* AtomicFile::stream() { return impl_->out.get(); }

void AtomicFile::Take(const char* data, size_t size) {
  if (!impl_->failure.isEmpty() || size == 0) return;
  if (std::fwrite(data, 1, size, impl_->out.get()) != size) impl_->failure = QString::fromLocal8Bit(std::strerror(errno));
}

void AtomicFile::Commit(const QString& why) {
  QString reason = why.isEmpty() ? impl_->failure : why;
  if (reason.isEmpty() && std::fflush(impl_->out.get()) != 0) reason = QString::fromLocal8Bit(std::strerror(errno));
  impl_->out.reset();
  if (const int error = impl_->stream->Close(); reason.isEmpty() && error != 0)
    reason = QString::fromLocal8Bit(std::strerror(error));
  impl_->stream.reset();
  if (!reason.isEmpty()) {
    impl_->file.cancelWriting();
    Fail(err::PathFileAccess, impl_->path, QStringLiteral("ошибка записи (%1)").arg(reason));
  }
  Replace(impl_->path, impl_->file);
}

void SaveFileAtomically(const QString& path, const std::function<QString(FILE* out)>& write) {
  AtomicFile file(path);
  const QString reason = write(file.stream());
  file.Commit(reason);
}

WholeDocumentTarget::WholeDocumentTarget(QByteArray* out, const QString& path) : out_(out) {
  if (!out) file_ = std::make_unique<AtomicFile>(path);
}

void WholeDocumentTarget::Put(const QByteArray& bytes) {
  if (out_) {
    *out_ = bytes;
    return;
  }
  file_->Take(bytes.constData(), static_cast<size_t>(bytes.size()));
  file_->Commit();
}

}  // namespace tabulon::document
