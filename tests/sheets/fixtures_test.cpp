// Small workbooks made at test time: by python3-xlsxwriter / openpyxl (and
// zipfile for package quirks), converted to .xls by LibreOffice, or built
// record by record (BIFF5/BIFF8) for what no writer at hand produces.
#include "sheets/workbook_formats.h"
#include "sheets/biff_builder.h"
#include "sheets/column_reading.h"
#include "sheets/xlsx_builder.h"

#include "sheets/column_store.h"
#include "sheets/date_format.h"
#include "sheets/biff/opener.h"
#include "sheets/opened_sheet.h"
#include "support/scratch_dir.h"
#include "support/libreoffice.h"
#include "support/store_cells.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tabulon::sheets {
namespace {

using support::Bytes;
using support::BiffStream;
using support::CellHead;
using support::ColumnRead;
using support::ReadColumn;

// Most expected columns are written for one of these two: the same cell is "3,5" under the first
// and "3.5" under the second.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);
const QLocale kPoint = QLocale::c();

// Each test process makes its own fixtures (ctest runs the cases in parallel).
QString FixtureDir() { return support::ScratchDir(QStringLiteral("fixtures")); }

// The system's interpreter comes first; otherwise QProcess looks for python3 on the PATH.
QString Python() {
  return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                               : QStringLiteral("python3");
}

// Makes the Python fixtures once; empty when python3 and its modules are missing.
QString Fixtures() {
  // The script runs on the first call only, and a failure is kept too: the empty string makes each
  // later test of the process skip at once instead of starting Python again.
  static const QString dir = [] {
    QProcess p;
    p.start(Python(), {QStringLiteral(TABULON_SOURCE_DIR "/tests/sheets/make_fixtures.py"), FixtureDir()});
    // waitForFinished is false both when the program did not start and when two minutes ran out. A
    // crash shows in exitStatus, so the exit code alone would not be enough.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
    return FixtureDir();
  }();
  return dir;
}

// The LibreOffice .xls (BIFF8) twins of some fixtures; empty without soffice.
QString LibreOfficeTwins() {
  // Also made once per process. A missing program gives an empty string and the tests leave the
  // .xls part out, but a conversion that ran and went wrong is reported as a failure, so that it
  // can't pass for a missing program.
  static const QString dir = [] {
    if (Fixtures().isEmpty() || support::LibreOfficeProgram().isEmpty()) return QString();
    const QString out = FixtureDir() + QStringLiteral("/xls");
    QStringList arguments = {QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), out};
    for (const char* name : {"values.xlsx", "dates.xlsx", "long_tail.xlsx"})
      arguments << Fixtures() + QLatin1Char('/') + QLatin1String(name);
    // The profile lies in this process's own directory. Instances of LibreOffice that share a
    // profile get in each other's way, and ctest may have several running at once.
    const support::LibreOfficeRun run = support::RunLibreOffice(FixtureDir() + QStringLiteral("/lo-profile"), arguments, 180000);
    if (!run.ok()) {
      ADD_FAILURE() << run.failure.toStdString();
      return QString();
    }
    // A run that ended well is no proof of a conversion, so the last file of the list is looked
    // for.
    if (!QFileInfo::exists(out + QStringLiteral("/long_tail.xls"))) {
      ADD_FAILURE() << "LibreOffice ran but did not convert the fixtures:\n" << run.output.toStdString();
      return QString();
    }
    return out;
  }();
  return dir;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would go on without its files. It has to
// come before the first use of Fixture.
#define NEED_FIXTURES()                                                                    \
  if (Fixtures().isEmpty()) GTEST_SKIP() << "python3 with xlsxwriter and openpyxl is missing"

QString Fixture(const char* name) { return Fixtures() + QLatin1Char('/') + QLatin1String(name); }

// Compares the whole column up to the first empty cell, so a value too many fails like a missing
// one. The ASSERT leaves only this function; the calling test goes on with its next check.
void ExpectColumn(const QString& path, const QLocale& locale, const QStringList& expected) {
  SCOPED_TRACE(path.toStdString());
  ColumnRead got = ReadColumn(path, locale);
  ASSERT_TRUE(got.opened) << (got.fault ? got.fault->what() : "");
  EXPECT_FALSE(got.fault.has_value()) << (got.fault ? got.fault->what() : "");
  EXPECT_EQ(got.values, expected);
}

TEST(SheetFixtures, NumbersTextAndBooleansUnderBothSeparators) {
  NEED_FIXTURES();
  // A whole number of 15 digits stays plain, while 1E+15 is shown with an exponent. Small numbers
  // switch too: 0.0001 stays plain and 1.5E-07 does not.
  const QStringList point = {"3.5", "1234567.125", "0", "1E+15", "123456789012345", "1.5E-07", "0.0001", "0.3",
                             "2.0707963267949", "-12.5", "0", " ", "line\nbreak", "True", "False"};
  // The locale changes the decimal separator and nothing else: 1234567.125 becomes 1234567,125
  // without grouping, and 1.5E-07 becomes 1,5E-07.
  QStringList comma = point;
  for (QString& v : comma)
    if (!v.contains(QLatin1Char(' ')) && !v.contains(QLatin1Char('\n'))) v.replace(QLatin1Char('.'), QLatin1Char(','));
  // Row 16 is empty and ends the column, though row 17 holds text.
  ExpectColumn(Fixture("values.xlsx"), kPoint, point);
  ExpectColumn(Fixture("values.xlsx"), kRussian, comma);
  if (!LibreOfficeTwins().isEmpty()) ExpectColumn(LibreOfficeTwins() + QStringLiteral("/values.xls"), kRussian, comma);
}

TEST(SheetFixtures, DatesAndTimesInTheLocalesShortForm) {
  NEED_FIXTURES();
  // A whole day shows no time, and a fraction below one day shows no date, so a half is 12:00:00.
  // 29.02.1900 is day 60 of the 1900 calendar, a day that only spreadsheets have. The last date,
  // 31.12.9999, is 2958465; -1 and 2958466 lie outside the range and stay numbers in spite of
  // their format.
  const QStringList russian = {"01.01.1900", "28.02.1900", "29.02.1900", "01.03.1900", "12:00:00",
                               "15.03.2023 18:00:00", "31.12.9999", "-1", "2958466", "06.11.2007 16:28:00",
                               "12,5", "7", "8", "00:00:00"};
  ExpectColumn(Fixture("dates.xlsx"), kRussian, russian);
  if (!LibreOfficeTwins().isEmpty()) ExpectColumn(LibreOfficeTwins() + QStringLiteral("/dates.xls"), kRussian, russian);
  // In the 1904 system day 0 is 01.01.1904, so 1.5 is noon on 02.01.1904.
  ExpectColumn(Fixture("dates1904.xlsx"), kRussian, {"01.01.2000", "02.01.1904 12:00:00"});

  // The same cells as rows 6 and 5 above, now with a two-digit year and AM/PM: the text follows
  // the locale given to the source, not one stored in the workbook.
  sheets::SpreadsheetSource us(QLocale(QLocale::English, QLocale::UnitedStates));
  us.OpenWorkbook(Fixture("dates.xlsx"));
  EXPECT_EQ(us.CellText(6), QStringLiteral("3/15/23 6:00:00 PM"));
  EXPECT_EQ(us.CellText(5), QStringLiteral("12:00:00 PM"));
}

TEST(SheetFixtures, ErrorValuesAndUnsavedFormulasFailNamingTheCell) {
  NEED_FIXTURES();
  sheets::SpreadsheetSource source(kRussian);
  // The workbook opens and row 1 reads in spite of the errors further down: an error value fails
  // only when its own cell is asked for.
  source.OpenWorkbook(Fixture("errors.xlsx"));
  EXPECT_EQ(source.CellText(1), QStringLiteral("1"));
  struct Case {
    int32_t row;
    const char* error;
  };
  // Both calls have to fail. The run counts with CellIsEmpty first, so an error that merely
  // counted as "not empty" would come to light only later, when the values are read.
  for (Case c : {Case{2, "#DIV/0!"}, Case{3, "#N/A"}}) {
    for (bool counting : {true, false}) {
      try {
        if (counting) (void)source.CellIsEmpty(c.row);
        else (void)source.CellText(c.row);
        ADD_FAILURE() << "no fault for row " << c.row;
      } catch (const common::Fault& fault) {
        EXPECT_EQ(fault.number(), common::err::TypeMismatch);
        EXPECT_TRUE(fault.description().contains(QStringLiteral("A%1").arg(c.row))) << fault.what();
        EXPECT_TRUE(fault.description().contains(QLatin1String(c.error))) << fault.what();
      }
    }
  }

  // A formula saved without a result is a fault of the workbook, not a type mismatch. Counting
  // stops at row 2 with a count of 1, so ReadColumn still gives the value of row 1.
  ColumnRead unsaved = ReadColumn(Fixture("no_result.xlsx"), kRussian);
  ASSERT_TRUE(unsaved.fault.has_value());
  EXPECT_EQ(unsaved.faultRow, 2);
  EXPECT_EQ(unsaved.fault->number(), common::err::Workbook);
  EXPECT_TRUE(unsaved.fault->description().contains(QStringLiteral("A2")));
  EXPECT_TRUE(unsaved.fault->description().contains(QStringLiteral("сохранённого значения")));
  EXPECT_EQ(unsaved.values, QStringList{"5"});
}

TEST(SheetFixtures, AnyRowIsRightAlsoFarPastTheFirstEmptyCell) {
  NEED_FIXTURES();
  QStringList files = {Fixture("long_tail.xlsx")};
  if (!LibreOfficeTwins().isEmpty()) files << LibreOfficeTwins() + QStringLiteral("/long_tail.xls");
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    sheets::SpreadsheetSource source(kRussian);
    source.OpenWorkbook(path);
    EXPECT_FALSE(source.CellIsEmpty(3));
    EXPECT_TRUE(source.CellIsEmpty(4));
    // The order goes far ahead and then back: 2 after 6000, 4100 after that, then 1. A source that
    // could only move forward through the sheet would fail at the first step back.
    for (int32_t row : {5, 66, 1500, 5000, 5999, 6000, 2, 4100, 1})
      EXPECT_EQ(source.CellText(row), QString::number(row)) << row;
    // An empty cell, the row just after the last one and a row far beyond the data all give an
    // empty text and no fault.
    EXPECT_EQ(source.CellText(4), QString());
    EXPECT_EQ(source.CellText(6001), QString());
    EXPECT_EQ(source.CellText(1000000), QString());
  }
}

TEST(SheetFixtures, PackageQuirksAndXmlForms) {
  NEED_FIXTURES();
  // Part names in other cases and with backslashes, the active tab past the
  // end (the first sheet), implicit rows and columns, rich and phonetic runs,
  // escapes, ISO dates, character references, CDATA; the same sheet in UTF-16.
  const QStringList expected = {"rich ", "inline", "a\r\nb_x0041_", "16.03.2017 12:30:00", "<&> AB",
                                "<raw> & text", "True", "42"};
  // The eight values end the count at row 9. Rows 10 and 11 lie behind that gap, so they are asked
  // for by number below.
  for (const char* name : {"odd_names.xlsx", "utf16.xlsx"}) {
    ExpectColumn(Fixture(name), kRussian, expected);
    sheets::SpreadsheetSource source(kRussian);
    source.OpenWorkbook(Fixture(name));
    EXPECT_EQ(source.CellText(10), QString());  // an empty shared string
    EXPECT_EQ(source.CellText(11), QStringLiteral("11"));
  }
}

TEST(SheetFixtures, RowsTakenWholeReadAsRowsReadEventByEvent) {
  NEED_FIXTURES();
  // The last literal is in two pieces because a hex escape takes as many hex digits as follow: in
  // one piece, the c of "ctl" would become part of the character code.
  ExpectColumn(Fixture("inline_rows.xlsx"), kPoint,
               {"plain", "tab\there", "cr\r\nlf", "amp & <lt>", " ", "x_x0041_y", "12.75", "\x01" "ctl"});
  for (const char* name : {"inline_rows.xlsx", "values.xlsx", "dates.xlsx", "long_tail.xlsx", "odd_names.xlsx"}) {
    SCOPED_TRACE(name);
    const std::string local = QFile::encodeName(Fixture(name)).toStdString();
    sheets::ColumnStore fast, slow;
    // The opened sheet is a temporary that lives until the end of the statement, which is long
    // enough for Fill; the cells stay in the store. The reader is not checked for null, so each
    // name in the list must be a workbook whose active sheet is a worksheet.
    sheets::OpenWorkbookFile(local, fast, true).reader->Fill(fast, 1);
    sheets::OpenWorkbookFile(local, slow, false).reader->Fill(slow, 1);
    // Goes past row 6000, the last of long_tail.xlsx, and does not stop at a gap, so rows that
    // hold nothing are compared as well.
    for (int32_t row = 1; row <= 7000; ++row) {
      ASSERT_EQ(fast.Holds(row), slow.Holds(row)) << row;
      const sheets::Cell& x = fast.At(row);
      const sheets::Cell& y = slow.At(row);
      ASSERT_EQ(x.kind, y.kind) << row;
      if (x.kind == sheets::CellKind::Text) {
        EXPECT_EQ(fast.text().substr(x.offset, x.length), slow.text().substr(y.offset, y.length)) << row;
      } else if (support::NumberOf(x)) {
        EXPECT_EQ(support::NumberOf(x), support::NumberOf(y)) << row;
      }
    }
  }
}

TEST(SheetFixtures, BinaryShortCellForms) {
  NEED_FIXTURES();
  // The second sheet is active; cells without a column field follow the one before.
  ExpectColumn(Fixture("short_cells.xlsb"), kRussian, {"one", "2,5", "7", "True", "inline", "23.03.2007"});
  sheets::SpreadsheetSource source(kRussian);
  source.OpenWorkbook(Fixture("short_cells.xlsb"));
  // Row 7 ends the count and row 8 holds something that can't be read as a value. ExpectColumn
  // does not notice row 8, since ReadColumn drops faults in the rows after the count, so it is
  // checked here.
  EXPECT_EQ(source.CellText(7), QString());
  EXPECT_THROW((void)source.CellText(8), common::Fault);
}

// One file that must not open, the part of the opening that has to report it, the fault's number,
// and words its message must hold besides the file name.
struct OpenFailure {
  const char* file;
  sheets::SourceOperation failed;
  int number;
  const char* mention;
};

TEST(SheetFixtures, FilesThatAreNoReadableWorkbookFailAtOpening) {
  NEED_FIXTURES();
  constexpr auto kFile = sheets::SourceOperation::OpenFile;
  constexpr auto kSheet = sheets::SourceOperation::ActiveSheet;
  // Only the chart gets as far as the active sheet: its workbook is sound but the active tab has
  // no cells. The others fail while the file is opened, and only the missing file has a number of
  // its own.
  const OpenFailure cases[] = {
      {"missing.xlsx", kFile, common::err::FileNotFound, "не найден"},
      {"empty.xls", kFile, common::err::Workbook, "не является электронной таблицей"},
      {"not_a_workbook.xlsx", kFile, common::err::Workbook, "не является электронной таблицей"},
      {"biff4.xls", kFile, common::err::Workbook, "Excel 2.x–4.0"},
      {"page.xls", kFile, common::err::Workbook, "HTML"},
      {"xml2003.xls", kFile, common::err::Workbook, "XML"},
      {"entity.xlsx", kFile, common::err::Workbook, "повреждена"},
      {"cut_xml.xlsx", kFile, common::err::Workbook, "повреждена"},
      {"huge_part.xlsx", kFile, common::err::Workbook, "допустимый размер"},
      {"bad_crc.xlsx", kFile, common::err::Workbook, "повреждена"},
      {"cut_deflate.xlsx", kFile, common::err::Workbook, "повреждена"},
      {"garbage_deflate.xlsx", kFile, common::err::Workbook, "повреждена"},
      {"size_too_small.xlsx", kFile, common::err::Workbook, "повреждена"},
      {"size_too_large.xlsx", kFile, common::err::Workbook, "повреждена"},
      {"chart_active.xlsx", kSheet, common::err::Workbook, "диаграмма"},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case has a new source, so a state left by one failure can't affect the next.
    sheets::SpreadsheetSource source(kRussian);
    try {
      source.OpenWorkbook(Fixture(c.file));
      ADD_FAILURE() << "opened";
    } catch (const sheets::SourceFault& fault) {
      EXPECT_EQ(fault.operation(), c.failed);
      EXPECT_EQ(fault.number(), c.number);
      EXPECT_TRUE(fault.description().contains(QString::fromUtf8(c.mention))) << fault.what();
      EXPECT_TRUE(fault.description().contains(QLatin1String(c.file))) << fault.what();
    }
    // A failed opening does not clean up after itself: the source stays PartlyOpen until ShutDown
    // brings it back to Idle.
    EXPECT_EQ(source.state(), sheets::SpreadsheetSource::State::PartlyOpen);
    source.ShutDown();
    EXPECT_EQ(source.state(), sheets::SpreadsheetSource::State::Idle);
  }
}

// A sheet part of many inflated buffers, deflated and stored: every row.
TEST(SheetFixtures, DeflatedAndStoredPartsReadAlike) {
  NEED_FIXTURES();
  for (const char* name : {"many_rows.xlsx", "stored_rows.xlsx"}) {
    SCOPED_TRACE(name);
    sheets::SpreadsheetSource source(kRussian);
    source.OpenWorkbook(Fixture(name));
    int32_t count = 0;
    while (!source.CellIsEmpty(count + 1)) ++count;
    // Each row holds its own number, so a row lost or read twice at the edge of a buffer changes
    // the count or shifts the values after it.
    EXPECT_EQ(count, 20000);
    for (int32_t row : {1, 2, 9999, 19999, 20000}) EXPECT_EQ(source.CellText(row), QString::number(row));
  }
}

TEST(SheetFixtures, StatesAndShutDownAtAnyTime) {
  NEED_FIXTURES();
  sheets::SpreadsheetSource source(kRussian);
  // The round is Idle, Open, Closed and Idle again. ShutDown may come before the first opening and
  // may be repeated; in Idle it changes nothing.
  EXPECT_EQ(source.state(), sheets::SpreadsheetSource::State::Idle);
  source.ShutDown();
  source.ShutDown();
  EXPECT_EQ(source.state(), sheets::SpreadsheetSource::State::Idle);
  source.OpenWorkbook(Fixture("values.xlsx"));
  EXPECT_EQ(source.state(), sheets::SpreadsheetSource::State::Open);
  EXPECT_EQ(source.CellText(1), QStringLiteral("3,5"));
  source.CloseWorkbook();
  EXPECT_EQ(source.state(), sheets::SpreadsheetSource::State::Closed);
  // A closed workbook refuses to read instead of giving the cell it gave a moment ago.
  EXPECT_THROW((void)source.CellText(1), common::Fault);
  source.ShutDown();
  source.ShutDown();
  EXPECT_EQ(source.state(), sheets::SpreadsheetSource::State::Idle);
  // A second run with the same source.
  source.OpenWorkbook(Fixture("dates1904.xlsx"));
  // The first workbook had 3,5 in this cell, so a value left over from it would show. The ShutDown
  // below comes straight from Open, without CloseWorkbook.
  EXPECT_EQ(source.CellText(1), QStringLiteral("01.01.2000"));
  source.ShutDown();
}

TEST(SheetFixtures, TheWorkbookFileIsOnlyRead) {
  NEED_FIXTURES();
  for (const char* name : {"values.xlsx", "short_cells.xlsb"}) {
    const QString copy = FixtureDir() + QStringLiteral("/readonly-") + QLatin1String(name);
    // QFile::copy does not replace an existing file, so one left by an earlier run has to go
    // first.
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(Fixture(name), copy));
    // Without the write permission an attempt to open the file for writing fails for an ordinary
    // user, besides showing in the digest or the time.
    ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner));
    auto digest = [&] {
      QFile f(copy);
      f.open(QIODevice::ReadOnly);
      return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    // The digest shows a change of content; the time also shows a write that put the same bytes
    // back.
    const QByteArray before = digest();
    const QDateTime modified = QFileInfo(copy).lastModified();
    ColumnRead got = ReadColumn(copy, kRussian);
    EXPECT_TRUE(got.opened);
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(QFileInfo(copy).lastModified(), modified);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
}

// Which custom number formats make a number a date (a date-formatted number
// becomes the locale's date, any other stays a number).
TEST(SheetFormats, FormatCodesThatShowDatesOrTimes) {
  // Letters count only where they are part of the pattern. "day" in quotes, the d of [Red] and a
  // currency in brackets do not make a date, but [h] does, since it stands for elapsed hours.
  const std::pair<const char*, bool> cases[] = {
      {"General", false},
      {"0.00", false},
      {"#,##0.00_);[Red](#,##0.00)", false},
      {"0.00E+00", false},
      {"@", false},
      {"\"day\"0", false},
      {"[Red]0.0", false},
      {"#,##0 \"руб.\"", false},
      {"[$€-407] #,##0.00", false},
      {"_(* #,##0_);_(* (#,##0);_(* \"-\"_)", false},
      {"0;\"dd\";yyyy", false},  // only the first section counts
      {"dd/mm/yyyy", true},
      {"DD.MM.YYYY", true},
      {"[$-409]mmmm d, yyyy;@", true},
      {"[h]:mm:ss", true},
      {"mm:ss.0", true},
      {"yyyy\\-mm", true},
      {"h:mm AM/PM", true},
  };
  for (const auto& [code, date] : cases) EXPECT_EQ(sheets::IsDateFormatCode(code), date) << code;
  // The numbers lie mostly at the edges of the ranges: 13 is no date and 14 is, 22 is and 23 is
  // not, and 45 to 47 are while 44 and 48 are not. An edge moved by one fails here.
  for (uint32_t id : {14u, 15u, 22u, 45u, 46u, 47u, 27u, 36u, 50u, 58u}) EXPECT_TRUE(sheets::IsBuiltinDateFormat(id)) << id;
  for (uint32_t id : {0u, 1u, 2u, 10u, 11u, 12u, 13u, 23u, 37u, 44u, 48u, 49u, 59u})
    EXPECT_FALSE(sheets::IsBuiltinDateFormat(id)) << id;
}

// ---- hand-built .xls ----

std::string BuiltPath(const char* name) {
  // Makes the directory itself, so the workbooks built here do not depend on the Python script and
  // their tests run without it.
  QDir().mkpath(FixtureDir());
  return (FixtureDir() + QLatin1Char('/') + QLatin1String(name)).toStdString();
}

// A BIFF5 workbook in code page 1251: LABEL, RSTRING, an embedded chart whose
// cache must not be taken for cells, MULRK, a 1904 date under a custom
// format, then an error value; WINDOW1 points past the last sheet.
std::string Biff5Workbook() {
  BiffStream s;
  s.Bof(5, 0x0005);
  s.Record(0x0042, {0xE3, 0x04});  // CODEPAGE 1251
  s.Record(0x0022, {0x01, 0x00});  // DATEMODE 1904
  s.Window1(7);
  Bytes format;
  // A custom format: its number, a length of one byte (10 for DD.MM.YYYY) and the characters.
  support::Put16(format, 164);
  format.push_back(10);
  support::PutRaw(format, "DD.MM.YYYY");
  s.Record(0x041E, format);
  // Two cell formats, with the number format in bytes 2 and 3, low byte first. Cells name them by
  // position: 0 is General and 1 is the date format. Their order must therefore match the last
  // argument of CellHead below.
  for (uint16_t ifmt : {0, 164}) {
    Bytes xf(16, 0);
    xf[2] = static_cast<uint8_t>(ifmt);
    xf[3] = static_cast<uint8_t>(ifmt >> 8);
    s.Record(0x00E0, xf);
  }
  // The sheet's entry comes before the sheet, so its place in the stream is not known yet.
  // BoundSheet gives back where that place is to be written, and SetPosition fills it in once the
  // sheet's BOF exists.
  const size_t position = s.BoundSheet(5, 0, "Лист");
  s.Eof();
  s.SetPosition(position, s.Bof(5, 0x0010));
  const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2";      // Привет in cp1251
  const std::string zhirny = "\xC6\xE8\xF0\xED\xFB\xE9";      // Жирный
  Bytes label = CellHead(0, 0, 0);
  support::Put16(label, static_cast<uint16_t>(privet.size()));
  support::PutRaw(label, privet);
  s.Record(0x0204, label);
  Bytes rich = CellHead(1, 0, 0);
  support::Put16(rich, static_cast<uint16_t>(zhirny.size()));
  support::PutRaw(rich, zhirny);
  // A count of one byte, then two bytes for each run. They follow the text and must not be read as
  // part of it.
  rich.insert(rich.end(), {2, 0, 1, 3, 0});  // two formatting runs
  s.Record(0x00D6, rich);
  // The chart stands inside the sheet with a BOF and EOF of its own. Its cached 999 has the
  // address of the real 3.25 that follows, A3. A reader that took the inner EOF for the sheet's
  // end would lose the rows from 3 on.
  s.Bof(5, 0x0020);  // an embedded chart with a cell-like record of its own
  Bytes cached = CellHead(2, 0, 0);
  support::PutF64(cached, 999);
  s.Record(0x0203, cached);
  s.Eof();
  Bytes number = CellHead(2, 0, 0);
  support::PutF64(number, 3.25);
  s.Record(0x0203, number);
  // MULRK holds a row, a first column, then a format and a value for each cell, and the last
  // column at the end. The resize cuts the format off the usual cell head, because here each value
  // brings its own.
  Bytes mulrk = CellHead(3, 0, 0);
  mulrk.resize(4);
  // In an RK value bit 1 marks an integer kept in the upper 30 bits: 42 becomes 42 * 4 + 2 = 170.
  // The 43 falls in column B and must not appear in the column that is read.
  for (uint32_t v : {42u, 43u}) {
    support::Put16(mulrk, 0);
    support::Put32(mulrk, (v << 2) | 2);
  }
  support::Put16(mulrk, 1);
  s.Record(0x00BD, mulrk);
  // Format 1 makes it a date. 01.01.2000 is day 36526 in the 1900 system and 1462 less in the 1904
  // system, which gives 35064.
  Bytes date = CellHead(4, 0, 1);
  support::PutF64(date, 35064);
  s.Record(0x0203, date);
  Bytes error = CellHead(5, 0, 0);
  // The first byte is the value and the second says what it is: 1 marks an error code, here
  // #DIV/0!, where 0 would mark a boolean.
  error.insert(error.end(), {0x07, 0x01});
  s.Record(0x0205, error);
  s.Eof();
  const std::string path = BuiltPath("built_biff5.xls");
  EXPECT_TRUE(support::WriteOle2(path, "Book", s.bytes));
  return path;
}

TEST(BuiltWorkbooks, Biff5CodePageRichTextChartsAndDates) {
  const QString path = QString::fromStdString(Biff5Workbook());
  ColumnRead got = ReadColumn(path, kRussian);
  ASSERT_TRUE(got.opened) << (got.fault ? got.fault->what() : "");
  // The error in row 6 ends the count, so the five values before it are still given along with the
  // fault.
  EXPECT_EQ(got.values, (QStringList{"Привет", "Жирный", "3,25", "42", "01.01.2000"}));
  ASSERT_TRUE(got.fault.has_value());
  EXPECT_EQ(got.faultRow, 6);
  EXPECT_EQ(got.fault->number(), common::err::TypeMismatch);
  EXPECT_TRUE(got.fault->description().contains(QStringLiteral("#DIV/0!")));
}

// Code page 10000 is 0x2710, stored low byte first. The three bytes are other characters in the
// Windows code pages (in 1252 they are Ž, ‡ and ¥), so the test fails if the record is passed
// over.
TEST(BuiltWorkbooks, MacRomanCodePage) {
  BiffStream s;
  s.Bof(5, 0x0005);
  s.Record(0x0042, {0x10, 0x27});  // CODEPAGE 10000
  const size_t position = s.BoundSheet(5, 0, "Sheet1");
  s.Eof();
  s.SetPosition(position, s.Bof(5, 0x0010));
  Bytes label = CellHead(0, 0, 0);
  support::Put16(label, 3);
  label.insert(label.end(), {0x8E, 0x87, 0xA5});  // é á •
  s.Record(0x0204, label);
  s.Eof();
  const std::string path = BuiltPath("built_macroman.xls");
  ASSERT_TRUE(support::WriteOle2(path, "Book", s.bytes));
  ExpectColumn(QString::fromStdString(path), kRussian, {QStringLiteral("éá•")});
}

// BIFF8: shared strings continued across records (a 16-bit continuation after
// 8-bit characters, a continuation holding only its option byte, rich and
// phonetic parts), formula results with STRING, and empty text ending the count.
Bytes Biff8Stream(uint8_t activeDt, bool dialog) {
  // Two sheets, with the second one active. The first holds only the number 1, which would show up
  // if the wrong sheet were read. The arguments change the second sheet's type, either in its
  // entry in the sheet list or by a record in the sheet itself.
  BiffStream s;
  s.Bof(8, 0x0005);
  s.Window1(1);
  const size_t first = s.BoundSheet(8, 0, "Data");
  const size_t second = s.BoundSheet(8, activeDt, "Main");
  // The table of shared strings begins with two counts, all uses and different strings. The
  // strings follow in the order cells refer to them: 0 "plain", 1 "rich", 2 the split one, 3 the
  // empty one, 4 "after".
  Bytes sst;
  support::Put32(sst, 5);
  support::Put32(sst, 5);
  // The length in characters, then an option byte; 0 means one byte per character and nothing
  // after the text.
  auto plain = [&](const std::string& text) {
    support::Put16(sst, static_cast<uint16_t>(text.size()));
    sst.push_back(0);
    support::PutRaw(sst, text);
  };
  plain("plain");
  support::Put16(sst, 4);  // "rich" with one run and six phonetic bytes
  // Bit 3 announces formatting runs and bit 2 a phonetic part. Their sizes stand before the
  // characters and their data after them.
  sst.push_back(0x0C);
  support::Put16(sst, 1);
  support::Put32(sst, 6);
  support::PutRaw(sst, "rich");
  // Four bytes for the one run and six for the phonetic part. If they were not skipped exactly,
  // the next string would start in the wrong place.
  sst.insert(sst.end(), {0, 0, 1, 0, 1, 2, 3, 4, 5, 6});
  // Nine characters are announced but only three fit in this record. Each continuation begins with
  // an option byte of its own: the first brings no characters, the second three, the third three
  // more of two bytes each, which makes nine.
  support::Put16(sst, 9);  // "abcdefЖЗИ", split over three continuations
  sst.push_back(0);
  support::PutRaw(sst, "abc");
  s.Record(0x00FC, sst);
  s.Record(0x003C, {0x00});
  s.Record(0x003C, {0x00, 'd', 'e', 'f'});
  // The 16-bit option holds only for the rest of the split string. The two strings after it in the
  // same record have their own lengths and option bytes and are 8-bit again.
  Bytes cont{0x01};
  support::PutUtf16(cont, u"ЖЗИ");
  support::Put16(cont, 0);  // "" (empty)
  cont.push_back(0);
  support::Put16(cont, 5);
  cont.push_back(0);
  support::PutRaw(cont, "after");
  s.Record(0x003C, cont);
  s.Eof();

  s.SetPosition(first, s.Bof(8, 0x0010));
  Bytes one = CellHead(0, 0, 0);
  support::PutF64(one, 1);
  s.Record(0x0203, one);
  s.Eof();

  s.SetPosition(second, s.Bof(8, 0x0010));
  // The sheet list still calls this a worksheet; only this flag, 0x0010 in the record's 0x0411,
  // says that it is a dialog.
  if (dialog) s.Record(0x0081, {0x11, 0x04});  // WSBOOL with fDialog
  auto sstCell = [&](uint16_t row, uint32_t index) {
    Bytes d = CellHead(row, 0, 0);
    support::Put32(d, index);
    s.Record(0x00FD, d);
  };
  // The result takes eight bytes. If the last two are 0xFF, it is no number and the first byte
  // gives its kind: 0 text, 1 boolean, 3 empty text. Otherwise the eight bytes are a double.
  auto formula = [&](uint16_t row, Bytes result) {
    Bytes d = CellHead(row, 0, 0);
    d.insert(d.end(), result.begin(), result.end());
    d.insert(d.end(), {0, 0, 0, 0, 0, 0, 0, 0});  // flags, chn
    support::Put16(d, 0);                      // no formula tokens
    s.Record(0x0006, d);
  };
  sstCell(0, 0);
  sstCell(1, 1);
  sstCell(2, 2);
  // Kind 0: the text itself comes in a STRING record further on, which has to be found even with
  // another record in between.
  formula(3, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  s.Record(0x0221, {0, 0, 0, 0, 0, 0});  // ARRAY between FORMULA and STRING
  Bytes str;
  support::Put16(str, 12);
  str.push_back(1);
  support::PutUtf16(str, u"from formula");
  s.Record(0x0207, str);
  // Kind 1 is a boolean with its value in the third byte, so this cell is True.
  formula(4, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF});
  Bytes value;
  support::PutF64(value, 2.5);
  formula(5, value);
  Bytes label = CellHead(6, 0, 0);
  support::Put16(label, 6);
  label.push_back(0);
  support::PutRaw(label, "label8");
  s.Record(0x0204, label);
  // Kind 3 is an empty text, and no STRING record follows. Row 8 therefore counts as empty and
  // ends the column after seven values, although row 9 holds text.
  formula(7, {3, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  // Strings 4 and 3 in reverse order: row 9 gives "after" and row 10 the empty shared string. Both
  // come from the last continuation, so they are right only if everything before them was measured
  // correctly.
  sstCell(8, 4);
  sstCell(9, 3);
  s.Eof();
  return s.bytes;
}

TEST(BuiltWorkbooks, Biff8SharedStringsAcrossContinuationsAndFormulaResults) {
  const std::string path = BuiltPath("built_biff8.xls");
  ASSERT_TRUE(support::WriteOle2(path, "WORKBOOK", Biff8Stream(0, false)));  // any letter case
  ExpectColumn(QString::fromStdString(path), kPoint,
               {"plain", "rich", "abcdefЖЗИ", "from formula", "True", "2.5", "label8"});
  // Rows 8 to 10 are not part of the counted column, so they are asked for one by one.
  sheets::SpreadsheetSource source(kPoint);
  source.OpenWorkbook(QString::fromStdString(path));
  EXPECT_EQ(source.CellText(8), QString());
  EXPECT_EQ(source.CellText(9), QStringLiteral("after"));
  EXPECT_EQ(source.CellText(10), QString());
}

TEST(BuiltWorkbooks, DialogAndMacroSheetsAreNoWorksheets) {
  struct Case {
    const char* name;
    uint8_t dt;
    bool dialog;
    const char* mention;
  };
  // The dialog is listed as type 0, a worksheet, and known only by its flag; the macro sheet is
  // known by type 1 in the list. Both files open soundly, so the failure belongs to the active
  // sheet and not to the file.
  for (Case c : {Case{"built_dialog.xls", 0, true, "диалога"}, Case{"built_macro.xls", 1, false, "макросов"}}) {
    SCOPED_TRACE(c.name);
    const std::string path = BuiltPath(c.name);
    ASSERT_TRUE(support::WriteOle2(path, "Workbook", Biff8Stream(c.dt, c.dialog)));
    ColumnRead got = ReadColumn(QString::fromStdString(path), kRussian);
    ASSERT_TRUE(got.fault.has_value());
    EXPECT_EQ(got.openFailure, sheets::SourceOperation::ActiveSheet);
    EXPECT_TRUE(got.fault->description().contains(QString::fromUtf8(c.mention))) << got.fault->what();
  }
}

// Strict SpreadsheetML writes a time or a duration as an ISO 8601 duration in
// a date cell (Excel: "PT0H0M0.000S" under [h]:mm:ss); it shows as its format
// says, as the number of days its Transitional twin holds, and an ISO date
// stays a date.
TEST(BuiltWorkbooks, StrictDurationsReadAsTheirTransitionalTwins) {
  // Each entry is put right after the cell's address, inside the opening tag, so it has to bring
  // its attributes, the closing bracket and the value. The styles are 0 for General, 1 for format
  // 46, which is [h]:mm:ss, and 2 for format 14, a date.
  auto book = [](const char* name, const std::string& ns, const std::vector<std::string>& cells) {
    std::string rows;
    for (size_t i = 0; i < cells.size(); ++i) {
      const std::string r = std::to_string(i + 1);
      rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" " + cells[i] + "</c></row>";
    }
    support::XlsxParts parts;
    parts.sheet = std::string(support::kXmlHead) + "<worksheet xmlns=\"" + ns + "\"><sheetData>" + rows +
                  "</sheetData></worksheet>";
    parts.styles = std::string(support::kXmlHead) + "<styleSheet xmlns=\"" + ns +
                   "\"><cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"46\"/><xf numFmtId=\"14\"/></cellXfs>"
                   "</styleSheet>";
    const std::string path = BuiltPath(name);
    EXPECT_TRUE(support::WriteZip(path, support::XlsxPackage(parts)));
    return QString::fromStdString(path);
  };
  const QString strict = book("strict_durations.xlsx", "http://purl.oclc.org/ooxml/spreadsheetml/main",
                              {"s=\"1\" t=\"d\"><v>PT0H0M0.000S</v>", "s=\"1\" t=\"d\"><v>PT24H0M0.000S</v>",
                               "s=\"1\" t=\"d\"><v>PT36H30M0.000S</v>", "s=\"1\" t=\"d\"><v>PT0H11M0.000S</v>",
                               "s=\"0\" t=\"d\"><v>PT6H0M0.000S</v>", "s=\"2\" t=\"d\"><v>2017-03-16</v>"});
  // The same six rows as numbers of days: 36 h 30 min is 36.5 / 24 = 1.52083, 11 min is 11 / 1440
  // = 0.00764, 6 h is 0.25, and 16.03.2017 is day 42810.
  const QString transitional = book("transitional_durations.xlsx", std::string(support::kMainNamespace),
                                    {"s=\"1\"><v>0</v>", "s=\"1\"><v>1</v>", "s=\"1\"><v>1.5208333333333333</v>",
                                     "s=\"1\"><v>7.6388888888888886E-3</v>", "s=\"0\"><v>0.25</v>", "s=\"2\"><v>42810</v>"});
  // The elapsed-hours format is read like any other date format, so 24 hours show as day 1,
  // 01.01.1900. The fifth row has the General style and stays the number 0,25.
  const QStringList expected = {"00:00:00",   "01.01.1900", "01.01.1900 12:30:00", "00:11:00", "0,25",
                                "16.03.2017"};
  ExpectColumn(strict, kRussian, expected);
  ExpectColumn(transitional, kRussian, expected);
  // Excel's own pair, when the shared corpus is there.
  const QString corpus = QStringLiteral(TABULON_SHARED_DIR "/corpus/ExcelDataReader+ExcelDataReader/src/TestData/");
  const QString excelStrict = corpus + QStringLiteral("strict/Test_git_issue_283_TimeSpan.xlsx");
  // Only an addition: when the file is missing, the checks above still count and the test is not
  // skipped.
  if (QFileInfo::exists(excelStrict)) {
    const ColumnRead want = ReadColumn(corpus + QStringLiteral("Test_git_issue_283_TimeSpan.xlsx"), kRussian);
    // Two columns that were both empty would agree as well, so the reference must have some values
    // first.
    ASSERT_GT(want.values.size(), 3);
    EXPECT_EQ(want.values.front(), QStringLiteral("00:00:00"));
    ExpectColumn(excelStrict, kRussian, want.values);
  }
}

TEST(BuiltWorkbooks, CutOffWorkbookFailsAtOpening) {
  Bytes stream = Biff8Stream(0, false);
  // Cut before it is wrapped, so the container around it is whole and the failure has to come from
  // reading the records. A third of the stream is not enough for the sheets, and that has to show
  // at opening, not as a shorter column.
  stream.resize(stream.size() / 3);
  const std::string path = BuiltPath("built_cut.xls");
  ASSERT_TRUE(support::WriteOle2(path, "Workbook", stream));
  ColumnRead got = ReadColumn(QString::fromStdString(path), kRussian);
  ASSERT_TRUE(got.fault.has_value());
  EXPECT_EQ(got.openFailure, sheets::SourceOperation::OpenFile);
  EXPECT_EQ(got.fault->number(), common::err::Workbook);
}

// Workbooks encrypted with a password of their own fail; the decryption
// itself (RC4 with MD5, CryptoAPI RC4 with SHA-1 and a 40-bit key) is checked
// on real files whose password is known.
TEST(BuiltWorkbooks, EncryptionWithAKnownPassword) {
  const QString dir = QStringLiteral(TABULON_SHARED_DIR "/corpus/ExcelDataReader+ExcelDataReader/src/TestData/");
  const QString crypto = dir + QStringLiteral("Test_git_issue_477_crypto_keylength40.xls");
  const QString rc4 = dir + QStringLiteral("Test_git_issue_242_std_rc4_pwd_password.xls");
  if (!QFileInfo::exists(crypto) || !QFileInfo::exists(rc4)) GTEST_SKIP() << "no shared corpus";
  for (const QString& path : {crypto, rc4}) {
    // ReadColumn has no way to pass a password, so this is what a user's run would meet: a refusal
    // at opening that gives the reason.
    ColumnRead got = ReadColumn(path, kRussian);
    ASSERT_TRUE(got.fault.has_value());
    EXPECT_EQ(got.openFailure, sheets::SourceOperation::OpenFile);
    EXPECT_TRUE(got.fault->description().contains(QStringLiteral("защищена паролем")));
  }
  auto column = [](const QString& path) {
    sheets::ColumnStore store;
    sheets::OpenedSheet opened = sheets::OpenBiffWorkbook(QFile::encodeName(path).toStdString(), store, {}, u"password");
    // Goes to the BIFF opener directly, because it takes a password. The store is returned by
    // value and outlives the opened sheet, so the cells can be checked after the reader is gone.
    opened.reader->Fill(store, 1);
    return store;
  };
  sheets::ColumnStore a = column(crypto);
  EXPECT_EQ(support::ReadKind(a.At(1)), sheets::CellKind::Number);
  EXPECT_EQ(support::NumberOf(a.At(1)), 1);
  EXPECT_EQ(support::NumberOf(a.At(4)), 4);
  sheets::ColumnStore b = column(rc4);
  // The kind is asserted first, because offset and length are used below to cut the text out of
  // the store.
  ASSERT_EQ(b.At(1).kind, sheets::CellKind::Text);
  EXPECT_EQ(b.text().substr(b.At(1).offset, b.At(1).length), "Password: password");
}

}  // namespace
}  // namespace tabulon::sheets
