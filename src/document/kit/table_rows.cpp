#include "document/kit/table_rows.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace tabulon::document {

namespace {

// A batch ends after the row that brings it to either bound: a few hundred
// KB in flight, and few enough hand-overs that their cost does not show.
constexpr size_t kBatchRows = 1024;
constexpr size_t kBatchUnits = size_t{256} << 10;
// Batches made ahead of the writer at most; the caller then waits.
constexpr size_t kBatchesAhead = 2;

// Rows copied out of the caller's buffers: every cell's text one after the
// other, where each ends, and its bold.
struct Batch {
  std::u16string text;
  std::vector<uint32_t> ends;
  std::vector<uint8_t> bold;
  std::vector<int32_t> rows;

  void Clear() {
    text.clear();
    ends.clear();
    bold.clear();
    rows.clear();
  }
};

class ThreadedRows final : public RowWriter {
 public:
  ThreadedRows(std::unique_ptr<RowWriter> writer, int32_t columns)
      : writer_(std::move(writer)), columns_(static_cast<size_t>(columns)), views_(columns_) {
    thread_ = std::thread([this] { Work(); });
  }

  ~ThreadedRows() override { Stop(false); }
  ThreadedRows(const ThreadedRows&) = delete;
  ThreadedRows& operator=(const ThreadedRows&) = delete;

  void Row(const TableRow& row) override {
    if (failed_.load(std::memory_order_acquire)) RaiseFailure();
    // 32-bit offsets: a batch holds little more than kBatchUnits.
    Batch& b = current_;
    b.rows.push_back(row.row);
    for (size_t c = 0; c < columns_; ++c) {
      const QStringView t = row.texts[c];
      b.text.append(t.utf16(), static_cast<size_t>(t.size()));
      b.ends.push_back(static_cast<uint32_t>(b.text.size()));
    }
    b.bold.insert(b.bold.end(), row.bold, row.bold + columns_);
    if (b.rows.size() >= kBatchRows || b.text.size() >= kBatchUnits) Send();
  }

  void Finish() override {
    if (!current_.rows.empty()) Send();
    Stop(true);
    if (failure_) RaiseFailure();
    writer_->Finish();
  }

 private:
  [[noreturn]] void RaiseFailure() {
    Stop(false);
    std::rethrow_exception(failure_);
  }

  // The current batch to the thread, a spare one (or a new one) in its place.
  void Send() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return pending_.size() < kBatchesAhead || failed_.load(); });
    if (failed_.load()) {
      lock.unlock();
      RaiseFailure();
    }
    pending_.push_back(std::move(current_));
    if (!spare_.empty()) {
      current_ = std::move(spare_.back());
      spare_.pop_back();
    } else {
      current_ = Batch();
    }
    lock.unlock();
    changed_.notify_all();
  }

  // Ends the thread, once the batches handed over are written when
  // `drain` (and the writer has not failed); otherwise they are dropped.
  void Stop(bool drain) noexcept {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      if (!drain) pending_.clear();
    }
    changed_.notify_all();
    thread_.join();
  }

  void Work() {
    for (;;) {
      Batch batch;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !pending_.empty() || stopping_; });
        if (pending_.empty()) return;  // stopping, and every batch written
        batch = std::move(pending_.front());
        pending_.pop_front();
      }
      if (!failed_.load(std::memory_order_relaxed)) {
        try {
          Write(batch);
        } catch (...) {
          failure_ = std::current_exception();
          failed_.store(true, std::memory_order_release);
        }
      }
      batch.Clear();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(batch));
      }
      changed_.notify_all();
    }
  }

  void Write(const Batch& batch) {
    size_t cell = 0;
    uint32_t at = 0;
    for (size_t r = 0; r < batch.rows.size(); ++r) {
      for (size_t c = 0; c < columns_; ++c, ++cell) {
        const uint32_t end = batch.ends[cell];
        views_[c] = QStringView(batch.text.data() + at, static_cast<qsizetype>(end - at));
        at = end;
      }
      writer_->Row({batch.rows[r], views_.data(), batch.bold.data() + r * columns_});
    }
  }

  std::unique_ptr<RowWriter> writer_;
  const size_t columns_;
  std::vector<QStringView> views_;  // the thread's
  Batch current_;                   // the caller's

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> pending_;
  std::vector<Batch> spare_;
  bool stopping_ = false;
  std::atomic<bool> failed_{false};
  std::exception_ptr failure_;  // set by the thread before failed_
  std::thread thread_;
};

}  // namespace

std::unique_ptr<RowWriter> OnItsOwnThread(std::unique_ptr<RowWriter> writer, int32_t columns) {
  return std::make_unique<ThreadedRows>(std::move(writer), columns);
}

void WriteRows(const DocumentModel& model, RowWriter& writer) {
  if (model.hasTable()) {
    const auto columns = static_cast<size_t>(model.columns());
    std::vector<QStringView> texts(columns);
    std::vector<uint8_t> bold(columns);
    for (int32_t row = 1; row <= model.rows(); ++row) {
      for (int32_t c = 1; c <= model.columns(); ++c) {
        texts[static_cast<size_t>(c - 1)] = model.text(row, c);
        bold[static_cast<size_t>(c - 1)] = model.bold(row, c) ? 1 : 0;
      }
      writer.Row({row, texts.data(), bold.data()});
    }
  }
  writer.Finish();
}

void KeptRow::Keep(const TableRow& row, int32_t columns) {
  row_ = row.row;
  text_.clear();
  std::vector<size_t> ends;
  for (int32_t c = 1; c <= columns; ++c) {
    const QStringView t = row.text(c);
    text_.append(t.utf16(), static_cast<size_t>(t.size()));
    ends.push_back(text_.size());
  }
  views_.clear();
  size_t at = 0;
  for (size_t end : ends) {
    views_.emplace_back(text_.data() + at, static_cast<qsizetype>(end - at));
    at = end;
  }
  bold_.assign(row.bold, row.bold + columns);
}

}  // namespace tabulon::document
