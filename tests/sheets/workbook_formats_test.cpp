// The table of workbook formats and what is made from it: the open dialog's
// entries, the name of the document beside a workbook, the help's lists.
#include "sheets/workbook_formats.h"

#include <gtest/gtest.h>

#include <string>

namespace tabulon::sheets {
namespace {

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

}  // namespace
}  // namespace tabulon::sheets
