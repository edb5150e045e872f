// The fuzzer's findings read the way the run reads them: each gives its
// column or fails at opening with what is wrong, and the memory the reading
// took stays bounded (ctest runs each case in a process of its own, so the
// growth of the peak is the reading's).
#include "sheets/column_reading.h"
#include "support/fuzz_findings.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace tabulon::sheets {
namespace {

class FindingTest : public ::testing::TestWithParam<size_t> {};

TEST_P(FindingTest, ReadsOrFailsClearlyWithBoundedMemory) {
  const support::Finding& f = support::Findings()[GetParam()];
  SCOPED_TRACE(f.file);
  const QString path = support::FindingPath(f);
  if (!QFileInfo::exists(path)) GTEST_SKIP() << "no shared fuzz findings";
  const long before = support::PeakRssKb();
  const support::ColumnRead read = support::ReadColumn(path, QLocale(QLocale::Russian, QLocale::Russia));
  EXPECT_LT(support::PeakRssKb() - before, support::kFindingPeakKb);
  if (f.refusal) {
    ASSERT_TRUE(read.fault.has_value());
    EXPECT_EQ(read.openFailure, sheets::SourceOperation::OpenFile);
    EXPECT_EQ(read.fault->number(), common::err::Workbook);
    EXPECT_TRUE(read.fault->description().contains(QString::fromUtf8(f.refusal))) << read.fault->what();
    EXPECT_TRUE(read.fault->description().contains(QString::fromUtf8(f.file))) << read.fault->what();
  } else {
    ASSERT_FALSE(read.fault.has_value()) << read.fault->what();
    ASSERT_EQ(read.values.size(), f.values);
    EXPECT_EQ(read.values.front(), QString::fromUtf8(f.first));
  }
}

INSTANTIATE_TEST_SUITE_P(Findings, FindingTest, ::testing::Range(size_t{0}, support::Findings().size()),
                         [](const auto& info) { return support::ParamName(support::Findings()[info.param].file); });

}  // namespace
}  // namespace tabulon::sheets
