// Workbooks with more of something than a real one holds, made at test time
// one budget each: every one fails at opening with a message that names
// what it has too much of (and, for a cell, where), the .xlsx ones alike on
// the row shortcut and the event path; and what lies right at a budget, or
// is too much only where the table never looks, still reads.
#include "sheets/biff_builder.h"
#include "sheets/column_reading.h"
#include "sheets/ods_builder.h"
#include "sheets/opened_sheet.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"
#include "sheets/workbook_formats.h"
#include "sheets/xlsx_builder.h"
#include "support/param_names.h"
#include "support/scratch_dir.h"
#include "support/store_cells.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <functional>
#include <optional>

namespace tabulon::sheets {
namespace {

using support::Bytes;
using support::Repeat;
using support::SheetXml;
using support::XlsxPackage;
using support::XlsxParts;

const QLocale kRussian(QLocale::Russian, QLocale::Russia);

// Everything the tests here build goes into this one scratch folder, so two workbooks in use at
// once need different names.
QString Dir() { return support::ScratchDir(QStringLiteral("budgets")); }

// encodeName gives the bytes the file system expects, which the zip and OLE2 writers take as they
// are. Tests that go through ReadColumn turn the path back with QString::fromStdString, which
// decodes UTF-8, so the two agree only while file names are encoded as UTF-8.
std::string Local(const std::string& name) {
  return QFile::encodeName(Dir() + QLatin1Char('/') + QString::fromStdString(name)).toStdString();
}

// A failed write is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The path comes back either way, so a failed write is reported first and the opening of
// that path afterwards.
std::string Xlsx(const std::string& name, const XlsxParts& parts) {
  const std::string path = Local(name);
  EXPECT_TRUE(support::WriteZip(path, XlsxPackage(parts)));
  return path;
}

// The argument goes into the sheet as it stands, so it need not be rows: the nesting and
// element-count cases pass bare <a> elements. The caller can replace the other parts afterwards.
XlsxParts Sheet(std::string rows) {
  XlsxParts parts;
  parts.sheet = SheetXml(rows);
  return parts;
}

// The text is not escaped: it must be UTF-8 and already valid as XML content.
std::string InlineCell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The number is written unchecked, which lets a test name rows past the end of the sheet, such as
// 1048577.
std::string Row(int row, const std::string& cells) {
  return "<row r=\"" + std::to_string(row) + "\">" + cells + "</row>";
}

// Cells refer to the items by zero-based position: <v>1</v> in a cell with t="s" means the second
// <si>.
std::string SharedStrings(const std::string& items) {
  return std::string(support::kXmlHead) + "<sst xmlns=\"" + std::string(support::kMainNamespace) + "\">" + items +
         "</sst>";
}

// The same document in UTF-16LE (with its byte-order mark), which the
// decoder reads into the scanner with the same budgets.
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  // Each byte becomes one little-endian unit with a zero high byte, so "<" turns into 3C 00. That
  // is right for ASCII only; a multi-byte UTF-8 character would come out as several wrong units.
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// How opening and reading a workbook ends: the problem and its row, both
// ways of reading an .xlsx sheet.
struct Outcome {
  // Empty when opening and filling both ended without a WorkbookError.
  std::optional<Problem> problem;
  int64_t row = 0;
};

// `from`: the row the store is filled from (1: the first fill, which stops
// a little past the column's first empty cell; later: a window of rows).
Outcome Fill(const std::string& path, bool shortcut, ColumnStore& store, int32_t from = 1) {
  // Opening and filling share one try block, so a budget passed in either step gives the same kind
  // of Outcome. Other exceptions are not caught and fail the test. The store belongs to the caller
  // and can still be examined after the reader is gone.
  Outcome out;
  try {
    OpenedSheet opened = OpenWorkbookFile(path, store, shortcut);
    // An opened sheet may come without a reader; then there is nothing more to fill.
    if (opened.reader) opened.reader->Fill(store, from);
  } catch (const WorkbookError& error) {
    out.problem = error.problem();
    out.row = error.row();
  }
  return out;
}

// One workbook that must be refused, with what the refusal has to say. The file is made only when
// its own test calls make, so the list can be built again and again for counts and test names
// without writing large files.
struct Refused {
  const char* name;
  std::function<std::string()> make;  // the file's path
  Problem problem;
  int64_t row;            // 0: none
  // UTF-8 text compared as a substring, so it may leave out the rest of the sentence.
  const char* mention;    // in the message
};

std::vector<Refused> RefusedWorkbooks() {
  // One unit more than a cell may hold: 32,768 letters. The lambdas that use it capture by value,
  // because they run after this function has returned.
  const std::string cell = Repeat("a", kMaxCellUnits + 1);
  return {
      {"inline string past a cell", [=] { return Xlsx("inline.xlsx", Sheet(Row(1, InlineCell("A1", "x")) + Row(2, InlineCell("A2", cell)))); },
       Problem::LongText, 2, "в ячейке A2 текст длиннее 32 767 знаков"},
      {"inline string of 4 MB", [] { return Xlsx("inline4.xlsx", Sheet(Row(1, InlineCell("A1", Repeat("b", 4 << 20))))); },
       Problem::LongText, 1, "в ячейке A1 текст длиннее 32 767 знаков"},
      {"rich inline string past a cell",
       [] {
         // Forty runs of 1,000 letters make 40,000. No single run is over the limit, so the length
         // has to be added up across the runs of the cell.
         return Xlsx("rich.xlsx", Sheet(Row(1, "<c r=\"A1\" t=\"inlineStr\"><is>" +
                                                  Repeat("<r><rPr><b/></rPr><t>" + Repeat("c", 1000) + "</t></r>", 40) +
                                                  "</is></c>")));
       },
       Problem::LongText, 1, "в ячейке A1 текст"},
      {"formula string past a cell",
       [=] { return Xlsx("str.xlsx", Sheet(Row(3, "<c r=\"A3\" t=\"str\"><f>REPT(\"a\",40000)</f><v>" + cell + "</v></c>"))); },
       Problem::LongText, 3, "в ячейке A3 текст"},
      {"shared string past a cell in column A",
       [=] {
         // A1 uses the string that fits and A2 the long one, so the expected row is 2: the refusal
         // names the cell that uses the string, not the string's place in the shared table.
         XlsxParts parts = Sheet(Row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>") + Row(2, "<c r=\"A2\" t=\"s\"><v>1</v></c>"));
         parts.sharedStrings = SharedStrings("<si><t>fits</t></si><si><t>" + cell + "</t></si>");
         return Xlsx("shared.xlsx", parts);
       },
       Problem::LongText, 2, "в ячейке A2 текст"},
      {"shared rich string of 8 MB in column A",
       [] {
         XlsxParts parts = Sheet(Row(1, "<c r=\"A1\" t=\"s\"><v>0</v></c>"));
         parts.sharedStrings = SharedStrings("<si><r><t>" + Repeat("d", 8 << 20) + "</t></r></si>");
         return Xlsx("shared8.xlsx", parts);
       },
       Problem::LongText, 1, "в ячейке A1 текст"},
      {"parts", [] {
         std::vector<support::ZipEntry> entries = XlsxPackage(Sheet(Row(1, "<c><v>1</v></c>")));
         // The package already has parts of its own, so kMaxParts more are over the budget however
         // many those are.
         for (size_t i = 0; i < kMaxParts; ++i) entries.push_back({"xl/media/m" + std::to_string(i) + ".bin", "", true});
         const std::string path = Local("parts.xlsx");
         EXPECT_TRUE(support::WriteZip(path, entries));
         return path;
       },
       Problem::TooManyParts, 0, "в ней больше 65 536 частей"},
      {"sheets", [] { return Xlsx("sheets.xlsx", [] {
                        XlsxParts parts = Sheet(Row(1, "<c><v>1</v></c>"));
                        // One proper sheet and kMaxSheets empty elements make one too many. The
                        // empty ones have neither name nor id and must be counted all the same.
                        parts.workbook = support::WorkbookXml("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>" +
                                                              Repeat("<sheet/>", kMaxSheets));
                        return parts;
                      }()); },
       Problem::TooManySheets, 0, "в ней больше 10 000 листов"},
      {"relationships", [] { return Xlsx("rels.xlsx", [] {
                               XlsxParts parts = Sheet(Row(1, "<c><v>1</v></c>"));
                               // The added relationships are all alike, even in their id, so the
                               // count has to be of elements and not of distinct ids. With rId1
                               // there is one too many.
                               parts.relationships = support::RelationshipsXml(
                                   support::WorkbookRelationship("rId1", "worksheet", "worksheets/sheet1.xml") +
                                   Repeat(support::WorkbookRelationship("x", "image", "media/x.png"), kMaxRelationships));
                               return parts;
                             }()); },
       Problem::TooManyRelationships, 0, "больше 65 536 связей между частями"},
      {"cell formats", [] { return Xlsx("xfs.xlsx", [] {
                              XlsxParts parts = Sheet(Row(1, "<c><v>1</v></c>"));
                              parts.styles = "<styleSheet xmlns=\"" + std::string(support::kMainNamespace) +
                                             "\"><cellXfs>" + Repeat("<xf numFmtId=\"0\"/>", kMaxCellFormats + 1) +
                                             "</cellXfs></styleSheet>";
                              return parts;
                            }()); },
       Problem::TooManyCellFormats, 0, "больше 65 536 форматов ячеек"},
      {"number formats", [] { return Xlsx("numfmts.xlsx", [] {
                                XlsxParts parts = Sheet(Row(1, "<c><v>1</v></c>"));
                                std::string formats;
                                // The <= makes one format more than the budget. Each gets an id of
                                // its own, 164, 165 and so on, so the total is the same whether
                                // elements or distinct ids are counted.
                                for (size_t i = 0; i <= kMaxNumberFormats; ++i)
                                  formats += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"0.0\"/>";
                                parts.styles = "<styleSheet xmlns=\"" + std::string(support::kMainNamespace) +
                                               "\"><numFmts>" + formats + "</numFmts></styleSheet>";
                                return parts;
                              }()); },
       Problem::TooManyNumberFormats, 0, "больше 65 536 числовых форматов"},
      {"column A's own text", [] {
         std::string rows;
         const std::string text = Repeat("e", kMaxCellUnits);
         // Each cell is exactly as long as a cell may be, so only the sum can fail: 3,100 times
         // 32,767 is 101,577,700 bytes, while 96 MB is 100,663,296. The limit is crossed in row
         // 3,073. The expected row is 0 because the total belongs to no single cell.
         for (int r = 1; r <= 3100; ++r) rows += Row(r, InlineCell("A" + std::to_string(r), text));
         return Xlsx("text.xlsx", Sheet(rows));
       },
       Problem::TooMuchSheetText, 0, "текст ячеек столбца A занимает больше 96 МБ"},
      {"elements nested too deep", [] { return Xlsx("deep.xlsx", Sheet(Repeat("<a>", 300) + Repeat("</a>", 300))); },
       Problem::TooDeep, 0, "вложены глубже 256 уровней"},
      {"elements nested too deep, in UTF-16",
       [] { return Xlsx("deep16.xlsx", [] {
              XlsxParts parts;
              parts.sheet = Utf16(SheetXml(Repeat("<a>", 300) + Repeat("</a>", 300)));
              return parts;
            }()); },
       Problem::TooDeep, 0, "вложены глубже 256 уровней"},
      {"elements", [] { return Xlsx("elements.xlsx", Sheet(Row(1, "<c><v>1</v></c>") + Repeat("<a/>", kMaxXmlElements))); },
       Problem::TooManyElements, 0, "больше 16 777 216 элементов разметки XML"},
      {"a token past the cap, in UTF-16",
       [] { return Xlsx("token16.xlsx", [] {
              XlsxParts parts;
              // The attribute value makes a single start tag of 17 MB of characters, twice that in
              // UTF-16 bytes. A token this long is reported as a corrupt file, not as one of the
              // counted budgets.
              parts.sheet = Utf16(SheetXml("<row r=\"1\" x=\"" + Repeat("f", 17 << 20) + "\"/>"));
              return parts;
            }()); },
       Problem::Corrupt, 0, "повреждена и не может быть прочитана"},
  };
}

// The parameter is an index into RefusedWorkbooks, so each case is a test of its own and writes
// only its own file.
class RefusedTest : public ::testing::TestWithParam<size_t> {};

TEST_P(RefusedTest, FailsAtOpeningNamingWhatItHasTooMuchOf) {
  // This must be a copy: the vector is a temporary, and a reference to its element would dangle
  // after this statement.
  const Refused c = RefusedWorkbooks()[GetParam()];
  SCOPED_TRACE(c.name);
  const std::string path = c.make();
  // The same file is read both ways and must give the same problem and row. Each pass has a new
  // store, so nothing from the first can affect the second.
  for (bool shortcut : {true, false}) {
    ColumnStore store;
    const Outcome got = Fill(path, shortcut, store);
    ASSERT_TRUE(got.problem.has_value()) << shortcut;
    EXPECT_EQ(*got.problem, c.problem) << shortcut;
    EXPECT_EQ(got.row, c.row) << shortcut;
  }
  // The same refusal again, now as a caller of the whole column reading gets it: a workbook fault
  // whose failed operation is opening the file, with the message text checked as well.
  const support::ColumnRead read = support::ReadColumn(QString::fromStdString(path), kRussian);
  ASSERT_TRUE(read.fault.has_value());
  EXPECT_EQ(read.openFailure, sheets::SourceOperation::OpenFile);
  EXPECT_EQ(read.fault->number(), common::err::Workbook);
  EXPECT_TRUE(read.fault->description().contains(QString::fromUtf8(c.mention))) << read.fault->what();
}

// The range ends at the size of the list, so a case added there is run without any change here.
// Its name field becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Budgets, RefusedTest, ::testing::Range(size_t{0}, RefusedWorkbooks().size()),
                         [](const auto& info) { return support::ParamName(RefusedWorkbooks()[info.param].name); });

// At the budget of a cell, counted in UTF-16 units, and too long only where
// the table does not look: read.
TEST(Budgets, WhatIsRightAtABudgetOrOutsideColumnAReads) {
  // One character of four UTF-8 bytes and two UTF-16 units. In A2, 16,383 of them make 32,766
  // units and the final "a" makes 32,767, exactly the limit, though the text takes more than
  // 65,000 bytes. A limit counted in bytes would refuse both A1 and A2.
  const std::string emoji = "\xF0\x9F\x98\x80";
  XlsxParts parts = Sheet(Row(1, InlineCell("A1", Repeat("я", kMaxCellUnits))) +
                          Row(2, InlineCell("A2", Repeat(emoji, kMaxCellUnits / 2) + "a")) +
                          Row(3, "<c r=\"A3\" t=\"s\"><v>0</v></c><c r=\"B3\" t=\"s\"><v>1</v></c>") +
                          Row(4, "<c r=\"A4\"><v>4</v></c>" + InlineCell("B4", Repeat("g", 100000))));
  // The second string is far over the limit, but only B3 uses it, so it must not stop the reading.
  // B4 tests the same with an inline string.
  parts.sharedStrings = SharedStrings("<si><t>short</t></si><si><t>" + Repeat("h", 100000) + "</t></si>");
  const std::string path = Xlsx("fits.xlsx", parts);
  const support::ColumnRead read = support::ReadColumn(QString::fromStdString(path), kRussian);
  ASSERT_FALSE(read.fault.has_value()) << read.fault->what();
  ASSERT_EQ(read.values.size(), 4);
  // QString::size counts UTF-16 units, the same measure as the budget, so both texts show 32,767
  // despite their different numbers of characters.
  EXPECT_EQ(read.values[0].size(), 32767);
  EXPECT_EQ(read.values[1].size(), 32767);
  EXPECT_EQ(read.values[2], QStringLiteral("short"));
  EXPECT_EQ(read.values[3], QStringLiteral("4"));
}

// Rows past the sheet's last row, or more row elements than a sheet has
// rows, are no part of it: the reading stops there.
TEST(Budgets, RowsPastTheLastRowAreNoPartOfTheSheet) {
  // Two rows lie inside the sheet, and two carry numbers past 1,048,576, the last row there is.
  const std::string numbered =
      Xlsx("last.xlsx", Sheet(Row(1048575, "<c><v>1</v></c>") + Row(1048576, "<c><v>2</v></c>") +
                              Row(1048577, "<c><v>3</v></c>") + Row(1048580, "<c><v>4</v></c>")));
  // Row 2 is a valid number, but its element comes after kSheetRows + 1 others. It has to be
  // dropped because of the count of elements, which the row numbers alone would not show.
  const std::string repeated = Xlsx("repeated.xlsx", Sheet(Row(1, "<c><v>5</v></c>") + Repeat("<row r=\"1\"/>", kSheetRows) +
                                                           Row(2, "<c><v>6</v></c>")));
  // Rows without a number take it from their position, so the last three of these fall past the
  // end of the sheet.
  const std::string unnumbered = Xlsx("unnumbered.xlsx", Sheet(Repeat("<row><c><v>7</v></c></row>", kSheetRows + 3)));
  for (bool shortcut : {true, false}) {
    SCOPED_TRACE(shortcut);
    ColumnStore a, b, c;
    ASSERT_FALSE(Fill(numbered, shortcut, a, 1048570).problem.has_value());
    EXPECT_EQ(support::NumberOf(a.At(1048576)), 2);
    // Holds is true while the cell is empty: the store knows the row to be blank, which differs
    // from a row it has not read.
    EXPECT_TRUE(a.Holds(1048577));
    EXPECT_TRUE(a.At(1048577).empty());
    ASSERT_FALSE(Fill(repeated, shortcut, b).problem.has_value());
    EXPECT_EQ(support::NumberOf(b.At(1)), 5);
    EXPECT_TRUE(b.Holds(2));
    EXPECT_TRUE(b.At(2).empty());  // the row element past as many as a sheet has rows
    ASSERT_FALSE(Fill(unnumbered, shortcut, c, 1048570).problem.has_value());
    EXPECT_EQ(support::NumberOf(c.At(1048576)), 7);
    EXPECT_TRUE(c.At(1048577).empty());
  }
}

// A window of rows read again later (the run asks for a row past what the
// first reading kept) keeps the text of its own rows only: the text of rows
// before it is given back, also when a repeated row starts before the window
// and goes on into it.
TEST(Budgets, AWindowReadAgainKeepsTheTextOfItsOwnRowsOnly) {
  std::string odsRows;
  for (int r = 1; r <= 4000; ++r) odsRows += support::OdsRow(support::OdsText("row " + std::to_string(r)));
  // This single element stands for rows 4001 to 7000, so both windows below, from 5000 and from
  // 6500, begin in the middle of it.
  odsRows += "<table:table-row table:number-rows-repeated=\"3000\">" + support::OdsText("block") + "</table:table-row>";
  const std::string ods = Local("window.ods");
  ASSERT_TRUE(support::WriteZip(ods, support::OdsPackage(support::OdsContent(support::OdsTable("S", odsRows)))));
  std::string rows;
  for (int r = 1; r <= 9000; ++r) rows += Row(r, InlineCell("A" + std::to_string(r), "row " + std::to_string(r)));
  const std::string xlsx = Xlsx("window.xlsx", Sheet(rows));
  for (const std::string& path : {ods, xlsx}) {
    SCOPED_TRACE(path);
    for (int32_t from : {5000, 6500}) {
      ColumnStore store;
      ASSERT_FALSE(Fill(path, true, store, from).problem.has_value());
      const Cell& cell = store.At(from);
      ASSERT_EQ(cell.kind, CellKind::Text);
      // Checked before substr, which throws when the offset is past the end of the text.
      ASSERT_LE(cell.offset + cell.length, store.text().size());
      const std::string text = store.text().substr(cell.offset, cell.length);
      EXPECT_EQ(text, path == ods ? std::string("block") : "row " + std::to_string(from));
      // The bound is 49,152 bytes. In the .xlsx, rows 5000 to 9000 take at most 32,008 bytes of
      // text, eight each, which passes. With the 38,885 bytes of the rows before them it would be
      // 70,893, which does not.
      EXPECT_LT(store.text().size(), size_t{4096} * 12);  // the window's rows, not the 4,999 before them
    }
  }
}

// Rows the shortcut takes (column A with its formula, white space, other
// columns passed over) read as rows read event by event, and rows it leaves
// to the events read the same.
TEST(Budgets, EveryRowFormTheShortcutTakesReadsAsEventByEvent) {
  // Each row has a form that could mislead a quick scan: line breaks between tags, A after B, A
  // given twice, a comment and CDATA in other columns, a lone quote in a formula, a <row/> nested
  // inside a cell, a space in the closing tag. For a formula the stored value counts, so A1 is 4
  // without B1*2 being worked out.
  XlsxParts parts = Sheet(
      Row(1, "<c r=\"A1\"><f>B1*2</f><v>4</v></c><c r=\"B1\"><v>2</v></c>") +
      Row(2, "<c r=\"A2\" t=\"str\"><f t=\"shared\" si=\"0\"/><v>text</v></c><c r=\"B2\"><f>&quot;&lt;&quot;</f></c>") +
      Row(3, "<c r=\"A3\"><f t=\"shared\" ref=\"A3:A4\" si=\"1\">B3&amp;\"x\"</f><v>5</v></c>") +
      "<row r=\"4\">\n  <c r=\"A4\">\n    <v>6</v>\n  </c>\n  <c r=\"B4\"><f>A4</f><v>6</v></c>\n</row>" +
      Row(5, "<c r=\"B5\"><v>1</v></c><c r=\"A5\"><v>9</v></c>") +
      Row(6, "<c r=\"A6\"><v>7</v></c><c r=\"A6\"><v>8</v></c>") +
      Row(7, "<c r=\"A7\"><v>1</v></c><c r=\"B7\"><is><r><t>x</t></r></is></c><!-- c --><c r=\"C7\"><v><![CDATA[1]]></v></c>") +
      Row(8, InlineCell("A8", "in") + "<c r=\"B8\"><f>&quot;</f></c>") +
      Row(9, "<c r=\"A9\"><v>9</v></c><x:c xmlns:x=\"urn:x\" r=\"B9\"/><c r=\"C9\"><extLst><row/></extLst></c>") +
      Row(10, "<c r=\"A10\" t=\"s\"><v>1</v></c><c r=\"B10\" t=\"s\"><v>0</v></c>") +
      "<row r=\"11\"><c r=\"A11\"><v>11</v></c><c r=\"B11\"/></row ><row r=\"12\"><c r=\"A12\"><v>12</v></c></row>" +
      Row(13, "<c r=\"A13\"><f>1/0</f></c>"));
  // The second string tests two things at once: the outer spaces must be kept, and the escape
  // _x0031_ must become the character 1, which gives " one1 ".
  parts.sharedStrings = SharedStrings("<si><t>zero</t></si><si><t xml:space=\"preserve\"> one_x0031_ </t></si>");
  const std::string path = Xlsx("forms.xlsx", parts);
  ColumnStore fast, slow;
  ASSERT_FALSE(Fill(path, true, fast).problem.has_value());
  ASSERT_FALSE(Fill(path, false, slow).problem.has_value());
  struct Expected {
    CellKind kind;
    double number;
    const char* text;
  };
  // One entry for each row, in order. Row 5 is Blank because its A cell comes after B5 and is not
  // taken, row 6 keeps the first of its two A cells, and row 13 has a formula without a stored
  // value, hence NoResult.
  const Expected expected[] = {{CellKind::Number, 4, ""},   {CellKind::Text, 0, "text"}, {CellKind::Number, 5, ""},
                               {CellKind::Number, 6, ""},   {CellKind::Blank, 0, ""},    {CellKind::Number, 7, ""},
                               {CellKind::Number, 1, ""},   {CellKind::Text, 0, "in"},   {CellKind::Number, 9, ""},
                               {CellKind::Text, 0, " one1 "}, {CellKind::Number, 11, ""},  {CellKind::Number, 12, ""},
                               {CellKind::NoResult, 0, ""}};
  for (int32_t row = 1; row <= 13; ++row) {
    SCOPED_TRACE(row);
    // Both stores are compared with the table and not with each other, so a mistake common to both
    // ways of reading would show too.
    for (const ColumnStore* store : {&fast, &slow}) {
      const Cell& c = store->At(row);
      ASSERT_EQ(support::ReadKind(c), expected[row - 1].kind);
      if (support::ReadKind(c) == CellKind::Number) {
        EXPECT_EQ(support::NumberOf(c), expected[row - 1].number);
      } else if (c.kind == CellKind::Text) {
        EXPECT_EQ(store->text().substr(c.offset, c.length), expected[row - 1].text);
      }
    }
  }
}

// ---- .xlsb ----

Bytes Varint(uint32_t v, int most) {
  // Seven bits to a byte, lowest first, with the high bit set while more follow: 156 becomes 9C
  // 01. Zero still gives one byte. A value that needs more than `most` bytes loses its upper bits,
  // so types must stay below 2^14 and sizes below 2^28.
  Bytes out;
  for (int i = 0; i < most; ++i) {
    const uint8_t b = v & 0x7F;
    v >>= 7;
    out.push_back(static_cast<uint8_t>(b | (v ? 0x80 : 0)));
    if (!v) break;
  }
  return out;
}

// One record: its type, the size of its data, then the data. Without data the size is a single
// zero byte, so Rec(131) is 83 01 00.
std::string Rec(uint32_t type, const Bytes& data = {}) {
  const Bytes head = support::Cat({Varint(type, 2), Varint(static_cast<uint32_t>(data.size()), 4)});
  return std::string(head.begin(), head.end()) + std::string(data.begin(), data.end());
}

// The length in front counts UTF-16 units, not bytes.
Bytes Wide(const std::u16string& s) {
  Bytes b;
  support::Put32(b, static_cast<uint32_t>(s.size()));
  support::PutUtf16(b, s);
  return b;
}

Bytes U32s(std::initializer_list<uint32_t> values) {
  Bytes b;
  for (uint32_t v : values) support::Put32(b, v);
  return b;
}

// Takes the row counted from zero, while problems and the store count from one: RowHeader(4)
// begins the row reported as 5.
std::string RowHeader(uint32_t zeroBasedRow) { return Rec(0, support::Cat({U32s({zeroBasedRow}), Bytes(13, 0)})); }

// Builds a package with a single worksheet part, reached as rId1. `sheets` holds the records of
// the sheet list, `sheet` those of the rows and cells.
std::string Xlsb(const std::string& name, std::string sheets, const std::string& sheet, const std::string& strings = {}) {
  const std::string rel(support::kRelationshipTypes);
  std::vector<support::ZipEntry> entries = {
      {"_rels/.rels", support::RelationshipsXml("<Relationship Id=\"rId1\" Type=\"" + rel +
                                                "/officeDocument\" Target=\"xl/workbook.bin\"/>")},
      {"xl/workbook.bin", Rec(131) + Rec(143) + sheets + Rec(144) + Rec(132)},
      {"xl/_rels/workbook.bin.rels",
       support::RelationshipsXml(support::WorkbookRelationship("rId1", "worksheet", "worksheets/sheet1.bin") +
                                 support::WorkbookRelationship("rId2", "sharedStrings", "sharedStrings.bin"))},
      {"xl/worksheets/sheet1.bin", Rec(129) + Rec(145) + sheet + Rec(146) + Rec(130)},
  };
  // Both counts are fixed at two, so a caller that passes strings has to pass exactly two.
  if (!strings.empty()) entries.push_back({"xl/sharedStrings.bin", Rec(159, U32s({2, 2})) + strings + Rec(160)});
  const std::string path = Local(name);
  EXPECT_TRUE(support::WriteZip(path, entries));
  return path;
}

// The id must be one that Xlsb declares for a worksheet, which is rId1.
std::string BundleSheet(const std::u16string& id) {
  return Rec(156, support::Cat({U32s({0, 1}), Wide(id), Wide(u"S")}));
}

TEST(XlsbBudgets, CellStringsSheetsAndRowsPastTheirBudgets) {
  const std::u16string longText(kMaxCellUnits + 1, u'ы');
  const std::string first = BundleSheet(u"rId1");
  struct Case {
    const char* name;
    // A path and not a function as in Refused, so all of these workbooks are written before the
    // first one is read.
    std::string path;
    std::optional<Problem> problem;
    int64_t row;
  };
  // In the shared string cells the first number is the column and the last the index of the
  // string. The two shared string cases have the same strings and differ in which column uses the
  // long one: in A it is refused, in B it reads.
  const Case cases[] = {
      {"cell string", Xlsb("cell.xlsb", first, RowHeader(4) + Rec(6, support::Cat({U32s({0, 0}), Wide(longText)}))),
       Problem::LongText, 5},
      {"shared string in column A",
       Xlsb("shared.xlsb", first, RowHeader(0) + Rec(7, U32s({0, 0, 1})),
            Rec(19, support::Cat({Bytes{0}, Wide(u"fits")})) + Rec(19, support::Cat({Bytes{0}, Wide(longText)}))),
       Problem::LongText, 1},
      {"shared string in column B only",
       Xlsb("sharedB.xlsb", first, RowHeader(0) + Rec(7, U32s({0, 0, 0})) + Rec(7, U32s({1, 0, 1})),
            Rec(19, support::Cat({Bytes{0}, Wide(u"fits")})) + Rec(19, support::Cat({Bytes{0}, Wide(longText)}))),
       std::nullopt, 0},
      {"sheets", Xlsb("sheets.xlsb", Repeat(first, kMaxSheets + 1), RowHeader(0)), Problem::TooManySheets, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnStore store;
    const Outcome got = Fill(c.path, true, store);
    EXPECT_EQ(got.problem, c.problem);
    EXPECT_EQ(got.row, c.row);
  }
  // A row header past the sheet's last row ends the sheet.
  ColumnStore store;
  // Counted from zero, 1048575 is the last row and 1048576 the first past it. The cell in the row
  // past the end holds a text that is too long, so reading it would give LongText; the absence of
  // a problem shows that the reading stopped at the header.
  const std::string past = Xlsb("past.xlsb", first,
                                RowHeader(1048575) + Rec(5, support::Cat({U32s({0, 0}), Bytes(8, 0)})) +
                                    RowHeader(1048576) + Rec(6, support::Cat({U32s({0, 0}), Wide(longText)})));
  ASSERT_FALSE(Fill(past, true, store, 1048570).problem.has_value());
  EXPECT_EQ(support::ReadKind(store.At(1048576)), CellKind::Number);
  EXPECT_TRUE(store.Holds(1048577));
  EXPECT_TRUE(store.At(1048577).empty());
}

// ---- .xls ----

std::string Xls(const std::string& name, const support::BiffStream& s) {
  // BIFF5 workbooks keep their records in a stream called Book, so the streams given here have to
  // be BIFF5.
  const std::string path = Local(name);
  EXPECT_TRUE(support::WriteOle2(path, "Book", s.bytes));
  return path;
}

TEST(XlsBudgets, CodePagesAsOftenAsAWorkbookLikesAndSheetsPastTheBudget) {
  // 20,000 CODEPAGE records switching between two code pages: the last one
  // decides, each table is built once.
  support::BiffStream s;
  s.Bof(5, 0x0005);
  for (int i = 0; i < 10000; ++i) {
    // The code page is stored low byte first: E4 04 is 0x04E4, or 1252. The loop ends on 1251, the
    // one the label below needs.
    s.Record(0x0042, {0xE4, 0x04});  // 1252
    s.Record(0x0042, {0xE3, 0x04});  // 1251
  }
  const size_t position = s.BoundSheet(5, 0, "S");
  s.Eof();
  // The sheet's BOF is appended first, and its offset from the start of the stream is then written
  // into the field BoundSheet left at zero. `position` is an index and not a pointer, so it stays
  // valid while the bytes grow.
  s.SetPosition(position, s.Bof(5, 0x0010));
  Bytes label = support::CellHead(0, 0, 0);
  const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Привет in cp1251
  // A byte count, which equals the number of letters because cp1251 uses one byte for each: six
  // here.
  support::Put16(label, static_cast<uint16_t>(privet.size()));
  support::PutRaw(label, privet);
  s.Record(0x0204, label);
  s.Eof();
  const support::ColumnRead read = support::ReadColumn(QString::fromStdString(Xls("codepages.xls", s)), kRussian);
  EXPECT_FALSE(read.fault.has_value());
  // Had 1252 been applied, the same bytes would read as "Ïðèâåò".
  EXPECT_EQ(read.values, QStringList{QStringLiteral("Привет")});

  support::BiffStream many;
  many.Bof(5, 0x0005);
  // One sheet more than the budget. Their positions stay zero and no worksheet follows, so the
  // refusal has to come from the count alone.
  for (size_t i = 0; i <= kMaxSheets; ++i) many.BoundSheet(5, 0, "S");
  many.Eof();
  ColumnStore store;
  const Outcome got = Fill(Xls("sheets.xls", many), true, store);
  // An empty optional never equals a value, so this also fails when no problem was reported.
  EXPECT_EQ(got.problem, Problem::TooManySheets);
}

}  // namespace
}  // namespace tabulon::sheets
