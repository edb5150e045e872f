/*
 * Checks how description and pattern pairs become Qt name filters, and what the Qt file chooser
 * shows, returns and records. GetOpenFileName gives its answer only once the dialog has closed, so
 * a test first registers a handler with WhenDialogOpens. That handler runs while the call is
 * waiting, looks at the open dialog and then accepts or rejects it. What it saw is copied into
 * locals and compared after the call returns. Where files matter they are made in a temporary
 * folder, so the names on disk are known.
 */
#include "app/qt_file_dialog.h"

#include "support/dialog_watcher.h"
#include "sheets/workbook_formats.h"
#include "support/qt_app.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tabulon::app {
namespace {

// Each pattern matches in any letter case in every chooser (the GTK dialog
// matches as written).
TEST(QtNameFilters, PairsBecomeQtFilters) {
  // Each letter becomes a bracket pair of both its cases, while the dot and the stars stay:
  // "*.xls*" turns into "*.[xX][lL][sS]*".
  EXPECT_EQ(app::QtNameFilters({QStringLiteral("Файлы Microsoft Excel"), QStringLiteral("*.xls*")}),
            QStringList{QStringLiteral("Файлы Microsoft Excel (*.[xX][lL][sS]*)")});
  EXPECT_EQ(app::QtNameFilters({"Книги", "*.xls;*.xlsx", "Все", "*"}),
            (QStringList{"Книги (*.[xX][lL][sS] *.[xX][lL][sS][xX])", "Все (*)"}));
  // A description with no pattern beside it gives no filter.
  EXPECT_EQ(app::QtNameFilters({"Книги"}), QStringList{});
  // One empty pattern empties the whole list: the well-formed pair "Все", "*" is not kept either.
  EXPECT_EQ(app::QtNameFilters({"Книги", "", "Все", "*"}), QStringList{});
  // With no description the pattern stands bare, without the parentheses that would otherwise
  // enclose it.
  EXPECT_EQ(app::QtNameFilters({"", "*.xls"}), QStringList{"*.[xX][lL][sS]"});
  // The workbook table's filter: Qt takes an entry's patterns space-separated.
  EXPECT_EQ(app::QtNameFilters(sheets::WorkbookDialogFilter().split(u'|')),
            (QStringList{"Файлы Microsoft Excel (*.[xX][lL][sS]* *.[xX][lL][tT][xX] *.[xX][lL][tT][mM])",
                         "Таблицы OpenDocument (*.[oO][dD][sS] *.[oO][tT][sS] *.[fF][oO][dD][sS])"}));
}

// A stand-in for the desktop's recently-used list.
struct RecordedRecent final : window::RecentFiles {
  void Add(const QString& path) override { added << path; }
  QStringList added;
};

class QtFileDialogTest : public ::testing::Test {
 protected:
  // Declared before the backend, so the application exists first and is destroyed last.
  support::QtApp qtApp;
  app::QtFileDialogBackend backend;
};

TEST_F(QtFileDialogTest, TypedNameIsReturnedFromTheStartFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The existing file only populates the folder; the name typed below is a different one, so the
  // answer cannot come from a listed entry.
  QFile(dir.filePath("Книга1.XLSX")).open(QIODevice::WriteOnly);
  QString seenDir, seenTitle;
  QStringList seenFilters;
  support::WhenDialogOpens<QFileDialog>([&](QFileDialog& d) {
    seenDir = d.directory().absolutePath();
    seenTitle = d.windowTitle();
    seenFilters = d.nameFilters();
    EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
    // The entries shown by their descriptions, as the desktop's chooser shows
    // them.
    EXPECT_TRUE(d.testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_FALSE(d.filter().testFlag(QDir::CaseSensitive));
    // A name that names no file is accepted as typed.
    d.findChild<QLineEdit*>()->setText(QStringLiteral("новая.xls"));
    // QFileDialog's accept is a protected slot, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(&d, "accept");
  });
  const auto chosen = backend.GetOpenFileName(
      {QStringLiteral("Открыть файл .XLS*"), dir.path(), {QStringLiteral("Файлы Microsoft Excel"), QStringLiteral("*.xls*")}});
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, dir.filePath(QStringLiteral("новая.xls")));
  EXPECT_EQ(seenDir, QDir(dir.path()).absolutePath());
  EXPECT_EQ(seenTitle, QStringLiteral("Открыть файл .XLS*"));
  EXPECT_EQ(seenFilters, QStringList{QStringLiteral("Файлы Microsoft Excel (*.[xX][lL][sS]*)")});
}

// A workbook chosen goes on the recently-used list; a typed name that names
// no file does not, nor does a cancel.
TEST_F(QtFileDialogTest, AChosenWorkbookGoesOnTheRecentList) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QFile(dir.filePath("Опыт.xlsx")).open(QIODevice::WriteOnly));
  RecordedRecent recent;
  app::QtFileDialogBackend withRecent(false, &recent);
  // Both names give an answer, but only the first exists on disk, so only that one may reach the
  // recent list.
  for (const char* typed : {"Опыт.xlsx", "нет такой.xlsx"}) {
    support::WhenDialogOpens<QFileDialog>([&](QFileDialog& d) {
      d.findChild<QLineEdit*>()->setText(QString::fromUtf8(typed));
      QMetaObject::invokeMethod(&d, "accept");
    });
    ASSERT_TRUE(withRecent.GetOpenFileName({QStringLiteral("t"), dir.path(), {"Книги", "*.xlsx"}}).has_value());
  }
  // The third request is cancelled; the list checked below still holds the single path from the
  // first one.
  support::WhenDialogOpens<QFileDialog>([](QFileDialog& d) { d.reject(); });
  EXPECT_FALSE(withRecent.GetOpenFileName({QStringLiteral("t"), dir.path(), {}}).has_value());
  EXPECT_EQ(recent.added, QStringList{dir.filePath("Опыт.xlsx")});
}

TEST_F(QtFileDialogTest, TheFilterIndexChoosesTheEntryShownFirst) {
  const QStringList pairs = {"Файлы Microsoft Excel", "*.xls*", "Таблицы OpenDocument", "*.ods"};
  // The index counts from 1. With two entries, 1 and 2 pick their own entry, while 0 and 7 lie
  // outside the range and fall back to the first.
  struct Case {
    int index;
    const char* shown;
  };
  // The entry as the dialog shows it: its description.
  for (const Case& c : {Case{1, "Файлы Microsoft Excel"}, Case{2, "Таблицы OpenDocument"},
                        Case{7, "Файлы Microsoft Excel"}, Case{0, "Файлы Microsoft Excel"}}) {
    QString selected;
    support::WhenDialogOpens<QFileDialog>([&](QFileDialog& d) {
      selected = d.selectedNameFilter();
      d.reject();
    });
    window::OpenFileRequest request{QStringLiteral("t"), QString(), pairs};
    request.filterIndex = c.index;
    backend.GetOpenFileName(request);
    EXPECT_EQ(selected, QString::fromUtf8(c.shown)) << c.index;
  }
}

// The names the dialog lists in its folder (a name its filter leaves out is
// either not there or shown disabled).
QStringList ListedNames(QFileDialog& dialog) {
  QStringList names;
  // "listView" is the object name Qt's own dialog gives its list widget. If the widget or its
  // model is absent the result is empty, which a caller sees as no names.
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  if (view == nullptr || view->model() == nullptr) return names;
  const QAbstractItemModel& model = *view->model();
  // Rows are counted under the view's root index, which is the folder shown; the model's top level
  // would be the file system's root.
  for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
    const QModelIndex index = model.index(row, 0, view->rootIndex());
    if (model.flags(index).testFlag(Qt::ItemIsEnabled)) names << index.data().toString();
  }
  names.sort();
  return names;
}

TEST_F(QtFileDialogTest, EachWorkbookEntryListsEveryFileOfItsFormatsInAnyLetterCase) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList excel = {"a.xls", "b.XLSX", "c.xlsm", "d.xltx", "e.XLTM", "f.xlsb"};
  const QStringList openDocument = {"g.ods", "h.ots", "i.FODS"};
  // The csv and odt files belong to neither entry, so they must be absent from both lists.
  for (const QString& name : excel + openDocument + QStringList{"j.csv", "k.odt"})
    ASSERT_TRUE(QFile(dir.filePath(name)).open(QIODevice::WriteOnly)) << name.toStdString();
  struct Case {
    int entry;
    QStringList listed;
  };
  for (const Case& c : {Case{1, excel}, Case{2, openDocument}}) {
    QStringList expected = c.listed;
    // ListedNames sorts its result, so the expected names need the same order before the two are
    // compared.
    expected.sort();
    QStringList listed;
    support::WhenDialogOpens<QFileDialog>([&](QFileDialog& d) {
      // The folder is read in the background.
      (void)QTest::qWaitFor([&] { return ListedNames(d) == expected; }, 5000);
      // Read once more after the wait, so that if five seconds run out the failure shows the names
      // that were really listed.
      listed = ListedNames(d);
      d.reject();
    });
    window::OpenFileRequest request{QStringLiteral("t"), dir.path(), sheets::WorkbookDialogFilter().split(u'|')};
    request.filterIndex = c.entry;
    backend.GetOpenFileName(request);
    EXPECT_EQ(listed.join(u' ').toStdString(), expected.join(u' ').toStdString()) << "entry " << c.entry;
  }
}

TEST_F(QtFileDialogTest, RejectIsNothing) {
  support::WhenDialogOpens<QFileDialog>([](QFileDialog& d) { d.reject(); });
  // An empty start folder and an empty filter list are accepted too; the cancel still gives no
  // value.
  EXPECT_FALSE(backend.GetOpenFileName({QStringLiteral("t"), QString(), {}}).has_value());
}

}  // namespace
}  // namespace tabulon::app
