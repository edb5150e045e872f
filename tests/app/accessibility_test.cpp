// What a screen reader finds in both windows: Qt's accessibility interfaces
// walked under the offscreen platform, every control's role, name and
// description, the labels tied to their fields, the link focusable and
// pressed from the keyboard and through its action.
#include "app/help_form.h"
#include "app/main_form.h"

#include "support/qstring_print.h"
#include "support/qt_app.h"
#include "support/stand_ins.h"
#include "support/text_files.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tabulon::app {
namespace {

using support::RecordingClipboard;
using support::RecordingSink;
using support::StandInFiles;

class AccessibilityTest : public ::testing::Test {
 protected:
  // Widgets need the application object first, so it is made ready once, before the suite's first
  // test.
  static void SetUpTestSuite() { support::EnsureQtApp(); }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    support::WriteFile(dir.filePath("Справка.txt"), "Строка\r\n");
    app::MainFormServices s;
    s.sink = &sink;
    s.workbookDialog = &workbookDialog;
    s.clipboard = &clipboard;
    // Records the address instead of opening it, so a test can count the presses.
    s.openUrl = [this](const QUrl& url) { opened << url.toString(); };
    s.printHelp = [] {};
    s.settingsPath = dir.filePath("Settings.ini");
    s.helpPath = dir.filePath("Справка.txt");
    s.makerUrl = "https://example.org/maker";
    s.makerCaption = "example.org";
    // The position is in twips, 1440 to the inch, so 1500 is 100 pixels at 96 per inch. The
    // control keys have the `<window>_<control>` form.
    support::WriteFile(s.settingsPath, "[Main_Form]\nMain_Form_Check_save=0\nMain_Form_Text_font=3\n"
                                       "Main_Form_Text_cells=20\n[Program_Settings]\nForm_Left=1500\nForm_Top=1500\n");
    form = std::make_unique<app::MainForm>(s);
    form->Form_Load();
    form->show();
    // The walk skips invisible controls, so the window has to be on screen before a test queries
    // it. When this fails, the test body does not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  QTemporaryDir dir;
  RecordingSink sink;
  StandInFiles files;
  window::CommonDialog workbookDialog{sink, files};
  RecordingClipboard clipboard;
  QStringList opened;
  // Declared last and so destroyed first, while the sink, dialog and clipboard it was given
  // pointers to still exist.
  std::unique_ptr<app::MainForm> form;
};

// What the walk expects of a control, by its object name.
struct Expected {
  QAccessible::Role role;
  QString name;
  // False means the description is not checked, not that it has to be empty.
  bool described;  // has a description of its own
};

// Every visible control of `window`'s accessibility tree, by object name.
std::map<QString, QAccessibleInterface*> Controls(QWidget* window) {
  // The interfaces belong to Qt's accessibility cache, so the caller must not delete them. The
  // walk takes direct children only, and two controls sharing an object name would leave one
  // entry, the later one.
  std::map<QString, QAccessibleInterface*> found;
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
  // An empty result makes the caller's comparison of names fail instead of crashing here.
  if (root == nullptr) return found;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (child == nullptr || child->state().invisible || child->object() == nullptr) continue;
    found[child->object()->objectName()] = child;
  }
  return found;
}

void ExpectControls(QWidget* window, const std::map<QString, Expected>& expected) {
  const auto found = Controls(window);
  // Both maps are sorted by name, so the lists compare equal whatever the child order. The
  // comparison fails for a missing control and also for one that is not expected, such as a newly
  // added one with no entry in the test.
  std::vector<QString> names;
  for (const auto& [name, iface] : found) names.push_back(name);
  std::vector<QString> wanted;
  for (const auto& [name, e] : expected) wanted.push_back(name);
  EXPECT_EQ(names, wanted);
  for (const auto& [objectName, e] : expected) {
    SCOPED_TRACE(objectName.toStdString());
    const auto it = found.find(objectName);
    // Already reported by the comparison of names; the other controls are still checked.
    if (it == found.end()) continue;
    QAccessibleInterface* iface = it->second;
    EXPECT_EQ(iface->role(), e.role);
    EXPECT_EQ(iface->text(QAccessible::Name), e.name);
    if (e.described) {
      EXPECT_FALSE(iface->text(QAccessible::Description).isEmpty());
    }
  }
}

TEST_F(AccessibilityTest, TheMainWindowIsAWindowAndEveryControlHasItsName) {
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(form.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->role(), QAccessible::Window);
  EXPECT_EQ(root->text(QAccessible::Name), "Tabulon v.1.2 FINAL, 2014 г.");
  // The percent label and the start button are expected in their idle state, as no run has been
  // started.
  ExpectControls(form.get(), {
      {"Check_save", {QAccessible::CheckBox, "Сохранять в DOC", true}},
      {"Command_help", {QAccessible::Button, "Справка", true}},
      {"Command_start", {QAccessible::Button, "Старт", true}},
      {"Label_Percent", {QAccessible::StaticText, "0%", true}},
      {"Label_URL", {QAccessible::Link, "example.org", true}},
      {"Label_cells", {QAccessible::StaticText, "Столбцов", false}},
      {"Label_font", {QAccessible::StaticText, "Шрифт", false}},
      {"Text_cells", {QAccessible::EditableText, "Столбцов", true}},
      {"Text_font", {QAccessible::EditableText, "Шрифт", true}},
  });
}

// Each field is labelled by its label, which a screen reader reads with it.
TEST_F(AccessibilityTest, TheLabelsLabelTheirFields) {
  for (const auto& [field, label] : {std::pair{form->Text_cells(), form->Label_cells()}, {form->Text_font(), form->Label_font()}}) {
    SCOPED_TRACE(field->objectName().toStdString());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(iface, nullptr);
    // The tie is looked up from both ends, because each interface reports its own relations: the
    // field must lead to the label, and the label to the field. One match among the relations is
    // enough.
    bool labelled = false;
    for (const auto& [other, relation] : iface->relations(QAccessible::Label))
      labelled = labelled || (other->object() == label && relation.testFlag(QAccessible::Label));
    EXPECT_TRUE(labelled);
    bool labels = false;
    for (const auto& [other, relation] : QAccessible::queryAccessibleInterface(label)->relations(QAccessible::Labelled))
      labels = labels || other->object() == field;
    EXPECT_TRUE(labels);
    EXPECT_EQ(iface->text(QAccessible::Value), field->text());
  }
}

TEST_F(AccessibilityTest, TheHelpWindowIsADialog) {
  form->Command_help_Click();
  // Help() has to be non-null after the click, as the calls below depend on it.
  ASSERT_TRUE(form->Help());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Help()));
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(form->Help());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->role(), QAccessible::Dialog);
  EXPECT_EQ(root->text(QAccessible::Name), "Tabulon v.1.2 FINAL, 2014 г. - Справка");
  ExpectControls(form->Help(), {
      {"Command_Print_Help", {QAccessible::Button, "Печать справки", true}},
      {"Textbox_Help", {QAccessible::EditableText, "Справка", true}},
  });
  form->Help()->close();
}

// The link takes the focus after the check box and opens the page from the
// keyboard and through its accessible action.
TEST_F(AccessibilityTest, TheLinkIsFocusableAndPressedFromTheKeyboard) {
  LinkLabel* link = form->Label_URL();
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(link);
  ASSERT_NE(iface, nullptr);
  EXPECT_TRUE(iface->state().focusable);
  form->Check_save()->setFocus();
  QTest::keyClick(form->Check_save(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), link);
  EXPECT_TRUE(link->font().underline());  // the focus can be seen
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(link, key);
  EXPECT_EQ(opened.size(), 3);
  ASSERT_NE(iface->actionInterface(), nullptr);
  EXPECT_EQ(iface->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Return, Enter and Space opened the page once each and the action adds the fourth; this
  // compares the count and every address together.
  EXPECT_EQ(opened, QStringList(4, "https://example.org/maker"));
  // Tab goes on from the link to Help, the first stop.
  QTest::keyClick(link, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->Command_help());
  // The underline follows the focus: it is expected while the link has it and must be gone once
  // Tab has moved on.
  EXPECT_FALSE(link->font().underline());
  EXPECT_TRUE(sink.messages.isEmpty());
}

}  // namespace
}  // namespace tabulon::app
