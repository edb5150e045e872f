// The .xlsx sheet handler's row shortcut against its event path. The input
// is a worksheet part (or, when it has no <sheetData>, the rows inside one);
// it goes into a small workbook with shared strings and a date style, and
// one column (A, B or C, as the input's size picks) is read twice: with
// plain rows taken whole and the cells of other columns skipped where they
// lie, and tag by tag. Both ways must end alike (read, or the same problem,
// though perhaps met at another place) and give the same cells, bit for
// bit; so must a second fill from a later row. That is asked of well-formed
// sheets (as expat finds them); any other only has to be got through.
#include "fuzz_support.h"

#include "sheets/column_store.h"
#include "sheets/opened_sheet.h"
#include "sheets/package/xml_events.h"
#include "sheets/package/xml_expat.h"
#include "sheets/package/xml_scanner.h"
#include "sheets/package/zip_package.h"
#include "sheets/workbook_error.h"
#include "sheets/workbook_formats.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tabulon::fuzz::Broken;
using tabulon::fuzz::Printable;
using tabulon::sheets::Cell;
using tabulon::sheets::CellKind;
using tabulon::sheets::ColumnStore;
using tabulon::sheets::SheetReader;
using tabulon::sheets::WorkbookError;

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kSheetPart[] = "xl/worksheets/sheet1.xml";

std::vector<tabulon::fuzz::ZipPart> Workbook(std::string sheet) {
  const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/></Types>"},
      {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + pkg +
                          "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") + kMain +
                              "\" xmlns:r=\"" + kRel +
                              "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + pkg +
           "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
           "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + kRel +
           "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + kRel +
           "/styles\" Target=\"styles.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"") + kMain +
                                   "\" count=\"4\" uniqueCount=\"4\"><si><t>один</t></si><si><t "
                                   "xml:space=\"preserve\"> 2,5 </t></si><si><r><t>rich</t></r><r><rPr><b/></rPr><t> "
                                   "text</t></r></si><si><t/></si></sst>"},
      // Styles: 0 general, 1 a built-in date, 2 a date format of its own, 3 a
      // number format that is no date.
      {"xl/styles.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"") + kMain +
                            "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\\ hh:mm\"/>"
                            "<numFmt numFmtId=\"165\" formatCode=\"0.00%\"/></numFmts><cellXfs count=\"4\">"
                            "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
                            "</cellXfs></styleSheet>"},
      {kSheetPart, std::move(sheet)},
  };
}

std::string SheetPart(std::string_view input) {
  if (input.find("<sheetData") != std::string_view::npos) return std::string(input);
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") + kMain +
         "\" xmlns:r=\"" + kRel + "\"><sheetData>" + std::string(input) + "</sheetData></worksheet>";
}

struct Reading {
  ColumnStore store;
  std::unique_ptr<SheetReader> reader;
  int problem = -1;    // the Problem of a failed fill, -1 when it went well
  std::string detail;  // what the reader said
};

void Fill(Reading& r, int32_t from) {
  r.problem = -1;
  try {
    r.reader->Fill(r.store, from);
  } catch (const WorkbookError& e) {
    r.problem = static_cast<int>(e.problem());
    r.detail = e.detail();
  }
}

std::string Ending(const Reading& r) {
  return r.problem < 0 ? "read" : "problem " + std::to_string(r.problem) + " (" + r.detail + ")";
}

void Open(Reading& r, const std::string& path, bool shortcut, int32_t column) {
  try {
    tabulon::sheets::OpenedSheet opened =
        tabulon::sheets::OpenWorkbookFile(path, r.store, shortcut, tabulon::sheets::Selection{{}, column});
    if (!opened.reader) Broken("the test workbook's sheet is no worksheet");
    r.reader = std::move(opened.reader);
  } catch (const WorkbookError& e) {
    Broken("the test workbook around the sheet does not open", e.detail());
  }
  Fill(r, 1);
}

std::string Describe(const ColumnStore& s, const Cell& c) {
  std::string out = "kind " + std::to_string(static_cast<int>(c.kind)) + " code " + std::to_string(c.code);
  if (c.kind == CellKind::Number || c.kind == CellKind::Date) {
    char bits[64];
    uint64_t u;
    std::memcpy(&u, &c.number, sizeof u);
    std::snprintf(bits, sizeof bits, " %.17g (%016llx)", c.number, static_cast<unsigned long long>(u));
    out += bits;
  } else if (c.kind == CellKind::Text || (c.kind == CellKind::Error && c.code == 0xFF)) {
    out += " \"" + Printable(std::string_view(s.text()).substr(c.offset, c.length)) + "\"";
  } else if (c.kind == CellKind::NumberText) {
    out += " \"" + Printable(std::string_view(c.inlineText(), c.code)) + "\"";
  }
  return out;
}

// The cells both stores hold, from `first`.
void Compare(const Reading& fast, const Reading& slow, int32_t first, const std::string& sheet, const char* fill) {
  const std::string where = std::string(fill) + "\nsheet: " + Printable(sheet);
  // The same problem; where it was met may differ.
  if (fast.problem != slow.problem)
    Broken("the row shortcut and the event path end differently",
           "shortcut: " + Ending(fast) + "\nevents:   " + Ending(slow) + "\n" + where);
  if (fast.problem >= 0) return;
  for (int32_t row = first; row < first + 2 * ColumnStore::kWindow; ++row) {
    const bool a = fast.store.Holds(row), b = slow.store.Holds(row);
    if (a != b) Broken("the row shortcut and the event path keep different rows", "row " + std::to_string(row) + "\n" + where);
    if (!a) break;
    const Cell& x = fast.store.At(row);
    const Cell& y = slow.store.At(row);
    bool same = x.kind == y.kind && x.code == y.code;
    if (same && (x.kind == CellKind::Number || x.kind == CellKind::Date))
      same = std::memcmp(&x.number, &y.number, sizeof x.number) == 0;
    if (same && x.kind == CellKind::NumberText)
      same = std::string_view(x.inlineText(), x.code) == std::string_view(y.inlineText(), y.code);
    if (same && (x.kind == CellKind::Text || (x.kind == CellKind::Error && x.code == 0xFF)))
      same = std::string_view(fast.store.text()).substr(x.offset, x.length) ==
             std::string_view(slow.store.text()).substr(y.offset, y.length);
    if (!same)
      Broken("the row shortcut and the event path read a cell differently",
             "row " + std::to_string(row) + "\nshortcut: " + Describe(fast.store, x) +
                 "\nevents:   " + Describe(slow.store, y) + "\n" + where);
  }
}

// Whether expat takes the sheet part for well-formed XML.
bool WellFormed(const std::string& path) {
  struct Nothing final : tabulon::sheets::XmlHandler {
    void Start(std::string_view, const char**) override {}
    void End(std::string_view) override {}
  } nothing;
  try {
    tabulon::sheets::ZipPackage zip(path);
    tabulon::sheets::ParseXmlPartExpat(zip, kSheetPart, nothing);
    return true;
  } catch (const WorkbookError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tabulon::fuzz::InputFile file("rows.xlsx");
  const std::string sheet = SheetPart(std::string_view(reinterpret_cast<const char*>(data), size));
  tabulon::fuzz::WriteZip(file.path(), Workbook(sheet));

  Reading fast, slow;
  const int32_t column = 1 + static_cast<int32_t>(size % 3);
  Open(fast, file.path(), true, column);
  Open(slow, file.path(), false, column);
  // On XML that is not well-formed the scanner does not catch everything
  // expat would (end tags are matched by depth, not by name; an attribute
  // may come twice), and the shortcut need not refuse what the event path
  // refuses: both only have to get through it.
  if (!WellFormed(file.path())) return 0;
  const std::string read = "column " + std::to_string(column) + ", ";
  Compare(fast, slow, 1, sheet, (read + "first fill").c_str());
  if (fast.problem >= 0) return 0;
  // A later fill, from a row the input picks among the first few windows.
  const int32_t from = 1 + static_cast<int32_t>((size * 40503u) % (4 * ColumnStore::kWindow));
  Fill(fast, from);
  Fill(slow, from);
  Compare(fast, slow, from, sheet, (read + "fill from row " + std::to_string(from)).c_str());
  return 0;
}
