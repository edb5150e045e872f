// Print_To_Paper of a long Russian text into a PDF file: the cost per page
// should stay flat as the text grows.
#include "app/picture_box.h"
#include "app/qt_printer.h"
#include "window/common_dialog.h"
#include "window/text_printing.h"

#include <QDir>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace tabulon;

// Messages go to stderr, apart from the benchmark's results on stdout.
struct Silent final : common::MessageSink {
  void Show(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};
struct NoFiles final : window::FileDialogBackend {
  std::optional<QString> GetOpenFileName(const window::OpenFileRequest&) override { return std::nullopt; }
};
// Accepts at once and leaves the printer as it is, so no dialog holds up the timing.
struct Confirm final : app::PrintDialogRunner {
  bool Run(QPrinter&) override { return true; }
};

// Cycles through the six words; a line break replaces the space after every wordsPerLine-th word.
// With 2, i = 0 adds "таблица " and i = 1 adds "значение\r\n".
QString LongText(qsizetype length, int wordsPerLine) {
  const QStringList words = {QStringLiteral("таблица"), QStringLiteral("значение"), QStringLiteral("столбец"),
                             QStringLiteral("результатов"), QStringLiteral("диссертации"), QStringLiteral("книга")};
  QString text;
  for (int i = 0; text.size() < length; ++i)
    text += words[i % words.size()] + ((i + 1) % wordsPerLine == 0 ? QStringLiteral("\r\n") : QStringLiteral(" "));
  // The loop ends at or past length, so the last word or line break may be cut.
  text.truncate(length);
  return text;
}

void PrintToPdf(benchmark::State& state, int wordsPerLine) {
  const QString text = LongText(state.range(0), wordsPerLine);
  const QString pdf = QDir::temp().filePath(QStringLiteral("tabulon-print-bench.pdf"));
  Silent sink;
  NoFiles files;
  Confirm runner;
  app::QtPrinterBackend printers(runner);
  printers.UseFilePrinter(pdf);
  window::CommonDialog dialog(sink, files, &printers);
  app::PictureBox surface;
  // Only printing is timed: the text and the objects are made once, before the loop.
  for (auto _ : state) window::Print_To_Paper(dialog, text, surface, printers, sink);
  // Rounds up, so a part page counts as one. The flag multiplies by the iterations and divides by
  // the time, giving pages per second.
  state.counters["pages"] = benchmark::Counter(double((text.size() + window::kPageChars - 1) / window::kPageChars),
                                               benchmark::Counter::kIsIterationInvariantRate);
  QFile::remove(pdf);
}

// Long lines, every page on one sheet.
void BM_PrintProse(benchmark::State& state) { PrintToPdf(state, 40); }
// Short lines: each page goes on over several sheets.
void BM_PrintShortLines(benchmark::State& state) { PrintToPdf(state, 2); }

// Ten times the text: a flat cost per page shows as a similar "pages" rate for both sizes.
BENCHMARK(BM_PrintProse)->Arg(58000)->Arg(580000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintShortLines)->Arg(58000)->Arg(580000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QGuiApplication, which picks its platform plugin when constructed. A value
  // already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
