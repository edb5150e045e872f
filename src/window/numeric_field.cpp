#include "window/numeric_field.h"

#include "common/number_text.h"

#include <algorithm>

namespace tabulon::window {

using common::LeadingNumber;
using common::MessageSink;
using common::NumberToText;
using common::Steps;
using common::TextToInt16;
using common::Trap;

namespace {

// A fraction being typed: the settled form of its number followed by the
// decimal separator alone or by zeros of the fraction still to be followed
// by other digits ("10," and "10,0" on their way to "10,05", "2,50"). Such a
// text is kept, so that the next digit lands after the separator instead of
// being appended to a rewritten whole number. A point stands for the
// separator under a locale with another one and is written as it ("10." is
// shown as "10,"), as the rewrite writes "10.5" as "10,5". Returns the text
// the field is to show, or an empty text when `typed` is no such form.
QString FractionBeingTyped(const QString& typed, const QString& settled, QChar separator) {
  if (settled.contains(u'E')) return {};
  QString text = typed;
  if (separator != u'.' && !text.contains(separator) && text.count(u'.') == 1) text.replace(u'.', separator);
  const qsizetype at = text.indexOf(separator);
  if (at < 0) return {};
  qsizetype end = text.size();
  while (end > at + 1 && text[end - 1] == u'0') --end;
  if (end == at + 1) end = at;
  if (end == text.size()) return {};  // nothing pending: an ordinary text
  if (QStringView(text).left(end) != settled) return {};
  return text;
}

}  // namespace

void Numeric(TextField& element, MessageSink& sink, QChar decimalSeparator) {
  Trap(sink, u"Numeric", [&](Steps& at) {
    at(3);
    const QString typed = element.Text();
    const double number = LeadingNumber(typed, decimalSeparator);
    QString text = NumberToText(number, decimalSeparator);
    text.remove(u'-');
    at(4);
    const bool zero = text == u"0";
    if (zero) text = QStringLiteral("1");
    if (const QString fraction = FractionBeingTyped(typed, text, decimalSeparator); !fraction.isEmpty()) {
      text = fraction;
    }
    at(5);
    if (typed == text) return;  // settled: the caret stays where the user is
    // The caret keeps its place counted from the end, so that a character
    // the rewrite drops (a letter, a minus) does not move it. The nested
    // handlers have settled the text when SetText returns; this outermost
    // level places the caret last.
    const qsizetype fromEnd = typed.size() - element.CursorPosition();
    element.SetText(text);
    const QString shown = element.Text();
    if (zero && shown == text) {
      // The "1" stands in for nothing the user typed: the next digit replaces it.
      element.SelectAll();
    } else {
      element.SetCursorPosition(std::clamp<qsizetype>(shown.size() - fromEnd, 0, shown.size()));
    }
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

}  // namespace tabulon::window
