// The table of document formats: the content each name gets (the name beside
// a workbook is the workbook table's, tests/sheets/workbook_formats_test.cpp).
#include "document/document_formats.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <utility>

namespace tabulon::document {
namespace {

TEST(DocumentFormats, ContentOfAName) {
  const std::pair<const char*, DocumentFormat> cases[] = {
      {"a.docx", DocumentFormat::Docx}, {"a.DOCX", DocumentFormat::Docx}, {"a.docm", DocumentFormat::Docx},
      {"a.odt", DocumentFormat::Odt},   {"a.OdT", DocumentFormat::Odt},   {"a.doc", DocumentFormat::Doc},
      {"a.docb", DocumentFormat::Doc},  {"a.rtf", DocumentFormat::Doc},   {"docx", DocumentFormat::Doc},
      {".docx", DocumentFormat::Doc},   {"a.docx.bak", DocumentFormat::Doc},
      // Names the workbook's rule makes: the rest of ".XLSX" keeps its case,
      // only the last extension counts.
      {"Опыт.docX", DocumentFormat::Docx}, {"итоги.doc.docm", DocumentFormat::Docx},
      {"Шаблон.xltx.doc", DocumentFormat::Doc},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(FormatOfName(QString::fromUtf8(name)), format) << name;
}

TEST(DocumentFormats, EveryFormatHasItsWordExtensionAndWriter) {
  for (const DocumentFormatInfo& f : DocumentFormats()) {
    SCOPED_TRACE(f.word.toString().toStdString());
    EXPECT_EQ(FormatNamed(f.word), f.format);
    EXPECT_EQ(&FormatInfo(f.format), &f);
    EXPECT_EQ(f.extension, u'.' + f.word.toString());
    EXPECT_FALSE(f.description.isEmpty());
    EXPECT_NE(f.save, nullptr);
    // What may go to standard output has its bytes.
    EXPECT_EQ(f.toStandardOutput, f.bytes != nullptr);
  }
  EXPECT_EQ(FormatWords(u"|"), "doc|docx|odt|rtf|html|txt|tex");
  EXPECT_FALSE(FormatNamed(u"pdf"));
  EXPECT_FALSE(FormatNamed(u"DOC"));
}

}  // namespace
}  // namespace tabulon::document
