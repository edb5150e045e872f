/*
 * Brings a left click, a plain Return, Enter or Space, and a screen reader's press action together
 * in Activate, which does nothing until a callback is set. Focus changes only switch the
 * underline. The accessible side rests on a factory that Qt asks for an object's interface; one
 * factory serves the link and both windows.
 */
#include "app/link_label.h"

#include "app/help_form.h"
#include "app/main_form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tabulon::app {

LinkLabel::LinkLabel(const QString& caption, QWidget* parent) : QLabel(parent) {
  InstallAccessibleInterfaces();
  setTextFormat(Qt::PlainText);
  // Set only now: setting the text asks for the accessible interface, which
  // must find a LinkLabel, not the QLabel under construction, or a plain
  // label's interface would be kept for it.
  setText(caption);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, colours.color(QPalette::Link));
  setPalette(colours);
}

void LinkLabel::Activate() {
  if (activated_) activated_();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the label before letting go cancels the click. In a label 100 pixels wide the
  // rectangle covers x from 0 to 99, so a release at 100 is outside.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Activate();
    event->accept();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // The keypad's Enter carries KeypadModifier, so that bit is masked out; Ctrl+Return still counts
  // as modified and goes to QLabel.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    // Repeats of a held key are swallowed, so one press opens the link once.
    if (!event->isAutoRepeat()) Activate();
    event->accept();
    return;
  }
  QLabel::keyPressEvent(event);
}

void LinkLabel::focusInEvent(QFocusEvent* event) {
  Underline(true);
  QLabel::focusInEvent(event);
}

void LinkLabel::focusOutEvent(QFocusEvent* event) {
  Underline(false);
  QLabel::focusOutEvent(event);
}

void LinkLabel::Underline(bool on) {
  QFont shown = font();
  shown.setUnderline(on);
  setFont(shown);
}

namespace {

class LinkAccessible final : public QAccessibleWidget {
 public:
  explicit LinkAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}
  QString text(QAccessible::Text t) const override {
    // An accessible name set on the label wins; without one the visible caption is the name.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) static_cast<LinkLabel*>(widget())->Activate();
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    return action == pressAction() ? QStringList{QStringLiteral("Return"), QStringLiteral("Space")} : QStringList{};
  }
};

QAccessibleInterface* ProgramAccessible(const QString&, QObject* object) {
  if (auto* link = dynamic_cast<LinkLabel*>(object)) return new LinkAccessible(link);
  if (auto* main = dynamic_cast<MainForm*>(object)) return new QAccessibleWidget(main, QAccessible::Window);
  if (auto* help = dynamic_cast<HelpForm*>(object)) return new QAccessibleWidget(help, QAccessible::Dialog);
  // Null leaves any other object to Qt's other factories.
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  // A local static is initialised once, so each constructor can call this and only the first call
  // installs the factory.
  static const bool installed = [] {
    QAccessible::installFactory(ProgramAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace tabulon::app
