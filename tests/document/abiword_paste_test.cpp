// The clipboard's RTF pasted into a real AbiWord (abiword_paste.py: Xvfb,
// xclip, xdotool) and saved in AbiWord's own format: every table arrives as
// a table, each split part as a table of its own with the header row again,
// every cell at its place with its text, the caption before them. AbiWord's
// paste leaves out RTF's own table words, so this is what its marks give.
// Skips when Xvfb, xclip, xdotool or abiword is missing.
#include "document/clipboard/writer.h"
#include "document_fixtures.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QXmlStreamReader>

#include <ostream>
#include <string>
#include <vector>

namespace tabulon::support {
namespace {

struct PasteCase {
  const char* name;
  int dataRows;
  int columns;  // the label column included
  int rowsPerTable;
  const char16_t* caption;
  bool repeatHeader;
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

const PasteCase kCases[] = {
    {"oneTable", 3, 21, document::kMaxRowsPerTable, u"", false},
    // 8 rows, 3 a table, the header again in each: 3 + 2 + 2 + 1 (and the header).
    {"captionAndSplitWithTheHeaderAgain", 7, 4, 3, u"Таблица А.1 – опыт", true},
};

struct AbwTable {
  QString props;
  std::vector<QString> cellProps, cellTexts;
};

struct AbwDocument {
  std::vector<AbwTable> tables;
  QString textBeforeTables;
};

AbwDocument ReadAbw(const QByteArray& abw) {
  AbwDocument d;
  QXmlStreamReader x(abw);
  int tables = 0;  // open <table> elements
  bool inCell = false, inSection = false;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"section") {
      inSection = true;
    } else if (x.isEndElement() && x.name() == u"section") {
      inSection = false;
    } else if (x.isStartElement() && x.name() == u"table") {
      if (tables++ == 0) d.tables.push_back({x.attributes().value(QLatin1String("props")).toString(), {}, {}});
    } else if (x.isEndElement() && x.name() == u"table") {
      --tables;
    } else if (x.isStartElement() && x.name() == u"cell") {
      d.tables.back().cellProps.push_back(x.attributes().value(QLatin1String("props")).toString());
      d.tables.back().cellTexts.emplace_back();
      inCell = true;
    } else if (x.isEndElement() && x.name() == u"cell") {
      inCell = false;
    } else if (x.isCharacters() && inCell) {
      d.tables.back().cellTexts.back() += x.text();
    } else if (x.isCharacters() && inSection && tables == 0 && d.tables.empty()) {
      d.textBeforeTables += x.text();
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return d;
}

// The value of `name` in AbiWord's "name:value; name:value" properties.
QString Property(const QString& props, const QString& name) {
  for (const QString& p : props.split(u';')) {
    const qsizetype colon = p.indexOf(u':');
    if (colon > 0 && p.left(colon).trimmed() == name) return p.mid(colon + 1).trimmed();
  }
  return {};
}

class AbiWordPaste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(AbiWordPaste, EveryTableArrivesAsATable) {
  const PasteCase& c = GetParam();
  for (const char* tool : {"Xvfb", "xclip", "xdotool", "abiword", "python3"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " not installed";
  }
  TablePlan plan;
  plan.dataRows = c.dataRows;
  plan.columns = c.columns;
  plan.fontSize = 10.0f;
  plan.widthCm = 17.0 / c.columns;
  plan.caption = QString::fromUtf16(c.caption);
  plan.repeatHeader = c.repeatHeader;
  plan.value = [](int row, int column) { return QStringLiteral("%1,%2 №").arg(row).arg(column); };
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  QTemporaryDir dir;
  const QString rtf = dir.filePath(QStringLiteral("t.rtf"));
  const QString abw = dir.filePath(QStringLiteral("t.abw"));
  WriteFile(rtf, document::WriteRtf(*b.model(), c.rowsPerTable));
  const ToolRun run = RunProgram(QStringLiteral("python3"),
                                 {QStringLiteral(TABULON_SOURCE_DIR "/tests/document/abiword_paste.py"), rtf, abw}, 120000);
  if (run.exitCode == 77) GTEST_SKIP() << run.out.toStdString();
  ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
  const AbwDocument d = ReadAbw(ReadAll(abw));

  // The model rows of each part, the header row first in every later one.
  std::vector<std::vector<int>> parts(1);
  for (int r = 1; r <= plan.dataRows + 1; ++r) {
    if (int(parts.back().size()) == c.rowsPerTable) parts.push_back(c.repeatHeader ? std::vector<int>{1} : std::vector<int>{});
    parts.back().push_back(r);
  }
  ASSERT_EQ(d.tables.size(), parts.size()) << d.textBeforeTables.toStdString();
  EXPECT_EQ(d.textBeforeTables.trimmed().toStdString(), plan.caption.toStdString());
  const std::vector<int32_t> edges = b.model()->cellEdgesTwips();
  for (size_t t = 0; t < parts.size(); ++t) {
    const AbwTable& table = d.tables[t];
    const QStringList widths = Property(table.props, QStringLiteral("table-column-props")).split(u'/', Qt::SkipEmptyParts);
    ASSERT_EQ(widths.size(), plan.columns) << table.props.toStdString();
    for (int col = 0; col < plan.columns; ++col) {
      EXPECT_NEAR(widths[col].chopped(2).toDouble(), (edges[col + 1] - edges[col]) / 20.0, 0.01) << widths[col].toStdString();
    }
    for (const char* side : {"left", "right", "top", "bot"}) {
      EXPECT_EQ(Property(table.props, QString::fromLatin1(side) + QStringLiteral("-style")), QStringLiteral("solid"));
    }
    ASSERT_EQ(table.cellTexts.size(), parts[t].size() * plan.columns) << "table " << t;
    for (size_t i = 0; i < table.cellTexts.size(); ++i) {
      const int row = int(i) / plan.columns, column = int(i) % plan.columns;
      EXPECT_EQ(Property(table.cellProps[i], QStringLiteral("top-attach")).toInt(), row) << "table " << t << " cell " << i;
      EXPECT_EQ(Property(table.cellProps[i], QStringLiteral("left-attach")).toInt(), column) << "table " << t << " cell " << i;
      EXPECT_EQ(table.cellTexts[i].trimmed().toStdString(),
                ExpectedText(plan, parts[t][row], column + 1).trimmed().toStdString())
          << "table " << t << " cell " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, AbiWordPaste, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::support
