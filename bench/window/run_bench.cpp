// One whole Start action in-process, on a generated workbook: count, table,
// widths, copy and the .doc save, with stand-ins for the window.
#include "window/start_action.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <optional>

namespace tabulon::conversion {
namespace {

class NullOwner final : public window::DialogOwner {
 public:
  void SetEnabled(bool) override {}
  void SetFocus() override {}
};

class Window final : public window::RunWindow {
 public:
  QString StartCaption() override { return caption; }
  void SetStartCaption(const QString& c) override { caption = c; }
  QString CellsText() override { return QStringLiteral("20"); }
  QString FontText() override { return QStringLiteral("3"); }
  int SaveValue() override { return 1; }
  void SetFieldEnabled(Field, bool) override {}
  void SetPercent(const QString& text) override { percent = text; }
  window::DialogOwner& Owner() override { return owner; }
  QString caption = QStringLiteral("Старт");
  QString percent;
  NullOwner owner;
};

class Sink final : public common::MessageSink {
 public:
  void Show(const QString& text) override { last = text; }
  QString last;
};

class Files final : public window::FileDialogBackend {
 public:
  std::optional<QString> GetOpenFileName(const window::OpenFileRequest&) override { return path; }
  QString path;
};

class Events final : public conversion::EventPass {
 public:
  void ProcessPendingEvents() override { ++passes; }
  int passes = 0;
};

class Board final : public document::Clipboard {
 public:
  void SetTable(const document::ClipboardPayload& payload) override { bytes = payload.rtf.size() + payload.html.size(); }
  qsizetype bytes = 0;
};

// A workbook of `count` values, made once per size with python3-xlsxwriter.
QString Workbook(int count) {
  static QTemporaryDir dir;
  static std::map<int, QString> made;
  auto it = made.find(count);
  if (it != made.end()) return it->second;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("values%1.xlsx").arg(count));
  const QByteArray command = "/usr/bin/python3 '" TABULON_SOURCE_DIR "/bench/window/make_values.py' '" +
                             QFile::encodeName(path) + "' " + QByteArray::number(count);
  if (std::system(command.constData()) != 0) return {};
  return made[count] = path;
}

void BM_StartToSavedDocument(benchmark::State& state) {
  const QString path = Workbook(static_cast<int>(state.range(0)));
  if (path.isEmpty()) {
    state.SkipWithError("python3-xlsxwriter is not available");
    return;
  }
  Window window;
  Sink sink;
  Files files;
  files.path = path;
  window::CommonDialog dialog(sink, files);
  Events events;
  Board board;
  window::ConversionRun run(window, sink, dialog, events, board, QLocale(QLocale::Russian, QLocale::Russia));
  for (auto _ : state) {
    run.Command_start_Click();
    if (run.LastEnd() != window::RunEnd::Completed) {
      state.SkipWithError(sink.last.toStdString().c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["doc_bytes"] = static_cast<double>(QFileInfo(run.SavedPath()).size());
  state.counters["clipboard_bytes"] = static_cast<double>(board.bytes);
}
BENCHMARK(BM_StartToSavedDocument)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::conversion

BENCHMARK_MAIN();
