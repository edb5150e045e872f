// One whole Start action in process, on a generated workbook of 1,048,576
// values, with stand-ins for the window, paired with the batch command's
// .doc of the same workbook (A B A B …, medians): Start to the final message
// with and without the .doc save, the resident memory right after a Start
// (the table held for the clipboard), and the time a client waits the first
// time it asks for each clipboard flavour.
#include "batch/batch_front.h"
#include "document/clipboard/forms.h"
#include "window/start_action.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tabulon::conversion {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// VmRSS of this process, in MB.
double ResidentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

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
  int SaveValue() override { return save; }
  void SetFieldEnabled(Field, bool) override {}
  void SetPercent(const QString& text) override { percent = text; }
  window::DialogOwner& Owner() override { return owner; }
  QString caption = QStringLiteral("Старт");
  QString percent;
  int save = 0;
  NullOwner owner;
};

// Notes when the final message came up.
class Sink final : public common::MessageSink {
 public:
  void Show(const QString& text) override {
    shown = Clock::now();
    last = text;
  }
  QString last;
  Clock::time_point shown;
};

class Files final : public window::FileDialogBackend {
 public:
  std::optional<QString> GetOpenFileName(const window::OpenFileRequest&) override { return path; }
  QString path;
};

class Events final : public conversion::EventPass {
 public:
  void ProcessPendingEvents() override {}
};

// The clipboard: it holds the table's forms, as the system clipboard does,
// and asks for none.
class Board final : public document::Clipboard {
 public:
  void SetTable(std::shared_ptr<document::TableForms> f) override { forms = std::move(f); }
  std::shared_ptr<document::TableForms> forms;
};

struct Asked {
  const char* counter;
  document::ClipboardForm form;
};
constexpr Asked kAsked[] = {{"ask_text_s", document::ClipboardForm::Text},
                            {"ask_package_s", document::ClipboardForm::OfficePackage},
                            {"ask_rtf_s", document::ClipboardForm::Rtf},
                            {"ask_html_s", document::ClipboardForm::Html}};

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

void BM_StartPairedWithBatchDoc(benchmark::State& state) {
  const QString path = Workbook(static_cast<int>(state.range(0)));
  if (path.isEmpty()) {
    state.SkipWithError("python3-xlsxwriter is not available");
    return;
  }
  const QLocale locale(QLocale::Russian, QLocale::Russia);
  Window window;
  Sink sink;
  Files files;
  files.path = path;
  window::CommonDialog dialog(sink, files);
  Events events;
  Board board;
  window::ConversionRun run(window, sink, dialog, events, board, locale);

  batch::Options batchOptions;
  batchOptions.format = document::DocumentFormat::Doc;
  batchOptions.output = QFileInfo(path).dir().filePath(QStringLiteral("batch.doc"));
  batchOptions.workbooks = QStringList{path};

  // One Start; the seconds to its final message, or a negative number.
  auto start = [&](int save) {
    window.save = save;
    const Clock::time_point clicked = Clock::now();
    run.Command_start_Click();
    if (run.LastEnd() != window::RunEnd::Completed) return -1.0;
    return Seconds(clicked, sink.shown);
  };

  std::vector<double> batchDoc, startOnly, startDoc, resident;
  std::map<const char*, std::vector<double>> asked;
  std::map<const char*, double> askedBytes;
  for (auto _ : state) {
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const Clock::time_point begun = Clock::now();
    if (batch::ConvertWorkbooks(batchOptions, locale, out, err, false) != batch::kAllConverted) {
      state.SkipWithError(err.data().constData());
      return;
    }
    batchDoc.push_back(Seconds(begun, Clock::now()));
    const double withDoc = start(1);
    const double alone = start(0);
    if (withDoc < 0 || alone < 0) {
      state.SkipWithError(sink.last.toStdString().c_str());
      return;
    }
    startDoc.push_back(withDoc);
    startOnly.push_back(alone);
    resident.push_back(ResidentMegabytes());
    // A client asking for one flavour for the first time waits this long.
    for (const Asked& a : kAsked) {
      const Clock::time_point t = Clock::now();
      const QByteArray bytes = board.forms->Form(a.form);
      asked[a.counter].push_back(Seconds(t, Clock::now()));
      askedBytes[a.counter] += static_cast<double>(bytes.size());
    }
  }
  const double batch = Median(batchDoc);
  state.counters["batch_doc_s"] = batch;
  state.counters["start_s"] = Median(startOnly);
  state.counters["start_doc_s"] = Median(startDoc);
  state.counters["start_per_batch"] = Median(startOnly) / batch;
  state.counters["start_doc_per_batch"] = Median(startDoc) / batch;
  state.counters["rss_after_start_MB"] = Median(resident);
  for (const Asked& a : kAsked) {
    state.counters[a.counter] = Median(asked[a.counter]);
    state.counters[std::string(a.counter).replace(std::string(a.counter).size() - 1, 1, "MB")] =
        askedBytes[a.counter] / static_cast<double>(asked[a.counter].size()) / 1e6;
  }
}
BENCHMARK(BM_StartPairedWithBatchDoc)->Arg(1048576)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulon::conversion

BENCHMARK_MAIN();
