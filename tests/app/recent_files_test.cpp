// The desktop's recently-used list: entries added and refreshed, the list
// kept within its bounds, written atomically, and a list that cannot be read
// left as it was. Read back with GLib's own reader, as GTK reads it.
#include "app/xbel_recent_files.h"

#include "support/qstring_print.h"
#include "support/text_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <glib.h>
#include <gtest/gtest.h>

namespace tabulon::app {
namespace {

// Loads a list from disk and owns the GLib object until it goes out of scope. It is a snapshot:
// entries added later need a new Read.
struct Read {
  GBookmarkFile* file = g_bookmark_file_new();
  // The error detail is dropped; a list that is missing or malformed just leaves loaded false.
  explicit Read(const QString& path) { loaded = g_bookmark_file_load_from_file(file, QFile::encodeName(path), nullptr); }
  ~Read() { g_bookmark_file_free(file); }
  int Size() const { return g_bookmark_file_get_size(file); }
  bool Has(const QString& path) const { return g_bookmark_file_has_item(file, Uri(path).constData()); }
  // GLib looks entries up by their exact URI text, so the path must be encoded as it is in the
  // list: the space in "Опыт 1.xlsx" becomes %20 and the Cyrillic letters become percent-encoded
  // UTF-8.
  static QByteArray Uri(const QString& path) { return QUrl::fromLocalFile(path).toEncoded(); }
  bool loaded = false;
};

class RecentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The share folder is not created here, so a test that does not make it itself also checks
    // that Add does.
    list = dir.filePath("share/recently-used.xbel");
  }
  QString Book(const QString& name) {
    const QString path = dir.filePath(name);
    // The file is empty, so the types expected below can come only from its name.
    support::WriteFile(path, "");
    return path;
  }
  QTemporaryDir dir;
  QString list;
};

TEST_F(RecentFilesTest, AChosenWorkbookIsAddedWithItsTypeAndProgram) {
  XbelRecentFiles recent(list, QStringLiteral("tabulon"), QStringLiteral("tabulon %u"));
  const QString book = Book("Опыт 1.xlsx");
  recent.Add(book);
  Read read(list);
  ASSERT_TRUE(read.loaded);
  EXPECT_EQ(read.Size(), 1);
  ASSERT_TRUE(read.Has(book));
  const QByteArray uri = Read::Uri(book);
  // GLib returns a newly allocated string, which the caller must free.
  gchar* mime = g_bookmark_file_get_mime_type(read.file, uri.constData(), nullptr);
  EXPECT_STREQ(mime, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  g_free(mime);
  EXPECT_TRUE(g_bookmark_file_has_application(read.file, uri.constData(), "tabulon", nullptr));
  // The list was replaced whole: nothing else left in its folder.
  EXPECT_EQ(QDir(dir.filePath("share")).entryList(QDir::Files | QDir::Hidden), QStringList{"recently-used.xbel"});

  // Chosen again: the same entry, used twice.
  recent.Add(book);
  // The first Read was loaded before the second Add and would still show a count of 1.
  Read again(list);
  EXPECT_EQ(again.Size(), 1);
  guint count = 0;
  gchar* exec = nullptr;
  ASSERT_TRUE(g_bookmark_file_get_application_info(again.file, uri.constData(), "tabulon", &exec, &count, nullptr,
                                                   nullptr));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(QByteArray(exec), "tabulon " + uri);  // GLib gives the command line for the entry
  g_free(exec);
}

TEST_F(RecentFilesTest, OtherProgramsEntriesStay) {
  // A list as GTK leaves it, with an entry of another program.
  const QString other = Book("Письмо.odt");
  {
    GBookmarkFile* file = g_bookmark_file_new();
    const QByteArray uri = Read::Uri(other);
    // Setting a property on a URI that is not in the list yet adds the entry, so no separate step
    // is needed to create it.
    g_bookmark_file_set_mime_type(file, uri.constData(), "application/vnd.oasis.opendocument.text");
    g_bookmark_file_add_application(file, uri.constData(), "LibreOffice", "soffice %u");
    // GLib writes the file but does not make its folder, so that must exist first.
    QDir().mkpath(dir.filePath("share"));
    ASSERT_TRUE(g_bookmark_file_to_file(file, QFile::encodeName(list), nullptr));
    g_bookmark_file_free(file);
  }
  // A new object that has never seen the list has to take the other program's entry from the file.
  XbelRecentFiles(list, "tabulon", "tabulon %u").Add(Book("Опыт.ods"));
  Read read(list);
  EXPECT_EQ(read.Size(), 2);
  EXPECT_TRUE(read.Has(other));
  EXPECT_TRUE(read.Has(dir.filePath("Опыт.ods")));
  gchar* mime = g_bookmark_file_get_mime_type(read.file, Read::Uri(dir.filePath("Опыт.ods")).constData(), nullptr);
  EXPECT_STREQ(mime, "application/vnd.oasis.opendocument.spreadsheet");
  g_free(mime);
}

// A list already at its bound drops the entries used longest ago.
TEST_F(RecentFilesTest, TheListKeepsItsBound) {
  {
    GBookmarkFile* file = g_bookmark_file_new();
    // Starts 20 entries above the bound, so a single Add has to drop more than one.
    for (int i = 0; i < XbelRecentFiles::kMaxEntries + 20; ++i) {
      const QByteArray uri = "file:///old/" + QByteArray::number(i) + ".txt";
      g_bookmark_file_set_mime_type(file, uri.constData(), "text/plain");
      g_bookmark_file_add_application(file, uri.constData(), "editor", "editor %u");
      // The times rise by a second with each entry, which makes entry 0 the one used longest ago.
      GDateTime* when = g_date_time_new_from_unix_utc(1'000'000 + i);
      g_bookmark_file_set_visited_date_time(file, uri.constData(), when);
      g_date_time_unref(when);
    }
    QDir().mkpath(dir.filePath("share"));
    ASSERT_TRUE(g_bookmark_file_to_file(file, QFile::encodeName(list), nullptr));
    g_bookmark_file_free(file);
  }
  const QString book = Book("Опыт.xls");
  XbelRecentFiles(list, "tabulon", "tabulon %u").Add(book);
  Read read(list);
  // With a bound of 500 there are 520 old entries and the new one, 521 in all. The 21 oldest go,
  // numbers 0 to 20, and 21 to 519 stay beside the new one: 499 + 1 = 500.
  EXPECT_EQ(read.Size(), XbelRecentFiles::kMaxEntries);
  EXPECT_TRUE(read.Has(book));
  EXPECT_FALSE(g_bookmark_file_has_item(read.file, "file:///old/0.txt"));
  EXPECT_FALSE(g_bookmark_file_has_item(read.file, "file:///old/20.txt"));
  EXPECT_TRUE(g_bookmark_file_has_item(read.file, "file:///old/21.txt"));
  EXPECT_TRUE(g_bookmark_file_has_item(read.file, "file:///old/519.txt"));
}

// A list that is not one, or too large to read, is not replaced.
TEST_F(RecentFilesTest, AListThatCannotBeReadIsLeftAlone) {
  QDir().mkpath(dir.filePath("share"));
  // The first content breaks off inside a tag; the second is one byte over the size limit.
  for (const QByteArray& content : {QByteArray("<xbel version=\"1.0\"><bookmark href="),
                                    QByteArray(XbelRecentFiles::kMaxFileBytes + 1, ' ')}) {
    support::WriteFile(list, content);
    XbelRecentFiles(list, "tabulon", "tabulon %u").Add(Book("Опыт.xlsx"));
    QFile after(list);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even rewriting the list as an empty but valid one would fail.
    EXPECT_EQ(after.readAll(), content);
  }
}

TEST(WorkbookMimeType, FromTheWorkbookTable) {
  // The extension is matched in any letter case: "XLS" finds the type of xls.
  EXPECT_EQ(WorkbookMimeTypeOf("/a/Опыт.XLS"), "application/vnd.ms-excel");
  EXPECT_EQ(WorkbookMimeTypeOf("/a/b.fods"), "application/vnd.oasis.opendocument.spreadsheet-flat-xml");
  EXPECT_EQ(WorkbookMimeTypeOf("/a/b.xlsb"), "application/vnd.ms-excel.sheet.binary.macroEnabled.12");
  // An extension outside the workbook table gets the general binary type.
  EXPECT_EQ(WorkbookMimeTypeOf("/a/b.csv"), "application/octet-stream");
}

}  // namespace
}  // namespace tabulon::app
