// The written .doc read back: by a small reader of the format, by olefile
// (a consistency check of the container and the FIB), by antiword and wvWare.
#include "document/doc/writer.h"
#include "doc_reader.h"
#include "document_fixtures.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace tabulon::support {
namespace {

// Goes through a real file, so the save path itself is covered. A function with a result cannot
// use ASSERT; if the open fails, the empty bytes returned make ReadDoc report an error instead.
QByteArray Save(document::DocumentBuilder& b, const QTemporaryDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  b.SaveAsDoc(path);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// Looks along PATH, so that tests of optional tools can skip instead of failing where the tool is
// absent.
bool Have(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// Compares a document of one unsplit table with its model and plan. An ASSERT here leaves only
// this function, not the test that called it, so a caller that goes on to index doc.tables must
// check the size again.
void ExpectTableAsBuilt(const ReadDocument& doc, const document::DocumentModel& model, const TablePlan& plan) {
  ASSERT_TRUE(doc.ok) << doc.error.toStdString();
  EXPECT_EQ(doc.nFib, 0x00C1);
  // Page and margins are in twips, 1/1440 inch: 11906 by 16838 is A4, 1417 is 2.5 cm and 567 is 1
  // cm, which leaves 17.5 cm for the table.
  EXPECT_EQ(doc.pageWidth, 11906);
  EXPECT_EQ(doc.pageHeight, 16838);
  EXPECT_EQ(doc.marginLeft, 1417);
  EXPECT_EQ(doc.marginRight, 567);
  EXPECT_EQ(doc.fontName, QStringLiteral("Times New Roman"));
  // Sizes are stored in half-points, so 10.5 pt reads back as 21 and 1638 pt as 3276.
  EXPECT_EQ(doc.halfPoints, std::lround(plan.fontSize * 2));
  EXPECT_EQ(doc.jc, 3);
  // A row definition wider than antiword's 31 columns lies in the Data stream.
  EXPECT_EQ(doc.paragraphsInData, plan.columns > 31 ? plan.dataRows + 1 : 0);
  ASSERT_EQ(doc.tables.size(), 1u);
  const ReadTable& t = doc.tables[0];
  ASSERT_EQ(int(t.rows.size()), plan.dataRows + 1);
  const std::vector<int32_t> edges = model.cellEdgesTwips();
  const std::vector<double> widths = model.columnWidthsTwips();
  // Rows and columns count from 1, as in the model, with the header as row 1; hence dataRows + 1
  // rows and the - 1 on each index.
  for (int r = 1; r <= plan.dataRows + 1; ++r) {
    const ReadRow& row = t.rows[size_t(r - 1)];
    ASSERT_EQ(int(row.cells.size()), plan.columns);
    EXPECT_EQ(row.columns, plan.columns);
    // There is one edge more than there are columns: a row of 4 columns has 5 positions, both
    // outer sides included.
    EXPECT_EQ(row.edges, std::vector<int>(edges.begin(), edges.end()));
    EXPECT_TRUE(row.cantSplit);
    EXPECT_TRUE(row.borders);
    EXPECT_TRUE(row.topBorder);
    EXPECT_EQ(row.paddingLeft, 0);
    EXPECT_EQ(row.paddingRight, 4);
    for (int c = 1; c <= plan.columns; ++c) {
      EXPECT_EQ(row.cells[size_t(c - 1)].text, Shown(ExpectedText(plan, r, c))) << r << "," << c;
      EXPECT_EQ(row.cells[size_t(c - 1)].bold, ExpectedBold(r, c)) << r << "," << c;
      // The reader leaves -1 for a column without a preferred width, so a plan that sets no widths
      // must give -1 throughout.
      EXPECT_EQ(row.preferredWidths[size_t(c - 1)], plan.setWidths ? std::lround(widths[size_t(c - 1)]) : -1);
    }
  }
  ASSERT_EQ(doc.between.size(), 1u);  // the empty paragraph after the table
  EXPECT_EQ(doc.between[0].text, QString());
  EXPECT_FALSE(doc.between[0].hidden);
}

TEST(DocFile, ReadsBackAsBuilt) {
  // The shapes include a lone header cell (no data rows, one column), a table without set widths,
  // 801 rows, and 63 columns, where all 7 row definitions must come from the Data stream.
  const TableShape shapes[] = {{3, 4, 10.5f, 17.5 / 4, true, false},   {2, 21, 3.0f, 0.8000000000000002, true, false},
                          {25, 5, 12.0f, 3.5, true, true},        {0, 1, 1.0f, 1.0, true, false},
                          {6, 63, 1638.0f, 0.27, true, true},     {4, 7, 10.0f, 0, false, false},
                          {800, 21, 10.0f, 0.8, true, true}};
  QTemporaryDir dir;
  for (const TableShape& s : shapes) {
    SCOPED_TRACE(::testing::Message() << s.dataRows << "x" << s.columns);
    const TablePlan plan = PlanOf(s);
    document::DocumentBuilder b;
    BuildLikeRun(b, plan);
    const QByteArray bytes = Save(b, dir, QStringLiteral("t.doc"));
    ExpectTableAsBuilt(ReadDoc(bytes), *b.model(), plan);
  }
}

// Some control characters are structure in this format: 0x07 ends a cell and 0x0D a paragraph.
// Written raw from a text they would shift the cells after them, which the cell counts and texts
// in ExpectTableAsBuilt would show.
TEST(DocFile, ControlCharactersCannotBreakTheTable) {
  TablePlan plan;
  plan.dataRows = 2;
  plan.columns = 3;
  plan.value = [](int row, int column) {
    if (row == 2 && column == 2) return QStringLiteral("a\r\nb\rc\nd\ve\ff\tg");
    // The length is given because the text holds a NUL as its eleventh character; without it the
    // string would end there and the final z would be lost.
    if (row == 2 && column == 3) return QString::fromUtf16(u"\x01\x02\x05\x07\x08\x13\x14\x15\x1e\x1f\x00z", 12);
    return QStringLiteral("x");
  };
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  QTemporaryDir dir;
  const ReadDocument doc = ReadDoc(Save(b, dir, QStringLiteral("c.doc")));
  ExpectTableAsBuilt(doc, *b.model(), plan);
  ASSERT_EQ(doc.tables.size(), 1u);
  // The literals spell out the mapping, apart from what Shown computes. A \r\n pair makes one line
  // break, not two; a lone \r, \n or \f makes one each; \v and the tab stay. Below, 0x1E and 0x1F
  // become the Unicode non-breaking and soft hyphens, and the other controls, NUL included, become
  // U+FFFD.
  EXPECT_EQ(doc.tables[0].rows[1].cells[1].text, QStringLiteral("a\vb\vc\vd\ve\vf\tg"));
  EXPECT_EQ(doc.tables[0].rows[1].cells[2].text,
            QString::fromUtf16(u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\x2011\x00AD\xFFFDz"));
  // The model still holds the texts as given.
  EXPECT_EQ(b.model()->text(2, 2).toString(), QStringLiteral("a\r\nb\rc\nd\ve\ff\tg"));
}

// Builds and saves the 70,001 rows once for the tests of this suite, since that is the costly
// part. The builder ends with the set-up; the tests share only the plan and the file and must not
// change either.
class LongTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    plan_ = new TablePlan;
    plan_->dataRows = 70000;  // 70,001 rows: 32,767 + 32,767 + 4,467
    plan_->columns = 3;
    plan_->fontSize = 3.0f;
    plan_->widthCm = 3.0;  // wide enough for antiword not to wrap the texts
    plan_->value = [](int row, int column) { return QStringLiteral("r%1c%2").arg(row).arg(column); };
    document::DocumentBuilder b;
    BuildLikeRun(b, *plan_);
    path_ = new QString(dir_->filePath(QStringLiteral("long.doc")));
    b.SaveAsDoc(*path_);
  }
  static void TearDownTestSuite() {
    delete path_;
    delete plan_;
    // Deleting the temporary directory also removes the saved file, so this has to wait until the
    // last test of the suite has run.
    delete dir_;
  }
  static QTemporaryDir* dir_;
  static TablePlan* plan_;
  static QString* path_;
};
QTemporaryDir* LongTable::dir_ = nullptr;
TablePlan* LongTable::plan_ = nullptr;
QString* LongTable::path_ = nullptr;

TEST_F(LongTable, IsWrittenAsConsecutiveTablesJoinedByHiddenOnePointParagraphs) {
  QFile f(*path_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const ReadDocument doc = ReadDoc(f.readAll());
  ASSERT_TRUE(doc.ok) << doc.error.toStdString();
  ASSERT_EQ(doc.tables.size(), 3u);
  EXPECT_EQ(doc.tables[0].rows.size(), 32767u);
  EXPECT_EQ(doc.tables[1].rows.size(), 32767u);
  EXPECT_EQ(doc.tables[2].rows.size(), 4467u);
  // Two joining paragraphs and the closing one. Without a paragraph between them, two tables in a
  // row would be read as one. The joiners have 2 half-points, that is 1 pt; the closing paragraph
  // has the table's 3 pt, that is 6.
  ASSERT_EQ(doc.between.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(doc.between[size_t(i)].hidden);
    EXPECT_EQ(doc.between[size_t(i)].halfPoints, 2);
    EXPECT_EQ(doc.between[size_t(i)].text, QString());
  }
  EXPECT_FALSE(doc.between[2].hidden);
  EXPECT_EQ(doc.between[2].halfPoints, 6);
  int r = 1;
  for (const ReadTable& t : doc.tables) {
    // ASSERT, not EXPECT, so that a mistake repeated in each row stops at the first instead of
    // filling the log. r counts on across the tables, so the texts also show that no row is lost
    // or repeated at a split.
    for (const ReadRow& row : t.rows) {
      // The first row of a continuing table leaves the top line to the row above.
      ASSERT_TRUE(row.borders) << r;
      // The addresses tell which row this is: the top line is absent only where a later table
      // begins, at rows 32768 and 65535.
      ASSERT_EQ(row.topBorder, &t == &doc.tables[0] || &row != &t.rows[0]) << r;
      ASSERT_TRUE(row.cantSplit) << r;
      ASSERT_EQ(row.cells.size(), 3u);
      for (int c = 1; c <= 3; ++c) {
        ASSERT_EQ(row.cells[size_t(c - 1)].text, ExpectedText(*plan_, r, c)) << r;
        ASSERT_EQ(row.cells[size_t(c - 1)].bold, ExpectedBold(r, c)) << r;
      }
      ++r;
    }
  }
  EXPECT_EQ(r, 70002);
  // Formatting pages are 512 bytes long, so this bound keeps them within the first 32 MB of the
  // WordDocument stream.
  EXPECT_LT(doc.maxFkpPage, 65536u);
}

TEST_F(LongTable, AntiwordReadsEveryRow) {
  if (!Have("antiword")) GTEST_SKIP() << "antiword not installed";
  // Width 0 makes antiword put a whole paragraph on one line, so that each table row can be
  // counted as one line of output.
  const ToolRun run = RunProgram(QStringLiteral("antiword"), {QStringLiteral("-w"), QStringLiteral("0"), *path_});
  ASSERT_EQ(run.exitCode, 0);
  const QList<QByteArray> lines = run.out.split('\n');
  int rows = 0;
  for (const QByteArray& line : lines) {
    if (!line.startsWith('|')) continue;
    ++rows;
    // The header line is counted but its text is not compared. From row 2 on, the last column's
    // text carries the row number, and the leading r keeps r2c3 from matching in row 12.
    if (rows >= 2) {
      const QByteArray expected = "r" + QByteArray::number(rows) + "c3";
      ASSERT_TRUE(line.contains(expected)) << line.toStdString();
    }
  }
  EXPECT_EQ(rows, 70001);
}

TEST_F(LongTable, PassesTheContainerCheck) {
  const ToolRun run = RunProgram(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(TABULON_SOURCE_DIR "/tests/document/check_doc.py"), *path_});
  // Skips only when the run failed and the interpreter is absent; with Python present, a non-zero
  // exit code still fails the test.
  if (run.exitCode != 0 && !QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP();
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
  EXPECT_TRUE(run.out.startsWith("OK")) << run.out.toStdString();
}

TEST(DocFile, PassesTheContainerCheckForEveryShape) {
  QTemporaryDir dir;
  // The column counts lie on both sides of the 31 beyond which row definitions move to the Data
  // stream.
  const int shapes[][2] = {{0, 1}, {3, 4}, {20, 21}, {5, 63}, {400, 31}};
  for (const auto& s : shapes) {
    TablePlan plan;
    plan.dataRows = s[0];
    plan.columns = s[1];
    // Shares the 17.5 cm between the margins among the columns, so the table keeps its total
    // width: 21 columns get about 0.83 cm each.
    plan.widthCm = 17.5 / s[1];
    plan.value = HardText;
    document::DocumentBuilder b;
    BuildLikeRun(b, plan);
    const QString path = dir.filePath(QStringLiteral("s%1x%2.doc").arg(s[0]).arg(s[1]));
    b.SaveAsDoc(path);
    const ToolRun run = RunProgram(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral(TABULON_SOURCE_DIR "/tests/document/check_doc.py"), path});
    EXPECT_EQ(run.exitCode, 0) << path.toStdString() << ": " << run.out.toStdString();
  }
}

TEST(DocFile, AntiwordShowsTheTableWithCyrillic) {
  if (!Have("antiword")) GTEST_SKIP() << "antiword not installed";
  TablePlan plan;
  plan.dataRows = 12;
  plan.columns = 31;  // antiword's limit
  plan.widthCm = 1.8;  // wide enough for antiword not to wrap the texts
  plan.value = [](int row, int column) { return QStringLiteral("№%1ж%2").arg(row).arg(column); };
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.doc"));
  b.SaveAsDoc(path);
  const ToolRun run = RunProgram(QStringLiteral("antiword"), {QStringLiteral("-m"), QStringLiteral("UTF-8.txt"),
                                                       QStringLiteral("-w"), QStringLiteral("0"), path});
  ASSERT_EQ(run.exitCode, 0);
  const QString out = QString::fromUtf8(run.out);
  // Exactly 13 lines, the header and 12 rows, also proves that no row was wrapped; otherwise
  // lines[r - 1] would not be row r.
  const QStringList lines = out.split(u'\n').filter(QStringLiteral("|"));
  ASSERT_EQ(lines.size(), 13);
  for (int r = 2; r <= 13; ++r) {
    for (int c = 2; c <= 31; ++c) EXPECT_TRUE(lines[r - 1].contains(ExpectedText(plan, r, c))) << r << "," << c;
  }
}

TEST(DocFile, WvSummaryOpensIt) {
  if (!Have("wvSummary")) GTEST_SKIP() << "wv not installed";
  TablePlan plan;
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("s.doc"));
  b.SaveAsDoc(path);
  const ToolRun run = RunProgram(QStringLiteral("wvSummary"), {path});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.startsWith("Metadata for ")) << run.out.toStdString();
}

TEST(DocFile, ADocumentWithoutTableHoldsItsOneParagraph) {
  document::DocumentBuilder b;
  b.StartDocument();
  // With no table built, the document is a single paragraph mark that still carries the page's
  // font size: 14 pt reads back as 28 half-points.
  b.PreparePage(14.0f);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("empty.doc"));
  b.SaveAsDoc(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const ReadDocument doc = ReadDoc(f.readAll());
  ASSERT_TRUE(doc.ok) << doc.error.toStdString();
  EXPECT_TRUE(doc.tables.empty());
  ASSERT_EQ(doc.between.size(), 1u);
  EXPECT_EQ(doc.between[0].halfPoints, 28);
  EXPECT_EQ(doc.between[0].jc, 3);
  const ToolRun check = RunProgram(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral(TABULON_SOURCE_DIR "/tests/document/check_doc.py"), path});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
  if (Have("antiword")) {
    EXPECT_EQ(RunProgram(QStringLiteral("antiword"), {path}).exitCode, 0);
  }
}

TEST(DocFile, WvHtmlShowsTheTableWithBoldHeaderAndLabels) {
  if (!Have("wvHtml")) GTEST_SKIP() << "wv not installed";
  TablePlan plan;
  plan.dataRows = 6;
  plan.columns = 5;
  plan.value = HardText;
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("w.doc"));
  b.SaveAsDoc(path);
  const QString html = dir.filePath(QStringLiteral("w.html"));
  const ToolRun run = RunProgram(QStringLiteral("wvHtml"), {QStringLiteral("--charset=utf-8"), path, html});
  ASSERT_EQ(run.exitCode, 0);
  QFile f(html);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString out = QString::fromUtf8(f.readAll());
  EXPECT_EQ(out.count(QStringLiteral("<tr")), 7);
  EXPECT_EQ(out.count(QStringLiteral("<td")), 35);
  for (int r = 1; r <= 7; ++r) {
    for (int c = 1; c <= 5; ++c) {
      // The output is HTML, so the expected text has to be escaped the same way before the search:
      // a < in a cell appears as &lt;. Blank texts are passed over, as an empty string would be
      // found anywhere.
      QString text = ExpectedText(plan, r, c).toHtmlEscaped();
      if (text.trimmed().isEmpty()) continue;
      EXPECT_TRUE(out.contains(text.trimmed())) << r << "," << c << " " << text.toStdString();
    }
  }
  // At least the 4 header cells beside the corner and the 6 row labels. It is a lower bound, so
  // further bold tags in the output do no harm.
  EXPECT_GE(out.count(QStringLiteral("<b>")), 4 + 6);
}

// The file is written as it is made, the bytes in memory in one piece: both
// are the same compound file, through table splits and past the size where
// the container needs extended allocation tables (about 7 MB). A save
// writes the same bytes, a megabyte at a time on its own thread, with the
// header put in place at the end.
TEST(DocFile, TheSavedFileHoldsTheBytesMadeInMemory) {
  struct Case {
    int dataRows, columns, rowsPerTable;
  };
  // The third case splits 801 rows every 7, which makes 115 tables; the last one passes both the
  // default split, with three tables, and the 7 MB mark.
  const Case cases[] = {{0, 1, document::kMaxRowsPerTable}, {3, 4, document::kMaxRowsPerTable},
                        {800, 21, 7}, {70000, 8, document::kMaxRowsPerTable}};
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dataRows << "x" << c.columns << " split at " << c.rowsPerTable);
    TablePlan plan;
    plan.dataRows = c.dataRows;
    plan.columns = c.columns;
    plan.widthCm = 17.5 / c.columns;
    if (c.dataRows < 1000) plan.value = HardText;
    document::DocumentBuilder b;
    BuildLikeRun(b, plan);
    const document::DocBytes bytes = document::EncodeDoc(*b.model(), c.rowsPerTable);
    const QString path = dir.filePath(QStringLiteral("m.doc"));
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(document::WriteDocFile(*b.model(), out, c.rowsPerTable), QString());
    // stdio may hold back the last bytes until the close, so a write error can still surface here.
    ASSERT_EQ(std::fclose(out), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    ASSERT_EQ(written.size(), bytes.size());
    // Compared inside EXPECT_TRUE so that a difference does not print megabytes of bytes.
    EXPECT_TRUE(written == bytes.toByteArray());
    // With 512-byte sectors the container's header lists 109 allocation sectors of 128 entries,
    // enough for 109 × 128 × 512 = 7,143,424 bytes. The limit of 7,340,032 lies above that, so
    // this case is sure to need the extension.
    if (c.dataRows == 70000) {
      EXPECT_GT(written.size(), 7 << 20);
    }
    // SaveAsDoc takes no split size, so its file can only be compared where the case uses the
    // default one.
    if (c.rowsPerTable == document::kMaxRowsPerTable) {
      const QString saved = dir.filePath(QStringLiteral("s.doc"));
      b.SaveAsDoc(saved);
      QFile again(saved);
      ASSERT_TRUE(again.open(QIODevice::ReadOnly));
      EXPECT_TRUE(again.readAll() == written);
    }
  }
}

TEST(DocFile, AWriteThatFailsOnTheWayIsReported) {
  TablePlan plan;
  // Enough rows that the output cannot all wait in stdio's buffer: the error has to arise during
  // the writing, not first at the close.
  plan.dataRows = 2000;
  plan.columns = 21;
  plan.widthCm = 0.8;
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  // Each write to /dev/full fails with "no space left". The result must be a message, and the
  // result of the close below is of no interest, as it may fail for the same reason.
  EXPECT_FALSE(document::WriteDocFile(*b.model(), full).isEmpty());
  std::fclose(full);
}

}  // namespace
}  // namespace tabulon::support
