// Texts to print in the printing tests, and the words a page-by-page print
// of them must show.
#pragma once

#include "support/pdf_tools.h"
#include "window/text_printing.h"

#include <QString>
#include <QStringList>

namespace tabulon::support {

// A Russian text of `length` characters with distinct words (three
// syllables each), lines of `wordsPerLine` words ended by CR LF and a blank
// line now and then.
inline QString RussianText(qsizetype length, int wordsPerLine = 12) {
  static const QStringList syllables = {
      QStringLiteral("ба"), QStringLiteral("ве"), QStringLiteral("го"), QStringLiteral("ду"),
      QStringLiteral("жи"), QStringLiteral("зо"), QStringLiteral("ки"), QStringLiteral("ло"),
      QStringLiteral("му"), QStringLiteral("ны"), QStringLiteral("по"), QStringLiteral("ру"),
      QStringLiteral("сы"), QStringLiteral("ти"), QStringLiteral("фа"), QStringLiteral("хо"),
      QStringLiteral("цу"), QStringLiteral("че"), QStringLiteral("ша"), QStringLiteral("щи"),
      QStringLiteral("юр"), QStringLiteral("яс")};
  const int n = static_cast<int>(syllables.size());
  QString text;
  for (int i = 0, line = 0; text.size() < length; ++i) {
    text += syllables[i % n] + syllables[(i / n) % n] + syllables[(i / n / n) % n];
    if ((i + 1) % wordsPerLine == 0) {
      text += QStringLiteral(".\r\n");
      if (++line % 5 == 0) text += QStringLiteral("\r\n");
    } else {
      text += i % 7 == 3 ? QStringLiteral(", ") : QStringLiteral(" ");
    }
  }
  text.truncate(length);
  return text;
}

// The words a page-by-page print must show: those of each 5800-character
// page, a word cut by a page break showing as its two parts.
inline QStringList PageWords(const QString& text) {
  QStringList out;
  for (qsizetype at = 0; at < text.size(); at += window::kPageChars) out << Words(text.mid(at, window::kPageChars));
  return out;
}

}  // namespace tabulon::support
