// Whole runs of the Start action through the run's interfaces: a completed
// run, cancels, a cancelled dialog, a closed window, failures at the named
// steps.
#include "window/start_action.h"
#include "document/document_model.h"
#include "support/file_size_limit.h"
#include "support/run_harness.h"
#include "support/zip_parts.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <ostream>
#include <sys/resource.h>

namespace tabulon::window {
namespace {

using support::Error;
using support::Halves;
using support::Harness;
using support::Log;
using support::Numbers;

const QString kCompleted =
    QStringLiteral("Преобразование завершено.\n\rТаблица скопирована в буфер обмена.\n\r"
                   "Вставьте его содержимое куда вам необходимо до работы с новым документом или "
                   "закрытия программы.");

QString CompletedAndSaved(const QString& path) {
  return QStringLiteral("Преобразование завершено.\n\rТаблица скопирована в буфер обмена.\n\r"
                        "Файл сохранен в ") +
         path +
         QStringLiteral(".\n\rВставьте содержимое буфера обмена куда вам необходимо до работы с новым "
                        "документом или закрытия программы.");
}

QString HalfText(int v) { return QString::number(v * 1.5, 'g', 15); }

QByteArray FileHash(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

bool IsWordDocument(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

// What a saved document holds: "doc" (Word 97–2003), "docx" or "docm" (by the
// main part's content type), "odt", or "" for anything else.
std::string DocumentKind(const QString& path) {
  if (IsWordDocument(path)) return "doc";
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "";
  const support::ZipParts zip = support::ReadZip(file.readAll());
  if (!zip.ok) return "";
  if (zip.part("mimetype") == "application/vnd.oasis.opendocument.text") return "odt";
  const QByteArray types = zip.part("[Content_Types].xml");
  if (types.contains("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"))
    return "docx";
  if (types.contains("application/vnd.ms-word.document.macroEnabled.main+xml")) return "docm";
  return "";
}

// The fields off, as step 16 leaves them, and on, as steps 108 and the
// error path leave them.
const QStringList kFieldsOff = {"font off", "cells off", "save off"};
const QStringList kFieldsOn = {"font on", "cells on", "save on"};

class RunTest : public support::WorkbookFolderTest {
 protected:
  QStringList Entries() const { return folder_.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
};

TEST_F(RunTest, CompletedRunWritesTheTableAndReportsInOrder) {
  Books({{"Опыт 1.xlsx", Halves(45)}});
  Harness h;
  h.window.percent = QStringLiteral("55%");  // left by an earlier run
  int passesWhileConverting = 0;
  h.events.onPass = [&](int) {
    passesWhileConverting += h.window.caption == "Отмена" && h.window.FieldsDisabled() && h.run.Running();
  };
  h.Start(Path("Опыт 1.xlsx"));
  EXPECT_EQ(passesWhileConverting, 3);

  // Every visible change in its order: fields off, caption, dialog, one pass
  // and one progress text per data row, the copy, the message while the
  // caption still reads "Отмена", then caption, fields and "0%".
  Log expected = kFieldsOff;
  expected << "caption Отмена"
           << "dialog"
           << "pass" << "percent 0%" << "pass" << "percent 33%" << "pass" << "percent 67%"
           << "clipboard" << ("message " + kCompleted) << "caption Старт";
  expected << kFieldsOn << "percent 0%";
  EXPECT_EQ(h.log, expected);

  ASSERT_EQ(h.shown.size(), 1u);
  EXPECT_EQ(h.shown[0].caption, "Отмена");
  EXPECT_TRUE(h.shown[0].fieldsDisabled);
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::Completed);
  EXPECT_FALSE(h.run.Running());

  // The dialog was asked as the run asks it, and keeps the folder.
  ASSERT_EQ(h.files.requests.size(), 1u);
  EXPECT_EQ(h.files.requests[0].title, "Открыть файл .XLS*");
  EXPECT_EQ(h.files.requests[0].filters,
            QStringList({"Файлы Microsoft Excel", "*.xls*;*.xltx;*.xltm", "Таблицы OpenDocument", "*.ods;*.ots;*.fods"}));
  EXPECT_EQ(h.files.requests[0].filterIndex, 1);
  EXPECT_EQ(h.dialog.InitDir(), folder_.path());

  // N = 20 and 45 values: 4 × 21, labels 0, 20, 40, the last row's cells
  // after value 45 fed by the empty rows below it.
  const document::DocumentModel* doc = h.run.Builder().model();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->rows(), 4);
  ASSERT_EQ(doc->columns(), 21);
  EXPECT_TRUE(doc->text(1, 1).isEmpty());
  EXPECT_FALSE(doc->bold(1, 1));
  for (int c = 2; c <= 21; ++c) {
    EXPECT_EQ(doc->text(1, c).toString(), " " + QString::number(c - 1));
    EXPECT_TRUE(doc->bold(1, c));
  }
  const QStringList labels = {"0", "20", "40"};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(doc->text(j + 2, 1).toString(), labels[j]);
    EXPECT_TRUE(doc->bold(j + 2, 1));
    for (int i = 0; i < 20; ++i) {
      const int v = j * 20 + i + 1;
      EXPECT_EQ(doc->text(j + 2, i + 2).toString(), v <= 45 ? HalfText(v) : QString()) << v;
      EXPECT_FALSE(doc->bold(j + 2, i + 2));
    }
  }
  for (int c = 1; c <= 21; ++c) EXPECT_TRUE(doc->columnWidthSet(c));

  // The copy went to the clipboard once, as the document stands; the
  // document is kept for pasting, the workbook released; no file written.
  ASSERT_EQ(h.clipboard.tables.size(), 1u);
  EXPECT_EQ(h.clipboard.Text(0), h.run.Builder().Payload().text);
  EXPECT_TRUE(h.clipboard.Text(0).contains(u"1.5\t3\t4.5"));
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Building);
  EXPECT_EQ(h.run.Source().state(), sheets::SpreadsheetSource::State::Idle);
  EXPECT_EQ(Entries(), QStringList({"Опыт 1.xlsx"}));
}

TEST_F(RunTest, TheDocumentIsSavedOnlyWhenTheBoxIsChecked) {
  Books({{"Опыт 1.xls", Halves(5)}});  // the bytes tell the format, not the name
  const QString doc = Path("Опыт 1.doc");
  struct Case {
    int save;
    bool written;
  };
  for (const Case& c : {Case{0, false}, Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.save);
    QFile::remove(doc);
    Harness h;
    h.window.save = c.save;
    h.Start(Path("Опыт 1.xls"));
    ASSERT_EQ(h.sink.messages.size(), 1);
    EXPECT_EQ(h.sink.messages[0], c.written ? CompletedAndSaved(doc) : kCompleted);
    EXPECT_EQ(QFileInfo::exists(doc), c.written);
    if (c.written) {
      EXPECT_TRUE(IsWordDocument(doc));
      EXPECT_EQ(h.run.SavedPath(), doc);
    }
    EXPECT_EQ(h.clipboard.tables.size(), 1u);
  }
}

TEST_F(RunTest, AnEmptyFirstRowGivesTheHeaderAloneWithoutAnEventPass) {
  Books({{"Пусто.xlsx", QJsonArray{QJsonValue(), 7}}});
  Harness h;
  h.window.percent = QStringLiteral("80%");
  h.Start(Path("Пусто.xlsx"));
  EXPECT_EQ(h.events.passes, 0);
  EXPECT_EQ(h.sink.messages, QStringList({kCompleted}));
  EXPECT_EQ(h.shown[0].percent, "80%");  // straight from the old text to "0%"
  EXPECT_EQ(h.log.last(), "percent 0%");
  ASSERT_NE(h.run.Builder().model(), nullptr);
  EXPECT_EQ(h.run.Builder().model()->rows(), 1);
  EXPECT_EQ(h.run.Builder().model()->columns(), 21);
  EXPECT_EQ(h.clipboard.tables.size(), 1u);
}

TEST_F(RunTest, ACancelledDialogShowsNothingAndEnablesTheFields) {
  Books({{"Книга.xlsx", Halves(3)}});
  Harness h;
  h.Start(Path("Книга.xlsx"));  // a first run leaves its document
  ASSERT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Building);
  h.log.clear();
  h.shown.clear();
  h.sink.messages.clear();
  h.window.percent = QStringLiteral("42%");

  bool documentDroppedBeforeTheDialog = false;
  h.files.onOpen = [&] { documentDroppedBeforeTheDialog = h.run.Builder().state() == document::DocumentBuilder::State::Idle; };
  h.files.answer.reset();
  h.run.Command_start_Click();

  Log expected = kFieldsOff;
  expected << "caption Отмена" << "dialog" << "caption Старт";
  expected << kFieldsOn;
  EXPECT_EQ(h.log, expected);
  EXPECT_TRUE(h.shown.empty());
  EXPECT_TRUE(documentDroppedBeforeTheDialog);
  EXPECT_EQ(h.window.percent, "42%");
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::DialogCancelled);
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Idle);
  EXPECT_EQ(h.dialog.InitDir(), folder_.path());  // kept from the first run
}

TEST_F(RunTest, TwoRunsInARowDropTheFirstDocumentBeforeTheSecondDialog) {
  Books({{"a.xlsx", Halves(3)}, {"b.xlsx", Halves(30)}});
  Harness h;
  h.Start(Path("a.xlsx"));
  document::DocumentBuilder::State atSecondDialog = document::DocumentBuilder::State::Building;
  h.files.onOpen = [&] { atSecondDialog = h.run.Builder().state(); };
  h.Start(Path("b.xlsx"));
  EXPECT_EQ(atSecondDialog, document::DocumentBuilder::State::Idle);
  EXPECT_EQ(h.run.Builder().model()->rows(), 3);  // the second workbook's table
  EXPECT_EQ(h.clipboard.tables.size(), 2u);     // one copy per run
  EXPECT_EQ(h.sink.messages, QStringList({kCompleted, kCompleted}));
  // The first table went with its run: a client asking for it now gets
  // nothing; the second stays until the clean-up of the window's close.
  EXPECT_TRUE(h.clipboard.tables[0]->Dropped());
  EXPECT_TRUE(h.clipboard.Text(0).isEmpty());
  EXPECT_FALSE(h.clipboard.tables[1]->Dropped());
  EXPECT_TRUE(h.clipboard.Text(1).contains(u"1.5\t3\t4.5"));
  h.run.Kill_Objects(true, true);
  EXPECT_TRUE(h.clipboard.tables[1]->Dropped());
}

// A clipboard that does not take the table: the run fails at the copy's
// step with the clipboard's reason, after the document asked for was saved,
// which the message then names; no final message, the error path's
// clean-up, nothing kept.
struct RefusalCase {
  const char* name;
  int save;
};

class ClipboardRefusalTest : public RunTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ClipboardRefusalTest, FailsTheRunAfterTheSave) {
  Books({{"Опыт 1.xlsx", Halves(45)}});
  const QString doc = Path("Опыт 1.docx");
  Harness h;
  h.window.save = GetParam().save;
  h.clipboard.refuse = true;
  h.Start(Path("Опыт 1.xlsx"));

  QString reason = QString::fromUtf16(support::RecordingClipboard::kRefusal);
  if (GetParam().save == 1) reason += " Файл сохранен в " + doc + ".";
  const QString message = "Ошибка функции Command_start_Click №521, '" + reason + "', строка 103";
  Log expected = kFieldsOff;
  expected << "caption Отмена"
           << "dialog"
           << "pass" << "percent 0%" << "pass" << "percent 33%" << "pass" << "percent 67%"
           << "clipboard refused" << ("message " + message) << "caption Старт";
  expected << kFieldsOn;
  EXPECT_EQ(h.log, expected);
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::Failed);
  EXPECT_EQ(h.window.percent, "67%");  // the error path keeps the last progress
  EXPECT_TRUE(h.clipboard.tables.empty());
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Idle);
  EXPECT_EQ(DocumentKind(doc), GetParam().save == 1 ? "docx" : "");
  EXPECT_EQ(Entries(), GetParam().save == 1 ? QStringList({"Опыт 1.docx", "Опыт 1.xlsx"}) : QStringList({"Опыт 1.xlsx"}));
}

INSTANTIATE_TEST_SUITE_P(Copy, ClipboardRefusalTest,
                         ::testing::Values(RefusalCase{"DocumentAskedFor", 1}, RefusalCase{"NoDocument", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A click on the button during the event pass of data row `row`.
struct CancelCase {
  int row;
  QStringList percents;  // the progress texts shown before the cancel
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << "cancel at data row " << c.row; }

class CancelTest : public RunTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, ACancelClickStopsBeforeTheRowAndKeepsWhatWasWritten) {
  const CancelCase c = GetParam();
  Books({{"Опыт.xlsx", Halves(50)}});
  Harness h;
  h.window.cells = QStringLiteral("10");  // 5 data rows of 10
  h.window.save = 1;
  h.events.onPass = [&](int pass) {
    if (pass == c.row) h.run.Command_start_Click();  // the caption reads "Отмена"
  };
  h.Start(Path("Опыт.xlsx"));

  Log expected = kFieldsOff;
  expected << "caption Отмена" << "dialog";
  for (const QString& p : c.percents) expected << "pass" << ("percent " + p);
  expected << "pass" << "caption Старт";
  expected << kFieldsOn << "message Отменено." << "percent 0%";
  EXPECT_EQ(h.log, expected);
  ASSERT_EQ(h.shown.size(), 1u);
  EXPECT_EQ(h.shown[0].caption, "Старт");  // after the caption returned
  EXPECT_TRUE(h.shown[0].fieldsEnabled);
  EXPECT_TRUE(h.run.CancelRequested());
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::Cancelled);

  // Header and rows 0 … row − 1 written, the rest empty, no widths.
  const document::DocumentModel* doc = h.run.Builder().model();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->rows(), 6);
  for (int col = 2; col <= 11; ++col) EXPECT_EQ(doc->text(1, col).toString(), " " + QString::number(col - 1));
  for (int j = 0; j < 5; ++j) {
    const bool written = j < c.row;
    EXPECT_EQ(doc->text(j + 2, 1).toString(), written ? QString::number(j * 10) : QString()) << j;
    EXPECT_EQ(doc->text(j + 2, 11).toString(), written ? HalfText(j * 10 + 10) : QString()) << j;
  }
  for (int col = 1; col <= 11; ++col) EXPECT_FALSE(doc->columnWidthSet(col));

  // Nothing copied or saved; the workbook released, the document kept.
  EXPECT_TRUE(h.clipboard.tables.empty());
  EXPECT_EQ(Entries(), QStringList({"Опыт.xlsx"}));
  EXPECT_EQ(h.run.Source().state(), sheets::SpreadsheetSource::State::Idle);
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Building);
}

INSTANTIATE_TEST_SUITE_P(Rows, CancelTest,
                         ::testing::Values(CancelCase{0, {}}, CancelCase{2, {"0%", "20%"}},
                                           CancelCase{4, {"0%", "20%", "40%", "60%"}}),
                         [](const auto& info) { return "AtDataRow" + std::to_string(info.param.row); });

// The dialog starts on the filter entry of the last workbook chosen:
// OpenDocument's after an .ods, Excel's after anything else.
TEST_F(RunTest, TheDialogStartsOnTheEntryOfTheLastWorkbookChosen) {
  Books({{"Опыт.ods", Halves(3)}, {"Опыт.xlsx", Halves(3)}});  // the reader goes by the bytes
  Harness h;
  for (const char* chosen : {"Опыт.ods", "Опыт.xlsx", "Опыт.ods"}) {
    h.files.answer = Path(chosen);
    h.run.Command_start_Click();
  }
  h.files.answer.reset();
  h.run.Command_start_Click();
  ASSERT_EQ(h.files.requests.size(), 4u);
  std::vector<int> shown;
  for (const window::OpenFileRequest& r : h.files.requests) shown.push_back(r.filterIndex);
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(RunTest, TheNextStartClearsAnEarlierCancel) {
  Books({{"Опыт.xlsx", Halves(50)}});
  Harness h;
  h.events.onPass = [&](int pass) {
    if (pass == 0) h.run.Command_start_Click();
  };
  h.Start(Path("Опыт.xlsx"));
  ASSERT_TRUE(h.run.CancelRequested());
  h.events.onPass = nullptr;
  h.shown.clear();
  h.sink.messages.clear();
  h.Start(Path("Опыт.xlsx"));
  EXPECT_FALSE(h.run.CancelRequested());
  EXPECT_EQ(h.sink.messages, QStringList({kCompleted}));
}

TEST_F(RunTest, ClosingTheWindowDuringTheEventPassEndsTheRunQuietly) {
  Books({{"Опыт.xlsx", Halves(50)}});
  Harness h;
  h.window.save = 1;
  h.events.onPass = [&](int pass) {
    if (pass != 1) return;
    // What the window's close does: tell the run, then its own clean-up.
    h.run.WindowClosing();
    h.run.Kill_Objects(true, true);
    h.log.append(QStringLiteral("closed"));
  };
  h.Start(Path("Опыт.xlsx"));

  // Nothing at all after the close: no message, no caption, no field.
  ASSERT_FALSE(h.log.isEmpty());
  EXPECT_EQ(h.log.last(), "closed");
  EXPECT_TRUE(h.shown.empty());
  EXPECT_EQ(h.events.passes, 2);
  EXPECT_FALSE(h.run.Running());
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::WindowClosed);
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Idle);
  EXPECT_EQ(h.run.Source().state(), sheets::SpreadsheetSource::State::Idle);
  EXPECT_TRUE(h.clipboard.tables.empty());
  EXPECT_EQ(Entries(), QStringList({"Опыт.xlsx"}));
}

TEST_F(RunTest, ClosingTheWindowWithoutItsCleanUpStillReleasesEverything) {
  Books({{"Опыт.xlsx", Halves(50)}});
  Harness h;
  h.events.onPass = [&](int) { h.run.WindowClosing(); };
  h.Start(Path("Опыт.xlsx"));
  EXPECT_TRUE(h.shown.empty());
  EXPECT_EQ(h.events.passes, 1);
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Idle);
  EXPECT_EQ(h.run.Source().state(), sheets::SpreadsheetSource::State::Idle);
}

// A failure at a named step: its message, then caption and fields; the
// percent text stays as the last row left it.
struct FailureCase {
  const char* name;
  QJsonArray cells;
  const char* columns;
  const char* font;
  int number;
  int step;
  const char* percentKept;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name << " at step " << c.step; }

class FailureTest : public RunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, TheErrorPathReportsTheStepAndCleansUp) {
  const FailureCase c = GetParam();
  Books({{"Опыт.xlsx", c.cells}});
  Harness h;
  h.window.cells = QString::fromUtf8(c.columns);
  h.window.font = QString::fromUtf8(c.font);
  h.window.save = 1;
  h.window.percent = QStringLiteral("13%");  // left by an earlier run
  h.Start(Path("Опыт.xlsx"));

  ASSERT_EQ(h.shown.size(), 1u) << h.sink.messages.join("|").toStdString();
  const QString text = h.shown[0].text;
  // The number of a fault of the program's own is fixed; the document side
  // chooses its own for what it refuses (-1 here).
  const QString head = c.number < 0 ? QStringLiteral("Ошибка функции Command_start_Click №")
                                    : QStringLiteral("Ошибка функции Command_start_Click №%1, '").arg(c.number);
  const QString tail = QStringLiteral("', строка %1").arg(c.step);
  EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
  EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
  EXPECT_GT(text.size(), head.size() + tail.size());  // a description in between
  EXPECT_EQ(h.shown[0].caption, "Отмена");

  // After the message: caption, the clean-up, and nothing more.
  Log after = {"caption Старт"};
  after << kFieldsOn;
  ASSERT_GE(h.log.size(), after.size());
  EXPECT_EQ(h.log.mid(h.log.size() - after.size()), after);
  EXPECT_EQ(h.log[h.log.size() - after.size() - 1], "message " + text);
  EXPECT_EQ(h.window.percent, QString::fromUtf8(c.percentKept));
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::Failed);
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Idle);
  EXPECT_EQ(h.run.Source().state(), sheets::SpreadsheetSource::State::Idle);
  EXPECT_TRUE(h.clipboard.tables.empty());
  EXPECT_EQ(Entries(), QStringList({"Опыт.xlsx"}));
}

QJsonArray ErrorInRow5() { return QJsonArray{1, 2, 3, QJsonValue(), Error("#DIV/0!")}; }
QJsonArray ErrorInTheLastRow() {
  QJsonArray cells = Halves(45);
  cells.append(QJsonValue());
  cells.append(Error("#N/A"));  // sheet row 47, read by the fifth row of 10
  return cells;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailureTest,
    ::testing::Values(
        FailureCase{"ColumnsNotANumber", Halves(5), "abc", "3", 13, 32, "13%"},
        FailureCase{"ErrorWhileCounting", QJsonArray{1, 2, Error("#N/A"), 4}, "20", "3", 13, 35, "13%"},
        FailureCase{"ZeroColumns", Halves(5), "0", "3", 11, 37, "13%"},
        FailureCase{"FontRefused", Halves(5), "20", "0", -1, 45, "13%"},
        FailureCase{"FontNotANumber", Halves(5), "20", "крупный", 13, 45, "13%"},
        FailureCase{"TooManyColumns", Halves(5), "63", "3", -1, 68, "13%"},
        FailureCase{"ErrorWhileFillingTheOnlyRow", ErrorInRow5(), "20", "3", 13, 89, "13%"},
        FailureCase{"ErrorWhileFillingTheLastRow", ErrorInTheLastRow(), "10", "3", 13, 89, "60%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, AFailureInTheCleanUpIsItsOwnAndTheRunGoesOn) {
  Books({{"Опыт.xlsx", Halves(3)}});
  Harness h;
  h.window.refuseEnabling = window::RunWindow::Field::Cells;
  h.Start(Path("Опыт.xlsx"));
  // Step 108: Text_font enabled, Text_cells fails at 13, Check_save (14)
  // skipped; the run still ends with its step 110.
  ASSERT_EQ(h.sink.messages.size(), 2);
  EXPECT_EQ(h.sink.messages[0], kCompleted);
  EXPECT_EQ(h.sink.messages[1], "Ошибка функции Kill_Objects №380, 'Недопустимое значение свойства', строка 13");
  EXPECT_TRUE(h.window.fontEnabled);
  EXPECT_FALSE(h.window.cellsEnabled);
  EXPECT_FALSE(h.window.saveEnabled);
  EXPECT_EQ(h.log.last(), "percent 0%");
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::Completed);
  EXPECT_EQ(h.run.Source().state(), sheets::SpreadsheetSource::State::Idle);  // steps 8–11 came first
}

TEST_F(RunTest, AFailingDialogReportsItselfAndTheOpeningFailsAfter) {
  Harness h;
  h.files.onOpen = [] { throw common::Fault(common::err::InvalidCall); };
  h.Start(Path("Опыт.xlsx"));
  const QStringList texts = h.sink.messages;
  ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
  EXPECT_TRUE(texts[0].startsWith("Ошибка функции ShowOpen класса CommonDialog №5, ")) << texts[0].toStdString();
  EXPECT_TRUE(texts[1].startsWith("Ошибка функции Command_start_Click №")) << texts[1].toStdString();
  const int step = texts[1].section(QStringLiteral("строка "), -1).toInt();
  EXPECT_GE(step, 28);
  EXPECT_LE(step, 31);
  EXPECT_EQ(h.window.caption, "Старт");
  EXPECT_TRUE(h.window.FieldsEnabled());
}

TEST_F(RunTest, AFileThatIsNoWorkbookFailsWhileOpening) {
  QFile file(Path("Не книга.xlsx"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("just some text, not a workbook\n");
  file.close();
  Harness h;
  h.Start(Path("Не книга.xlsx"));
  ASSERT_EQ(h.shown.size(), 1u);
  const QString text = h.shown[0].text;
  EXPECT_TRUE(text.startsWith("Ошибка функции Command_start_Click №")) << text.toStdString();
  const int step = text.section(QStringLiteral("строка "), -1).toInt();
  EXPECT_GE(step, 28);
  EXPECT_LE(step, 31);
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Idle);
  EXPECT_TRUE(h.window.FieldsEnabled());
  EXPECT_EQ(h.window.caption, "Старт");
  EXPECT_EQ(h.dialog.InitDir(), folder_.path());  // set at step 23, kept
}

TEST_F(RunTest, ASaveThatCannotBeWrittenFailsAtStep105AfterTheCopy) {
  Books({{"Опыт.xlsx", Halves(5)}});
  ASSERT_TRUE(folder_.mkdir("Опыт.docx"));  // a folder where the document would go
  Harness h;
  h.window.save = 1;
  h.Start(Path("Опыт.xlsx"));
  ASSERT_EQ(h.shown.size(), 1u);
  EXPECT_TRUE(h.shown[0].text.startsWith("Ошибка функции Command_start_Click №"));
  EXPECT_TRUE(h.shown[0].text.endsWith("', строка 105")) << h.shown[0].text.toStdString();
  EXPECT_EQ(h.clipboard.tables.size(), 1u);  // steps 102–104 had been done
  EXPECT_EQ(h.window.percent, "0%");           // the last row's text
  EXPECT_EQ(h.run.Builder().state(), document::DocumentBuilder::State::Idle);
  EXPECT_TRUE(h.window.FieldsEnabled());
  EXPECT_TRUE(h.run.SavedPath().isEmpty());
  EXPECT_TRUE(QFileInfo(Path("Опыт.docx")).isDir());
}

TEST_F(RunTest, AFailedSaveLeavesTheOlderDocumentIntact) {
  Books({{"Опыт.xls", Halves(45)}});
  const QString older = Path("Опыт.doc");
  {
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the document of an earlier day");
  }
  const QByteArray before = FileHash(older);

  // Files may grow to 64 bytes only: the new document cannot be written.
  Harness h;
  h.window.save = 1;
  {
    const support::FileSizeLimit limit(64);
    ASSERT_TRUE(limit.set());
    h.Start(Path("Опыт.xls"));
  }

  ASSERT_EQ(h.shown.size(), 1u);
  EXPECT_TRUE(h.shown[0].text.endsWith("', строка 105")) << h.shown[0].text.toStdString();
  EXPECT_EQ(FileHash(older), before);
  EXPECT_EQ(Entries(), QStringList({"Опыт.doc", "Опыт.xls"}));  // no temporary file left
}

TEST_F(RunTest, AHiddenWorkbookHasNoBareNameSoTheSaveFails) {
  Books({{".скрытая.xlsx", Halves(5)}});
  Harness h;
  h.window.save = 1;
  h.Start(Path(".скрытая.xlsx"));
  ASSERT_EQ(h.shown.size(), 1u);
  EXPECT_TRUE(h.shown[0].text.endsWith("', строка 105")) << h.shown[0].text.toStdString();
  EXPECT_EQ(h.clipboard.tables.size(), 1u);
  EXPECT_EQ(Entries(), QStringList({".скрытая.xlsx"}));
}

// The name rule on whole runs: the document beside the workbook, never over
// it, its content as its name asks for.
TEST_F(RunTest, TheDocumentIsNamedAfterTheWorkbook) {
  struct Case {
    const char* workbook;
    const char* document;
    const char* content;
  };
  const Case cases[] = {
      {"Опыт 1.xls", "Опыт 1.doc", "doc"},
      {"Книга1.xlsx", "Книга1.docx", "docx"},
      {"Книга1.XLSX", "Книга1.docX", "docx"},
      {"данные", "данные.doc", "doc"},  // no ".xls": never over the workbook
      {"итоги.xls.xlsm", "итоги.doc.docm", "docm"},
      {"Опыт.ods", "Опыт.odt", "odt"},  // the reader goes by the bytes, the name rule by the name
  };
  QJsonObject books;
  for (const Case& c : cases) books[QString::fromUtf8(c.workbook)] = Halves(3);
  Books(books);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workbook);
    const QString workbook = Path(QString::fromUtf8(c.workbook));
    const QString document = Path(QString::fromUtf8(c.document));
    const QByteArray before = FileHash(workbook);
    Harness h;
    h.window.save = 1;
    h.Start(workbook);
    EXPECT_EQ(h.sink.messages, QStringList({CompletedAndSaved(document)}));
    EXPECT_EQ(DocumentKind(document), c.content);
    EXPECT_EQ(FileHash(workbook), before);
  }
}

// A start with a workbook given from outside ("Open with", a drop): the
// steps of a Start click with the dialog's choice replaced by the file.
TEST_F(RunTest, AStartWithAFileRunsTheStartStepsWithoutTheDialog) {
  Books({{"Опыт 1.xlsx", Halves(45)}});
  const QString book = Path("Опыт 1.xlsx");
  const QString doc = Path("Опыт 1.docx");
  Harness h;
  h.window.save = 1;
  EXPECT_TRUE(h.run.StartWithFile(book));

  Log expected = kFieldsOff;
  expected << "caption Отмена"
           << "pass" << "percent 0%" << "pass" << "percent 33%" << "pass" << "percent 67%"
           << "clipboard" << ("message " + CompletedAndSaved(doc)) << "caption Старт";
  expected << kFieldsOn << "percent 0%";
  EXPECT_EQ(h.log, expected);
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::Completed);
  EXPECT_EQ(h.run.SavedPath(), doc);
  EXPECT_EQ(DocumentKind(doc), "docx");
  ASSERT_EQ(h.clipboard.tables.size(), 1u);
  EXPECT_TRUE(h.clipboard.Text(0).contains(u"1.5\t3\t4.5"));

  // No dialog was shown, nor the window disabled for one; the dialog holds
  // the file as if it had been chosen.
  EXPECT_TRUE(h.files.requests.empty());
  EXPECT_TRUE(h.window.owner.log.isEmpty());
  EXPECT_EQ(h.dialog.FileName(), book);
  EXPECT_EQ(h.dialog.FileTitle(), "Опыт 1.xlsx");
  EXPECT_EQ(h.dialog.InitDir(), folder_.path());

  // So the next Start opens the dialog in the workbook's folder, and drops
  // the document of the file start before it.
  document::DocumentBuilder::State atDialog = document::DocumentBuilder::State::Building;
  h.files.onOpen = [&] { atDialog = h.run.Builder().state(); };
  h.files.answer.reset();
  h.run.Command_start_Click();
  ASSERT_EQ(h.files.requests.size(), 1u);
  EXPECT_EQ(h.files.requests[0].initialDir, folder_.path());
  EXPECT_EQ(h.files.requests[0].title, "Открыть файл .XLS*");
  EXPECT_EQ(atDialog, document::DocumentBuilder::State::Idle);
}

// The same file chosen in the dialog and given from outside: the same steps,
// messages, clipboard, saved file and dialog state, whatever the file is.
struct OutsideCase {
  const char* name;
  enum class File { Workbook, Text, Missing, Folder, Hidden } file;
  int save;
  const char* cells;
};

void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }

class FromOutsideTest : public RunTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(FromOutsideTest, AFileStartEndsAsTheSameChoiceInTheDialog) {
  const OutsideCase c = GetParam();
  QString path;
  switch (c.file) {
    case OutsideCase::File::Workbook:
      Books({{"Опыт.xlsx", Halves(25)}});
      path = Path("Опыт.xlsx");
      break;
    case OutsideCase::File::Hidden:
      Books({{".Опыт.xlsx", Halves(25)}});
      path = Path(".Опыт.xlsx");
      break;
    case OutsideCase::File::Text: {
      path = Path("Не книга.xls");
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("1\n2\n3\n");
      break;
    }
    case OutsideCase::File::Missing:
      path = Path("Нет такой.xlsx");
      break;
    case OutsideCase::File::Folder:
      ASSERT_TRUE(folder_.mkdir("Папка.xlsx"));
      path = Path("Папка.xlsx");
      break;
  }
  const QStringList before = Entries();

  struct Result {
    Log log;
    window::RunEnd end;
    QString saved;
    QStringList clipboard;
    QStringList entries;
    QString fileName, initDir;
    bool fieldsEnabled;
    QString caption;
  };
  const auto runOnce = [&](bool fromOutside) {
    Harness h;
    h.window.save = c.save;
    h.window.cells = QString::fromUtf8(c.cells);
    if (fromOutside) {
      EXPECT_TRUE(h.run.StartWithFile(path));
    } else {
      h.Start(path);
    }
    Result r{h.log, h.run.LastEnd(), h.run.SavedPath(), {}, Entries(), h.dialog.FileName(), h.dialog.InitDir(),
             h.window.FieldsEnabled(), h.window.caption};
    for (size_t i = 0; i < h.clipboard.tables.size(); ++i) r.clipboard << h.clipboard.Text(i);
    // What the run wrote goes, so that the second run starts where the
    // first did.
    for (const QString& entry : Entries())
      if (!before.contains(entry)) QFile::remove(Path(entry));
    return r;
  };
  Result viaDialog = runOnce(false);
  const Result fromOutside = runOnce(true);

  ASSERT_EQ(viaDialog.log.removeAll(QStringLiteral("dialog")), 1);
  EXPECT_EQ(fromOutside.log, viaDialog.log);
  EXPECT_EQ(fromOutside.end, viaDialog.end);
  EXPECT_EQ(fromOutside.saved, viaDialog.saved);
  EXPECT_EQ(fromOutside.clipboard, viaDialog.clipboard);
  EXPECT_EQ(fromOutside.entries, viaDialog.entries);
  EXPECT_EQ(fromOutside.fileName, path);
  EXPECT_EQ(fromOutside.fileName, viaDialog.fileName);
  EXPECT_EQ(fromOutside.initDir, folder_.path());
  EXPECT_EQ(fromOutside.initDir, viaDialog.initDir);
  EXPECT_TRUE(fromOutside.fieldsEnabled);
  EXPECT_EQ(fromOutside.caption, "Старт");
}

INSTANTIATE_TEST_SUITE_P(
    Files, FromOutsideTest,
    ::testing::Values(OutsideCase{"WorkbookSaved", OutsideCase::File::Workbook, 1, "10"},
                      OutsideCase{"WorkbookNotSaved", OutsideCase::File::Workbook, 0, "10"},
                      OutsideCase{"WorkbookWithZeroColumns", OutsideCase::File::Workbook, 1, "0"},
                      OutsideCase{"HiddenWorkbookCannotBeSaved", OutsideCase::File::Hidden, 1, "10"},
                      OutsideCase{"TextNamedLikeAWorkbook", OutsideCase::File::Text, 1, "10"},
                      OutsideCase{"MissingFile", OutsideCase::File::Missing, 1, "10"},
                      OutsideCase{"Folder", OutsideCase::File::Folder, 1, "10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, AFileStartDuringARunIsRefusedAndCancelsNothing) {
  Books({{"a.xlsx", Halves(50)}, {"b.xlsx", Halves(3)}});
  Harness h;
  h.window.cells = QStringLiteral("10");
  std::optional<bool> taken;
  h.events.onPass = [&](int pass) {
    if (pass == 1) taken = h.run.StartWithFile(Path("b.xlsx"));
  };
  h.Start(Path("a.xlsx"));
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(*taken);
  EXPECT_FALSE(h.run.CancelRequested());
  EXPECT_EQ(h.run.LastEnd(), window::RunEnd::Completed);
  EXPECT_EQ(h.sink.messages, QStringList({kCompleted}));
  ASSERT_NE(h.run.Builder().model(), nullptr);
  EXPECT_EQ(h.run.Builder().model()->rows(), 6);  // a's 50 values in rows of 10
  EXPECT_EQ(h.dialog.FileName(), Path("a.xlsx"));
  EXPECT_EQ(h.events.passes, 5);
}

TEST_F(RunTest, UnderADecimalPointTheColumnsTextMayBeFractional) {
  Books({{"Опыт.xlsx", Halves(10)}});
  Harness h(QLocale(QLocale::English, QLocale::UnitedStates));
  h.window.cells = QStringLiteral("2.5");
  h.Start(Path("Опыт.xlsx"));
  ASSERT_EQ(h.sink.messages, QStringList({kCompleted}));
  const document::DocumentModel* doc = h.run.Builder().model();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->columns(), 4);  // RoundHalfEven(3.5)
  EXPECT_EQ(doc->rows(), 5);     // ceil(10 / 2.5) + 1
  EXPECT_EQ(doc->text(3, 1).toString(), "2.5");
  // Data row 1 reads sheet rows 4, 4 and 6 (4.5 rounds to 4).
  EXPECT_EQ(doc->text(3, 2).toString(), HalfText(4));
  EXPECT_EQ(doc->text(3, 3).toString(), HalfText(4));
  EXPECT_EQ(doc->text(3, 4).toString(), HalfText(6));
}

}  // namespace
}  // namespace tabulon::window
