// Every caption fits its control: both windows made under desktop fonts from
// the default to a large bold one (and, run a second time by ctest, at twice
// the scale), each label's, button's and check box's text measured with its
// font's metrics against the room its rectangle gives it, in every state it
// shows (Start's "Отмена", the progress at "100%").
#include "app/help_form.h"
#include "app/main_form.h"
#include "app/text_layout.h"
#include "app/twips.h"

#include "support/qstring_print.h"
#include "support/qt_app.h"
#include "support/stand_ins.h"
#include "support/text_files.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tabulon::app {
namespace {

using support::RecordingClipboard;
using support::RecordingSink;
using support::StandInFiles;

struct DesktopFont {
  const char* name;
  const char* family;  // empty: Qt's own default
  double points;
  bool bold;
};

// The room a control shows its text in: a label's contents, a button's face
// inside its bevel, a check box's text beside its box.
QRect ShownRoom(const QWidget& w) {
  if (const auto* check = qobject_cast<const QCheckBox*>(&w)) {
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
  }
  if (const auto* label = qobject_cast<const QLabel*>(&w)) {
    const int m = label->margin();
    return label->contentsRect().adjusted(m, m, -m, -m);
  }
  const int frame = w.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &w);
  return w.contentsRect().adjusted(frame, frame, -frame, -frame);
}

QString TextOf(const QWidget& w) {
  if (const auto* label = qobject_cast<const QLabel*>(&w)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) return button->text();
  return {};
}

// Every visible label and button of `window` shows its text whole, inside
// the window, and no two controls run into each other (a label may touch its
// field by the pixel the design gives them).
void ExpectEveryTextFits(QWidget& window) {
  const QList<QWidget*> controls = window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  int checked = 0;
  for (QWidget* w : controls) {
    if (!w->isVisible()) continue;
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(window.rect().contains(w->geometry()));
    for (QWidget* other : controls) {
      if (other == w || !other->isVisible()) continue;
      const QRect both = w->geometry().intersected(other->geometry());
      EXPECT_TRUE(both.isEmpty() || both.height() <= 1) << "runs into " << other->objectName().toStdString();
    }
    if (qobject_cast<QLineEdit*>(w)) {
      EXPECT_LE(w->fontMetrics().height(), ShownRoom(*w).height());
      continue;
    }
    const QString text = TextOf(*w);
    if (text.isEmpty()) continue;
    const QSize need = QFontMetrics(w->font()).size(Qt::TextSingleLine, text);
    const QRect room = ShownRoom(*w);
    EXPECT_LE(need.width(), room.width()) << "«" << text.toStdString() << "»";
    EXPECT_LE(need.height(), room.height()) << "«" << text.toStdString() << "»";
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

class TextFit : public ::testing::TestWithParam<DesktopFont> {
 protected:
  void SetUp() override {
    support::EnsureQtApp();
    before = QApplication::font();
    const DesktopFont& f = GetParam();
    if (*f.family != '\0') {
      QFont desktop(QString::fromUtf8(f.family));
      desktop.setPointSizeF(f.points);
      desktop.setBold(f.bold);
      QApplication::setFont(desktop);
    }
    ASSERT_TRUE(dir.isValid());
    support::WriteFile(dir.filePath("Справка.txt"), "Строка\r\n");
  }
  void TearDown() override { QApplication::setFont(before); }

  app::MainFormServices Services() {
    app::MainFormServices s;
    s.sink = &sink;
    s.workbookDialog = &workbookDialog;
    s.clipboard = &clipboard;
    s.openUrl = [](const QUrl&) {};
    s.printHelp = [] {};
    s.settingsPath = dir.filePath("Settings.ini");
    s.helpPath = dir.filePath("Справка.txt");
    s.makerUrl = "https://example.org/maker";
    s.makerCaption = "example.org";
    return s;
  }

  QFont before;
  QTemporaryDir dir;
  RecordingSink sink;
  StandInFiles files;
  window::CommonDialog workbookDialog{sink, files};
  RecordingClipboard clipboard;
};

TEST_P(TextFit, EveryCaptionOfBothWindowsFits) {
  app::MainForm form(Services());
  form.Form_Load();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  {
    SCOPED_TRACE("main window");
    ExpectEveryTextFits(form);
  }
  // The captions a run shows.
  form.SetStartCaption(QString::fromUtf16(window::kCancelCaption));
  form.SetPercent(QStringLiteral("100%"));
  {
    SCOPED_TRACE("main window during a run");
    ExpectEveryTextFits(form);
  }
  // The first start opened the help by itself.
  ASSERT_TRUE(form.Help());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Help()));
  {
    SCOPED_TRACE("help window");
    ExpectEveryTextFits(*form.Help());
  }
  // It has the main window's font, whatever the desktop's.
  EXPECT_EQ(form.Help()->Command_Print_Help()->font(), form.font());
  form.Help()->close();
}

// Qt's default font, Debian's usual desktop font at 10 points, and larger
// ones a user or a theme (qt6ct) may set.
INSTANTIATE_TEST_SUITE_P(
    Fonts, TextFit,
    ::testing::Values(DesktopFont{"Default", "", 0, false}, DesktopFont{"DejaVuSans10", "DejaVu Sans", 10, false},
                      DesktopFont{"DejaVuSans16", "DejaVu Sans", 16, false},
                      DesktopFont{"DejaVuSerif24Bold", "DejaVu Serif", 24, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The layout itself, on a design of its own under fonts from one that fits
// it to one far too large: the design as it stands, a control grown into the
// room beside it, or the whole design stretched.
struct DesignFont {
  const char* name;
  double points;
  enum class Expect { AsDesigned, GrownInPlace, Stretched } expect;
};

class DesignFonts : public ::testing::TestWithParam<DesignFont> {
 protected:
  support::QtApp qtApp;
};

TEST_P(DesignFonts, TextsFitAndTheDesignIsKeptWhereItCan) {
  QWidget window;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(GetParam().points);
  window.setFont(font);
  auto* print = new QPushButton(QStringLiteral("Печать справки"), &window);
  print->setObjectName("print");
  auto* percent = new QLabel(QStringLiteral("100%"), &window);
  percent->setObjectName("percent");
  percent->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* beside = new QLabel(QStringLiteral("Шрифт"), &window);
  beside->setObjectName("beside");
  // The percent has room to its right; the label under the button none.
  const QRect printTwips(120, 120, 2100, 375), percentTwips(2400, 120, 600, 348), besideTwips(120, 600, 2100, 252);
  LayOutByText(window, QSize(3300, 900),
               {{print, printTwips, {print->text()}}, {percent, percentTwips, {percent->text()}},
                {beside, besideTwips, {beside->text()}}});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ExpectEveryTextFits(window);
  switch (GetParam().expect) {
    case DesignFont::Expect::AsDesigned:
      EXPECT_EQ(window.size(), TwipsSize(3300, 900));
      EXPECT_EQ(print->geometry(), TwipsRect(120, 120, 2100, 375));
      EXPECT_EQ(percent->geometry(), TwipsRect(2400, 120, 600, 348));
      break;
    case DesignFont::Expect::GrownInPlace:
      EXPECT_EQ(window.size(), TwipsSize(3300, 900));
      EXPECT_EQ(print->geometry(), TwipsRect(120, 120, 2100, 375));
      EXPECT_EQ(percent->pos(), TwipsRect(2400, 120, 600, 348).topLeft());
      EXPECT_GT(percent->width(), TwipsRect(2400, 120, 600, 348).width());
      break;
    case DesignFont::Expect::Stretched:
      EXPECT_GT(window.width(), TwipsSize(3300, 900).width());
      EXPECT_GT(window.height(), TwipsSize(3300, 900).height());
      // In proportion: the controls keep their order and places relative to
      // the window.
      EXPECT_LT(print->geometry().right(), percent->x());
      EXPECT_LT(print->geometry().bottom(), beside->y());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, DesignFonts,
    ::testing::Values(DesignFont{"EightPoints", 8, DesignFont::Expect::AsDesigned},
                      DesignFont{"TenPointsThePercentGrows", 10, DesignFont::Expect::GrownInPlace},
                      DesignFont{"TwentyPoints", 20, DesignFont::Expect::Stretched},
                      DesignFont{"FortyPoints", 40, DesignFont::Expect::Stretched}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabulon::app
