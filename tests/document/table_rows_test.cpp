// A row writer on a thread of its own: every row reaches the writer whole
// and in order, the writer is completed on the caller's thread, and a failure
// or a drop stops the rows where they are.
#include "common/fault.h"
#include "document/kit/table_rows.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tabulon::document {
namespace {

// What the writer was given: each row as "row:text|text*|…" (* for bold),
// and on which thread Finish ran.
struct Seen {
  std::vector<std::string> rows;
  bool finished = false;
  std::thread::id finishedOn;
  std::atomic<bool> destroyed{false};
};

class RecordingWriter final : public RowWriter {
 public:
  RecordingWriter(Seen& seen, int32_t columns, int32_t failAt = 0) : seen_(seen), columns_(columns), failAt_(failAt) {}
  ~RecordingWriter() override { seen_.destroyed = true; }
  void Row(const TableRow& row) override {
    if (row.row == failAt_) throw common::Fault(common::err::PathFileAccess, QStringLiteral("ошибка записи"));
    std::string line = std::to_string(row.row) + ":";
    for (int32_t c = 1; c <= columns_; ++c) {
      line += row.text(c).toString().toStdString();
      if (row.isBold(c)) line += '*';
      line += '|';
    }
    seen_.rows.push_back(line);
  }
  void Finish() override {
    seen_.finished = true;
    seen_.finishedOn = std::this_thread::get_id();
  }

 private:
  Seen& seen_;
  const int32_t columns_;
  const int32_t failAt_;
};

// Row `r`'s cells: texts of growing length (one of them long enough to fill
// a batch alone now and then), the first cell bold.
struct Rows {
  int32_t columns;
  std::vector<QString> texts;
  std::vector<QStringView> views;
  std::vector<uint8_t> bold;

  explicit Rows(int32_t n) : columns(n), texts(static_cast<size_t>(n)), views(static_cast<size_t>(n)),
                             bold(static_cast<size_t>(n)) {}
  TableRow Make(int32_t r) {
    for (int32_t c = 0; c < columns; ++c) {
      const int length = (r % 997 == 0 && c == 0) ? 300000 : (r + c) % 7;
      texts[static_cast<size_t>(c)] = QString(length, QChar(u'а' + (r + c) % 32));
      views[static_cast<size_t>(c)] = texts[static_cast<size_t>(c)];
      bold[static_cast<size_t>(c)] = c == 0 ? 1 : 0;
    }
    return {r, views.data(), bold.data()};
  }
  std::string Expected(int32_t r) {
    Make(r);
    std::string line = std::to_string(r) + ":";
    for (int32_t c = 0; c < columns; ++c) {
      line += texts[static_cast<size_t>(c)].toStdString();
      if (bold[static_cast<size_t>(c)]) line += '*';
      line += '|';
    }
    return line;
  }
};

TEST(RowsOnTheirOwnThread, EveryRowArrivesWholeAndInOrderAndFinishRunsOnTheCallersThread) {
  for (const int32_t count : {0, 1, 1023, 1024, 1025, 5000}) {
    SCOPED_TRACE(count);
    Seen seen;
    Rows rows(21);
    auto writer = OnItsOwnThread(std::make_unique<RecordingWriter>(seen, rows.columns), rows.columns);
    for (int32_t r = 1; r <= count; ++r) writer->Row(rows.Make(r));
    writer->Finish();
    EXPECT_TRUE(seen.finished);
    EXPECT_EQ(seen.finishedOn, std::this_thread::get_id());
    ASSERT_EQ(seen.rows.size(), static_cast<size_t>(count));
    for (int32_t r = 1; r <= count; ++r) ASSERT_EQ(seen.rows[static_cast<size_t>(r - 1)], rows.Expected(r)) << r;
  }
}

TEST(RowsOnTheirOwnThread, AWritersFailureIsRaisedLaterAndNoRowFollowsIt) {
  Seen seen;
  Rows rows(3);
  auto writer = OnItsOwnThread(std::make_unique<RecordingWriter>(seen, rows.columns, 1500), rows.columns);
  bool raised = false;
  try {
    for (int32_t r = 1; r <= 20000; ++r) writer->Row(rows.Make(r));
    writer->Finish();
  } catch (const common::Fault& fault) {
    raised = true;
    EXPECT_EQ(fault.number(), common::err::PathFileAccess);
    EXPECT_EQ(fault.description(), QStringLiteral("ошибка записи"));
  }
  EXPECT_TRUE(raised);
  EXPECT_FALSE(seen.finished);
  EXPECT_EQ(seen.rows.size(), 1499u);
  // Raised again rather than taking more rows or completing the document.
  EXPECT_THROW(writer->Row(rows.Make(20001)), common::Fault);
  EXPECT_THROW(writer->Finish(), common::Fault);
  EXPECT_FALSE(seen.finished);
}

TEST(RowsOnTheirOwnThread, AFailureInTheLastRowsIsRaisedByFinish) {
  Seen seen;
  Rows rows(2);
  auto writer = OnItsOwnThread(std::make_unique<RecordingWriter>(seen, rows.columns, 10), rows.columns);
  for (int32_t r = 1; r <= 10; ++r) writer->Row(rows.Make(r));  // one batch, not yet handed over
  EXPECT_THROW(writer->Finish(), common::Fault);
  EXPECT_FALSE(seen.finished);
  EXPECT_EQ(seen.rows.size(), 9u);
}

TEST(RowsOnTheirOwnThread, ADropBeforeFinishNeverCompletesTheWriterAndDropsIt) {
  Seen seen;
  Rows rows(21);
  {
    auto writer = OnItsOwnThread(std::make_unique<RecordingWriter>(seen, rows.columns), rows.columns);
    for (int32_t r = 1; r <= 4000; ++r) writer->Row(rows.Make(r));
  }
  EXPECT_TRUE(seen.destroyed);
  EXPECT_FALSE(seen.finished);
  EXPECT_LE(seen.rows.size(), 4000u);
  for (size_t i = 0; i < seen.rows.size(); ++i) ASSERT_EQ(seen.rows[i], rows.Expected(static_cast<int32_t>(i + 1)));
}

}  // namespace
}  // namespace tabulon::document
