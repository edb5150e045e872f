// The documents read whole by four programs that read only part of a format:
// catdoc and antiword (the .doc), pandoc (the clipboard's RTF) and AbiWord
// (the .odt), each on a table of 20 values, of 1,000 values and of 63
// columns. Every cell text arrives, in order; AbiWord also draws every
// cell's borders. A program that is not installed skips its cases.
#include "document/doc/writer.h"
#include "document/clipboard/writer.h"
#include "document/odt/writer.h"
#include "document_fixtures.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <ostream>
#include <string>

namespace tabulon::support {
namespace {

enum class Reader { Catdoc, Antiword, Pandoc, AbiWord };

struct ReaderCase {
  const char* name;
  Reader reader;
  const char* program;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

const ReaderCase kReaders[] = {
    {"catdoc", Reader::Catdoc, "catdoc"},
    {"antiword", Reader::Antiword, "antiword"},
    {"pandoc", Reader::Pandoc, "pandoc"},
    {"abiword", Reader::AbiWord, "abiword"},
};

struct ShapeCase {
  const char* name;
  int values;   // N·rows at most; the last row may end early
  int columns;  // the label column included
  double widthCm;
};

void PrintTo(const ShapeCase& s, std::ostream* os) { *os << s.name; }

// The 21-column tables get columns wide enough for antiword to show each
// cell on one line (it wraps a text wider than its column).
const ShapeCase kShapes[] = {
    {"values20", 20, 21, 2.0},
    {"values1000", 1000, 21, 2.0},
    {"columns63", 186, 63, 0.27},
};

// Measured values as a series holds them: numbers with a decimal point,
// negative ones, dates, texts with Cyrillic and "№"; value i counted from 1.
QString Value(int i) {
  switch (i % 4) {
    case 0: return QStringLiteral("%1.%2").arg(i).arg(i % 10);
    case 1: return QStringLiteral("-0.%1").arg(i, 4, 10, QChar(u'0'));
    case 2: return QStringLiteral("%1.05.2023").arg(i % 28 + 1, 2, 10, QChar(u'0'));
    default: return QStringLiteral("Опыт №%1").arg(i);
  }
}

TablePlan PlanFor(const ShapeCase& s) {
  TablePlan plan;
  const int n = s.columns - 1;
  plan.dataRows = (s.values + n - 1) / n;
  plan.columns = s.columns;
  plan.fontSize = 10.0f;
  plan.widthCm = s.widthCm;
  plan.value = [n, count = s.values](int row, int column) {
    const int i = (row - 2) * n + column - 1;
    return i <= count ? Value(i) : QString();
  };
  return plan;
}

// The non-blank pieces of `text` between the separators, trimmed.
QStringList Pieces(const QString& text, const QString& separators) {
  QStringList out;
  for (const QString& piece : text.split(QRegularExpression(u'[' + separators + u']'))) {
    if (!piece.trimmed().isEmpty()) out << piece.trimmed();
  }
  return out;
}

// The cells of AbiWord's own format: each cell's text and properties.
struct AbwCell {
  QString text, props;
};

std::vector<AbwCell> AbwCells(const QByteArray& abw) {
  std::vector<AbwCell> cells;
  QXmlStreamReader x(abw);
  int depth = 0;  // inside a cell
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == u"cell") {
      cells.push_back({QString(), x.attributes().value(QLatin1String("props")).toString()});
      depth = 1;
    } else if (x.isEndElement() && x.name() == u"cell") {
      depth = 0;
    } else if (depth && x.isCharacters()) {
      cells.back().text += x.text();
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return cells;
}

class ReaderPrograms : public ::testing::TestWithParam<std::tuple<ReaderCase, ShapeCase>> {};

TEST_P(ReaderPrograms, ReadEveryCellInOrder) {
  const ReaderCase& reader = std::get<0>(GetParam());
  const ShapeCase& shape = std::get<1>(GetParam());
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(reader.program));
  if (program.isEmpty()) GTEST_SKIP() << reader.program << " not installed";
  const TablePlan plan = PlanFor(shape);
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  const document::DocumentModel& m = *b.model();
  QTemporaryDir dir;
  const QString home = dir.filePath(QStringLiteral("home"));
  QStringList expected;  // every non-blank cell, trimmed, row by row
  for (int r = 1; r <= plan.dataRows + 1; ++r) {
    for (int c = 1; c <= plan.columns; ++c) {
      if (!ExpectedText(plan, r, c).trimmed().isEmpty()) expected << ExpectedText(plan, r, c).trimmed();
    }
  }

  QStringList read;
  switch (reader.reader) {
    case Reader::Catdoc:
    case Reader::Antiword: {
      const QString path = dir.filePath(QStringLiteral("t.doc"));
      b.SaveAsDoc(path);
      const QStringList args = reader.reader == Reader::Catdoc
                                   ? QStringList{QStringLiteral("-w"), QStringLiteral("-d"), QStringLiteral("utf-8"), path}
                                   : QStringList{QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), QStringLiteral("-w"),
                                                 QStringLiteral("0"), path};
      const ToolRun run = RunProgram(program, args, 120000, home);
      ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
      // catdoc ends a cell with a tab and a row with a line; antiword draws
      // the cells between bars, and a table wider than it takes as its
      // cells' texts between bars, on one line.
      read = Pieces(QString::fromUtf8(run.out), reader.reader == Reader::Catdoc ? QStringLiteral("\t\n") : QStringLiteral("|\n"));
      break;
    }
    case Reader::Pandoc: {
      const QString path = dir.filePath(QStringLiteral("t.rtf"));
      WriteFile(path, b.Payload().rtf);
      const ToolRun run = RunProgram(program, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                               QStringLiteral("html"), path},
                                     120000, home);
      ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
      const QString html = QString::fromUtf8(run.out);
      static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                           QRegularExpression::DotMatchesEverythingOption);
      static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
      int cells = 0;
      for (auto it = cell.globalMatch(html); it.hasNext(); ++cells) {
        const QString text = it.next().captured(1).remove(tag).trimmed();
        if (!text.isEmpty()) read << text;
      }
      EXPECT_EQ(cells, (plan.dataRows + 1) * plan.columns);
      break;
    }
    case Reader::AbiWord: {
      const QString path = dir.filePath(QStringLiteral("t.odt"));
      const QString abw = dir.filePath(QStringLiteral("t.abw"));
      WriteFile(path, document::EncodeOdt(m));
      const ToolRun run = RunProgram(program, {QStringLiteral("--to=abw"), QStringLiteral("-o"), abw, path}, 120000, home);
      ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
      const std::vector<AbwCell> cells = AbwCells(ReadAll(abw));
      ASSERT_EQ(int(cells.size()), (plan.dataRows + 1) * plan.columns);
      for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i].text.trimmed().isEmpty()) read << cells[i].text.trimmed();
        // Every side of every cell drawn as the table's single 0.5 pt line.
        for (const char* side : {"top", "bot", "left", "right"}) {
          const QString s = QString::fromLatin1(side);
          ASSERT_TRUE(cells[i].props.contains(s + QStringLiteral("-style:solid")) &&
                      cells[i].props.contains(s + QStringLiteral("-thickness:0.5pt")))
              << "cell " << i << ": " << cells[i].props.toStdString();
        }
      }
      break;
    }
  }
  ASSERT_EQ(read.size(), expected.size()) << read.join(u'|').left(2000).toStdString();
  for (qsizetype i = 0; i < expected.size(); ++i) ASSERT_EQ(read[i], expected[i]) << "cell text " << i;
}

INSTANTIATE_TEST_SUITE_P(Tables, ReaderPrograms, ::testing::Combine(::testing::ValuesIn(kReaders), ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<ReaderPrograms::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace tabulon::support
