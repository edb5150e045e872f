// The .tex compiled by real TeX, under pdflatex, xelatex and lualatex, in
// one run each, and its PDF read back with poppler's tools: every cell and
// the caption shown as written (TeX's specials, the quotes and ligatures the
// fonts would change, Cyrillic, a word XeTeX cannot take whole); A4, the
// left margin and the column edges of the other formats (the header words'
// places); the fonts embedded; with the header repeated, " 1" … " 20" at the
// top of every page of 10,000 values, and every value in order. The table's
// group, copied into a thesis with its own preamble, compiles and shows the
// same. An engine that is not installed skips its cases.
#include "document/tex/writer.h"
#include "document_fixtures.h"
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace tabulon::support {
namespace {

struct Engine {
  const char* name;  // the program
};

void PrintTo(const Engine& e, std::ostream* os) { *os << e.name; }

const Engine kEngines[] = {{"pdflatex"}, {"xelatex"}, {"lualatex"}};

// Compiles `tex` once with `engine` into `dir`; returns what went wrong
// (an error, a rerun asked for), or nothing.
QString Compile(const QString& engine, const QString& tex, const QTemporaryDir& dir) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Each run keeps its caches (lualatex's font names) to itself: runs of
  // the suite side by side never write the same file.
  env.insert(QStringLiteral("TEXMFVAR"), dir.filePath(QStringLiteral("texmf-var")));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(QStandardPaths::findExecutable(engine),
          {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("-halt-on-error"),
           QStringLiteral("-output-directory=") + dir.path(), tex});
  if (!p.waitForFinished(240000)) {
    p.kill();
    p.waitForFinished();
    return engine + QStringLiteral(" did not finish");
  }
  QFile log(dir.filePath(QFileInfo(tex).completeBaseName() + QStringLiteral(".log")));
  const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return engine + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAll()).right(3000);
  // One run is enough: the p{} columns leave longtable nothing to remember.
  if (text.contains(QStringLiteral("Rerun"))) return engine + QStringLiteral(" asks for another run");
  return {};
}

QString PdfPath(const QTemporaryDir& dir, const QString& tex) {
  return dir.filePath(QFileInfo(tex).completeBaseName() + QStringLiteral(".pdf"));
}

// pdftotext -raw: every table row on a line of its own, cells between blanks.
QStringList RawPages(const QString& pdf) {
  QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                                            QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
                          .split(u'\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// The non-empty lines of a page, composed (pdftotext gives pdflatex's é as
// e and a combining accent).
QStringList Lines(const QString& page) {
  QStringList lines = page.normalized(QString::NormalizationForm_C).split(u'\n');
  lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
  return lines;
}

// The words of page `page` (from 1) with the left edge of each.
struct PlacedWord {
  double x, y;
  QString text;
};
std::vector<PlacedWord> PlacedWords(const QString& pdf, int page) {
  const QString bbox = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                                             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
  std::vector<PlacedWord> words;
  static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
  for (auto it = word.globalMatch(bbox); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
  }
  return words;
}

bool Have(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// ---- cells and caption as written ----

// One value a row, each a way TeX could change or refuse a text.
const QStringList& HardCells() {
  static const QStringList cells = {
      QStringLiteral("50% & $5_a {x} ~^\\"),
      QStringLiteral("a--b---c"),
      QStringLiteral("<<x>> <y>"),
      QStringLiteral("'q' \"d\" `g`"),
      QStringLiteral("[1] *2"),
      QStringLiteral("Ёжик Щука «ёлки» №5"),
      QStringLiteral("-1.5E-10"),
      QStringLiteral("\\textbf{x}"),
      QStringLiteral("#1 %2 &3"),
      QStringLiteral("^^41"),
      QStringLiteral("\\\\"),
      QStringLiteral("{}}"),
      QStringLiteral("x|y"),
      QStringLiteral("é ß ø"),
      QStringLiteral("!` ?`"),
      // XeTeX stops, hangs or crashes on a word of about 1,000 characters;
      // it runs past the page, so only its start is read back.
      QString(1100, u'x'),
  };
  return cells;
}

const QString kCaption = QStringLiteral("Таблица А.1 – Опыт «Б»: 50% & $5_a {x} ~^\\ «ёлки» ,,x'' --");

TablePlan HardPlan() {
  TablePlan plan;
  plan.dataRows = int(HardCells().size());
  plan.columns = 2;
  plan.fontSize = 12.0f;
  plan.widthCm = 8.75;
  plan.value = [](int row, int) { return HardCells()[row - 2]; };
  plan.caption = kCaption;
  return plan;
}

QString WriteTexOf(const TablePlan& plan, const QTemporaryDir& dir, const QString& name) {
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  const QString path = dir.filePath(name);
  WriteFile(path, document::WriteTex(*b.model()));
  return path;
}

// The lines of the hard table as pdftotext gives them: the caption, the
// header, then each row's label and value.
void ExpectHardLines(const QStringList& pages) {
  ASSERT_EQ(pages.size(), 1);
  const QStringList lines = Lines(pages[0]);
  ASSERT_EQ(lines.size(), HardCells().size() + 2) << pages[0].toStdString();
  EXPECT_EQ(lines[0], kCaption);
  EXPECT_EQ(lines[1], QStringLiteral("1"));
  for (qsizetype i = 0; i < HardCells().size(); ++i) {
    const QString row = QString::number(i) + u' ' + HardCells()[i];
    if (HardCells()[i].size() > 1000) {
      EXPECT_TRUE(lines[i + 2].startsWith(row.left(40))) << lines[i + 2].left(80).toStdString();
    } else {
      EXPECT_EQ(lines[i + 2], row);
    }
  }
}

class TexEngines : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    engine_ = QString::fromLatin1(GetParam().name);
    if (!Have(engine_)) GTEST_SKIP() << GetParam().name << " not installed";
    if (!Have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "poppler-utils not installed";
  }
  QString engine_;
  QTemporaryDir dir_;
};

TEST_P(TexEngines, ShowEveryCellAndTheCaptionAsWritten) {
  const QString tex = WriteTexOf(HardPlan(), dir_, QStringLiteral("hard.tex"));
  ASSERT_EQ(Compile(engine_, tex, dir_), QString());
  ExpectHardLines(RawPages(PdfPath(dir_, tex)));
}

// The table's group copied into a thesis with its own preamble: what the
// file's opening comment asks of it, Cyrillic set up the thesis's way.
TEST_P(TexEngines, TheTableCopiedIntoAThesisShowsTheSame) {
  const QString tex = WriteTexOf(HardPlan(), dir_, QStringLiteral("hard.tex"));
  QFile file(tex);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray whole = file.readAll();
  const qsizetype from = whole.indexOf("\\begingroup\n");
  const qsizetype to = whole.indexOf("\\endgroup\n");
  ASSERT_TRUE(from > 0 && to > from);
  const QByteArray group = whole.mid(from, to - from + 10);
  QByteArray preamble = "\\documentclass[a4paper,12pt]{report}\n";
  if (engine_ == u"pdflatex") {
    preamble += "\\usepackage[T1,T2A]{fontenc}\n\\usepackage[utf8]{inputenc}\n\\usepackage[english,russian]{babel}\n"
                "\\IfFileExists{tempora.sty}{\\usepackage{tempora}}{\\usepackage{cyrtimes}}\n";
  } else {
    preamble += "\\usepackage{fontspec}\n\\setmainfont{Liberation Serif}\n\\usepackage[english,russian]{babel}\n";
  }
  preamble += "\\usepackage{longtable,array}\n\\pagestyle{empty}\n";
  const QString thesis = dir_.filePath(QStringLiteral("thesis.tex"));
  WriteFile(thesis, preamble + "\\begin{document}\n" + group + "\\end{document}\n");
  ASSERT_EQ(Compile(engine_, thesis, dir_), QString());
  const QStringList pages = RawPages(PdfPath(dir_, thesis));
  ASSERT_EQ(pages.size(), 1);
  const QStringList lines = Lines(pages[0]);
  ASSERT_EQ(lines.size(), HardCells().size() + 2) << pages[0].toStdString();
  EXPECT_EQ(lines[0], kCaption);
  for (qsizetype i = 0; i < HardCells().size(); ++i) {
    // Times with Cyrillic under pdflatex here (cyrtimes) has no ß or ø in T1.
    if (engine_ == u"pdflatex" && HardCells()[i].contains(u'ß')) continue;
    if (HardCells()[i].size() > 1000) continue;
    EXPECT_EQ(lines[i + 2], QString::number(i) + u' ' + HardCells()[i]);
  }
}

// ---- pages ----

// 10,000 values of 3 pt in 20 columns: a few pages, under pdftotext's limit
// of 50,000 characters a page.
TablePlan PagesPlan(bool repeat) {
  TablePlan plan;
  plan.dataRows = 500;
  plan.columns = 21;
  plan.fontSize = 3.0f;
  plan.widthCm = 0.8000000000000002;
  plan.value = [](int row, int column) {
    const int i = (row - 2) * 20 + column - 1;
    return QStringLiteral("%1.%2").arg(i).arg(i % 1000000, 6, 10, QChar(u'0'));
  };
  plan.caption = QStringLiteral("Таблица А.2 – Серия");
  plan.repeatHeader = repeat;
  return plan;
}

// Every page begins with the header row (the first after the caption) when
// it repeats, only the first otherwise; the values follow in order.
void ExpectPages(const QString& pdf, const TablePlan& plan) {
  const QStringList pages = RawPages(pdf);
  ASSERT_GE(pages.size(), 3);
  QStringList header;
  for (int i = 1; i <= 20; ++i) header << QString::number(i);
  QStringList values;
  int headed = 0;
  int row = 0;  // data rows read
  for (qsizetype p = 0; p < pages.size(); ++p) {
    QStringList lines = Lines(pages[p]);
    if (p == 0) {
      ASSERT_FALSE(lines.isEmpty());
      EXPECT_EQ(lines[0], plan.caption);
      lines.removeFirst();
    }
    if (!lines.isEmpty() && lines[0].split(u' ') == header) {
      ++headed;
      lines.removeFirst();
    }
    for (const QString& line : lines) {
      QStringList cells = line.split(u' ');
      ASSERT_EQ(cells.value(0), QString::number(row * 20)) << line.left(60).toStdString();
      cells.removeFirst();
      values << cells;
      ++row;
    }
  }
  EXPECT_EQ(headed, plan.repeatHeader ? pages.size() : 1);
  ASSERT_EQ(values.size(), 10000);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(values[i], plan.value(2 + i / 20, 2 + i % 20)) << i;
}

TEST_P(TexEngines, RepeatTheHeaderOnEveryPageOfTenThousandValues) {
  const TablePlan plan = PagesPlan(true);
  document::DocumentBuilder b;
  BuildLikeRun(b, plan);
  const QString tex = dir_.filePath(QStringLiteral("pages.tex"));
  WriteFile(tex, document::WriteTex(*b.model()));
  ASSERT_EQ(Compile(engine_, tex, dir_), QString());
  const QString pdf = PdfPath(dir_, tex);
  ExpectPages(pdf, plan);

  // A4, every font embedded and a Times.
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
  const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
  ASSERT_TRUE(size.hasMatch()) << info.toStdString();
  EXPECT_NEAR(size.captured(1).toDouble(), 595.276, 0.01);
  EXPECT_NEAR(size.captured(2).toDouble(), 841.89, 0.01);
  QStringList fonts = RunTool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(fonts.isEmpty());
  for (const QString& font : fonts) {
    const QStringList f = font.split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(f.size(), 6) << font.toStdString();
    EXPECT_EQ(f[f.size() - 5], QStringLiteral("yes")) << font.toStdString();  // emb
    EXPECT_TRUE(f[0].contains(QRegularExpression(QStringLiteral("Nimbus|Tempora|Liberation|Times")))) << font.toStdString();
  }

  // The caption at the left margin, the table's text a rule further; the
  // header word k at the edge of column k + 1 as the other formats place
  // it, after the rule and the blank of " k" (a quarter of an em in every
  // Times).
  const document::DocumentModel& m = *b.model();
  const double margin = m.leftMarginTwips() / 20.0;
  const std::vector<PlacedWord> words = PlacedWords(pdf, 1);
  ASSERT_FALSE(words.empty());
  EXPECT_NEAR(words[0].x, margin, 0.01) << words[0].text.toStdString();  // the caption's first word
  const std::vector<int32_t> edges = m.cellEdgesTwips();
  const auto one = std::find_if(words.begin(), words.end(), [](const PlacedWord& w) { return w.text == u"1"; });
  ASSERT_NE(one, words.end());
  std::vector<PlacedWord> header;
  for (const PlacedWord& w : words)
    if (std::abs(w.y - one->y) < 0.01) header.push_back(w);
  std::sort(header.begin(), header.end(), [](const PlacedWord& a, const PlacedWord& b) { return a.x < b.x; });
  ASSERT_EQ(header.size(), 20u);
  for (int k = 1; k <= 20; ++k) {
    ASSERT_EQ(header[size_t(k - 1)].text, QString::number(k));
    EXPECT_NEAR(header[size_t(k - 1)].x, margin + edges[size_t(k)] / 20.0 + 0.5 + 0.25 * 3.0, 0.01) << k;
  }
  // The first label, under the header, right after the rule.
  const auto label = std::find_if(words.begin(), words.end(), [&](const PlacedWord& w) { return w.text == u"0" && w.y > one->y; });
  ASSERT_NE(label, words.end());
  EXPECT_NEAR(label->x, margin + 0.5, 0.01);
}

TEST(TexPages, WithoutTheOptionOnlyTheFirstPageHasTheHeader) {
  if (!Have(QStringLiteral("pdflatex")) || !Have(QStringLiteral("pdftotext"))) GTEST_SKIP() << "no pdflatex or pdftotext";
  QTemporaryDir dir;
  const TablePlan plan = PagesPlan(false);
  const QString tex = WriteTexOf(plan, dir, QStringLiteral("once.tex"));
  ASSERT_EQ(Compile(QStringLiteral("pdflatex"), tex, dir), QString());
  ExpectPages(PdfPath(dir, tex), plan);
}

// ---- what TeX could not read ----

// TeX reads no line longer than its buffer (200,000 bytes): a cell of
// 32,767 backslashes (16 bytes each, 524,272 bytes) and a row of 63 long
// cells go on lines of about a thousand bytes, cut between two pieces, and
// compile.
TEST(TexLines, LongCellsAndRowsStayOnShortLines) {
  TablePlan plan;
  plan.dataRows = 2;
  plan.columns = 63;
  plan.fontSize = 3.0f;
  plan.widthCm = 0.27;
  plan.value = [](int row, int column) {
    if (row == 2 && column == 2) return QString(32767, u'\\');
    return QString(3000, u'ж') + QStringLiteral(" a  b");
  };
  QTemporaryDir dir;
  const QString tex = WriteTexOf(plan, dir, QStringLiteral("lines.tex"));
  QFile file(tex);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  qsizetype longest = 0;
  const QByteArray whole = file.readAll();
  for (const QByteArray& line : whole.mid(whole.indexOf("\n\\begingroup\n")).split('\n')) {
    longest = std::max(longest, line.size());
    // A line cut inside a text never begins with a blank, which TeX would drop.
    EXPECT_FALSE(line.startsWith(' '));
  }
  // About a thousand bytes, or the one piece that is longer: the column
  // layout of 63 columns (1,827 bytes).
  EXPECT_LT(longest, 2000);
  if (!Have(QStringLiteral("pdflatex"))) GTEST_SKIP() << "pdflatex not installed";
  EXPECT_EQ(Compile(QStringLiteral("pdflatex"), tex, dir), QString());
}

// A page with more cells than pdfTeX's and XeTeX's memory holds (1 pt, 63
// columns: 441 rows of 63 cells) is named in the opening comment, with
// what to do; a page of the default table is not.
TEST(TexLines, APageTooDenseForPdflatexIsNamedInTheOpeningComment) {
  for (const bool dense : {false, true}) {
    SCOPED_TRACE(dense);
    TablePlan plan;
    plan.dataRows = 600;
    plan.columns = dense ? 63 : 21;
    plan.fontSize = dense ? 1.0f : 3.0f;
    plan.widthCm = dense ? 0.27 : 0.8000000000000002;
    document::DocumentBuilder b;
    BuildLikeRun(b, plan);
    const QString head = QString::fromUtf8(document::WriteTex(*b.model()).left(2000));
    EXPECT_EQ(head.contains(QStringLiteral("% На странице до 27783 ячеек: pdflatex и xelatex не хватит памяти TeX Live\n"
                                           "% по умолчанию; собирайте lualatex или extra_mem_bot=10000000 pdflatex ФАЙЛ.\n")),
              dense);
    EXPECT_EQ(head.contains(QStringLiteral("На странице до")), dense);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, TexEngines, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::support
