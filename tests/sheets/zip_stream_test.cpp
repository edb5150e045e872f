// A part streamed out of the zip package: a large one is inflated on a thread
// of its own ahead of the sink, which must see exactly what it sees when the
// part is inflated in line: the same bytes in order, nothing after it says
// stop, and a damaged part's failure after the chunks that came before it.
#include "sheets/workbook_error.h"
#include "sheets/package/zip_package.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tabulon::sheets {
namespace {

// Text that deflates to a tenth or so, not to nothing.
QByteArray PartText(int bytes) {
  QByteArray text;
  text.reserve(bytes);
  uint32_t x = 12345;
  while (text.size() < bytes) {
    x = x * 1103515245u + 12345u;
    text += "<row r=\"" + QByteArray::number(x % 100000) + "\"><c><v>" + QByteArray::number((x >> 8) % 1000) +
            "</v></c></row>";
  }
  text.resize(bytes);
  return text;
}

// A zip holding `text` as "part.xml", deflated by libzip.
QString MakeZip(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(za, nullptr);
  zip_source_t* source = zip_source_buffer(za, text.constData(), static_cast<zip_uint64_t>(text.size()), 0);
  EXPECT_GE(zip_file_add(za, "part.xml", source, ZIP_FL_ENC_UTF_8), 0);
  EXPECT_EQ(zip_close(za), 0);
  return path;
}

// Changes the file's bytes at `at` (from its end when negative).
void Damage(const QString& path, qsizetype at, char by) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  bytes[at < 0 ? bytes.size() + at : at] ^= by;
  f.seek(0);
  f.write(bytes);
}

// The central directory entry's CRC field of the one part.
qsizetype CentralCrcOffset(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll().indexOf(QByteArray("PK\x01\x02", 4)) + 16;
}

struct Streamed {
  QByteArray bytes;
  int chunks = 0;
};

class ZipStream : public ::testing::TestWithParam<int> {
 protected:
  QTemporaryDir dir_;
};

// Below and above the size from which parts are inflated ahead (4 MB).
INSTANTIATE_TEST_SUITE_P(Sizes, ZipStream, ::testing::Values(300000, 5000000),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST_P(ZipStream, HandsOverThePartInOrder) {
  const QByteArray text = PartText(GetParam());
  ZipPackage zip(QFile::encodeName(MakeZip(dir_, QStringLiteral("a.zip"), text)).toStdString());
  Streamed got;
  zip.Stream("part.xml", [&](char* data, size_t n) {
    got.bytes.append(data, static_cast<qsizetype>(n));
    ++got.chunks;
    return true;
  });
  EXPECT_TRUE(got.bytes == text);
  EXPECT_GT(got.chunks, 1);
  // Read again from the same package: the same again.
  Streamed again;
  zip.Stream("part.xml", [&](char* data, size_t n) {
    again.bytes.append(data, static_cast<qsizetype>(n));
    return true;
  });
  EXPECT_TRUE(again.bytes == text);
}

TEST_P(ZipStream, StopsWhereTheSinkSaysStop) {
  const QByteArray text = PartText(GetParam());
  ZipPackage zip(QFile::encodeName(MakeZip(dir_, QStringLiteral("s.zip"), text)).toStdString());
  Streamed got;
  zip.Stream("part.xml", [&](char* data, size_t n) {
    got.bytes.append(data, static_cast<qsizetype>(n));
    return ++got.chunks < 2;
  });
  EXPECT_EQ(got.chunks, 2);
  EXPECT_TRUE(text.startsWith(got.bytes));
}

TEST_P(ZipStream, ASinkThatThrowsEndsTheStream) {
  const QByteArray text = PartText(GetParam());
  ZipPackage zip(QFile::encodeName(MakeZip(dir_, QStringLiteral("t.zip"), text)).toStdString());
  int chunks = 0;
  EXPECT_THROW(zip.Stream("part.xml",
                          [&](char*, size_t) -> bool {
                            if (++chunks == 2) throw std::runtime_error("parser");
                            return true;
                          }),
               std::runtime_error);
  EXPECT_EQ(chunks, 2);
}

TEST_P(ZipStream, AWrongCrcFailsAfterTheWholePart) {
  const QByteArray text = PartText(GetParam());
  const QString path = MakeZip(dir_, QStringLiteral("c.zip"), text);
  Damage(path, CentralCrcOffset(path), 0x01);
  ZipPackage zip(QFile::encodeName(path).toStdString());
  Streamed got;
  try {
    zip.Stream("part.xml", [&](char* data, size_t n) {
      got.bytes.append(data, static_cast<qsizetype>(n));
      return true;
    });
    ADD_FAILURE() << "no failure";
  } catch (const WorkbookError& error) {
    EXPECT_EQ(error.problem(), Problem::Corrupt);
    EXPECT_NE(error.detail().find("CRC"), std::string::npos) << error.detail();
  }
  EXPECT_TRUE(got.bytes == text);
}

TEST_P(ZipStream, DamagedDeflateDataFails) {
  const QByteArray text = PartText(GetParam());
  const QString path = MakeZip(dir_, QStringLiteral("d.zip"), text);
  // A byte in the middle of the deflated data.
  Damage(path, QFileInfo(path).size() / 2, 0x5A);
  ZipPackage zip(QFile::encodeName(path).toStdString());
  EXPECT_THROW(zip.Stream("part.xml", [&](char*, size_t) { return true; }), WorkbookError);
}

}  // namespace
}  // namespace tabulon::sheets
