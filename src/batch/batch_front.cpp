#include "batch/batch_front.h"

#include "common/number_text.h"
#include "conversion/steps.h"
#include "document/document_builder.h"
#include "sheets/spreadsheet_source.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#ifndef TABULON_VERSION
#error "TABULON_VERSION (CMake's project version) is set by the build"
#endif

namespace tabulon::batch {

using common::DecimalSeparator;
using common::MessageSink;

namespace {

void Write(QIODevice& device, const QString& text) { device.write(text.toUtf8()); }

// The bar drawn on standard error while a workbook is converted, after the
// overall count ("3/20 Опыт.xlsx [####…] 52%"); it only redraws when the
// progress text changes, so a long table costs a redraw per percent, not per
// row.
class ProgressBar {
 public:
  ProgressBar(QIODevice& err, bool enabled) : err_(err), enabled_(enabled) {}

  void Begin(const QString& name, qsizetype number, qsizetype total) {
    name_ = QStringLiteral("%1/%2 ").arg(number).arg(total) + name;
    last_.clear();
  }
  void Show(const QString& percentText) {
    if (!enabled_ || percentText == last_) return;
    last_ = percentText;
    constexpr int kWidth = 30;
    const int percent = std::clamp(QStringView(percentText).chopped(percentText.endsWith(u'%') ? 1 : 0).toInt(), 0, 100);
    const int filled = percent * kWidth / 100;
    Write(err_, u'\r' + name_ + QStringLiteral(" [") + QString(filled, u'#') + QString(kWidth - filled, u'.') +
                    QStringLiteral("] ") + percentText + QStringLiteral("\x1b[K"));
    drawn_ = true;
  }
  void Clear() {
    if (!drawn_) return;
    Write(err_, QStringLiteral("\r\x1b[K"));
    drawn_ = false;
  }

 private:
  QIODevice& err_;
  bool enabled_;
  bool drawn_ = false;
  QString name_;
  QString last_;
};

// A text on one line: a message's line breaks (and any other control
// character, a file name may hold one) become blanks.
QString OneLine(const QString& text) {
  QString line = common::WithLfLineBreaks(text);
  for (QChar& c : line) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
  }
  return line;
}

// Failures on standard error, one line each, "tabulon-convert: ФАЙЛ: " and
// the Russian message of the fault; the routine, its number and step are the
// window's and stay out of it unless asked for.
class ConsoleSink final : public MessageSink {
 public:
  ConsoleSink(QIODevice& err, ProgressBar& bar, bool verbose) : err_(err), bar_(bar), verbose_(verbose) {}
  void SetWorkbook(const QString& workbook) { prefix_ = QStringLiteral("tabulon-convert: ") + workbook + QStringLiteral(": "); }
  void Show(const QString& text) override { Line(text); }
  // With --verbose, the whole message as the window shows it (routine,
  // number, step) and the reader's own account of what it found follow on
  // lines of their own.
  void ShowFault(const QString& message, const common::Fault& fault) override {
    Line(fault.description().isEmpty() ? message : fault.description());
    if (!verbose_) return;
    Line(message);
    if (!fault.detail().isEmpty()) Line(QStringLiteral("подробности: ") + fault.detail());
  }

 private:
  void Line(const QString& text) {
    bar_.Clear();
    Write(err_, prefix_ + OneLine(text) + u'\n');
  }

  QIODevice& err_;
  ProgressBar& bar_;
  bool verbose_;
  QString prefix_;
};

// The command lets no events through: it has no window and nothing that
// could ask it to stop between two rows.
class NoEvents final : public conversion::EventPass {
 public:
  void ProcessPendingEvents() override {}
};

// A path as the file system resolves it, links followed: the file itself
// when it exists, else its folder resolved and the name added (the document
// not written yet), else the absolute path.
QString ResolvedPath(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) return info.canonicalFilePath();
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) return QDir::cleanPath(info.absoluteFilePath());
  return QDir(folder).filePath(info.fileName());
}

}  // namespace

QString SummaryLine(int workbooks, int failed) {
  const int converted = workbooks - failed;
  QString line = QStringLiteral("%1 %2: %3 %4")
                     .arg(workbooks)
                     .arg(common::RussianPlural(workbooks, u"книга", u"книги", u"книг"))
                     .arg(converted)
                     .arg(common::RussianPlural(converted, u"преобразована", u"преобразованы", u"преобразовано"));
  if (failed > 0)
    line += QStringLiteral(", %1 %2").arg(failed).arg(common::RussianPlural(failed, u"с ошибкой", u"с ошибками", u"с ошибками"));
  return line;
}

int ConvertWorkbooks(const Options& options, const QLocale& locale, QIODevice& out, QIODevice& err, bool progress) {
  ProgressBar bar(err, progress && !options.quiet);
  ConsoleSink sink(err, bar, options.verbose);
  const QChar separator = DecimalSeparator(locale);

  conversion::Request request;
  // The numbers as the conversion reads them back: in the locale's number
  // layout, with its decimal separator.
  request.cellsText = QString::number(options.columns);
  request.fontText = common::NumberToText(options.font, separator);
  request.save = true;  // the document is what the command is for
  request.format = options.format;
  request.caption = options.caption;
  request.repeatHeader = options.repeatHeader;
  request.standardOutput = &out;
  request.selection = options.selection;
  if (!options.output.isEmpty())
    request.outputPath = options.output == u"-" ? options.output : QFileInfo(options.output).absoluteFilePath();

  document::DocumentBuilder builder;
  sheets::SpreadsheetSource source(locale);
  NoEvents events;
  const conversion::StopRequests stop;

  // The documents written in this call, by resolved path, with the workbook
  // each came from: a second workbook with the same document (Серия.xls and
  // Серия.xlsx as rtf, Серия.xls and Серия as doc) would replace the first.
  QHash<QString, QString> written;
  int failed = 0;
  const qsizetype total = options.workbooks.size();
  for (qsizetype number = 1; number <= total; ++number) {
    const QString& workbook = options.workbooks[number - 1];
    request.workbookNumber = static_cast<int>(number);  // {n} of the caption
    conversion::NamedWorkbook named(QFileInfo(workbook).absoluteFilePath());
    sink.SetWorkbook(workbook);
    const QString target = conversion::DocumentPath(request, named);
    const QString resolved = target == u"-" ? QString() : ResolvedPath(target);
    if (const auto earlier = written.constFind(resolved); !resolved.isEmpty() && earlier != written.constEnd()) {
      sink.Show(QStringLiteral("документ «%1» уже записан из книги «%2»; эта книга не преобразована, чтобы не заменить его")
                    .arg(target, *earlier));
      ++failed;
      continue;
    }
    bar.Begin(workbook, number, total);
    conversion::Outcome outcome;
    // Failures are reported as the window's Start reports them: under its
    // label, with the step that had begun.
    const bool converted = common::TrapCompleted(sink, conversion::kStartLabel, [&](common::Steps& at) {
      const conversion::Ports ports{builder, source, named, events, stop,
                             [&bar](const QString& percent) { bar.Show(percent); }, nullptr, nullptr};
      outcome = conversion::Convert(request, ports, locale, at);
    });
    // Nothing is kept between two workbooks.
    builder.ShutDown(true);
    source.ShutDown();
    bar.Clear();
    if (!converted) {
      ++failed;
      continue;
    }
    if (!resolved.isEmpty()) {
      // Both before and after the write: a link replaced by the written
      // file resolves differently afterwards.
      written.insert(resolved, workbook);
      written.insert(ResolvedPath(outcome.savedPath), workbook);
    }
    // The document it became: for the only workbook of a call, and for each
    // with --verbose. Standard output carries the document alone with
    // --output -.
    if (!options.quiet && (total == 1 || options.verbose)) {
      if (outcome.savedPath == u"-") Write(err, workbook + QStringLiteral(" → стандартный вывод\n"));
      else Write(out, workbook + QStringLiteral(" → ") + outcome.savedPath + u'\n');
    }
  }
  // One workbook needs no count: its failure or its document said it all.
  if (!options.quiet && total > 1) Write(out, SummaryLine(int(total), failed) + u'\n');
  return failed == 0 ? kAllConverted : kSomeFailed;
}

int Main(const QStringList& arguments, const QLocale& locale, QIODevice& out, QIODevice& err, bool progress) {
  const Parsed parsed = ParseArguments(arguments);
  switch (parsed.kind) {
    case Parsed::Kind::Help:
      Write(out, HelpText());
      return kAllConverted;
    case Parsed::Kind::Version:
      Write(out, QStringLiteral("tabulon-convert " TABULON_VERSION "\n"));
      return kAllConverted;
    case Parsed::Kind::BadUsage:
      // One line, so that a script's log shows the whole reason.
      Write(err, QStringLiteral("tabulon-convert: ") + parsed.error +
                     QStringLiteral(" (справка: tabulon-convert --help)\n"));
      return kBadUsage;
    case Parsed::Kind::Convert:
      break;
  }
  return ConvertWorkbooks(parsed.options, locale, out, err, progress);
}

}  // namespace tabulon::batch
