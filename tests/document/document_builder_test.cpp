// The builder's steps, checks and model, the clipboard forms and the save.
#include "document/doc/writer.h"
#include "document/document_model.h"
#include "document/clipboard/writer.h"
#include "doc_reader.h"
#include "document_fixtures.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>
#include <csignal>
#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tabulon::support {
namespace {

using document::BuilderOperation;

// The fault a builder call raised, or nothing when it returned normally.
template <class F>
std::optional<document::BuilderFault> BuilderFaultOf(F&& f) {
  try {
    // Runs the step and turns the outcome into a value, so a test can check a refusal field by
    // field. An exception of another type is not caught here and fails the calling test.
    f();
  } catch (const document::BuilderFault& fault) {
    // The fault is copied into the optional, because the caught object is gone once the handler
    // ends.
    return fault;
  }
  return std::nullopt;
}

// Its states, and the document kept until a shut-down that quits.
TEST(DocumentBuilder, KeepsTheDocumentUntilAShutDownThatQuits) {
  document::DocumentBuilder b;
  b.ShutDown(true);  // nothing held
  EXPECT_EQ(b.state(), document::DocumentBuilder::State::Idle);
  b.StartDocument();
  EXPECT_EQ(b.state(), document::DocumentBuilder::State::Started);
  b.PreparePage(12.0f);
  b.AddTable(2, 3);
  EXPECT_EQ(b.state(), document::DocumentBuilder::State::Building);
  b.SetColumnWidths(3, 1.0);
  RecordingClipboard clipboard;
  b.CopyDocument(clipboard);
  ASSERT_EQ(clipboard.tables.size(), 1u);
  // A shut-down that does not quit leaves the state, the model and the copied table in place. The
  // same call with true, just below, ends all three.
  b.ShutDown(false);
  EXPECT_EQ(b.state(), document::DocumentBuilder::State::Building);
  ASSERT_NE(b.model(), nullptr);
  EXPECT_FALSE(clipboard.tables[0]->Dropped());
  b.ShutDown(true);
  EXPECT_EQ(b.state(), document::DocumentBuilder::State::Idle);
  EXPECT_EQ(b.model(), nullptr);
  // The table copied from it goes with it.
  EXPECT_TRUE(clipboard.tables[0]->Dropped());
  // Quitting twice in a row has to be harmless: the second call finds no document and leaves the
  // state at Idle.
  b.ShutDown(true);
  EXPECT_EQ(b.state(), document::DocumentBuilder::State::Idle);
}

TEST(DocumentBuilder, PageAndDefaultFormat) {
  document::DocumentBuilder b;
  b.StartDocument();
  b.PreparePage(10.5f);
  const document::DocumentModel& m = *b.model();
  EXPECT_EQ(m.leftMarginTwips(), 1417);
  EXPECT_EQ(m.rightMarginTwips(), 567);
  // What the margins leave of the page width, not 17.5 cm converted on its own: 11906 − 1417 − 567
  // = 9922 twips, while 17.5 cm alone would round to 9921.
  EXPECT_EQ(m.textWidthTwips(), 9922);
  EXPECT_TRUE(m.justified());
  EXPECT_EQ(m.fontName(), QStringLiteral("Times New Roman"));
  EXPECT_EQ(m.fontHalfPoints(), 21);
}

struct FontCase {
  float size;
  int halfPoints;  // 0: refused
};

TEST(DocumentBuilder, FontSizesAreWordsRangeKeptInHalfPoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The size is doubled and rounded: 10.2 gives 20.4, so 20, and 10.3 gives 20.6, so 21. The range
  // applies to the size before rounding: 0.99 would round to an acceptable 2 half-points and
  // 1638.1 to 3276, yet both are refused. NaN has to be refused explicitly in effect, as it
  // compares false with either limit.
  const FontCase cases[] = {{1.0f, 2},   {3.0f, 6},      {10.5f, 21},  {10.2f, 20},   {10.3f, 21},
                            {12.0f, 24}, {1638.0f, 3276}, {0.99f, 0},  {0.0f, 0},     {-3.0f, 0},
                            {1638.1f, 0}, {2000.0f, 0},  {nan, 0},     {inf, 0}};
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.size);
    // A new builder for each size, so that neither a refused size nor an accepted one carries over
    // into the next case.
    document::DocumentBuilder b;
    b.StartDocument();
    const std::optional<document::BuilderFault> fault = BuilderFaultOf([&] { b.PreparePage(c.size); });
    if (c.halfPoints) {
      EXPECT_FALSE(fault.has_value());
      EXPECT_EQ(b.model()->fontHalfPoints(), c.halfPoints);
    } else {
      ASSERT_TRUE(fault.has_value());
      EXPECT_EQ(fault->operation(), BuilderOperation::FontSize);
      EXPECT_EQ(fault->number(), 4608);
      // Just the fixed start and end are compared here, leaving out how the size itself is
      // printed. The whole sentence is pinned once after the loop, with 2000.
      EXPECT_TRUE(fault->description().startsWith(QStringLiteral("Размер шрифта "))) << fault->what();
      EXPECT_TRUE(fault->description().endsWith(QStringLiteral(" вне допустимого диапазона 1–1638 пт"))) << fault->what();
    }
  }
  document::DocumentBuilder b;
  b.StartDocument();
  const std::optional<document::BuilderFault> fault = BuilderFaultOf([&] { b.PreparePage(2000.0f); });
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->description(), QStringLiteral("Размер шрифта 2000 вне допустимого диапазона 1–1638 пт"));
}

TEST(DocumentBuilder, TableShapesWordRefusesFailAsTheTable) {
  struct Case {
    int rows, columns;
    const char16_t* part;  // nullptr: accepted
  };
  // Columns are limited by count, and the table also by its size as a whole. 1048577 × 2 is
  // 2,097,154 cells and passes; 8388609 × 2 is 16,777,218 cells and is refused although two
  // columns are fine in themselves.
  const Case cases[] = {{1, 1, nullptr},
                        {5, 63, nullptr},
                        {5, 64, u"не более 63 столбцов (запрошено 64)"},
                        {5, 1000, u"не более 63 столбцов (запрошено 1000)"},
                        {5, 0, u"хотя бы один столбец"},
                        {0, 5, u"хотя бы одну строку"},
                        {-1, 5, u"хотя бы одну строку"},
                        // A sheet's million values at one value a row still fit.
                        {1048577, 2, nullptr},
                        // A column setting like 0.001 asks for a thousand rows a value.
                        {8388609, 2, u"Таблица слишком велика: 8388609 строк × 2 столбцов"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    document::DocumentBuilder b;
    b.StartDocument();
    b.PreparePage(10.0f);
    // AddTable is the step under test, so the fault must name it whichever of the row, column or
    // size checks refused the shape.
    const std::optional<document::BuilderFault> fault = BuilderFaultOf([&] { b.AddTable(c.rows, c.columns); });
    if (!c.part) {
      EXPECT_FALSE(fault.has_value());
      EXPECT_EQ(b.model()->rows(), c.rows);
      EXPECT_EQ(b.model()->columns(), c.columns);
      // An accepted table has its borders, unsplit rows and cell padding from AddTable itself,
      // with no further call. The right padding of 0.19 pt is 3.8 twips, rounded to 4.
      EXPECT_TRUE(b.model()->borders());
      EXPECT_TRUE(b.model()->rowsCantSplit());
      EXPECT_EQ(b.model()->leftPaddingTwips(), 0);
      EXPECT_EQ(b.model()->rightPaddingTwips(), 4);  // 0.19 pt
    } else {
      ASSERT_TRUE(fault.has_value());
      EXPECT_EQ(fault->operation(), BuilderOperation::AddTable);
      EXPECT_EQ(fault->number(), 4608);
      EXPECT_TRUE(fault->description().contains(QString::fromUtf16(c.part))) << fault->what();
    }
  }
}

TEST(DocumentBuilder, KeepsEveryCharacterOfEveryText) {
  document::DocumentBuilder b;
  // PreparePage is left out here: AddTable and the cell calls work on a document that has only
  // been started.
  b.StartDocument();
  b.AddTable(3, 4);
  // The model is expected to hand back control characters, CR LF pairs and surrogate pairs exactly
  // as given. Replacing them is left to the writers of the clipboard forms.
  const QString texts[] = {QStringLiteral("Привет № 1"),
                           QString(),
                           QString(100000, QChar(u'я')),
                           QStringLiteral("tab\there\r\nCR LF\nLF\vVT\fFF\x01\x07\x13\x1e\x1f end"),
                           QString::fromUtf16(u"\U0001F600 emoji"),
                           QStringLiteral("  spaces  ")};
  int i = 0;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 4; ++c) b.SetCellText(r, c, texts[(i++) % 6]);
  // A rewrite, shorter and longer, replaces the text.
  b.SetCellText(1, 1, QStringLiteral("x"));
  // The texts go round twice over twelve cells, so cell (1, 2) was empty and now grows, while (1,
  // 1) shrinks to one character. Their first texts also sit in (2, 3) and (2, 4), which must not
  // change with them.
  b.SetCellText(1, 2, QStringLiteral("longer than before"));
  // The counter starts again and the loops run in the same order as the writing ones, so the n-th
  // cell read meets the n-th text written.
  i = 0;
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 4; ++c) {
      QString expected = texts[(i++) % 6];
      if (r == 1 && c == 1) expected = QStringLiteral("x");
      if (r == 1 && c == 2) expected = QStringLiteral("longer than before");
      EXPECT_EQ(b.model()->text(r, c).toString(), expected) << r << "," << c;
    }
  }
}

// The text of all cells has a budget, met at the cell that would pass it:
// what was written stays, a rewrite counts what it replaces.
TEST(DocumentBuilder, TheTablesTextHasABudgetCheckedAsTextIsAdded) {
  document::DocumentBuilder b;
  const QString cell(32767, QChar(u'ж'));
  // The number of full cells that fit, rounded down. With the 25,000,000 characters the message
  // names, 25,000,000 / 32,767 gives 762 cells, or 24,968,454 characters, with 31,546 left over.
  const int64_t fit = document::DocumentModel::kMaxTableText / cell.size();
  int32_t written = 0;
  b.StartDocument();
  // Two rows more than fit: the first is refused a full cell and later takes the remainder, the
  // second is there to show that not even one character goes in after that.
  b.AddTable(static_cast<int32_t>(fit) + 2, 1);
  const std::optional<document::BuilderFault> fault = BuilderFaultOf([&] {
    for (int32_t row = 1; row <= fit + 1; ++row) {
      b.SetCellText(row, 1, cell);
      // Set after the call has returned, so when the fault ends the loop it holds the last row
      // whose text was really stored.
      written = row;
    }
  });
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->operation(), BuilderOperation::SetCellText);
  EXPECT_EQ(fault->number(), 4608);
  EXPECT_EQ(fault->description(), QStringLiteral("Таблица слишком велика: текст её ячеек длиннее 25 000 000 знаков, "
                                                 "такую таблицу не вставить и не сохранить"));
  EXPECT_EQ(written, fit);
  EXPECT_EQ(b.model()->totalTextLength(), fit * cell.size());
  // Rewriting a cell with text as long takes nothing more; a short text
  // still fits in what is left.
  b.SetCellText(1, 1, cell);
  // The refused text must not have been counted, or this remainder would come out too small and
  // the total below would miss the limit.
  const int64_t left = document::DocumentModel::kMaxTableText - b.model()->totalTextLength();
  b.SetCellText(static_cast<int32_t>(fit) + 1, 1, QString(static_cast<qsizetype>(left), QChar(u'x')));
  // The limit itself is allowed: the total may equal kMaxTableText, and it is the next character
  // that fails.
  EXPECT_EQ(b.model()->totalTextLength(), document::DocumentModel::kMaxTableText);
  EXPECT_THROW(b.SetCellText(static_cast<int32_t>(fit) + 2, 1, QStringLiteral("x")), common::Fault);
}

// The text buffer of a finished table gives back its room past the end (the
// copy does that before it makes the clipboard forms): every text stays, and
// texts written after it still go in.
TEST(DocumentBuilder, TextsStayWholeWhenTheSpareRoomIsGivenBack) {
  document::DocumentModel m;
  m.CreateTable(200, 5);
  // Length and letter both depend on the place. Since 7r + c differs for each cell of five
  // columns, no two texts have the same length, and a text read from the wrong place cannot pass.
  auto text = [](int r, int c) { return QString(1000 + r * 7 + c, QChar(u'a' + (r + c) % 26)); };
  for (int r = 1; r <= 200; ++r)
    for (int c = 1; c <= 5; ++c) m.SetText(r, c, text(r, c));
  m.ReleaseSpareRoom();
  for (int r = 1; r <= 200; ++r)
    for (int c = 1; c <= 5; ++c) ASSERT_EQ(m.text(r, c).toString(), text(r, c)) << r << "," << c;
  // Longer than the 1,008 characters the cell held, so the new text cannot simply take the place
  // of the old one after the buffer was cut to size.
  m.SetText(1, 1, QString(5000, QChar(u'z')));
  m.ReleaseSpareRoom();
  // This cell grows too, from 2,405 to 3,000 characters, right after a second release. The
  // untouched cell (100, 3), read at the end, shows that neither rewrite disturbed its neighbours.
  m.SetText(200, 5, QString(3000, QChar(u'y')));
  EXPECT_EQ(m.text(1, 1).toString(), QString(5000, QChar(u'z')));
  EXPECT_EQ(m.text(200, 5).toString(), QString(3000, QChar(u'y')));
  EXPECT_EQ(m.text(100, 3).toString(), text(100, 3));
}

TEST(DocumentBuilder, BoldStaysForTextWrittenLater) {
  document::DocumentBuilder b;
  b.StartDocument();
  b.AddTable(2, 2);
  // Bold belongs to the cell and not to its text, so both orders must work: the run makes header
  // cells bold while they are still empty, and label cells after their text.
  b.SetCellBold(1, 2);
  b.SetCellText(1, 2, QStringLiteral(" 1"));
  b.SetCellText(2, 1, QStringLiteral("0"));
  b.SetCellBold(2, 1);
  EXPECT_TRUE(b.model()->bold(1, 2));
  EXPECT_TRUE(b.model()->bold(2, 1));
  EXPECT_FALSE(b.model()->bold(1, 1));
  EXPECT_FALSE(b.model()->bold(2, 2));
}

TEST(DocumentBuilder, CallsWithoutDocumentOrOutsideTheTableFail) {
  document::DocumentBuilder b;
  struct Failed {
    std::optional<document::BuilderFault> fault;
    BuilderOperation operation;
    int number;
    const char16_t* description;
  };
  // Taken before StartDocument, and the next one before AddTable, because each missing stage can
  // be seen only while it is still missing. The other faults are raised while the array is filled,
  // when the 2 × 3 table exists.
  const std::optional<document::BuilderFault> noDocument = BuilderFaultOf([&] { b.SetCellText(1, 1, QStringLiteral("a")); });
  b.StartDocument();
  const std::optional<document::BuilderFault> noTable = BuilderFaultOf([&] { b.SetCellBold(1, 1); });
  b.AddTable(2, 3);
  const Failed cases[] = {
      {noDocument, BuilderOperation::SetCellText, 91, u"Документ не создан"},
      {noTable, BuilderOperation::SetCellBold, 5941, u"В документе нет таблицы"},
      {BuilderFaultOf([&] { b.SetCellText(3, 1, QStringLiteral("a")); }), BuilderOperation::SetCellText, 5941,
       u"В таблице 2 × 3 нет ячейки (3, 1)"},
      {BuilderFaultOf([&] { b.SetCellText(1, 4, QStringLiteral("a")); }), BuilderOperation::SetCellText, 5941,
       u"В таблице 2 × 3 нет ячейки (1, 4)"},
      {BuilderFaultOf([&] { b.SetColumnWidths(4, 1.0); }), BuilderOperation::SetColumnWidth, 5941,
       u"В таблице 2 × 3 нет ячейки (1, 4)"},
  };
  for (const Failed& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.description).toStdString());
    ASSERT_TRUE(c.fault.has_value());
    EXPECT_EQ(c.fault->operation(), c.operation);
    EXPECT_EQ(c.fault->number(), c.number);
    EXPECT_EQ(c.fault->description(), QString::fromUtf16(c.description));
  }
  // The three columns that exist got their width before the fourth failed.
  EXPECT_TRUE(b.model()->columnWidthSet(3));
}

TEST(DocumentBuilder, ColumnWidthsGoThroughSinglePrecisionPointsAndSumWithoutDrift) {
  document::DocumentBuilder b;
  b.StartDocument();
  b.PreparePage(3.0f);
  b.AddTable(4, 21);
  // A reference to the builder's own model, so the widths set further down are seen through it
  // without asking for the model again.
  const document::DocumentModel& m = *b.model();
  // Unset: the 17.5 cm text width shared equally.
  std::vector<int32_t> edges = m.cellEdgesTwips();
  ASSERT_EQ(edges.size(), 22u);
  EXPECT_EQ(edges.back(), 9922);
  // Each edge is rounded from its exact position rather than added up from rounded widths: edge 1
  // is 472.48, so 472, and edge 2 is 944.95, so 945, where two rounded columns would give 944.
  for (size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edges[i], std::lround(9922.0 * double(i) / 21.0));
  b.SetColumnWidths(21, 0.8000000000000002);
  // The same narrowing in the same order as expected of the builder: centimetres to float, then
  // points to float. Working in double throughout could move an edge that lies close to a half
  // twip.
  const float points = static_cast<float>(double(0.8f) * 72.0 / 2.54);
  const double twips = double(points) * 20.0;
  EXPECT_NEAR(twips, 453.54, 0.01);
  edges = m.cellEdgesTwips();
  for (size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edges[i], std::lround(twips * double(i)));
  EXPECT_EQ(edges.back(), 9524);  // not 21 × 454 = 9534
  EXPECT_LE(edges.back(), 9922);
}

TEST(DocumentBuilder, ColumnWidthsOutsideWordsRangeFail) {
  // 56 cm is just past the limit of 55.88 cm, which is 22 inches. NaN needs its own case because
  // comparing it with either end of the range is false.
  const double cases[] = {-1.0, 56.0, std::numeric_limits<double>::quiet_NaN(), 1e300};
  for (double w : cases) {
    SCOPED_TRACE(w);
    document::DocumentBuilder b;
    b.StartDocument();
    b.AddTable(1, 2);
    const std::optional<document::BuilderFault> fault = BuilderFaultOf([&] { b.SetColumnWidths(2, w); });
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->operation(), BuilderOperation::SetColumnWidth);
    if (w == 56.0) {
      EXPECT_EQ(fault->description(), QStringLiteral("Ширина столбца 56 см вне допустимого диапазона 0–55,88 см"));
    }
  }
  // 40 columns of 1.5 cm are wider than the format allows (55.88 cm).
  document::DocumentBuilder b;
  b.StartDocument();
  // Each column of 1.5 cm is well within the range for one column. It is their sum, 60 cm, that is
  // too wide, so the message speaks of the table and not of a column.
  b.AddTable(1, 40);
  const std::optional<document::BuilderFault> fault = BuilderFaultOf([&] { b.SetColumnWidths(40, 1.5); });
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->operation(), BuilderOperation::SetColumnWidth);
  EXPECT_EQ(fault->description(), QStringLiteral("Ширина таблицы больше 55,88 см"));
}

TEST(DocumentBuilder, CopyHandsTheClipboardTheFormsOfTheTableAsItStands) {
  document::DocumentBuilder b;
  TablePlan plan;
  BuildLikeRun(b, plan);
  RecordingClipboard clipboard;
  b.CopyDocument(clipboard);
  ASSERT_EQ(clipboard.tables.size(), 1u);
  // The builder must keep the very object it gave to the clipboard, not an equal one, so that
  // shutting down can drop what the clipboard still refers to.
  EXPECT_EQ(b.Forms(), clipboard.tables[0]);
  const document::ClipboardPayload again = b.Payload();
  EXPECT_EQ(clipboard.tables[0]->Form(document::ClipboardForm::Rtf), again.rtf);
  EXPECT_EQ(clipboard.tables[0]->Form(document::ClipboardForm::Html), again.html);
  EXPECT_EQ(clipboard.Text(0), again.text);
  // Without this, the comparisons above would also hold if the forms were all empty.
  EXPECT_FALSE(again.rtf.isEmpty());
}

// ---- the clipboard forms ----

TEST(ClipboardForms, RtfCarriesPageFontTableAndCells) {
  document::DocumentBuilder b;
  TablePlan plan;
  plan.columns = 21;
  plan.dataRows = 3;
  plan.widthCm = 0.8000000000000002;
  // One cell carries what RTF has to escape: letters outside ASCII, braces and a backslash. The
  // others hold a plain number.
  plan.value = [](int row, int column) { return row == 2 && column == 2 ? QStringLiteral("Пр№{\\}") : QStringLiteral("0.5"); };
  BuildLikeRun(b, plan);
  const QByteArray rtf = b.Payload().rtf;
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
  EXPECT_TRUE(rtf.endsWith("\\par}"));
  EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\froman\\fcharset204\\fprq2 Times New Roman;}}"));
  EXPECT_TRUE(rtf.contains("\\paperw11906\\paperh16838\\margl1417\\margr567"));
  EXPECT_TRUE(rtf.contains("\\trkeep\\trpaddl0\\trpaddr4\\trpaddfl3\\trpaddfr3"));
  // The four borders must stand before \cellx, since that word closes the definition of a cell.
  // The first edge is 453.54 twips, rounded to 454.
  EXPECT_TRUE(rtf.contains("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx454"));
  EXPECT_TRUE(rtf.contains("\\plain\\f0\\fs21\\intbl\\qj "));
  // Edges from the exact width: round(453.543… × i).
  QByteArray expectedEdges;
  const double w = double(static_cast<float>(double(0.8f) * 72.0 / 2.54)) * 20.0;
  for (int i = 1; i <= 21; ++i) expectedEdges += "\\cellx" + QByteArray::number(qlonglong(std::lround(w * i)));
  QByteArray edges;
  // The first row runs from the first \trowd to the first \row. Searching for \row does not stop
  // at \trowd, because there the backslash is followed by a t.
  const QByteArray firstRow = rtf.mid(rtf.indexOf("\\trowd"), rtf.indexOf("\\row") - rtf.indexOf("\\trowd"));
  QRegularExpression cellx(QStringLiteral("\\\\cellx\\d+"));
  for (auto it = cellx.globalMatch(QString::fromLatin1(firstRow)); it.hasNext();) edges += it.next().captured(0).toLatin1();
  EXPECT_EQ(edges, expectedEdges);
  EXPECT_EQ(rtf.count("\\trowd"), 4);
  EXPECT_EQ(rtf.count("\\row\n"), 4);
  // The blank after the word matters: it keeps the \cellx of the row definitions out of the count,
  // leaving one \cell for each of 4 × 21 cells.
  EXPECT_EQ(rtf.count("\\cell "), 4 * 21);
  // Two blanks: the first ends the control word \b and is swallowed by the reader, the second
  // belongs to the header text.
  EXPECT_TRUE(rtf.contains("{\\b  1}\\cell "));  // header text " 1", bold
  EXPECT_TRUE(rtf.contains("{\\b 0}\\cell "));    // label
  // Each character, then its byte in the declared code page 1251.
  EXPECT_TRUE(rtf.contains("\\u1055\\'cf\\u1088\\'f0\\u8470\\'b9\\{\\\\\\}\\cell "));
  // The file is pure 7-bit text, so it reads the same whatever code page a program assumes before
  // it has met the declared one.
  for (char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(ClipboardForms, HtmlCarriesAttributesAndInlineStyles) {
  document::DocumentBuilder b;
  TablePlan plan;
  plan.value = [](int row, int column) { return row == 2 && column == 2 ? QStringLiteral("a<b>&\"Ё№\nz") : QString(); };
  BuildLikeRun(b, plan);
  const QByteArray html = b.Payload().html;
  EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
  EXPECT_TRUE(html.contains("<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" style=\"border-collapse:collapse;"));
  EXPECT_EQ(html.count("<col "), 4);
  EXPECT_EQ(html.count("<td "), 16);
  EXPECT_EQ(html.count("<tr>"), 4);
  // Every cell, the paragraph after the table, the table and the style sheet's rule for cells.
  EXPECT_EQ(html.count("font-family:'Times New Roman';font-size:10.5pt;text-align:justify"), 16 + 3);
  EXPECT_TRUE(html.contains("<style>td{font-family:'Times New Roman';font-size:10.5pt;text-align:justify}</style>"));
  EXPECT_TRUE(html.contains("a&lt;b&gt;&amp;&quot;" + QStringLiteral("Ё№").toUtf8() + "<br>z</td>"));
  EXPECT_TRUE(html.contains("<b>&nbsp;1</b></td>"));  // the header's blank survives HTML
  // Three header cells and three labels. The corner cell (1, 1) is empty and not bold, so it adds
  // no tag.
  EXPECT_EQ(html.count("<b>"), 3 + 3);
  // Every cell carries the column width.
  const QByteArray width = "width:" + QByteArray::number(17.5 / 4 * 72 / 2.54, 'f', 2) + "pt";
  EXPECT_EQ(html.count(width), 4 + 16);
}

TEST(ClipboardForms, TextIsTabSeparatedOneLinePerRow) {
  document::DocumentBuilder b;
  TablePlan plan;
  plan.dataRows = 2;
  plan.columns = 3;
  plan.value = [](int row, int column) {
    if (row == 2 && column == 2) return QStringLiteral("a\tb");
    if (row == 2 && column == 3) return QStringLiteral("\"q\" и\nx");
    return QStringLiteral("Ж");
  };
  BuildLikeRun(b, plan);
  // A cell with a tab, a quote or a line break is put in quotes and its own quotes are doubled, so
  // the row still splits in the right places. The empty corner leaves the first line starting with
  // a tab, and the second label is (3 − 2) × (3 − 1) = 2.
  EXPECT_EQ(b.Payload().text, QStringLiteral("\t 1\t 2\n0\t\"a\tb\"\t\"\"\"q\"\" и\nx\"\n2\tЖ\tЖ\n"));
}

TEST(ClipboardForms, ControlCharactersAndSurrogatesAreEncodedSafely) {
  document::DocumentModel m;
  m.CreateTable(1, 1);
  const QString text = QString::fromUtf16(u"a\tb\r\nc\x01\x1e\U0001F600\xD800z");
  m.SetText(1, 1, text);
  const QByteArray rtf = document::WriteRtf(m);
  // RTF writes a UTF-16 unit as a signed 16-bit number, so those from 0x8000 on turn negative:
  // 0xD83D is 55357 − 65536 = −10179. U+0001 has become U+FFFD, written −3, and 0x1E the hyphen
  // U+2011, written 8209. CR LF makes a single \line.
  EXPECT_TRUE(rtf.contains("a\\tab b\\line c\\u-3\\'3f\\u8209\\'3f\\u-10179\\'3f\\u-8704\\'3f\\u-10240\\'3fz\\cell "))
      << rtf.toStdString();
  const QByteArray html = document::WriteHtml(m);
  // Unlike RTF, which passes the lone surrogate on by number, HTML needs valid UTF-8, so it is
  // replaced by U+FFFD here. The proper pair stays one character.
  EXPECT_TRUE(html.contains("a\tb<br>c" + QString::fromUtf16(u"\xFFFD\x2011\U0001F600\xFFFDz").toUtf8() + "</td>"))
      << html.toStdString();
  // The plain text keeps the characters as they were given, control characters and the lone
  // surrogate included, and just adds the quotes the tab and line break call for.
  EXPECT_EQ(document::WriteText(m), QLatin1Char('"') + text + QStringLiteral("\"\n"));
}

// The byte after each character is the character's byte in Windows-1251,
// the code page the RTF declares, as glibc's iconv has it, or a question
// mark where that has none: checked for every character from U+0080 on.
TEST(ClipboardForms, RtfFallbackIsEachCharactersByteInTheDeclaredCodePage) {
  QString text;
  for (char32_t c = 0x80; c <= 0xFFFD; ++c) {
    // Surrogates are skipped because one by itself is no character and iconv would have nothing to
    // convert.
    if (c < 0xD800 || c > 0xDFFF) text += QChar(char16_t(c));
  }
  document::DocumentModel m;
  m.CreateTable(1, 1);
  m.SetText(1, 1, text);
  const QByteArray rtf = document::WriteRtf(m);
  ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\"));
  iconv_t cp1251 = iconv_open("CP1251", "UTF-16LE");
  ASSERT_NE(cp1251, iconv_t(-1));
  const QRegularExpression written(QStringLiteral("\\\\u(-?\\d+)\\\\'([0-9a-f]{2})"));
  qsizetype characters = 0, withByte = 0;
  for (auto it = written.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
    const QRegularExpressionMatch w = it.next();
    // The cast undoes the signed form: a captured −3 becomes 0xFFFD again.
    const auto c = static_cast<char16_t>(w.captured(1).toInt());
    // Low byte first, to match the UTF-16LE the converter was opened with on a machine of either
    // byte order.
    char in[2] = {char(c & 0xFF), char(c >> 8)};
    char out[4];
    char* from = in;
    char* to = out;
    size_t inLeft = sizeof in, outLeft = sizeof out;
    // Puts the converter back in its initial state, so a character it refused has no effect on the
    // next one.
    iconv(cp1251, nullptr, nullptr, nullptr, nullptr);
    // A character counts as present when the conversion succeeds and gives exactly one byte.
    // Otherwise the RTF must have a question mark, 0x3F.
    const bool has = iconv(cp1251, &from, &inLeft, &to, &outLeft) != size_t(-1) && to == out + 1;
    ASSERT_EQ(w.captured(2).toInt(nullptr, 16), has ? uint8_t(out[0]) : '?') << "U+" << std::hex << int(c);
    ++characters;
    withByte += has;
  }
  iconv_close(cp1251);
  // The pattern passes over anything not written as a number and a byte, so this count is what
  // shows that no character was left out or written bare.
  EXPECT_EQ(characters, text.size());
  EXPECT_EQ(withByte, 127);  // every byte 0x80-0xFF but 0x98
}

// Texts that grow the most in each form, far past what the writers reserve
// from the text length: every cell still comes out whole (and a write past
// the room made would show under the address sanitizer).
TEST(ClipboardForms, TextsThatGrowTheMostComeOutWhole) {
  constexpr int kRows = 300, kColumns = 4, kLength = 1000;
  document::DocumentModel m;
  m.CreateTable(kRows, kColumns);
  const QString surrogates(kLength, QChar(0xD800));  // lone high surrogates
  const QString blanks(kLength, QLatin1Char(' '));
  for (int r = 1; r <= kRows; ++r) {
    // Odd columns get the surrogates and even ones the blanks, which makes 600 cells of 1,000
    // characters each. One surrogate grows to 12 bytes in RTF, and one blank to the 6 bytes of
    // &nbsp; in HTML.
    for (int c = 1; c <= kColumns; ++c) m.SetText(r, c, c % 2 ? surrogates : blanks);
  }
  const QByteArray rtf = document::WriteRtf(m);
  EXPECT_EQ(rtf.count("\\u-10240\\'3f"), qsizetype{kRows} * kColumns / 2 * kLength);
  EXPECT_EQ(rtf.count("\\cell "), qsizetype{kRows} * kColumns);
  EXPECT_TRUE(rtf.endsWith("\\par}"));
  const QByteArray html = document::WriteHtml(m);
  EXPECT_EQ(html.count("&nbsp;"), qsizetype{kRows} * kColumns / 2 * kLength);
  EXPECT_EQ(html.count(QString(QChar(0xFFFD)).toUtf8()), qsizetype{kRows} * kColumns / 2 * kLength);
  EXPECT_EQ(html.count("</td>"), qsizetype{kRows} * kColumns);
  EXPECT_TRUE(html.endsWith("</body></html>\n"));
}

TEST(ClipboardForms, LongTablesSplitInRtfLikeInTheDoc) {
  document::DocumentModel m;
  // Two full tables and five rows over make three parts, so two separators are expected. The rows
  // must still add up, none lost or repeated at a split.
  m.CreateTable(2 * document::kMaxRowsPerTable + 5, 1);
  const QByteArray rtf = document::WriteRtf(m);
  // The separator is a paragraph that keeps adjoining tables from merging into one. It is hidden
  // (\v) and 1 pt high (\fs2), so it hardly shows.
  EXPECT_EQ(rtf.count("\\pard\\plain\\f0\\fs2\\v\\par\n"), 2);
  EXPECT_EQ(rtf.count("\\row\n"), 2 * document::kMaxRowsPerTable + 5);
  const qsizetype firstSplit = rtf.indexOf("\\v\\par");
  EXPECT_EQ(rtf.left(firstSplit).count("\\row\n"), document::kMaxRowsPerTable);
}

// ---- saving ----

// Saving in every format, and its failures: save_test.cpp.

TEST(SaveLimits, ATableBeyondTheFkpLimitFailsBeforeWritingAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.doc"));
  WriteFile(path, "the older document");
  document::DocumentBuilder b;
  RecordingSink sink;
  common::Trap(sink, u"X", [&](common::Steps& at) {
    b.StartDocument();
    b.PreparePage(3.0f);
    b.AddTable(30000, 63);  // 1.89 million cells: about 80,000 FKP pages
    // Sets the step that the message must end with, and shows that AddTable accepted the 1,890,000
    // cells: the table is within the model's limits, and it is the save that refuses it.
    at(105);
    b.SaveAsDoc(path);
  });
  ASSERT_EQ(sink.messages.size(), 1);
  EXPECT_TRUE(sink.messages[0].contains(QStringLiteral("№4608, 'Таблица слишком велика для документа Word 97–2003")))
      << sink.messages[0].toStdString();
  EXPECT_TRUE(sink.messages[0].endsWith(QStringLiteral("строка 105")));
  EXPECT_EQ(ReadAll(path), QByteArray("the older document"));
  // Hidden files are listed as well, so a temporary file left behind by the failed save would be
  // noticed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.doc")});
}

// The caption is kept up to its budget; a longer one fails as the table
// (the step that makes it) and leaves the one before.
TEST(DocumentBuilder, ACaptionPastItsBudgetFailsAsTheTable) {
  document::DocumentBuilder b;
  b.StartDocument();
  b.PreparePage(10.0f);
  b.AddTable(2, 2);
  // A caption of exactly the permitted length goes in. The one below is a single character longer,
  // and its message gives both the limit and the length it was asked for.
  b.SetCaption(QString(document::DocumentModel::kMaxCaption, u'ж'));
  EXPECT_EQ(b.model()->caption().size(), document::DocumentModel::kMaxCaption);
  const std::optional<document::BuilderFault> fault =
      BuilderFaultOf([&] { b.SetCaption(QString(document::DocumentModel::kMaxCaption + 1, u'ж')); });
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->operation(), document::BuilderOperation::AddTable);
  EXPECT_EQ(fault->number(), 4608);
  EXPECT_EQ(fault->description(), QStringLiteral("Подпись таблицы длиннее 2 000 знаков (2 001)"));
  EXPECT_EQ(b.model()->caption().size(), document::DocumentModel::kMaxCaption);  // kept as it was
}

}  // namespace
}  // namespace tabulon::support
