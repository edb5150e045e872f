// The Start button driving the real conversion run inside the window: the
// cancel click arrives through the window's own event pass.
#include "app/main_form.h"
#include "settings/settings_file.h"

#include "support/qstring_print.h"
#include "support/qt_app.h"
#include "support/stand_ins.h"

#include <QApplication>
#include <QDropEvent>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tabulon::app {
namespace {

using support::RecordingClipboard;
using support::RecordingSink;
using support::StandInFiles;

// A workbook with the values 1 … count in column A.
bool MakeWorkbook(const QString& path, int count) {
  // With -c, Python puts the arguments after the script into sys.argv from index 1: the path
  // first, then the count. range leaves out its upper end, hence the + 1.
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import sys, openpyxl\n"
                "b = openpyxl.Workbook()\n"
                "for r in range(1, int(sys.argv[2]) + 1): b.active.cell(row=r, column=1).value = r\n"
                "b.save(sys.argv[1])\n",
                path, QString::number(count)});
  // A Python that does not start, runs over a minute or lacks openpyxl gives false here, since a
  // failed import ends with a non-zero exit code.
  return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// Posts a press and a release on the button: they wait in the event queue
// until the run lets pending events through.
void QueueClick(QPushButton* button) {
  const QPointF at = QPointF(button->rect().center());
  const QPointF global = QPointF(button->mapToGlobal(button->rect().center()));
  // The event queue takes ownership of posted events and deletes them after delivery, so they must
  // be made with new. Events of equal priority arrive in the order posted, so the press comes
  // before the release, and together they make a click.
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
}

class StartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { support::EnsureQtApp(); }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    workbook = dir.filePath("Опыт 1.xlsx");
    // A skip in SetUp also keeps the test body from running, so no test meets a form that was not
    // built.
    if (!MakeWorkbook(workbook, 200)) GTEST_SKIP() << "python3-openpyxl is not available";
    settingsPath = dir.filePath("Settings.ini");
    QFile settings(settingsPath);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Main_Form]\nMain_Form_Check_save=0\nMain_Form_Text_font=3\nMain_Form_Text_cells=1\n"
                   "[Program_Settings]\nForm_Left=1500\nForm_Top=1500\n");
    // Closed so that the text is on disk before the form is given the path.
    settings.close();
    QFile help(dir.filePath("Справка.txt"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();

    app::MainFormServices s;
    s.sink = &sink;
    s.workbookDialog = &workbookDialog;
    s.clipboard = &clipboard;
    s.settingsPath = settingsPath;
    s.helpPath = dir.filePath("Справка.txt");
    // A fixed locale keeps the results from depending on the machine's own.
    s.locale = QLocale(QLocale::Russian, QLocale::Russia);
    form = std::make_unique<app::MainForm>(std::move(s));
    form->Form_Load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    files.answer = workbook;
  }

  // The state a run must leave behind however it ends, with the window open: the button reads
  // Start again and the inputs are enabled.
  void ExpectIdle() {
    EXPECT_EQ(form->Command_start()->text(), "Старт");
    EXPECT_TRUE(form->Text_cells()->isEnabled());
    EXPECT_TRUE(form->Text_font()->isEnabled());
    EXPECT_TRUE(form->Check_save()->isEnabled());
    EXPECT_TRUE(form->isEnabled());
  }

  QTemporaryDir dir;
  QString workbook, settingsPath;
  RecordingSink sink;
  RecordingClipboard clipboard;
  StandInFiles files;
  // Built from the sink and the files, so both must be declared above it.
  window::CommonDialog workbookDialog{sink, files};
  // Declared last, so it is destroyed first, while the sink, dialog and clipboard it was given
  // pointers to still exist.
  std::unique_ptr<app::MainForm> form;
};

TEST_F(StartTest, CancelClickDuringTheEventPassStopsTheRun) {
  // The form is disabled while the chooser is open, and a disabled widget ignores mouse events.
  // The click is therefore only queued here and takes effect when the run enables the window and
  // lets events through. By then the same button means cancel.
  files.onOpen = [this] { QueueClick(form->Command_start()); };
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  EXPECT_EQ(sink.messages, QStringList{"Отменено."});
  EXPECT_TRUE(clipboard.tables.empty());
  EXPECT_EQ(form->Label_Percent()->text(), "0%");
  ExpectIdle();
}

TEST_F(StartTest, CompletedRunFillsTheClipboard) {
  bool busyWhileChoosing = false;
  files.onOpen = [&] {
    // Recorded inside the callback, because by the time the click returns the form is idle again.
    busyWhileChoosing = form->Command_start()->text() == "Отмена" && !form->Text_cells()->isEnabled() &&
                        !form->Text_font()->isEnabled() && !form->Check_save()->isEnabled() && !form->isEnabled();
  };
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  EXPECT_TRUE(busyWhileChoosing);
  ASSERT_EQ(sink.messages.size(), 1);
  EXPECT_TRUE(sink.messages[0].startsWith("Преобразование завершено.\n\rТаблица скопирована в буфер обмена."));
  ASSERT_EQ(clipboard.tables.size(), 1u);
  // Column A held 1 to 200, one value to a row; in the copied text the last two stand side by
  // side, separated by a tab.
  EXPECT_TRUE(clipboard.Text(0).contains("199\t200"));
  EXPECT_EQ(form->Label_Percent()->text(), "0%");
  ExpectIdle();
}

TEST_F(StartTest, CancelledDialogShowsNothing) {
  files.answer.reset();
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  EXPECT_TRUE(sink.messages.isEmpty());
  EXPECT_TRUE(clipboard.tables.empty());
  ExpectIdle();
}

TEST_F(StartTest, ClosingTheWindowDuringTheRunEndsItQuietly) {
  // A zero timer fires on the next event pass, so the close lands inside the conversion and not
  // while the chooser is being answered. With the form as its context, the timer is dropped if the
  // form goes away.
  files.onOpen = [this] { QTimer::singleShot(0, form.get(), [this] { form->close(); }); };
  form->Text_font()->setText("11");
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  EXPECT_TRUE(sink.messages.isEmpty());
  EXPECT_TRUE(clipboard.tables.empty());
  EXPECT_FALSE(form->isVisible());
  // The file began with 3, so 11 shows that closing saves the settings even when it interrupts a
  // run.
  EXPECT_EQ(settings::ReadIni(settingsPath, "Main_Form", "Main_Form_Text_font", sink), "11");
}

TEST_F(StartTest, ADroppedWorkbookIsConvertedAndTheNextDialogOpensInItsFolder) {
  // The drag events only point to this data, so it must outlive them.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(workbook)});
  const QPoint at = form->rect().center();
  // sendEvent delivers at once, so whether the event was accepted can be read on the next line.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.get(), &drop);
  ASSERT_TRUE(drop.isAccepted());
  // Both copy and move were offered. Answering with copy matters, since a move may lead the source
  // program to remove its file.
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  // The run begins on the next pass of the event loop and ends in it.
  QCoreApplication::processEvents();

  ASSERT_EQ(sink.messages.size(), 1);
  EXPECT_TRUE(sink.messages[0].startsWith("Преобразование завершено.\n\rТаблица скопирована в буфер обмена."));
  ASSERT_EQ(clipboard.tables.size(), 1u);
  EXPECT_TRUE(clipboard.Text(0).contains("199\t200"));
  // The dropped file was used directly, without opening the chooser.
  EXPECT_TRUE(files.requests.empty());
  EXPECT_EQ(form->Label_Percent()->text(), "0%");
  ExpectIdle();

  // The second Start is cancelled in the chooser, since only the request it made is of interest.
  files.answer.reset();
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  ASSERT_EQ(files.requests.size(), 1u);
  EXPECT_EQ(files.requests[0].initialDir, dir.path());
}

TEST_F(StartTest, ClosingTheWindowDropsTheDocumentAFinishedRunKept) {
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  ASSERT_EQ(sink.messages.size(), 1);
  // The table stays pasteable: its document is kept until the next Start or
  // the close.
  EXPECT_EQ(form->Run().Builder().state(), document::DocumentBuilder::State::Building);
  form->close();
  // The Building state seen before the close shows that the close is what dropped the document,
  // and the unchanged message count below shows it did so silently.
  EXPECT_EQ(form->Run().Builder().state(), document::DocumentBuilder::State::Idle);
  EXPECT_EQ(sink.messages.size(), 1);
}

// Files from outside are refused while a run lets events through: the window
// is enabled then and takes clicks (the cancel), but no drop.
TEST_F(StartTest, ADragDuringTheRunsEventPassIsRefused) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dir.filePath("Другая.xlsx"))});
  // The starting values are the failing ones, so the test cannot pass if the timer never fires.
  bool checked = false, entered = true, dropped = true;
  files.onOpen = [&] {
    // Runs in the first event pass of the conversion.
    QTimer::singleShot(0, form.get(), [&] {
      // Shows that the run was under way and the window enabled, so the refusal below is not just
      // that of a disabled widget.
      checked = form->Run().Running() && form->isEnabled();
      const QPoint at = form->rect().center();
      QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(form.get(), &enter);
      entered = enter.isAccepted();
      // Sent although the enter was refused, to check that the drop is turned away on its own
      // account as well.
      QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(form.get(), &drop);
      dropped = drop.isAccepted();
    });
  };
  QTest::mouseClick(form->Command_start(), Qt::LeftButton);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(entered);
  EXPECT_FALSE(dropped);
  // An accepted drop starts its run on a later pass, so this gives a wrongly queued one the chance
  // to show up as a second message or table.
  QCoreApplication::processEvents();
  // The run converted the workbook chosen in the dialog, and only that.
  ASSERT_EQ(sink.messages.size(), 1);
  EXPECT_TRUE(sink.messages[0].startsWith("Преобразование завершено."));
  EXPECT_EQ(workbookDialog.FileName(), workbook);
  ASSERT_EQ(clipboard.tables.size(), 1u);
  ExpectIdle();
}

}  // namespace
}  // namespace tabulon::app
