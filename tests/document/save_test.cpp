// Saving the document in every format of the document table: an older file is
// replaced by the whole new one, and a save that fails (a missing folder, a
// folder in the file's place, a folder that cannot be written, a write that
// stops half-way) leaves the older file and no half-written one.
#include "document/document_formats.h"
#include "document/document_model.h"
#include "doc_reader.h"
#include "document_fixtures.h"
#include "support/file_size_limit.h"
#include "support/zip_parts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <unistd.h>
#include <vector>

namespace tabulon::support {
namespace {

// One row of the table, saved under a name with `extension`.
struct SaveCase {
  const document::DocumentFormatInfo* format;
  QString extension;
};

// Every format under its own extension, and Office Open XML also under the
// macro-enabled .docm name (which changes its content type).
std::vector<SaveCase> SaveCases() {
  std::vector<SaveCase> cases;
  for (const document::DocumentFormatInfo& info : document::DocumentFormats())
    cases.push_back({&info, info.extension.toString()});
  cases.push_back({&document::FormatInfo(document::DocumentFormat::Docx), QStringLiteral(".docm")});
  return cases;
}

class SaveEveryFormat : public ::testing::TestWithParam<SaveCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Build();
  }
  void Build() { BuildLikeRun(builder_, plan_); }
  void Save(const QString& path) { builder_.SaveAs(path, GetParam().format->format); }
  QString Name() const { return QStringLiteral("Книга1") + GetParam().extension; }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QStringList Entries() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }
  // The message of a save that fails at step 105.
  QString Fail(const QString& path) {
    RecordingSink sink;
    common::Trap(sink, u"X", [&](common::Steps& at) {
      at(105);
      Save(path);
    });
    return sink.messages.value(0);
  }

  QTemporaryDir dir_;
  TablePlan plan_;
  document::DocumentBuilder builder_;
};

TEST_P(SaveEveryFormat, ReplacesAnOlderFileWithTheWholeDocument) {
  const QString path = Path(Name());
  WriteFile(path, "an older file");
  Save(path);
  const QByteArray bytes = ReadAll(path);
  const document::DocumentFormatInfo& format = *GetParam().format;
  switch (format.format) {
    case document::DocumentFormat::Doc: {
      EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
      const ReadDocument doc = ReadDoc(bytes);
      EXPECT_TRUE(doc.ok) << doc.error.toStdString();
      break;
    }
    case document::DocumentFormat::Docx:
    case document::DocumentFormat::Odt: {
      const ZipParts package = ReadZip(bytes);
      ASSERT_TRUE(package.ok);
      for (const ZipPart& e : package.entries) EXPECT_TRUE(e.readOk) << e.name.toStdString();
      EXPECT_TRUE(package.find(format.format == document::DocumentFormat::Odt ? QStringLiteral("content.xml")
                                                                              : QStringLiteral("word/document.xml")));
      break;
    }
    default:
      ASSERT_NE(format.bytes, nullptr);
      EXPECT_EQ(bytes, format.bytes(builder_.Model()));
  }
  EXPECT_EQ(Entries(), QStringList{Name()});
}

TEST_P(SaveEveryFormat, AMissingFolderFailsWith76) {
  const QString message = Fail(Path(QStringLiteral("нет/") + Name()));
  EXPECT_TRUE(message.contains(QStringLiteral("№76, 'Не удалось сохранить документ «"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("папка «"))) << message.toStdString();
  EXPECT_TRUE(message.endsWith(QStringLiteral("', строка 105"))) << message.toStdString();
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_P(SaveEveryFormat, APathThatIsAFolderFailsWith75AndLeavesItAlone) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(Name()));
  const QString message = Fail(Path(Name()));
  EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка функции X №75, 'Не удалось сохранить документ «")))
      << message.toStdString();
  EXPECT_TRUE(message.endsWith(QStringLiteral("»: по этому пути находится папка', строка 105"))) << message.toStdString();
  EXPECT_TRUE(QFileInfo(Path(Name())).isDir());
  EXPECT_EQ(Entries(), QStringList{Name()});
}

TEST_P(SaveEveryFormat, AnUnwritableFolderFailsWith70AndKeepsTheOlderFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  const QString path = Path(Name());
  WriteFile(path, "the older document");
  ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  const QString message = Fail(path);
  QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(message.contains(QStringLiteral("№70, "))) << message.toStdString();
  EXPECT_EQ(ReadAll(path), QByteArray("the older document"));
  EXPECT_EQ(Entries(), QStringList{Name()});
}

TEST_P(SaveEveryFormat, AWriteThatFailsHalfWayKeepsTheOlderFile) {
  // The file-size limit makes the write fail after 2,000 bytes, as a full
  // disk would (this works for root too); the table is far larger in every
  // format.
  plan_.dataRows = 400;
  plan_.value = HardText;
  Build();
  const QString path = Path(Name());
  WriteFile(path, "the older document");
  QString message;
  {
    const FileSizeLimit limit(2000);
    ASSERT_TRUE(limit.set());
    message = Fail(path);
  }
  EXPECT_TRUE(message.contains(QStringLiteral("№75, 'Не удалось сохранить документ «"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("ошибка записи"))) << message.toStdString();
  EXPECT_EQ(ReadAll(path), QByteArray("the older document"));
  EXPECT_EQ(Entries(), QStringList{Name()});
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveEveryFormat, ::testing::ValuesIn(SaveCases()),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                           return info.param.extension.mid(1).toStdString();
                         });

// SaveAsDoc writes the Word 97–2003 format whatever the name says.
TEST(SaveAsDoc, AnyExtensionGetsTheWordFormatAndReplacesAnOldFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  document::DocumentBuilder builder;
  BuildLikeRun(builder, TablePlan{});
  const QString docx = dir.filePath(QStringLiteral("Книга1.docx"));
  WriteFile(docx, "an older file");
  builder.SaveAsDoc(docx);
  const QByteArray bytes = ReadAll(docx);
  EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));
  const ReadDocument doc = ReadDoc(bytes);
  ASSERT_TRUE(doc.ok) << doc.error.toStdString();
  EXPECT_EQ(doc.nFib, 0x00C1);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("Книга1.docx")});
}

}  // namespace
}  // namespace tabulon::support
