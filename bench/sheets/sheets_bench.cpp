// Reading all of column A of a full-height .xlsx and .ods (1,048,576 rows) through
// SpreadsheetSource the way the run does: open, count with CellIsEmpty, then
// CellText for every value; and the same values from column C of the third
// sheet of a workbook with data in columns A to Z.
#include "sheets/spreadsheet_source.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A full-height workbook, made once by its Python script.
struct Book {
  std::string path;
  const char* script;
  const char* check;    // a Python import the script needs, or ""
  const char* missing;  // why it cannot be made
};

const Book kXlsx{TABULON_BENCH_DIR "/sheets_1048576.xlsx", "make_big_xlsx.py", "import xlsxwriter",
                 "python3-xlsxwriter is missing: cannot make the 1,048,576-row workbook"};
const Book kOds{TABULON_BENCH_DIR "/sheets_1048576.ods", "make_big_ods.py", "import zipfile",
                "python3 is missing: cannot make the 1,048,576-row .ods"};
const Book kWide{TABULON_BENCH_DIR "/sheets_1048576x26.xlsx", "make_wide_xlsx.py", "import xlsxwriter",
                 "python3-xlsxwriter is missing: cannot make the 1,048,576 × 26 workbook"};
const Book kHugeOds{TABULON_BENCH_DIR "/sheets_huge_cell.ods", "make_huge_cell.py", "import zipfile",
                    "python3 is missing: cannot make the .ods of a huge cell"};
const Book kHugeXlsx{TABULON_BENCH_DIR "/sheets_huge_cell.xlsx", "make_huge_cell.py", "import zipfile",
                     "python3 is missing: cannot make the .xlsx of a huge cell"};

bool EnsureWorkbook(const Book& book) {
  if (QFileInfo::exists(QString::fromStdString(book.path))) return true;
  const std::string command = "/usr/bin/python3 -c '" + std::string(book.check) + "' 2>/dev/null && /usr/bin/python3 " +
                              std::string(TABULON_BENCH_SOURCE "/") + book.script + " " + book.path;
  return std::system(command.c_str()) == 0 && QFileInfo::exists(QString::fromStdString(book.path));
}

// False, with the benchmark skipped, when the workbook cannot be made.
bool HaveWorkbook(benchmark::State& state, const Book& book) {
  if (EnsureWorkbook(book)) return true;
  state.SkipWithError(book.missing);
  return false;
}

// Opens the workbook (which reads the column) and counts its values with
// CellIsEmpty, as the run does.
int32_t OpenAndCountValues(tabulon::sheets::SpreadsheetSource& source, const QString& path,
                           const tabulon::sheets::Selection& selection = {}) {
  source.OpenWorkbook(path, selection);
  int32_t count = 0;
  while (!source.CellIsEmpty(count + 1)) ++count;
  return count;
}

void ReadWholeColumnOf(benchmark::State& state, const Book& book, const tabulon::sheets::Selection& selection = {}) {
  if (!HaveWorkbook(state, book)) return;
  const QString path = QString::fromStdString(book.path);
  int64_t rows = 0;
  size_t chars = 0;
  for (auto _ : state) {
    tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
    const int32_t count = OpenAndCountValues(source, path, selection);
    for (int32_t row = 1; row <= count; ++row) chars += static_cast<size_t>(source.CellText(row).size());
    source.CloseWorkbook();
    source.ShutDown();
    rows += count;
    if (count != 1048576) state.SkipWithError("the workbook did not give 1,048,576 values");
  }
  benchmark::DoNotOptimize(chars);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
void ReadWholeColumn(benchmark::State& state) { ReadWholeColumnOf(state, kXlsx); }
BENCHMARK(ReadWholeColumn)->Unit(benchmark::kMillisecond)->MinTime(3);

// The same with every text rendered into one reused buffer, as the run's
// loop over the data rows now asks for it.
void ReadWholeColumnIntoOneBuffer(benchmark::State& state) {
  if (!HaveWorkbook(state, kXlsx)) return;
  const QString path = QString::fromStdString(kXlsx.path);
  int64_t rows = 0;
  size_t chars = 0;
  QString text;
  for (auto _ : state) {
    tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
    const int32_t count = OpenAndCountValues(source, path);
    for (int32_t row = 1; row <= count; ++row) {
      source.CellText(row, text);
      chars += static_cast<size_t>(text.size());
    }
    source.CloseWorkbook();
    source.ShutDown();
    rows += count;
  }
  benchmark::DoNotOptimize(chars);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(ReadWholeColumnIntoOneBuffer)->Unit(benchmark::kMillisecond)->MinTime(3);
// The same column as an OpenDocument spreadsheet (content.xml: 200 MB).
void ReadWholeColumnOds(benchmark::State& state) { ReadWholeColumnOf(state, kOds); }
BENCHMARK(ReadWholeColumnOds)->Unit(benchmark::kMillisecond)->MinTime(3);
// The same values in column C of the third sheet, among 26 columns (its
// part: 900 MB): the other columns are skipped unread. Within 1.5 times
// ReadWholeColumn is the aim.
void ReadColumnCOfAWideThirdSheet(benchmark::State& state) {
  ReadWholeColumnOf(state, kWide, tabulon::sheets::Selection{QStringLiteral("3"), 3});
}
BENCHMARK(ReadColumnCOfAWideThirdSheet)->Unit(benchmark::kMillisecond)->MinTime(3);

// Column A past a cell of column B that holds 16 M elements of six
// attributes each: the cell is skipped unread (under a second is the aim,
// hostile files included).
void ReadPastAHugeCellOf(benchmark::State& state, const Book& book) {
  if (!HaveWorkbook(state, book)) return;
  const QString path = QString::fromStdString(book.path);
  for (auto _ : state) {
    tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
    if (OpenAndCountValues(source, path) != 2) state.SkipWithError("the workbook did not give its two values");
    source.ShutDown();
  }
}
void ReadPastAHugeCellOds(benchmark::State& state) { ReadPastAHugeCellOf(state, kHugeOds); }
BENCHMARK(ReadPastAHugeCellOds)->Unit(benchmark::kMillisecond)->MinTime(3);
void ReadPastAHugeCellXlsx(benchmark::State& state) { ReadPastAHugeCellOf(state, kHugeXlsx); }
BENCHMARK(ReadPastAHugeCellXlsx)->Unit(benchmark::kMillisecond)->MinTime(3);

// The readers alone: open (which reads the column) and count, no cell text.
void OpenAndCountOf(benchmark::State& state, const Book& book) {
  if (!HaveWorkbook(state, book)) return;
  const QString path = QString::fromStdString(book.path);
  int64_t rows = 0;
  for (auto _ : state) {
    tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
    const int32_t count = OpenAndCountValues(source, path);
    source.ShutDown();
    rows += count;
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
void OpenAndCount(benchmark::State& state) { OpenAndCountOf(state, kXlsx); }
BENCHMARK(OpenAndCount)->Unit(benchmark::kMillisecond)->MinTime(3);
void OpenAndCountOds(benchmark::State& state) { OpenAndCountOf(state, kOds); }
BENCHMARK(OpenAndCountOds)->Unit(benchmark::kMillisecond)->MinTime(3);

// CellText alone, of every row of a workbook opened once.
void TextOfEveryRow(benchmark::State& state) {
  if (!HaveWorkbook(state, kXlsx)) return;
  tabulon::sheets::SpreadsheetSource source(QLocale(QLocale::Russian, QLocale::Russia));
  const int32_t count = OpenAndCountValues(source, QString::fromStdString(kXlsx.path));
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
