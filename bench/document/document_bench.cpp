// The largest table the run makes: 1,048,576 values in 20 value columns
// (52,429 data rows + the header row, 21 columns), label column and header
// row bold, written as .doc, .docx, .odt, RTF, HTML and LaTeX.
#include "document/doc/writer.h"
#include "document/document_model.h"
#include "document/docx/writer.h"
#include "document/odt/writer.h"
#include "document/clipboard/forms.h"
#include "document/clipboard/writer.h"
#include "document/document_builder.h"
#include "document/tex/writer.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

namespace {

using namespace tabulon;

constexpr int kValues = 1048576;
constexpr int kN = 20;
constexpr int kDataRows = (kValues + kN - 1) / kN;  // 52,429

void Build(document::DocumentBuilder& b) {
  b.StartDocument();
  b.PreparePage(3.0f);
  b.AddTable(kDataRows + 1, kN + 1);
  for (int c = 2; c <= kN + 1; ++c) {
    b.SetCellBold(1, c);
    b.SetCellText(1, c, QStringLiteral(" ") + QString::number(c - 1));
  }
  QString value = QStringLiteral("0.123456");
  for (int r = 2; r <= kDataRows + 1; ++r) {
    b.SetCellText(r, 1, QString::number((r - 2) * kN));
    b.SetCellBold(r, 1);
    for (int c = 2; c <= kN + 1; ++c) {
      const int index = (r - 2) * kN + c - 1;
      value[7] = QChar(u'0' + index % 10);
      value[6] = QChar(u'0' + index / 10 % 10);
      b.SetCellText(r, c, index <= kValues ? value : QString());
    }
  }
  b.SetColumnWidths(kN + 1, 0.8000000000000002);
}

document::DocumentBuilder& Table() {
  static document::DocumentBuilder builder;
  static const bool built = (Build(builder), true);
  static_cast<void>(built);
  return builder;
}

void BM_BuildModel(benchmark::State& state) {
  for (auto _ : state) {
    document::DocumentBuilder b;
    Build(b);
    benchmark::DoNotOptimize(b.model());
  }
}
BENCHMARK(BM_BuildModel)->Unit(benchmark::kMillisecond);

void BM_Doc(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    const document::DocBytes bytes = document::EncodeDoc(m);
    benchmark::DoNotOptimize(bytes.data());
    state.counters["MB"] = double(bytes.size()) / 1e6;
  }
}
BENCHMARK(BM_Doc)->Unit(benchmark::kMillisecond);

// The zip-packaged formats, made in memory like the .doc above (XML made,
// deflated and packed in one pass); "XML_MB" is the size of the main part
// before deflation.
void BM_Docx(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    const QByteArray bytes = document::EncodeDocx(m, false);
    benchmark::DoNotOptimize(bytes.data());
    state.counters["MB"] = double(bytes.size()) / 1e6;
  }
}
BENCHMARK(BM_Docx)->Unit(benchmark::kMillisecond);

void BM_Odt(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    const QByteArray bytes = document::EncodeOdt(m);
    benchmark::DoNotOptimize(bytes.data());
    state.counters["MB"] = double(bytes.size()) / 1e6;
  }
}
BENCHMARK(BM_Odt)->Unit(benchmark::kMillisecond);

// The same three saved to a file (temporary file, rename), as a user's save
// makes them.
void BM_SaveDoc(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.doc"));
  for (auto _ : state) Table().SaveAsDoc(path);
}
BENCHMARK(BM_SaveDoc)->Unit(benchmark::kMillisecond);

void BM_SaveDocx(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.docx"));
  for (auto _ : state) document::SaveAsDocx(*Table().model(), path, false);
}
BENCHMARK(BM_SaveDocx)->Unit(benchmark::kMillisecond);

void BM_SaveOdt(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.odt"));
  for (auto _ : state) document::SaveAsOdt(*Table().model(), path);
}
BENCHMARK(BM_SaveOdt)->Unit(benchmark::kMillisecond);

void BM_Rtf(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    const QByteArray rtf = document::WriteRtf(m);
    benchmark::DoNotOptimize(rtf.data());
    state.counters["MB"] = double(rtf.size()) / 1e6;
  }
}
BENCHMARK(BM_Rtf)->Unit(benchmark::kMillisecond);

void BM_Html(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    const QByteArray html = document::WriteHtml(m);
    benchmark::DoNotOptimize(html.data());
    state.counters["MB"] = double(html.size()) / 1e6;
  }
}
BENCHMARK(BM_Html)->Unit(benchmark::kMillisecond);

void BM_Tex(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    const QByteArray tex = document::WriteTex(m);
    benchmark::DoNotOptimize(tex.data());
    state.counters["MB"] = double(tex.size()) / 1e6;
  }
}
BENCHMARK(BM_Tex)->Unit(benchmark::kMillisecond);

void BM_Text(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    const QString text = document::WriteText(m);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond);

// .doc, RTF and HTML one after the other, as a save after a copy makes them.
void BM_DocRtfHtml(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    {
      const document::DocBytes bytes = document::EncodeDoc(m);
      benchmark::DoNotOptimize(bytes.data());
    }
    {
      const QByteArray rtf = document::WriteRtf(m);
      benchmark::DoNotOptimize(rtf.data());
    }
    {
      const QByteArray html = document::WriteHtml(m);
      benchmark::DoNotOptimize(html.data());
    }
  }
}
BENCHMARK(BM_DocRtfHtml)->Unit(benchmark::kMillisecond);

// What CopyDocument hands to the clipboard: all three forms at once.
void BM_Payload(benchmark::State& state) {
  for (auto _ : state) {
    const document::ClipboardPayload p = Table().Payload();
    benchmark::DoNotOptimize(p.rtf.data());
  }
}
BENCHMARK(BM_Payload)->Unit(benchmark::kMillisecond);

// The package LibreOffice pastes from the clipboard.
void BM_ClipboardPackage(benchmark::State& state) {
  const document::DocumentModel& m = *Table().model();
  for (auto _ : state) {
    const QByteArray package = document::EncodeOdt(m, document::kMaxOdtRowsPerTable, document::OdtUse::Clipboard);
    benchmark::DoNotOptimize(package.data());
    state.counters["MB"] = double(package.size()) / 1e6;
  }
}
BENCHMARK(BM_ClipboardPackage)->Unit(benchmark::kMillisecond);

// The slowest a client's first request can be: every form of a table whose
// cells hold all the text the builder takes (DocumentModel::kMaxTableText),
// in Cyrillic, which grows the most in RTF. A form is made while the client
// waits (LibreOffice's X11 backend gives up after about 2 s).
document::DocumentBuilder& FullTextTable() {
  static document::DocumentBuilder builder;
  static const bool built = [] {
    builder.StartDocument();
    builder.PreparePage(3.0f);
    builder.AddTable(kDataRows + 1, kN + 1);
    const auto perCell = static_cast<int>(document::DocumentModel::kMaxTableText / (int64_t{kDataRows + 1} * (kN + 1)));
    const QString text(perCell, QChar(u'ж'));
    for (int r = 1; r <= kDataRows + 1; ++r)
      for (int c = 1; c <= kN + 1; ++c) builder.SetCellText(r, c, text);
    builder.SetColumnWidths(kN + 1, 0.8000000000000002);
    return true;
  }();
  static_cast<void>(built);
  return builder;
}

void BM_FormAtTheTextBudget(benchmark::State& state) {
  const auto form = static_cast<document::ClipboardForm>(state.range(0));
  const document::DocumentModel& m = *FullTextTable().model();
  for (auto _ : state) {
    const QByteArray bytes = document::MakeClipboardForm(m, form);
    benchmark::DoNotOptimize(bytes.data());
    state.counters["MB"] = double(bytes.size()) / 1e6;
  }
}
BENCHMARK(BM_FormAtTheTextBudget)
    ->ArgName("form")
    ->Arg(static_cast<int>(document::ClipboardForm::Text))
    ->Arg(static_cast<int>(document::ClipboardForm::OfficePackage))
    ->Arg(static_cast<int>(document::ClipboardForm::Rtf))
    ->Arg(static_cast<int>(document::ClipboardForm::Html))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
