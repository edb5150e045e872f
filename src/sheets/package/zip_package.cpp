#include "sheets/package/zip_package.h"

#include "common/big_buffer.h"
#include "sheets/package/xml_events.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"

#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tabulon::sheets {

std::string NormalizePart(std::string_view name) {
  std::vector<std::string> segments;
  std::string segment;
  auto flush = [&] {
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    segment.clear();
  };
  for (char c : name) {
    if (c == '/' || c == '\\') {
      flush();
    } else {
      segment.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  flush();
  std::string out;
  for (const std::string& s : segments) {
    if (!out.empty()) out.push_back('/');
    out += s;
  }
  return out;
}

std::string ResolveTarget(std::string_view source, std::string_view target) {
  if (!target.empty() && (target.front() == '/' || target.front() == '\\')) return NormalizePart(target);
  std::string base(source);
  size_t slash = base.find_last_of("/\\");
  base = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
  return NormalizePart(base + std::string(target));
}

bool TypeIs(std::string_view type, std::string_view suffix) {
  return type.size() > suffix.size() && type.substr(type.size() - suffix.size()) == suffix &&
         type[type.size() - suffix.size() - 1] == '/';
}

ZipPackage::ZipPackage(const std::string& path) {
  int error = 0;
  zip_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip_) {
    if (error == ZIP_ER_NOZIP) throw WorkbookError(Problem::NotWorkbook, "not a zip");
    Corrupt("zip");
  }
  const zip_int64_t count = zip_get_num_entries(zip_, 0);
  if (count > static_cast<zip_int64_t>(kMaxParts)) {
    zip_discard(zip_);  // no destructor runs for a constructor that throws
    throw WorkbookError(Problem::TooManyParts, "zip entries");
  }
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name) names_.emplace(NormalizePart(name), static_cast<uint64_t>(i));
  }
}

ZipPackage::~ZipPackage() {
  if (zip_) zip_discard(zip_);
}

namespace {

// Inflated bytes handed to a sink at a time.
constexpr size_t kInflateOut = size_t{256} << 10;

// Counts `n` more inflated bytes of a part (`done` so far) and of the whole
// package; past either cap the workbook is too large.
void CountInflated(size_t n, uint64_t& done, uint64_t& inflated) {
  done += n;
  inflated += n;
  if (done > ZipPackage::kPartCap || inflated > ZipPackage::kTotalCap) throw WorkbookError(Problem::TooLarge);
}

// Inflates a deflated part from its raw bytes with ISA-L, which also keeps
// the CRC as it goes: together a good deal faster than libzip's own zlib
// inflate and CRC (a full sheet part is 60 MB). The size and the CRC of the
// central directory are checked at the end, as libzip checks them.
void InflateDeflated(zip_file_t* file, const zip_stat_t& st, std::string_view part, uint64_t& inflated,
                     const std::function<bool(char*, size_t)>& sink) {
  auto state = std::make_unique<inflate_state>();
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_GZIP_NO_HDR;  // raw deflate, with the CRC-32 of what comes out
  // Left as they come: inflate and zip_fread write before anything reads.
  constexpr size_t kIn = size_t{64} << 10, kOut = kInflateOut;
  const std::unique_ptr<uint8_t[]> in(new uint8_t[kIn]), out(new uint8_t[kOut]);
  uint64_t done = 0;
  bool inputEnded = false;
  while (state->block_state != ISAL_BLOCK_FINISH) {
    if (state->avail_in == 0 && !inputEnded) {
      const zip_int64_t n = zip_fread(file, in.get(), kIn);
      if (n < 0) Corrupt(std::string(part) + ": " + zip_file_strerror(file));
      inputEnded = n == 0;
      state->next_in = in.get();
      state->avail_in = static_cast<uint32_t>(n);
    }
    const uint32_t before = state->avail_in;
    state->next_out = out.get();
    state->avail_out = static_cast<uint32_t>(kOut);
    if (isal_inflate(state.get()) < 0) Corrupt(std::string(part) + ": bad deflate data");
    const size_t n = kOut - state->avail_out;
    if (n == 0 && state->avail_in == before && state->block_state != ISAL_BLOCK_FINISH)
      Corrupt(std::string(part) + (inputEnded ? ": cut off" : ": bad deflate data"));
    CountInflated(n, done, inflated);
    if (done > st.size) Corrupt(std::string(part) + ": longer than its stated size");
    if (n > 0 && !sink(reinterpret_cast<char*>(out.get()), n)) return;
  }
  if (done != st.size) Corrupt(std::string(part) + ": shorter than its stated size");
  if (state->crc != st.crc) Corrupt(std::string(part) + ": CRC error");
}

// Parts at least this large (inflated) are inflated on a thread of their own
// while the caller's sink parses what came before; a full sheet (60 MB)
// then costs the time of the parse rather than of inflate and parse.
constexpr uint64_t kInflateAheadFrom = uint64_t{4} << 20;
// The most one inflate step hands over.
constexpr size_t kChunkBytes = kInflateOut;

// Runs `produce` on a second thread, which hands its chunks through a few
// buffers to `sink` on this one, in order. The sink sees exactly the chunks
// it would see without the thread: a failure of the producer is raised here
// after the chunks made before it, and none after the sink has said stop.
class InflateAhead {
 public:
  using Sink = std::function<bool(char*, size_t)>;

  static void Run(const std::function<void(const Sink&)>& produce, const Sink& sink) {
    InflateAhead ahead;
    ahead.producer_ = std::thread([&] {
      try {
        produce([&](char* data, size_t n) { return ahead.Put(data, n); });
      } catch (...) {
        ahead.failure_ = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(ahead.mutex_);
      ahead.finished_ = true;
      ahead.changed_.notify_all();
    });
    // Stops and joins the producer however this ends (a sink may throw).
    struct Join {
      InflateAhead& a;
      ~Join() { a.Stop(); }
    } join{ahead};
    for (;;) {
      Chunk* chunk = ahead.Take();
      if (chunk == nullptr) break;
      const bool more = sink(chunk->bytes, chunk->size);
      ahead.Give(chunk);
      if (!more) return;  // the producer's later failures are nobody's business
    }
    ahead.Stop();
    if (ahead.failure_) std::rethrow_exception(ahead.failure_);
  }

 private:
  static constexpr size_t kChunks = 4;
  struct Chunk {
    char* bytes = nullptr;
    size_t size = 0;
  };

  // The buffers are one mapping of their own, given back whole at the end
  // (from malloc they would stay in a heap, the producer's or this one's).
  InflateAhead() {
    pool_.Reserve(kChunks * kChunkBytes);
    for (size_t i = 0; i < kChunks; ++i) {
      chunks_[i].bytes = static_cast<char*>(pool_.data()) + i * kChunkBytes;
      free_.push_back(&chunks_[i]);
    }
  }

  // Producer: a copy of the chunk into a free buffer (a larger one would go
  // in pieces, but the inflater hands over no more than a buffer holds);
  // false once the consumer has stopped.
  bool Put(const char* data, size_t n) {
    for (size_t done = 0; done < n;) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
      if (stopped_) return false;
      Chunk* c = free_.back();
      free_.pop_back();
      lock.unlock();
      c->size = std::min(n - done, kChunkBytes);
      std::memcpy(c->bytes, data + done, c->size);
      done += c->size;
      lock.lock();
      full_.push_back(c);
      changed_.notify_all();
    }
    return true;
  }

  // Consumer: the next chunk, or null when the producer has finished.
  Chunk* Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !full_.empty() || finished_; });
    if (full_.empty()) return nullptr;
    Chunk* c = full_.front();
    full_.pop_front();
    return c;
  }

  void Give(Chunk* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(c);
    changed_.notify_all();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      changed_.notify_all();
    }
    if (producer_.joinable()) producer_.join();
  }

  common::BigBuffer pool_;
  std::array<Chunk, kChunks> chunks_;
  std::vector<Chunk*> free_;
  std::deque<Chunk*> full_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;
  std::thread producer_;
};

}  // namespace

uint64_t ZipPackage::PartSize(std::string_view part) const {
  auto found = names_.find(NormalizePart(part));
  if (found == names_.end()) return 0;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, found->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  return st.size;
}

void ZipPackage::Stream(std::string_view part, const std::function<bool(char*, size_t)>& sink) {
  auto found = names_.find(NormalizePart(part));
  if (found == names_.end()) Corrupt("missing part " + std::string(part));
  zip_stat_t st;
  zip_stat_init(&st);
  const bool stated = zip_stat_index(zip_, found->second, 0, &st) == 0;
  if (stated && (st.valid & ZIP_STAT_SIZE) && (st.size > kPartCap || inflated_ + st.size > kTotalCap))
    throw WorkbookError(Problem::TooLarge);
  constexpr zip_uint64_t kAll = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                ZIP_STAT_ENCRYPTION_METHOD;
  // Plain deflated parts (nearly all of them) are inflated here; stored,
  // encrypted or otherwise compressed ones are left to libzip.
  const bool deflated = stated && (st.valid & kAll) == kAll && st.comp_method == ZIP_CM_DEFLATE &&
                        st.encryption_method == ZIP_EM_NONE;
  zip_file_t* file = zip_fopen_index(zip_, found->second, deflated ? ZIP_FL_COMPRESSED : 0);
  if (!file) {
    const int code = zip_error_code_zip(zip_get_error(zip_));
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
      throw WorkbookError(Problem::Password);
    Corrupt("cannot open part " + std::string(part));
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
  if (deflated) {
    if (st.size >= kInflateAheadFrom) {
      InflateAhead::Run([&](const InflateAhead::Sink& ahead) { InflateDeflated(file, st, part, inflated_, ahead); },
                        sink);
      return;
    }
    InflateDeflated(file, st, part, inflated_, sink);
    return;
  }
  std::vector<char> buffer(size_t{256} << 10);
  uint64_t done = 0;
  while (true) {
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) Corrupt(std::string(part) + ": " + zip_file_strerror(file));
    if (n == 0) break;
    CountInflated(static_cast<size_t>(n), done, inflated_);
    if (!sink(buffer.data(), static_cast<size_t>(n))) break;
  }
}

namespace {

class RelsHandler : public XmlHandler {
 public:
  RelsHandler(std::string_view source, std::vector<Relationship>& out) : source_(source), out_(out) {}
  void Start(std::string_view local, const char** attrs) override {
    if (local != "Relationship") return;
    const char* id = Attribute(attrs, "Id");
    const char* type = Attribute(attrs, "Type");
    const char* target = Attribute(attrs, "Target");
    const char* mode = Attribute(attrs, "TargetMode");
    if (!id || !type || !target || (mode && std::string_view(mode) == "External")) return;
    budget_.Take(id, type, target);
    out_.push_back({id, type, ResolveTarget(source_, target)});
  }
  void End(std::string_view) override {}

 private:
  std::string_view source_;
  std::vector<Relationship>& out_;
  ListBudget budget_{Problem::TooManyRelationships, kMaxRelationships};
};

}  // namespace

std::vector<Relationship> ZipPackage::Relationships(std::string_view source) {
  std::string rels;
  std::string src(source);
  size_t slash = src.find_last_of('/');
  if (src.empty()) rels = "_rels/.rels";
  else if (slash == std::string::npos) rels = "_rels/" + src + ".rels";
  else rels = src.substr(0, slash + 1) + "_rels/" + src.substr(slash + 1) + ".rels";
  std::vector<Relationship> out;
  if (!Has(rels)) return out;
  RelsHandler handler(source, out);
  ParseXmlPart(*this, rels, handler);
  return out;
}

}  // namespace tabulon::sheets
