/*
 * Deflates document parts with ISA-L and has libzip lay the finished streams into a package held
 * in memory. A DeflatedPart takes pieces on the caller's thread through Add or on a worker through
 * Hand; both ways end in Impl::Piece, which advances output, CRC and size together. ZipWriter
 * wraps each finished part in a PartSource, whose bytes libzip pulls during zip_close in
 * ZipWriter::Finish. Sources and stored bytes therefore stay in ZipWriter::Impl until then, and
 * Finish can be called once.
 */
#include "document/kit/zip_writer.h"

#include "common/fault.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tabulon::document {

namespace {

// Pieces are handed to ISA-L in slices its 32-bit counts can hold.
constexpr size_t kMaxSlice = size_t{1} << 30;

}  // namespace

// The mutex guards pending, spare and stopping. The stream, output, CRC, size and failed belong to
// the worker from its start to its join, and are then read without a lock.
struct DeflatedPart::Impl {
  isal_zstream stream{};
  // The stream points into this buffer, so it must not be resized after the constructor.
  std::vector<uint8_t> levelBuffer;
  std::vector<uint8_t> out;  // the deflated bytes
  uint64_t size = 0;
  uint32_t crc = 0;
  bool finished = false;
  bool failed = false;

  // The thread of handed pieces, and what goes between it and the writer.
  std::thread worker;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<QByteArray, bool>> pending;
  std::vector<QByteArray> spare;
  bool stopping = false;

  // Work returns on stopping only once pending is empty, so a part dropped midway still deflates
  // its queued pieces before the join.
  ~Impl() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
  }

  // Runs ISA-L until the slice is taken (and, at the end, the stream closed).
  void Deflate() {
    // out is longer than its content while the loop runs; `used` marks the filled length, and the
    // last resize trims to it.
    size_t used = out.size();
    // At the end of the stream ISA-L may hold output after taking all input, so the loop runs on
    // to ZSTATE_END. This also lets an empty last piece close the stream.
    while (stream.avail_in > 0 || (stream.end_of_stream && stream.internal_state.state != ZSTATE_END)) {
      // At least 64 KB of room, or a quarter of the input left: 1 MB of input asks for 256 KB. The
      // resize can move the storage, so next_out is set again on each pass.
      const size_t room = std::max<size_t>(size_t{64} << 10, stream.avail_in / 4);
      if (out.size() - used < room) out.resize(used + room);
      stream.next_out = out.data() + used;
      stream.avail_out = static_cast<uint32_t>(std::min(out.size() - used, kMaxSlice));
      const uint32_t before = stream.avail_out;
      if (isal_deflate(&stream) != COMP_OK) {
        failed = true;
        break;
      }
      used += before - stream.avail_out;
    }
    out.resize(used);
  }

  // The loop body runs at least once, so that an empty last piece still sets end_of_stream. A last
  // piece of 2.5 GB goes in slices of 1, 1 and 0.5 GB, and only the third closes the stream.
  void Piece(const char* data, size_t bytes, bool last) {
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    size_t left = bytes;
    size += left;
    do {
      const size_t slice = std::min(left, kMaxSlice);
      // Carried on from slice to slice over the bytes before deflating, which is what a zip
      // entry's CRC covers.
      crc = crc32_gzip_refl(crc, p, slice);
      stream.next_in = const_cast<uint8_t*>(p);
      stream.avail_in = static_cast<uint32_t>(slice);
      p += slice;
      left -= slice;
      stream.end_of_stream = last && left == 0 ? 1 : 0;
      Deflate();
    } while (left > 0 && !failed);
  }

  // The worker: the handed pieces in order, each buffer back to the spares.
  void Work() {
    for (;;) {
      std::pair<QByteArray, bool> piece;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !pending.empty() || stopping; });
        if (pending.empty()) return;
        piece = std::move(pending.front());
        pending.pop_front();
      }
      // After a failure pieces are still taken and their buffers returned, just not deflated;
      // otherwise Hand would wait forever on a full queue. The caller learns of it at the last
      // piece.
      if (!failed) Piece(piece.first.constData(), static_cast<size_t>(piece.first.size()), piece.second);
      piece.first.resize(0);
      {
        std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(std::move(piece.first));
        if (piece.second) finished = true;
      }
      // Sent after the buffer is back, so a Hand woken by it finds both room in the queue and a
      // spare.
      changed.notify_all();
      if (piece.second) return;
    }
  }

  [[noreturn]] static void Failed() {
    throw common::Fault(common::err::PathFileAccess, QStringLiteral("Не удалось упаковать документ (ошибка ISA-L)"));
  }
};

DeflatedPart::DeflatedPart() : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  // The init resets the stream, so the settings below must follow it.
  isal_deflate_init(&d.stream);
  d.levelBuffer.resize(ISAL_DEF_LVL1_DEFAULT);
  d.stream.level = 1;
  d.stream.level_buf = d.levelBuffer.data();
  d.stream.level_buf_size = static_cast<uint32_t>(d.levelBuffer.size());
  // A raw deflate stream with no gzip header or trailer, as a zip entry holds it.
  d.stream.gzip_flag = IGZIP_DEFLATE;
  // Pieces join into one continuous stream; ISA-L may hold back output of one piece until a later
  // one.
  d.stream.flush = NO_FLUSH;
}

DeflatedPart::~DeflatedPart() = default;

// The worker sets its flag before its thread ends, so a handed part counts as finished only after
// the join in Hand.
bool DeflatedPart::finished() const { return impl_->finished && !impl_->worker.joinable(); }
const std::vector<uint8_t>& DeflatedPart::bytes() const { return impl_->out; }
uint32_t DeflatedPart::crc() const { return impl_->crc; }
uint64_t DeflatedPart::size() const { return impl_->size; }

void DeflatedPart::Add(const char* data, size_t size, bool last) {
  Impl& d = *impl_;
  if (d.finished || d.worker.joinable()) throw std::logic_error("a piece after a part's last, or beside handed ones");
  d.Piece(data, size, last);
  if (d.failed) Impl::Failed();
  if (last) d.finished = true;
}

// The first call starts the worker. The caller's buffer moves into the queue and `piece` becomes
// an emptied spare or a new array, so its old content is gone on return.
void DeflatedPart::Hand(QByteArray& piece, bool last) {
  Impl& d = *impl_;
  if (!d.worker.joinable()) {
    if (d.finished) throw std::logic_error("a piece after a part's last");
    d.worker = std::thread([&d] { d.Work(); });
  }
  {
    // At most two pieces wait: the writer is not let run far ahead.
    std::unique_lock<std::mutex> lock(d.mutex);
    d.changed.wait(lock, [&] { return d.pending.size() < 2; });
    d.pending.emplace_back(std::move(piece), last);
    if (!d.spare.empty()) {
      piece = std::move(d.spare.back());
      d.spare.pop_back();
    } else {
      piece = QByteArray();
    }
  }
  d.changed.notify_all();
  if (last) {
    // After the join the worker's results can be read without the lock, and a failure is raised
    // here on the caller's thread.
    d.worker.join();
    if (d.failed) Impl::Failed();
  }
}

namespace {

// A deflated part as libzip reads it through a source callback while it
// writes the package (inside zip_close): its stat reports method "deflate",
// so that libzip copies the bytes as they are instead of compressing them
// again. Until it is read, the part's size is given as its bound, which is
// all libzip needs to choose the header fields; libzip asks for the stat
// again after the last byte and takes the CRC and the sizes from that.
class PartSource {
 public:
  PartSource(uint64_t sizeBound, std::unique_ptr<DeflatedPart> part, time_t mtime)
      : part_(std::move(part)), bound_(sizeBound), mtime_(mtime) {
    zip_error_init(&error_);
  }
  ~PartSource() { zip_error_fini(&error_); }
  PartSource(const PartSource&) = delete;
  PartSource& operator=(const PartSource&) = delete;

  // libzip takes a plain function and a pointer; `self` is the PartSource that
  // ZipWriter::Impl::parts owns.
  static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<PartSource*>(self)->Handle(data, len, cmd);
  }

 private:
  zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
      case ZIP_SOURCE_OPEN: return Open();
      case ZIP_SOURCE_READ: return Read(static_cast<uint8_t*>(data), len);
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: return Stat(data, len);
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_FREE: return 0;  // owned by the writer
      default: zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  }

  zip_int64_t Open() {
    // A part is read once.
    if (opened_) {
      zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
      return -1;
    }
    opened_ = true;
    return 0;
  }

  zip_int64_t Stat(void* data, zip_uint64_t len) {
    // Gives null and sets error_ when libzip's buffer is too small for the struct.
    zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error_);
    if (!st) return -1;
    zip_stat_init(st);
    st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
    st->comp_method = ZIP_CM_DEFLATE;
    st->encryption_method = ZIP_EM_NONE;
    st->mtime = mtime_;
    st->size = bound_;
    // The part is complete before libzip sees it, so these values are final from the first Read
    // on.
    if (read_) {
      st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
      st->size = part_->size();
      st->crc = part_->crc();
      st->comp_size = part_->bytes().size();
    }
    return sizeof(zip_stat_t);
  }

  zip_int64_t Read(uint8_t* data, zip_uint64_t len) {
    read_ = true;
    const std::vector<uint8_t>& out = part_->bytes();
    // With 10,000 bytes and a buffer of 8,192, the calls return 8,192, then 1,808, then 0, which
    // libzip takes as the end.
    const size_t n = static_cast<size_t>(std::min<zip_uint64_t>(len, out.size() - at_));
    std::memcpy(data, out.data() + at_, n);
    at_ += n;
    return static_cast<zip_int64_t>(n);
  }

  std::unique_ptr<DeflatedPart> part_;
  uint64_t bound_;
  time_t mtime_;
  zip_error_t error_;
  bool opened_ = false;
  bool read_ = false;
  size_t at_ = 0;
};

[[noreturn]] void PackFailure(const zip_error_t* error) {
  if (zip_error_code_zip(error) == ZIP_ER_MEMORY) throw common::Fault(common::err::OutOfMemory);
  throw common::Fault(common::err::PathFileAccess,
              QStringLiteral("Не удалось упаковать документ (%1)").arg(QString::fromUtf8(zip_error_strerror(const_cast<zip_error_t*>(error)))));
}

[[noreturn]] void PackFailure(zip_t* za) { PackFailure(zip_get_error(za)); }

}  // namespace

struct ZipWriter::Impl {
  zip_source_t* buffer = nullptr;  // the package, kept past zip_close
  zip_t* za = nullptr;
  time_t mtime = std::time(nullptr);
  std::deque<QByteArray> stored;  // the bytes of stored entries live until zip_close
  // libzip holds raw pointers to these, so each is allocated on its own and keeps its address.
  std::deque<std::unique_ptr<PartSource>> parts;

  // Runs before the members are destroyed, so libzip can still call the sources while it discards
  // the archive. After a successful Finish only the kept buffer is left to free.
  ~Impl() {
    if (za) zip_discard(za);
    if (buffer) zip_source_free(buffer);
  }

  // libzip owns the source only once zip_file_add succeeds, so a failure frees it here. Without an
  // overwrite flag, a name already in the package is refused.
  void Add(const char* name, zip_source_t* source) {
    if (!source) PackFailure(za);
    if (zip_file_add(za, name, source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      PackFailure(za);
    }
  }
};

ZipWriter::ZipWriter() : impl_(std::make_unique<Impl>()) {
  zip_error_t error;
  zip_error_init(&error);
  impl_->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (impl_->buffer) {
    // A second reference: closing or discarding the archive releases its own, and Finish reads the
    // package after that.
    zip_source_keep(impl_->buffer);
    impl_->za = zip_open_from_source(impl_->buffer, ZIP_CREATE | ZIP_TRUNCATE, &error);
  }
  if (!impl_->za) {
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (code == ZIP_ER_MEMORY) throw common::Fault(common::err::OutOfMemory);
    throw common::Fault(common::err::PathFileAccess, QStringLiteral("Не удалось начать упаковку документа (код libzip %1)").arg(code));
  }
  zip_error_fini(&error);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::AddStored(const char* name, const QByteArray& bytes) {
  impl_->stored.push_back(bytes);
  const QByteArray& kept = impl_->stored.back();
  // The final 0 leaves the bytes with `stored`; libzip does not free them.
  impl_->Add(name, zip_source_buffer(impl_->za, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0));
  const zip_int64_t index = zip_name_locate(impl_->za, name, 0);
  // libzip compresses entries by default, so storing has to be asked for by index.
  if (index < 0 || zip_set_file_compression(impl_->za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0)
    PackFailure(impl_->za);
}

void ZipWriter::AddDeflated(const char* name, const QByteArray& bytes) {
  auto part = std::make_unique<DeflatedPart>();
  part->Add(bytes.constData(), static_cast<size_t>(bytes.size()), true);
  AddDeflated(name, static_cast<uint64_t>(bytes.size()), std::move(part));
}

void ZipWriter::AddDeflated(const char* name, uint64_t sizeBound, std::unique_ptr<DeflatedPart> part) {
  if (!part->finished()) throw std::logic_error("a part added before its last piece");
  // Kept before libzip gets the pointer, so that a failed Add can still free the source through a
  // living object.
  impl_->parts.push_back(std::make_unique<PartSource>(sizeBound, std::move(part), impl_->mtime));
  impl_->Add(name, zip_source_function(impl_->za, &PartSource::Callback, impl_->parts.back().get()));
}

QByteArray ZipWriter::Finish() {
  zip_t* za = impl_->za;
  // On failure the archive stays open, which lets PackFailure read its error and the destructor
  // discard it.
  if (zip_close(za) < 0) PackFailure(za);
  // A successful zip_close has freed the archive; null keeps the destructor from discarding it
  // again.
  impl_->za = nullptr;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(impl_->buffer, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) PackFailure(zip_source_error(impl_->buffer));
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(st.size));
  if (zip_source_open(impl_->buffer) < 0) PackFailure(zip_source_error(impl_->buffer));
  const zip_int64_t n = zip_source_read(impl_->buffer, bytes.data(), st.size);
  zip_source_close(impl_->buffer);
  // The whole package must come in the single read; a short count is treated as a failure.
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) PackFailure(zip_source_error(impl_->buffer));
  return bytes;
}

}  // namespace tabulon::document
