// The caption and the repeated header row in the files themselves: where a
// long table is split, which rows each part holds (every part after the first
// beginning with a copy of the header row); the .doc read back by the suite's
// reader (the caption paragraph, the header row's flag, in the Data stream of
// a wide table too) and checked by the container check; the RTF's \trhdr,
// which LibreOffice does not read (libreoffice_test reads the rest).
#include "document/clipboard/writer.h"
#include "document/doc/writer.h"
#include "document/kit/table_parts.h"
#include "doc_reader.h"
#include "document_fixtures.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <ostream>
#include <string>

namespace tabulon::support {
namespace {

// ---- the parts of a split table ----

struct PartsCase {
  const char* name;
  int rows;         // model rows, the header row included
  int rowsPerTable;
  bool repeat;
  const char* parts;  // each table's rows, "|" between tables; "H" the header row's copy
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

const PartsCase kPartsCases[] = {
    {"short", 3, 4, false, "1 2 3"},
    {"short_repeated", 3, 4, true, "1 2 3"},
    {"exactly_full", 4, 4, true, "1 2 3 4"},
    {"split", 10, 4, false, "1 2 3 4|5 6 7 8|9 10"},
    // Every later table holds the header row and three rows: the limit stays.
    {"split_repeated", 10, 4, true, "1 2 3 4|H 5 6 7|H 8 9 10"},
    {"one_past", 5, 4, true, "1 2 3 4|H 5"},
    // A header alone per table would never end: two rows at least.
    {"one_row_tables_repeated", 4, 1, true, "1 2|H 3|H 4"},
    {"one_row_tables", 3, 1, false, "1|2|3"},
    {"header_only", 1, 4, true, "1"},
};

class TableParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(TableParts, EveryLaterTableBeginsWithTheHeaderRowWhenItRepeats) {
  const PartsCase& c = GetParam();
  document::DocumentModel model;
  model.CreateTable(c.rows, 2);
  model.SetRepeatHeader(c.repeat);
  const document::TableParts parts(model, c.rowsPerTable);
  QStringList tables;
  QStringList rows;
  for (int row = 1; row <= c.rows; ++row) {
    if (parts.Starts(row)) {
      tables << rows.join(u' ');
      rows.clear();
      if (parts.repeatsHeader()) rows << QStringLiteral("H");
    }
    rows << QString::number(row);
    EXPECT_EQ(parts.Ends(row, c.rows), row == c.rows || parts.Starts(row + 1)) << row;
  }
  tables << rows.join(u' ');
  EXPECT_EQ(tables.join(u'|'), QString::fromUtf8(c.parts));
  EXPECT_EQ(parts.Count(c.rows), tables.size());
  // No table holds more rows than its limit (two at least with the header).
  for (const QString& t : tables) EXPECT_LE(t.split(u' ').size(), std::max(c.rowsPerTable, c.repeat ? 2 : 1)) << t.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, TableParts, ::testing::ValuesIn(kPartsCases),
                         [](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

// ---- the .doc ----

const QString kCaption = QStringLiteral("Таблица А.1 – Опыт № 1\tсерия «Б»\nвторая строка");

struct DocCase {
  const char* name;
  int dataRows, columns;
  bool caption, repeat;
  int rowsPerTable;
  double widthCm;
};

void PrintTo(const DocCase& c, std::ostream* os) { *os << c.name; }

const DocCase kDocCases[] = {
    {"caption", 3, 4, true, false, document::kMaxRowsPerTable, 2.0},
    {"repeat", 3, 4, false, true, document::kMaxRowsPerTable, 2.0},
    {"both_split", 9, 5, true, true, 4, 2.0},
    // 63 columns: the row definitions, the header's flag with them, in the Data stream.
    {"both_wide_split", 9, 63, true, true, 4, 0.27},
};

class DocHeading : public ::testing::TestWithParam<DocCase> {
 protected:
  void SetUp() override {
    const DocCase& c = GetParam();
    plan_.dataRows = c.dataRows;
    plan_.columns = c.columns;
    plan_.widthCm = c.widthCm;
    plan_.value = HardText;
    if (c.caption) plan_.caption = kCaption;
    plan_.repeatHeader = c.repeat;
    BuildLikeRun(builder_, plan_);
    bytes_ = document::EncodeDoc(*builder_.model(), c.rowsPerTable).toByteArray();
  }

  TablePlan plan_;
  document::DocumentBuilder builder_;
  QByteArray bytes_;
};

TEST_P(DocHeading, CaptionParagraphAndHeaderRowFlagReadBack) {
  const DocCase& c = GetParam();
  const ReadDocument doc = ReadDoc(bytes_);
  ASSERT_TRUE(doc.ok) << doc.error.toStdString();
  if (c.caption) {
    ASSERT_FALSE(doc.between.empty());
    const ReadParagraph& p = doc.between[0];
    EXPECT_EQ(p.tablesBefore, 0);
    EXPECT_EQ(p.text, Shown(kCaption));  // the tab kept, the line break as 0x0B
    EXPECT_EQ(p.jc, 0);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.right, 0);
    EXPECT_EQ(p.firstLine, 0);
    EXPECT_EQ(p.halfPoints, 21);
    EXPECT_FALSE(p.bold);
    EXPECT_FALSE(p.hidden);
  } else {
    ASSERT_FALSE(doc.between.empty());
    EXPECT_EQ(doc.between[0].tablesBefore, 1);  // the paragraph after the table comes first
  }
  const document::TableParts parts(*builder_.model(), c.rowsPerTable);
  ASSERT_EQ(int(doc.tables.size()), parts.Count(plan_.dataRows + 1));
  EXPECT_EQ(doc.paragraphsInData > 0, c.columns > 31);  // antiword's limit
  int r = 1;
  for (const ReadTable& t : doc.tables) {
    SCOPED_TRACE(&t - doc.tables.data());
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const ReadRow& row = t.rows[i];
      // The header row, or its copy, first in every table; its top line drawn.
      const bool header = i == 0 && (r == 1 || c.repeat);
      EXPECT_EQ(row.header, header && c.repeat) << r;
      EXPECT_TRUE(row.topBorder || (i == 0 && !header)) << r;
      ASSERT_EQ(int(row.cells.size()), plan_.columns) << r;
      const int shown = header ? 1 : r;
      for (int col = 1; col <= plan_.columns; ++col) {
        ASSERT_EQ(row.cells[size_t(col - 1)].text, Shown(ExpectedText(plan_, shown, col))) << shown << "," << col;
        ASSERT_EQ(row.cells[size_t(col - 1)].bold, ExpectedBold(shown, col)) << shown << "," << col;
      }
      if (!header || r == 1) ++r;
    }
  }
  EXPECT_EQ(r, plan_.dataRows + 2);
}

TEST_P(DocHeading, PassesTheContainerCheck) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.doc"));
  WriteFile(path, bytes_);
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TABULON_SOURCE_DIR "/tests/document/check_doc.py"), path});
  if (!p.waitForFinished(120000)) GTEST_SKIP() << "no python3";
  const QByteArray out = p.readAll();
  if (out.contains("No module named")) GTEST_SKIP() << "python3-olefile not installed";
  EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.startsWith("OK")) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, DocHeading, ::testing::ValuesIn(kDocCases),
                         [](const ::testing::TestParamInfo<DocCase>& info) { return std::string(info.param.name); });

// ---- the RTF ----

// The row definition of the header row, and of its copy that begins every
// later table of a split one, holds \trhdr; no other row's does: in the file
// and on the clipboard (where AbiWord's marks sit between the cells).
TEST(RtfHeading, TheHeaderRowsDefinitionsHoldTrhdr) {
  TablePlan plan;
  plan.dataRows = 9;
  plan.columns = 3;
  plan.caption = QStringLiteral("Таблица {1} \\ x");
  plan.repeatHeader = true;
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  static const QRegularExpression headerCells(QStringLiteral("\\{\\\\b  1\\}\\\\cell .*\\{\\\\b  2\\}\\\\cell"));
  for (const document::RtfUse use : {document::RtfUse::File, document::RtfUse::Clipboard}) {
    SCOPED_TRACE(use == document::RtfUse::File ? "file" : "clipboard");
    const QString rtf = QString::fromLatin1(document::WriteRtf(*b.model(), 4, use));
    // The caption: its own left-aligned, unindented paragraph before the first row.
    const qsizetype table = rtf.indexOf(QStringLiteral("\\trowd"));
    const qsizetype caption = rtf.indexOf(QStringLiteral("\\ql\\li0\\ri0\\fi0 \\u1058\\'d2"));
    ASSERT_GE(caption, 0);
    EXPECT_LT(caption, table);
    EXPECT_TRUE(rtf.mid(caption, table - caption).contains(QStringLiteral(" \\{1\\} \\\\ x\\par\n")));
    int headers = 0;
    const QStringList rows = rtf.mid(table).split(QStringLiteral("\\row\n"), Qt::SkipEmptyParts);
    for (const QString& row : rows) {
      if (!row.contains(QStringLiteral("\\cell"))) continue;  // the closing paragraph
      const bool header = headerCells.match(row).hasMatch();
      EXPECT_EQ(row.contains(QStringLiteral("\\trhdr")), header) << row.left(80).toStdString();
      headers += header;
    }
    EXPECT_EQ(headers, 3);  // 4 rows, then the header and 3, twice
    EXPECT_EQ(rtf.count(QStringLiteral("\\trhdr")), 3);
  }
}

}  // namespace
}  // namespace tabulon::support
