// The input filter of the two number fields (columns and font size).
//
// After every change of such a field its text is rewritten into a positive
// number in the program's number layout: the leading number is kept, minus
// signs are dropped and zero becomes one. The rewrite sets the field's text,
// which raises the field's change handler again, nested, before Numeric
// returns; a text that is already settled raises nothing. The nesting is
// part of the behaviour (each level reports its own overflow), so the field
// interface promises exactly that.
#pragma once

#include "common/fault.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <functional>

namespace tabulon::fields {

// A single-line text field as the filter sees it.
class TextField {
 public:
  virtual ~TextField() = default;
  virtual QString Text() const = 0;
  // Sets the text. When it differs from the current text the field's change
  // handler runs at once, nested inside this call; the same text raises
  // nothing.
  virtual void SetText(const QString& text) = 0;
  // Puts the caret in front of the first character.
  virtual void SetCursorToStart() = 0;
};

// Numeric (steps 3, 4, 5): rewrites the field's text as described above.
void Numeric(TextField& element, common::MessageSink& sink, QChar decimalSeparator);

// The change handler shared by Text_cells_Change and Text_font_Change; the
// label ("Text_cells_Change" or "Text_font_Change") names it in messages.
// Step 2: Numeric on the field. Step 3: the text read as a 16-bit integer;
// below zero, the text becomes "1".
void NumberFieldChange(TextField& field, QStringView label, common::MessageSink& sink,
                       QChar decimalSeparator);

// A text field held in memory, for the batch command and for tests: it runs
// its text through the same handler, nested, exactly as the window's fields
// do. It also keeps a caret so that typing can be replayed.
class PlainTextField final : public TextField {
 public:
  using Handler = std::function<void()>;

  explicit PlainTextField(QString text = QString()) : text_(std::move(text)), cursor_(text_.size()) {}

  // The change handler; it runs nested inside SetText and Type.
  void SetChangeHandler(Handler handler) { handler_ = std::move(handler); }

  QString Text() const override { return text_; }
  void SetText(const QString& text) override;
  void SetCursorToStart() override { cursor_ = 0; }

  // The user types `typed` at the caret: like a text box, every character is
  // one change.
  void Type(QStringView typed);

  qsizetype Cursor() const noexcept { return cursor_; }

 private:
  QString text_;
  qsizetype cursor_;
  Handler handler_;
};

}  // namespace tabulon::fields
