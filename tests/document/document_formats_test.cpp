// The table of document formats: the name of the document beside a workbook,
// with and without an asked format, and the content each name gets.
#include "document/document_formats.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <optional>

namespace tabulon::document {
namespace {

// One workbook name and what should come of it. The content is compared only in rows that ask for
// no format and give a name: FormatOfName sees just the name and answers Doc for "a.rtf", so the
// row that asks for Rtf could not pass that check.
struct NameCase {
  const char* workbook;
  std::optional<DocumentFormat> asked;  // nothing: the name decides
  const char* document;
  DocumentFormat content;
};

// Where no format is asked, only the letters ".xls" are swapped, in any case, and what follows
// them stays: "Опыт.XLSX" keeps its last X and becomes "Опыт.docX". "Шаблон.xltx" holds no ".xls",
// so ".doc" is added at its end. An asked format replaces a workbook extension only at the end, so
// "a.xls.ods" gives "a.xls.txt", while "отчёт.doc" keeps its own and gains ".odt".
const NameCase kNames[] = {
    // Without a format: every ".xls" becomes ".doc", and the extension that
    // results decides the content.
    {"Опыт.xls", std::nullopt, "Опыт.doc", DocumentFormat::Doc},
    {"Опыт 1.xls", std::nullopt, "Опыт 1.doc", DocumentFormat::Doc},
    {"Опыт.xlsx", std::nullopt, "Опыт.docx", DocumentFormat::Docx},
    {"Опыт.XLSX", std::nullopt, "Опыт.docX", DocumentFormat::Docx},
    {"Опыт.xlsm", std::nullopt, "Опыт.docm", DocumentFormat::Docx},
    {"Опыт.xlsb", std::nullopt, "Опыт.docb", DocumentFormat::Doc},
    {"итоги.xls.xlsm", std::nullopt, "итоги.doc.docm", DocumentFormat::Docx},
    {"a.XlS.xls", std::nullopt, "a.doc.doc", DocumentFormat::Doc},
    {"Опыт.ods", std::nullopt, "Опыт.odt", DocumentFormat::Odt},
    {"Опыт.ODS", std::nullopt, "Опыт.odt", DocumentFormat::Odt},
    {"Шаблон.ots", std::nullopt, "Шаблон.odt", DocumentFormat::Odt},
    {"Плоская.fods", std::nullopt, "Плоская.odt", DocumentFormat::Odt},
    {"Шаблон.xltx", std::nullopt, "Шаблон.xltx.doc", DocumentFormat::Doc},
    // A name with no ".xls" never names the workbook itself.
    {"данные", std::nullopt, "данные.doc", DocumentFormat::Doc},
    {"отчёт.doc", std::nullopt, "отчёт.doc.doc", DocumentFormat::Doc},
    {"", std::nullopt, "", DocumentFormat::Doc},
    // An asked format: the workbook's last extension becomes the format's.
    {"Опыт.xlsx", DocumentFormat::Doc, "Опыт.doc", DocumentFormat::Doc},
    {"Опыт.xls", DocumentFormat::Docx, "Опыт.docx", DocumentFormat::Docx},
    {"Опыт.xlsx", DocumentFormat::Odt, "Опыт.odt", DocumentFormat::Odt},
    {"Опыт.ods", DocumentFormat::Docx, "Опыт.docx", DocumentFormat::Docx},
    {"Книга1.xlsx", DocumentFormat::Rtf, "Книга1.rtf", DocumentFormat::Rtf},
    {"Книга1.XLSB", DocumentFormat::Html, "Книга1.html", DocumentFormat::Html},
    {"Шаблон.XLTM", DocumentFormat::Text, "Шаблон.txt", DocumentFormat::Text},
    {"a.xls.ods", DocumentFormat::Text, "a.xls.txt", DocumentFormat::Text},
    {"данные", DocumentFormat::Text, "данные.txt", DocumentFormat::Text},
    {"отчёт.doc", DocumentFormat::Odt, "отчёт.doc.odt", DocumentFormat::Odt},
    {"", DocumentFormat::Docx, "", DocumentFormat::Docx},
};

TEST(DocumentFormats, NameAndContentFollowTheWorkbookAndTheAskedFormat) {
  for (const NameCase& c : kNames) {
    const QString workbook = QString::fromUtf8(c.workbook);
    SCOPED_TRACE(c.workbook);
    const QString name = c.asked ? DocumentName(workbook, *c.asked) : DocumentName(workbook);
    EXPECT_EQ(name, QString::fromUtf8(c.document));
    if (!c.asked && !name.isEmpty()) {
      EXPECT_EQ(FormatOfName(name), c.content);
    }
  }
}

// The last extension decides, whatever its case, and Doc is the answer for the names that match
// neither Docx nor Odt, such as "a.docx.bak". "docx" has no dot and ".docx" has nothing before it,
// so neither counts as having the extension.
TEST(DocumentFormats, ContentOfAName) {
  const std::pair<const char*, DocumentFormat> cases[] = {
      {"a.docx", DocumentFormat::Docx}, {"a.DOCX", DocumentFormat::Docx}, {"a.docm", DocumentFormat::Docx},
      {"a.odt", DocumentFormat::Odt},   {"a.OdT", DocumentFormat::Odt},   {"a.doc", DocumentFormat::Doc},
      {"a.docb", DocumentFormat::Doc},  {"a.rtf", DocumentFormat::Doc},   {"docx", DocumentFormat::Doc},
      {".docx", DocumentFormat::Doc},   {"a.docx.bak", DocumentFormat::Doc},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(FormatOfName(QString::fromUtf8(name)), format) << name;
}

TEST(DocumentFormats, EveryFormatHasItsWordExtensionAndWriter) {
  for (const DocumentFormatInfo& f : DocumentFormats()) {
    SCOPED_TRACE(f.word.toString().toStdString());
    EXPECT_EQ(FormatNamed(f.word), f.format);
    // Compares addresses: FormatInfo must hand out the table's own entry, not a copy with equal
    // fields.
    EXPECT_EQ(&FormatInfo(f.format), &f);
    // The word doubles as the extension, as "txt" and ".txt" do, so the two must change together.
    EXPECT_EQ(f.extension, u'.' + f.word.toString());
    EXPECT_FALSE(f.description.isEmpty());
    EXPECT_NE(f.save, nullptr);
    // What may go to standard output has its bytes.
    EXPECT_EQ(f.toStandardOutput, f.bytes != nullptr);
  }
  // Pins the order of the table as well as its words, so adding or moving a format changes this
  // string.
  EXPECT_EQ(FormatWords(u"|"), "doc|docx|odt|rtf|html|txt");
  EXPECT_FALSE(FormatNamed(u"pdf"));
  // Words must match in exact case, unlike the extension of "a.DOCX" above.
  EXPECT_FALSE(FormatNamed(u"DOC"));
}

}  // namespace
}  // namespace tabulon::document
