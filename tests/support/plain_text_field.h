// A text field held in memory, for tests of the number fields' filter without
// a display (and for the settings fuzzer): it runs its text through its change
// handler, nested, exactly as the window's fields do, and keeps a caret and a
// whole-text selection so that typing can be replayed.
#pragma once

#include "window/numeric_field.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <functional>
#include <utility>

namespace tabulon::support {

class PlainTextField final : public window::TextField {
 public:
  using Handler = std::function<void()>;

  explicit PlainTextField(QString text = QString()) : text_(std::move(text)), cursor_(text_.size()) {}

  // The change handler; it runs nested inside SetText, Type and Backspace.
  void SetChangeHandler(Handler handler) { handler_ = std::move(handler); }

  QString Text() const override { return text_; }

  void SetText(const QString& text) override {
    if (text == text_) return;
    text_ = text;
    cursor_ = text_.size();
    selected_ = false;
    if (handler_) handler_();
  }

  qsizetype CursorPosition() const override { return cursor_; }

  void SetCursorPosition(qsizetype position) override {
    cursor_ = std::clamp<qsizetype>(position, 0, text_.size());
    selected_ = false;
  }

  void SelectAll() override {
    selected_ = !text_.isEmpty();
    cursor_ = text_.size();
  }

  // The user types `typed` at the caret: like a text box, every character is
  // one change, and a character typed over the selection replaces it.
  void Type(QStringView typed) {
    for (QChar c : typed) {
      if (selected_) {
        Edit(QString(c), 1);
      } else {
        QString text = text_;
        text.insert(cursor_, c);
        Edit(std::move(text), cursor_ + 1);
      }
    }
  }

  // The user presses BackSpace: the selection, or the character in front of
  // the caret, is removed.
  void Backspace() {
    if (selected_) {
      Edit(QString(), 0);
    } else if (cursor_ > 0) {
      QString text = text_;
      text.remove(cursor_ - 1, 1);
      Edit(std::move(text), cursor_ - 1);
    }
  }

  bool AllSelected() const noexcept { return selected_; }

 private:
  // Puts `text` in with the caret at `cursor`; the handler runs when it differs.
  void Edit(QString text, qsizetype cursor) {
    selected_ = false;
    cursor_ = cursor;
    if (text == text_) return;
    text_ = std::move(text);
    if (handler_) handler_();
  }

  QString text_;
  qsizetype cursor_;
  bool selected_ = false;
  Handler handler_;
};

}  // namespace tabulon::support
