// The table of workbook formats and what is made from it: the open dialog's
// entries, the name of the document beside a workbook, the MIME types, and
// the lists of the desktop entry and the documents that must follow it.
#include "sheets/workbook_formats.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tabulon::sheets {
namespace {

QString ReadSourceFile(const QString& relative) {
  QFile file(QStringLiteral(TABULON_SOURCE_DIR "/") + relative);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// ---- the open dialog ----

TEST(WorkbookDialog, ExcelFirstAndEveryExtensionInItsEntry) {
  // Excel's entry keeps the original "*.xls*" and adds the templates it
  // misses; OpenDocument's lists its three.
  EXPECT_EQ(WorkbookDialogFilter().toStdString(),
            "Файлы Microsoft Excel|*.xls*;*.xltx;*.xltm|Таблицы OpenDocument|*.ods;*.ots;*.fods");
  EXPECT_EQ(WorkbookExtensions(1).join(u' ').toStdString(), ".xls .xlsx .xlsm .xltx .xltm .xlsb");
  EXPECT_EQ(WorkbookExtensions(2).join(u' ').toStdString(), ".ods .ots .fods");
  EXPECT_TRUE(WorkbookExtensions() == WorkbookExtensions(1) + WorkbookExtensions(2));
}

TEST(WorkbookDialog, EveryExtensionOfTheTableFindsItsOwnEntry) {
  for (const WorkbookFormat& format : WorkbookFormats())
    for (const WorkbookExtension& e : format.extensions) {
      const QString name = QStringLiteral("Книга") + e.extension.toString();
      EXPECT_EQ(FilterIndexOf(name), format.dialogEntry) << name.toStdString();
      EXPECT_EQ(FilterIndexOf(name.toUpper()), format.dialogEntry) << name.toUpper().toStdString();
    }
}

struct EntryCase {
  const char* file;
  int entry;
};

class FilterIndexTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(FilterIndexTest, AChosenFileStartsTheNextDialogOnItsEntry) {
  EXPECT_EQ(FilterIndexOf(QString::fromUtf8(GetParam().file)), GetParam().entry);
}

const EntryCase kEntryCases[] = {
    {"Опыт.xls", 1},          {"Книга1.XLSB", 1},     {"Шаблон.xltm", 1},  {"a.xlsx", 1},
    {"/tmp/Архив/Опыт.ods", 2}, {"Шаблон.ots", 2},    {"Плоская.fods", 2}, {"ПЛОСКАЯ.FODS", 2},
    {"a.Ods", 2},
    // A name no entry takes starts on the first.
    {"данные.csv", 1},
};

// "XLSB_entry1": the extension as written, and the entry.
std::string EntryCaseName(const ::testing::TestParamInfo<EntryCase>& info) {
  const std::string file = info.param.file;
  return file.substr(file.rfind('.') + 1) + "_entry" + std::to_string(info.param.entry);
}

INSTANTIATE_TEST_SUITE_P(Extensions, FilterIndexTest, ::testing::ValuesIn(kEntryCases), EntryCaseName);

// ---- the document beside the workbook ----

struct NameCase {
  const char* workbook;
  const char16_t* asked;  // the asked format's extension; null: the name decides
  const char* document;
};

const NameCase kNames[] = {
    // Without a format: every ".xls" becomes ".doc".
    {"Опыт.xls", nullptr, "Опыт.doc"},
    {"Опыт 1.xls", nullptr, "Опыт 1.doc"},
    {"Опыт.xlsx", nullptr, "Опыт.docx"},
    {"Опыт.XLSX", nullptr, "Опыт.docX"},
    {"Опыт.xlsm", nullptr, "Опыт.docm"},
    {"Опыт.xlsb", nullptr, "Опыт.docb"},
    {"итоги.xls.xlsm", nullptr, "итоги.doc.docm"},
    {"a.XlS.xls", nullptr, "a.doc.doc"},
    {"Опыт.ods", nullptr, "Опыт.odt"},
    {"Опыт.ODS", nullptr, "Опыт.odt"},
    {"Шаблон.ots", nullptr, "Шаблон.odt"},
    {"Плоская.fods", nullptr, "Плоская.odt"},
    {"Шаблон.xltx", nullptr, "Шаблон.xltx.doc"},
    // A name with no ".xls" never names the workbook itself.
    {"данные", nullptr, "данные.doc"},
    {"отчёт.doc", nullptr, "отчёт.doc.doc"},
    {"", nullptr, ""},
    // An asked format: the workbook's last extension becomes the format's.
    {"Опыт.xlsx", u".doc", "Опыт.doc"},
    {"Опыт.xls", u".docx", "Опыт.docx"},
    {"Опыт.xlsx", u".odt", "Опыт.odt"},
    {"Опыт.ods", u".docx", "Опыт.docx"},
    {"Книга1.xlsx", u".rtf", "Книга1.rtf"},
    {"Книга1.XLSB", u".html", "Книга1.html"},
    {"Шаблон.XLTM", u".txt", "Шаблон.txt"},
    {"a.xls.ods", u".txt", "a.xls.txt"},
    {"данные", u".txt", "данные.txt"},
    {"отчёт.doc", u".odt", "отчёт.doc.odt"},
    {"", u".docx", ""},
};

TEST(AnyCasePattern, EachLetterInBothCases) {
  EXPECT_EQ(AnyCasePattern(u"*.xls*"), "*.[xX][lL][sS]*");
  EXPECT_EQ(AnyCasePattern(u"*.ODS"), "*.[oO][dD][sS]");
  EXPECT_EQ(AnyCasePattern(u"*.доc"), "*.[дД][оО][cC]");
  EXPECT_EQ(AnyCasePattern(u"*"), "*");
  EXPECT_EQ(AnyCasePattern(u"file?.1"), "[fF][iI][lL][eE]?.1");
  // A bracket of its own is left alone.
  EXPECT_EQ(AnyCasePattern(u"*.[ab]x"), "*.[ab][xX]");
}

TEST(DocumentName, FollowsTheWorkbookAndTheAskedFormat) {
  for (const NameCase& c : kNames) {
    const QString workbook = QString::fromUtf8(c.workbook);
    SCOPED_TRACE(c.workbook);
    const QString name = c.asked ? DocumentName(workbook, QStringView(c.asked)) : DocumentName(workbook);
    EXPECT_EQ(name.toStdString(), c.document);
  }
}

// ---- the fronts' help ----

TEST(WorkbookHelp, OneLinePerDialogEntry) {
  EXPECT_EQ(WorkbookExtensionLines().toStdString(),
            "  Excel         .xls, .xlsx, .xlsm, .xltx, .xltm, .xlsb\n"
            "  OpenDocument  .ods, .ots, .fods\n");
}

// ---- MIME types and the desktop entry ----

TEST(WorkbookMimeTypes, AreTheTypesSharedMimeInfoGivesTheExtensions) {
  QFile globs(QStringLiteral("/usr/share/mime/globs2"));
  if (!globs.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no shared-mime-info (/usr/share/mime/globs2)";
  // "50:application/vnd.ms-excel:*.xls[:flags]"
  QHash<QString, QStringList> typesOfGlob;
  while (!globs.atEnd()) {
    const QStringList fields = QString::fromUtf8(globs.readLine().trimmed()).split(u':');
    if (fields.size() >= 3 && !fields[0].startsWith(u'#')) typesOfGlob[fields[2]] << fields[1];
  }
  for (const WorkbookFormat& format : WorkbookFormats())
    for (const WorkbookExtension& e : format.extensions)
      EXPECT_TRUE(typesOfGlob.value(u'*' + e.extension.toString()).contains(e.mimeType.toString()))
          << e.extension.toString().toStdString() << " is not " << e.mimeType.toString().toStdString();
}

TEST(WorkbookMimeTypes, TheDesktopEntryOffersEveryTypeOfTheTable) {
  const QString entry = ReadSourceFile(QStringLiteral("resources/org.example.Tabulon.desktop"));
  ASSERT_FALSE(entry.isEmpty());
  const QRegularExpressionMatch line =
      QRegularExpression(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption).match(entry);
  ASSERT_TRUE(line.hasMatch());
  EXPECT_EQ(line.captured(1).split(u';', Qt::SkipEmptyParts).join(u' ').toStdString(),
            WorkbookMimeTypes().join(u' ').toStdString());
  EXPECT_TRUE(WorkbookMimeTypes().contains(QStringLiteral("application/vnd.oasis.opendocument.spreadsheet-flat-xml")));
}

// ---- the documents ----

// Lists of extensions in a document's text: runs of extensions (".xlsx",
// not a file name's "Опыт.xlsx") at most a few words apart, cut by a blank
// line or by any other extension (".doc").
QList<QStringList> ExtensionLists(const QString& text) {
  const QStringList table = WorkbookExtensions();
  static const QRegularExpression token(QStringLiteral("(?<![\\p{L}\\p{N}])\\.[a-z]+\\b"));
  QList<QStringList> lists;
  QStringList run;
  qsizetype runEnd = 0;
  for (const QRegularExpressionMatch& m : token.globalMatch(text)) {
    const QString gap = text.mid(runEnd, m.capturedStart() - runEnd);
    if (!run.isEmpty() && (gap.size() > 48 || gap.contains(QStringLiteral("\n\n")))) lists << std::exchange(run, {});
    if (table.contains(m.captured())) {
      run << m.captured();
    } else if (!run.isEmpty()) {
      lists << std::exchange(run, {});
    }
    runEnd = m.capturedEnd();
  }
  if (!run.isEmpty()) lists << run;
  return lists;
}

struct DocumentCase {
  const char* path;  // in the source tree
  const char* name;  // the case's name
};

class DocumentListTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(DocumentListTest, ListsTheTableExtensionsAndNoOther) {
  const QString text = ReadSourceFile(QString::fromUtf8(GetParam().path));
  ASSERT_FALSE(text.isEmpty()) << GetParam().path;
  const QList<QStringList> lists = ExtensionLists(text);
  QStringList found;
  for (const QStringList& list : lists) found << list.join(u' ');
  EXPECT_TRUE(lists.contains(WorkbookExtensions()))
      << "no list of " << WorkbookExtensions().join(u' ').toStdString() << "; lists found: "
      << found.join(QStringLiteral(" | ")).toStdString();
  // No workbook extension the program does not read (.xlt, .xla…).
  static const QRegularExpression workbookLike(QStringLiteral("(?<![\\p{L}\\p{N}])\\.(xl[a-z]*|f?ods|ots)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
  for (const QRegularExpressionMatch& m : workbookLike.globalMatch(text))
    EXPECT_TRUE(WorkbookExtensions().contains(m.captured(), Qt::CaseInsensitive)) << m.captured().toStdString();
}

const DocumentCase kDocuments[] = {
    {"README.md", "Readme"},
    {"resources/man/tabulon.1.in", "ManTabulon"},
    {"resources/man/tabulon-convert.1.in", "ManTabulonConvert"},
    {"resources/man/ru/tabulon.1.in", "ManRuTabulon"},
    {"resources/man/ru/tabulon-convert.1.in", "ManRuTabulonConvert"},
    {"resources/Справка.txt", "WindowHelp"},
    {"resources/org.example.Tabulon.metainfo.xml.in", "AppStream"},
};

INSTANTIATE_TEST_SUITE_P(Documents, DocumentListTest, ::testing::ValuesIn(kDocuments),
                         [](const ::testing::TestParamInfo<DocumentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::sheets
