#include "document/kit/zip_writer.h"

#include "common/fault.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <vector>

namespace tabulon::document {

namespace {

// A part that libzip reads through a source callback while it writes the
// package (all of that happens inside zip_close). The callback hands out
// deflate data that ISA-L makes from the producer's pieces, and reports
// method "deflate" in its stat, so that libzip copies the bytes as they are
// instead of compressing them again with zlib, which is about ten times
// slower. libzip asks for the stat again after the last byte and takes the
// CRC and the size from that second answer; before, the part's size is only
// known as a bound, which is all libzip needs to choose the header fields.
class StreamedPart {
 public:
  StreamedPart(uint64_t sizeBound, PartProducer produce, time_t mtime)
      : produce_(std::move(produce)), bound_(sizeBound), mtime_(mtime) {
    zip_error_init(&error_);
  }
  ~StreamedPart() { zip_error_fini(&error_); }
  StreamedPart(const StreamedPart&) = delete;
  StreamedPart& operator=(const StreamedPart&) = delete;

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<StreamedPart*>(self)->Handle(data, len, cmd);
  }

  // The exception a producer raised, to be raised again after zip_close.
  std::exception_ptr failure() const { return failure_; }

 private:
  // Pieces are handed to ISA-L in slices its 32-bit counts can hold.
  static constexpr size_t kMaxSlice = size_t{1} << 30;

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
    // A part is read once; a second reading would need the producer again.
    if (opened_) {
      zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
      return -1;
    }
    opened_ = true;
    std::memset(&stream_, 0, sizeof stream_);
    isal_deflate_init(&stream_);
    levelBuffer_.resize(ISAL_DEF_LVL1_DEFAULT);
    stream_.level = 1;
    stream_.level_buf = levelBuffer_.data();
    stream_.level_buf_size = static_cast<uint32_t>(levelBuffer_.size());
    stream_.gzip_flag = IGZIP_DEFLATE;
    stream_.flush = NO_FLUSH;
    return 0;
  }

  zip_int64_t Stat(void* data, zip_uint64_t len) {
    zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error_);
    if (!st) return -1;
    zip_stat_init(st);
    st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
    st->comp_method = ZIP_CM_DEFLATE;
    st->encryption_method = ZIP_EM_NONE;
    st->mtime = mtime_;
    st->size = bound_;
    if (finished_) {
      st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
      st->size = size_;
      st->crc = crc_;
      st->comp_size = deflated_;
    }
    return sizeof(zip_stat_t);
  }

  zip_int64_t Read(uint8_t* data, zip_uint64_t len) {
    try {
      while (at_ == out_.size() && !finished_) Refill();
    } catch (...) {
      failure_ = std::current_exception();
      zip_error_set(&error_, ZIP_ER_MEMORY, 0);
      return -1;
    }
    if (failed_) {
      zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
      return -1;
    }
    const size_t n = static_cast<size_t>(std::min<zip_uint64_t>(len, out_.size() - at_));
    std::memcpy(data, out_.data() + at_, n);
    at_ += n;
    return static_cast<zip_int64_t>(n);
  }

  // The next piece, deflated into out_.
  void Refill() {
    out_.clear();
    at_ = 0;
    piece_.resize(0);  // keeps the capacity for the next piece
    const bool more = producing_ && produce_(piece_);
    producing_ = more;
    const auto* p = reinterpret_cast<const uint8_t*>(piece_.constData());
    size_t left = static_cast<size_t>(piece_.size());
    size_ += left;
    do {
      const size_t slice = std::min(left, kMaxSlice);
      crc_ = crc32_gzip_refl(crc_, p, slice);
      stream_.next_in = const_cast<uint8_t*>(p);
      stream_.avail_in = static_cast<uint32_t>(slice);
      p += slice;
      left -= slice;
      stream_.end_of_stream = !more && left == 0 ? 1 : 0;
      Deflate();
    } while (left > 0 && !failed_);
    if (!more) finished_ = true;
  }

  // Runs ISA-L until the slice is taken (and, at the end, the stream closed).
  void Deflate() {
    const size_t start = out_.size();
    size_t used = start;
    while (stream_.avail_in > 0 || (stream_.end_of_stream && stream_.internal_state.state != ZSTATE_END)) {
      const size_t room = std::max<size_t>(size_t{64} << 10, stream_.avail_in / 4);
      if (out_.size() - used < room) out_.resize(used + room);
      stream_.next_out = out_.data() + used;
      stream_.avail_out = static_cast<uint32_t>(std::min(out_.size() - used, kMaxSlice));
      const uint32_t before = stream_.avail_out;
      if (isal_deflate(&stream_) != COMP_OK) {
        failed_ = true;
        break;
      }
      used += before - stream_.avail_out;
    }
    out_.resize(used);
    deflated_ += used - start;
  }

  PartProducer produce_;
  uint64_t bound_;
  time_t mtime_;
  zip_error_t error_;
  std::exception_ptr failure_;
  bool opened_ = false;
  bool producing_ = true;
  bool finished_ = false;
  bool failed_ = false;
  isal_zstream stream_{};
  std::vector<uint8_t> levelBuffer_;
  QByteArray piece_;
  std::vector<uint8_t> out_;
  size_t at_ = 0;
  uint64_t size_ = 0;
  uint64_t deflated_ = 0;
  uint32_t crc_ = 0;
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
  std::deque<std::unique_ptr<StreamedPart>> parts;

  ~Impl() {
    if (za) zip_discard(za);
    if (buffer) zip_source_free(buffer);
  }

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
  impl_->Add(name, zip_source_buffer(impl_->za, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0));
  const zip_int64_t index = zip_name_locate(impl_->za, name, 0);
  if (index < 0 || zip_set_file_compression(impl_->za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0)
    PackFailure(impl_->za);
}

void ZipWriter::AddDeflated(const char* name, const QByteArray& bytes) {
  AddDeflated(name, static_cast<uint64_t>(bytes.size()), [bytes](QByteArray& out) {
    out = bytes;
    return false;
  });
}

void ZipWriter::AddDeflated(const char* name, uint64_t sizeBound, PartProducer produce) {
  impl_->parts.push_back(std::make_unique<StreamedPart>(sizeBound, std::move(produce), impl_->mtime));
  impl_->Add(name, zip_source_function(impl_->za, &StreamedPart::Callback, impl_->parts.back().get()));
}

QByteArray ZipWriter::Finish() {
  zip_t* za = impl_->za;
  if (zip_close(za) < 0) {
    for (const auto& part : impl_->parts) {
      if (part->failure()) std::rethrow_exception(part->failure());
    }
    PackFailure(za);
  }
  impl_->za = nullptr;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(impl_->buffer, &st) < 0 || !(st.valid & ZIP_STAT_SIZE)) PackFailure(zip_source_error(impl_->buffer));
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(st.size));
  if (zip_source_open(impl_->buffer) < 0) PackFailure(zip_source_error(impl_->buffer));
  const zip_int64_t n = zip_source_read(impl_->buffer, bytes.data(), st.size);
  zip_source_close(impl_->buffer);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) PackFailure(zip_source_error(impl_->buffer));
  return bytes;
}

}  // namespace tabulon::document
