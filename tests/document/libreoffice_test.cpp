// The .doc, .docx (and .docm), .odt and the clipboard's RTF and HTML read by
// LibreOffice (headless, converted to flat OpenDocument): table shape, every
// cell text, bold header row and label column, font and size, justification,
// page, column widths, borders, padding and rows that do not split; the
// .docx and .odt also opened and saved again in their own format, with
// nothing said on the way. LibreOffice is slow to start, so every file is
// converted by a few calls made once for the whole suite.
#include "document/doc/writer.h"
#include "document/docx/writer.h"
#include "document/clipboard/writer.h"
#include "document/odt/writer.h"
#include "document_fixtures.h"
#include "fodt_reader.h"
#include "support/libreoffice.h"
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

namespace tabulon::support {
namespace {

enum class Format { Doc, Rtf, Html, Docx, Docm, Odt };

struct Case {
  QString name;
  TablePlan plan;
  std::vector<int32_t> edges;
  std::vector<double> widths;
  // LibreOffice's HTML import widens a column to its longest word, so the
  // widths of the HTML hold only for tables without such words.
  bool htmlWidthsHold = true;
  // Rows per table in the .doc, the RTF and the .odt (0: the writers' own
  // limit). A small value shows how LibreOffice reads the join of a long
  // table.
  int rowsPerTable = 0;
};

QString DefaultValue(int row, int column) {
  const int index = (row - 2) * 20 + (column - 1);  // value number, 1 … 45
  if (index > 45) return QString();
  return QStringLiteral("0.%1").arg((index * 7919) % 1000000, 6, 10, QChar(u'0'));
}

std::vector<Case> MakeCases() {
  std::vector<Case> cases(5);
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
  // The widest table, 63 columns: its .doc keeps the row definitions in the
  // Data stream, where the row-end marks point.
  cases[4].name = QStringLiteral("wide");
  cases[4].plan.dataRows = 3;
  cases[4].plan.columns = 63;
  cases[4].plan.fontSize = 3.0f;
  cases[4].plan.widthCm = 0.27;
  cases[4].plan.value = [](int row, int column) {
    return QStringLiteral("0.%1").arg(((row - 2) * 62 + column - 1) * 7919 % 1000000, 6, 10, QChar(u'0'));
  };
  cases[4].htmlWidthsHold = false;
  return cases;
}

class LibreOffice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    soffice_ = new QString(LibreOfficeProgram());
    notStarted_ = new QString;
    if (soffice_->isEmpty()) return;
    dir_ = new QTemporaryDir;
    cases_ = new std::vector<Case>(MakeCases());
    QStringList docAndRtf, html, docx, odt, docm;
    for (Case& c : *cases_) {
      document::DocumentBuilder b;
      BuildLikeRun(b, c.plan);
      c.edges = b.model()->cellEdgesTwips();
      c.widths = b.model()->columnWidthsTwips();
      const QString base = dir_->filePath(c.name);
      const document::ClipboardPayload payload = b.Payload();
      if (c.rowsPerTable) {
        WriteFile(base + QStringLiteral(".doc"), document::EncodeDoc(*b.model(), c.rowsPerTable).toByteArray());
        WriteFile(base + QStringLiteral("_rtf.rtf"), document::WriteRtf(*b.model(), c.rowsPerTable));
      } else {
        b.SaveAsDoc(base + QStringLiteral(".doc"));
        WriteFile(base + QStringLiteral("_rtf.rtf"), payload.rtf);
      }
      WriteFile(base + QStringLiteral("_html.html"), payload.html);
      document::SaveAsDocx(*b.model(), base + QStringLiteral("_docx.docx"), false);
      document::SaveAsDocx(*b.model(), base + QStringLiteral("_docm.docm"), true);
      WriteFile(base + QStringLiteral("_odt.odt"),
            document::EncodeOdt(*b.model(), c.rowsPerTable ? c.rowsPerTable : document::kMaxOdtRowsPerTable));
      docAndRtf << base + QStringLiteral(".doc") << base + QStringLiteral("_rtf.rtf");
      html << base + QStringLiteral("_html.html");
      docx << base + QStringLiteral("_docx.docx");
      odt << base + QStringLiteral("_odt.odt");
      docm << base + QStringLiteral("_docm.docm");
    }
    Convert(docAndRtf, {});
    Convert(html, {QStringLiteral("--infilter=HTML (StarWriter)")});
    said_ = new QStringList;
    *said_ << Convert(docx + odt + docm, {});
    // Opened and saved again in their own format, then read like the others.
    *said_ << Convert(docx, {}, QStringLiteral("docx"), QStringLiteral("resaved"));
    *said_ << Convert(odt, {}, QStringLiteral("odt"), QStringLiteral("resaved"));
    QStringList resaved;
    for (const QString& f : docx + odt) resaved << dir_->filePath(QStringLiteral("resaved/") + QFileInfo(f).fileName());
    Convert(resaved, {}, QStringLiteral("fodt"), QStringLiteral("resaved"));
  }
  static void TearDownTestSuite() {
    delete cases_;
    delete said_;
    said_ = nullptr;
    delete dir_;
    delete soffice_;
    delete notStarted_;
    cases_ = nullptr;
    dir_ = nullptr;
  }
  // Converts `files` to `format` in the folder `out`; returns what
  // LibreOffice said beyond its progress lines. A LibreOffice that did not
  // start or finish is kept in notStarted_, which fails every test.
  static QStringList Convert(const QStringList& files, const QStringList& extra, const QString& format = QStringLiteral("fodt"),
                             const QString& out = QStringLiteral("out")) {
    QStringList args = extra;
    args << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << dir_->filePath(out) << files;
    const LibreOfficeRun run = RunLibreOffice(dir_->filePath(QStringLiteral("profile")), args, 500000);
    if (!run.ok() && notStarted_->isEmpty()) *notStarted_ = run.failure;
    QStringList said;
    for (const QString& line : run.output.split(u'\n', Qt::SkipEmptyParts)) {
      // The progress lines, and a notice about Java that concerns no file.
      if (line.startsWith(QStringLiteral("convert ")) || line.startsWith(QStringLiteral("Overwriting: ")) ||
          line.startsWith(QStringLiteral("Warning: failed to launch javaldx")))
        continue;
      said << line;
    }
    return said;
  }
  void SetUp() override {
    if (soffice_->isEmpty()) GTEST_SKIP() << "LibreOffice not installed";
    // What the documents look like in LibreOffice means nothing when it did
    // not run.
    if (!notStarted_->isEmpty()) FAIL() << notStarted_->toStdString();
  }

  static void Check(Format format, const QString& folder = QStringLiteral("out"));

  static QString* soffice_;
  static QString* notStarted_;
  static QTemporaryDir* dir_;
  static std::vector<Case>* cases_;
  static QStringList* said_;
};
QStringList* LibreOffice::said_ = nullptr;
QString* LibreOffice::soffice_ = nullptr;
QString* LibreOffice::notStarted_ = nullptr;
QTemporaryDir* LibreOffice::dir_ = nullptr;
std::vector<Case>* LibreOffice::cases_ = nullptr;

// A cell's text as read: the HTML writes the blanks that HTML would collapse
// as no-break spaces, which read back as the blanks they stand for.
QString Read(QString text, Format format) {
  return format == Format::Html ? text.replace(QChar(0x00A0), QChar(u' ')) : text;
}

void LibreOffice::Check(Format format, const QString& folder) {
  static const char* const suffixes[] = {"", "_rtf", "_html", "_docx", "_docm", "_odt"};
  const char* suffix = suffixes[int(format)];
  const bool word = format == Format::Docx || format == Format::Docm;
  for (const Case& c : *cases_) {
    SCOPED_TRACE(c.name.toStdString() + suffix + " in " + folder.toStdString());
    const Odt odt = ReadFodt(dir_->filePath(folder + u'/' + c.name + QString::fromLatin1(suffix) + QStringLiteral(".fodt")));
    ASSERT_TRUE(odt.ok);
    if (format != Format::Html) {
      EXPECT_NEAR(odt.pageWidth, 11906, 2);
      EXPECT_NEAR(odt.pageHeight, 16838, 2);
      EXPECT_NEAR(odt.marginLeft, 1417, 2);
      EXPECT_NEAR(odt.marginRight, 567, 2);
    }
    // A split table reads as consecutive tables; compare their rows as one.
    // The .docx is not split: LibreOffice joins consecutive tables of a
    // .docx into one anyway, and no reader needs a split there.
    const int perTable = c.rowsPerTable && format != Format::Html && !word ? c.rowsPerTable : c.plan.dataRows + 1;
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
    // A re-saved .docx is LibreOffice's own: its export narrows the last
    // column by the shift its import gave the table (see the padding below),
    // so only the widths of the files written here are compared.
    const bool widthsHold = (format != Format::Html || c.htmlWidthsHold) && !(word && folder != u"out");
    for (int i = 0; i < plan.columns && widthsHold; ++i) {
      EXPECT_NEAR(t.columnTwips[size_t(i)], c.widths[size_t(i)], format == Format::Html ? 20 : 3) << i;
      sum += t.columnTwips[size_t(i)];
    }
    // HTML widths are read in whole pixels (15 twips).
    if (widthsHold) {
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
        // LibreOffice gives a line break as '\n'.
        ASSERT_EQ(Read(cell.text, format), Shown(ExpectedText(plan, r, col), u'\n')) << r << "," << col;
        if (word) {
          // LibreOffice's .docx import raises the padding to half the
          // border width (0.5 pt: 5 twips) on both sides; the file holds
          // 0 and 4 twips (see the structure tests).
          EXPECT_NEAR(LengthToTwips(cell.padLeft), 5, 0.5) << r << "," << col;
          EXPECT_NEAR(LengthToTwips(cell.padRight), 5, 0.5) << r << "," << col;
        } else if (format != Format::Html) {
          EXPECT_NEAR(LengthToTwips(cell.padLeft), 0, 0.5) << r << "," << col;
          EXPECT_NEAR(LengthToTwips(cell.padRight), 4, 0.5) << r << "," << col;
        }
        if (format != Format::Html) {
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
TEST_F(LibreOffice, ReadsTheDocx) { Check(Format::Docx); }
TEST_F(LibreOffice, ReadsTheDocxUnderAMacroEnabledName) { Check(Format::Docm); }
TEST_F(LibreOffice, ReadsTheOdt) { Check(Format::Odt); }

TEST_F(LibreOffice, OpensAndSavesTheDocxAndOdtAgainWithNothingToSay) {
  EXPECT_TRUE(said_->isEmpty()) << said_->join(u'\n').toStdString();
  // What it saved still holds the same table.
  Check(Format::Docx, QStringLiteral("resaved"));
  Check(Format::Odt, QStringLiteral("resaved"));
}

// LibreOffice Writer keeps no more than 65,535 rows of one table and drops
// the rest without a word; the .odt writer splits a longer table so that
// every row arrives, the join drawn by the row above.
TEST(LibreOfficeLongOdt, ReadsEveryRowOfATablePastItsRowLimit) {
  if (LibreOfficeProgram().isEmpty()) GTEST_SKIP() << "LibreOffice not installed";
  TablePlan plan;
  plan.dataRows = 70000;
  plan.columns = 2;
  plan.fontSize = 3.0f;
  plan.widthCm = 3.0;
  plan.value = [](int row, int) { return QStringLiteral("r%1").arg(row); };
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  QTemporaryDir dir;
  document::SaveAsOdt(*b.model(), dir.filePath(QStringLiteral("long.odt")));
  ASSERT_TRUE(Ran(RunLibreOffice(dir.filePath(QStringLiteral("profile")),
                                 {QStringLiteral("--convert-to"), QStringLiteral("fodt"), QStringLiteral("--outdir"),
                                  dir.path(), dir.filePath(QStringLiteral("long.odt"))},
                                 800000)));
  const Odt odt = ReadFodt(dir.filePath(QStringLiteral("long.fodt")));
  ASSERT_TRUE(odt.ok);
  ASSERT_EQ(odt.tables.size(), 2u);
  EXPECT_EQ(odt.tables[0].rows.size(), 65535u);
  EXPECT_EQ(odt.tables[1].rows.size(), 4466u);
  int r = 1;
  for (const OdtTable& t : odt.tables) {
    for (const OdtRow& row : t.rows) {
      ASSERT_EQ(row.cells.size(), 2u) << r;
      for (int c = 1; c <= 2; ++c) ASSERT_EQ(row.cells[size_t(c - 1)].text, ExpectedText(plan, r, c)) << r;
      ++r;
    }
  }
  EXPECT_EQ(r, 70002);
  const OdtCell& join = odt.tables[1].rows[0].cells[0];
  EXPECT_TRUE(join.borderTop.isEmpty() || join.borderTop == QStringLiteral("none")) << join.borderTop.toStdString();
  EXPECT_EQ(join.borderOthers, QStringLiteral("0.5pt solid #000000"));
}

// ---- The caption and the repeated header row ----

// A caption with what each format must escape, and Cyrillic.
const QString kCaption = QStringLiteral("Таблица А.1 – Опыт № 1, серия «Б» (50% & $5_a {x} <b>&amp; \\y)");

struct HeadingCase {
  const char* name;
  Format format;
  bool caption;
  bool repeat;
  int rowsPerTable;  // 0: the writer's own limit
};

const HeadingCase kHeadingCases[] = {
    {"doc_caption", Format::Doc, true, false, 0},    {"doc_repeat", Format::Doc, false, true, 0},
    {"doc_both", Format::Doc, true, true, 0},        {"doc_split", Format::Doc, true, true, 4},
    {"rtf_caption", Format::Rtf, true, false, 0},    {"rtf_both", Format::Rtf, true, true, 0},
    {"rtf_split", Format::Rtf, true, true, 4},       {"html_caption", Format::Html, true, false, 0},
    {"html_repeat", Format::Html, false, true, 0},   {"html_both", Format::Html, true, true, 0},
    {"docx_caption", Format::Docx, true, false, 0},  {"docx_repeat", Format::Docx, false, true, 0},
    {"docx_both", Format::Docx, true, true, 0},      {"docm_both", Format::Docm, true, true, 0},
    {"odt_caption", Format::Odt, true, false, 0},    {"odt_repeat", Format::Odt, false, true, 0},
    {"odt_both", Format::Odt, true, true, 0},        {"odt_split", Format::Odt, true, true, 4},
};

const char* Extension(Format format) {
  static const char* const extensions[] = {".doc", ".rtf", ".html", ".docx", ".docm", ".odt"};
  return extensions[int(format)];
}

// Writes the document of `plan` in `format` to `path`, split as asked.
void WriteDocument(const TablePlan& plan, Format format, int rowsPerTable, const QString& path) {
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  const document::DocumentModel& m = *b.model();
  switch (format) {
    case Format::Doc:
      WriteFile(path, document::EncodeDoc(m, rowsPerTable ? rowsPerTable : document::kMaxRowsPerTable).toByteArray());
      break;
    case Format::Rtf: WriteFile(path, document::WriteRtf(m, rowsPerTable ? rowsPerTable : document::kMaxRowsPerTable)); break;
    case Format::Html: WriteFile(path, document::WriteHtml(m)); break;
    case Format::Docx:
    case Format::Docm: document::SaveAsDocx(m, path, format == Format::Docm); break;
    case Format::Odt: WriteFile(path, document::EncodeOdt(m, rowsPerTable ? rowsPerTable : document::kMaxOdtRowsPerTable)); break;
  }
}

// LibreOffice 7.4 reads no \trhdr (its RTF import drops the word, and its
// own RTF export never writes one), so the RTF's header rows are not seen as
// heading rows there; the file itself is checked in the structure tests.
bool RepeatsHeadingRows(Format format) { return format != Format::Rtf; }

// Every page of a LibreOffice PDF begins the table with the header row
// " 1" … " N": the first line of every page (after the caption on the first)
// holds the header's numbers and nothing else.
struct PagesCase {
  const char* name;
  Format format;
  bool repeat;
  int rowsPerTable;
};

void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

const PagesCase kPagesCases[] = {
    {"doc", Format::Doc, true, 0},   {"doc_split", Format::Doc, true, 100}, {"docx", Format::Docx, true, 0},
    {"odt", Format::Odt, true, 0},   {"odt_split", Format::Odt, true, 100}, {"html", Format::Html, true, 0},
    // Without the option only the first page has it: the check can fail.
    {"odt_plain", Format::Odt, false, 0},
};

// Each test converts only its own documents, in one call: the cases run as
// processes of their own.
class LibreOfficeHeading : public ::testing::Test {
 protected:
  void SetUp() override {
    if (LibreOfficeProgram().isEmpty()) GTEST_SKIP() << "LibreOffice not installed";
    ASSERT_TRUE(dir_.isValid());
  }
  // Converts `files` to `format` in the folder `out`.
  void Convert(const QStringList& files, bool html, const QString& format, const QString& out) {
    QStringList args;
    if (html) args << QStringLiteral("--infilter=HTML (StarWriter)");
    args << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << dir_.filePath(out) << files;
    ASSERT_TRUE(Ran(RunLibreOffice(dir_.filePath(QStringLiteral("profile")), args, 500000)));
  }
  static TablePlan Plan(const HeadingCase& c) {
    TablePlan plan;
    plan.dataRows = 9;  // split at 4 with the header repeated: 4, then the header and 3, twice
    plan.columns = 5;
    plan.fontSize = 10.5f;
    plan.widthCm = 2.0;
    plan.value = HardText;
    if (c.caption) plan.caption = kCaption;
    plan.repeatHeader = c.repeat;
    return plan;
  }

  QTemporaryDir dir_;
};

struct HeadingFormat {
  const char* name;
  Format format;
};

void PrintTo(const HeadingFormat& f, std::ostream* os) { *os << f.name; }

const HeadingFormat kHeadingFormats[] = {{"doc", Format::Doc},   {"rtf", Format::Rtf},   {"html", Format::Html},
                                         {"docx", Format::Docx}, {"docm", Format::Docm}, {"odt", Format::Odt}};

class LibreOfficeHeadings : public LibreOfficeHeading, public ::testing::WithParamInterface<HeadingFormat> {};

// Every case of the format: the caption is the body's first paragraph,
// before the table, left-aligned and unindented in the table's font and
// size; the header row is every table's heading row, and each table of a
// split one begins with it.
TEST_P(LibreOfficeHeadings, SeeTheCaptionFirstAndTheHeaderRowAsHeadingRow) {
  std::vector<const HeadingCase*> cases;
  QStringList files;
  for (const HeadingCase& c : kHeadingCases) {
    if (c.format != GetParam().format) continue;
    cases.push_back(&c);
    files << dir_.filePath(QString::fromLatin1(c.name) + QString::fromLatin1(Extension(c.format)));
    WriteDocument(Plan(c), c.format, c.rowsPerTable, files.last());
  }
  ASSERT_FALSE(cases.empty());
  Convert(files, GetParam().format == Format::Html, QStringLiteral("fodt"), QStringLiteral("out"));
  for (const HeadingCase* each : cases) {
    const HeadingCase& c = *each;
    SCOPED_TRACE(c.name);
    const TablePlan plan = Plan(c);
    const Odt odt = ReadFodt(dir_.filePath(QStringLiteral("out/") + QString::fromLatin1(c.name) + QStringLiteral(".fodt")));
    ASSERT_TRUE(odt.ok);
    ASSERT_FALSE(odt.tables.empty());
    if (c.caption) {
      ASSERT_FALSE(odt.paragraphs.empty());
      const OdtParagraph& p = odt.paragraphs[0];
      EXPECT_EQ(p.tablesBefore, 0);
      EXPECT_EQ(p.text, kCaption);
      EXPECT_EQ(p.font, QStringLiteral("Times New Roman"));
      EXPECT_EQ(p.size, QStringLiteral("10.5pt"));
      EXPECT_NE(p.weight, QStringLiteral("bold"));
      EXPECT_TRUE(p.align == u"start" || p.align == u"left") << p.align.toStdString();
      for (const QString& length : {p.marginLeft, p.textIndent})
        EXPECT_TRUE(length.isEmpty() || std::abs(LengthToTwips(length)) < 0.5) << length.toStdString();
      EXPECT_EQ(std::count_if(odt.paragraphs.begin(), odt.paragraphs.end(),
                              [](const OdtParagraph& q) { return q.tablesBefore == 0; }),
                1);
    } else {
      // Nothing stands before the table.
      for (const OdtParagraph& p : odt.paragraphs) EXPECT_GT(p.tablesBefore, 0) << p.text.toStdString();
    }
    // A split table: 4 rows, then the header and 3 rows, twice.
    const int tables = c.rowsPerTable ? 3 : 1;
    ASSERT_EQ(int(odt.tables.size()), tables);
    int r = 1;
    for (const OdtTable& t : odt.tables) {
      SCOPED_TRACE(&t - odt.tables.data());
      const bool repeats = c.repeat && RepeatsHeadingRows(c.format);
      EXPECT_EQ(t.headerRows, repeats ? 1 : 0);
      size_t first = 0;
      if (r == 1 || c.repeat) {
        // The header row, or its copy that begins a later table.
        ASSERT_FALSE(t.rows.empty());
        for (int col = 1; col <= plan.columns; ++col)
          EXPECT_EQ(Read(t.rows[0].cells[size_t(col - 1)].text, c.format), ExpectedText(plan, 1, col)) << col;
        first = 1;
        if (r == 1) ++r;
      }
      for (size_t i = first; i < t.rows.size(); ++i, ++r) {
        for (int col = 1; col <= plan.columns; ++col)
          ASSERT_EQ(Read(t.rows[i].cells[size_t(col - 1)].text, c.format), Shown(ExpectedText(plan, r, col), u'\n'))
              << r << "," << col;
      }
    }
    EXPECT_EQ(r, plan.dataRows + 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, LibreOfficeHeadings, ::testing::ValuesIn(kHeadingFormats),
                         [](const ::testing::TestParamInfo<HeadingFormat>& info) { return std::string(info.param.name); });

class LibreOfficePages : public LibreOfficeHeading, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(LibreOfficePages, PrintTheHeaderRowAtTheTopOfEveryPage) {
  const PagesCase& c = GetParam();
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  const TablePlan plan = TenThousandValues(QStringLiteral("Таблица А.2 – Опыт"), c.repeat);
  const QString path = dir_.filePath(QString::fromLatin1(c.name) + QString::fromLatin1(Extension(c.format)));
  WriteDocument(plan, c.format, c.rowsPerTable, path);
  Convert({path}, c.format == Format::Html, QStringLiteral("pdf"), QStringLiteral("pdf"));
  const QString pdf = dir_.filePath(QStringLiteral("pdf/") + QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
  const QStringList pages = LaidOutPages(pdf);
  ASSERT_GE(pages.size(), 5);  // 501 rows of 8 pt
  int headed = 0;
  ASSERT_NO_FATAL_FAILURE(CountHeadedPages(pages, plan.caption, headed));
  EXPECT_EQ(headed, c.repeat ? pages.size() : 1);
}

INSTANTIATE_TEST_SUITE_P(TenThousandValues, LibreOfficePages, ::testing::ValuesIn(kPagesCases),
                         [](const ::testing::TestParamInfo<PagesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::support
