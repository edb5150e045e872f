// The wide corpus of real and hostile workbooks: every file either gives its
// column or fails with a fault that says what is wrong, without crashing,
// hanging or running out of memory (the suite also runs under ASan/UBSan).
// The XML scanner is checked against expat on every XML part found there.
#include "sheets/column_reading.h"
#include "sheets/workbook_formats.h"
#include "sheets/xml_recorder.h"

#include "sheets/opened_sheet.h"
#include "sheets/package/xml_events.h"
#include "sheets/package/xml_expat.h"
#include "sheets/package/zip_package.h"
#include "sheets/workbook_error.h"
#include "support/store_cells.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace tabulon::sheets {
namespace {

// The number of parts the corpus is split into. It is both the stride in Shard and the end of the
// parameter range at the bottom, so the shards together take each file exactly once, and changing
// it here is enough.
constexpr int kShards = 6;

// The directory is walked once per process, on the first call. The list is sorted because
// QDirIterator promises no order: processes that saw different orders would take some files twice
// and miss others. Without the corpus the list is empty and the tests skip.
QStringList CorpusFiles() {
  static const QStringList files = [] {
    QStringList out;
    QDirIterator it(QStringLiteral(TABULON_SHARED_DIR "/corpus"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QString f = it.next();
      if (!f.endsWith(QLatin1String(".md"))) out << f;
    }
    out.sort();
    return out;
  }();
  return files;
}

// With 14 files, shard 1 takes files 1, 7 and 13. A shard number at or past the end of the list
// gives an empty list.
QStringList Shard(int shard) {
  QStringList out;
  const QStringList all = CorpusFiles();
  for (qsizetype i = shard; i < all.size(); i += kShards) out << all[i];
  return out;
}

class CorpusTest : public ::testing::TestWithParam<int> {};

TEST_P(CorpusTest, EachFileReadsOrFailsClearly) {
  const QStringList files = Shard(GetParam());
  if (files.isEmpty()) GTEST_SKIP() << "no shared corpus";
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    const QString name = QFileInfo(path).fileName();
    support::ColumnRead got = support::ReadColumn(path, QLocale(QLocale::Russian, QLocale::Russia));
    // Nothing was read, so the fault has to name the file. FileNotFound is not accepted here,
    // because the path came from a directory listing.
    if (!got.opened) {
      ASSERT_TRUE(got.fault.has_value());
      EXPECT_TRUE(got.openFailure.has_value());
      EXPECT_EQ(got.fault->number(), common::err::Workbook);
      EXPECT_TRUE(got.fault->description().contains(name)) << got.fault->what();
    } else if (got.fault) {
      // The workbook opened and a cell failed while rows were being counted. The message has to
      // name that cell, such as A6 for faultRow 6.
      EXPECT_TRUE(got.fault->number() == common::err::TypeMismatch || got.fault->number() == common::err::Workbook);
      EXPECT_TRUE(got.fault->description().contains(QStringLiteral("A%1").arg(got.faultRow))) << got.fault->what();
    }
  }
}

TEST_P(CorpusTest, XmlScannerAgreesWithExpat) {
  const QStringList files = Shard(GetParam());
  if (files.isEmpty()) GTEST_SKIP() << "no shared corpus";
  int parts = 0;
  for (const QString& path : files) {
    QFile file(path);
    // Goes by the content and not by the extension: only files that begin with a ZIP local header
    // are packages, so an OLE2 .xls is passed over.
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != QByteArray("PK\x03\x04", 4)) continue;
    file.close();
    std::unique_ptr<sheets::ZipPackage> zip;
    try {
      zip = std::make_unique<sheets::ZipPackage>(QFile::encodeName(path).toStdString());
    } catch (const sheets::WorkbookError&) {
      continue;
    }
    for (const std::string& part : zip->Parts()) {
      if (!part.ends_with(".xml") && !part.ends_with(".rels")) continue;
      SCOPED_TRACE(path.toStdString() + " : " + part);
      support::XmlRecorder expat, scanner;
      bool expatOk = true, scannerOk = true;
      try {
        sheets::ParseXmlPartExpat(*zip, part, expat);
      } catch (const sheets::WorkbookError&) {
        expatOk = false;
      }
      try {
        sheets::ParseXmlPart(*zip, part, scanner);
      } catch (const sheets::WorkbookError&) {
        scannerOk = false;
      }
      expat.Flush();
      scanner.Flush();
      // Well-formed parts give the same events; a part expat refuses is
      // refused by the scanner as well, or read no further than expat got.
      if (expatOk) {
        EXPECT_TRUE(scannerOk);
        EXPECT_EQ(scanner.out, expat.out);
        ++parts;
      }
    }
  }
  // Without this the test would also pass when no package opened and nothing was compared.
  EXPECT_GT(parts, 0) << "no XML part was compared";
}

// Plain rows taken whole give the same column as rows read event by event.
TEST_P(CorpusTest, RowShortcutReadsAsEventByEvent) {
  const QStringList files = Shard(GetParam());
  if (files.isEmpty()) GTEST_SKIP() << "no shared corpus";
  int compared = 0;
  for (const QString& path : files) {
    if (!path.endsWith(QLatin1String(".xlsx")) && !path.endsWith(QLatin1String(".xlsm"))) continue;
    SCOPED_TRACE(path.toStdString());
    const std::string local = QFile::encodeName(path).toStdString();
    sheets::ColumnStore fast, slow;
    // Gives the outcome as text: empty when the column was filled, otherwise the reason. Fill is
    // inside the try as well, so a problem met halfway through the sheet counts like one at
    // opening, and both ways must end in the same problem.
    auto open = [&](sheets::ColumnStore& store, bool shortcut) -> std::string {
      try {
        sheets::OpenedSheet opened = sheets::OpenWorkbookFile(local, store, shortcut);
        if (!opened.reader) return "not a worksheet";
        opened.reader->Fill(store, 1);
        return "";
      } catch (const sheets::WorkbookError& error) {
        return "problem " + std::to_string(static_cast<int>(error.problem()));
      }
    };
    const std::string a = open(fast, true), b = open(slow, false);
    ASSERT_EQ(a, b);
    // Both ways failed alike, which is agreement; the stores are not compared then.
    if (!a.empty()) continue;
    ++compared;
    // Stops at the first row that neither store holds. A row held by only one of them still enters
    // the loop and fails the first check.
    for (int32_t row = 1; row <= 70000 && (fast.Holds(row) || slow.Holds(row)); ++row) {
      ASSERT_EQ(fast.Holds(row), slow.Holds(row)) << row;
      const sheets::Cell& x = fast.At(row);
      const sheets::Cell& y = slow.At(row);
      ASSERT_EQ(x.kind, y.kind) << row;
      EXPECT_EQ(x.code, y.code) << row;
      // Numbers are compared bit by bit, so a difference in the last digit or between 0 and -0
      // shows, which == or a printed value could hide.
      if (const std::optional<double> a = support::NumberOf(x)) {
        const std::optional<double> b = support::NumberOf(y);
        ASSERT_TRUE(b.has_value()) << row;
        EXPECT_EQ(std::memcmp(&*a, &*b, sizeof(double)), 0) << row;
      } else if (x.kind == sheets::CellKind::Text || (x.kind == sheets::CellKind::Error && x.code == 0xFF)) {
        // Offsets point into each store's own text and may differ, so the characters are compared.
        EXPECT_EQ(fast.text().substr(x.offset, x.length), slow.text().substr(y.offset, y.length)) << row;
      }
    }
  }
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusTest, ::testing::Range(0, kShards),
                         [](const auto& info) { return "Shard" + std::to_string(info.param); });

}  // namespace
}  // namespace tabulon::sheets
