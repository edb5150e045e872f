#include "app/main_form.h"

#include "app/button_keys.h"
#include "app/help_form.h"
#include "app/qt_screens.h"
#include "app/text_layout.h"
#include "app/twips.h"
#include "common/number_text.h"
#include "window/help_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace tabulon::app {

using common::Steps;
using common::Trap;

// ---------------------------------------------------------------------------
// The text fields.

QString LineEditField::Text() const { return edit_->text(); }

void LineEditField::SetText(const QString& text) {
  // QLineEdit raises textChanged, at once and only for a different text; the
  // test keeps that promise explicit.
  if (edit_->text() == text) return;
  edit_->setText(text);
}

qsizetype LineEditField::CursorPosition() const { return edit_->cursorPosition(); }

void LineEditField::SetCursorPosition(qsizetype position) {
  // QLineEdit counts positions in int, hence the narrowing cast.
  edit_->setCursorPosition(static_cast<int>(position));  // and deselects
}

void LineEditField::SelectAll() { edit_->selectAll(); }

// ---------------------------------------------------------------------------
// The controls as the settings file sees them, in control order.

class MainForm::Control final : public window::SettingsControl {
 public:
  // Both functions may be left out: State then gives an empty text and SetState does nothing, so
  // such a control is listed by kind and name alone.
  Control(QString kind, QString name, std::function<QString()> get = {},
          std::function<void(const QString&)> set = {})
      : kind_(std::move(kind)), name_(std::move(name)), get_(std::move(get)), set_(std::move(set)) {}
  QString KindName() const override { return kind_; }
  QString Name() const override { return name_; }
  QString State() override { return get_ ? get_() : QString(); }
  void SetState(const QString& state) override {
    if (set_) set_(state);
  }

 private:
  QString kind_, name_;
  std::function<QString()> get_;
  std::function<void(const QString&)> set_;
};

namespace {

// The size is fractional because 7.8 and 9.6 points are asked for. The style hint lets Qt pick
// another sans-serif face where the named one is not installed.
QFont SansFont(double points, bool bold = false) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// A check box value (0 clear, 1 checked, 2 greyed) as Qt's state.
Qt::CheckState CheckStateOf(int value) {
  switch (value) {
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    // A number other than 1 or 2, such as -1 or 7, leaves the box clear.
    default: return Qt::Unchecked;
  }
}

}  // namespace

MainForm::MainForm(MainFormServices services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      services_(std::move(services)),
      sink_(*services_.sink),
      check_save_(new QCheckBox(QStringLiteral("Сохранять в DOC"), this)),
      text_font_(new QLineEdit(QStringLiteral("3"), this)),
      text_cells_(new QLineEdit(QStringLiteral("20"), this)),
      command_start_(new QPushButton(QString::fromUtf16(window::kStartCaption), this)),
      command_help_(new QPushButton(QStringLiteral("Справка"), this)),
      label_font_(new QLabel(QStringLiteral("Шрифт"), this)),
      label_url_(new LinkLabel(services_.makerCaption, this)),
      label_cells_(new QLabel(QStringLiteral("Столбцов"), this)),
      label_percent_(new QLabel(QStringLiteral("0%"), this)),
      cells_field_(text_cells_),
      font_field_(text_font_),
      separator_(common::DecimalSeparator(services_.locale)),
      run_(*this, sink_, *services_.workbookDialog, *this, *services_.clipboard, services_.locale) {
  InstallAccessibleInterfaces();
  setObjectName(QStringLiteral("Main_Form"));
  setWindowTitle(QString::fromUtf16(window::kApplicationTitle));
  // The window's own font, used by every control without one of its own.
  setFont(SansFont(8));

  check_save_->setObjectName(QStringLiteral("Check_save"));
  text_font_->setObjectName(QStringLiteral("Text_font"));
  text_cells_->setObjectName(QStringLiteral("Text_cells"));
  command_start_->setObjectName(QStringLiteral("Command_start"));
  command_start_->setFont(SansFont(7.8, true));
  command_help_->setObjectName(QStringLiteral("Command_help"));
  label_font_->setObjectName(QStringLiteral("Label_font"));
  label_url_->setObjectName(QStringLiteral("Label_URL"));
  label_url_->setFont(SansFont(9.6));
  label_url_->setToolTip(services_.makerUrl);
  label_url_->SetActivated([this] { Label_URL_Click(); });
  // A workbook dragged from a file manager carries its path as text too; on
  // a number field it is the window's drop, not text for the field.
  text_cells_->installEventFilter(this);
  text_font_->installEventFilter(this);
  setAcceptDrops(true);
  label_cells_->setObjectName(QStringLiteral("Label_cells"));
  label_percent_->setObjectName(QStringLiteral("Label_Percent"));
  label_percent_->setFont(SansFont(12));
  label_percent_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label_percent_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QLabel* label : {label_font_, label_cells_, label_percent_}) label->setFocusPolicy(Qt::NoFocus);

  // The designed layout, stretched where the fonts need more room: Start
  // also shows "Отмена", the progress goes up to "100%", a field holds a line.
  LayOutByText(*this, QSize(4656, 1248),
               {{check_save_, {2640, 912, 1932, 252}, QStringList{check_save_->text()}},
                {text_font_, {1440, 840, 1095, 288}, {}},
                {text_cells_, {120, 840, 1095, 288}, {}},
                {command_start_, {120, 120, 1092, 252},
                 QStringList{QString::fromUtf16(window::kStartCaption), QString::fromUtf16(window::kCancelCaption)}},
                {command_help_, {2520, 120, 1095, 252}, QStringList{command_help_->text()}},
                {label_font_, {1440, 600, 852, 252}, QStringList{label_font_->text()}},
                {label_url_, {2760, 600, 1812, 252}, QStringList{label_url_->text()}},
                {label_cells_, {120, 600, 852, 252}, QStringList{label_cells_->text()}},
                {label_percent_, {3840, 120, 672, 348}, QStringList{QStringLiteral("0%"), QStringLiteral("100%")}}});

  // What a screen reader says of each control: the fields are named by their
  // labels and say what they hold; the progress says what it counts.
  label_cells_->setBuddy(text_cells_);
  label_font_->setBuddy(text_font_);
  text_cells_->setAccessibleName(label_cells_->text());
  text_cells_->setAccessibleDescription(QStringLiteral("Число столбцов значений в таблице"));
  text_font_->setAccessibleName(label_font_->text());
  text_font_->setAccessibleDescription(QStringLiteral("Размер шрифта таблицы в пунктах"));
  check_save_->setAccessibleDescription(QStringLiteral("Сохранить документ рядом с книгой"));
  command_start_->setAccessibleDescription(QStringLiteral("Выбрать книгу и построить таблицу"));
  command_help_->setAccessibleDescription(QStringLiteral("Открыть справку"));
  label_url_->setAccessibleDescription(QStringLiteral("Открыть в браузере ") + services_.makerUrl);
  label_percent_->setAccessibleDescription(QStringLiteral("Ход построения таблицы"));

  // Keyboard focus: Help, Start, the two fields, the check box, the link.
  setTabOrder(command_help_, command_start_);
  setTabOrder(command_start_, text_cells_);
  setTabOrder(text_cells_, text_font_);
  setTabOrder(text_font_, check_save_);
  setTabOrder(check_save_, label_url_);
  command_help_->setFocus();

  connect(text_cells_, &QLineEdit::textChanged, this, [this] { Text_cells_Change(); });
  connect(text_font_, &QLineEdit::textChanged, this, [this] { Text_font_Change(); });
  // A greyed box (restored as 2) becomes a plain two-state box again once
  // the user changes it.
  connect(check_save_, &QCheckBox::stateChanged, this, [this](int state) {
    if (state != Qt::PartiallyChecked && check_save_->isTristate()) check_save_->setTristate(false);
  });
  ClickOnReturn(command_start_);
  ClickOnReturn(command_help_);
  connect(command_help_, &QPushButton::clicked, this, [this] { Command_help_Click(); });
  connect(command_start_, &QPushButton::clicked, this, [this] { run_.Command_start_Click(); });

  // Settings visit the controls in this order.
  controls_.push_back(std::make_unique<Control>(
      QStringLiteral("CheckBox"), QStringLiteral("Check_save"),
      [this] { return QString::number(SaveValue()); },
      [this](const QString& state) {
        check_save_->setCheckState(CheckStateOf(window::CheckBoxStateFromText(state, separator_)));
      }));
  controls_.push_back(std::make_unique<Control>(
      QStringLiteral("TextBox"), QStringLiteral("Text_font"), [this] { return font_field_.Text(); },
      [this](const QString& text) { font_field_.SetText(text); }));
  controls_.push_back(std::make_unique<Control>(QStringLiteral("PictureBox"), QStringLiteral("Picture_Print")));
  controls_.push_back(std::make_unique<Control>(
      QStringLiteral("TextBox"), QStringLiteral("Text_cells"), [this] { return cells_field_.Text(); },
      [this](const QString& text) { cells_field_.SetText(text); }));
  controls_.push_back(std::make_unique<Control>(QStringLiteral("CommandButton"), QStringLiteral("Command_start")));
  controls_.push_back(std::make_unique<Control>(QStringLiteral("CommandButton"), QStringLiteral("Command_help")));
  controls_.push_back(std::make_unique<Control>(QStringLiteral("Label"), QStringLiteral("Label_font")));
  controls_.push_back(std::make_unique<Control>(QStringLiteral("Label"), QStringLiteral("Label_URL")));
  controls_.push_back(std::make_unique<Control>(QStringLiteral("Label"), QStringLiteral("Label_cells")));
  controls_.push_back(std::make_unique<Control>(QStringLiteral("Label"), QStringLiteral("Label_Percent")));

  CentreOnScreen();
}

// The help deletes itself on closing and help_ then turns null, so only a help that is still there
// is deleted here. It was made from values_ and this window, and goes while both still exist.
MainForm::~MainForm() {
  if (help_) delete help_.data();
}

// ---------------------------------------------------------------------------
// Lifecycle.

void MainForm::Form_Load() {
  Trap(sink_, u"Form_Load", [&](Steps& at) {
    at(2);
    values_.settingsPath = services_.settingsPath;
    at(3);
    window::Settings(0, *this, *this, values_.settingsPath, sink_, separator_);
    KeepReachable(*this);
    window::ReadHelpFile(services_.helpPath, values_.helpText, at);  // 10–15
    at(16);
    values_.programTitle = window::ProgramTitle();
    at(17);
    setWindowTitle(values_.programTitle);
  });
}

// Opens the help by itself while there is no settings file and the flag is still 0. Activation
// recurs whenever the user comes back to the window, so the flag is what stops the help from
// opening each time.
void MainForm::Form_Activate() {
  Trap(sink_, u"Form_Activate", [&](Steps& at) {
    at(2);
    if (QFileInfo(values_.settingsPath).isFile() || values_.firstRunHelpShown != 0) return;
    at(3);
    Command_help_Click();
    at(4);
    values_.firstRunHelpShown = -1;
  });
}

void MainForm::Form_Unload() {
  Trap(sink_, u"Form_Unload", [&](Steps& at) {
    at(2);
    run_.Kill_Objects(true, true);
    at(3);
    window::Settings(1, *this, *this, values_.settingsPath, sink_, separator_);
  });
}

void MainForm::Command_help_Click() {
  Trap(sink_, u"Command_help_Click", [&](Steps& at) {
    at(2);
    SetEnabled(false);
    at(3);
    if (!help_) {
      help_ = new HelpForm(values_, sink_, *this, services_.printHelp, font());
      help_->setAttribute(Qt::WA_DeleteOnClose);
      help_->Form_Load();
      // Centred on the main window.
      const QRect frame = frameGeometry();
      help_->move(frame.center() - QPoint(help_->width() / 2, help_->height() / 2));
      KeepReachable(*help_);
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
  });
}

void MainForm::Label_URL_Click() {
  Trap(sink_, u"Label_URL_Click", [&](Steps& at) {
    at(2);
    // Without an openUrl service the click does nothing.
    if (services_.openUrl) services_.openUrl(QUrl(services_.makerUrl));
  });
}

void MainForm::Text_cells_Change() {
  window::NumberFieldChange(cells_field_, u"Text_cells_Change", sink_, separator_);
}

void MainForm::Text_font_Change() {
  window::NumberFieldChange(font_field_, u"Text_font_Change", sink_, separator_);
}

// ActivationChange comes on losing activity as well as on gaining it; isActiveWindow picks the
// gain. Once unloaded_ is set, a closing window no longer opens the help.
void MainForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !unloaded_) Form_Activate();
}

void MainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame the window system draws around the window is known once it is
  // shown: the whole frame is kept on today's screens, once.
  if (!std::exchange(shown_, true)) KeepReachable(*this);
}

void MainForm::closeEvent(QCloseEvent* event) {
  // While the help is open the window is disabled and takes no input; the
  // window system still offers its close button, which must not reach it.
  if (event->spontaneous() && !isEnabled() && help_) {
    event->ignore();
    return;
  }
  event->accept();
  if (unloaded_) return;
  unloaded_ = true;
  // A run in its event pass stops as if cancelled, without a message over
  // the closed window; the clean-up and the save follow as at every close.
  if (run_.Running()) run_.WindowClosing();
  Form_Unload();
  if (help_) help_->close();
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  if (FileDragFilter(watched, event)) return true;
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Placement.

void MainForm::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  move(window::CentredIn(screen->availableGeometry(), size()));
}

float MainForm::LeftTwips() { return PixelsToTwips(pos().x()); }
float MainForm::TopTwips() { return PixelsToTwips(pos().y()); }
// Each setter reads the other coordinate afresh, so left and top can be restored in either order.
void MainForm::SetLeftTwips(float twips) { move(TwipsToPixels(twips), pos().y()); }
void MainForm::SetTopTwips(float twips) { move(pos().x(), TwipsToPixels(twips)); }

}  // namespace tabulon::app
