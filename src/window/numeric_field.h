// The input filter of the two number fields (columns and font size).
//
// After every change of such a field its text is rewritten into a positive
// number in the program's number layout: the leading number is kept, minus
// signs are dropped and zero becomes one. The rewrite sets the field's text,
// which raises the field's change handler again, nested, before Numeric
// returns; a text that is already settled raises nothing. The nesting is
// part of the behaviour (each level reports its own overflow), so the field
// interface promises exactly that.
//
// What the user types is kept where it can be: a rewrite leaves the caret
// where it was counted from the end of the text, a "1" that stands in for
// an emptied field (or a zero) is selected so that the next digit replaces
// it, and a fraction being typed ("10," on its way to "10,5") is left alone.
#pragma once

#include "common/fault.h"

#include <QChar>
#include <QString>
#include <QStringView>

namespace tabulon::window {

// A single-line text field as the filter sees it.
class TextField {
 public:
  virtual ~TextField() = default;
  virtual QString Text() const = 0;
  // Sets the text. When it differs from the current text the caret goes to
  // its end, nothing stays selected and the field's change handler runs at
  // once, nested inside this call; the same text changes and raises nothing.
  virtual void SetText(const QString& text) = 0;
  // The caret: the number of characters in front of it.
  virtual qsizetype CursorPosition() const = 0;
  // Puts the caret at a position (0 … the text's length) and selects nothing.
  virtual void SetCursorPosition(qsizetype position) = 0;
  // Selects the whole text, so that the next character typed replaces it.
  virtual void SelectAll() = 0;
};

// Numeric (steps 3, 4, 5): rewrites the field's text as described above.
void Numeric(TextField& element, common::MessageSink& sink, QChar decimalSeparator);

// The change handler shared by Text_cells_Change and Text_font_Change; the
// label ("Text_cells_Change" or "Text_font_Change") names it in messages.
// Step 2: Numeric on the field. Step 3: the text read as a 16-bit integer;
// below zero, the text becomes "1".
void NumberFieldChange(TextField& field, QStringView label, common::MessageSink& sink,
                       QChar decimalSeparator);

}  // namespace tabulon::window
