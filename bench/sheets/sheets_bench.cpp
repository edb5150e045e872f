// Reading all of column A of a full-height .xlsx (1,048,576 rows) through
// SpreadsheetSource the way the run does: open, count with CellIsEmpty, then
// CellText for every value.
#include "sheets/spreadsheet_source.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kWorkbook = TABULON_BENCH_DIR "/sheets_1048576.xlsx";

bool EnsureWorkbook() {
  static int ready = -1;
  if (ready >= 0) return ready == 1;
  ready = 0;
  if (QFileInfo::exists(QString::fromStdString(kWorkbook))) return (ready = 1) == 1;
  const std::string command = "/usr/bin/python3 -c 'import xlsxwriter' 2>/dev/null && /usr/bin/python3 " +
                              std::string(TABULON_BENCH_SOURCE "/make_big_xlsx.py ") + kWorkbook;
  if (std::system(command.c_str()) == 0 && QFileInfo::exists(QString::fromStdString(kWorkbook))) ready = 1;
  return ready == 1;
}

// False, with the benchmark skipped, when the workbook cannot be made.
bool HaveWorkbook(benchmark::State& state) {
  if (EnsureWorkbook()) return true;
  state.SkipWithError("python3-xlsxwriter is missing: cannot make the 1,048,576-row workbook");
  return false;
}

// Opens the workbook (which reads the column) and counts its values with
// CellIsEmpty, as the run does.
int32_t OpenAndCountValues(tabulon::sheets::SpreadsheetSource& source, const QString& path, tabulon::common::Steps& at) {
  source.OpenWorkbook(path, at);
  int32_t count = 0;
  while (!source.CellIsEmpty(count + 1)) ++count;
  return count;
}

void ReadWholeColumn(benchmark::State& state) {
  if (!HaveWorkbook(state)) return;
  const QString path = QString::fromStdString(kWorkbook);
  int64_t rows = 0;
  size_t chars = 0;
  for (auto _ : state) {
    tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
    tabulon::common::Steps at;
    const int32_t count = OpenAndCountValues(source, path, at);
    for (int32_t row = 1; row <= count; ++row) chars += static_cast<size_t>(source.CellText(row).size());
    source.CloseWorkbook(at);
    source.ShutDown();
    rows += count;
    if (count != 1048576) state.SkipWithError("the workbook did not give 1,048,576 values");
  }
  benchmark::DoNotOptimize(chars);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(ReadWholeColumn)->Unit(benchmark::kMillisecond)->MinTime(3);

// The readers alone: open (which reads the column) and count, no cell text.
void OpenAndCount(benchmark::State& state) {
  if (!HaveWorkbook(state)) return;
  const QString path = QString::fromStdString(kWorkbook);
  int64_t rows = 0;
  for (auto _ : state) {
    tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
    tabulon::common::Steps at;
    const int32_t count = OpenAndCountValues(source, path, at);
    source.ShutDown();
    rows += count;
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(OpenAndCount)->Unit(benchmark::kMillisecond)->MinTime(3);

// CellText alone, of every row of a workbook opened once.
void TextOfEveryRow(benchmark::State& state) {
  if (!HaveWorkbook(state)) return;
  tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
  tabulon::common::Steps at;
  const int32_t count = OpenAndCountValues(source, QString::fromStdString(kWorkbook), at);
  size_t chars = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    for (int32_t row = 1; row <= count; ++row) chars += static_cast<size_t>(source.CellText(row).size());
    rows += count;
  }
  benchmark::DoNotOptimize(chars);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(TextOfEveryRow)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
