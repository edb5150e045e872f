// OpenDocument spreadsheets (.ods, .ots, flat .fods) through SpreadsheetSource:
// packages written part by part at test time, and shared .xlsx workbooks
// converted by LibreOffice, which must give the same column as the .xlsx.
#include "sheets/column_reading.h"
#include "sheets/ods_builder.h"
#include "support/libreoffice.h"
#include "support/qstring_print.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fstream>

namespace tabulon::sheets {
namespace {

using support::ColumnRead;
using support::OdsContent;
using support::OdsPackage;
using support::OdsRow;
using support::OdsSettings;
using support::OdsTable;
using support::OdsText;
using support::ReadColumn;
using support::Repeat;
using support::ZipEntry;

const QLocale kRussian(QLocale::Russian, QLocale::Russia);

QString Dir() { return support::ScratchDir(QStringLiteral("ods")); }

QString PathOf(const std::string& name) { return Dir() + QLatin1Char('/') + QString::fromStdString(name); }
// std::ofstream and libzip take a path as bytes, so the QString is turned into the file system's
// encoding first.
std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Puts the parts into a zip in the scratch directory. An existing file of that name is truncated,
// so tests may use one name again, as the budget test does with budget.ods. The path is returned
// even when writing fails, after the failure has been recorded.
QString Package(const std::string& name, const std::vector<ZipEntry>& parts) {
  const QString path = PathOf(name);
  EXPECT_TRUE(support::WriteZip(Local(path), parts)) << name;
  return path;
}

// Binary mode keeps the bytes as given, which the UTF-16 text needs. The temporary stream is
// closed at the end of the statement, so the file is complete when its path is returned.
QString File(const std::string& name, const std::string& bytes) {
  const QString path = PathOf(name);
  std::ofstream(Local(path), std::ios::binary) << bytes;
  return path;
}

// The same XML with white space between the table's elements and between
// a cell's paragraphs, as a pretty-printed flat file has it: read event by
// event (the row shortcut takes only rows without it), and none of it is a
// cell's text. (Inside a paragraph white space is the text itself.)
std::string Pretty(std::string xml) {
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
    // Tells whether the XML continues with s at position i; near the end fewer characters are left
    // to compare, and the answer is false.
    auto at = [&](std::string_view s) { return xml.compare(i, s.size(), s) == 0; };
    // The closing text:p and the elements inside a paragraph, such as text:s and text:span, aren't
    // in this list, so no white space gets into a paragraph. The break is put before the tag, and
    // the tag's own characters then follow one by one.
    if (at("<table:") || at("</table:") || at("<text:p>") || at("<text:p/>")) out += "\n \t ";
    out += xml[i];
  }
  return out;
}

// A number cell whose display follows the value unless shown is given. A value of 2.5 with the
// display "shown 99" makes the two disagree, which proves which of them is read.
std::string Float(std::string_view value, std::string_view shown = {}) {
  return "<table:table-cell office:value-type=\"float\" office:value=\"" + std::string(value) +
         "\" calcext:value-type=\"float\"><text:p>" + std::string(shown.empty() ? value : shown) +
         "</text:p></table:table-cell>";
}

// attrs goes into the start tag unchanged. The default display, the word shown, turns up in a
// result only when the reader falls back on what the cell displays, as for a float without
// office:value.
std::string Typed(std::string_view attrs, std::string_view inner = "<text:p>shown</text:p>") {
  return "<table:table-cell " + std::string(attrs) + ">" + std::string(inner) + "</table:table-cell>";
}

// One cell to a row in the given order, so cells[i] ends up in row i + 1.
std::string Rows(const std::vector<std::string>& cells) {
  std::string rows;
  for (const std::string& c : cells) rows += OdsRow(c);
  return rows;
}

struct ValueCase {
  std::string cell;  // column A's cell
  const char* text;  // its text under a Russian locale
  int fault = 0;     // or the fault it raises, naming the cell and `mention`
  const char* mention = "";
};

// The position of a case is its row. Dates and durations share one count of days: PT36H05M00S is
// one day and 12:05:00, and day 1 is shown as 01.01.1900, while 12:00 on 1899-12-30 is day 0 and
// shows as a time alone. What doesn't fit the count comes back as written: 1899-12-29, which lies
// before it, and P1Y. An office:string-value takes precedence over the paragraphs, and a formula
// with neither a value nor a display raises a fault.
std::vector<ValueCase> ValueCases() {
  const char* kCalcError = "calcext:value-type=\"error\"";
  return {
      {Float("3.5"), "3,5"},
      {Float("2.5", "shown 99"), "2,5"},  // the value, not its display
      {Float("1234567.125"), "1234567,125"},
      {Float("-0", "0"), "0"},
      {Float("1E+15"), "1E+15"},
      {Float("0.00000015"), "1,5E-07"},
      {Float("1e-400", "0"), "0"},
      {Typed("office:value-type=\"percentage\" office:value=\"0.25\"", "<text:p>25.00%</text:p>"), "0,25"},
      {Typed("office:value-type=\"currency\" office:currency=\"USD\" office:value=\"12.5\"", "<text:p>$12.50</text:p>"),
       "12,5"},
      {Typed("office:value-type=\"float\""), "shown"},  // no value: what it shows
      {Typed("office:value-type=\"date\" office:date-value=\"2024-03-15\""), "15.03.2024"},
      {Typed("office:value-type=\"date\" office:date-value=\"2024-03-15T06:30:00\""), "15.03.2024 06:30:00"},
      {Typed("office:value-type=\"date\" office:date-value=\"1899-12-30T12:00:00\""), "12:00:00"},
      {Typed("office:value-type=\"date\" office:date-value=\"1900-02-28\""), "28.02.1900"},
      {Typed("office:value-type=\"date\" office:date-value=\"1899-12-29\""), "1899-12-29"},
      {Typed("office:value-type=\"time\" office:time-value=\"PT13H45M30S\""), "13:45:30"},
      {Typed("office:value-type=\"time\" office:time-value=\"PT36H05M00S\""), "01.01.1900 12:05:00"},
      {Typed("office:value-type=\"time\" office:time-value=\"P1DT2H\""), "01.01.1900 02:00:00"},
      {Typed("office:value-type=\"time\" office:time-value=\"P1Y\""), "P1Y"},
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"true\""), "True"},
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"false\""), "False"},
      // A boolean as LibreOffice reads it: "true", or a number not 0, as
      // LibreOffice writes for a true cell that holds another number.
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"1.2345\" calcext:value-type=\"boolean\"",
             "<text:p>TRUE</text:p>"),
       "True"},
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"-1\""), "True"},
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"1e3\""), "True"},
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"0\""), "False"},
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"0.0\""), "False"},
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"TRUE\""), "False"},
      {Typed("office:value-type=\"boolean\" office:boolean-value=\"yes\""), "False"},
      {Typed("office:value-type=\"string\"", "<text:p>p1</text:p><text:p>p2 sp ln</text:p>"), "p1\np2 sp ln"},
      {Typed("office:value-type=\"string\"", "<text:p><text:s text:c=\"3\"/>lead3</text:p>"), "   lead3"},
      {Typed("office:value-type=\"string\"", "<text:p>abc <text:s/>d</text:p>"), "abc  d"},
      {Typed("office:value-type=\"string\"", "<text:p><text:s/></text:p>"), " "},
      {Typed("office:value-type=\"string\"", "<text:p>a<text:tab/>b<text:line-break/>c</text:p>"), "a\tb\nc"},
      {Typed("office:value-type=\"string\"",
             "<text:p>see <text:a xlink:href=\"http://example.org/\" xlink:type=\"simple\">link</text:a></text:p>"),
       "see link"},
      {Typed("office:value-type=\"string\"",
             "<text:p>plain <text:span text:style-name=\"T1\">bold</text:span> end</text:p>"),
       "plain bold end"},
      // A paragraph's text as it is written: LibreOffice writes a trailing
      // space and the runs of a cell of several lines literally, and reads
      // every space, TAB and line end back as it stands.
      {OdsText("a4 "), "a4 "},
      {Typed("office:value-type=\"string\" calcext:value-type=\"string\"",
             "<text:p>line one</text:p><text:p>A     B  end</text:p>"),
       "line one\nA     B  end"},
      {Typed("office:value-type=\"string\" calcext:value-type=\"string\"", "<text:p>p1</text:p><text:p>   p2  </text:p>"),
       "p1\n   p2  "},
      {Typed("office:value-type=\"string\"", "<text:p>  two \t  spaces\n here  </text:p>"), "  two \t  spaces\n here  "},
      {Typed("office:value-type=\"string\"", "<text:p>a <text:span> b</text:span></text:p>"), "a  b"},
      {OdsText(" lead and trail "), " lead and trail "},
      {OdsText("a  b"), "a  b"},
      {OdsText("A <text:s text:c=\"4\"/>B"), "A     B"},
      {Typed("office:value-type=\"string\"",
             "<office:annotation draw:style-name=\"gr1\"><dc:creator>x</dc:creator><text:p>a note</text:p>"
             "</office:annotation><text:p>has comment</text:p>"),
       "has comment"},
      {Typed("office:value-type=\"string\"",
             "<draw:frame draw:name=\"f\"><draw:text-box><text:p>shape</text:p></draw:text-box></draw:frame>"
             "<text:p>cell</text:p>"),
       "cell"},
      {Typed("office:value-type=\"string\"", "<text:p>&lt;a&gt; &amp; b&#x44;</text:p>"), "<a> & bD"},
      {Typed("office:value-type=\"string\"", "<text:p><![CDATA[<raw>]]></text:p>"), "<raw>"},
      {OdsText("Привет, мир"), "Привет, мир"},
      {Typed("office:value-type=\"string\"", "<text:p/>"), ""},
      {Typed("office:value-type=\"string\" office:string-value=\"from attr\"", "<text:p>body</text:p>"), "from attr"},
      {Typed("office:value-type=\"string\" office:string-value=\"first  para&#x0a;second\""), "first  para\nsecond"},
      {Typed("", "<text:p>no type</text:p>"), "no type"},
      // Formulas: the stored result, else what the cell shows.
      {Typed("table:formula=\"of:=&quot;a&quot;\" office:value-type=\"string\" office:string-value=\"3.5 x\""),
       "3.5 x"},
      {Typed("table:formula=\"of:=[.A1]>2\" office:value-type=\"boolean\" office:boolean-value=\"true\""), "True"},
      {Typed("table:formula=\"of:=&quot;&quot;\"", "<text:p/>"), ""},
      {Typed("table:formula=\"of:=2+3\"", ""), "", common::err::Workbook, "сохранённого значения"},
      // Errors: LibreOffice's calcext type, or only the error's text beside a formula.
      {Typed("table:formula=\"of:=1/0\" office:value-type=\"string\" office:string-value=\"\" " + std::string(kCalcError),
             "<text:p>#DIV/0!</text:p>"),
       "", common::err::TypeMismatch, "#DIV/0!"},
      {Typed("table:formula=\"of:=SQRT(-1)\" office:value-type=\"string\" office:string-value=\"\"",
             "<text:p>Err:502</text:p>"),
       "", common::err::TypeMismatch, "Err:502"},
      {Typed("table:formula=\"of:=NA()\"", "<text:p>#N/A</text:p>"), "", common::err::TypeMismatch, "#N/A"},
      {OdsText("#N/A"), "#N/A"},
      {Typed("table:formula=\"of:=&quot;#N/A&quot;\" office:value-type=\"string\" office:string-value=\"#N/A\"",
             "<text:p>#N/A</text:p>"),
       "#N/A"},
      // Column A under a merge keeps what it held, as LibreOffice writes and
      // reads it (a merge of A2:A3 whose A3 was "a3"); a first cell repeated
      // across columns.
      {"<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\" "
       "table:number-columns-spanned=\"1\" table:number-rows-spanned=\"2\"><text:p>a2</text:p></table:table-cell>",
       "a2"},
      {"<table:covered-table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>a3</text:p>"
       "</table:covered-table-cell>",
       "a3"},
      {"<table:covered-table-cell office:value-type=\"float\" office:value=\"9\" calcext:value-type=\"float\">"
       "<text:p>9</text:p></table:covered-table-cell>",
       "9"},
      {"<table:table-cell table:number-columns-repeated=\"3\" office:value-type=\"float\" office:value=\"4\"><text:p>4"
       "</text:p></table:table-cell>",
       "4"},
  };
}

// One source serves every row, so an error cell must leave the rows after it readable: the loop
// goes on with the same source after a fault has been caught.
void ExpectCells(const QString& path, const std::vector<ValueCase>& cases) {
  sheets::SpreadsheetSource source(kRussian);
  source.OpenWorkbook(path);
  for (size_t i = 0; i < cases.size(); ++i) {
    const ValueCase& c = cases[i];
    const int32_t row = static_cast<int32_t>(i + 1);
    SCOPED_TRACE(c.cell);
    if (c.fault == 0) {
      EXPECT_EQ(source.CellText(row), QString::fromUtf8(c.text)) << "row " << row;
      continue;
    }
    try {
      (void)source.CellText(row);
      ADD_FAILURE() << "no fault in row " << row;
    } catch (const common::Fault& fault) {
      EXPECT_EQ(fault.number(), c.fault);
      // The cell is named as a user sees it, such as A5 for the fifth case.
      EXPECT_TRUE(fault.description().contains(QStringLiteral("A%1").arg(row))) << fault.what();
      EXPECT_TRUE(fault.description().contains(QString::fromUtf8(c.mention))) << fault.what();
    }
  }
}

// Checks one list in three files: a compact package, the same XML with white space between the
// elements, and a flat file. The expected texts don't change, so the ways of reading have to agree
// case by case.
TEST(OdsCells, EachValueTypeAndTextFormGivesItsText) {
  std::vector<std::string> cells;
  for (const ValueCase& c : ValueCases()) cells.push_back(c.cell);
  const std::string content = OdsContent(OdsTable("Sheet1", Rows(cells)));
  ExpectCells(Package("values.ods", OdsPackage(content)), ValueCases());
  ExpectCells(Package("values_pretty.ods", OdsPackage(Pretty(content))), ValueCases());
  ExpectCells(File("values.fods", Pretty(support::FlatOds(OdsTable("Sheet1", Rows(cells))))), ValueCases());
}

// ---- sheets and rows ----

struct Layout {
  const char* name;
  std::string tables;    // content of office:spreadsheet
  std::string settings;  // settings.xml, or none
  // Ends before the first empty cell, even when filled rows follow.
  QStringList values;    // the column as the run counts it
  // Asked of a freshly opened source one by one, so rows beyond the first empty cell can be
  // checked as well.
  std::vector<std::pair<int32_t, QString>> cells = {};  // further rows asked for
};

// Settings with a second view after the first, naming another sheet.
std::string SecondView(std::string settings, std::string_view active) {
  // The first such end tag closes the list of views, so the new entry lands behind the existing
  // one. The tag has to be present: find would otherwise return npos and insert would throw.
  const std::string end = "</config:config-item-map-indexed>";
  settings.insert(settings.find(end), "<config:config-item-map-entry><config:config-item config:name=\"ActiveTable\" "
                                      "config:type=\"string\">" + std::string(active) +
                                          "</config:config-item></config:config-item-map-entry>");
  return settings;
}

// Without a usable ActiveTable, whether the name is unknown, the settings are absent or hold no
// views, the first sheet is read. Of several views the first one decides. Repeat counts are cut
// off at the sheet's last row, 1048576: in last_row.ods 1048575 empty rows put the text "last" in
// that row and the next text outside the sheet. The count in padding.ods is beyond a signed 32-bit
// number and the one in repeat_overflow.ods beyond 64 bits; neither may wrap round.
std::vector<Layout> Layouts() {
  const std::string two =
      OdsTable("First", OdsRow(OdsText("one"))) + OdsTable("Second", OdsRow(OdsText("two")) + OdsRow(OdsText("2b")));
  const std::string headlessSettings =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-settings " + std::string(support::kOdfNamespaces) +
      "><office:settings><config:config-item-set config:name=\"ooo:view-settings\"><config:config-item "
      "config:name=\"VisibleAreaTop\" config:type=\"int\">0</config:config-item></config:config-item-set>"
      "</office:settings></office:document-settings>";
  const std::string empty = "<table:table-cell/>";
  return {
      {"active_second.ods", two, OdsSettings("Second"), {"two", "2b"}},
      {"second_view.ods", two, SecondView(OdsSettings("Second"), "First"), {"two", "2b"}},
      {"active_missing.ods", two, OdsSettings("Third"), {"one"}},
      {"no_settings.ods", two, "", {"one"}},
      {"headless_settings.ods", two, headlessSettings, {"one"}},
      {"active_escaped.ods", two + OdsTable("A&amp;B", OdsRow(OdsText("amp"))), OdsSettings("A&amp;B"), {"amp"}},
      // Rows in header rows, nested groups and row blocks count straight on;
      // columns and shapes are no rows; a row repeated three times gives its
      // value three times; a covered A ends the count.
      {"structure.ods",
       OdsTable("S",
                "<table:table-column table:number-columns-repeated=\"16384\"/><table:shapes><draw:frame><draw:text-box>"
                "<text:p>shape</text:p></draw:text-box></draw:frame></table:shapes>"
                "<table:table-header-rows>" +
                    OdsRow(OdsText("h")) +
                    "</table:table-header-rows><table:table-row table:number-rows-repeated=\"3\">" + Float("7") +
                    "<table:table-cell table:number-columns-repeated=\"16383\"/></table:table-row>"
                    "<table:table-row-group><table:table-row-group>" +
                    OdsRow(OdsText("nested")) + "</table:table-row-group><table:table-rows>" + OdsRow(OdsText("rows")) +
                    "</table:table-rows></table:table-row-group><table:table-row><table:covered-table-cell/>" +
                    Float("8") + "</table:table-row>" + OdsRow(OdsText("after"))),
       "",
       {"h", "7", "7", "7", "nested", "rows"},
       {{7, ""}, {8, "after"}, {9, ""}}},
      // A's cell empty, repeated across columns, before other columns' values.
      {"empty_first.ods",
       OdsTable("S", "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/>" + OdsText("C1") +
                         "</table:table-row>" + OdsRow(OdsText("x"))),
       "",
       {},
       {{1, ""}, {2, "x"}}},
      // The padding of a sheet converted from .xlsx, and repeat counts far
      // past the sheet: nothing is expanded.
      {"padding.ods",
       OdsTable("S", OdsRow(Float("1")) + "<table:table-row table:number-rows-repeated=\"4000000000\">"
                                          "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>" +
                         OdsRow(Float("2"))),
       "",
       {"1"},
       {{2, ""}, {1048576, ""}, {1048577, ""}, {2000000000, ""}}},
      {"last_row.ods",
       OdsTable("S", "<table:table-row table:number-rows-repeated=\"1048575\">" + empty + "</table:table-row>" +
                         OdsRow(OdsText("last")) + OdsRow(OdsText("past the sheet"))),
       "",
       {},
       {{1048575, ""}, {1048576, "last"}, {1048577, ""}}},
      {"repeat_overflow.ods",
       OdsTable("S", "<table:table-row table:number-rows-repeated=\"99999999999999999999999\">" + empty +
                         "</table:table-row>" + OdsRow(OdsText("never"))),
       "",
       {},
       {{1, ""}, {1048576, ""}}},
  };
}

TEST(OdsSheets, ActiveSheetRowsAndRepeats) {
  for (const Layout& l : Layouts()) {
    // Each layout is read with and without white space between its elements, which takes the
    // reader through both of its ways of reading rows.
    for (bool pretty : {false, true}) {
      SCOPED_TRACE(std::string(l.name) + (pretty ? " (pretty)" : ""));
      std::string content = OdsContent(l.tables);
      if (pretty) content = Pretty(content);
      const QString path = Package(std::string(pretty ? "pretty_" : "") + l.name, OdsPackage(content, l.settings));
      ColumnRead got = ReadColumn(path, kRussian);
      ASSERT_TRUE(got.opened) << (got.fault ? got.fault->what() : "");
      EXPECT_FALSE(got.fault.has_value()) << (got.fault ? got.fault->what() : "");
      EXPECT_EQ(got.values, l.values);
      // A second, fresh source answers for single rows, so they don't depend on what reading the
      // column left behind.
      sheets::SpreadsheetSource source(kRussian);
      source.OpenWorkbook(path);
      for (const auto& [row, text] : l.cells) EXPECT_EQ(source.CellText(row), text) << "row " << row;
    }
  }
}

// A value repeated down more rows than a sheet has stands in every row of
// the sheet and no further.
TEST(OdsSheets, ValueRepeatedPastTheLastRow) {
  const QString path = Package(
      "repeated_value.ods",
      OdsPackage(OdsContent(OdsTable("S", "<table:table-row table:number-rows-repeated=\"2000000\">" + Float("5") +
                                              "</table:table-row>"))));
  sheets::SpreadsheetSource source(kRussian);
  source.OpenWorkbook(path);
  // Counts filled rows up to the first empty one. The loop ends only because the row after the
  // sheet's last counts as empty.
  int32_t count = 0;
  while (!source.CellIsEmpty(count + 1)) ++count;
  EXPECT_EQ(count, 1048576);
  for (int32_t row : {1, 4097, 1048576}) EXPECT_EQ(source.CellText(row), QStringLiteral("5")) << row;
  // A row outside the sheet gives empty text and no fault.
  EXPECT_EQ(source.CellText(1048577), QString());
}

// Rows far past the first empty cell are read again from the file; the
// active sheet (here the second) is found the same way each time, also
// inside a repeated block that crosses what one reading keeps.
TEST(OdsSheets, AnyRowIsRightAlsoFarPastTheFirstEmptyCell) {
  std::string decoy, rows;
  // The first sheet has -1 in each of its rows, so a reading that starts over and picks the wrong
  // sheet shows at once.
  for (int r = 1; r <= 9000; ++r) decoy += OdsRow(Float("-1"));
  // Each row holds its own number, except the empty row 4, so the expected text can be made from
  // the row asked for.
  for (int r = 1; r <= 6000; ++r)
    rows += r == 4 ? OdsRow("<table:table-cell/>") : OdsRow(Float(std::to_string(r)));
  // The block fills rows 6001 to 9000, which puts the final text in row 9001.
  rows += "<table:table-row table:number-rows-repeated=\"3000\">" + OdsText("block") + "</table:table-row>" +
          OdsRow(OdsText("end"));
  const std::string tables = OdsTable("Decoy", decoy) + OdsTable("Data", rows);
  const QString zipped = Package("long_tail.ods", OdsPackage(OdsContent(tables), OdsSettings("Data")));
  const QString flat = File("long_tail.fods", support::FlatOds(tables, support::OdsSettingsElement("Data")));
  for (const QString& path : {zipped, flat}) {
    SCOPED_TRACE(path.toStdString());
    sheets::SpreadsheetSource source(kRussian);
    source.OpenWorkbook(path);
    EXPECT_FALSE(source.CellIsEmpty(3));
    // Row 4 is where a count of the column would stop; most rows asked for below lie past it.
    EXPECT_TRUE(source.CellIsEmpty(4));
    // The order jumps forwards and back, from 6000 to 2, up to 4100 and back to 1, so rows already
    // passed have to be found again.
    for (int32_t row : {5, 1500, 5000, 6000, 2, 4100, 1}) EXPECT_EQ(source.CellText(row), QString::number(row)) << row;
    for (int32_t row : {6001, 7000, 9000}) EXPECT_EQ(source.CellText(row), QStringLiteral("block")) << row;
    EXPECT_EQ(source.CellText(9001), QStringLiteral("end"));
    EXPECT_EQ(source.CellText(9002), QString());
    EXPECT_EQ(source.CellText(4), QString());
  }
}

// ---- what the package is ----

TEST(OdsPackages, TheFormatIsToldByThePartsNotTheName) {
  const std::string content = OdsContent(OdsTable("S", OdsRow(OdsText("found"))));
  struct Case {
    const char* name;
    std::vector<ZipEntry> parts;
  };
  // The type is told by whichever sign is present: the template's own mimetype, a package under an
  // .xlsx name, a manifest without a mimetype part, content.xml with neither, and a mimetype that
  // ends in a line feed.
  const Case cases[] = {
      {"template.ots", OdsPackage(content, "", support::kOtsMime)},
      {"ods_named.xlsx", OdsPackage(content)},
      {"manifest_only.ods",
       {{"content.xml", content}, {"META-INF/manifest.xml", support::OdsManifest(support::kOdsMime)}}},
      {"content_only.ods", {{"content.xml", content}}},
      {"mimetype_with_newline.ods", OdsPackage(content, "", std::string(support::kOdsMime) + "\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnRead got = ReadColumn(Package(c.name, c.parts), kRussian);
    ASSERT_TRUE(got.opened) << (got.fault ? got.fault->what() : "");
    EXPECT_EQ(got.values, QStringList{"found"});
  }
  ColumnRead flat = ReadColumn(File("flat.fods", support::FlatOds(OdsTable("S", OdsRow(OdsText("flat"))))), kRussian);
  EXPECT_EQ(flat.values, QStringList{"flat"});
}

// A flat file whose root begins past the first 4 KB (a long comment, many
// processing instructions, white space, the root tag itself cut there) is
// OpenDocument all the same: LibreOffice's own detection looks no further
// and opens it as a web page, but its flat filter reads it; so does a flat
// file in UTF-16.
TEST(OdsPackages, AFlatFileIsToldByItsRootWhereverItBegins) {
  const std::string flat = support::FlatOds(OdsTable("S", OdsRow(OdsText("late root"))));
  // Offset of the root tag, 39 here: the XML declaration and its line feed come before it.
  const size_t root = flat.find("<office:document");
  // The addition goes after the XML declaration, which has to remain the first thing in the file.
  auto before = [&](const std::string& prolog) { return flat.substr(0, root) + prolog + flat.substr(root); };
  // The two bytes are the little-endian byte order mark. It has to win over the declaration in the
  // text, which still says UTF-8.
  std::string utf16 = "\xFF\xFE";
  // Each character becomes itself and a zero byte, which is right UTF-16 only because this text is
  // plain ASCII.
  for (char c : flat) utf16 += std::string{c, '\0'};
  // For the cut tag 4096 - 39 - 5 gives 4052 blanks, so the root starts at offset 4091 and the
  // first 4096 bytes end with its first five characters.
  const std::pair<const char*, std::string> cases[] = {
      {"comment", before("<!--" + Repeat("x", 6000) + "-->\n")},
      {"instructions", before(Repeat("<?pi data?>\n", 600))},
      {"white space", before(Repeat(" ", 6000) + "\n")},
      {"root tag cut at 4 KB", before(Repeat(" ", 4096 - root - 5))},
      {"UTF-16", utf16},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // Each case overwrites the same file, so it is read before the next one is written.
    ColumnRead got = ReadColumn(File("late.fods", bytes), kRussian);
    ASSERT_TRUE(got.opened) << (got.fault ? got.fault->what() : "");
    EXPECT_EQ(got.values, QStringList{"late root"});
  }
}

struct OpenFailure {
  const char* name;
  QString path;
  // Part of the Russian message; it tells the failures apart, which share one fault number and one
  // operation.
  const char* mention;
};

// Building the list also writes each file. Where a limit is tested, the input goes just past it or
// is far too big: 10001 sheets, a text of 32768 units, a billion spaces asked for by one short
// element.
std::vector<OpenFailure> OpenFailures() {
  const std::string good = OdsContent(OdsTable("S", OdsRow(OdsText("x"))));
  // Uses the spreadsheet's namespaces but has a text body, so without a mimetype the element
  // inside office:body has to give it away.
  const std::string odt =
      "<?xml version=\"1.0\"?><office:document-content " + std::string(support::kOdfNamespaces) +
      "><office:body><office:text><text:p>a letter</text:p></office:text></office:body></office:document-content>";
  // Lengths are given explicitly because the content includes a zero byte, at which a plain C
  // string would end. The content can't be parsed, so the password message has to come from the
  // encryption data in the manifest.
  std::vector<ZipEntry> encrypted = {
      {"mimetype", std::string(support::kOdsMime), true},
      {"content.xml", std::string("\x8f\x03\xd1\x7a\x00\x9b garbage of AES", 20), true},
      {"settings.xml", std::string("\x11\x22\x33", 3), true},
      {"META-INF/manifest.xml", support::OdsManifest(support::kOdsMime, true)}};
  const QString cutZip = Package("cut.ods", OdsPackage(good));
  // A zip is found through the record at its end, which halving the file removes.
  QFile(cutZip).resize(QFileInfo(cutZip).size() / 2);
  std::string tables;
  // The loop runs to 10000 inclusive, one sheet over the limit of 10 000. The settings written
  // with it name the last sheet as active, so the reader can't stop at an early match.
  for (int i = 0; i <= 10000; ++i) tables += "<table:table table:name=\"S" + std::to_string(i) + "\"/>";
  // The name is written into the XML unescaped, so this text closes the ActiveTable item after x,
  // adds 240000 further items and opens one that the builder's own end tag closes. The part stays
  // well formed and grows to some 21 million bytes, so its size alone is the reason to fail.
  const std::string hugeSettings = OdsSettings(
      "x</config:config-item>" +
      Repeat("<config:config-item config:name=\"Pad\" config:type=\"string\">padding</config:config-item>", 240000) +
      "<config:config-item config:name=\"Y\" config:type=\"string\">y");
  // One unit over the 32767 that a cell holds.
  const std::string longCell = OdsText(Repeat("a", 32768));
  // Damage is tried at several depths: the zip halved, content that isn't XML, XML that ends
  // within a paragraph, and a well-formed number cell holding abc or 1e309. Files of another kind
  // have to be named for what they are instead of being called damaged.
  return {
      {"encrypted", Package("encrypted.ods", encrypted), "зашифрована паролем и не может быть прочитана; сохраните её в LibreOffice Calc без пароля"},
      {"cut zip", cutZip, "поврежд"},
      {"garbage content", Package("garbage.ods", OdsPackage("\x01\x02 not xml <<>>")), "повреждена"},
      {"content cut off", Package("cut_content.ods", OdsPackage(good.substr(0, good.find("</text:p>")))), "повреждена"},
      {"bad number", Package("bad_number.ods", OdsPackage(OdsContent(OdsTable("S", OdsRow(Float("abc")))))),
       "повреждена"},
      {"number past the range", Package("huge_number.ods", OdsPackage(OdsContent(OdsTable("S", OdsRow(Float("1e309")))))),
       "повреждена"},
      {"no sheets", Package("no_sheets.ods", OdsPackage(OdsContent(""))), "повреждена"},
      {"a text document", Package("letter.odt", OdsPackage(odt, "", "application/vnd.oasis.opendocument.text")),
       "не является электронной таблицей"},
      {"a text body without mimetype", Package("letter_bare.ods", {{"content.xml", odt}}),
       "не является электронной таблицей"},
      {"a zip of something else", Package("other.ods", {{"readme.txt", "hello"}}), "не является электронной таблицей"},
      {"a flat text document", File("letter.fods", support::FlatOds("", "", "application/vnd.oasis.opendocument.text")),
       "не является электронной таблицей"},
      {"XML of another kind, its root past 4 KB",
       File("other.fods", "<?xml version=\"1.0\"?>\n<!--" + Repeat("x", 5000) +
                              "-->\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>"),
       "таблица XML с расширением книги Excel"},
      {"a web page, its root past 4 KB", File("page.fods", "<!--" + Repeat("x", 5000) + "--><html><body/></html>"),
       "веб-страница (HTML)"},
      {"too many sheets", Package("sheets.ods", OdsPackage(OdsContent(tables), OdsSettings("S10000"))),
       "больше 10 000 листов"},
      {"huge settings", Package("huge_settings.ods", OdsPackage(good, hugeSettings)), "допустимый размер"},
      {"long sheet name", Package("long_name.ods", OdsPackage(good, OdsSettings(Repeat("n", 5000)))),
       "допустимый размер"},
      {"long text", Package("long_text.ods", OdsPackage(OdsContent(OdsTable("S", OdsRow(longCell))))), "32 767"},
      {"long pretty text", Package("long_pretty.ods", OdsPackage(Pretty(OdsContent(OdsTable("S", OdsRow(longCell)))))),
       "32 767"},
      {"many spaces",
       Package("spaces.ods", OdsPackage(OdsContent(OdsTable(
                                 "S", OdsRow(support::OdsText("<text:s text:c=\"1000000000\"/>")))))),
       "32 767"},
  };
}

TEST(OdsPackages, WhatCannotBeReadFailsAtOpeningWithItsReason) {
  for (const OpenFailure& c : OpenFailures()) {
    SCOPED_TRACE(c.name);
    ColumnRead got = ReadColumn(c.path, kRussian);
    ASSERT_TRUE(got.fault.has_value());
    // The whole list fails already at opening, even where the fault lies in a single cell, such as
    // a too long text.
    EXPECT_FALSE(got.opened);
    EXPECT_EQ(got.openFailure, sheets::SourceOperation::OpenFile);
    EXPECT_EQ(got.fault->number(), common::err::Workbook);
    EXPECT_TRUE(got.fault->description().contains(QString::fromUtf8(c.mention))) << got.fault->what();
    EXPECT_TRUE(got.fault->description().contains(QFileInfo(c.path).fileName())) << got.fault->what();
  }
}

// Text right at the budget of a cell, counted in UTF-16 units as a cell's
// length is: Cyrillic takes two UTF-8 bytes a unit, emoji four bytes for two.
TEST(OdsCells, TextUpToWhatACellHolds) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  struct Case {
    std::string text;
    bool fits;
  };
  // 32767 Cyrillic letters are 65534 bytes and still fit, so bytes can't be what is counted. 16383
  // emoji and one letter make 2 * 16383 + 1 = 32767 units and fit too; 16384 emoji make 32768 and
  // don't.
  const Case cases[] = {{Repeat("я", 32767), true}, {Repeat(emoji, 16383) + "a", true}, {Repeat(emoji, 16384), false}};
  for (const Case& c : cases) {
    const QString path = Package("budget.ods", OdsPackage(OdsContent(OdsTable("S", OdsRow(OdsText(c.text))))));
    ColumnRead got = ReadColumn(path, kRussian);
    EXPECT_EQ(got.opened, c.fits) << (got.fault ? got.fault->what() : "");
    if (c.fits) {
      // The longest allowed text has to come back whole, not cut short.
      EXPECT_EQ(got.values, QStringList{QString::fromStdString(c.text)});
    }
  }
}

// ---- LibreOffice's own files ----

QString Shared() { return QStringLiteral(TABULON_SHARED_DIR "/workbooks/"); }

// Shared .xlsx workbooks converted by LibreOffice to `format` in one run;
// empty without soffice or the shared set.
QString LibreOfficeConverted(const QStringList& files, const QString& format) {
  if (!QFileInfo::exists(Shared() + QStringLiteral("MANIFEST.md")) || support::LibreOfficeProgram().isEmpty())
    return QString();
  const QString out = Dir() + QStringLiteral("/lo-") + format;
  QStringList args = {QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), out};
  for (const QString& f : files) args << Shared() + f;
  const support::LibreOfficeRun run = support::RunLibreOffice(Dir() + QStringLiteral("/lo-profile"), args, 240000);
  // A run that fails differs from one that can't be made: the failure is recorded here and stands,
  // even if the caller takes the empty path as a reason to skip.
  if (!run.ok()) {
    ADD_FAILURE() << run.failure.toStdString();
    return QString();
  }
  return out;
}

// The fields of CSV text (',' between fields, '"' around those that need
// it), row by row.
std::vector<QStringList> CsvRows(const QString& text) {
  // Starts with one empty row so that rows.back() is valid from the first character.
  std::vector<QStringList> rows(1);
  QString field;
  bool quoted = false;
  // A comma or line feed within quotes falls to the last branch of the quoted state and stays
  // text, so a cell of several lines remains one field.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Two quotes in a row inside a quoted field are one quote of its text, and ++i steps over
      // the second. A quote followed by anything else ends the quoted part.
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') field += text[++i];
      else if (c == u'"') quoted = false;
      else field += c;
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      rows.back() << field;
      field.clear();
    } else if (c == u'\n') {
      // An empty line in the text still gets one empty field, so it counts as a row and later rows
      // keep their numbers.
      rows.back() << field;
      field.clear();
      rows.emplace_back();
    } else if (c != u'\r') {
      field += c;
    }
  }
  // Text that doesn't end in a line feed leaves its last field pending.
  if (!field.isEmpty() || !rows.back().isEmpty()) rows.back() << field;
  // A final line feed has opened a row that nothing was added to; it must go, because the caller
  // compares the number of rows.
  if (rows.back().isEmpty()) rows.pop_back();
  return rows;
}

// The cells of the OpenDocument text rules, in a flat file written the way
// LibreOffice writes them: LibreOffice reads them (its CSV of the sheet,
// booleans as shown), writes them again (.ods) and reads what it wrote; the
// reader gives LibreOffice's column from both files. (TAB and line feed
// inside a paragraph are left out: LibreOffice reads them as they stand but
// writes them as text:tab and text:line-break, which it then drops; the
// reader keeps those as TAB and line feed.)
TEST(OdsLibreOffice, TextAndBooleansReadAsLibreOfficeReadsThem) {
  if (support::LibreOfficeProgram().isEmpty()) GTEST_SKIP() << "no soffice";
  // The row of a cell is its position here. No text cell holds TRUE or FALSE, because the
  // comparison below turns these words from the CSV into True and False.
  const std::vector<std::string> cells = {
      OdsText("a1"),
      "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\" table:number-columns-spanned=\"1\" "
      "table:number-rows-spanned=\"2\"><text:p>a2</text:p></table:table-cell>",
      "<table:covered-table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>a3</text:p>"
      "</table:covered-table-cell>",
      OdsText("a4 "),
      OdsText("A <text:s text:c=\"4\"/>B"),
      OdsText("A     B"),
      Typed("office:value-type=\"string\" calcext:value-type=\"string\"",
            "<text:p>line one</text:p><text:p>A     B  end</text:p>"),
      Typed("office:value-type=\"string\" calcext:value-type=\"string\"", "<text:p>p1</text:p><text:p>   p2  </text:p>"),
      OdsText("<text:s/>lead"),
      OdsText(" lead"),
      OdsText("<text:s text:c=\"2\"/>"),
      OdsText("x <text:span text:style-name=\"T1\"> y </text:span> z"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\"1.2345\" "
            "calcext:value-type=\"boolean\"",
            "<text:p>TRUE</text:p>"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\"true\"", "<text:p>TRUE</text:p>"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\"false\"", "<text:p>FALSE</text:p>"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\"-1\"", "<text:p>TRUE</text:p>"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\"0\"", "<text:p>FALSE</text:p>"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\"TRUE\"", "<text:p>x</text:p>"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\" 2\"", "<text:p>x</text:p>"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\"5abc\"", "<text:p>x</text:p>"),
      Typed("table:style-name=\"ce1\" office:value-type=\"boolean\" office:boolean-value=\"yes\"", "<text:p>x</text:p>"),
      OdsText("end"),
  };
  std::string rows;
  for (const std::string& c : cells) rows += "<table:table-row>" + c + "</table:table-row>";
  std::string flat = support::FlatOds(OdsTable("S", rows));
  // The builder's flat file has no cell styles, so ce1 has to be defined here; its boolean format
  // makes LibreOffice show TRUE or FALSE. It is inserted ahead of the body.
  flat.insert(flat.find("<office:body>"),
              "<office:automatic-styles><number:boolean-style style:name=\"N99\"><number:boolean/></number:boolean-style>"
              "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:parent-style-name=\"Default\" "
              "style:data-style-name=\"N99\"/></office:automatic-styles>");
  // The inserted styles use the number prefix, which kOdfNamespaces doesn't declare; without this
  // on the root the prefix would be unbound.
  flat.insert(flat.find(" office:version="), " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\"");
  const QString dir = Dir() + QStringLiteral("/lo-text");
  // Has to exist before the file is written, as std::ofstream creates no directories.
  QDir().mkpath(dir);
  const QString fods = dir + QStringLiteral("/cells.fods");
  std::ofstream(Local(fods), std::ios::binary) << flat;
  const QString profile = Dir() + QStringLiteral("/lo-profile");
  ASSERT_TRUE(support::Ran(support::RunLibreOffice(
      profile, {QStringLiteral("--convert-to"), QStringLiteral("ods"), QStringLiteral("--outdir"), dir + QStringLiteral("/written"), fods})));
  const QString written = dir + QStringLiteral("/written/cells.ods");
  // The converted file is named after its source, cells.ods. Under that name its CSV would collide
  // with that of cells.fods, as both would be cells.csv. QFile::rename doesn't replace an existing
  // file, so written.ods must not be there yet.
  ASSERT_TRUE(QFile::rename(written, dir + QStringLiteral("/written.ods")));
  // The filter options have to match what is read below: commas and double quotes for CsvRows,
  // UTF-8 for fromUtf8. One run converts both files.
  ASSERT_TRUE(support::Ran(support::RunLibreOffice(
      profile, {QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true"),
                QStringLiteral("--outdir"), dir + QStringLiteral("/csv"), fods, dir + QStringLiteral("/written.ods")})));
  for (const QString& name : {QStringLiteral("cells"), QStringLiteral("written")}) {
    SCOPED_TRACE(name.toStdString());
    QFile csv(dir + QStringLiteral("/csv/") + name + QStringLiteral(".csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const std::vector<QStringList> lo = CsvRows(QString::fromUtf8(csv.readAll()));
    ASSERT_EQ(lo.size(), cells.size());
    const QString path = name == QStringLiteral("cells") ? fods : dir + QStringLiteral("/written.ods");
    sheets::SpreadsheetSource source(kRussian);
    source.OpenWorkbook(path);
    for (size_t i = 0; i < cells.size(); ++i) {
      // value(0) gives an empty string for a row without fields, where an index would be out of
      // range.
      QString want = lo[i].value(0);
      // LibreOffice shows booleans in capitals, while the reader gives True and False.
      if (want == QStringLiteral("TRUE")) want = QStringLiteral("True");
      if (want == QStringLiteral("FALSE")) want = QStringLiteral("False");
      EXPECT_EQ(source.CellText(static_cast<int32_t>(i + 1)), want) << "row " << i + 1 << ": " << cells[i];
    }
  }
}

// Every workbook here survives LibreOffice's conversion with its column A
// intact. Headless LibreOffice writes no active sheet: where the .xlsx has
// another one active, the test writes settings.xml as LibreOffice's window
// would. (has_x000D_.xlsx is left out: its CR LF becomes two paragraphs.)
TEST(OdsLibreOffice, ConvertedWorkbooksReadAsTheirXlsx) {
  struct Case {
    const char* file;
    const char* active;  // the active sheet's name, when it is not the first
  };
  // errors.xlsx is there for its fault, which has to survive the conversion; the two with a sheet
  // name need settings.xml, since the conversion doesn't keep their active sheet.
  const Case cases[] = {{"Test_googlesourced.xlsx", nullptr},
                        {"NoDimensionOrCellReferenceAttribute.xlsx", nullptr},
                        {"Test_git_issue_221.xlsx", nullptr},
                        {"roo_1904_base.xlsx", nullptr},
                        {"rph.xlsx", nullptr},
                        {"inlineStr_with_value.xlsx", nullptr},
                        {"issue221.xlsm", nullptr},
                        {"errors.xlsx", nullptr},
                        {"TestMultiSheet.xlsx", "Sheet3"},
                        {"SampleSS.strict.xlsx", "Sheet Number 2"}};
  QStringList files;
  for (const Case& c : cases) files << QString::fromUtf8(c.file);
  const QString ods = LibreOfficeConverted(files, QStringLiteral("ods"));
  if (ods.isEmpty()) GTEST_SKIP() << "no soffice or no shared workbooks";
  const QString fods = LibreOfficeConverted({QStringLiteral("Test_googlesourced.xlsx"), QStringLiteral("rph.xlsx")},
                                            QStringLiteral("fods"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Drops only the last suffix: SampleSS.strict.xlsx gives SampleSS.strict, where baseName would
    // give SampleSS and the converted file wouldn't be found.
    const QString base = QFileInfo(QString::fromUtf8(c.file)).completeBaseName();
    const QString converted = ods + QLatin1Char('/') + base + QStringLiteral(".ods");
    ASSERT_TRUE(QFileInfo::exists(converted));
    if (c.active) {
      // Done before the file is first read, since the column read depends on which sheet is
      // active.
      ASSERT_TRUE(support::ReplaceZipEntry(Local(converted), "settings.xml", OdsSettings(c.active)));
    }
    QStringList paths = {converted};
    if (QFileInfo::exists(fods + QLatin1Char('/') + base + QStringLiteral(".fods")))
      paths << fods + QLatin1Char('/') + base + QStringLiteral(".fods");
    const ColumnRead want = ReadColumn(Shared() + QString::fromUtf8(c.file), kRussian);
    ASSERT_TRUE(want.opened);
    // Keeps the comparison from passing on nothing: two empty columns without a fault would
    // otherwise be equal.
    EXPECT_TRUE(!want.values.isEmpty() || want.fault);
    for (const QString& path : paths) {
      SCOPED_TRACE(path.toStdString());
      const ColumnRead got = ReadColumn(path, kRussian);
      ASSERT_TRUE(got.opened) << (got.fault ? got.fault->what() : "");
      EXPECT_EQ(got.values, want.values);
      // Both sides must agree on having a fault before got.fault is dereferenced.
      ASSERT_EQ(got.fault.has_value(), want.fault.has_value());
      if (want.fault) {
        EXPECT_EQ(got.fault->number(), want.fault->number());
        EXPECT_EQ(got.faultRow, want.faultRow);
        // The wording has to be the same as well, so a cell's fault can't depend on the format it
        // was read from.
        EXPECT_EQ(got.fault->description(), want.fault->description());
      }
    }
  }
  // The loop passes over a missing flat copy in silence, so the flat run and its rph.fods are
  // required here.
  EXPECT_FALSE(fods.isEmpty() || !QFileInfo::exists(fods + QStringLiteral("/rph.fods")));
}

}  // namespace
}  // namespace tabulon::sheets
