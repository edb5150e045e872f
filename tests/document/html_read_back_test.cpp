// The clipboard's HTML read back as its users read it: by LibreOffice's HTML
// import (headless, in a profile of its own, converted to flat OpenDocument)
// and by a browser (headless Chromium, each cell's rendered text). HTML
// collapses white space, so every blank of a cell must come back: the header
// " 1", a cell of one blank, blanks around a line break, runs of blanks. And
// printed by the browser, a long table with its header row repeated (its
// <thead>) shows that row at the top of every page.
#include "document/clipboard/writer.h"
#include "document_fixtures.h"
#include "fodt_reader.h"
#include "support/libreoffice.h"
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <vector>

namespace tabulon::support {
namespace {

// The value cells, one per data row, each a way blanks can stand.
const std::vector<QString>& Values() {
  static const std::vector<QString> values = {
      QStringLiteral(" "),
      QStringLiteral("   "),
      QStringLiteral("  padded  "),
      QStringLiteral("a b"),
      QStringLiteral("a  b"),
      QStringLiteral("a   b c"),
      QStringLiteral(" 1"),
      QStringLiteral("7 "),
      QStringLiteral(" x\n y "),
      QStringLiteral("x \ny"),
      QStringLiteral("x\n\ny"),
      QStringLiteral("&  <"),
      QString::fromUtf16(u"\U0001F600 "),
      QStringLiteral(" Привет,  мир "),
      QStringLiteral("1.5"),
      QString(),
  };
  return values;
}

TablePlan Plan() {
  TablePlan plan;
  plan.dataRows = static_cast<int>(Values().size());
  plan.columns = 2;
  plan.fontSize = 10.5f;
  plan.value = [](int row, int) { return Values()[static_cast<size_t>(row - 2)]; };
  return plan;
}

// What a reader should show of the text of (row, column): line breaks as
// '\n', every blank kept.
QString ReaderText(const TablePlan& plan, int row, int column) { return Shown(ExpectedText(plan, row, column), u'\n'); }

// The no-break spaces the HTML holds read as the blanks they stand for.
QString Blanks(QString text) { return text.replace(QChar(0x00A0), QChar(u' ')); }

class HtmlReadBack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    document::DocumentBuilder builder;
    BuildLikeRun(builder, plan_);
    html_ = builder.Payload().html;
    path_ = dir_.filePath(QStringLiteral("table.html"));
    WriteFile(path_, html_);
  }

  const TablePlan plan_ = Plan();
  QTemporaryDir dir_;
  QByteArray html_;
  QString path_;
};

TEST_F(HtmlReadBack, LibreOfficeKeepsEveryBlank) {
  if (LibreOfficeProgram().isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  ASSERT_TRUE(Ran(RunLibreOffice(dir_.filePath(QStringLiteral("profile")),
                                 {QStringLiteral("--infilter=HTML (StarWriter)"), QStringLiteral("--convert-to"),
                                  QStringLiteral("fodt"), QStringLiteral("--outdir"), dir_.filePath(QStringLiteral("out")),
                                  path_})));
  const Odt odt = ReadFodt(dir_.filePath(QStringLiteral("out/table.fodt")));
  ASSERT_TRUE(odt.ok);
  ASSERT_EQ(odt.tables.size(), 1u);
  const OdtTable& table = odt.tables[0];
  ASSERT_EQ(int(table.rows.size()), plan_.dataRows + 1);
  for (int r = 1; r <= plan_.dataRows + 1; ++r) {
    ASSERT_EQ(int(table.rows[size_t(r - 1)].cells.size()), plan_.columns) << r;
    for (int c = 1; c <= plan_.columns; ++c) {
      const OdtCell& cell = table.rows[size_t(r - 1)].cells[size_t(c - 1)];
      EXPECT_EQ(Blanks(cell.text), ReaderText(plan_, r, c)) << r << "," << c;
      // The blanks keep the table's font and size, so that a row of small
      // type is not made taller by blanks in the default font.
      for (qsizetype i = 0; i < cell.fonts.size(); ++i) {
        EXPECT_EQ(cell.fonts[i], QStringLiteral("Times New Roman")) << r << "," << c << " chunk " << i;
        EXPECT_EQ(cell.sizes[i], QStringLiteral("10.5pt")) << r << "," << c << " chunk " << i;
      }
    }
  }
}

// Headless Chromium, or empty when it is not installed.
QString Browser() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    const QString browser = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!browser.isEmpty()) return browser;
  }
  return {};
}

// The arguments every run of it takes: headless, nothing fetched, a profile
// of its own in `dir`.
QStringList BrowserArguments(const QTemporaryDir& dir) {
  QStringList args = {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                      QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                      QStringLiteral("--disable-sync"),
                      QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("browser-profile"))};
  // Chromium refuses to run as root inside its sandbox.
  if (geteuid() == 0) args << QStringLiteral("--no-sandbox");
  return args;
}

TEST_F(HtmlReadBack, ABrowserShowsEveryBlank) {
  const QString browser = Browser();
  if (browser.isEmpty()) GTEST_SKIP() << "Chromium is not installed";
  // The page is the HTML as written, followed by a script that lists each
  // cell's rendered text (innerText, white space as the browser shows it),
  // non-ASCII escaped, in a <pre> that --dump-dom then prints.
  const QByteArray script =
      "<script>(function () {"
      "  var cells = Array.prototype.map.call(document.querySelectorAll('td'), function (td) { return td.innerText; });"
      "  var pre = document.createElement('pre'); pre.id = 'cells';"
      "  pre.textContent = JSON.stringify(cells).replace(/[\\u0080-\\uffff]/g, function (c) {"
      "    return '\\\\u' + ('000' + c.charCodeAt(0).toString(16)).slice(-4); });"
      "  document.body.appendChild(pre);"
      "})();</script>\n";
  const QString page = dir_.filePath(QStringLiteral("page.html"));
  WriteFile(page, html_ + script);
  QStringList args = BrowserArguments(dir_);
  args << QStringLiteral("--dump-dom") << QStringLiteral("file://") + page;
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(browser, args);
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString dom = QString::fromUtf8(p.readAllStandardOutput());
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<pre id=\"cells\">(.*)</pre>")).match(dom);
  ASSERT_TRUE(m.hasMatch()) << QString::fromUtf8(p.readAllStandardError()).toStdString();
  QString json = m.captured(1);
  json.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  json.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  const QJsonArray cells = QJsonDocument::fromJson(json.toUtf8()).array();
  ASSERT_EQ(cells.size(), (plan_.dataRows + 1) * plan_.columns) << json.toStdString();
  for (int r = 1; r <= plan_.dataRows + 1; ++r) {
    for (int c = 1; c <= plan_.columns; ++c) {
      const QString shown = cells[(r - 1) * plan_.columns + (c - 1)].toString();
      EXPECT_EQ(Blanks(shown), ReaderText(plan_, r, c)) << r << "," << c;
    }
  }
}

// 10,000 values printed by the browser: with the header row repeated, each
// page's first line (after the caption on the first) is the header's " 1" …
// " 20"; without it, only the first page's.
class HtmlPrinted : public ::testing::TestWithParam<bool> {};

TEST_P(HtmlPrinted, TheHeadIsOnEveryPageOnlyWhenRepeated) {
  const bool repeat = GetParam();
  const QString browser = Browser();
  if (browser.isEmpty()) GTEST_SKIP() << "Chromium is not installed";
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  const TablePlan plan = TenThousandValues(QStringLiteral("Таблица А.3 – Опыт"), repeat);
  document::DocumentBuilder builder;
  BuildLikeRun(builder, plan);
  QTemporaryDir dir;
  const QString page = dir.filePath(QStringLiteral("table.html"));
  const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
  WriteFile(page, builder.Payload().html);
  QStringList args = BrowserArguments(dir);
  args << QStringLiteral("--no-pdf-header-footer") << QStringLiteral("--print-to-pdf=") + pdf << QStringLiteral("file://") + page;
  QProcess p;
  p.start(browser, args);
  ASSERT_TRUE(p.waitForFinished(120000));
  const QStringList pages = LaidOutPages(pdf);
  ASSERT_GE(pages.size(), 4) << QString::fromUtf8(p.readAllStandardError()).toStdString();
  int headed = 0;
  ASSERT_NO_FATAL_FAILURE(CountHeadedPages(pages, plan.caption, headed));
  EXPECT_EQ(headed, repeat ? pages.size() : 1);
}

INSTANTIATE_TEST_SUITE_P(Head, HtmlPrinted, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Repeated" : "Once"; });

}  // namespace
}  // namespace tabulon::support
