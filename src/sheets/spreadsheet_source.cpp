/*
 * Opens a workbook, keeps one column of it and answers for its cells row by row. OpenWorkbook
 * reads the first bytes, lets OpenWorkbookFile choose a reader and fills the column's store from
 * row 1; the cell methods then go through Lookup, which has the reader fill the store again when
 * it does not hold the row. Text cells are converted here and other cells go to the CellRenderer.
 * The readers' WorkbookError and MissingSheet become faults with Russian messages, and cells can
 * be read only while the state is Open.
 */
#include "sheets/spreadsheet_source.h"

#include "common/number_text.h"

#include "sheets/cell_renderer.h"
#include "sheets/opened_sheet.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"
#include "sheets/workbook_formats.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstring>

namespace tabulon::sheets {

using common::AsOperation;
using common::Fault;
using common::GroupedDigits;
namespace err = common::err;

// Everything that belongs to one opened column, so that dropping this object releases the reader,
// the store and the text cache together. The reader and the renderer are set only after the sheet
// has been opened.
class WorkbookColumn {
 public:
  WorkbookColumn(QString fileName, const QLocale& locale, int32_t column)
      : fileName(std::move(fileName)), locale(locale), column(column) {}
  QString fileName;
  QLocale locale;
  int32_t column;
  ColumnStore store;
  std::unique_ptr<SheetReader> reader;
  std::unique_ptr<CellRenderer> renderer;
  // The last text handed out: a shared string met again costs no conversion.
  uint64_t lastOffset = UINT64_MAX;
  uint32_t lastLength = 0;
  QString lastText;
};

namespace {

// Where in the column a problem is: "в ячейке A17", or "в столбце A есть"
// when the reader could not tell the row.
QString Where(const WorkbookError& error, int32_t column) {
  return error.row() > 0 ? QStringLiteral("в ячейке %1").arg(CellName(column, error.row()))
                         : QStringLiteral("в столбце %1 есть").arg(ColumnName(column));
}

// A workbook with more of something than a real one holds.
QString TooMuch(const QString& name, const QString& what) {
  return QStringLiteral("Книга «%1» повреждена или слишком велика: %2").arg(name, what);
}

// The switch has no default, so a compiler that checks enums can point out a Problem added without
// a message. The TooMany limits are printed from the budget constants and follow them when they
// change; the 32 767 of LongText is written out and has to be kept equal to kMaxCellUnits by hand.
QString ProblemText(const WorkbookError& error, const QString& name, int32_t column) {
  switch (error.problem()) {
    case Problem::NotWorkbook:
      return QStringLiteral("Файл «%1» не является электронной таблицей (книгой Excel или OpenDocument) или повреждён")
          .arg(name);
    case Problem::Corrupt: return QStringLiteral("Книга «%1» повреждена и не может быть прочитана").arg(name);
    case Problem::CutOff:
      return QStringLiteral("Книга «%1» повреждена: файл обрывается раньше конца книги").arg(name);
    case Problem::TooLarge:
      return QStringLiteral("Книга «%1» повреждена или слишком велика: её части превышают допустимый размер")
          .arg(name);
    case Problem::OldBiff:
      return QStringLiteral("Книга «%1» сохранена в формате Excel 2.x–4.0, который не поддерживается; "
                            "сохраните её в формате Excel 97–2003 (.xls) или .xlsx")
          .arg(name);
    case Problem::Html:
      return QStringLiteral("Файл «%1» — веб-страница (HTML) с расширением книги Excel; такой формат не "
                            "поддерживается, сохраните её в Excel как книгу .xls или .xlsx")
          .arg(name);
    case Problem::XmlSpreadsheet:
      return QStringLiteral("Файл «%1» — таблица XML с расширением книги Excel; такой формат не "
                            "поддерживается, сохраните её в Excel как книгу .xls или .xlsx")
          .arg(name);
    case Problem::Password: return QStringLiteral("Книга «%1» защищена паролем").arg(name);
    case Problem::EncryptedOds:
      return QStringLiteral("Таблица OpenDocument «%1» зашифрована паролем и не может быть прочитана; "
                            "сохраните её в LibreOffice Calc без пароля")
          .arg(name);
    case Problem::LongText:
      return QStringLiteral("Книга «%1» не может быть прочитана: %2 текст длиннее 32 767 знаков (больше, чем "
                            "вмещает ячейка)")
          .arg(name, Where(error, column));
    case Problem::HugeNumber:
      return QStringLiteral("Книга «%1» повреждена: %2 число, большее по модулю, чем может хранить ячейка")
          .arg(name, Where(error, column));
    case Problem::TooManyParts:
      return TooMuch(name, QStringLiteral("в ней больше %1 частей").arg(GroupedDigits(kMaxParts)));
    case Problem::TooManySheets: return TooMuch(name, QStringLiteral("в ней больше %1 листов").arg(GroupedDigits(kMaxSheets)));
    case Problem::TooManyRelationships:
      return TooMuch(name, QStringLiteral("в ней больше %1 связей между частями").arg(GroupedDigits(kMaxRelationships)));
    case Problem::TooManyCellFormats:
      return TooMuch(name, QStringLiteral("в ней больше %1 форматов ячеек").arg(GroupedDigits(kMaxCellFormats)));
    case Problem::TooManyNumberFormats:
      return TooMuch(name, QStringLiteral("в ней больше %1 числовых форматов").arg(GroupedDigits(kMaxNumberFormats)));
    case Problem::TooManyStrings:
      return TooMuch(name, QStringLiteral("в её таблице общих строк больше %1 строк или %2 МБ текста")
                               .arg(GroupedDigits(kMaxStrings), GroupedDigits(kMaxStringBytes >> 20)));
    case Problem::TooMuchSheetText:
      return TooMuch(name, QStringLiteral("текст ячеек столбца %1 занимает больше %2 МБ")
                               .arg(ColumnName(column), GroupedDigits(kMaxSheetTextBytes >> 20)));
    case Problem::TooDeep:
      return TooMuch(name, QStringLiteral("элементы её разметки XML вложены глубже %1 уровней").arg(GroupedDigits(kMaxXmlDepth)));
    case Problem::TooManyElements:
      return TooMuch(name, QStringLiteral("в одной её части больше %1 элементов разметки XML").arg(GroupedDigits(kMaxXmlElements)));
  }
  return QString();
}

// A sheet's name as a message shows it: quoted, on one line, and no longer
// than Excel lets a sheet name be.
QString ShownName(const QString& name) {
  constexpr qsizetype kShown = 31;
  QString shown = name;
  if (shown.size() > kShown) {
    // Keeps 30 units, and the ellipsis makes 31. When the cut falls inside a surrogate pair, its
    // lone first half goes too, which leaves 29 and the ellipsis.
    shown.truncate(kShown - 1);
    if (shown.back().isHighSurrogate()) shown.chop(1);
    shown += QChar(0x2026);
  }
  for (QChar& c : shown)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(0xFFFD);
  return QStringLiteral("«") + shown + QStringLiteral("»");
}

// "1 лист", "3 листа", "120 листов".
QString SheetCount(size_t n) {
  return GroupedDigits(n) + u' ' +
         common::RussianPlural(static_cast<long long>(n), u"лист", u"листа", u"листов").toString();
}

// The workbook has no sheet that the selection names: what was asked for,
// and the sheets there are, numbered as a position names them.
QString MissingSheetText(const MissingSheet& missing, const QString& name, const Selection& selection) {
  // Asks SheetFinder again, so the message takes the text as a position exactly when the search
  // did. "7" in a workbook of three sheets is reported as neither sheet 7 nor a sheet named "7".
  const size_t position = SheetFinder(selection).position();
  const QString asked = position > 0 ? QStringLiteral("ни листа № %1, ни листа с именем %2")
                                           .arg(QString::number(position), ShownName(selection.sheet))
                                     : QStringLiteral("листа %1").arg(ShownName(selection.sheet));
  const SheetList& sheets = missing.sheets();
  QStringList listed;
  for (size_t i = 0; i < sheets.names().size(); ++i)
    listed << QString::number(i + 1) + u' ' + ShownName(QString::fromStdString(sheets.names()[i]));
  QString list = listed.join(QStringLiteral(", "));
  if (sheets.count() > sheets.names().size())
    list += QStringLiteral(" и ещё %1").arg(GroupedDigits(sheets.count() - sheets.names().size()));
  return QStringLiteral("В книге «%1» нет %2; в ней %3: %4").arg(name, asked, SheetCount(sheets.count()), list);
}

QString SheetKindText(SheetKind kind) {
  switch (kind) {
    case SheetKind::Chart: return QStringLiteral("диаграмма");
    case SheetKind::Dialog: return QStringLiteral("лист диалога Excel 5.0");
    case SheetKind::Macro: return QStringLiteral("лист макросов Excel 4.0");
    case SheetKind::Module: return QStringLiteral("модуль Visual Basic");
    case SheetKind::Worksheet: break;
  }
  return QString();
}

}  // namespace

SpreadsheetSource::SpreadsheetSource(QLocale locale) : locale_(std::move(locale)) {}

SpreadsheetSource::~SpreadsheetSource() = default;

// The old column goes first and the new one is stored only at the end, so a throw anywhere between
// leaves the source PartlyOpen with no column, and reading a cell then fails as not open. A source
// may be opened again without being closed.
void SpreadsheetSource::OpenWorkbook(const QString& path, const Selection& selection) {
  column_.reset();
  state_ = State::PartlyOpen;
  const QFileInfo info(path);
  const QString name = info.fileName();
  SheetKind kind = SheetKind::Worksheet;
  QString sheetName;
  std::unique_ptr<WorkbookColumn> column = AsOperation(SourceOperation::OpenFile, [&] {
    // A folder is tested first because it also exists, and the later checks would give a less
    // exact message. fileName() is empty for a path that ends in a slash, so the whole path is
    // shown then.
    if (info.isDir())
      throw Fault(err::PathFileAccess,
                  QStringLiteral("«%1» — это папка, а не файл книги").arg(name.isEmpty() ? path : name));
    if (!info.exists())
      throw Fault(err::FileNotFound, QStringLiteral("Файл «%1» не найден").arg(name.isEmpty() ? path : name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      throw Fault(err::Workbook, QStringLiteral("Файл «%1» не удаётся открыть для чтения").arg(name));
    // The format tests work on these first bytes, as many as the OpenWorkbookFile overload without
    // a head reads; a shorter file gives fewer.
    const QByteArray head = file.read(4096);
    file.close();

    auto opening = std::make_unique<WorkbookColumn>(name, locale_, selection.column);
    OpenedSheet opened;
    try {
      const std::string local = QFile::encodeName(path).toStdString();
      opened = OpenWorkbookFile(local, std::string_view(head.constData(), static_cast<size_t>(head.size())),
                                opening->store, true, selection);
      // The first fill runs inside the open, so damage it meets is reported as OpenFile and not as
      // a failed ReadCell. Other kinds of sheet are left unread, since they are refused below.
      if (opened.kind == SheetKind::Worksheet) opened.reader->Fill(opening->store, 1);
    } catch (const WorkbookError& error) {
      throw Fault(err::Workbook, ProblemText(error, name, selection.column), QString::fromStdString(error.detail()));
    } catch (const MissingSheet& missing) {
      // Where the active sheet is taken: an .ods tells only as its sheets are read.
      throw SourceFault(SourceOperation::ActiveSheet,
                        Fault(err::SubscriptOutOfRange, MissingSheetText(missing, name, selection)));
    }
    opening->reader = std::move(opened.reader);
    opening->renderer = std::make_unique<CellRenderer>(locale_, opened.date1904, selection.column);
    // kind and sheetName leave the lambda by reference, because the kind is checked after it, as a
    // failure of ActiveSheet and not of OpenFile.
    kind = opened.kind;
    sheetName = QString::fromStdString(opened.name);
    return opening;
  });

  if (kind != SheetKind::Worksheet) {
    // The message shows the name the workbook gives the sheet, not the text asked for: a request
    // for "2" is answered with that sheet's name.
    const QString sheet = selection.sheet.isEmpty() ? QStringLiteral("Активный лист книги «%1»").arg(name)
                                                    : QStringLiteral("Лист %1 книги «%2»").arg(ShownName(sheetName), name);
    throw SourceFault(SourceOperation::ActiveSheet,
                      Fault(err::Workbook, QStringLiteral("%1 — %2, а не рабочий лист").arg(sheet, SheetKindText(kind))));
  }
  column_ = std::move(column);
  state_ = State::Open;
}

namespace {

// The cell methods all read through here. A null column means that no workbook is open. For a row
// the store does not hold, the reader fills the store first; rows below 1 skip the fill and go
// straight to At. The callers finish with the reference before the next fill.
const Cell& Lookup(WorkbookColumn* column, int32_t row) {
  if (!column) throw Fault(err::Workbook, QStringLiteral("Книга не открыта"));
  if (row >= 1 && !column->store.Holds(row)) {
    try {
      column->reader->Fill(column->store, row);
    } catch (const WorkbookError& error) {
      throw Fault(err::Workbook, ProblemText(error, column->fileName, column->column),
                  QString::fromStdString(error.detail()));
    }
  }
  return column->store.At(row);
}

}  // namespace

namespace {

// The text of a text cell; a shared string met again costs no conversion.
const QString& TextOf(WorkbookColumn& c, const Cell& cell) {
  // Offset and length together identify the bytes in the store's text, so two cells that share a
  // string match without comparing it. The starting offset of UINT64_MAX stands for nothing
  // converted yet. A later call with another cell overwrites lastText, so callers copy the result.
  if (cell.offset != c.lastOffset || cell.length != c.lastLength) {
    c.lastText = QString::fromUtf8(c.store.text().data() + cell.offset, cell.length);
    c.lastOffset = cell.offset;
    c.lastLength = cell.length;
  }
  return c.lastText;
}

}  // namespace

QString SpreadsheetSource::CellText(int32_t row) {
  return AsOperation(SourceOperation::ReadCell, [&] {
    // A state other than Open is passed on as a null column, so all such states give the same
    // fault. Once Lookup returns, column_ is known to be set and needs no test.
    const Cell& cell = Lookup(state_ == State::Open ? column_.get() : nullptr, row);
    if (cell.kind != CellKind::Text) return column_->renderer->Render(cell, column_->store.text(), row);
    return TextOf(*column_, cell);
  });
}

void SpreadsheetSource::CellText(int32_t row, QString& out) {
  AsOperation(SourceOperation::ReadCell, [&] {
    const Cell& cell = Lookup(state_ == State::Open ? column_.get() : nullptr, row);
    if (cell.kind != CellKind::Text) {
      column_->renderer->Render(cell, column_->store.text(), row, out);
      return;
    }
    out = TextOf(*column_, cell);
  });
}

bool SpreadsheetSource::CellIsEmpty(int32_t row) {
  return AsOperation(SourceOperation::ReadCell, [&] {
    const Cell& cell = Lookup(state_ == State::Open ? column_.get() : nullptr, row);
    // Check comes before the answer, so that a cell CellText would refuse raises its fault here as
    // well and is not reported as merely filled.
    column_->renderer->Check(cell, column_->store.text(), row);
    return cell.empty();
  });
}

void SpreadsheetSource::CloseWorkbook() noexcept {
  column_.reset();  // the file was only read; nothing goes back to it
  state_ = State::Closed;
}

void SpreadsheetSource::ShutDown() noexcept {
  // Resetting an empty pointer does nothing, which lets this run before any open or twice over.
  column_.reset();
  state_ = State::Idle;
}

}  // namespace tabulon::sheets
