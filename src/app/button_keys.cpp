/*
 * Clicks a button from an event filter when Return or Enter reaches it; the filter is made the
 * button's child, so it is deleted together with the button.
 */
#include "app/button_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

namespace tabulon::app {

namespace {

class ReturnClicks final : public QObject {
 public:
  explicit ReturnClicks(QAbstractButton* button) : QObject(button), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != button_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // With Ctrl, Alt or Shift the key means something else to someone else.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    // Repeats of a held key and presses on a disabled button click nothing but are still consumed,
    // so they go no further.
    if (!key->isAutoRepeat() && button_->isEnabled()) button_->click();
    return true;
  }

 private:
  QAbstractButton* button_;
};

}  // namespace

void ClickOnReturn(QAbstractButton* button) { button->installEventFilter(new ReturnClicks(button)); }

}  // namespace tabulon::app
