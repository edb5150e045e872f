// A document written to its file as its rows are made (DocumentBuilder::
// StreamTo) is the very file a saved model gives, in every format and for
// every shape of table; dropped before its save it leaves nothing behind and
// an older file stays; a document that cannot be streamed is kept and saved
// as always; cells out of the rows' order or bold cells the labelled table
// does not have are refused.
#include "document/document_builder.h"
#include "document/document_formats.h"
#include "document/document_model.h"
#include "document/doc/writer.h"
#include "document/odt/writer.h"
#include "document_fixtures.h"
#include "support/fault_of.h"
#include "support/file_size_limit.h"
#include "support/qstring_print.h"
#include "support/scratch_dir.h"
#include "support/zip_parts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <ostream>

#include <string>
#include <vector>

namespace tabulon::support {
namespace {

using document::BuilderFault;
using document::BuilderOperation;
using document::DocumentBuilder;
using document::DocumentFormat;
using document::DocumentFormatInfo;

// ---- the tables ----

// Cells that every writer escapes in its own way: control characters, XML's,
// RTF's and TeX's specials, Cyrillic, a character beyond the BMP, blanks a
// reader would fold.
QString EscapedText(int row, int column) {
  static const QString kTexts[] = {
      QStringLiteral("Привет\tмир"),
      QStringLiteral("a<b>&c \"q\" 'a' </table>"),
      QStringLiteral("{x} \\y \\par \\u1234? }{"),
      QStringLiteral("$5 % #1 _a ^b ~c &d -- --- `` '' << >>"),
      QStringLiteral("строка\nвторая\r\nтретья\vчетвёртая"),
      QString(QChar(u'\x01')) + QStringLiteral("\x1f\x7f") + QChar(u'\x0c') + QStringLiteral("конец"),
      QStringLiteral("  два  пробела ") + QChar(u'\u00a0') + QChar(u'\u00ad') + QChar(u'\u200b'),
      QStringLiteral("\"в кавычках\" и ") + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral(" ё Ё № «»"),
      QStringLiteral("0.123456E-5"),
      QString(),
  };
  return kTexts[(row * 3 + column) % std::size(kTexts)];
}

// Which cells of a data row are written: all of them, or every third left
// empty, and some rows never touched at all.
enum class Values { Numbers, Escaped, Sparse };

struct Shape {
  const char* name;
  int dataRows;
  int columns;  // the label column included
  Values values = Values::Numbers;
  bool repeatHeader = false;
  const char16_t* caption = u"";
  // The cells of a row written last to first, each value's text given twice
  // (the second replaces the first) and the label made bold before its text.
  bool shuffled = false;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

QString ValueText(const Shape& s, int row, int column) {
  switch (s.values) {
    case Values::Numbers: return QString::number((row - 2) * (s.columns - 1) + column - 1);
    case Values::Escaped: return EscapedText(row, column);
    case Values::Sparse: return (row + column) % 3 == 0 ? QString() : QStringLiteral("%1.5").arg(row * column);
  }
  return {};
}

// Rows of a Sparse table whose only cell written is their label, made bold
// and left empty: the builder hands on the rows it skips with nothing in.
bool Untouched(const Shape& s, int row) { return s.values == Values::Sparse && row % 4 == 3; }

double WidthOf(const Shape& s) { return 17.5 / s.columns; }

// The table as the conversion makes it: the shape and settings, then (with
// `streamTo`) the stream begun before the first cell, the header, every data
// row in order, the widths.
void Build(DocumentBuilder& b, const Shape& s, const QString& streamTo = {}, DocumentFormat format = DocumentFormat::Doc) {
  b.ShutDown(true);
  b.StartDocument();
  b.PreparePage(10.5f);
  b.AddTable(s.dataRows + 1, s.columns);
  b.SetCaption(QString::fromUtf16(s.caption));
  b.SetRepeatHeader(s.repeatHeader);
  if (!streamTo.isEmpty()) {
    ASSERT_TRUE(b.StreamTo(streamTo, format, WidthOf(s)));
    ASSERT_TRUE(b.streaming());
  }
  for (int c = 2; c <= s.columns; ++c) {
    b.SetCellBold(1, c);
    b.SetCellText(1, c, HeaderText(c));
  }
  for (int r = 2; r <= s.dataRows + 1; ++r) {
    if (Untouched(s, r)) {
      b.SetCellBold(r, 1);
      continue;
    }
    if (s.shuffled) {
      for (int c = s.columns; c >= 2; --c) {
        b.SetCellText(r, c, QStringLiteral("первый вариант, длиннее окончательного"));
        b.SetCellText(r, c, ValueText(s, r, c));
      }
      b.SetCellBold(r, 1);
      b.SetCellText(r, 1, LabelText(r, s.columns));
      continue;
    }
    b.SetCellText(r, 1, LabelText(r, s.columns));
    b.SetCellBold(r, 1);
    for (int c = 2; c <= s.columns; ++c) {
      const QString text = ValueText(s, r, c);
      if (s.values != Values::Sparse || !text.isEmpty()) b.SetCellText(r, c, text);
    }
  }
  b.SetColumnWidths(s.columns, WidthOf(s));
}

// The .doc and the RTF split their tables after 32,767 rows, the .odt after
// 65,535: 65,600 data rows split each of them (and with the header repeated,
// each part begins with it).
constexpr int kSplitRows = 65'600;
static_assert(kSplitRows + 1 > document::kMaxOdtRowsPerTable && kSplitRows + 1 > 2 * document::kMaxRowsPerTable);

const Shape kShapes[] = {
    {"one_value", 1, 2},
    {"header_row_only", 0, 21},
    {"twenty_columns", 40, 21},
    {"sixty_two_columns", 12, 63, Values::Escaped},
    {"escaped_texts", 25, 6, Values::Escaped, false, u"Таблица {name} – «x» & <b> {y} \\par $%#_^~\t"},
    {"escaped_texts_repeated_header", 25, 6, Values::Escaped, true, u"Таблица {name}"},
    {"empty_cells_and_rows", 30, 5, Values::Sparse},
    {"cells_in_any_order_within_a_row", 9, 8, Values::Escaped, true, u"", true},
    {"split_tables", kSplitRows, 2},
    {"split_tables_repeated_header", kSplitRows, 2, Values::Numbers, true, u"Таблица {name}"},
};

// ---- comparing the files ----

bool Zipped(DocumentFormat f) { return f == DocumentFormat::Docx || f == DocumentFormat::Odt; }

// The files are the same document: the same bytes, or for a package the same
// entries (names, order, method, contents): a zip entry's time may differ.
void ExpectSameDocument(DocumentFormat format, const QString& expectedPath, const QString& actualPath) {
  const QByteArray expected = ReadAll(expectedPath), actual = ReadAll(actualPath);
  ASSERT_FALSE(expected.isEmpty()) << expectedPath.toStdString();
  ASSERT_FALSE(actual.isEmpty()) << actualPath.toStdString();
  if (!Zipped(format)) {
    ASSERT_EQ(actual.size(), expected.size());
    if (actual == expected) return;
    qsizetype at = 0;
    while (actual[at] == expected[at]) ++at;
    FAIL() << "the bytes differ from offset " << at << ": expected …" << expected.mid(at, 60).toStdString()
           << "…, got …" << actual.mid(at, 60).toStdString() << "…";
  }
  const ZipParts e = ReadZip(expected), a = ReadZip(actual);
  ASSERT_TRUE(e.ok);
  ASSERT_TRUE(a.ok);
  ASSERT_EQ(a.entries.size(), e.entries.size());
  for (size_t i = 0; i < e.entries.size(); ++i) {
    SCOPED_TRACE(e.entries[i].name.toStdString());
    EXPECT_EQ(a.entries[i].name, e.entries[i].name);
    EXPECT_EQ(a.entries[i].method, e.entries[i].method);
    EXPECT_TRUE(a.entries[i].readOk);
    EXPECT_TRUE(a.entries[i].bytes == e.entries[i].bytes) << "sizes " << a.entries[i].bytes.size() << " and "
                                                          << e.entries[i].bytes.size();
  }
}

QStringList EntriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// ---- the same file either way ----

struct Format {
  const DocumentFormatInfo* info;
  QString extension;  // of the file's name: .docm has a content type of its own
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.extension.toStdString(); }

std::vector<Format> Formats() {
  std::vector<Format> formats;
  for (const DocumentFormatInfo& info : document::DocumentFormats())
    formats.push_back({&info, info.extension.toString()});
  formats.push_back({&document::FormatInfo(DocumentFormat::Docx), QStringLiteral(".docm")});
  return formats;
}

using SameFileCase = std::tuple<Format, Shape>;

class StreamedDocument : public ::testing::TestWithParam<SameFileCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(model_.isValid() && streamed_.isValid()); }
  const Format& format() const { return std::get<0>(GetParam()); }
  const Shape& shape() const { return std::get<1>(GetParam()); }
  // The document's name in `folder`: the same in both.
  QString Target(const QTemporaryDir& folder) const {
    return folder.filePath(QStringLiteral("Книга1") + format().extension);
  }

  QTemporaryDir model_, streamed_;
};

TEST_P(StreamedDocument, IsTheFileTheSavedModelGives) {
  const DocumentFormat f = format().info->format;
  const QString saved = Target(model_), streamed = Target(streamed_);
  {
    DocumentBuilder b;
    Build(b, shape());
    ASSERT_NE(b.model(), nullptr);
    b.SaveAs(saved, f);
  }
  DocumentBuilder b;
  Build(b, shape(), streamed, f);
  if (HasFatalFailure()) return;
  EXPECT_EQ(b.model(), nullptr);  // the table was not kept
  b.SaveAs(streamed, f);
  ExpectSameDocument(f, saved, streamed);
  EXPECT_EQ(EntriesOf(streamed_.path()), QStringList{QFileInfo(streamed).fileName()});
}

INSTANTIATE_TEST_SUITE_P(FormatsAndShapes, StreamedDocument,
                         ::testing::Combine(::testing::ValuesIn(Formats()), ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<SameFileCase>& info) {
                           return std::get<0>(info.param).extension.mid(1).toStdString() + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---- a document dropped before its save ----

// How a streamed document ends before its file is complete.
enum class Drop { ShutDown, NewDocument, NewTable, BuilderGone, SaveElsewhere, WriteFails };

struct DropCase {
  const char* name;
  Drop drop;
};

const DropCase kDrops[] = {
    {"shut_down", Drop::ShutDown},           {"new_document", Drop::NewDocument},
    {"new_table", Drop::NewTable},           {"builder_destroyed", Drop::BuilderGone},
    {"saved_to_another_path", Drop::SaveElsewhere}, {"a_write_fails_half_way", Drop::WriteFails},
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

using DropParam = std::tuple<Format, DropCase>;

class DroppedStream : public ::testing::TestWithParam<DropParam> {};

TEST_P(DroppedStream, LeavesNoFileAndTheOlderOneIntact) {
  const Format& format = std::get<0>(GetParam());
  const Drop drop = std::get<1>(GetParam()).drop;
  const DocumentFormat f = format.info->format;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  const QString name = QStringLiteral("Книга1") + format.extension;
  const QString target = QDir(folder).filePath(name);
  WriteFile(target, "the older document");
  // Far more than the file-size limit below in every format, and enough
  // for every writer to have handed bytes to its file on the way.
  const Shape shape{"large", 3000, 21, Values::Escaped};
  {
    auto b = std::make_unique<DocumentBuilder>();
    std::optional<FileSizeLimit> limit;
    if (drop == Drop::WriteFails) {
      limit.emplace(2000);
      ASSERT_TRUE(limit->set());
    }
    std::optional<BuilderFault> failed;
    try {
      Build(*b, shape, target, f);
      if (HasFatalFailure()) return;
      if (drop == Drop::WriteFails) b->SaveAs(target, f);
    } catch (const BuilderFault& fault) {
      failed = fault;
    }
    if (drop == Drop::WriteFails) {
      ASSERT_TRUE(failed.has_value()) << "the write went past the file-size limit";
      EXPECT_EQ(failed->number(), common::err::PathFileAccess);
      EXPECT_TRUE(failed->description().contains(QStringLiteral("ошибка записи"))) << failed->description().toStdString();
      // The builder gives up the document; a later save has nothing to complete.
      EXPECT_TRUE(FaultOf([&] { b->SaveAs(target, f); }).has_value());
    } else {
      ASSERT_FALSE(failed.has_value()) << failed->description().toStdString();
    }
    limit.reset();
    EXPECT_EQ(ReadAll(target), QByteArray("the older document"));
    switch (drop) {
      case Drop::ShutDown: b->ShutDown(true); break;
      case Drop::NewDocument: b->StartDocument(); break;
      case Drop::NewTable: b->AddTable(2, 2); break;
      case Drop::BuilderGone: b.reset(); break;
      case Drop::SaveElsewhere: {
        const std::optional<int> refused = FaultOf([&] { b->SaveAs(target + QStringLiteral(".другой"), f); });
        EXPECT_EQ(refused, common::err::InvalidCall);
        EXPECT_TRUE(FaultOf([&] { b->SaveAs(target, f == DocumentFormat::Text ? DocumentFormat::Rtf
                                                                               : DocumentFormat::Text); })
                        .has_value());
        b->ShutDown(true);
        break;
      }
      case Drop::WriteFails: break;
    }
    EXPECT_EQ(ReadAll(target), QByteArray("the older document"));
    EXPECT_EQ(EntriesOf(folder), QStringList{name});
  }
  EXPECT_EQ(EntriesOf(folder), QStringList{name});
}

INSTANTIATE_TEST_SUITE_P(FormatsAndDrops, DroppedStream,
                         ::testing::Combine(::testing::ValuesIn(Formats()), ::testing::ValuesIn(kDrops)),
                         [](const ::testing::TestParamInfo<DropParam>& info) {
                           return std::get<0>(info.param).extension.mid(1).toStdString() + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---- a document that cannot be streamed ----

// Where StreamTo cannot take the document.
enum class Unstreamable { MissingFolder, FolderInThePlace, CellAlreadyWritten, WidthRefused, WidthsKept, NotStarted };

struct UnstreamableCase {
  const char* name;
  Unstreamable why;
};

const UnstreamableCase kUnstreamable[] = {
    {"missing_folder", Unstreamable::MissingFolder},
    {"a_folder_in_the_files_place", Unstreamable::FolderInThePlace},
    {"a_cell_already_written", Unstreamable::CellAlreadyWritten},
    {"width_refused", Unstreamable::WidthRefused},
    // Widths set before (a caller other than the conversion may) stay as
    // they were when a width is refused.
    {"widths_set_before_stay", Unstreamable::WidthsKept},
    {"no_table_yet", Unstreamable::NotStarted},
};

void PrintTo(const UnstreamableCase& c, std::ostream* os) { *os << c.name; }

using UnstreamableParam = std::tuple<Format, UnstreamableCase>;

class NotStreamed : public ::testing::TestWithParam<UnstreamableParam> {};

// StreamTo says no and changes nothing: the table is kept, and the save
// then does what it would have done had StreamTo never been asked: it fails
// with the same fault, or writes the same file.
TEST_P(NotStreamed, KeepsTheTableAndTheSaveMeetsItsOwnFailure) {
  const Format& format = std::get<0>(GetParam());
  const Unstreamable why = std::get<1>(GetParam()).why;
  const DocumentFormat f = format.info->format;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  const QString name = QStringLiteral("Книга1") + format.extension;
  QString target = QDir(folder).filePath(name);
  if (why == Unstreamable::MissingFolder) target = QDir(folder).filePath(QStringLiteral("нет/") + name);
  if (why == Unstreamable::FolderInThePlace) {
    ASSERT_TRUE(QDir(folder).mkdir(name));
  }
  const QStringList before = EntriesOf(folder);
  const Shape shape{"small", 5, 4, Values::Escaped, true, u"Подпись"};

  // A builder that never tries to stream, and one whose StreamTo is refused.
  auto saveOf = [&](bool tryStreaming) -> std::optional<BuilderFault> {
    DocumentBuilder b;
    b.StartDocument();
    b.PreparePage(10.5f);
    auto addTable = [&] {
      b.AddTable(shape.dataRows + 1, shape.columns);
      b.SetCaption(QString::fromUtf16(shape.caption));
      b.SetRepeatHeader(shape.repeatHeader);
    };
    if (why != Unstreamable::NotStarted) addTable();
    if (why == Unstreamable::CellAlreadyWritten) b.SetCellBold(1, 2);
    if (why == Unstreamable::WidthsKept) b.SetColumnWidths(shape.columns, 3.0);
    const bool widthRefused = why == Unstreamable::WidthRefused || why == Unstreamable::WidthsKept;
    if (tryStreaming) {
      // A column wider than 22 inches is refused.
      EXPECT_FALSE(b.StreamTo(target, f, widthRefused ? 60.0 : WidthOf(shape)));
      EXPECT_FALSE(b.streaming());
      EXPECT_EQ(EntriesOf(folder), before);
    }
    if (why == Unstreamable::NotStarted) addTable();
    for (int c = 2; c <= shape.columns; ++c) {
      b.SetCellBold(1, c);
      b.SetCellText(1, c, HeaderText(c));
    }
    for (int r = 2; r <= shape.dataRows + 1; ++r) {
      b.SetCellText(r, 1, LabelText(r, shape.columns));
      b.SetCellBold(r, 1);
      for (int c = 2; c <= shape.columns; ++c) b.SetCellText(r, c, ValueText(shape, r, c));
    }
    // The table is still there to read.
    EXPECT_NE(b.model(), nullptr);
    if (b.model() != nullptr) {
      EXPECT_EQ(b.model()->text(3, 2).toString(), ValueText(shape, 3, 2));
    }
    // (The width refused leaves the columns as they were: sharing the text
    // width, as no SetColumnWidths follows.)
    if (!widthRefused) b.SetColumnWidths(shape.columns, WidthOf(shape));
    try {
      b.SaveAs(target, f);
    } catch (const BuilderFault& fault) {
      return fault;
    }
    return std::nullopt;
  };

  const std::optional<BuilderFault> plain = saveOf(false);
  const QByteArray plainFile = plain ? QByteArray() : ReadAll(target);
  if (!plain) {
    ASSERT_TRUE(QFile::remove(target));
  }
  const std::optional<BuilderFault> afterRefusal = saveOf(true);
  ASSERT_EQ(afterRefusal.has_value(), plain.has_value());
  if (plain) {
    EXPECT_TRUE(why == Unstreamable::MissingFolder || why == Unstreamable::FolderInThePlace);
    EXPECT_EQ(afterRefusal->operation(), BuilderOperation::Save);
    EXPECT_EQ(afterRefusal->number(), plain->number());
    EXPECT_EQ(afterRefusal->description(), plain->description());
    EXPECT_EQ(afterRefusal->number(), why == Unstreamable::MissingFolder ? common::err::PathNotFound
                                                                         : common::err::PathFileAccess);
    EXPECT_EQ(EntriesOf(folder), before);
  } else {
    QTemporaryDir plainDir;
    ASSERT_TRUE(plainDir.isValid());
    const QString copy = plainDir.filePath(name);
    WriteFile(copy, plainFile);
    ExpectSameDocument(f, copy, target);
  }
}

INSTANTIATE_TEST_SUITE_P(FormatsAndReasons, NotStreamed,
                         ::testing::Combine(::testing::ValuesIn(Formats()), ::testing::ValuesIn(kUnstreamable)),
                         [](const ::testing::TestParamInfo<UnstreamableParam>& info) {
                           return std::get<0>(info.param).extension.mid(1).toStdString() + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---- what a streamed document refuses ----

// A call a streamed table cannot take, after its header, data row 2 and the
// label of row 3 were written (AddTable(5, 3), the .doc).
struct Refusal {
  const char* name;
  std::function<void(DocumentBuilder&)> call;
  BuilderOperation operation;
};

// Data row `row` of the streamed table of StreamedRefuses as the conversion
// writes it.
void LabelledRow(DocumentBuilder& b, int row) {
  b.SetCellText(row, 1, LabelText(row, 3));
  b.SetCellBold(row, 1);
  b.SetCellText(row, 2, QStringLiteral("1"));
  b.SetCellText(row, 3, QStringLiteral("2"));
}

QString RefusedTarget() { return QDir(ScratchDir(QStringLiteral("refused"))).filePath(QStringLiteral("т.doc")); }

const Refusal kRefusals[] = {
    {"text_of_an_earlier_row", [](DocumentBuilder& b) { b.SetCellText(2, 3, QStringLiteral("поздно")); },
     BuilderOperation::SetCellText},
    {"bold_of_an_earlier_row", [](DocumentBuilder& b) { b.SetCellBold(1, 3); }, BuilderOperation::SetCellBold},
    // Only the header row and the label column are bold. A row is handed on
    // when a later one begins, or at the save, and is refused there.
    {"a_bold_value", [](DocumentBuilder& b) {
       b.SetCellBold(3, 2);
       LabelledRow(b, 4);
     }, BuilderOperation::SetCellText},
    {"a_bold_value_in_the_last_row", [](DocumentBuilder& b) {
       LabelledRow(b, 4);
       LabelledRow(b, 5);
       b.SetCellBold(5, 3);
       b.SetColumnWidths(3, 17.5 / 3);
       b.SaveAs(RefusedTarget(), DocumentFormat::Doc);
     }, BuilderOperation::Save},
    {"a_label_left_plain", [](DocumentBuilder& b) {
       b.SetCellText(4, 1, QStringLiteral("4"));
       b.SetCellText(5, 1, QStringLiteral("6"));
     }, BuilderOperation::SetCellText},
    {"another_width", [](DocumentBuilder& b) { b.SetColumnWidths(3, 2.0); }, BuilderOperation::SetColumnWidth},
    {"the_model", [](DocumentBuilder& b) { (void)b.Model(); }, BuilderOperation::Save},
    {"the_payload", [](DocumentBuilder& b) { (void)b.Payload(); }, BuilderOperation::Copy},
    {"a_copy", [](DocumentBuilder& b) {
       RecordingClipboard clipboard;
       b.CopyDocument(clipboard);
     }, BuilderOperation::SelectAll},
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class StreamedRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(StreamedRefuses, WhatTheWrittenRowsOrTheLabelledTableRuleOut) {
  const Refusal& refusal = GetParam();
  DocumentBuilder b;
  b.StartDocument();
  b.PreparePage(10.5f);
  b.AddTable(5, 3);
  ASSERT_TRUE(b.StreamTo(RefusedTarget(), DocumentFormat::Doc, 17.5 / 3));
  for (int c = 2; c <= 3; ++c) {
    b.SetCellBold(1, c);
    b.SetCellText(1, c, HeaderText(c));
  }
  LabelledRow(b, 2);
  b.SetCellText(3, 1, LabelText(3, 3));
  b.SetCellBold(3, 1);
  try {
    refusal.call(b);
    ADD_FAILURE() << "not refused";
  } catch (const BuilderFault& fault) {
    EXPECT_EQ(fault.operation(), refusal.operation);
    EXPECT_EQ(fault.number(), common::err::InvalidCall) << fault.description().toStdString();
  }
  b.ShutDown(true);
  EXPECT_TRUE(EntriesOf(ScratchDir(QStringLiteral("refused"))).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Calls, StreamedRefuses, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A streamed document is saved once, to its own file in its own format.
TEST(StreamedDocumentSave, OnlyOnceToItsOwnFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path();
  const QString target = QDir(folder).filePath(QStringLiteral("т.rtf"));
  DocumentBuilder b;
  const Shape shape{"small", 3, 4};
  Build(b, shape, target, DocumentFormat::Rtf);
  EXPECT_EQ(FaultOf([&] { b.SaveAs(target, DocumentFormat::Html); }), common::err::InvalidCall);
  EXPECT_TRUE(EntriesOf(folder).isEmpty());
  b.SaveAs(target, DocumentFormat::Rtf);
  const QByteArray written = ReadAll(target);
  EXPECT_TRUE(written.startsWith("{\\rtf1"));
  EXPECT_EQ(FaultOf([&] { b.SaveAs(target, DocumentFormat::Rtf); }), common::err::InvalidCall);
  b.ShutDown(true);
  EXPECT_EQ(ReadAll(target), written);
  EXPECT_EQ(EntriesOf(folder), QStringList{QStringLiteral("т.rtf")});
}

}  // namespace
}  // namespace tabulon::support
