// The .docx read by python-docx and the .odt by odfpy (page, default font,
// size and alignment, the caption before the table, the tables with their
// column widths and header rows, rows that do not split, every cell's text
// and bold), and both packages checked by `unzip -t`. Each tool is skipped
// when it is not installed.
#include "document/docx/writer.h"
#include "document/kit/table_parts.h"
#include "document/odt/writer.h"
#include "document_fixtures.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>

namespace tabulon::support {
namespace {

struct ReaderCase {
  const char* name;
  TableShape shape;
  int odtRowsPerTable;  // where the .odt is split
  bool heading;         // with the caption and the header row repeated
};

const ReaderCase kCases[] = {
    {"small", {3, 4, 10.5f, 17.5 / 4, true, true}, document::kMaxOdtRowsPerTable, false},
    {"default", {60, 21, 3.0f, 0.8000000000000002, true, true}, document::kMaxOdtRowsPerTable, false},
    {"split", {250, 21, 10.0f, 0.8, true, true}, 100, false},  // .odt tables of 100, 100 and 51 rows
    {"heading", {60, 21, 10.0f, 0.8, true, true}, document::kMaxOdtRowsPerTable, true},
    // .odt tables of 100 rows, then the header and 99 (twice), then the header and 53.
    {"heading_split", {250, 21, 10.0f, 0.8, true, true}, 100, true},
};

// With what XML must escape, Cyrillic, a tab and a line break.
const QString kCaption = QStringLiteral("Таблица А.1 – <Опыт> & \"1\"\tсерия\nБ");

class Readers : public ::testing::TestWithParam<ReaderCase> {
 protected:
  void SetUp() override {
    const ReaderCase& c = GetParam();
    plan_ = PlanOf(c.shape);
    if (c.heading) {
      plan_.caption = kCaption;
      plan_.repeatHeader = true;
    }
    BuildLikeRun(builder_, plan_);
    docx_ = dir_.filePath(QStringLiteral("t.docx"));
    odt_ = dir_.filePath(QStringLiteral("t.odt"));
    document::SaveAsDocx(*builder_.model(), docx_, false);
    WriteFile(odt_, document::EncodeOdt(*builder_.model(), c.odtRowsPerTable));
  }

  // The reader script's facts about `path`, or a skip.
  QJsonObject Facts(const QString& path) {
    const ToolRun run = RunProgram(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral(TABULON_SOURCE_DIR "/tests/document/read_open_formats.py"), path},
                                   300000);
    if (run.exitCode == 77 || (run.exitCode != 0 && !QFile::exists(QStringLiteral("/usr/bin/python3")))) {
      skipped_ = true;
      return {};
    }
    // Both streams: a word on standard error spoils the facts.
    const QByteArray printed = run.out + run.err;
    EXPECT_EQ(run.exitCode, 0) << printed.toStdString();
    return QJsonDocument::fromJson(printed).object();
  }

  void ExpectAsBuilt(const QJsonObject& facts, bool odt) {
    const document::DocumentModel& m = *builder_.model();
    EXPECT_EQ(facts[u"page"].toArray(), QJsonArray({11906, 16838}));
    EXPECT_EQ(facts[u"margins"].toArray(), QJsonArray({1417, 567, 1134, 1134}));
    EXPECT_EQ(facts[u"font"].toString(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(facts[u"halfPoints"].toInt(), std::lround(plan_.fontSize * 2));
    EXPECT_EQ(facts[u"align"].toString(), odt ? QStringLiteral("justify") : QStringLiteral("both"));
    const std::vector<int32_t> edges = m.cellEdgesTwips();
    const std::vector<double> widths = m.columnWidthsTwips();
    if (plan_.caption.isEmpty()) {
      EXPECT_FALSE(facts.contains(u"caption"));
    } else {
      // The first paragraph, before the table: left-aligned, unindented, plain.
      const QJsonObject caption = facts[u"caption"].toObject();
      EXPECT_EQ(caption[u"text"].toString(), Shown(plan_.caption, u'\n'));
      EXPECT_EQ(caption[u"align"].toString(), odt ? QStringLiteral("start") : QStringLiteral("LEFT (0)"));
      EXPECT_EQ(caption[u"indents"].toArray(), QJsonArray({0, 0, 0}));
      EXPECT_FALSE(caption[u"bold"].toBool());
    }
    QJsonArray grid;
    for (size_t i = 0; i + 1 < edges.size(); ++i) grid.append(edges[i + 1] - edges[i]);
    const QJsonArray tables = facts[u"tables"].toArray();
    const document::TableParts parts(m, odt ? GetParam().odtRowsPerTable : m.rows());
    ASSERT_EQ(tables.size(), parts.Count(m.rows()));
    int r = 1;
    for (const QJsonValue& tv : tables) {
      const QJsonObject t = tv.toObject();
      EXPECT_EQ(t[u"columns"].toArray(), grid);
      if (odt) {
        EXPECT_EQ(t[u"width"].toInt(), edges.back());
      } else {
        EXPECT_TRUE(t[u"fixed"].toBool());
      }
      // The header row repeated: every table's first row, flagged.
      EXPECT_EQ(t[u"headerRows"].toInt(), plan_.repeatHeader ? 1 : 0);
      const QJsonArray rows = t[u"rows"].toArray();
      for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const bool copy = i == 0 && r > 1 && plan_.repeatHeader;  // the header row again
        const int shown = copy ? 1 : r;
        EXPECT_TRUE(row[u"cantSplit"].toBool()) << r;
        const QJsonArray cells = row[u"cells"].toArray();
        ASSERT_EQ(cells.size(), plan_.columns) << r;
        for (int c = 1; c <= plan_.columns; ++c) {
          const QJsonObject cell = cells[c - 1].toObject();
          // python-docx and odfpy give a line break as '\n'.
          ASSERT_EQ(cell[u"text"].toString(), Shown(ExpectedText(plan_, shown, c), u'\n')) << shown << "," << c;
          ASSERT_EQ(cell[u"bold"].toBool(), ExpectedBold(shown, c)) << shown << "," << c;
          if (!odt) {
            ASSERT_EQ(cell[u"width"].toInt(), std::lround(widths[size_t(c - 1)])) << r << "," << c;
          }
        }
        if (!copy) ++r;
      }
      // No more rows in a table than the reader's limit.
      EXPECT_LE(rows.size(), odt ? GetParam().odtRowsPerTable : m.rows());
    }
    EXPECT_EQ(r, m.rows() + 1);
  }

  QTemporaryDir dir_;
  TablePlan plan_;
  document::DocumentBuilder builder_;
  QString docx_, odt_;
  bool skipped_ = false;
};

TEST_P(Readers, PythonDocxReadsTheDocx) {
  const QJsonObject facts = Facts(docx_);
  if (skipped_) GTEST_SKIP() << "python3-docx not installed";
  ExpectAsBuilt(facts, false);
}

TEST_P(Readers, OdfpyReadsTheOdt) {
  const QJsonObject facts = Facts(odt_);
  if (skipped_) GTEST_SKIP() << "python3-odf not installed";
  ExpectAsBuilt(facts, true);
}

TEST_P(Readers, UnzipFindsNoErrorInEitherPackage) {
  if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip not installed";
  for (const QString& path : {docx_, odt_}) {
    const ToolRun run = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), path}, 300000);
    const QByteArray printed = run.out + run.err;
    EXPECT_EQ(run.exitCode, 0) << printed.toStdString();
    EXPECT_TRUE(printed.contains("No errors detected in compressed data")) << printed.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, Readers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::support
