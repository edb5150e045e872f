// The .doc and the clipboard's RTF and HTML read by LibreOffice (headless,
// converted to flat OpenDocument): table shape, every cell text, bold header
// row and label column, font and size, justification, page, column widths,
// borders, padding and rows that do not split. LibreOffice is slow to start,
// so every file is converted by two calls made once for the whole suite.
#include "document/cell_text.h"
#include "document/doc/doc_writer.h"
#include "document/format_writers.h"
#include "document_fixtures.h"
#include "fodt_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <map>

namespace tabulon::support {
namespace {

enum class Format { Doc, Rtf, Html };

struct Case {
  QString name;
  TablePlan plan;
  std::vector<int32_t> edges;
  std::vector<double> widths;
  // LibreOffice's HTML import widens a column to its longest word, so the
  // widths of the HTML hold only for tables without such words.
  bool htmlWidthsHold = true;
  // Rows per table in the .doc and the RTF (0: the writers' own limit). A
  // small value shows how LibreOffice reads the join of a long table.
  int rowsPerTable = 0;
};

QString DefaultValue(int row, int column) {
  const int index = (row - 2) * 20 + (column - 1);  // value number, 1 … 45
  if (index > 45) return QString();
  return QStringLiteral("0.%1").arg((index * 7919) % 1000000, 6, 10, QChar(u'0'));
}

std::vector<Case> MakeCases() {
  std::vector<Case> cases(4);
  cases[0].name = QStringLiteral("small");
  cases[0].plan.dataRows = 3;
  cases[0].plan.columns = 4;
  cases[0].plan.fontSize = 10.5f;
  cases[0].plan.widthCm = 17.5 / 4;
  cases[0].plan.value = HardText;
  // The default table: N = 20, 45 values, the widths the run computes.
  cases[1].name = QStringLiteral("default");
  cases[1].plan.dataRows = 3;
  cases[1].plan.columns = 21;
  cases[1].plan.fontSize = 3.0f;
  cases[1].plan.widthCm = 0.8000000000000002;
  cases[1].plan.value = DefaultValue;
  cases[2].name = QStringLiteral("medium");
  cases[2].plan.dataRows = 300;
  cases[2].plan.columns = 21;
  cases[2].plan.fontSize = 10.0f;
  cases[2].plan.widthCm = 0.8000000000000002;
  cases[2].plan.value = [](int row, int column) { return row % 10 == 0 ? HardText(row, column) : DefaultValue(2, column); };
  cases[2].htmlWidthsHold = false;
  cases[3].name = QStringLiteral("split");
  cases[3].plan.dataRows = 9;  // 10 rows: tables of 4, 4 and 2
  cases[3].plan.columns = 5;
  cases[3].plan.fontSize = 10.5f;
  cases[3].plan.widthCm = 2.0;
  cases[3].plan.value = HardText;
  cases[3].rowsPerTable = 4;
  cases[3].htmlWidthsHold = false;
  return cases;
}

class LibreOffice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    soffice_ = new QString(QStandardPaths::findExecutable(QStringLiteral("soffice")));
    if (soffice_->isEmpty()) return;
    dir_ = new QTemporaryDir;
    cases_ = new std::vector<Case>(MakeCases());
    QStringList docAndRtf, html;
    for (Case& c : *cases_) {
      document::DocumentBuilder b;
      BuildLikeRun(b, c.plan);
      c.edges = b.model()->cellEdgesTwips();
      c.widths = b.model()->columnWidthsTwips();
      const QString base = dir_->filePath(c.name);
      const document::ClipboardPayload payload = b.Payload();
      if (c.rowsPerTable) {
        Write(base + QStringLiteral(".doc"), document::EncodeDoc(*b.model(), c.rowsPerTable).toByteArray());
        Write(base + QStringLiteral("_rtf.rtf"), document::WriteRtf(*b.model(), c.rowsPerTable));
      } else {
        b.SaveAsDoc(base + QStringLiteral(".doc"));
        Write(base + QStringLiteral("_rtf.rtf"), payload.rtf);
      }
      Write(base + QStringLiteral("_html.html"), payload.html);
      docAndRtf << base + QStringLiteral(".doc") << base + QStringLiteral("_rtf.rtf");
      html << base + QStringLiteral("_html.html");
    }
    Convert(docAndRtf, {});
    Convert(html, {QStringLiteral("--infilter=HTML (StarWriter)")});
  }
  static void TearDownTestSuite() {
    delete cases_;
    delete dir_;
    delete soffice_;
    cases_ = nullptr;
    dir_ = nullptr;
  }
  static void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
  }
  static void Convert(const QStringList& files, const QStringList& extra) {
    QProcess p;
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=file://") + dir_->filePath(QStringLiteral("profile"))};
    args << extra << QStringLiteral("--convert-to") << QStringLiteral("fodt") << QStringLiteral("--outdir")
         << dir_->filePath(QStringLiteral("out")) << files;
    p.start(*soffice_, args);
    if (!p.waitForFinished(500000)) p.kill();
    p.waitForFinished();
  }
  void SetUp() override {
    if (soffice_->isEmpty()) GTEST_SKIP() << "LibreOffice not installed";
  }

  static void Check(Format format);

  static QString* soffice_;
  static QTemporaryDir* dir_;
  static std::vector<Case>* cases_;
};
QString* LibreOffice::soffice_ = nullptr;
QTemporaryDir* LibreOffice::dir_ = nullptr;
std::vector<Case>* LibreOffice::cases_ = nullptr;

// What LibreOffice shows of a text: line breaks as '\n'.
QString Shown(const QString& text) {
  QString out;
  document::VisitCellText(text, [&](char16_t c) { out += c == u'\v' ? QChar(u'\n') : QChar(c); });
  return out;
}

// A cell's text as read: the HTML writes the blanks that HTML would collapse
// as no-break spaces, which read back as the blanks they stand for.
QString Read(QString text, Format format) {
  return format == Format::Html ? text.replace(QChar(0x00A0), QChar(u' ')) : text;
}

void LibreOffice::Check(Format format) {
  const char* suffix = format == Format::Doc ? "" : format == Format::Rtf ? "_rtf" : "_html";
  for (const Case& c : *cases_) {
    SCOPED_TRACE(c.name.toStdString() + suffix);
    const Odt odt = ReadFodt(dir_->filePath(QStringLiteral("out/") + c.name + QString::fromLatin1(suffix) + QStringLiteral(".fodt")));
    ASSERT_TRUE(odt.ok);
    if (format != Format::Html) {
      EXPECT_NEAR(odt.pageWidth, 11906, 2);
      EXPECT_NEAR(odt.pageHeight, 16838, 2);
      EXPECT_NEAR(odt.marginLeft, 1417, 2);
      EXPECT_NEAR(odt.marginRight, 567, 2);
    }
    // A split table reads as consecutive tables; compare their rows as one.
    const int perTable = c.rowsPerTable && format != Format::Html ? c.rowsPerTable : c.plan.dataRows + 1;
    ASSERT_EQ(int(odt.tables.size()), (c.plan.dataRows + perTable) / perTable);
    OdtTable t = odt.tables[0];
    std::vector<bool> continuation(t.rows.size(), false);
    for (size_t i = 1; i < odt.tables.size(); ++i) {
      continuation.resize(continuation.size() + odt.tables[i].rows.size(), false);
      continuation[t.rows.size()] = true;
      EXPECT_EQ(odt.tables[i].columnTwips.size(), t.columnTwips.size());
      t.rows.insert(t.rows.end(), odt.tables[i].rows.begin(), odt.tables[i].rows.end());
    }
    const TablePlan& plan = c.plan;
    ASSERT_EQ(int(t.columnTwips.size()), plan.columns);
    double sum = 0;
    for (int i = 0; i < plan.columns && (format != Format::Html || c.htmlWidthsHold); ++i) {
      EXPECT_NEAR(t.columnTwips[size_t(i)], c.widths[size_t(i)], format == Format::Html ? 20 : 3) << i;
      sum += t.columnTwips[size_t(i)];
    }
    // HTML widths are read in whole pixels (15 twips).
    if (format != Format::Html || c.htmlWidthsHold) {
      EXPECT_NEAR(sum, c.edges.back(), format == Format::Html ? 8 * plan.columns : 5);
    }
    ASSERT_EQ(int(t.rows.size()), plan.dataRows + 1);
    const QString size = QString::number(double(plan.fontSize)) + QStringLiteral("pt");
    int boldChecked = 0;
    for (int r = 1; r <= plan.dataRows + 1; ++r) {
      const OdtRow& row = t.rows[size_t(r - 1)];
      if (format != Format::Html) {
        EXPECT_EQ(row.keepTogether, QStringLiteral("always")) << r;
      }
      ASSERT_EQ(int(row.cells.size()), plan.columns) << r;
      for (int col = 1; col <= plan.columns; ++col) {
        const OdtCell& cell = row.cells[size_t(col - 1)];
        ASSERT_EQ(Read(cell.text, format), Shown(ExpectedText(plan, r, col))) << r << "," << col;
        if (format != Format::Html) {
          EXPECT_NEAR(LengthToTwips(cell.padLeft), 0, 0.5) << r << "," << col;
          EXPECT_NEAR(LengthToTwips(cell.padRight), 4, 0.5) << r << "," << col;
          if (continuation[size_t(r - 1)]) {
            // The first row of a continuing table: the row above draws the line.
            EXPECT_TRUE(cell.borderTop.isEmpty() || cell.borderTop == QStringLiteral("none")) << cell.borderTop.toStdString();
            EXPECT_EQ(cell.borderOthers, QStringLiteral("0.5pt solid #000000")) << r << "," << col;
          } else {
            EXPECT_EQ(cell.border, QStringLiteral("0.5pt solid #000000")) << r << "," << col;
          }
        } else {
          EXPECT_TRUE(cell.border.contains(QStringLiteral("solid"))) << cell.border.toStdString();
        }
        for (qsizetype i = 0; i < cell.fonts.size(); ++i) {
          // LibreOffice's HTML import gives a paragraph that starts with "№"
          // (a character it counts as East Asian) no font of the cell's
          // style up to the next Latin character; the .doc and the RTF set
          // the font for every script and are not affected.
          if (format == Format::Html && cell.text.startsWith(u'№') && i == 0) continue;
          EXPECT_EQ(cell.fonts[i], QStringLiteral("Times New Roman")) << r << "," << col << " " << cell.text.left(30).toStdString();
          EXPECT_EQ(cell.sizes[i], size) << r << "," << col;
          EXPECT_EQ(cell.aligns[i], QStringLiteral("justify")) << r << "," << col;
          EXPECT_EQ(cell.weights[i] == QStringLiteral("bold"), ExpectedBold(r, col)) << r << "," << col;
          ++boldChecked;
        }
      }
    }
    EXPECT_GT(boldChecked, plan.dataRows * plan.columns / 2);
  }
}

TEST_F(LibreOffice, ReadsTheDoc) { Check(Format::Doc); }
TEST_F(LibreOffice, ReadsTheRtf) { Check(Format::Rtf); }
TEST_F(LibreOffice, ReadsTheHtml) { Check(Format::Html); }

}  // namespace
}  // namespace tabulon::support
