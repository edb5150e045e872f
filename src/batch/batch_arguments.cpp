// The batch command's arguments: the options checked as arguments, the
// format named from the table of document formats, and the --help text.
#include "batch/batch_front.h"

#include "common/number_text.h"
#include "conversion/conversion.h"
#include "document/document_formats.h"
#include "sheets/workbook_formats.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace tabulon::batch {

namespace {

// Compares code points because QChar::isDigit also accepts the digits of other scripts. FontValue
// relies on this range when it narrows a matched character to char.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// --columns: a whole number, kMinColumns … kMaxColumns, in ASCII digits only.
std::optional<int> ColumnsValue(const QString& text) {
  // The emptiness test is needed because all_of holds for an empty range. The digit test runs
  // before toInt, which would also take a sign or surrounding blanks: "+5" and " 20" are refused
  // here, while "007" passes and becomes 7.
  if (text.isEmpty() || !std::all_of(text.begin(), text.end(), IsAsciiDigit)) return std::nullopt;
  bool ok = false;
  const int value = text.toInt(&ok);  // not ok: beyond int, far beyond the range
  if (!ok || value < kMinColumns || value > kMaxColumns) return std::nullopt;
  return value;
}

// --font: digits with at most one point or comma, kMinFontPoints …
// kMaxFontPoints, under
// any locale (a script need not know the user's decimal separator).
std::optional<double> FontValue(const QString& text) {
  // The number is rebuilt with a point as its separator and then read by std::from_chars, which
  // ignores the locale. "10,5" and "10.5" both arrive there as "10.5".
  std::string ascii;
  ascii.reserve(static_cast<size_t>(text.size()));
  bool separator = false;
  bool digit = false;
  for (QChar c : text) {
    if (IsAsciiDigit(c)) {
      digit = true;
      ascii.push_back(static_cast<char>(c.unicode()));
    } else if ((c == u'.' || c == u',') && !separator) {
      // Only the first separator gets here. A second one fails the condition above and ends in the
      // refusal below, so "1.000,5" is rejected at its comma instead of being read as a grouped
      // number.
      separator = true;
      ascii.push_back('.');
    } else {
      return std::nullopt;
    }
  }
  // Refuses an empty text and a lone separator. Digits on one side of the separator are enough:
  // "5." and ".5" both go on to the parser, and the range decides.
  if (!digit) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // The end pointer must reach the end of the buffer, so a number is never accepted from only the
  // front of the text. A run of digits too long for a double comes back as an error code and is
  // refused too.
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
  // Both bounds are allowed values. Written as "not inside the range", the test would also turn
  // away a NaN, for which each comparison is false.
  if (!(value >= kMinFontPoints && value <= kMaxFontPoints)) return std::nullopt;
  return value;
}

// A value as a message quotes it: on one line and of a readable length,
// whatever was passed.
QString Quoted(const QString& value) {
  // Counted in QString's UTF-16 units. A value of exactly 40 is shown whole; one of 41 shows its
  // first 40 and an ellipsis.
  constexpr qsizetype kShown = 40;
  QString shown = value.left(kShown);
  for (QChar& c : shown) {
    // Line breaks and tabs fall in this range, so they turn into the replacement character and the
    // quoted value cannot split the message over several lines.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(0xFFFD);
  }
  // Tests the length of the value as passed, since the shown copy has already been cut.
  if (value.size() > kShown) shown += QChar(0x2026);
  return QStringLiteral("«") + shown + QStringLiteral("»");
}

// The formats that may go to standard output, as "rtf, html или txt".
QString StandardOutputWords() {
  QStringList words;
  for (const document::DocumentFormatInfo& f : document::DocumentFormats())
    if (f.toStandardOutput) words.append(f.word.toString());
  // With no word the result is empty and with one it is that word alone. The line below needs at
  // least two, as it splits off the last one.
  if (words.size() < 2) return words.join(QString());
  return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" или ") + words.last();
}

}  // namespace

// Works in two stages. The loop only sorts the arguments: flags are set, values are kept as raw
// text, workbooks are collected. The checks after it run in a fixed order and stop at the first
// failure, so one error is reported per call. Nothing is converted here, and no workbook's
// contents are read.
Parsed ParseArguments(const QStringList& arguments) {
  Parsed parsed;
  // Returns a copy of the result marked as bad usage, so a check can fail with a single return
  // statement. The options filled in so far stay in it, but Main reads only the error for this
  // kind.
  auto bad = [&](const QString& error) {
    parsed.kind = Parsed::Kind::BadUsage;
    parsed.error = error;
    return parsed;
  };
  Options& o = parsed.options;
  // The values as given, checked below; without the option, its default.
  QString columns = QString::number(o.columns);
  // Formatted without regard to the locale, so the default comes out as "3". Like the default for
  // --columns, it then passes the same check as a typed value.
  QString font = QString::number(o.font);
  QString format;
  QString column = QStringLiteral("A");
  QString sheet;
  // These flags tell an option given with an empty value from one not given at all. "--sheet=" is
  // an error, while leaving --sheet out means the active sheet; the string is empty in both cases.
  bool sheetGiven = false;
  bool formatGiven = false;
  bool outputGiven = false;
  bool captionGiven = false;
  bool onlyWorkbooks = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // Options and workbooks may be mixed in any order. An empty argument does not begin with "-",
    // so it counts as a workbook too.
    if (onlyWorkbooks || !a.startsWith(u'-')) {
      o.workbooks.append(a);
      continue;
    }
    // Only the first "--" is dropped. After it everything is a workbook, including names such as
    // "-1.xls" or a second "--".
    if (a == u"--") {
      onlyWorkbooks = true;
      continue;
    }
    if (a == u"-v" || a == u"--verbose") {
      o.verbose = true;
      continue;
    }
    if (a == u"--repeat-header") {
      o.repeatHeader = true;
      continue;
    }
    if (a == u"-q" || a == u"--quiet") {
      o.quiet = true;
      continue;
    }
    // Returns at once, so values collected earlier are never checked: "--columns abc --help" shows
    // the help. An unknown option standing before --help is still reported, because the loop meets
    // it first.
    if (a == u"-h" || a == u"--help") {
      parsed.kind = Parsed::Kind::Help;
      return parsed;
    }
    if (a == u"--version") {
      parsed.kind = Parsed::Kind::Version;
      return parsed;
    }
    // Reached only where an option or a workbook could stand. The "-" in "--output -" has been
    // consumed as a value by then, and one after "--" has already been taken as a file name.
    if (a == u"-") return bad(QStringLiteral("книгу нельзя прочитать из стандартного ввода; назовите файл"));
    // --name VALUE or --name=VALUE; a value may begin with "-" (--output -),
    // and --columns -3 is then refused as a value, not taken for an option.
    const qsizetype eq = a.indexOf(u'=');
    // Splits at the first "=", so the value may contain more of them: "--caption=a=b" gives the
    // caption "a=b".
    const QString name = eq < 0 ? a : a.left(eq);
    // Points at the string that receives the value. An option given twice simply overwrites it, so
    // the last one counts: "--columns 5 --columns 7" gives 7. The flags tested before this compare
    // the whole argument, so "--quiet=1" finds no target and is refused as unknown.
    QString* target = nullptr;
    if (name == u"--columns") target = &columns;
    else if (name == u"--font") target = &font;
    else if (name == u"--format") target = &format;
    else if (name == u"--output") target = &o.output;
    else if (name == u"--caption") target = &o.caption;
    else if (name == u"--column") target = &column;
    else if (name == u"--sheet") target = &sheet;
    if (target == nullptr) return bad(QStringLiteral("неизвестный параметр «%1»").arg(a));
    if (eq >= 0) {
      *target = a.mid(eq + 1);
    } else {
      // The next argument is taken whatever it looks like, and the index moves past it. In
      // "--columns --font 5" the value is "--font", which the check of --columns refuses later.
      if (i + 1 >= arguments.size()) return bad(QStringLiteral("после %1 нужно значение").arg(name));
      *target = arguments[++i];
    }
    if (target == &o.output) outputGiven = true;
    if (target == &format) formatGiven = true;
    if (target == &o.caption) captionGiven = true;
    if (target == &sheet) sheetGiven = true;
  }

  // The two numbers are checked as arguments, before any workbook is opened.
  if (const std::optional<int> n = ColumnsValue(columns)) {
    o.columns = *n;
  } else {
    return bad(QStringLiteral("--columns %1 не подходит: нужно целое число от %2 до %3")
                   .arg(Quoted(columns))
                   .arg(kMinColumns)
                   .arg(kMaxColumns));
  }
  if (const std::optional<double> size = FontValue(font)) {
    o.font = *size;
  } else {
    return bad(QStringLiteral("--font %1 не подходит: нужно число от %2 до %3, дробная часть через точку или запятую")
                   .arg(Quoted(font))
                   .arg(kMinFontPoints)
                   .arg(kMaxFontPoints));
  }
  // Letters and a number are both resolved by ColumnNamed; a text it gives no column for is a
  // usage error.
  if (const std::optional<int32_t> c = sheets::ColumnNamed(column)) {
    o.selection.column = *c;
  } else {
    return bad(QStringLiteral("--column %1 не подходит: нужны буквы столбца от A до %2 или его номер от 1 до %3")
                   .arg(Quoted(column), sheets::ColumnName(sheets::kSheetColumns))
                   .arg(sheets::kSheetColumns));
  }
  // Only emptiness can be judged here. Whether a sheet of that name or number exists depends on
  // each workbook, so the text is handed on as typed.
  if (sheetGiven && sheet.isEmpty())
    return bad(QStringLiteral("--sheet %1 не подходит: нужно имя листа или его номер с 1").arg(Quoted(sheet)));
  o.selection.sheet = sheet;
  if (formatGiven) {
    o.format = document::FormatNamed(format);
    if (!o.format)
      return bad(QStringLiteral("неизвестный формат «%1»; допустимы %2").arg(format, document::FormatWords(u", ")));
  }
  if (captionGiven && o.caption.isEmpty()) return bad(QStringLiteral("после --caption нужен текст подписи"));
  // Measures the caption as typed, with {name} and {n} still standing in it as placeholders.
  if (o.caption.size() > document::DocumentModel::kMaxCaption)
    return bad(QStringLiteral("--caption длиннее %1 знаков").arg(common::GroupedDigits(document::DocumentModel::kMaxCaption)));
  if (o.workbooks.isEmpty()) return bad(QStringLiteral("не названа ни одна книга"));
  if (outputGiven && o.output.isEmpty()) return bad(QStringLiteral("после --output нужен путь"));
  // One path cannot hold the documents of several workbooks. This also covers "--output -", and it
  // leaves a single workbook for the comparison below.
  if (outputGiven && o.workbooks.size() > 1)
    return bad(QStringLiteral("--output можно задать только для одной книги, а названо %1").arg(o.workbooks.size()));
  if (outputGiven && o.output != u"-") {
    // The canonical path has links and ".." resolved, so the workbook is recognised under another
    // spelling of its path. It is empty for a file that does not exist, hence the test for
    // emptiness: without it a new document and a missing workbook would compare as equal.
    const QString target = QFileInfo(o.output).canonicalFilePath();
    if (!target.isEmpty() && target == QFileInfo(o.workbooks.first()).canonicalFilePath())
      return bad(QStringLiteral("--output называет саму книгу; документ не записывается поверх книги"));
  }
  // Standard output has no file extension to choose a format by, so --format must be given. The
  // optional is tested first because it may be unset, and dereferencing it then would be invalid.
  if (o.output == u"-" && !(o.format && document::FormatInfo(*o.format).toStandardOutput))
    return bad(QStringLiteral("в стандартный вывод выводится только текстовый документ; выберите --format %1")
                   .arg(StandardOutputWords()));
  // The kind is still Convert, its initial value, since every other outcome has returned earlier.
  return parsed;
}

// Limits, defaults, format words and extensions are taken from the constants and tables in the
// code, so those parts of the help follow a change there. The prose and its examples are fixed
// text and have to be edited by hand.
QString HelpText() {
  QString formats;
  for (const document::DocumentFormatInfo& f : document::DocumentFormats())
    formats += QStringLiteral("  %1 %2\n").arg(f.word.toString().leftJustified(6), f.description.toString());
  // A fresh Options supplies the defaults shown, the same ones ParseArguments starts from.
  const Options defaults;
  // Filled separately with its own numbering, then inserted as %1 of the main text; %6 here is the
  // largest font size, there the first column count refused. It must end with the --font entry,
  // because the main text continues that entry on its next line.
  const QString numbers =
      QStringLiteral(
          "  --columns N      число столбцов значений, целое от %1 до %2 (по умолчанию %3);\n"
          "                   со столбцом меток это до %4 столбцов, больше Word не допускает\n"
          "  --font РАЗМЕР    размер шрифта в пунктах, от %5 до %6 (по умолчанию %7);\n")
          .arg(kMinColumns)
          .arg(kMaxColumns)
          .arg(defaults.columns)
          .arg(document::DocumentModel::kMaxColumns)
          .arg(kMinFontPoints)
          .arg(kMaxFontPoints)
          .arg(QString::number(defaults.font));
  // All nine values go in through one arg call, which does not search inserted text for further
  // placeholders. Their order must match %1 to %9. The "52%" in the progress example stays as it
  // is, since no digit follows its percent sign. The inserted lists %1, %4 and %5 stand without a
  // line break after them, so each must bring its own.
  return QStringLiteral(
             "Использование: tabulon-convert [ПАРАМЕТРЫ] КНИГА…\n"
             "\n"
             "Переводит первый столбец активного листа каждой книги (или столбец и лист,\n"
             "названные --column и --sheet) в таблицу документа, как кнопка «Старт»\n"
             "программы Tabulon: N столбцов значений и столбец меток, шрифт Times New Roman,\n"
             "запятые в числах заменены точками.\n"
             "\n"
             "Параметры:\n"
             "%1"
             "                   дробная часть через точку или запятую: 10.5 или 10,5\n"
             "  --format ФОРМАТ  формат документа: %2;\n"
             "                   без него формат выбирается по имени документа, как в окне\n"
             "  --output ПУТЬ    куда записать документ; только для одной книги;\n"
             "                   «-» выводит документ %3 в стандартный вывод\n"
             "  --caption ТЕКСТ  подпись над таблицей: абзац слева, без отступа, шрифтом\n"
             "                   таблицы; {name} в тексте — имя книги без расширения,\n"
             "                   {n} — её номер среди книг командной строки (1, 2, …):\n"
             "                   --caption \"Таблица А.{n} – {name}\" *.xlsx\n"
             "  --repeat-header  повторять строку заголовка таблицы в начале каждой\n"
             "                   страницы, на которую таблица переходит\n"
             "  --column СТОЛБЕЦ столбец листа: буквы от A до %7 в любом регистре или номер\n"
             "                   от 1 до %8 (по умолчанию A)\n"
             "  --sheet ЛИСТ     лист: его имя (регистр букв не важен) или номер с 1 по порядку\n"
             "                   листов книги, считая скрытые и листы диаграмм; число больше\n"
             "                   числа листов — имя листа (по умолчанию активный лист)\n"
             "  -v, --verbose    при ошибке показать и функцию, номер и шаг, и то, что нашла\n"
             "                   программа чтения (техническое описание, по-английски);\n"
             "                   о каждой преобразованной книге — строку «КНИГА → ДОКУМЕНТ»,\n"
             "                   как о единственной книге вызова и без этого параметра\n"
             "  -q, --quiet      выводить только ошибки, без полосы хода работы и итога\n"
             "  -h, --help       показать эту справку\n"
             "  --version        показать название и версию программы\n"
             "\n"
             "Форматы:\n"
             "%4"
             "\n"
             "Книги:\n"
             "%5"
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
             "целым. Документ, уже записанный в этом вызове (Серия.xls и Серия.xlsx\n"
             "с --format rtf, Серия.xls и Серия), второй раз не записывается: вторая книга\n"
             "считается не преобразованной.\n"
             "\n"
             "Другие значения --columns и --font («abc», «0», «-3», «%6», «2000»), --column\n"
             "(«A1», «0», «XFE»), пустое имя листа и пустая или длиннее %9 знаков\n"
             "подпись не принимаются: команда сразу завершается с кодом 2, не открывая ни\n"
             "одной книги. Если названного листа в книге нет, книга не преобразуется,\n"
             "а сообщение перечисляет её листы.\n"
             "\n"
             "О каждой книге, которую не удалось преобразовать, в стандартный поток ошибок\n"
             "выводится одна строка «tabulon-convert: КНИГА: сообщение». Там же, если это\n"
             "терминал, рисуется полоса хода работы со счётом книг («3/20 Опыт.xlsx [###…] 52%»).\n"
             "В конце в стандартный вывод выводится итог («20 книг: 19 преобразовано,\n"
             "1 с ошибкой»), а для одной книги — строка «КНИГА → ДОКУМЕНТ». С --output -\n"
             "стандартный вывод несёт только документ, а эта строка идёт в поток ошибок.\n"
             "\n"
             "Код выхода: 0 — преобразованы все книги, 1 — хотя бы одна не преобразована,\n"
             "2 — неверные параметры.\n")
      .arg(numbers, document::FormatWords(u", "), StandardOutputWords(), formats, sheets::WorkbookExtensionLines(),
           QString::number(kMaxColumns + 1), sheets::ColumnName(sheets::kSheetColumns),
           QString::number(sheets::kSheetColumns), common::GroupedDigits(document::DocumentModel::kMaxCaption));
}

}  // namespace tabulon::batch
