// Another column of another sheet: one small workbook of five sheets, made
// at test time in every format a reader reads (.xls BIFF8 and BIFF5, .xlsx
// taken row by row and tag by tag, .xlsb, .ods, .fods), read through the
// spreadsheet source for a table of selections: the right values, the
// failing cell named by its address, a missing sheet listed, a chart sheet.
#include "sheets/biff_builder.h"
#include "sheets/column_reading.h"
#include "sheets/column_store.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"
#include "sheets/workbook_formats.h"
#include "sheets/ods_builder.h"
#include "sheets/repeated_zip.h"
#include "sheets/selection.h"
#include "sheets/xlsb_builder.h"
#include "sheets/xlsx_builder.h"
#include "support/fuzz_findings.h"
#include "support/param_names.h"
#include "support/scratch_dir.h"
#include "support/store_cells.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tabulon::sheets {
namespace {

using support::Bytes;
using support::CellHead;
using support::ColumnRead;

// Builds one workbook from a single table of sheets and cells, writes it once for each reader, and
// checks that reading a chosen sheet and column gives the same result whichever writer made the
// file. Book() is the shared source: the writers turn its cells into records or markup, Readers()
// pairs them with names, and Cases() holds the selections with their expected values or faults. A
// parameterised test crosses the two tables by index, writing its file before it reads it. The
// later tests write workbooks of their own for shapes Book() has no place for, such as repeated
// cells, odd row markup, overlong text and huge cells.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

// ---- the workbook, whatever its format ----

// A cell: a number (its text as a sheet writes it), a text, a boolean ("1"
// or "0") or an error value (its name).
struct Value {
  enum Kind { Number, Text, Bool, Error } kind;
  std::string text;
};
// The number stays text so that the XML writers can put it in unchanged, while the binary ones
// pass it through std::stod or std::stoi. It has to be written with a dot, as those parsers and
// the file formats take it.
Value N(const char* v) { return {Value::Number, v}; }
Value T(const char* v) { return {Value::Text, v}; }
Value B(bool v) { return {Value::Bool, v ? "1" : "0"}; }
Value E(const char* v) { return {Value::Error, v}; }

// The map orders cells by row and then by column, and the writers rely on that order, above all
// for numbering the shared strings of .xls. A chart sheet has no cells.
struct Sheet {
  std::string name;
  bool chart = false;
  std::map<std::pair<int, int>, Value> cells;  // (row, column), from 1
};

// The sheets in their order; the second is active. A whole number names a
// sheet ("10") that a position past the last finds; the chart sheet is last
// (OpenDocument has none: there it is left out).
std::vector<Sheet> Book() {
  Sheet first{"Первый", false, {}};
  // Row 2 is whole numbers from column A without a gap, which WriteXls packs into one record. Row
  // 1 begins with text and so is written cell by cell.
  first.cells = {{{1, 1}, T("первый")}, {{1, 2}, T("b1")}, {{1, 3}, N("30")},
                 {{2, 1}, N("1")},      {{2, 2}, N("2")},  {{2, 3}, N("3")}};
  Sheet data{"Данные", false, {}};
  // The shape matters to several cases. B1 fails a reading of column B at once; row 3 has no B, so
  // its cells do not run on; C4 is empty, so a reading of column C must stop there and not return
  // the 7 in C5.
  data.cells = {{{1, 1}, T("a1")}, {{1, 2}, E("#DIV/0!")}, {{1, 3}, N("3.5")},
                {{2, 1}, N("1")},  {{2, 2}, T("x")},       {{2, 3}, T("текст")},
                {{3, 1}, N("2")},  {{3, 3}, B(true)},
                {{4, 1}, N("3")},  {{4, 2}, N("5")},
                {{5, 3}, N("7")}};  // past C4, the end of column C
  Sheet errors{"Ошибки", false, {}};
  // Column B holds a good value before its error, so a reading has to give back "5" and then name
  // B2. The 6 in B3 must not be reached.
  errors.cells = {{{1, 1}, T("ok")}, {{1, 2}, N("5")}, {{2, 2}, E("#N/A")}, {{3, 2}, N("6")}};
  Sheet ten{"10", false, {}};
  ten.cells = {{{1, 1}, T("десять")}};
  // With the chart sheet at the end, leaving it out for OpenDocument moves no other sheet, and
  // positions 1 to 4 mean the same in every format.
  return {first, data, errors, ten, Sheet{"Диаграмма1", true, {}}};
}
// Counted from 0, so 1 is «Данные», the sheet an empty name in a case must find. A selection's
// position counts from 1 instead, and the same sheet is "2" there.
constexpr uint32_t kActive = 1;

// Rows in order, each with its cells in column order.
std::map<int, std::map<int, Value>> Rows(const Sheet& sheet) {
  // A row without cells gets no entry, so a writer learns of a gap from the row numbers and not
  // from an empty map.
  std::map<int, std::map<int, Value>> rows;
  for (const auto& [at, value] : sheet.cells) rows[at.first].emplace(at.second, value);
  return rows;
}

// These are the error bytes that .xls and .xlsb share. A name other than #N/A gets the byte of
// #DIV/0!, so a new error value in Book() needs a branch of its own here.
uint8_t ErrorCode(const std::string& name) { return name == "#N/A" ? 0x2A : 0x07; }

// The size of the result counts UTF-16 units, the measure the BIFF8 string headers need. The byte
// length of the UTF-8 text would be twice that for Cyrillic.
std::u16string Utf16(const std::string& utf8) { return QString::fromStdString(utf8).toStdU16String(); }

// The input is copied because iconv takes a pointer to writable characters. It moves outp past the
// last byte written, so the bytes from the start of the buffer to outp are the result. Code page
// 1251 takes one byte a character, which leaves ample room in the buffer.
Bytes Cp1251(const std::string& utf8) {
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* inp = in.data();
  char* outp = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  return Bytes(out.data(), outp);
}

QString Dir() { return support::ScratchDir(QStringLiteral("selection")); }
// The name goes through QFile::encodeName, so the std::string holds the bytes the file system
// expects, for writers that do not use QFile.
std::string Local(const std::string& name) {
  return QFile::encodeName(Dir() + QLatin1Char('/') + QString::fromStdString(name)).toStdString();
}

// ---- .xls: BIFF8 (text in the shared strings) or BIFF5 (text in cp1251) ----

std::string WriteXls(const std::string& name, int biff) {
  // The stream begins with the part for the whole workbook: the active sheet, the list of sheets
  // and, in BIFF8, the shared strings. The sheets follow, each between its own Bof and Eof. The
  // list needs offsets not known until the sheets are written, so they are filled in afterwards.
  const std::vector<Sheet> book = Book();
  support::BiffStream s;
  s.Bof(biff, 0x0005);
  // The code page is stored low byte first: 0x04E3 is 4 * 256 + 227 = 1251. BIFF5 keeps text as
  // bytes, and this record tells how to read them; BIFF8 text here is UTF-16 and needs none.
  if (biff == 5) s.Record(0x0042, {0xE3, 0x04});  // CODEPAGE 1251
  s.Window1(kActive);
  // Where in the stream each sheet's entry keeps its offset, in the order of the book, so that
  // index i serves both lists.
  std::vector<size_t> positions;
  for (const Sheet& sheet : book) {
    Bytes d;
    // Four zero bytes hold the place of the sheet's offset until SetPosition fills it in. The
    // visibility byte and the sheet's type follow.
    support::Put32(d, 0);
    d.push_back(0);
    d.push_back(sheet.chart ? 2 : 0);
    if (biff == 8) {
      // The length is one byte and counts UTF-16 units. The 1 after it marks the characters as two
      // bytes each; without it they would be taken as one byte each.
      d.push_back(static_cast<uint8_t>(Utf16(sheet.name).size()));
      d.push_back(1);
      support::PutUtf16(d, Utf16(sheet.name));
    } else {
      const Bytes bytes = Cp1251(sheet.name);
      d.push_back(static_cast<uint8_t>(bytes.size()));
      d.insert(d.end(), bytes.begin(), bytes.end());
    }
    // A BIFF record opens with a header of 4 bytes, its type and its length. Adding 4 passes over
    // it to the four zeros at the start of the data.
    positions.push_back(s.Record(0x0085, d) + 4);
  }
  std::vector<std::string> strings;  // BIFF8's shared strings
  if (biff == 8) {
    // Texts are listed cell by cell with repeats kept, so a text's index is its place in this
    // walk. For Book() that gives первый 0, b1 1, a1 2, x 3, текст 4, ok 5 and десять 6.
    for (const Sheet& sheet : book)
      for (const auto& [at, value] : sheet.cells)
        if (value.kind == Value::Text) strings.push_back(value.text);
    Bytes sst;
    // The first count is of the cells that use the strings, the second of the strings in the
    // table. They are equal because every text cell has an entry of its own.
    support::Put32(sst, static_cast<uint32_t>(strings.size()));
    support::Put32(sst, static_cast<uint32_t>(strings.size()));
    for (const std::string& text : strings) {
      support::Put16(sst, static_cast<uint16_t>(Utf16(text).size()));
      sst.push_back(1);
      support::PutUtf16(sst, Utf16(text));
    }
    s.Record(0x00FC, sst);
  }
  s.Eof();
  // The walk below must visit texts in the same order as the one that listed them: sheets as in
  // the book, then rows, then columns. Rows written as one MULRK take no index and cannot upset
  // it, since they hold numbers alone.
  size_t next = 0;  // the next shared string, in the order they were listed
  for (size_t i = 0; i < book.size(); ++i) {
    // Bof writes the start of the sheet and returns its position, which goes into the place kept
    // in the sheet list. The chart sheet also gets a start and an end, with no cells between.
    s.SetPosition(positions[i], s.Bof(biff, book[i].chart ? 0x0020 : 0x0010));
    for (const auto& [row, cells] : Rows(book[i])) {
      const uint16_t r = static_cast<uint16_t>(row - 1);
      // A run of whole numbers from column A is one MULRK, as Excel writes it.
      bool run = cells.size() > 1;
      // The next column the run must have. Row 4 of «Данные» (3, 5) passes; its row 2 fails at the
      // text in B. A fraction fails too, because the packed form used below holds whole numbers.
      int expected = 1;
      for (const auto& [col, value] : cells) run = run && col == expected++ && value.kind == Value::Number &&
                                                   value.text.find('.') == std::string::npos;
      if (run) {
        // The record is the row, the first column, then a cell format and a packed number for each
        // cell, and the last column. No cell carries its own column, which is why a gap rules the
        // form out.
        Bytes d;
        support::Put16(d, r);
        support::Put16(d, 0);
        for (const auto& [col, value] : cells) {
          support::Put16(d, 0);
          // In the packed form the two low bits are flags, and 2 marks a whole number held in the
          // upper 30 bits. A cell of 3 becomes 3 * 4 + 2 = 14.
          support::Put32(d, static_cast<uint32_t>(std::stoi(value.text)) << 2 | 2);
        }
        // Columns count from 0 and the run starts at A, so three cells end at column 2.
        support::Put16(d, static_cast<uint16_t>(cells.size() - 1));
        s.Record(0x00BD, d);
        continue;
      }
      for (const auto& [col, value] : cells) {
        Bytes d = CellHead(r, static_cast<uint16_t>(col - 1), 0);
        switch (value.kind) {
          case Value::Number:
            support::PutF64(d, std::stod(value.text));
            s.Record(0x0203, d);
            break;
          case Value::Text:
            if (biff == 8) {
              // A BIFF8 cell holds the index of its text and not the text. A BIFF5 cell, below,
              // carries its bytes after a count of two bytes.
              support::Put32(d, static_cast<uint32_t>(next++));
              s.Record(0x00FD, d);
            } else {
              const Bytes bytes = Cp1251(value.text);
              support::Put16(d, static_cast<uint16_t>(bytes.size()));
              d.insert(d.end(), bytes.begin(), bytes.end());
              s.Record(0x0204, d);
            }
            break;
          case Value::Bool:
          case Value::Error:
            // Booleans and errors share a record: a value byte, then a byte that is 1 for an
            // error. Without that second byte #DIV/0! (7) could not be told from a boolean.
            d.push_back(value.kind == Value::Bool ? static_cast<uint8_t>(value.text == "1") : ErrorCode(value.text));
            d.push_back(value.kind == Value::Error);
            s.Record(0x0205, d);
            break;
        }
      }
    }
    s.Eof();
  }
  const std::string path = Local(name);
  // BIFF8 and BIFF5 workbooks keep their stream under different names, so the name has to follow
  // the version. The check is EXPECT_TRUE because ASSERT_TRUE returns without a value and does not
  // compile in a function that returns a string.
  EXPECT_TRUE(support::WriteOle2(path, biff == 8 ? "Workbook" : "Book", s.bytes));
  return path;
}

// ---- .xlsx: every part plain (the row shortcut takes the rows), or with
// single quotes that send every row and cell to the event path ----

std::string XlsxSheet(const Sheet& sheet, bool plain) {
  // The quote is chosen once and used for the attributes of rows and cells, so the two files
  // differ in markup and not in content. Values go into the XML unescaped, so text in Book() must
  // not hold & or <.
  const char q = plain ? '"' : '\'';
  auto attr = [&](const char* name, const std::string& v) { return std::string(" ") + name + "=" + q + v + q; };
  std::string rows;
  for (const auto& [row, cells] : Rows(sheet)) {
    rows += "<row" + attr("r", std::to_string(row)) + ">";
    for (const auto& [col, value] : cells) {
      const std::string ref = ColumnName(col).toStdString() + std::to_string(row);
      switch (value.kind) {
        case Value::Number: rows += "<c" + attr("r", ref) + "><v>" + value.text + "</v></c>"; break;
        case Value::Text: rows += "<c" + attr("r", ref) + attr("t", "inlineStr") + "><is><t>" + value.text + "</t></is></c>"; break;
        case Value::Bool: rows += "<c" + attr("r", ref) + attr("t", "b") + "><v>" + value.text + "</v></c>"; break;
        case Value::Error: rows += "<c" + attr("r", ref) + attr("t", "e") + "><v>" + value.text + "</v></c>"; break;
      }
    }
    rows += "</row>";
  }
  return support::SheetXml(rows);
}

std::string WriteXlsx(const std::string& name, bool plain) {
  const std::vector<Sheet> book = Book();
  std::string sheets, relationships;
  std::vector<support::ZipEntry> parts;
  // Sheet i is tied together by the number i + 1: its sheetId, its relationship and its part's
  // name all use it. The chart sheet is listed and related as a chartsheet but gets no part in the
  // package.
  for (size_t i = 0; i < book.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    sheets += "<sheet name=\"" + book[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    const std::string part = (book[i].chart ? "chartsheets/sheet" : "worksheets/sheet") + n + ".xml";
    relationships += support::WorkbookRelationship("rId" + n, book[i].chart ? "chartsheet" : "worksheet", part);
    if (!book[i].chart) parts.push_back({"xl/" + part, XlsxSheet(book[i], plain)});
  }
  std::string workbook = support::WorkbookXml(sheets);
  // Replacing zero characters inserts the text before <sheets>, where the format wants bookViews.
  // The tag must be there: were it not found, replace would throw.
  workbook.replace(workbook.find("<sheets>"), 0,
                   "<bookViews><workbookView activeTab=\"" + std::to_string(kActive) + "\"/></bookViews>");
  support::XlsxParts xlsx;
  xlsx.workbook = workbook;
  xlsx.relationships = support::RelationshipsXml(relationships);
  // The package builder takes one sheet by itself, so the first goes in here and the others are
  // appended below. This needs the first sheet of the book to be a worksheet, as a chart would
  // have left parts starting at another sheet.
  xlsx.sheet = parts.front().data;
  std::vector<support::ZipEntry> entries = support::XlsxPackage(xlsx);
  entries.insert(entries.end(), parts.begin() + 1, parts.end());
  const std::string path = Local(name);
  EXPECT_TRUE(support::WriteZip(path, entries));
  return path;
}

// ---- .xlsb: a row whose cells run on from column A without a gap in the
// short forms (no column of their own), any other in the full ones ----

std::string XlsbSheet(const Sheet& sheet) {
  support::Biff12Stream s;
  s.Record(129);  // BrtBeginSheet
  s.Record(145);  // BrtBeginSheetData
  for (const auto& [row, cells] : Rows(sheet)) {
    Bytes header;
    support::Put32(header, static_cast<uint32_t>(row - 1));
    // A row header is 17 bytes here: the row from 0 in the first four, then zeros.
    header.resize(17, 0);
    s.Record(0, header);
    // Unlike the run in .xls, this one takes cells of any kind and a single cell in A. A row with
    // A and C fails at C, where column 2 was expected and 3 was found.
    bool run = true;
    int expected = 1;
    for (const auto& entry : cells) run = run && entry.first == expected++;
    for (const auto& [col, value] : cells) {
      Bytes d;
      // The form is chosen for the whole row, since a short cell takes its column from the one
      // before it. In each kind the short record's type is the full one plus 11, as 5 and 16 for a
      // number; the head and the type must change together.
      if (run) support::Put32(d, 0);  // the short forms: the cell format alone
      else d = support::Biff12Cell(static_cast<uint32_t>(col - 1));
      uint32_t type = 0;
      switch (value.kind) {
        case Value::Number:
          support::PutF64(d, std::stod(value.text));
          type = run ? 16 : 5;
          break;
        case Value::Text:
          support::PutWide(d, Utf16(value.text));
          type = run ? 17 : 6;
          break;
        case Value::Bool:
          d.push_back(value.text == "1");
          type = run ? 15 : 4;
          break;
        case Value::Error:
          d.push_back(ErrorCode(value.text));
          type = run ? 14 : 3;
          break;
      }
      s.Record(type, d);
    }
  }
  s.Record(146);  // BrtEndSheetData
  s.Record(130);  // BrtEndSheet
  return s.str();
}

std::string WriteXlsb(const std::string& name) {
  const std::vector<Sheet> book = Book();
  std::vector<std::u16string> names;
  std::vector<std::string> sheets;
  for (const Sheet& sheet : book) {
    names.push_back(Utf16(sheet.name));
    // The two lists are matched by index, so the chart sheet keeps an entry, an empty one.
    sheets.push_back(sheet.chart ? std::string() : XlsbSheet(sheet));
  }
  const std::string path = Local(name);
  EXPECT_TRUE(support::WriteZip(path, support::XlsbPackage(support::XlsbWorkbook(names, kActive), sheets)));
  return path;
}

// ---- .ods and .fods: the gaps of a row as repeated empty cells, the first
// empty cell of a gap a covered one ----

std::string OdsTables() {
  std::string tables;
  for (const Sheet& sheet : Book()) {
    if (sheet.chart) continue;
    std::string rows;
    int last = 0;
    for (const auto& [row, cells] : Rows(sheet)) {
      // The rows skipped are written as one repeated row. After row 2, a row 5 would need 5 - 2 -
      // 1 = 2 repeats. Without them the later rows would move up, as a row here carries no number.
      if (row > last + 1)
        rows += "<table:table-row table:number-rows-repeated=\"" + std::to_string(row - last - 1) +
                "\"><table:table-cell/></table:table-row>";
      last = row;
      rows += "<table:table-row table:style-name=\"ro1\">";
      int next = 1;
      for (const auto& [col, value] : cells) {
        // For C5 alone, next is 1 and col is 3: A becomes the covered cell and B a cell repeated 3
        // - 1 - 1 = 1 time. For a gap of one column the covered cell is enough, and a repeat of 0
        // is never written.
        if (col > next) {
          rows += "<table:covered-table-cell/>";
          if (col > next + 1)
            rows += "<table:table-cell table:number-columns-repeated=\"" + std::to_string(col - next - 1) + "\"/>";
        }
        next = col + 1;
        switch (value.kind) {
          case Value::Number:
            rows += "<table:table-cell office:value-type=\"float\" office:value=\"" + value.text +
                    "\" calcext:value-type=\"float\"><text:p>" + value.text + "</text:p></table:table-cell>";
            break;
          case Value::Text: rows += support::OdsText(value.text); break;
          case Value::Bool:
            // The value is in the attribute, and the paragraph is what a sheet would display. The
            // cases expect "True", so a reader that took the displayed text would fail.
            rows += std::string("<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"") +
                    (value.text == "1" ? "true" : "false") + "\"><text:p>ИСТИНА</text:p></table:table-cell>";
            break;
          case Value::Error:
            // The typed value is an empty string. That the cell is an error shows in the calcext
            // type, and its name stands in the paragraph alone, so a reader has to look at both to
            // name the error.
            rows += "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\" "
                    "calcext:value-type=\"error\"><text:p>" + value.text + "</text:p></table:table-cell>";
            break;
        }
      }
      rows += "</table:table-row>";
    }
    tables += support::OdsTable(sheet.name, rows);
  }
  return tables;
}

// The settings give the active sheet by name, not by number. Indexing Book() with kActive works
// here as long as that sheet is not the chart, which has no table in this format.
std::string WriteOds(const std::string& name) {
  const std::string path = Local(name);
  EXPECT_TRUE(support::WriteZip(
      path, support::OdsPackage(support::OdsContent(OdsTables()), support::OdsSettings(Book()[kActive].name))));
  return path;
}

// The same tables and settings as in .ods, but in one XML file. The QFile is closed when the
// function returns, so the bytes are on their way to disk before the path reaches a reader.
std::string WriteFods(const std::string& name) {
  const std::string path = Local(name);
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(support::FlatOds(OdsTables(), support::OdsSettingsElement(Book()[kActive].name))));
  return path;
}

// ---- the readers and the selections ----

struct Reader {
  const char* name;
  // Called inside the test, so each test writes its workbook again and depends on no other having
  // run. The file names differ between readers, and the name is part of the expected messages.
  std::function<std::string()> make;  // the workbook's path
  bool chartSheets;                   // OpenDocument has none
};

// The table is built at the first call and lives to the end of the program, so tests can keep
// references to its entries. Tests pick entries by index, and the index range is taken from its
// size.
const std::vector<Reader>& Readers() {
  static const std::vector<Reader> readers = {
      {"Biff8", [] { return WriteXls("book8.xls", 8); }, true},
      {"Biff5", [] { return WriteXls("book5.xls", 5); }, true},
      {"Xlsx", [] { return WriteXlsx("book.xlsx", true); }, true},
      {"XlsxEventByEvent", [] { return WriteXlsx("book_events.xlsx", false); }, true},
      {"Xlsb", [] { return WriteXlsb("book.xlsb"); }, true},
      {"Ods", [] { return WriteOds("book.ods"); }, false},
      {"Fods", [] { return WriteFods("book.fods"); }, false},
  };
  return readers;
}

struct Case {
  const char* name;
  const char* sheet;  // "": the active one
  int32_t column;
  // The values are texts as the Russian locale gives them, so 3.5 in the sheet is "3,5" here.
  QStringList values;             // before the end of the column, or its failing cell
  // Cell and error go together: the test looks at cell to decide whether to expect a fault and
  // then uses both. Left null, they mean the column must end without one.
  const char* cell = nullptr;     // the failing cell, when the count meets one
  const char* error = nullptr;    // and its error value
  // Chart is what a format with chart sheets gives. For OpenDocument the test treats the same case
  // as Missing.
  enum Opening { Opens, Missing, Chart } opening = Opens;
};

const std::vector<Case>& Cases() {
  // A number is tried as a position first and as a name after that. With five sheets, "4" is the
  // fourth sheet, which is named 10, while "10" is past the last and finds the same sheet by its
  // name. "9" is neither, so it is missing on both counts.
  static const std::vector<Case> cases = {
      {"ActiveSheetColumnA", "", 1, {"a1", "1", "2", "3"}},
      {"FirstSheetByName", "Первый", 1, {"первый", "1"}},
      {"ColumnBInARunOfNumbers", "первый", 2, {"b1", "2"}},
      {"ColumnCByNumberOfSheetAndColumn", "1", 3, {"30", "3"}},
      {"NameInAnyLetterCase", "дАННЫЕ", 3, {"3,5", "текст", "True"}},
      {"SheetByPosition", "2", 3, {"3,5", "текст", "True"}},
      {"ColumnPastTheLastCell", "", 26, {}},
      {"ErrorCellNamedByItsAddress", "Ошибки", 2, {"5"}, "B2", "#N/A"},
      {"ErrorInTheFirstRow", "2", 2, {}, "B1", "#DIV/0!"},
      {"NumberPastTheSheetsIsAName", "10", 1, {"десять"}},
      {"NumberWithinTheSheetsIsAPosition", "4", 1, {"десять"}},
      {"MissingName", "Итоги", 1, {}, nullptr, nullptr, Case::Missing},
      {"MissingPositionAndName", "9", 1, {}, nullptr, nullptr, Case::Missing},
      {"ChartSheetByName", "Диаграмма1", 1, {}, nullptr, nullptr, Case::Chart},
      {"ChartSheetByPosition", "5", 3, {}, nullptr, nullptr, Case::Chart},
  };
  return cases;
}

// "1 «Первый», 2 «Данные», …" for the sheets the reader's format holds.
QString Listed(bool chartSheets) {
  // The number goes up only for sheets that are listed, so it serves as position and as total. The
  // Russian noun depends on it: 4 листа but 5 листов, the two totals this book can give.
  QStringList listed;
  int n = 0;
  for (const Sheet& sheet : Book())
    if (chartSheets || !sheet.chart) listed << QStringLiteral("%1 «%2»").arg(++n).arg(QString::fromStdString(sheet.name));
  return QStringLiteral("в ней %1 %2: ").arg(n).arg(n == 4 ? QStringLiteral("листа") : QStringLiteral("листов")) +
         listed.join(QStringLiteral(", "));
}

// The parameters are indexes into Readers() and Cases(). Seven readers and fifteen cases make 105
// tests.
class SelectionTest : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(SelectionTest, ReadsTheColumnOfTheSheetAskedFor) {
  const Reader& reader = Readers()[std::get<0>(GetParam())];
  const Case& c = Cases()[std::get<1>(GetParam())];
  const QString path = QString::fromStdString(reader.make());
  const QString file = QFileInfo(path).fileName();
  const Selection selection{QString::fromUtf8(c.sheet), c.column};
  const ColumnRead read = support::ReadColumn(path, kRussian, 62, selection);

  const bool chart = c.opening == Case::Chart && reader.chartSheets;
  // An OpenDocument book has four sheets, so asking for the chart by name or by position 5 must
  // fail in the words used for a sheet that was never there.
  if (c.opening == Case::Missing || (c.opening == Case::Chart && !reader.chartSheets)) {
    ASSERT_TRUE(read.fault.has_value());
    EXPECT_EQ(read.openFailure, SourceOperation::ActiveSheet);
    EXPECT_EQ(read.fault->number(), common::err::SubscriptOutOfRange);
    const QString asked = QString::fromUtf8(c.sheet);
    // toInt gives 0 for text that is not a number, so names take the shorter wording. A number
    // gets the one that says it was tried as position and as name.
    const bool number = asked.toInt() > 0;
    // The three arguments are put in by one call, in a single pass, so a percent sign in a file
    // name or sheet name could not be taken for another placeholder.
    EXPECT_EQ(read.fault->description(),
              QStringLiteral("В книге «%1» нет %2; %3")
                  .arg(file,
                       number ? QStringLiteral("ни листа № %1, ни листа с именем «%1»").arg(asked)
                              : QStringLiteral("листа «%1»").arg(asked),
                       Listed(reader.chartSheets)));
    return;
  }
  if (chart) {
    ASSERT_TRUE(read.fault.has_value());
    EXPECT_EQ(read.openFailure, SourceOperation::ActiveSheet);
    // A chart sheet is found but cannot be read, so its error number differs from that of a
    // missing sheet, though both fail at the same operation.
    EXPECT_EQ(read.fault->number(), common::err::Workbook);
    EXPECT_EQ(read.fault->description(),
              QStringLiteral("Лист «Диаграмма1» книги «%1» — диаграмма, а не рабочий лист").arg(file));
    return;
  }
  // An error value in a cell does not stop the opening. The values before it are still checked
  // below, and the fault is looked at after them.
  ASSERT_TRUE(read.opened) << (read.fault ? read.fault->what() : "");
  EXPECT_EQ(read.values, c.values);
  if (c.cell) {
    ASSERT_TRUE(read.fault.has_value());
    EXPECT_EQ(read.fault->number(), common::err::TypeMismatch);
    EXPECT_EQ(read.fault->description(),
              QStringLiteral("Ячейка %1 содержит значение ошибки %2").arg(QString::fromUtf8(c.cell), QString::fromUtf8(c.error)));
    // The rows before the failing one each gave a value, so the row follows from their count: "5"
    // comes before B2, and 1 + 1 = 2. For B1 there are none, and the row is 1.
    EXPECT_EQ(read.faultRow, c.values.size() + 1);
  } else {
    EXPECT_FALSE(read.fault.has_value()) << read.fault->what();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, SelectionTest,
                         ::testing::Combine(::testing::Range(size_t{0}, Readers().size()),
                                            ::testing::Range(size_t{0}, Cases().size())),
                         [](const auto& info) {
                           // Test names may hold letters, digits and underscores, and must differ,
                           // so the names in both tables have to keep to that. The result reads
                           // like Biff8_SheetByPosition.
                           return std::string(Readers()[std::get<0>(info.param)].name) + "_" +
                                  Cases()[std::get<1>(info.param)].name;
                         });

// ---- what only some formats write ----

// OpenDocument: a cell of several columns stands in each of them, covered
// cells take their columns, a repeated row stands in each of its rows.
TEST(SelectionOds, RepeatedAndCoveredCellsTakeTheirColumns) {
  // Spread out, the rows are: a, 4, 4, 4; then two covered cells, c2 and 6; then two rows with 8
  // in C; then "s b" in B and c5 in C. Were a repeat or a covered cell counted as one column, the
  // values after it would land to the left of their place.
  const std::string rows =
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell>"
      "<table:table-cell table:number-columns-repeated=\"3\" office:value-type=\"float\" office:value=\"4\">"
      "<text:p>4</text:p></table:table-cell></table:table-row>"
      "<table:table-row><table:covered-table-cell table:number-columns-repeated=\"2\"/>"
      "<table:table-cell office:value-type=\"string\"><text:p>c2</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"float\" office:value=\"6\"><text:p>6</text:p></table:table-cell>"
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\"/>"
      "<table:table-cell office:value-type=\"float\" office:value=\"8\"><text:p>8</text:p></table:table-cell>"
      "</table:table-row>"
      // Event by event (a span in B): the same rules.
      "<table:table-row><table:table-cell/><table:table-cell office:value-type=\"string\"><text:p>s "
      "<text:span text:style-name=\"T1\">b</text:span></text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"string\"><text:p>c5</text:p></table:table-cell></table:table-row>";
  const std::string tables = support::OdsTable("Лист1", rows);
  const std::string ods = Local("repeats.ods"), fods = Local("repeats.fods");
  ASSERT_TRUE(support::WriteZip(ods, support::OdsPackage(support::OdsContent(tables))));
  QFile flat(QString::fromStdString(fods));
  ASSERT_TRUE(flat.open(QIODevice::WriteOnly));
  flat.write(QByteArray::fromStdString(support::FlatOds(tables)));
  // Closed by hand because the object lives on while the file is read below; data still in its
  // buffer would be missing from the reading.
  flat.close();
  // A column ends at its first empty cell. Column 2 gives the 4 and stops at the covered B2, so
  // the text in B5 is not reached; column 4 stops after 6, as D3 is empty.
  const struct {
    int32_t column;
    QStringList values;
  } columns[] = {{1, {"a"}}, {2, {"4"}}, {3, {"4", "c2", "8", "8", "c5"}}, {4, {"4", "6"}}, {5, {}}};
  for (const std::string& path : {ods, fods}) {
    for (const auto& c : columns) {
      SCOPED_TRACE(path + " column " + std::to_string(c.column));
      const ColumnRead read = support::ReadColumn(QString::fromStdString(path), kRussian, 62, Selection{{}, c.column});
      ASSERT_FALSE(read.fault.has_value()) << read.fault->what();
      EXPECT_EQ(read.values, c.values);
    }
  }
}

// .xlsx: every form of a row, read for each of its columns, gives the same
// cells taken by the row shortcut and tag by tag; column C's are these.
TEST(SelectionXlsx, EveryRowFormReadsAlikeInEveryColumn) {
  auto row = [](int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; };
  support::XlsxParts parts;
  // The rows try what could mislead a search for cells by their tags: a closing tag inside a
  // comment or CDATA, cells without a reference, line breaks between tags, a lower case reference,
  // and cells out of order.
  parts.sheet = support::SheetXml(
      row(1, "<c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1*2</f><v>2</v></c><c r=\"C1\"><v>3</v></c>") +
      row(2, "<c r=\"A2\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B2\"/><c r=\"C2\" t=\"inlineStr\"><is><t>c2</t></is></c>") +
      row(3, "<c><v>1</v></c><c><v>2</v></c><c><v>33</v></c>") +  // columns told by their order
      row(4, "<c r=\"B4\"><v>2</v></c><c><v>44</v></c>") +
      row(5, "<c r=\"A5\"><v>1</v><!-- </c> --></c><c r=\"C5\"><v>55</v></c>") +
      row(6, "<c r=\"B6\" t=\"str\"><v><![CDATA[</c>]]></v></c><c r=\"C6\"><v>66</v></c>") +
      row(7, "<c r=\"A7\"><v>1</v></c><c r=\"D7\"><v>4</v></c>") +
      "<row r=\"8\">\n <c r=\"A8\">\n  <v>1</v>\n </c>\n <c r=\"C8\"><v>88</v></c>\n</row>" +
      row(9, "<c r=\"B9\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>x</t></r></is></c><c r=\"C9\" t=\"s\"><v>0</v></c>") +
      row(10, "<c r=\"D10\"><v>4</v></c><c r=\"C10\"><v>3</v></c>") +  // the first at or past C is D's
      row(11, "<c r=\"c11\"><v>11</v></c>") +
      row(12, "<c r=\"A12\"><v>1</v></c><c r=\"B12\"><is><t>" + support::Repeat("b", 70000) +
                  "</t></is></c><c r=\"C12\"><f>1/0</f></c>"));
  // One string is enough: C9 refers to it by index 0 and must come out as "zero".
  parts.sharedStrings = std::string(support::kXmlHead) + "<sst xmlns=\"" + std::string(support::kMainNamespace) +
                        "\"><si><t>zero</t></si></sst>";
  const std::string path = Local("forms.xlsx");
  ASSERT_TRUE(support::WriteZip(path, support::XlsxPackage(parts)));
  for (int32_t column = 1; column <= 4; ++column) {
    SCOPED_TRACE(column);
    ColumnStore fast, slow;
    const Selection selection{{}, column};
    // Column B's 70,000 characters are more than a cell holds, both ways.
    int refused = 0;
    // Both passes read the same file and differ in the shortcut flag, which is passed when the
    // file is opened. Each fills a store of its own, so one cannot hide what the other left out.
    for (bool shortcut : {true, false}) {
      try {
        OpenWorkbookFile(path, shortcut ? fast : slow, shortcut, selection).reader->Fill(shortcut ? fast : slow, 1);
      } catch (const WorkbookError& error) {
        EXPECT_EQ(error.problem(), Problem::LongText) << error.detail();
        EXPECT_EQ(error.row(), 12);
        ++refused;
      }
    }
    // The refusals are counted because a pass that accepted the long text would otherwise go
    // unseen. Column B must be refused twice, the other columns not at all.
    EXPECT_EQ(refused, column == 2 ? 2 : 0);
    // A refused filling was broken off by the exception, so its stores are not compared.
    if (refused) continue;
    // Goes one row past the twelve in the sheet, so that both ways must also agree on what stands
    // after the last row.
    for (int32_t r = 1; r <= 13; ++r) {
      const Cell& x = fast.At(r);
      const Cell& y = slow.At(r);
      ASSERT_EQ(x.kind, y.kind) << r;
      if (support::NumberOf(x)) {
        EXPECT_EQ(support::NumberOf(x), support::NumberOf(y)) << r;
      } else if (x.kind == CellKind::Text) {
        // A cell holds an offset and a length into its store's text. The characters are compared,
        // not the offsets, since equal cells need not lie at the same place in both stores.
        EXPECT_EQ(fast.text().substr(x.offset, x.length), slow.text().substr(y.offset, y.length)) << r;
      }
    }
    if (column != 3) continue;
    // Entry r - 1 is row r. Row 7 is blank because its cells pass from A to D. Row 10 is blank
    // although it has a C10, since D10 stands before it. Row 12 has a formula with no stored
    // value, which is told apart from a blank.
    const struct {
      CellKind kind;
      double number;
      const char* text;
    } expected[] = {{CellKind::Number, 3, ""},  {CellKind::Text, 0, "c2"},   {CellKind::Number, 33, ""},
                    {CellKind::Number, 44, ""}, {CellKind::Number, 55, ""},  {CellKind::Number, 66, ""},
                    {CellKind::Blank, 0, ""},   {CellKind::Number, 88, ""},  {CellKind::Text, 0, "zero"},
                    {CellKind::Blank, 0, ""},   {CellKind::Number, 11, ""},  {CellKind::NoResult, 0, ""}};
    for (int32_t r = 1; r <= 12; ++r) {
      const Cell& c = fast.At(r);
      ASSERT_EQ(support::ReadKind(c), expected[r - 1].kind) << r;
      if (support::ReadKind(c) == CellKind::Number) {
        EXPECT_EQ(support::NumberOf(c), expected[r - 1].number) << r;
      } else if (c.kind == CellKind::Text) {
        EXPECT_EQ(fast.text().substr(c.offset, c.length), expected[r - 1].text) << r;
      }
    }
  }
}

// A text longer than a cell holds in column B fails only a reading of
// column B, named by its address: the cells of other columns are passed
// over, their text never kept.
TEST(Selection, TheTextOfOtherColumnsIsNeverKept) {
  // One unit over the limit. The letter is one UTF-16 unit but two bytes of UTF-8, so the text
  // shows that the limit counts units.
  const std::string tooLong = support::Repeat("ж", kMaxCellUnits + 1);
  support::XlsxParts xlsx;
  xlsx.sheet = support::SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" "
                                 "t=\"inlineStr\"><is><t>" + tooLong + "</t></is></c><c r=\"C1\" "
                                 "t=\"inlineStr\"><is><t>c</t></is></c></row>");
  support::Biff12Stream xlsb;
  xlsb.Record(145);
  Bytes header;
  support::Put32(header, 0);
  header.resize(17, 0);
  xlsb.Record(0, header);
  // Full cell records with their own columns, so B can be passed over without upsetting the place
  // of C.
  for (const auto& [col, text] : {std::pair<uint32_t, std::string>{0, "a"}, {1, tooLong}, {2, "c"}}) {
    Bytes cell = support::Biff12Cell(col);
    support::PutWide(cell, Utf16(text));
    xlsb.Record(6, cell);
  }
  xlsb.Record(146);
  const std::string rows = "<table:table-row>" + support::OdsText("a") + support::OdsText(tooLong) +
                           support::OdsText("c") + "</table:table-row>";
  const std::string paths[] = {Local("long.xlsx"), Local("long.xlsb"), Local("long.ods"), Local("long.fods")};
  ASSERT_TRUE(support::WriteZip(paths[0], support::XlsxPackage(xlsx)));
  ASSERT_TRUE(support::WriteZip(paths[1], support::XlsbPackage(support::XlsbWorkbook({u"S"}, 0), {xlsb.str()})));
  ASSERT_TRUE(support::WriteZip(paths[2], support::OdsPackage(support::OdsContent(support::OdsTable("S", rows)))));
  QFile flat(QString::fromStdString(paths[3]));
  ASSERT_TRUE(flat.open(QIODevice::WriteOnly));
  flat.write(QByteArray::fromStdString(support::FlatOds(support::OdsTable("S", rows))));
  flat.close();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const QString book = QString::fromStdString(path);
    // With no selection given, the reading takes column A of the active sheet. It and column C
    // must succeed although the overlong cell lies in the same row.
    EXPECT_EQ(support::ReadColumn(book, kRussian).values, QStringList{"a"});
    EXPECT_EQ(support::ReadColumn(book, kRussian, 62, Selection{{}, 3}).values, QStringList{"c"});
    const ColumnRead b = support::ReadColumn(book, kRussian, 62, Selection{QStringLiteral("S"), 2});
    ASSERT_TRUE(b.fault.has_value());
    // The long text is met while the file is being opened and filled, not while values are
    // counted, so the failure belongs to opening the file. An error value in a cell behaves
    // otherwise and lets the opening succeed.
    EXPECT_EQ(b.openFailure, SourceOperation::OpenFile);
    EXPECT_TRUE(b.fault->description().contains(QStringLiteral("в ячейке B1 текст длиннее 32 767 знаков")))
        << b.fault->what();
  }
}

// The sheets a message lists: twenty at most, each name cut to what Excel
// lets a name be, the rest counted.
TEST(Selection, AMissingSheetListsTheSheetsWithinABudget) {
  std::string sheets, relationships;
  for (int i = 1; i <= 25; ++i) {
    const std::string n = std::to_string(i);
    // The second name is 40 letters, longer than Excel allows, to show the cut in the list. The
    // relationships all point to one sheet part, which is enough because no sheet is read.
    const std::string name = i == 2 ? support::Repeat("Д", 40) : "Лист" + n;
    sheets += "<sheet name=\"" + name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    relationships += support::WorkbookRelationship("rId" + n, "worksheet", "worksheets/sheet1.xml");
  }
  support::XlsxParts parts;
  parts.sheet = support::SheetXml("");
  parts.workbook = support::WorkbookXml(sheets);
  parts.relationships = support::RelationshipsXml(relationships);
  const std::string path = Local("many.xlsx");
  ASSERT_TRUE(support::WriteZip(path, support::XlsxPackage(parts)));
  QStringList listed;
  // A cut name is 30 letters and an ellipsis, 31 characters in all, which is Excel's limit. Twenty
  // of the 25 sheets are written out, and the message counts the other 5.
  for (int i = 1; i <= 20; ++i)
    listed << QStringLiteral("%1 «%2»").arg(i).arg(i == 2 ? QString(30, u'Д') + QChar(0x2026) : QStringLiteral("Лист%1").arg(i));
  // The name asked for is 50 letters and a line end. The cut after 30 letters drops the line end
  // with the rest.
  const ColumnRead read =
      support::ReadColumn(QString::fromStdString(path), kRussian, 62, Selection{QString(50, u'Ю') + u'\n', 1});
  ASSERT_TRUE(read.fault.has_value());
  EXPECT_EQ(read.fault->description(), QStringLiteral("В книге «many.xlsx» нет листа «%1»; в ней 25 листов: %2 и ещё 5")
                                           .arg(QString(30, u'Ю') + QChar(0x2026), listed.join(QStringLiteral(", "))));
  // The name asked for, cut the same way (its line end no part of the line).
  const ColumnRead shortName = support::ReadColumn(QString::fromStdString(path), kRussian, 62,
                                                   Selection{QStringLiteral("a\tb"), 1});
  // This name is short enough to stay whole, so its tab cannot vanish in a cut and must come out
  // as the replacement character U+FFFD, keeping the message on one line.
  ASSERT_TRUE(shortName.fault.has_value());
  EXPECT_TRUE(shortName.fault->description().startsWith(QStringLiteral("В книге «many.xlsx» нет листа «a") +
                                                        QChar(0xFFFD) + QStringLiteral("b»; в ней 25 листов: 1 «Лист1»")))
      << shortName.fault->what();
}

// A cell of another column that holds 16 M elements of six attributes each
// (768 MB of XML): skipped unread, whichever column is read and however the
// part comes (the scanner's chunks, a flat file). No timing here (the
// sheets benchmark measures it: well under a second); the memory it takes
// stays bounded as the fuzz findings' does.
struct HugeCell {
  // Chooses the branch that builds the file and also ends the test's name, so a new entry needs a
  // name the test body knows.
  const char* name;
  const char* file;
};

// GoogleTest finds this by the type of its argument and prints the name in its messages. Without
// it the parameter would show as raw bytes.
void PrintTo(const HugeCell& c, std::ostream* os) { *os << c.name; }

class HugeCellTest : public ::testing::TestWithParam<HugeCell> {};

// The package `entries` with `part` in the place of its entry of that name
// (or after them), its repeats deflated as they are written.
bool WriteWithPart(const std::string& path, const std::vector<support::ZipEntry>& entries,
                   const support::RepeatedPart& part) {
  // Ordinary entries become parts with a count of 0, whose content is all in the head. The stored
  // flag is carried over, so an entry meant to be uncompressed, such as the OpenDocument mimetype,
  // stays so.
  std::vector<support::RepeatedPart> parts;
  bool placed = false;
  for (const support::ZipEntry& e : entries) {
    if (e.name == part.name) {
      parts.push_back(part);
      placed = true;
    } else {
      parts.push_back({e.name, e.data, {}, 0, {}, e.stored});
    }
  }
  if (!placed) parts.push_back(part);
  return support::WriteRepeatedZip(path, parts);
}

TEST_P(HugeCellTest, IsSkippedUnreadWithBoundedMemory) {
  const HugeCell& c = GetParam();
  const std::string path = Local(c.file);
  const std::string_view kind(c.name);
  support::RepeatedPart part;
  // At 40 bytes a piece the .xlsx sheet comes to 640 MB; at 48 the OpenDocument content is 768 MB.
  // Both are under the 4 GB that WriteRepeatedZip accepts for a part.
  part.count = 16000000;
  if (kind == "Xlsx") {
    part.name = "xl/worksheets/sheet1.xml";
    part.head = support::SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is>");
    // SheetXml closes the sheet after the rows it is given. Cutting its result at that closing tag
    // leaves B1 open, so the repeated elements fall inside the cell, and the tail closes cell,
    // rows and sheet.
    part.head.resize(part.head.find("</sheetData>"));
    part.unit = "<r a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\"/>";
    part.tail = "</is></c><c r=\"C1\" t=\"inlineStr\"><is><t>c</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c>"
                "<c r=\"C2\" t=\"inlineStr\"><is><t>d</t></is></c></row></sheetData></worksheet>";
    ASSERT_TRUE(WriteWithPart(path, support::XlsxPackage(support::SheetXml("")), part));
  } else {
    const std::string rows =
        "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"><text:p>1</text:p>"
        "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>@</text:p></table:table-cell>" +
        support::OdsText("c") + "</table:table-row><table:table-row><table:table-cell office:value-type=\"float\" "
        "office:value=\"2\"><text:p>2</text:p></table:table-cell><table:table-cell/>" + support::OdsText("d") +
        "</table:table-row>";
    const std::string tables = support::OdsTable("S", rows);
    const std::string whole = kind == "Fods" ? support::FlatOds(tables) : support::OdsContent(tables);
    // The @ in the cell marks where the repeats go and is dropped from both halves. It has to be
    // the first one in the whole document, so neither the wrapper nor an earlier cell may hold
    // one.
    const size_t at = whole.find('@');
    part.name = "content.xml";
    part.head = whole.substr(0, at);
    part.unit = "<text:span a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\"/>";
    part.tail = whole.substr(at + 1);
    // The package is built with empty content, which WriteWithPart then replaces by name. The flat
    // file is written out in full and does not use the part's name.
    if (kind == "Ods") ASSERT_TRUE(WriteWithPart(path, support::OdsPackage(std::string()), part));
    else ASSERT_TRUE(support::WriteRepeatedFile(path, part));
  }
  // Taken after the file is written, so memory used by the writing is not charged to the readings.
  // A process's peak does not go down, so the difference below is what the readings added to it.
  const long before = support::PeakRssKb();
  // Columns on both sides of the huge cell. Even column A needs it passed over, because its second
  // value is in the row below.
  for (const auto& [column, values] : {std::pair<int32_t, QStringList>{1, {"1", "2"}}, {3, {"c", "d"}}}) {
    SCOPED_TRACE(column);
    const ColumnRead read = support::ReadColumn(QString::fromStdString(path), kRussian, 62, Selection{{}, column});
    ASSERT_FALSE(read.fault.has_value()) << read.fault->what();
    EXPECT_EQ(read.values, values);
  }
  EXPECT_LT(support::PeakRssKb() - before, support::kFindingPeakKb);
}

INSTANTIATE_TEST_SUITE_P(SixteenMillionSpans, HugeCellTest,
                         ::testing::Values(HugeCell{"Ods", "spans.ods"}, HugeCell{"Xlsx", "spans.xlsx"},
                                           HugeCell{"Fods", "spans.fods"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, ColumnLettersAndNumbers) {
  // Letters count as digits from 1 to 26 with no zero, so the values sit where the length changes:
  // ZZ is 26 * 26 + 26 = 702 and AAA is 703. XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column
  // of an .xlsx sheet.
  const struct {
    int32_t column;
    const char* name;
  } columns[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& c : columns) {
    EXPECT_EQ(ColumnName(c.column), QString::fromLatin1(c.name));
    EXPECT_EQ(ColumnNamed(QString::fromLatin1(c.name)), c.column);
    EXPECT_EQ(ColumnNamed(QString::fromLatin1(c.name).toLower()), c.column);
    // A column may also be given by its number, and the digits must lead to the same column as the
    // letters.
    EXPECT_EQ(ColumnNamed(QString::number(c.column)), c.column);
  }
  // The column comes first and the row second, the order of the address itself; swapped arguments
  // would give G2.
  EXPECT_EQ(CellName(2, 7), QStringLiteral("B7"));
  EXPECT_EQ(CellName(16384, 1048576), QStringLiteral("XFD1048576"));
}

}  // namespace
}  // namespace tabulon::sheets
