/*
 * Converts workbooks from a command line, without a window. Main parses the arguments and answers
 * help, version and bad usage itself; the rest goes to Convert, which surrounds one ConversionRun
 * with console versions of the window, file dialog, event pass and clipboard and starts it once
 * per workbook. The message sink and the window share one ProgressBar, so a message can wipe a bar
 * still on the line. Messages and the bar go to `err`, documents sent to standard output go to
 * `out`, and the return value is the exit code.
 */
#include "app/batch_front.h"

#include "app/numeric_field.h"
#include "common/number_text.h"
#include "dialogs/common_dialog.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

#ifndef TABULON_VERSION
#error "TABULON_VERSION (CMake's project version) is set by the build"
#endif

namespace tabulon::batch {

namespace {

void Write(QIODevice& device, const QString& text) { device.write(text.toUtf8()); }

// The bar drawn on standard error while a workbook is converted; it only
// redraws when the progress text changes, so a long table costs a redraw
// per percent, not per row.
class ProgressBar {
 public:
  ProgressBar(QIODevice& err, bool enabled) : err_(err), enabled_(enabled) {}

  // Forgetting the last text lets a new workbook draw its first percentage even when the previous
  // one ended on the same text.
  void Begin(const QString& name) {
    name_ = name;
    last_.clear();
  }
  void Show(const QString& percentText) {
    if (!enabled_ || percentText == last_) return;
    last_ = percentText;
    constexpr int kWidth = 30;
    // The number is read back from the text: "37%" loses its sign and gives 37, and text that is
    // no number gives 0. The clamp keeps both character counts below from going negative.
    const int percent = std::clamp(QStringView(percentText).chopped(percentText.endsWith(u'%') ? 1 : 0).toInt(), 0, 100);
    // Integer division rounds down: 37 percent gives 37 * 30 / 100 = 11 marks and 19 dots, so the
    // bar is full only at 100.
    const int filled = percent * kWidth / 100;
    // The carriage return goes back over the previous bar, and the closing escape sequence erases
    // what a longer text left behind. No line feed is written, so the bar stays on one line.
    Write(err_, u'\r' + name_ + QStringLiteral(" [") + QString(filled, u'#') + QString(kWidth - filled, u'.') +
                    QStringLiteral("] ") + percentText + QStringLiteral("\x1b[K"));
    drawn_ = true;
  }
  // last_ is kept, so after a message has wiped the bar it returns only with the next changed
  // percentage. Repeated calls write nothing.
  void Clear() {
    if (!drawn_) return;
    Write(err_, QStringLiteral("\r\x1b[K"));
    drawn_ = false;
  }

 private:
  QIODevice& err_;
  bool enabled_;
  // True only while a bar stands on the current line. It is never set when the bar is disabled, so
  // Clear then puts no escape sequences into a redirected `err`.
  bool drawn_ = false;
  QString name_;
  QString last_;
};

// Messages on standard error, each on its own line, after the name of what
// they concern.
class ConsoleSink final : public MessageSink {
 public:
  ConsoleSink(QIODevice& err, ProgressBar& bar) : err_(err), bar_(bar) {}
  // The prefix holds for each message until the next call, so Convert sets it before the steps
  // that may report something.
  void SetPrefix(const QString& prefix) { prefix_ = prefix; }
  void Show(const QString& text) override {
    bar_.Clear();
    QString line = text;
    line.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    Write(err_, prefix_ + line + u'\n');
  }

 private:
  QIODevice& err_;
  ProgressBar& bar_;
  QString prefix_;
};

class ConsoleOwner final : public DialogOwner {
 public:
  void SetEnabled(bool) override {}
  void SetFocus() override {}
};

// The window as the command sees it: the two settled field texts, the box
// always checked (the document is what the command is for), the progress
// text on the bar.
class ConsoleWindow final : public RunWindow {
 public:
  ConsoleWindow(QString cells, QString font, ProgressBar& bar)
      : cells_(std::move(cells)), font_(std::move(font)), bar_(bar) {}

  QString StartCaption() override { return caption_; }
  // Nothing displays the caption, but it tells this class whether a conversion is under way:
  // SetPercent compares it with the exact text "Отмена".
  void SetStartCaption(const QString& caption) override { caption_ = caption; }
  QString CellsText() override { return cells_; }
  QString FontText() override { return font_; }
  int SaveValue() override { return 1; }
  void SetFieldEnabled(Field, bool) override {}
  // Only while converting (the caption reads "Отмена"): the "0%" that ends a
  // run is no progress to draw.
  void SetPercent(const QString& text) override {
    if (caption_ == u"Отмена") bar_.Show(text);
  }
  DialogOwner& Owner() override { return owner_; }

 private:
  QString caption_ = QStringLiteral("Старт");
  QString cells_;
  QString font_;
  ProgressBar& bar_;
  ConsoleOwner owner_;
};

// The "dialog" that picks the workbook named on the command line.
class ChosenWorkbook final : public FileDialogBackend {
 public:
  std::optional<QString> GetOpenFileName(const OpenFileRequest&) override { return path; }
  std::optional<QString> path;
};

class NoEvents final : public EventPass {
 public:
  void ProcessPendingEvents() override {}
};

// Never called (the run is told not to copy); the command claims no clipboard.
class NoClipboard final : public Clipboard {
 public:
  void SetTable(const ClipboardPayload&) override {}
};

// A field text after the window's filter: the field starts with its
// default and is then set to what was typed, which runs the change handler
// (nested, as in the window) whenever the text differs.
QString Settled(const QString& initial, const QString& typed, QStringView label, MessageSink& sink,
                QChar separator) {
  PlainTextField field(initial);
  // Set after the initial text, so the default itself is not filtered here. The handler refers to
  // the local field, and both end with this call.
  field.SetChangeHandler([&] { NumberFieldChange(field, label, sink, separator); });
  field.SetText(typed);
  return field.Text();
}

std::optional<DocumentFormat> FormatNamed(const QString& name) {
  if (name == u"doc") return DocumentFormat::Doc;
  if (name == u"rtf") return DocumentFormat::Rtf;
  if (name == u"html") return DocumentFormat::Html;
  if (name == u"txt") return DocumentFormat::Text;
  return std::nullopt;
}

}  // namespace

// A single pass fills the options, and a repeated option keeps its last value. Checks that need
// the whole command line wait until after the loop, because --output or --format may stand before
// or after the workbooks. The first help, version or unknown option ends the parse, whatever
// follows it.
Parsed ParseArguments(const QStringList& arguments) {
  Parsed parsed;
  auto bad = [&](const QString& error) {
    parsed.kind = Parsed::Kind::BadUsage;
    parsed.error = error;
    return parsed;
  };
  Options& o = parsed.options;
  QString format = QStringLiteral("doc");
  // Tells "--output=" with nothing after it from no --output at all; Convert would take an empty
  // path for the latter.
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
    if (a == u"-h" || a == u"--help") {
      parsed.kind = Parsed::Kind::Help;
      return parsed;
    }
    if (a == u"--version") {
      parsed.kind = Parsed::Kind::Version;
      return parsed;
    }
    // The "-" of "--output -" does not reach this test, since the option takes it as its value.
    if (a == u"-") return bad(QStringLiteral("книгу нельзя прочитать из стандартного ввода; назовите файл"));
    // --name VALUE or --name=VALUE; a value may begin with "-" (--columns -7,
    // --output -), since the fields' filter and the output rule take it.
    const qsizetype eq = a.indexOf(u'=');
    // Only the first "=" splits, so "--output=a=b.rtf" names the path a=b.rtf.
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
  }

  const std::optional<DocumentFormat> chosen = FormatNamed(format);
  if (!chosen) return bad(QStringLiteral("неизвестный формат «%1»; допустимы doc, rtf, html и txt").arg(format));
  o.format = *chosen;
  if (o.workbooks.isEmpty()) return bad(QStringLiteral("не названа ни одна книга"));
  if (outputGiven && o.output.isEmpty()) return bad(QStringLiteral("после --output нужен путь"));
  if (outputGiven && o.workbooks.size() > 1)
    return bad(QStringLiteral("--output можно задать только для одной книги, а названо %1").arg(o.workbooks.size()));
  if (outputGiven && o.output != u"-") {
    // canonicalFilePath resolves symbolic links and "..", so the workbook is recognised by another
    // path to it as well. It is empty for a file that does not exist yet, and such a file cannot
    // be the workbook.
    const QString target = QFileInfo(o.output).canonicalFilePath();
    if (!target.isEmpty() && target == QFileInfo(o.workbooks.first()).canonicalFilePath())
      return bad(QStringLiteral("--output называет саму книгу; документ не записывается поверх книги"));
  }
  // The format defaults to doc, so "--output -" without --format is refused too.
  if (o.output == u"-" && o.format == DocumentFormat::Doc)
    return bad(QStringLiteral("документ .doc не выводится в стандартный вывод; выберите --format rtf, html или txt"));
  return parsed;
}

QString HelpText() {
  return QStringLiteral(
      "Использование: tabulon-convert [ПАРАМЕТРЫ] КНИГА…\n"
      "\n"
      "Переводит первый столбец активного листа каждой книги Excel (*.xls*) в таблицу\n"
      "документа, как кнопка «Старт» программы Tabulon: N столбцов значений и столбец\n"
      "меток, шрифт Times New Roman, запятые в числах заменены точками.\n"
      "\n"
      "Параметры:\n"
      "  --columns N      число столбцов значений (по умолчанию 20)\n"
      "  --font РАЗМЕР    размер шрифта в пунктах (по умолчанию 3)\n"
      "  --format ФОРМАТ  doc (Word 97–2003, по умолчанию), rtf, html или txt\n"
      "                   (текст с табуляциями между ячейками)\n"
      "  --output ПУТЬ    куда записать документ; только для одной книги;\n"
      "                   «-» выводит документ rtf, html или txt в стандартный вывод\n"
      "  -h, --help       показать эту справку\n"
      "  --version        показать название и версию программы\n"
      "\n"
      "Без --output документ ложится рядом с книгой. Формат doc: в имени книги каждое\n"
      "«.xls» заменяется на «.doc» (Опыт 1.xls → Опыт 1.doc, Книга1.xlsx → Книга1.docx),\n"
      "имя без «.xls» получает «.doc» в конце, так что книга никогда не перезаписывается.\n"
      "Форматы rtf, html и txt: последнее расширение «.xls…» заменяется на «.rtf»,\n"
      "«.html» или «.txt», к другому имени оно добавляется. Существующий документ\n"
      "заменяется; при неудачной записи прежний файл остаётся целым.\n"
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
      "2 — неверные параметры.\n");
}

// A failed workbook only changes the status and the loop goes on, so one failure among several
// gives kSomeFailed while the others are still tried.
int Convert(const Options& options, const QLocale& locale, QIODevice& out, QIODevice& err, bool progress) {
  ProgressBar bar(err, progress);
  ConsoleSink sink(err, bar);
  const QChar separator = DecimalSeparator(locale);

  sink.SetPrefix(QStringLiteral("--columns: "));
  const QString cells = Settled(QStringLiteral("20"), options.columns, u"Text_cells_Change", sink, separator);
  sink.SetPrefix(QStringLiteral("--font: "));
  const QString font = Settled(QStringLiteral("3"), options.font, u"Text_font_Change", sink, separator);

  ConsoleWindow window(cells, font, bar);
  ChosenWorkbook files;
  CommonDialog dialog(sink, files);
  NoEvents events;
  NoClipboard clipboard;
  RunOptions runOptions;
  runOptions.copyToClipboard = false;
  runOptions.finalMessage = false;
  runOptions.format = options.format;
  runOptions.standardOutput = &out;
  // "-" has to stay as it is, since absoluteFilePath would turn it into a file of that name in the
  // current folder.
  if (!options.output.isEmpty())
    runOptions.outputPath = options.output == u"-" ? options.output : QFileInfo(options.output).absoluteFilePath();
  ConversionRun run(window, sink, dialog, events, clipboard, locale, runOptions);

  int status = kAllConverted;
  for (const QString& workbook : options.workbooks) {
    // The run gets its workbook through the dialog, so the path has to be in place before
    // Command_start_Click.
    files.path = QFileInfo(workbook).absoluteFilePath();
    sink.SetPrefix(workbook + QStringLiteral(": "));
    bar.Begin(workbook);
    run.Command_start_Click();
    // On a terminal both streams share the screen, and the result line would otherwise be written
    // onto the bar.
    bar.Clear();
    // Command_start_Click returns nothing; LastEnd and SavedPath describe the run just made and
    // have to be read before the next start.
    if (run.LastEnd() != RunEnd::Completed) {
      status = kSomeFailed;
      continue;
    }
    if (run.SavedPath() == u"-") {
      // Standard output carries the document itself.
      Write(err, QStringLiteral("Преобразование завершено.\n"));
    } else {
      Write(out, QStringLiteral("Преобразование завершено.\nФайл сохранен в ") + run.SavedPath() +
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
