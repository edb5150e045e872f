// The path rules of the conversion: the folder of a workbook and the
// document's path beside it. (BareFileName is tested as the dialog's
// FileTitle, in the window's tests.)
#include "conversion/conversion.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <utility>

namespace tabulon::conversion {
namespace {

TEST(DocumentPathRule, FolderAndJoin) {
  const std::pair<const char*, const char*> folders[] = {
      {"/home/аспирант/Данные/Опыт 1.xls", "/home/аспирант/Данные"},
      {"/Опыт.xls", "/"},
      {"/a//b.xls", "/a"},
      {"Опыт.xls", ""},
  };
  for (const auto& [path, folder] : folders)
    EXPECT_EQ(conversion::ParentFolderName(QString::fromUtf8(path)), QString::fromUtf8(folder)) << path;

  EXPECT_EQ(conversion::JoinPath("/home/a", "b.doc"), "/home/a/b.doc");
  EXPECT_EQ(conversion::JoinPath("/", "b.doc"), "/b.doc");
  EXPECT_EQ(conversion::JoinPath("/home/a", ""), "/home/a/");
}

}  // namespace
}  // namespace tabulon::conversion
