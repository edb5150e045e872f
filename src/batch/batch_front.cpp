#include "batch/batch_front.h"

#include "fields/numeric_field.h"
#include "common/number_text.h"
#include "dialogs/common_dialog.h"
#include "document/document_builder.h"
#include "document/document_formats.h"
#include "sheets/spreadsheet_source.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

#ifndef TABULON_VERSION
#error "TABULON_VERSION (CMake's project version) is set by the build"
#endif

namespace tabulon::batch {

using common::DecimalSeparator;
using common::MessageSink;

namespace {

void Write(QIODevice& device, const QString& text) { device.write(text.toUtf8()); }

// The bar drawn on standard error while a workbook is converted; it only
// redraws when the progress text changes, so a long table costs a redraw
// per percent, not per row.
class ProgressBar {
 public:
  ProgressBar(QIODevice& err, bool enabled) : err_(err), enabled_(enabled) {}

  void Begin(const QString& name) {
    name_ = name;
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

// Messages on standard error, each on its own line, after the name of what
// they concern.
class ConsoleSink final : public MessageSink {
 public:
  ConsoleSink(QIODevice& err, ProgressBar& bar, bool verbose) : err_(err), bar_(bar), verbose_(verbose) {}
  void SetPrefix(const QString& prefix) { prefix_ = prefix; }
  void Show(const QString& text) override {
    bar_.Clear();
    QString line = text;
    line.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    Write(err_, prefix_ + line + u'\n');
  }
  // With --verbose, the reader's own account of what it found follows the
  // message on a line of its own.
  void ShowFault(const QString& message, const common::Fault& fault) override {
    Show(message);
    if (verbose_ && !fault.detail().isEmpty()) Write(err_, prefix_ + QStringLiteral("подробности: ") + fault.detail() + u'\n');
  }

 private:
  QIODevice& err_;
  ProgressBar& bar_;
  bool verbose_;
  QString prefix_;
};

// The workbook named on the command line, as the conversion reads it.
class NamedWorkbook final : public run::WorkbookChoice {
 public:
  explicit NamedWorkbook(QString path) : path_(std::move(path)) {}
  QString FileName() override { return path_; }
  QString FileTitle() override { return dialogs::BareFileName(path_); }

 private:
  QString path_;
};

// The command lets no events through: it has no window and nothing that
// could ask it to stop between two rows.
class NoEvents final : public run::EventPass {
 public:
  void ProcessPendingEvents() override {}
};

// A field text after the window's filter: the field starts with its
// default and is then set to what was typed, which runs the change handler
// (nested, as in the window) whenever the text differs.
QString Settled(const QString& initial, const QString& typed, QStringView label, MessageSink& sink,
                QChar separator) {
  fields::PlainTextField field(initial);
  field.SetChangeHandler([&] { fields::NumberFieldChange(field, label, sink, separator); });
  field.SetText(typed);
  return field.Text();
}

// The formats that may go to standard output, as "rtf, html или txt".
QString StandardOutputWords() {
  QStringList words;
  for (const document::DocumentFormatInfo& f : document::DocumentFormats())
    if (f.toStandardOutput) words.append(f.word.toString());
  if (words.size() < 2) return words.join(QString());
  return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" или ") + words.last();
}

}  // namespace

Parsed ParseArguments(const QStringList& arguments) {
  Parsed parsed;
  auto bad = [&](const QString& error) {
    parsed.kind = Parsed::Kind::BadUsage;
    parsed.error = error;
    return parsed;
  };
  Options& o = parsed.options;
  QString format;
  bool formatGiven = false;
  bool outputGiven = false;
  bool onlyWorkbooks = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (onlyWorkbooks || !a.startsWith(u'-')) {
      o.workbooks.append(a);
      continue;
    }
    if (a == u"--") {
      onlyWorkbooks = true;
      continue;
    }
    if (a == u"-v" || a == u"--verbose") {
      o.verbose = true;
      continue;
    }
    if (a == u"-h" || a == u"--help") {
      parsed.kind = Parsed::Kind::Help;
      return parsed;
    }
    if (a == u"--version") {
      parsed.kind = Parsed::Kind::Version;
      return parsed;
    }
    if (a == u"-") return bad(QStringLiteral("книгу нельзя прочитать из стандартного ввода; назовите файл"));
    // --name VALUE or --name=VALUE; a value may begin with "-" (--columns -7,
    // --output -), since the fields' filter and the output rule take it.
    const qsizetype eq = a.indexOf(u'=');
    const QString name = eq < 0 ? a : a.left(eq);
    QString* target = nullptr;
    if (name == u"--columns") target = &o.columns;
    else if (name == u"--font") target = &o.font;
    else if (name == u"--format") target = &format;
    else if (name == u"--output") target = &o.output;
    if (target == nullptr) return bad(QStringLiteral("неизвестный параметр «%1»").arg(a));
    if (eq >= 0) {
      *target = a.mid(eq + 1);
    } else {
      if (i + 1 >= arguments.size()) return bad(QStringLiteral("после %1 нужно значение").arg(name));
      *target = arguments[++i];
    }
    if (target == &o.output) outputGiven = true;
    if (target == &format) formatGiven = true;
  }

  if (formatGiven) {
    o.format = document::FormatNamed(format);
    if (!o.format)
      return bad(QStringLiteral("неизвестный формат «%1»; допустимы %2").arg(format, document::FormatWords(u", ")));
  }
  if (o.workbooks.isEmpty()) return bad(QStringLiteral("не названа ни одна книга"));
  if (outputGiven && o.output.isEmpty()) return bad(QStringLiteral("после --output нужен путь"));
  if (outputGiven && o.workbooks.size() > 1)
    return bad(QStringLiteral("--output можно задать только для одной книги, а названо %1").arg(o.workbooks.size()));
  if (outputGiven && o.output != u"-") {
    const QString target = QFileInfo(o.output).canonicalFilePath();
    if (!target.isEmpty() && target == QFileInfo(o.workbooks.first()).canonicalFilePath())
      return bad(QStringLiteral("--output называет саму книгу; документ не записывается поверх книги"));
  }
  if (o.output == u"-" && !(o.format && document::FormatInfo(*o.format).toStandardOutput))
    return bad(QStringLiteral("в стандартный вывод выводится только текстовый документ; выберите --format %1")
                   .arg(StandardOutputWords()));
  return parsed;
}

QString HelpText() {
  QString formats;
  for (const document::DocumentFormatInfo& f : document::DocumentFormats())
    formats += QStringLiteral("  %1 %2\n").arg(f.word.toString().leftJustified(6), f.description.toString());
  return QStringLiteral(
             "Использование: tabulon-convert [ПАРАМЕТРЫ] КНИГА…\n"
             "\n"
             "Переводит первый столбец активного листа каждой книги (Excel: *.xls*, *.xlsb;\n"
             "OpenDocument: *.ods, *.ots, *.fods) в таблицу документа, как кнопка «Старт»\n"
             "программы Tabulon: N столбцов значений и столбец меток, шрифт Times New Roman,\n"
             "запятые в числах заменены точками.\n"
             "\n"
             "Параметры:\n"
             "  --columns N      число столбцов значений (по умолчанию 20)\n"
             "  --font РАЗМЕР    размер шрифта в пунктах (по умолчанию 3)\n"
             "  --format ФОРМАТ  формат документа: %1;\n"
             "                   без него формат выбирается по имени документа, как в окне\n"
             "  --output ПУТЬ    куда записать документ; только для одной книги;\n"
             "                   «-» выводит документ %2 в стандартный вывод\n"
             "  -v, --verbose    при ошибке чтения книги показать и то, что нашла программа\n"
             "                   чтения (техническое описание, по-английски)\n"
             "  -h, --help       показать эту справку\n"
             "  --version        показать название и версию программы\n"
             "\n"
             "Форматы:\n"
             "%3"
             "\n"
             "Без --output документ ложится рядом с книгой. Без --format в имени книги каждое\n"
             "«.xls» заменяется на «.doc» (Опыт 1.xls → Опыт 1.doc, Книга1.xlsx → Книга1.docx,\n"
             "Опыт.xlsm → Опыт.docm), расширение .ods, .ots или .fods — на «.odt»\n"
             "(Опыт.ods → Опыт.odt), к другому имени добавляется «.doc», так что книга\n"
             "никогда не перезаписывается; содержимое следует расширению документа: .docx и\n"
             ".docm — документ Word (Office Open XML), .odt — OpenDocument, иначе Word 97–2003.\n"
             "С --format последнее расширение книги заменяется расширением формата\n"
             "(--format doc: Опыт.xlsx → Опыт.doc), к другому имени оно добавляется.\n"
             "С --output без --format формат выбирается по расширению пути.\n"
             "Существующий документ заменяется; при неудачной записи прежний файл остаётся\n"
             "целым.\n"
             "\n"
             "Значения --columns и --font проходят тот же фильтр, что поля окна программы\n"
             "(«-7» даёт 7, «12abc» — 12, «0» — 1). Десятичный разделитель берётся из\n"
             "региональных настроек (LC_ALL, LC_NUMERIC, LANG).\n"
             "\n"
             "По каждой преобразованной книге в стандартный вывод выводятся строки\n"
             "«Преобразование завершено.» и «Файл сохранен в ПУТЬ.»; сообщения об ошибках\n"
             "идут в стандартный поток ошибок, там же полоса хода работы, если это терминал.\n"
             "С --output - стандартный вывод несёт только документ, а строка\n"
             "«Преобразование завершено.» идёт в поток ошибок.\n"
             "\n"
             "Код выхода: 0 — преобразованы все книги, 1 — хотя бы одна не преобразована,\n"
             "2 — неверные параметры.\n")
      .arg(document::FormatWords(u", "), StandardOutputWords(), formats);
}

int Convert(const Options& options, const QLocale& locale, QIODevice& out, QIODevice& err, bool progress) {
  ProgressBar bar(err, progress);
  ConsoleSink sink(err, bar, options.verbose);
  const QChar separator = DecimalSeparator(locale);

  sink.SetPrefix(QStringLiteral("--columns: "));
  const QString cells = Settled(QStringLiteral("20"), options.columns, u"Text_cells_Change", sink, separator);
  sink.SetPrefix(QStringLiteral("--font: "));
  const QString font = Settled(QStringLiteral("3"), options.font, u"Text_font_Change", sink, separator);

  run::Request request;
  request.cellsText = cells;
  request.fontText = font;
  request.save = true;  // the document is what the command is for
  request.format = options.format;
  request.standardOutput = &out;
  if (!options.output.isEmpty())
    request.outputPath = options.output == u"-" ? options.output : QFileInfo(options.output).absoluteFilePath();

  document::DocumentBuilder builder;
  sheets::SpreadsheetSource source(locale);
  NoEvents events;
  const run::StopRequests stop;

  int status = kAllConverted;
  for (const QString& workbook : options.workbooks) {
    NamedWorkbook named(QFileInfo(workbook).absoluteFilePath());
    sink.SetPrefix(workbook + QStringLiteral(": "));
    bar.Begin(workbook);
    run::Outcome outcome;
    // Failures are reported as the window's Start reports them: under its
    // label, with the step that had begun.
    const bool converted = common::TrapCompleted(sink, u"Command_start_Click", [&](common::Steps& at) {
      const run::Ports ports{builder, source, named, events, stop,
                             [&bar](const QString& percent) { bar.Show(percent); }, nullptr, nullptr};
      outcome = run::Convert(request, ports, locale, at);
    });
    // Nothing is kept between two workbooks.
    common::Steps quiet;
    builder.ShutDown(true, quiet);
    source.ShutDown();
    bar.Clear();
    if (!converted) {
      status = kSomeFailed;
      continue;
    }
    if (outcome.savedPath == u"-") {
      // Standard output carries the document itself.
      Write(err, QStringLiteral("Преобразование завершено.\n"));
    } else {
      Write(out, QStringLiteral("Преобразование завершено.\nФайл сохранен в ") + outcome.savedPath +
                     QStringLiteral(".\n"));
    }
  }
  return status;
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
      Write(err, QStringLiteral("tabulon-convert: ") + parsed.error +
                     QStringLiteral("\nСправка: tabulon-convert --help\n"));
      return kBadUsage;
    case Parsed::Kind::Convert:
      break;
  }
  return Convert(parsed.options, locale, out, err, progress);
}

}  // namespace tabulon::batch
