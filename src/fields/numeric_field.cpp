/*
 * Settles the text of a number field by writing it back until it no longer changes. Numeric
 * computes the wanted text and sets it; a differing text raises the change handler, which calls
 * NumberFieldChange and Numeric again before the outer SetText returns. The nesting ends at the
 * first pass whose result equals the text already there.
 */
#include "fields/numeric_field.h"

#include "common/number_text.h"

namespace tabulon::fields {

using common::LeadingNumber;
using common::MessageSink;
using common::NumberToText;
using common::Steps;
using common::TextToInt16;
using common::Trap;

void Numeric(TextField& element, MessageSink& sink, QChar decimalSeparator) {
  Trap(sink, u"Numeric", [&](Steps& at) {
    at(3);
    QString text = NumberToText(LeadingNumber(element.Text()), decimalSeparator);
    text.remove(u'-');
    at(4);
    // Tested after the minus signs are gone, so a signed zero is caught as well.
    if (text == u"0") text = QStringLiteral("1");
    at(5);
    // Only a real rewrite moves the caret; a settled text is left alone, so
    // that typing into it goes on where the user is.
    const bool rewrite = element.Text() != text;
    element.SetText(text);
    if (rewrite) element.SetCursorToStart();
  });
}

void NumberFieldChange(TextField& field, QStringView label, MessageSink& sink,
                       QChar decimalSeparator) {
  Trap(sink, label, [&](Steps& at) {
    at(2);
    Numeric(field, sink, decimalSeparator);
    at(3);
    if (TextToInt16(field.Text(), decimalSeparator) < 0) field.SetText(QStringLiteral("1"));
  });
}

void PlainTextField::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // Text and caret are both updated before the handler runs, because a nested Numeric reads the
  // text and may move the caret to the start.
  cursor_ = text_.size();
  if (handler_) handler_();
}

// The handler can move the caret between characters. With NumberFieldChange attached, typing "05"
// into an empty field gives "51": the "0" is rewritten to "1" with the caret at the start, and the
// "5" goes in front of it.
void PlainTextField::Type(QStringView typed) {
  for (QChar c : typed) {
    if (cursor_ > text_.size()) cursor_ = text_.size();
    text_.insert(cursor_, c);
    ++cursor_;
    if (handler_) handler_();
  }
}

}  // namespace tabulon::fields
