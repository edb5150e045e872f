// The caption a request asks for: its fields filled from the workbook's name
// and its place on the command line, and, with the repeated header row,
// handed to the document; a caption past its budget once filled fails at the
// table's step.
#include "conversion/conversion.h"
#include "conversion/steps.h"
#include "document/document_model.h"
#include "sheets/xlsx_builder.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <ostream>

namespace tabulon::conversion {
namespace {

struct CaptionCase {
  const char* name;
  const char16_t* pattern;
  const char16_t* workbook;
  int number;
  const char16_t* caption;
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

const CaptionCase kCaptionCases[] = {
    {"appendix", u"Таблица А.{n} – {name}", u"/данные/Опыт 1.xls", 2, u"Таблица А.2 – Опыт 1"},
    {"last_extension_only", u"{name}", u"/d/серия.v2.xlsx", 1, u"серия.v2"},
    {"no_extension", u"{name}", u"/d/Серия", 1, u"Серия"},
    {"a_leading_dot_is_no_extension", u"{name}", u"/d/.скрытая", 1, u".скрытая"},
    {"every_field_each_time", u"{n}{name}{n}{name}", u"a.ods", 12, u"12a12a"},
    // Filled once, left to right: braces in the name stay.
    {"braces_in_the_name_stay", u"{name} {n}", u"/d/{n} и {name}.xlsx", 3, u"{n} и {name} 3"},
    {"other_braces_stay", u"{N} {names} {n {} {{n}}", u"/d/a.xlsx", 5, u"{N} {names} {n {} {5}"},
    {"no_field", u"Таблица 1 — «серия»", u"/d/a.xlsx", 4, u"Таблица 1 — «серия»"},
};

class CaptionTexts : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTexts, FillTheWorkbooksNameAndNumber) {
  const CaptionCase& c = GetParam();
  EXPECT_EQ(CaptionText(QString::fromUtf16(c.pattern), QString::fromUtf16(c.workbook), c.number), QString::fromUtf16(c.caption));
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptionTexts, ::testing::ValuesIn(kCaptionCases),
                         [](const ::testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

class NoEvents final : public EventPass {
 public:
  void ProcessPendingEvents() override {}
};

class ConversionCaption : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    request_.cellsText = QStringLiteral("20");
    request_.fontText = QStringLiteral("3");
  }
  // A workbook of two values named `name`, converted; the messages of a
  // failure go to sink_.
  bool Run(const QString& name) {
    const QString book = QDir(dir_.path()).filePath(name);
    if (!support::WriteZip(book.toStdString(), support::XlsxPackage(support::SheetXml(
                                                    "<row r=\"1\"><c r=\"A1\"><v>1.5</v></c></row>"
                                                    "<row r=\"2\"><c r=\"A2\"><v>3</v></c></row>"))))
      return false;
    builder_.ShutDown(true);
    source_.ShutDown();
    NamedWorkbook workbook(book);
    NoEvents events;
    const StopRequests stop;
    const Ports ports{builder_, source_, workbook, events, stop, nullptr, nullptr, nullptr};
    return common::TrapCompleted(sink_, kStartLabel, [&](common::Steps& at) {
      Convert(request_, ports, QLocale(QLocale::Russian, QLocale::Russia), at);
    });
  }

  QTemporaryDir dir_;
  Request request_;
  document::DocumentBuilder builder_;
  sheets::SpreadsheetSource source_{QLocale(QLocale::Russian, QLocale::Russia)};
  support::RecordingSink sink_;
};

TEST_F(ConversionCaption, TheRequestsCaptionAndHeaderReachTheDocument) {
  ASSERT_TRUE(Run(QStringLiteral("Опыт 1.xlsx")));
  EXPECT_TRUE(builder_.model()->caption().isEmpty());  // the window's request: neither
  EXPECT_FALSE(builder_.model()->repeatHeader());
  request_.caption = QStringLiteral("Таблица А.{n} – {name}");
  request_.workbookNumber = 3;
  request_.repeatHeader = true;
  ASSERT_TRUE(Run(QStringLiteral("Опыт 1.xlsx")));
  EXPECT_EQ(builder_.model()->caption(), QStringLiteral("Таблица А.3 – Опыт 1"));
  EXPECT_TRUE(builder_.model()->repeatHeader());
}

TEST_F(ConversionCaption, ACaptionPastItsBudgetOnceFilledFailsAtTheTablesStep) {
  // Within the budget as given (1,996 characters); the name makes it 2,011.
  request_.caption = QString(document::DocumentModel::kMaxCaption - 10, u'x') + QStringLiteral("{name}");
  ASSERT_TRUE(Run(QStringLiteral("Опыт 1.xlsx")));
  ASSERT_FALSE(Run(QStringLiteral("Опыт с длинным именем.xlsx")));
  ASSERT_EQ(sink_.messages.size(), 1);
  EXPECT_EQ(sink_.messages[0], QStringLiteral("Ошибка функции Command_start_Click №4608, 'Подпись таблицы длиннее "
                                              "2 000 знаков (2 011)', строка 68"));
}

}  // namespace
}  // namespace tabulon::conversion
