// The message box's text and the clipboard's data, as the Qt platform pieces
// make them.
#include "app/qt_platform.h"

#include "document/document_fixtures.h"
#include "support/qstring_print.h"
#include "support/qt_app.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::app {
namespace {

using document::ClipboardForm;
using document::TableForms;

TEST(Messages, EveryLineBreakShowsAsOne) {
  EXPECT_EQ(app::MessageForDisplay("Преобразование завершено.\n\rТаблица скопирована в буфер обмена.\n\rВставьте"),
            "Преобразование завершено.\nТаблица скопирована в буфер обмена.\nВставьте");
}

// The forms of a small table, as a copy hands them to the clipboard.
struct Table {
  Table() {
    support::TablePlan plan;
    plan.value = [](int row, int column) { return row == 2 && column == 2 ? QStringLiteral("Ж№") : QStringLiteral("1.5"); };
    support::BuildLikeRun(builder, plan);
    builder.CopyDocument(copy);
    forms = copy.tables.at(0);
  }
  document::DocumentBuilder builder;
  support::RecordingClipboard copy;
  std::shared_ptr<TableForms> forms;
};

// Every flavour in its order, each answered with its form, made only when
// asked; the text also as a string, the HTML as the page it is.
TEST(Clipboard, TableOffersEveryFlavourMadeWhenAsked) {
  Table t;
  TableMimeData data(t.forms);
  QStringList expected;
  for (const document::ClipboardFlavour& f : document::ClipboardFlavours()) expected << QString::fromLatin1(f.mime);
  EXPECT_EQ(data.formats(), expected);
  for (const document::ClipboardFlavour& f : document::ClipboardFlavours()) {
    EXPECT_TRUE(data.hasFormat(QString::fromLatin1(f.mime))) << f.mime;
    EXPECT_FALSE(t.forms->Made(f.form)) << f.mime;
  }
  EXPECT_FALSE(data.hasFormat(QStringLiteral("text/uri-list")));

  const document::ClipboardPayload whole = t.builder.Payload();
  EXPECT_EQ(data.data(QStringLiteral("text/rtf")), whole.rtf);
  EXPECT_FALSE(t.forms->Made(ClipboardForm::Html));
  EXPECT_EQ(data.data(QStringLiteral("text/richtext")), whole.rtf);
  EXPECT_EQ(data.data(QStringLiteral("text/html")), whole.html);
  EXPECT_EQ(data.html(), QString::fromUtf8(whole.html));
  EXPECT_EQ(data.text(), whole.text);
  EXPECT_EQ(data.data(QStringLiteral("text/plain;charset=utf-8")), whole.text.toUtf8());
  EXPECT_EQ(data.data(QString::fromLatin1(document::kObjectDescriptorMime)), document::ObjectDescriptorBytes());
  EXPECT_TRUE(data.data(QString::fromLatin1(document::kOfficePackageMime)).startsWith("PK\x03\x04"));
}

TEST(Clipboard, ADroppedTableOffersNothing) {
  Table t;
  TableMimeData data(t.forms);
  EXPECT_FALSE(data.data(QStringLiteral("text/plain")).isEmpty());
  t.builder.ShutDown(true);
  EXPECT_TRUE(data.formats().isEmpty());
  EXPECT_FALSE(data.hasFormat(QStringLiteral("text/plain")));
  EXPECT_TRUE(data.data(QStringLiteral("text/plain")).isEmpty());
  EXPECT_TRUE(data.data(QStringLiteral("text/rtf")).isEmpty());
}

// The system clipboard (offscreen here: a platform that keeps the data
// itself and gives it back) holds the table until its run is dropped, then
// gives it up.
TEST(Clipboard, SystemClipboardHoldsTheTableUntilItIsDropped) {
  support::EnsureQtApp();
  QClipboard* board = QGuiApplication::clipboard();
  Table t;
  SystemClipboard system;
  t.builder.CopyDocument(system);
  const QMimeData* held = board->mimeData(QClipboard::Clipboard);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(ClipboardHolds(held));
  EXPECT_TRUE(held->hasFormat(QString::fromLatin1(document::kOfficePackageMime)));
  EXPECT_EQ(held->text(), t.builder.Payload().text);

  QMimeData other;
  EXPECT_FALSE(ClipboardHolds(&other));

  t.builder.ShutDown(true);
  const QMimeData* after = board->mimeData(QClipboard::Clipboard);
  EXPECT_TRUE(after == nullptr || after->formats().isEmpty());
}

// A table that another program took the clipboard from is not given up on
// its drop: the other program's data stays.
TEST(Clipboard, ADropLeavesAnotherProgramsData) {
  support::EnsureQtApp();
  QClipboard* board = QGuiApplication::clipboard();
  Table t;
  SystemClipboard system;
  t.builder.CopyDocument(system);
  board->setText(QStringLiteral("чужое"));
  t.builder.ShutDown(true);
  EXPECT_EQ(board->text(), QStringLiteral("чужое"));
  board->clear();
}

}  // namespace
}  // namespace tabulon::app
