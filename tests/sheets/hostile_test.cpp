// The hostile shapes, each a small package made at test time whose parts
// inflate to up to a gigabyte: read the way the run reads them, each gives
// its column or fails at opening with what is wrong, within the memory the
// fuzz findings are held to (ctest runs each case in a process of its own, so
// the growth of the peak is the reading's). How long each takes is measured
// outside the suite (/usr/bin/time on tabulon-convert); here they prove that
// a declared encoding, a document type or a flood of comments leaves a part
// on the one streaming path with all its budgets.
#include "sheets/biff_builder.h"
#include "sheets/column_reading.h"
#include "sheets/repeated_zip.h"
#include "sheets/xlsx_builder.h"
#include "support/fuzz_findings.h"
#include "support/param_names.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

namespace tabulon::sheets {
namespace {

using support::RepeatedPart;

const QLocale kRussian(QLocale::Russian, QLocale::Russia);

std::string Local(const std::string& name) {
  return QFile::encodeName(support::ScratchDir(QStringLiteral("hostile")) + QLatin1Char('/') +
                           QString::fromStdString(name))
      .toStdString();
}

std::string Declaration(const std::string& encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
}

// An .xlsx whose sheet part (or styles part) is `part`; the other parts as
// the builder makes them.
std::string Xlsx(const std::string& name, RepeatedPart part, bool styles = false) {
  support::XlsxParts parts;
  parts.sheet = styles ? support::SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>") : "-";
  parts.styles = styles ? "-" : "";
  std::vector<RepeatedPart> entries;
  for (support::ZipEntry& e : support::XlsxPackage(parts)) {
    if (e.name == (styles ? "xl/styles.xml" : "xl/worksheets/sheet1.xml")) {
      part.name = e.name;
      entries.push_back(std::move(part));
    } else {
      entries.push_back({e.name, std::move(e.data)});
    }
  }
  const std::string path = Local(name);
  EXPECT_TRUE(support::WriteRepeatedZip(path, entries));
  return path;
}

std::string SheetHead(const std::string& declaration) {
  return declaration + "<worksheet xmlns=\"" + std::string(support::kMainNamespace) + "\"><sheetData>";
}

constexpr char kSheetTail[] = "</sheetData></worksheet>";

struct Shape {
  const char* name;
  std::function<std::string()> make;  // the file's path
  // Converted: the first and the last value and how many there are;
  // refused: a part of the message.
  const char* first = nullptr;
  const char* last = nullptr;
  int32_t values = 0;
  const char* refusal = nullptr;
};

std::vector<Shape> Shapes() {
  return {
      {"16 M spans of six attributes in B1 under ISO-8859-1",
       [] {
         const std::string head =
             Declaration("ISO-8859-1") + "<office:document-content " + std::string(support::kOdfNamespaces) +
             " office:version=\"1.3\"><office:body><office:spreadsheet><table:table table:name=\"S\"><table:table-row>"
             "<table:table-cell office:value-type=\"string\"><text:p>Z\xFCrich</text:p></table:table-cell>"
             "<table:table-cell office:value-type=\"string\"><text:p>";
         const std::string tail =
             "</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell "
             "office:value-type=\"float\" office:value=\"2\"><text:p>2</text:p></table:table-cell></table:table-row>"
             "</table:table></office:spreadsheet></office:body></office:document-content>";
         const std::string path = Local("spans.ods");
         EXPECT_TRUE(support::WriteRepeatedZip(
             path, {{"mimetype", std::string(support::kOdsMime), {}, 0, {}, true},
                    {"content.xml", head,
                     "<text:span a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\">x</text:span>", 16000000, tail},
                    {"META-INF/manifest.xml", support::OdsManifest(support::kOdsMime)}}));
         return path;
       },
       "Zürich", "2", 2},
      {"1 GB of comments between rows under windows-1251, behind a document type",
       [] {
         return Xlsx("comments.xlsx",
                     {"", SheetHead(Declaration("windows-1251") + "<!DOCTYPE worksheet SYSTEM \"sheet.dtd\">") +
                              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xCF\xF0\xE8\xE2\xE5\xF2</t></is></c></row>"
                              "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>",
                      "<!-- a comment between two rows, written again and again to make the part large -->",
                      1000000000 / 84, "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>" + std::string(kSheetTail)});
       },
       "Привет", "3", 3},
      {"a gigabyte of the shortest comments",
       [] {
         return Xlsx("short_comments.xlsx", {"", SheetHead("") + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                                             "<!---->", 1000000000 / 7, kSheetTail});
       },
       nullptr, nullptr, 0, "больше 16 777 216 элементов разметки XML"},
      {"a full sheet of ten columns under ISO-8859-1",
       [] {
         return Xlsx("full.xlsx", {"", SheetHead(Declaration("ISO-8859-1")),
                                   "<row><c><v>1048576.125</v></c><c><v>2.5</v></c><c><v>3.25</v></c><c><v>4</v></c>"
                                   "<c><v>5</v></c><c><v>6</v></c><c><v>7</v></c><c><v>8</v></c><c><v>9</v></c>"
                                   "<c><v>10</v></c></row>",
                                   1048576, kSheetTail});
       },
       "1048576,125", "1048576,125", 1048576},
      {"a full sheet of text in UTF-16",
       [] {
         auto utf16 = [](const std::u16string& s) {
           std::string out;
           for (char16_t c : s) {
             out.push_back(static_cast<char>(c & 0xFF));
             out.push_back(static_cast<char>(c >> 8));
           }
           return out;
         };
         const std::u16string head = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet xmlns=\"" +
                                     std::u16string(support::kMainNamespace.begin(), support::kMainNamespace.end()) +
                                     u"\"><sheetData>";
         return Xlsx("utf16.xlsx", {"", utf16(head),
                                    utf16(u"<row><c t=\"inlineStr\"><is><t>Привет, мир 😀</t></is></c><c><v>2.5</v></c></row>"),
                                    1048576, utf16(u"</sheetData></worksheet>")});
       },
       "Привет, мир 😀", "Привет, мир 😀", 1048576},
      {"20 M number formats of one id",
       [] {
         return Xlsx("numfmts.xlsx",
                     {"", std::string(support::kXmlHead) + "<styleSheet xmlns=\"" + std::string(support::kMainNamespace) +
                              "\"><numFmts>",
                      "<numFmt numFmtId=\"164\" formatCode=\"0.00\"/>", 20000000, "</numFmts></styleSheet>"},
                     true);
       },
       nullptr, nullptr, 0, "больше 65 536 числовых форматов"},
  };
}

class ShapeTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ShapeTest, ReadsOrFailsClearlyWithBoundedMemory) {
  const Shape shape = Shapes()[GetParam()];
  const std::string path = shape.make();
  const long before = support::PeakRssKb();
  const support::ColumnRead read = support::ReadColumn(QString::fromStdString(path), kRussian);
  EXPECT_LT(support::PeakRssKb() - before, support::kFindingPeakKb);
  if (shape.refusal) {
    ASSERT_TRUE(read.fault.has_value());
    EXPECT_EQ(read.openFailure, sheets::SourceOperation::OpenFile);
    EXPECT_TRUE(read.fault->description().contains(QString::fromUtf8(shape.refusal))) << read.fault->what();
  } else {
    ASSERT_FALSE(read.fault.has_value()) << read.fault->what();
    ASSERT_EQ(read.values.size(), shape.values);
    EXPECT_EQ(read.values.front(), QString::fromUtf8(shape.first));
    EXPECT_EQ(read.values.back(), QString::fromUtf8(shape.last));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, ::testing::Range(size_t{0}, Shapes().size()),
                         [](const auto& info) { return support::ParamName(Shapes()[info.param].name); });

// An .xls whose 65,536 rows all name one shared string of 32,767 Cyrillic
// characters: the string is measured against a cell once, when it is read,
// not again for every row that names it (that took 1.5 s). The run then
// fails at the table's text budget after some 760 cells; here the column is
// counted and its ends read.
TEST(HostileShapes, EveryRowOfAnXlsNamingOneLongSharedString) {
  support::BiffStream s;
  s.Bof(8, 0x0005);
  s.Window1(0);
  const size_t sheet = s.BoundSheet(8, 0, "S");
  const std::u16string text(32767, u'я');
  support::Bytes sst;
  support::Put32(sst, 65536);
  support::Put32(sst, 1);
  support::Put16(sst, 32767);
  sst.push_back(1);
  size_t at = 0;
  for (const size_t room = (8224 - sst.size()) / 2; at < room; ++at) support::Put16(sst, text[at]);
  s.Record(0x00FC, sst);
  while (at < text.size()) {
    support::Bytes more{0x01};  // CONTINUE, 16-bit characters
    for (size_t n = 0; n < 4111 && at < text.size(); ++n, ++at) support::Put16(more, text[at]);
    s.Record(0x003C, more);
  }
  s.Eof();
  s.SetPosition(sheet, s.Bof(8, 0x0010));
  for (uint32_t row = 0; row < 65536; ++row) {
    support::Bytes cell = support::CellHead(static_cast<uint16_t>(row), 0, 0);
    support::Put32(cell, 0);
    s.Record(0x00FD, cell);
  }
  s.Eof();
  const std::string path = Local("one_string.xls");
  ASSERT_TRUE(support::WriteOle2(path, "Workbook", s.bytes));

  const long before = support::PeakRssKb();
  sheets::SpreadsheetSource source(kRussian);
  source.OpenWorkbook(QString::fromStdString(path));
  int32_t count = 0;
  while (!source.CellIsEmpty(count + 1)) ++count;
  EXPECT_EQ(count, 65536);
  EXPECT_EQ(source.CellText(1), QString::fromStdU16String(text));
  EXPECT_EQ(source.CellText(65536), QString::fromStdU16String(text));
  EXPECT_LT(support::PeakRssKb() - before, support::kFindingPeakKb);
}

}  // namespace
}  // namespace tabulon::sheets
