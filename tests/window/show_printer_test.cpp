// ShowPrinter on a stand-in print system: what the dialog is pre-set with,
// which printer becomes current, which settings are applied, and failures.
#include "window/common_dialog.h"
#include "window/printer_dialog.h"

#include "support/fake_printer.h"
#include "support/qstring_print.h"
#include "support/stand_ins.h"

#include <gtest/gtest.h>

namespace tabulon::window {
namespace {

using support::Choose;
using support::FakePrinter;
using support::FakePrinterBackend;
using support::StandInFiles;
using support::RecordingSink;

// The part of a failure message that names the function. FaultMessage puts the error and the step
// around it; one test below spells out a whole message.
constexpr QStringView kLabel = u"ShowPrinter класса CommonDialog";

// Everything but the name keeps its default, so a printer made here carries nothing over from an
// earlier case.
FakePrinter Named(const QString& name) {
  FakePrinter p;
  p.deviceName = name;
  return p;
}

// Settings the user chose in the dialog, each different from the defaults.
window::DeviceMode ChosenSettings() {
  // The device name is not set here: Choose is given it separately, and the test for a name
  // without NUL fills it in by hand.
  window::DeviceMode m;
  m.dmCopies = 3;
  m.dmDuplex = window::dm::DuplexVertical;
  m.dmOrientation = window::dm::OrientLandscape;
  m.dmPaperSize = window::dm::PaperA5;
  m.dmPrintQuality = 1200;
  m.dmColor = window::dm::ColorColor;
  m.dmDefaultSource = window::dm::BinManual;
  return m;
}

// The values of ChosenSettings as the log shows them, in the order ShowPrinter applies them. The
// order matters beyond the comparison: the test of refused settings uses the position in this list
// as the number of settings already applied.
const QStringList kAppliedInOrder = {
    QStringLiteral("Copies 3"),     QStringLiteral("Duplex 2"),       QStringLiteral("Orientation 2"),
    QStringLiteral("PaperSize 11"), QStringLiteral("PrintQuality 1200"), QStringLiteral("ColorMode 2"),
    QStringLiteral("PaperBin 4")};

// The dialog gets the print system as a pointer, so a test can change printers at any time before
// calling ShowPrinter. No choice is set up by default, and the dialog then counts as cancelled,
// with true as the result.
struct ShowPrinterTest : ::testing::Test {
  RecordingSink sink;
  StandInFiles files;  // printing never opens it
  FakePrinterBackend printers;
  window::CommonDialog dialog{sink, files, &printers};

  // The log without the opening of the dialog and the changes of printer, which leaves the applied
  // settings in their order.
  QStringList Applied() const {
    QStringList out;
    for (const QString& entry : printers.log)
      if (entry != u"Dialog" && !entry.startsWith(u"MakeCurrent")) out << entry;
    return out;
  }
};

TEST_F(ShowPrinterTest, CancelChangesNothing) {
  // Two names that differ only in case: a walk over the list would match both and show up in the
  // log as MakeCurrent.
  printers.installed = {Named(QStringLiteral("Laser")), Named(QStringLiteral("laser"))};
  printers.current = Named(QStringLiteral("laser"));
  // A copy, since printers.current is the very object that ShowPrinter would change.
  const FakePrinter before = printers.current;

  EXPECT_TRUE(dialog.ShowPrinter());
  EXPECT_EQ(printers.current, before);
  EXPECT_EQ(printers.log, QStringList{QStringLiteral("Dialog")});
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(ShowPrinterTest, DialogIsPresetFromTheCurrentPrinter) {
  printers.current = Named(QStringLiteral("Кабинет 214"));
  printers.current.driverName = QStringLiteral("drv");
  printers.current.port = QStringLiteral("IP_10.0.0.7");
  printers.current.width = 16838.5;  // a tie: rounds to the even neighbour
  printers.current.orientation = window::dm::OrientLandscape;
  printers.current.paperSize = window::dm::PaperLetter;
  printers.current.duplex = window::dm::DuplexHorizontal;

  EXPECT_TRUE(dialog.ShowPrinter());
  EXPECT_EQ(sink.messages, QStringList());
  ASSERT_EQ(printers.requests.size(), 1u);
  const window::DeviceMode& m = printers.requests[0].devMode;
  // Exactly 32 characters are read because the field is padded with blanks and has no NUL to stop
  // at: 11 of the name and 21 blanks.
  const QString field = QString(reinterpret_cast<const QChar*>(m.dmDeviceName.data()), 32);
  EXPECT_EQ(field, QStringLiteral("Кабинет 214") + QString(21, u' '));
  EXPECT_EQ(m.dmSize, 122);
  EXPECT_EQ(m.dmFields, 4097u);
  EXPECT_EQ(m.dmPaperWidth, 16838);
  EXPECT_EQ(m.dmOrientation, window::dm::OrientLandscape);
  EXPECT_EQ(m.dmPaperSize, window::dm::PaperLetter);
  EXPECT_EQ(m.dmDuplex, window::dm::DuplexHorizontal);
  EXPECT_EQ(m.dmCopies, 0);

  const window::DeviceNames& n = printers.requests[0].devNames;
  // Offsets count from the start of a record whose text begins at 8. The driver takes 3 characters
  // and a NUL, so the device starts at 12; its 11 and a NUL put the output at 24.
  EXPECT_EQ(n.wDriverOffset, 8);
  EXPECT_EQ(n.wDeviceOffset, 8 + 1 + 3);
  EXPECT_EQ(n.wOutputOffset, 8 + 1 + 3 + 1 + 11);
  EXPECT_EQ(n.wDefault, 0);
  EXPECT_EQ(n.Driver(), QStringLiteral("drv"));
  EXPECT_EQ(n.Device(), QStringLiteral("Кабинет 214"));
  EXPECT_EQ(n.Output(), QStringLiteral("IP_10.0.0.7"));
  EXPECT_EQ(n.text.size(), 100);
  const QString nul(1, QChar(u'\0'));
  // The three names with their NULs take 3 + 1 + 11 + 1 + 11 + 1 = 28 characters; blanks fill the
  // rest up to 100.
  EXPECT_EQ(n.text, QStringLiteral("drv") + nul + QStringLiteral("Кабинет 214") + nul +
                        QStringLiteral("IP_10.0.0.7") + nul + QString(100 - 28, u' '));
}

TEST_F(ShowPrinterTest, LongNamesAreCutInTheRecordButKeptWholeInTheNames) {
  const QString name = QString(40, u'Ж');
  printers.current = Named(name);
  // The two names together have 120 characters, more than the 100 the names text has when the
  // names are short, so it must grow for both to come back whole.
  printers.current.port = QString(80, u'p');

  EXPECT_TRUE(dialog.ShowPrinter());
  const window::PrintRequest& r = printers.requests.at(0);
  EXPECT_EQ(QString(reinterpret_cast<const QChar*>(r.devMode.dmDeviceName.data()), 32), QString(32, u'Ж'));
  EXPECT_EQ(r.devNames.Device(), name);
  EXPECT_EQ(r.devNames.Output(), QString(80, u'p'));
}

TEST_F(ShowPrinterTest, PageWidthIsRoundedHalfToEven) {
  struct Case {
    double width;
    int16_t field;
  };
  // Ties go to the even neighbour: 11906.5 gives 11906 but 11907.5 gives 11908. 32767.49 still
  // rounds down to the largest value the 16-bit field holds.
  for (const Case c : {Case{11906.4, 11906}, Case{11906.5, 11906}, Case{11907.5, 11908},
                       Case{32767.49, 32767}}) {
    // Emptied on each pass, so that the request at index 0 is the one of this width.
    printers.requests.clear();
    printers.current.width = c.width;
    EXPECT_TRUE(dialog.ShowPrinter());
    ASSERT_EQ(printers.requests.size(), 1u);
    EXPECT_EQ(printers.requests[0].devMode.dmPaperWidth, c.field) << c.width;
  }
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(ShowPrinterTest, PageWiderThan32767TwipsFailsAtStep12WithoutDialog) {
  // 32767.5 is a tie whose even neighbour is 32768, so it is the smallest width that no longer
  // fits.
  for (const double width : {32767.5, 32768.0, 1e12}) {
    sink.messages.clear();
    printers.log.clear();
    printers.current.width = width;
    EXPECT_FALSE(dialog.ShowPrinter()) << width;
    EXPECT_EQ(sink.messages,
              QStringList{QStringLiteral(
                  "Ошибка функции ShowPrinter класса CommonDialog №6, 'Переполнение', строка 12")})
        << width;
    // An empty log shows that the failure came before the dialog was opened.
    EXPECT_TRUE(printers.log.isEmpty()) << width;
  }
}

// The device-names offsets are 16-bit: a name that pushes one past 32767
// fails at the step of that offset, before the dialog.
TEST_F(ShowPrinterTest, AnOffsetBeyond16BitsFailsAtItsOwnStep) {
  // Name lengths, and the step expected to fail. With a driver of 32759 the device offset is 8 +
  // 32759 + 1 = 32768, too large at step 24. With 32758 it is 32767 and fits, but the output
  // offset after a device of 1 is 32769, which fails at step 25. A short driver with a long device
  // reaches the same offset: 8 + 3 + 1 + 32756 + 1 = 32769.
  struct Case {
    qsizetype driver;
    qsizetype device;
    int step;
  };
  // 8 + 1 + 32758 = 32767 still fits; one more character does not.
  for (const Case c : {Case{32759, 1, 24}, Case{32758, 1, 25}, Case{3, 32756, 25}}) {
    SCOPED_TRACE(c.step);
    sink.messages.clear();
    printers.log.clear();
    printers.current = Named(QString(c.device, u'P'));
    printers.current.driverName = QString(c.driver, u'd');
    EXPECT_FALSE(dialog.ShowPrinter());
    EXPECT_EQ(sink.messages, QStringList{common::FaultMessage(kLabel, common::Fault(common::err::Overflow), c.step)});
    EXPECT_TRUE(printers.log.isEmpty());
  }
}

TEST_F(ShowPrinterTest, ConfirmingAppliesTheSevenSettingsInOrderEvenWhenEqual) {
  printers.installed = {Named(QStringLiteral("LASER"))};
  printers.current = Named(QStringLiteral("LASER"));
  printers.dialog = Choose(QStringLiteral("LASER"), ChosenSettings());

  // False means that the dialog was confirmed; the empty sink at the end shows that it was not a
  // failure.
  EXPECT_FALSE(dialog.ShowPrinter());
  EXPECT_EQ(Applied(), kAppliedInOrder);
  // An upper-case name that is already current: no walk over the list.
  EXPECT_FALSE(printers.log.join(u',').contains(u"MakeCurrent"));

  // The same choice again still applies every setting.
  printers.log.clear();
  EXPECT_FALSE(dialog.ShowPrinter());
  EXPECT_EQ(Applied(), kAppliedInOrder);
  EXPECT_TRUE(sink.messages.isEmpty());
}

// Which printer becomes current, by the name the dialog reports.
TEST_F(ShowPrinterTest, NameMatchingWalksTheInstalledPrinters) {
  // One character longer than the device name field, so the dialog cannot hand the whole name back
  // for comparison.
  const QString long33 = QStringLiteral("Принтер отдела аспирантуры № 2 AB");  // 33 characters
  ASSERT_EQ(long33.size(), 33);
  struct Case {
    const char* what;
    QString current;
    QStringList installed;
    QString chosen;
    QStringList walk;     // MakeCurrent calls, in order
    QString resultName;   // the current printer afterwards
  };
  // The chosen name is upper-cased and first compared with the current name as it stands. Only if
  // they differ is the list walked, ignoring case, and each match made current without stopping at
  // the first. So hp laser is made current again, because it differs from HP LASER, while PDF is
  // left alone although an installed pdf would match.
  const std::vector<Case> cases = {
      {"a lower-case current name is made current again", QStringLiteral("hp laser"),
       {QStringLiteral("Canon"), QStringLiteral("hp laser")}, QStringLiteral("hp laser"),
       {QStringLiteral("MakeCurrent 1")}, QStringLiteral("hp laser")},
      {"the last of several matches wins", QStringLiteral("Canon"),
       {QStringLiteral("Office"), QStringLiteral("Canon"), QStringLiteral("OFFICE"), QStringLiteral("office")},
       QStringLiteral("Office"),
       {QStringLiteral("MakeCurrent 0"), QStringLiteral("MakeCurrent 2"), QStringLiteral("MakeCurrent 3")},
       QStringLiteral("office")},
      {"a 33-character name matches nothing", QStringLiteral("Canon"),
       {QStringLiteral("Canon"), long33}, long33, {}, QStringLiteral("Canon")},
      {"an unknown name keeps the current printer", QStringLiteral("Canon"),
       {QStringLiteral("Canon"), QStringLiteral("Epson")}, QStringLiteral("Brother"), {}, QStringLiteral("Canon")},
      {"a Cyrillic name is upper-cased too", QStringLiteral("Canon"),
       {QStringLiteral("Canon"), QStringLiteral("Кафедра")}, QStringLiteral("кафедра"),
       {QStringLiteral("MakeCurrent 1")}, QStringLiteral("Кафедра")},
      {"an upper-case current name equal to the choice is not walked", QStringLiteral("PDF"),
       {QStringLiteral("pdf"), QStringLiteral("PDF")}, QStringLiteral("pdf"), {}, QStringLiteral("PDF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printers.installed.clear();
    for (const QString& name : c.installed) printers.installed.push_back(Named(name));
    printers.current = Named(c.current);
    printers.log.clear();
    printers.dialog = Choose(c.chosen, ChosenSettings());

    // Also false when no installed printer matches: an unknown name is no failure, and the
    // settings go to the printer that was current before.
    EXPECT_FALSE(dialog.ShowPrinter());
    QStringList walk;
    for (const QString& entry : printers.log)
      if (entry.startsWith(u"MakeCurrent")) walk << entry;
    EXPECT_EQ(walk, c.walk);
    EXPECT_EQ(printers.current.deviceName, c.resultName);
    // The settings land on whichever printer is current by then.
    EXPECT_EQ(Applied(), kAppliedInOrder);
    EXPECT_EQ(printers.current.copies, 3);
  }
  EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(ShowPrinterTest, NameWithoutNulFailsAtStep43) {
  printers.installed = {Named(QString(32, u'X'))};
  printers.current = Named(QStringLiteral("Canon"));
  printers.dialog = [](window::PrintRequest& r) {
    r.devMode = ChosenSettings();
    // 32 characters fill the field completely and leave no room for a NUL. The end of the name
    // cannot be found then, although an installed printer has exactly this name.
    r.devMode.dmDeviceName = window::BlankPaddedName(QString(32, u'X'));
    return true;
  };
  const FakePrinter before = printers.current;

  EXPECT_FALSE(dialog.ShowPrinter());
  EXPECT_EQ(sink.messages, QStringList{common::FaultMessage(kLabel, common::Fault(common::err::InvalidCall), 43)});
  EXPECT_EQ(printers.current, before);
  // Nothing follows the dialog in the log, so the failure came before the list was walked and
  // before a setting was applied.
  EXPECT_EQ(printers.log, QStringList{QStringLiteral("Dialog")});
}

TEST_F(ShowPrinterTest, RefusedSettingStopsTheRest) {
  // In the order of kAppliedInOrder, since the index i serves both lists.
  const QStringList setters = {QStringLiteral("Copies"),       QStringLiteral("Duplex"),
                               QStringLiteral("Orientation"),  QStringLiteral("PaperSize"),
                               QStringLiteral("PrintQuality"), QStringLiteral("ColorMode"),
                               QStringLiteral("PaperBin")};
  for (int i = 0; i < setters.size(); ++i) {
    SCOPED_TRACE(setters[i].toStdString());
    sink.messages.clear();
    printers.log.clear();
    // Set up again on each pass, because the settings accepted before the refusal stay on the
    // printer.
    printers.current = Named(QStringLiteral("LASER"));
    printers.dialog = Choose(QStringLiteral("LASER"), ChosenSettings());
    printers.refuse = setters[i];

    EXPECT_FALSE(dialog.ShowPrinter());
    // Each setting has a step of its own, counted from 49: a refused Copies reports 49 and a
    // refused PaperBin 55.
    EXPECT_EQ(sink.messages, QStringList{common::FaultMessage(kLabel, common::Fault(common::err::InvalidPropertyValue), 49 + i)});
    // The settings before the refused one remain applied and none after it is tried. For Copies,
    // the first, the list is empty.
    EXPECT_EQ(Applied(), kAppliedInOrder.mid(0, i));
  }
}

TEST_F(ShowPrinterTest, FailingDialogEndsWithFalseAndItsMessage) {
  // The return type is written out because a body that only throws would be deduced as void. The
  // fault must not leave ShowPrinter; it becomes a message with the step at which the dialog is
  // opened.
  printers.dialog = [](window::PrintRequest&) -> bool { throw common::Fault(common::err::PrinterError); };
  EXPECT_FALSE(dialog.ShowPrinter());
  EXPECT_EQ(sink.messages, QStringList{common::FaultMessage(kLabel, common::Fault(common::err::PrinterError), 34)});
}

// Without a print system the result is the same as for a cancelled dialog: true, and no message.
TEST(ShowPrinterWithoutPrintSystem, CountsAsAFailedDialog) {
  RecordingSink sink;
  StandInFiles files;  // printing never opens it
  window::CommonDialog dialog(sink, files);
  EXPECT_TRUE(dialog.ShowPrinter());
  EXPECT_TRUE(sink.messages.isEmpty());
}

}  // namespace
}  // namespace tabulon::window
