// The .docx and .odt writers: the zip container, the parts and their
// structures (grid, widths, borders, padding, bold, page), the texts of the
// cells (escaping, spaces, tabs, line breaks, characters XML cannot carry),
// long tables and the atomic save.
#include "document/docx/writer.h"
#include "document/odt/writer.h"
#include "document/kit/zip_writer.h"
#include "document_fixtures.h"
#include "support/file_size_limit.h"
#include "support/zip_parts.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <csignal>
#include <sys/resource.h>

namespace tabulon::support {
namespace {

// ---- what a reader should find ----

// The text a cell shows, as the XML formats carry it: Shown ('\v' for a
// line break), then what XML cannot hold (a lone surrogate, U+FFFE, U+FFFF)
// as U+FFFD.
QString XmlShown(const QString& text) {
  // Expected texts go through the same replacements as the writers' output, so a reader's result
  // can be compared with this one unit for unit.
  const QString shown = Shown(text);
  QString out;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const char16_t c = shown[i].unicode();
    // A valid pair is copied as two units, and ++i steps over the second. The bound is tested
    // before shown[i + 1] is read, so a high surrogate at the very end falls to the next branch
    // and is replaced.
    if (QChar::isHighSurrogate(c) && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
      out += shown[i];
      out += shown[++i];
    } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
      // One U+FFFD per bad unit, so the length stays the same: D800 'x' DC00 becomes U+FFFD 'x'
      // U+FFFD.
      out += QChar(0xFFFD);
    } else {
      out += QChar(c);
    }
  }
  return out;
}

// ---- small readers of the written XML ----

struct ReadCell {
  QString text;  // '\t' for a tab, '\v' for a line break
  bool bold = false;
  // It stays at -1 if no w:tcW was read, which keeps a missing width apart from a written 0.
  // ParseOdt leaves it alone.
  int width = -1;  // docx: tcW
  QString style;   // odt: the cell's own style, if any
};

// One table as read back by ParseDocx or ParseOdt, in document order. The indices here start at 0,
// while the plans and the model count rows and columns from 1.
struct ReadTable {
  std::vector<std::vector<ReadCell>> rows;
  std::vector<int> grid;  // docx: gridCol; odt: column style names, one per column
  // Filled by ParseOdt with repeated columns written out, so its size is the number of columns and
  // not of table:table-column elements.
  std::vector<QString> columnStyles;
  // ParseDocx counts w:cantSplit elements and ParseOdt counts rows whose style is named "R".
  // ExpectRowsAsPlanned wants this equal to the number of rows.
  int cantSplitRows = 0;
  // ParseDocx stores "element/attribute" of the w:tbl... elements. ParseOdt uses it for a single
  // mark, "bad-default", which must be absent.
  QMap<QString, QString> tableProps;
};

// What was read before an XML error stays in place, so tests assert wellFormed before they look at
// the tables.
struct ReadXml {
  bool wellFormed = false;
  QString error;
  std::vector<ReadTable> tables;
  QMap<QString, QString> attrs;  // "element/attribute" of the other elements, last one wins
};

// document.xml of a .docx.
ReadXml ParseDocx(const QByteArray& xml) {
  ReadXml out;
  QXmlStreamReader r(xml);
  // Both pointers lead into vectors that grow. They stay valid because a table is added only at
  // the next w:tbl and a row only at the next w:tr, and each time the pointer is set again before
  // its next use. This relies on tables not being nested.
  ReadTable* table = nullptr;
  ReadCell* cell = nullptr;
  // The token stream is flat, so these flags remember which elements are open. Bold needs three of
  // them, because w:b means something different in a run and in a paragraph's properties.
  bool inRunProps = false, inText = false, runBold = false, inParaProps = false;
  while (!r.atEnd()) {
    r.readNext();
    const QString name = r.qualifiedName().toString();
    if (r.isStartElement()) {
      // Done for each start element, before the branches below. A later element of the same name
      // overwrites an earlier one's value, so attrs suits elements whose last occurrence is the
      // one wanted.
      for (const QXmlStreamAttribute& a : r.attributes()) out.attrs[name + u'/' + a.qualifiedName().toString()] = a.value().toString();
      if (name == u"w:tbl") {
        out.tables.emplace_back();
        table = &out.tables.back();
      } else if (table && name == u"w:gridCol") {
        table->grid.push_back(r.attributes().value(QLatin1String("w:w")).toInt());
      } else if (table && name == u"w:tr") {
        table->rows.emplace_back();
      } else if (table && name == u"w:cantSplit") {
        ++table->cantSplitRows;
      } else if (table && name == u"w:tc") {
        // rows.back() needs an open row, so a w:tc is expected only after a w:tr.
        table->rows.back().emplace_back();
        cell = &table->rows.back().back();
      } else if (cell && name == u"w:tcW") {
        cell->width = r.attributes().value(QLatin1String("w:w")).toInt();
      } else if (name == u"w:r") {
        // Bold belongs to a single run, so it is cleared here and a plain run does not inherit it
        // from the one before.
        runBold = false;
      } else if (name == u"w:rPr") {
        inRunProps = true;
      } else if (name == u"w:pPr") {
        inParaProps = true;
      } else if (inRunProps && name == u"w:b" && cell) {
        // A w:rPr inside w:pPr formats the paragraph mark. An empty cell has no run, so this is
        // the one place where its bold can be found.
        if (inParaProps) {
          cell->bold = true;  // the mark of an empty paragraph
        } else {
          runBold = true;
        }
      } else if (name == u"w:t") {
        inText = true;
        // Bold is passed on to the cell at the text element, so a bold run counts once it holds a
        // w:t. One such run is enough to make the cell bold.
        if (cell && runBold) cell->bold = true;
      } else if (cell && name == u"w:tab") {
        cell->text += u'\t';
      } else if (cell && name == u"w:br") {
        cell->text += u'\v';
      } else if (table && name.startsWith(u"w:tbl")) {
        // Reached by names such as w:tblW and w:tblLayout; w:tbl itself was taken by the first
        // branch. The children of w:tblBorders and w:tblCellMar do not begin with w:tbl, so they
        // are found in attrs alone.
        for (const QXmlStreamAttribute& a : r.attributes()) table->tableProps[name + u'/' + a.qualifiedName().toString()] = a.value().toString();
      }
    } else if (r.isEndElement()) {
      if (name == u"w:rPr") inRunProps = false;
      if (name == u"w:pPr") inParaProps = false;
      if (name == u"w:t") inText = false;
      if (name == u"w:tc") cell = nullptr;
      if (name == u"w:tbl") table = nullptr;
    } else if (r.isCharacters() && inText && cell) {
      // Appended and not assigned, since a cell can hold several w:t elements and the reader may
      // deliver one text in pieces. Characters outside w:t are ignored.
      cell->text += r.text();
    }
  }
  // An XML error also ends the loop, because atEnd() is then true; hasError() tells that apart
  // from a normal end.
  out.wellFormed = !r.hasError();
  out.error = r.errorString();
  return out;
}

// content.xml of an .odt.
ReadXml ParseOdt(const QByteArray& xml) {
  ReadXml out;
  QXmlStreamReader r(xml);
  ReadTable* table = nullptr;
  ReadCell* cell = nullptr;
  bool inPara = false;
  while (!r.atEnd()) {
    r.readNext();
    const QString name = r.qualifiedName().toString();
    if (r.isStartElement()) {
      for (const QXmlStreamAttribute& a : r.attributes()) out.attrs[name + u'/' + a.qualifiedName().toString()] = a.value().toString();
      if (name == u"table:table") {
        out.tables.emplace_back();
        table = &out.tables.back();
      } else if (table && name == u"table:table-column") {
        // A missing attribute converts to 0 and is raised to 1. With a repeat of 3 the style name
        // is pushed three times.
        const int repeat = std::max(1, r.attributes().value(QLatin1String("table:number-columns-repeated")).toInt());
        for (int i = 0; i < repeat; ++i) table->columnStyles.push_back(r.attributes().value(QLatin1String("table:style-name")).toString());
        // A column whose default cell style is missing or is not "C" leaves a mark, which the
        // table test then looks for; the reader itself makes no assertion.
        if (r.attributes().value(QLatin1String("table:default-cell-style-name")) != u"C") table->tableProps[QStringLiteral("bad-default")] = name;
      } else if (table && name == u"table:table-row") {
        table->rows.emplace_back();
        // The style is recognised by its name alone. What the rows' style has to contain is
        // checked by the test on the text of content.xml.
        if (r.attributes().value(QLatin1String("table:style-name")) == u"R") ++table->cantSplitRows;
      } else if (table && name == u"table:table-cell") {
        table->rows.back().emplace_back();
        cell = &table->rows.back().back();
        cell->style = r.attributes().value(QLatin1String("table:style-name")).toString();
      } else if (cell && name == u"text:p") {
        inPara = true;
        // Assigned at each paragraph, so the last text:p of a cell decides. The cells read here
        // are expected to hold one.
        cell->bold = r.attributes().value(QLatin1String("text:style-name")) == u"PB";
      } else if (cell && name == u"text:s") {
        // text:s without text:c stands for one space; with text:c="3" it stands for three.
        const int n = r.attributes().hasAttribute(QLatin1String("text:c")) ? r.attributes().value(QLatin1String("text:c")).toInt() : 1;
        cell->text += QString(n, u' ');
      } else if (cell && name == u"text:tab") {
        cell->text += u'\t';
      } else if (cell && name == u"text:line-break") {
        cell->text += u'\v';
      }
    } else if (r.isEndElement()) {
      if (name == u"text:p") inPara = false;
      if (name == u"table:table-cell") cell = nullptr;
      if (name == u"table:table") table = nullptr;
    } else if (r.isCharacters() && inPara && cell) {
      // What an ODF reader does with literal white space in a paragraph:
      // one space for a run, none at the start (the written spaces that
      // matter are all text:s).
      QString t = r.text().toString();
      // For "a b  c" the XML is "a b ", text:s, "c". The first chunk keeps its two single blanks,
      // text:s adds one more, and "c" completes the two blanks in a row.
      QString collapsed;
      for (QChar c : t) {
        const bool white = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
        if (white) {
          if (cell->text.isEmpty() && collapsed.isEmpty()) continue;
          // The blank is judged by the character before it, which is in this chunk or, when the
          // chunk has given nothing yet, at the end of the cell's text. A writer that put two
          // literal blanks in a row would thus be read back with one, and the text comparison
          // would fail.
          const QString& before = collapsed.isEmpty() ? cell->text : collapsed;
          if (before.endsWith(u' ')) continue;
          collapsed += u' ';
        } else {
          collapsed += c;
        }
      }
      cell->text += collapsed;
    }
  }
  out.wellFormed = !r.hasError();
  out.error = r.errorString();
  return out;
}

// ---- fixtures ----

std::unique_ptr<document::DocumentBuilder> Build(const TablePlan& plan) {
  // The tests hold the builder for as long as they use the model reached through it. Where
  // Build(plan) is a temporary, it lives to the end of the full expression, which covers the
  // encoding call.
  auto b = std::make_unique<document::DocumentBuilder>();
  BuildLikeRun(*b, plan);
  return b;
}

QByteArray Docx(const document::DocumentModel& m, bool macros = false) { return document::EncodeDocx(m, macros); }

// Lets a test leave out a check by an outside tool on machines where it is not installed; an empty
// path means that it was not found.
bool Have(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// `unzip -t` on the bytes: exit code and output.
std::pair<int, QByteArray> UnzipTest(const QByteArray& bytes) {
  // The directory and the file in it are removed when the function returns, after unzip has been
  // waited for.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("p.zip"));
  QFile f(path);
  // -1 cannot be mistaken for success, as the caller expects exit code 0.
  if (!f.open(QIODevice::WriteOnly)) return {-1, {}};
  f.write(bytes);
  // Closing flushes the buffered bytes, so unzip sees the whole file.
  f.close();
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

// Every XML part of a package is well-formed.
void ExpectXmlPartsWellFormed(const ZipParts& package) {
  for (const ZipPart& e : package.entries) {
    // The mimetype entry of an .odt is plain text, which an XML reader would reject.
    if (e.name == u"mimetype") continue;
    QXmlStreamReader r(e.bytes);
    while (!r.atEnd()) r.readNext();
    // An EXPECT, so one broken part does not hide the state of the others; the message names the
    // part and the parser's error.
    EXPECT_FALSE(r.hasError()) << e.name.toStdString() << ": " << r.errorString().toStdString();
  }
}

// The rows of a table as read back: one per planned row, none that splits,
// every cell's text and bold as planned; `more(cell, row, column)` checks
// what the format adds.
template <class More>
void ExpectRowsAsPlanned(const ReadTable& t, const TablePlan& plan, More&& more) {
  // The table has one row more than dataRows, so a plan with 0 data rows still gives one row. The
  // size is asserted because the loops below index by it.
  ASSERT_EQ(int(t.rows.size()), plan.dataRows + 1);
  EXPECT_EQ(t.cantSplitRows, plan.dataRows + 1);
  // r and c count from 1 as the plan does, hence the -1 at each vector access.
  for (int r = 1; r <= plan.dataRows + 1; ++r) {
    ASSERT_EQ(int(t.rows[size_t(r - 1)].size()), plan.columns);
    for (int c = 1; c <= plan.columns; ++c) {
      const ReadCell& cell = t.rows[size_t(r - 1)][size_t(c - 1)];
      // Asserted so that the first wrong cell ends the check. With 3001 rows of 21 columns an
      // EXPECT could report 63021 failures for a single mistake in the writer.
      ASSERT_EQ(cell.text, XmlShown(ExpectedText(plan, r, c))) << r << "," << c;
      ASSERT_EQ(cell.bold, ExpectedBold(r, c)) << r << "," << c;
      more(cell, r, c);
      // An ASSERT inside `more` returns from that lambda only, so the failure has to be noticed
      // here to stop the loops.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// ---- the zip container ----

TEST(ZipWriter, PartsMadeInPiecesArriveWholeInTheirOrder) {
  // Pieces of every size, some empty, of bytes that do not compress: the
  // deflater's output grows past its first buffer and crosses libzip's
  // 8 KB reads.
  QByteArray random(3 << 20, Qt::Uninitialized);
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  QRandomGenerator gen(7);
  for (char& c : random) c = static_cast<char>(gen.bounded(256));
  QByteArray text;
  // Regular text that compresses well, as a contrast to the random part.
  for (int i = 0; i < 100000; ++i) text += "<row>" + QByteArray::number(i) + "</row>";
  // The sizes are taken in turn and start again at the end. One round covers 3118582 of the
  // 3145728 bytes; the second takes 0, 1 and 0, and then the 27145 that remain instead of 70000.
  // The zeros are pieces that must add nothing.
  const std::vector<qsizetype> cuts = {0, 1, 0, 70000, 5, 1 << 20, 0, 2000000};

  document::ZipWriter zip;
  zip.AddStored("mimetype", "application/x-test");
  // Handed to the deflater's own thread a piece at a time, the last one empty.
  auto part = std::make_unique<document::DeflatedPart>();
  size_t piece = 0;
  for (qsizetype at = 0; at < random.size();) {
    // The last piece is cut to what is left. The loop ends even though some sizes are 0, because
    // the others move `at` forward.
    const qsizetype n = std::min(cuts[piece++ % cuts.size()], random.size() - at);
    QByteArray bytes = random.mid(at, n);
    part->Hand(bytes, false);
    EXPECT_TRUE(bytes.isEmpty());  // a spare buffer back
    at += n;
  }
  QByteArray none;
  // The last-piece flag completes the part even when it comes with no bytes. Without it the part
  // would not be finished and could not be added, as the next test shows.
  part->Hand(none, true);
  ASSERT_TRUE(part->finished());
  // The size passed is that of the bytes before compression. The part is moved in, so finished()
  // had to be checked before this.
  zip.AddDeflated("random.bin", uint64_t(random.size()), std::move(part));
  // A part without content must still become a readable entry, and one marked as deflated.
  zip.AddDeflated("empty.xml", QByteArray());
  zip.AddDeflated("dir/text.xml", text);
  const QByteArray bytes = zip.Finish();

  const ZipParts package = ReadZip(bytes);
  ASSERT_TRUE(package.ok);
  ASSERT_EQ(package.entries.size(), 4u);
  const char* names[] = {"mimetype", "random.bin", "empty.xml", "dir/text.xml"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(package.entries[i].name, QString::fromLatin1(names[i]));
    EXPECT_TRUE(package.entries[i].readOk) << names[i];
    EXPECT_EQ(package.entries[i].method, i == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << names[i];
  }
  EXPECT_EQ(package.entries[0].bytes, QByteArray("application/x-test"));
  EXPECT_EQ(package.entries[1].bytes, random);
  EXPECT_TRUE(package.entries[2].bytes.isEmpty());
  EXPECT_EQ(package.entries[3].bytes, text);
  // The stored entry opens the file: no extra field, its bytes at offset 38.
  EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
  // The local file header has 30 fixed bytes, with the two lengths at 26 and 28, low byte first.
  // The name then starts at 30 and the data at 30 + 8 + 0 = 38. The array's length is given
  // because the literal contains zero bytes.
  EXPECT_EQ(bytes.mid(26, 4), QByteArray("\x08\x00\x00\x00", 4));  // name length 8, extra length 0
  EXPECT_EQ(bytes.mid(30, 8), QByteArray("mimetype"));
  EXPECT_EQ(bytes.mid(38, 18), QByteArray("application/x-test"));
  // A second opinion from a separate zip implementation, which also checks the CRC of each entry.
  // Where the tool is missing, the checks above stand alone.
  if (Have("unzip")) {
    const auto [code, out] = UnzipTest(bytes);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("No errors detected")) << out.toStdString();
  }
}

// A part goes into the package whole: not before its last piece, and
// nothing after that.
TEST(ZipWriter, APartIsTakenOnlyWhole) {
  document::ZipWriter zip;
  auto part = std::make_unique<document::DeflatedPart>();
  QByteArray piece = "<a>";
  part->Hand(piece, false);
  EXPECT_FALSE(part->finished());
  // The refused part must leave no trace: the package below is expected to hold exactly one entry
  // under this name.
  EXPECT_THROW(zip.AddDeflated("a.xml", 100, std::move(part)), std::logic_error);
  auto whole = std::make_unique<document::DeflatedPart>();
  whole->Add("<a/>", 4, true);
  // Refusing the extra piece must not spoil what was already complete; the part is added
  // afterwards and reads back as "<a/>".
  EXPECT_THROW(whole->Add("<b/>", 4, true), std::logic_error);
  zip.AddDeflated("a.xml", 4, std::move(whole));
  const ZipParts package = ReadZip(zip.Finish());
  ASSERT_TRUE(package.ok);
  ASSERT_EQ(package.entries.size(), 1u);
  EXPECT_EQ(package.entries[0].bytes, QByteArray("<a/>"));
}

// ---- .docx ----

TEST(Docx, PackageHoldsItsPartsWithTheMainTypeOfItsName) {
  TablePlan plan;
  const auto b = Build(plan);
  // Both kinds must have the same parts; what the test lets differ is the content type of
  // word/document.xml.
  for (const bool macros : {false, true}) {
    SCOPED_TRACE(macros ? "docm" : "docx");
    const ZipParts package = ReadZip(Docx(*b->model(), macros));
    ASSERT_TRUE(package.ok);
    std::vector<QString> names;
    for (const ZipPart& e : package.entries) {
      names.push_back(e.name);
      EXPECT_TRUE(e.readOk) << e.name.toStdString();
      EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name.toStdString();
    }
    // The vectors are compared whole, so an extra part, a missing one or a changed order fails
    // here.
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                                           QStringLiteral("word/document.xml"), QStringLiteral("word/_rels/document.xml.rels"),
                                           QStringLiteral("word/styles.xml"), QStringLiteral("word/settings.xml")}));
    const QByteArray types = package.part(QStringLiteral("[Content_Types].xml"));
    const QByteArray main = macros ? "application/vnd.ms-word.document.macroEnabled.main+xml"
                                   : "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    EXPECT_TRUE(types.contains("<Override PartName=\"/word/document.xml\" ContentType=\"" + main + "\"/>"));
    // Fixes the number of declarations, so one added or lost is noticed even though only the main
    // part's is compared in full. The count is the same with and without macros.
    EXPECT_EQ(types.count("ContentType="), 5);
    EXPECT_FALSE(types.contains("vbaProject"));
    EXPECT_TRUE(package.part(QStringLiteral("_rels/.rels")).contains("Target=\"word/document.xml\""));
    const QByteArray rels = package.part(QStringLiteral("word/_rels/document.xml.rels"));
    EXPECT_TRUE(rels.contains("relationships/styles\" Target=\"styles.xml\""));
    EXPECT_TRUE(rels.contains("relationships/settings\" Target=\"settings.xml\""));
    ExpectXmlPartsWellFormed(package);
  }
}

// w:sz counts half points, so 10.5 pt must be written as 21. A size ending in .5 shows that the
// writer does not round to whole points.
TEST(Docx, DefaultsCarryFontSizeAndJustification) {
  TablePlan plan;
  plan.fontSize = 10.5f;
  const auto b = Build(plan);
  const QByteArray styles = ReadZip(Docx(*b->model())).part(QStringLiteral("word/styles.xml"));
  EXPECT_TRUE(styles.contains("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" "
                              "w:hAnsi=\"Times New Roman\" w:eastAsia=\"Times New Roman\" w:cs=\"Times New Roman\"/>"
                              "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/></w:rPr></w:rPrDefault>"))
      << styles.toStdString();
  EXPECT_TRUE(styles.contains("<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/>"));
  EXPECT_TRUE(styles.contains("w:default=\"1\" w:styleId=\"Normal\""));
}

// Small tables, a default one, widths that do not divide evenly, unset
// widths, the widest table and one whose XML runs over many pieces.
const TableShape kShapes[] = {{3, 4, 10.5f, 17.5 / 4, true, true},  {3, 21, 3.0f, 0.8000000000000002, true, false},
                              {0, 1, 1.0f, 1.0, true, false},        {4, 7, 10.0f, 0, false, true},
                              {6, 63, 1638.0f, 0.27, true, true},    {3000, 21, 10.0f, 0.8, true, true}};

// The expected numbers come from the model itself, so this checks that the writer passes its
// geometry on; it does not check how the model computes it.
TEST(Docx, TableIsTheModelsGridBordersPaddingRowsAndBold) {
  for (const TableShape& s : kShapes) {
    SCOPED_TRACE(::testing::Message() << s.dataRows << "x" << s.columns);
    const TablePlan plan = PlanOf(s);
    const auto b = Build(plan);
    const document::DocumentModel& m = *b->model();
    const ReadXml x = ParseDocx(ReadZip(Docx(m)).part(QStringLiteral("word/document.xml")));
    ASSERT_TRUE(x.wellFormed) << x.error.toStdString();
    ASSERT_EQ(x.tables.size(), 1u);
    const ReadTable& t = x.tables[0];
    const std::vector<int32_t> edges = m.cellEdgesTwips();
    const std::vector<double> widths = m.columnWidthsTwips();
    std::vector<int> grid;
    // Widths are differences of whole-twip edges, so rounding cannot pile up. With edges 0, 333,
    // 667, 1000 the columns are 333, 334, 333 and together give exactly 1000.
    for (size_t i = 0; i + 1 < edges.size(); ++i) grid.push_back(edges[i + 1] - edges[i]);
    EXPECT_EQ(t.grid, grid);
    EXPECT_EQ(t.tableProps.value(QStringLiteral("w:tblW/w:w")), QString::number(edges.back()));
    EXPECT_EQ(t.tableProps.value(QStringLiteral("w:tblW/w:type")), QStringLiteral("dxa"));
    // With the fixed layout Word keeps the given widths and does not fit the columns to their
    // content.
    EXPECT_EQ(t.tableProps.value(QStringLiteral("w:tblLayout/w:type")), QStringLiteral("fixed"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
      const QString key = QStringLiteral("w:%1/").arg(QLatin1String(side));
      // The borders and the cell margins use the same element names, such as w:left. They can
      // share attrs because borders carry w:val and w:sz, while margins carry w:w.
      EXPECT_EQ(x.attrs.value(key + QStringLiteral("w:val")), QStringLiteral("single")) << side;
      // A border's w:sz is in eighths of a point, so 4 is the 0.5 pt line that the .odt test
      // expects as well.
      EXPECT_EQ(x.attrs.value(key + QStringLiteral("w:sz")), QStringLiteral("4")) << side;
    }
    // The cell margins: the last w:left/w:right seen are those of tblCellMar.
    EXPECT_EQ(x.attrs.value(QStringLiteral("w:left/w:w")), QStringLiteral("0"));
    // 4 twips are 0.2 pt, the same right padding as in the .odt cell style.
    EXPECT_EQ(x.attrs.value(QStringLiteral("w:right/w:w")), QStringLiteral("4"));
    // A4 in twips. At about 567 twips to the centimetre the margins below are 2.5 cm left, 1 cm
    // right and 2 cm at the top and bottom.
    EXPECT_EQ(x.attrs.value(QStringLiteral("w:pgSz/w:w")), QStringLiteral("11906"));
    EXPECT_EQ(x.attrs.value(QStringLiteral("w:pgSz/w:h")), QStringLiteral("16838"));
    EXPECT_EQ(x.attrs.value(QStringLiteral("w:pgMar/w:left")), QStringLiteral("1417"));
    EXPECT_EQ(x.attrs.value(QStringLiteral("w:pgMar/w:right")), QStringLiteral("567"));
    EXPECT_EQ(x.attrs.value(QStringLiteral("w:pgMar/w:top")), QStringLiteral("1134"));
    EXPECT_EQ(x.attrs.value(QStringLiteral("w:pgMar/w:bottom")), QStringLiteral("1134"));
    ASSERT_NO_FATAL_FAILURE(ExpectRowsAsPlanned(t, plan, [&](const ReadCell& cell, int r, int c) {
      // A cell's width is the column's own width rounded by itself, while the grid comes from
      // rounded edges, so the two need not agree. Where the plan sets no widths, the cell is
      // expected to repeat the grid.
      const long width = s.setWidths ? std::lround(widths[size_t(c - 1)]) : grid[size_t(c - 1)];
      ASSERT_EQ(cell.width, width) << r << "," << c;
    }));
  }
}

// ---- .odt ----

TEST(Odt, PackageOpensWithItsTypeStoredFirst) {
  TablePlan plan;
  const QByteArray bytes = document::EncodeOdt(*Build(plan)->model());
  // The name at 30 and the type at 38 let a program recognise the format from fixed offsets
  // without unpacking. This holds only while the entry comes first, is stored and has no extra
  // field.
  EXPECT_EQ(bytes.mid(30, 8), QByteArray("mimetype"));
  EXPECT_EQ(bytes.mid(26, 4), QByteArray("\x08\x00\x00\x00", 4));
  EXPECT_EQ(bytes.mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));
  const ZipParts package = ReadZip(bytes);
  ASSERT_TRUE(package.ok);
  std::vector<QString> names;
  for (const ZipPart& e : package.entries) {
    names.push_back(e.name);
    EXPECT_TRUE(e.readOk);
  }
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("mimetype"), QStringLiteral("META-INF/manifest.xml"),
                                         QStringLiteral("styles.xml"), QStringLiteral("content.xml")}));
  EXPECT_EQ(package.entries[0].method, ZIP_CM_STORE);
  const QByteArray manifest = package.part(QStringLiteral("META-INF/manifest.xml"));
  // The entry for "/" must give the same media type as the mimetype entry; the other parts are
  // listed as text/xml.
  EXPECT_TRUE(manifest.contains("manifest:full-path=\"/\" manifest:version=\"1.3\" "
                                "manifest:media-type=\"application/vnd.oasis.opendocument.text\""));
  EXPECT_TRUE(manifest.contains("manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\""));
  EXPECT_TRUE(manifest.contains("manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\""));
  ExpectXmlPartsWellFormed(package);
}

TEST(Odt, StylesCarryPageFontSizeAndJustification) {
  TablePlan plan;
  plan.fontSize = 10.5f;
  const QByteArray styles = ReadZip(document::EncodeOdt(*Build(plan)->model())).part(QStringLiteral("styles.xml"));
  // The family name contains blanks, so it is quoted inside the attribute, and the quotes appear
  // as &apos;.
  EXPECT_TRUE(styles.contains("<style:font-face style:name=\"Times New Roman\" svg:font-family=\"&apos;Times New Roman&apos;\"/>"));
  EXPECT_TRUE(styles.contains("<style:default-style style:family=\"paragraph\"><style:paragraph-properties fo:margin-top=\"0pt\" "
                              "fo:margin-bottom=\"0pt\" fo:text-align=\"justify\"/><style:text-properties "
                              "style:font-name=\"Times New Roman\" fo:font-size=\"10.5pt\""))
      << styles.toStdString();
  // 11906 × 16838 twips, margins 1134 / 1134 / 1417 / 567 twips.
  EXPECT_TRUE(styles.contains("fo:page-width=\"595.3pt\" fo:page-height=\"841.9pt\" style:print-orientation=\"portrait\" "
                              "fo:margin-top=\"56.7pt\" fo:margin-bottom=\"56.7pt\" fo:margin-left=\"70.85pt\" "
                              "fo:margin-right=\"28.35pt\""))
      << styles.toStdString();
  // The page size and margins sit in a page layout, which takes effect through the master page
  // that refers to it by name.
  EXPECT_TRUE(styles.contains("<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>"));
}

TEST(Odt, TableIsTheModelsColumnsBordersPaddingRowsAndBold) {
  for (const TableShape& s : kShapes) {
    SCOPED_TRACE(::testing::Message() << s.dataRows << "x" << s.columns);
    const TablePlan plan = PlanOf(s);
    const auto b = Build(plan);
    const document::DocumentModel& m = *b->model();
    const QByteArray content = ReadZip(document::EncodeOdt(m)).part(QStringLiteral("content.xml"));
    const ReadXml x = ParseOdt(content);
    ASSERT_TRUE(x.wellFormed) << x.error.toStdString();
    ASSERT_EQ(x.tables.size(), 1u);
    const ReadTable& t = x.tables[0];
    const std::vector<int32_t> edges = m.cellEdgesTwips();
    // 20 twips make a point. The 'g' format drops trailing zeros, so 1417 twips become "70.85" and
    // 1440 become "72".
    EXPECT_TRUE(content.contains("<style:table-properties style:width=\"" +
                                 QByteArray::number(edges.back() / 20.0, 'g', 10) + "pt\" table:align=\"left\""));
    // Every column's style gives the width between its edges.
    ASSERT_EQ(int(t.columnStyles.size()), plan.columns);
    // The mark ParseOdt leaves for a column whose default cell style is not "C".
    EXPECT_FALSE(t.tableProps.contains(QStringLiteral("bad-default")));
    for (int c = 1; c <= plan.columns; ++c) {
      // Column c lies between edges c - 1 and c: for edges 0 and 454 the width is 454 / 20 = 22.7
      // pt.
      const QByteArray width = QByteArray::number((edges[size_t(c)] - edges[size_t(c - 1)]) / 20.0, 'g', 10) + "pt";
      // The style is looked up under the name the column really uses, so the test does not depend
      // on how styles are named or on whether equal columns share one.
      EXPECT_TRUE(content.contains("<style:style style:name=\"" + t.columnStyles[size_t(c - 1)].toUtf8() +
                                   "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" +
                                   width + "\"/>"))
          << c;
    }
    // ParseOdt knows cells, rows and bold paragraphs by style name alone. These checks make sure
    // that what those names rely on is really defined in content.xml.
    EXPECT_TRUE(content.contains("<style:style style:name=\"C\" style:family=\"table-cell\"><style:table-cell-properties "
                                 "fo:border=\"0.5pt solid #000000\" fo:padding-top=\"0pt\" fo:padding-bottom=\"0pt\" "
                                 "fo:padding-left=\"0pt\" fo:padding-right=\"0.2pt\"/>"));
    // The counterpart of w:cantSplit in the .docx: a row moves to the next page whole.
    EXPECT_TRUE(content.contains("<style:table-row-properties fo:keep-together=\"always\"/>"));
    EXPECT_TRUE(content.contains("<style:style style:name=\"PB\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
                                 "<style:text-properties fo:font-weight=\"bold\""));
    ASSERT_NO_FATAL_FAILURE(ExpectRowsAsPlanned(t, plan, [](const ReadCell& cell, int r, int c) {
      ASSERT_EQ(cell.style, QStringLiteral("C")) << r << "," << c;  // on every cell, as the columns' default
    }));
  }
}

// A low limit of rows per table, passed as the second argument of EncodeOdt, shows the splitting
// on a small table.
TEST(Odt, LongTablesAreSplitWithTheJoinDrawnOnce) {
  TablePlan plan;
  plan.dataRows = 9;  // 10 rows: tables of 4, 4 and 2
  plan.columns = 3;
  const auto b = Build(plan);
  const QByteArray content = ReadZip(document::EncodeOdt(*b->model(), 4)).part(QStringLiteral("content.xml"));
  const ReadXml x = ParseOdt(content);
  ASSERT_TRUE(x.wellFormed);
  ASSERT_EQ(x.tables.size(), 3u);
  EXPECT_EQ(x.tables[0].rows.size(), 4u);
  EXPECT_EQ(x.tables[1].rows.size(), 4u);
  EXPECT_EQ(x.tables[2].rows.size(), 2u);
  // The first row after a join has no top border, because the bottom border of the table above
  // already draws that line. With both, the join would be drawn twice.
  EXPECT_TRUE(content.contains("<style:style style:name=\"CT\" style:family=\"table-cell\"><style:table-cell-properties "
                               "fo:border-top=\"none\" fo:border-left=\"0.5pt solid #000000\" fo:border-bottom=\"0.5pt solid "
                               "#000000\" fo:border-right=\"0.5pt solid #000000\""));
  // Nothing between the tables but the tables; distinct names.
  EXPECT_EQ(content.count("</table:table><table:table table:name=\""), 2);
  EXPECT_TRUE(content.contains("table:name=\"Таблица1\""));
  EXPECT_TRUE(content.contains("table:name=\"Таблица3\""));
  // r keeps counting across the tables, since the plan knows one table: the first row of the
  // second one is planned row 5.
  int r = 1;
  for (size_t i = 0; i < x.tables.size(); ++i) {
    for (size_t j = 0; j < x.tables[i].rows.size(); ++j, ++r) {
      for (int c = 1; c <= 3; ++c) {
        const ReadCell& cell = x.tables[i].rows[j][size_t(c - 1)];
        // Only the first row of a table after the first one uses "CT"; its other rows go back to
        // "C".
        EXPECT_EQ(cell.style, i > 0 && j == 0 ? QStringLiteral("CT") : QStringLiteral("C")) << r << "," << c;
        EXPECT_EQ(cell.text, ExpectedText(plan, r, c));
      }
    }
  }
}

// Called without a limit, the writer splits after 65535 rows. The two sizes are one exactly at the
// limit, which must stay whole, and one beyond it.
TEST(Odt, SplitsOnlyPastTheRowsLibreOfficeKeeps) {
  TablePlan plan;
  plan.columns = 2;
  // A constant text keeps these large tables cheap, since only the row counts matter here.
  plan.value = [](int, int) { return QStringLiteral("v"); };
  for (const int rows : {65535, 70001}) {
    // The table has one row more than dataRows, so 65534 gives the 65535 rows wanted.
    plan.dataRows = rows - 1;
    const ReadXml x = ParseOdt(ReadZip(document::EncodeOdt(*Build(plan)->model())).part(QStringLiteral("content.xml")));
    ASSERT_TRUE(x.wellFormed);
    ASSERT_EQ(x.tables.size(), rows == 65535 ? 1u : 2u);
    EXPECT_EQ(x.tables[0].rows.size(), 65535u);
    if (rows > 65535) {
      // 70001 - 65535 = 4466 rows are left for the second table.
      EXPECT_EQ(x.tables[1].rows.size(), 4466u);
    }
  }
}

// ---- cell texts in both formats ----

struct TextCase {
  // Also becomes the name of the test, with "_" for each character that is not a letter or digit,
  // so names must stay distinct after that.
  const char* name;
  QString text;
  QByteArray docx;  // the cell's paragraph in document.xml
  QByteArray odt;   // the cell's paragraph in content.xml
};

// In .docx a text with a blank puts xml:space="preserve" on each w:t of the cell, even on pieces
// without one. In .odt a blank may be literal only inside text and only as the first of its run:
// "a b  c" gives "a b ", text:s, "c", while blanks at the start, at the end or next to a tab or
// break are all text:s.
std::vector<TextCase> TextCases() {
  const QByteArray rep = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
  // Some texts pass a length to fromUtf16 because a zero unit inside would otherwise end them.
  // Literals such as u"a\x1e" u"b" are split because the hex escape would take in the following b
  // as another digit.
  return {
      {"number", QStringLiteral("0.123456"), "<w:p><w:r><w:t>0.123456</w:t></w:r></w:p>", "<text:p>0.123456</text:p>"},
      {"empty", QString(), "<w:p/>", "<text:p/>"},
      {"leading blank", QStringLiteral(" 1"), "<w:p><w:r><w:t xml:space=\"preserve\"> 1</w:t></w:r></w:p>",
       "<text:p><text:s/>1</text:p>"},
      {"inner blanks", QStringLiteral("a b  c"), "<w:p><w:r><w:t xml:space=\"preserve\">a b  c</w:t></w:r></w:p>",
       "<text:p>a b <text:s/>c</text:p>"},
      {"trailing blanks", QStringLiteral("a  "), "<w:p><w:r><w:t xml:space=\"preserve\">a  </w:t></w:r></w:p>",
       "<text:p>a<text:s text:c=\"2\"/></text:p>"},
      {"only blanks", QStringLiteral("   "), "<w:p><w:r><w:t xml:space=\"preserve\">   </w:t></w:r></w:p>",
       "<text:p><text:s text:c=\"3\"/></text:p>"},
      {"markup", QStringLiteral("a<b>&c \"q\" 'x' ]]>"),
       "<w:p><w:r><w:t xml:space=\"preserve\">a&lt;b&gt;&amp;c \"q\" 'x' ]]&gt;</w:t></w:r></w:p>",
       "<text:p>a&lt;b&gt;&amp;c \"q\" 'x' ]]&gt;</text:p>"},
      {"tab", QStringLiteral("a\tb"), "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>",
       "<text:p>a<text:tab/>b</text:p>"},
      {"blank before tab", QStringLiteral("a \tb"),
       "<w:p><w:r><w:t xml:space=\"preserve\">a </w:t><w:tab/><w:t xml:space=\"preserve\">b</w:t></w:r></w:p>",
       "<text:p>a<text:s/><text:tab/>b</text:p>"},
      {"line breaks", QStringLiteral("a\r\nb\rc\nd\ve\ff"),
       "<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br/><w:t>d</w:t><w:br/><w:t>e</w:t><w:br/><w:t>f</w:t></w:r></w:p>",
       "<text:p>a<text:line-break/>b<text:line-break/>c<text:line-break/>d<text:line-break/>e<text:line-break/>f</text:p>"},
      {"break at the end", QStringLiteral("a\n"), "<w:p><w:r><w:t>a</w:t><w:br/><w:t></w:t></w:r></w:p>",
       "<text:p>a<text:line-break/></text:p>"},
      {"blank after a break", QStringLiteral("a\n b"),
       "<w:p><w:r><w:t xml:space=\"preserve\">a</w:t><w:br/><w:t xml:space=\"preserve\"> b</w:t></w:r></w:p>",
       "<text:p>a<text:line-break/><text:s/>b</text:p>"},
      {"control characters", QString::fromUtf16(u"\x01\x07\x08\x1b\x00z", 6),
       "<w:p><w:r><w:t>" + rep + rep + rep + rep + rep + "z</w:t></w:r></w:p>",
       "<text:p>" + rep + rep + rep + rep + rep + "z</text:p>"},
      {"old hyphens", QString::fromUtf16(u"a\x1e" u"b\x1f" u"c"), "<w:p><w:r><w:t>a\xE2\x80\x91" "b\xC2\xAD" "c</w:t></w:r></w:p>",
       "<text:p>a\xE2\x80\x91" "b\xC2\xAD" "c</text:p>"},
      // (Not through fromUtf16, which would take a leading U+FFFE for a byte-order mark.)
      {"non-characters", QStringView(u"a\xFFFE\xFFFF" u"x").toString(), "<w:p><w:r><w:t>a" + rep + rep + "x</w:t></w:r></w:p>",
       "<text:p>a" + rep + rep + "x</text:p>"},
      {"lone surrogates", QString::fromUtf16(u"\xD800x\xDC00y\xD83D", 5),
       "<w:p><w:r><w:t>" + rep + "x" + rep + "y" + rep + "</w:t></w:r></w:p>",
       "<text:p>" + rep + "x" + rep + "y" + rep + "</text:p>"},
      {"surrogate before a tab", QString::fromUtf16(u"\xD83D\tz", 3),
       "<w:p><w:r><w:t>" + rep + "</w:t><w:tab/><w:t>z</w:t></w:r></w:p>", "<text:p>" + rep + "<text:tab/>z</text:p>"},
      {"astral and C1", QString::fromUtf16(u"\xD83D\xDE00\x0085\x00A0"),
       "<w:p><w:r><w:t>\xF0\x9F\x98\x80\xC2\x85\xC2\xA0</w:t></w:r></w:p>", "<text:p>\xF0\x9F\x98\x80\xC2\x85\xC2\xA0</text:p>"},
      {"cyrillic", QStringLiteral("Привет, мир № 5"),
       "<w:p><w:r><w:t xml:space=\"preserve\">\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80 \xE2\x84\x96 5</w:t></w:r></w:p>",
       "<text:p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80 \xE2\x84\x96 5</text:p>"},
  };
}

// Each TextCase runs as a test of its own, so one wrong text does not hide the others.
class CellTexts : public ::testing::TestWithParam<TextCase> {};

// The cell (1, 1) of a one-cell table, as written.
QByteArray Between(const QByteArray& xml, const QByteArray& open, const QByteArray& close) {
  const qsizetype at = xml.indexOf(open);
  // A missing marker gives an empty result. None of the expected paragraphs is empty, so the
  // comparison then fails.
  if (at < 0) return {};
  const qsizetype from = at + open.size();
  return xml.mid(from, xml.indexOf(close, from) - from);
}

TEST_P(CellTexts, AreWrittenAsTheFormatsNeedAndReadBackAsShown) {
  const TextCase& c = GetParam();
  document::DocumentModel m;
  // The table is made on the model directly, without a builder, so these cells carry no formatting
  // but what the test sets.
  m.CreateTable(1, 1);
  m.SetText(1, 1, c.text);
  const QByteArray docx = ReadZip(document::EncodeDocx(m, false)).part(QStringLiteral("word/document.xml"));
  EXPECT_EQ(Between(docx, "</w:tcPr>", "</w:tc>"), c.docx);
  const QByteArray odt = ReadZip(document::EncodeOdt(m)).part(QStringLiteral("content.xml"));
  EXPECT_EQ(Between(odt, "<table:table-cell table:style-name=\"C\">", "</table:table-cell>"), c.odt);
  // Both stay well-formed and read back as the cell shows the text.
  const ReadXml d = ParseDocx(docx);
  ASSERT_TRUE(d.wellFormed) << d.error.toStdString();
  // The exact XML was compared above; reading it back checks that the expected strings themselves
  // still mean the text the cell shows.
  EXPECT_EQ(d.tables.at(0).rows.at(0).at(0).text, XmlShown(c.text));
  const ReadXml o = ParseOdt(odt);
  ASSERT_TRUE(o.wellFormed) << o.error.toStdString();
  EXPECT_EQ(o.tables.at(0).rows.at(0).at(0).text, XmlShown(c.text));
  // The bold form differs only by the run's (or the paragraph's) bold.
  m.SetBold(1, 1);
  const QByteArray boldDocx = ReadZip(document::EncodeDocx(m, false)).part(QStringLiteral("word/document.xml"));
  QByteArray expected = c.docx;
  if (c.text.isEmpty()) {
    // With no run to carry it, bold goes on the paragraph mark. ParseDocx looks for it in the same
    // place.
    expected = "<w:p><w:pPr><w:rPr><w:b/><w:bCs/></w:rPr></w:pPr></w:p>";
  } else {
    // The whole text is in one run, even with tabs and breaks, so a single place changes.
    expected.replace("<w:p><w:r>", "<w:p><w:r><w:rPr><w:b/><w:bCs/></w:rPr>");
  }
  EXPECT_EQ(Between(boldDocx, "</w:tcPr>", "</w:tc>"), expected);
  const QByteArray boldOdt = ReadZip(document::EncodeOdt(m)).part(QStringLiteral("content.xml"));
  expected = c.odt;
  // Matching "<text:p" without its end covers both the open form and the empty "<text:p/>" of a
  // cell without text.
  expected.replace("<text:p", "<text:p text:style-name=\"PB\"");
  EXPECT_EQ(Between(boldOdt, "<table:table-cell table:style-name=\"C\">", "</table:table-cell>"), expected);
}

INSTANTIATE_TEST_SUITE_P(Both, CellTexts, ::testing::ValuesIn(TextCases()),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             // googletest accepts only letters, digits and underscores here, so
                             // "leading blank" becomes "leading_blank". The cast is needed because
                             // isalnum is undefined for negative char values.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// ---- a document without a table ----

TEST(OpenFormats, ADocumentWithoutTableHoldsItsOneParagraph) {
  // The builder prepares a page but makes no table, so the body has no rows to write and the
  // writers must still give a valid document.
  document::DocumentBuilder b;
  b.StartDocument();
  b.PreparePage(14.0f);
  const QByteArray docx = ReadZip(Docx(*b.model())).part(QStringLiteral("word/document.xml"));
  // The paragraph stands directly before the section properties, which close the body.
  EXPECT_TRUE(docx.contains("<w:body><w:p/><w:sectPr>")) << docx.toStdString();
  const QByteArray odt = ReadZip(document::EncodeOdt(*b.model())).part(QStringLiteral("content.xml"));
  EXPECT_TRUE(odt.contains("<office:text><text:p text:style-name=\"Standard\"/></office:text>")) << odt.toStdString();
}

// What the writers take from the model rather than from the table the run
// makes: a model left at its defaults has no borders, rows that may break,
// left alignment, Word's default padding (5.4 pt) and 12 pt.
TEST(OpenFormats, FollowTheModelsSettings) {
  // No builder is used, so nothing has changed the model's settings. A writer with the run's
  // borders, padding or alignment fixed in its code would pass the tests above and fail here.
  document::DocumentModel m;
  m.CreateTable(2, 2);
  m.SetText(1, 1, u"a");
  const QByteArray docx = ReadZip(document::EncodeDocx(m, false)).part(QStringLiteral("word/document.xml"));
  EXPECT_FALSE(docx.contains("<w:tblBorders>"));
  EXPECT_FALSE(docx.contains("<w:cantSplit/>"));
  // 5.4 pt at 20 twips to the point is 108.
  EXPECT_TRUE(docx.contains("<w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
                            "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar>"));
  EXPECT_TRUE(docx.contains("w:right=\"850\" w:bottom=\"1134\" w:left=\"1701\""));  // 1.5 cm and 3 cm
  const QByteArray docxStyles = ReadZip(document::EncodeDocx(m, false)).part(QStringLiteral("word/styles.xml"));
  // For left alignment the .docx writer leaves w:jc out, while the .odt writer below states
  // "start" explicitly.
  EXPECT_FALSE(docxStyles.contains("<w:jc"));
  // 12 pt in half points.
  EXPECT_TRUE(docxStyles.contains("<w:sz w:val=\"24\"/>"));
  const ZipParts odt = ReadZip(document::EncodeOdt(m));
  const QByteArray content = odt.part(QStringLiteral("content.xml"));
  EXPECT_TRUE(content.contains("fo:border=\"none\" fo:padding-top=\"0pt\" fo:padding-bottom=\"0pt\" "
                               "fo:padding-left=\"5.4pt\" fo:padding-right=\"5.4pt\""));
  EXPECT_TRUE(content.contains("fo:keep-together=\"auto\""));
  const QByteArray styles = odt.part(QStringLiteral("styles.xml"));
  EXPECT_TRUE(styles.contains("fo:text-align=\"start\""));
  EXPECT_FALSE(styles.contains("justify"));
  EXPECT_TRUE(styles.contains("fo:font-size=\"12pt\""));
  // The same margins as in the .docx above, in points: 1701 / 20 = 85.05 and 850 / 20 = 42.5.
  EXPECT_TRUE(styles.contains("fo:margin-left=\"85.05pt\" fo:margin-right=\"42.5pt\""));
}

// Saving, and its failures, in every format: save_test.cpp.

}  // namespace
}  // namespace tabulon::support
