// Names of parametrized test cases (letters, digits and '_', as GoogleTest
// wants them), so that a case reads as what it is on the ctest line instead
// of a dump of its parameter's bytes.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tabulon::support {

// `text` as a case name: ASCII letters and digits stay; with `spellSigns`
// the signs a number may carry become words (a typed "-0" and "0" must not
// meet), every other character becomes "_" (a character beyond ASCII its
// code, "u0663"). An empty text is "Empty".
inline std::string ParamName(std::string_view text, bool spellSigns = false) {
  std::string name;
  for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
      name += static_cast<char>(u);
    } else if (u > 0x7F) {
      name += 'u' + QString::number(u, 16).toStdString();
    } else if (spellSigns && u == '-') {
      name += "Minus";
    } else if (spellSigns && u == '+') {
      name += "Plus";
    } else if (spellSigns && u == '.') {
      name += "Point";
    } else if (spellSigns && u == ',') {
      name += "Comma";
    } else if (spellSigns && u == ' ') {
      name += "Blank";
    } else if (spellSigns && u == '&') {
      name += "Amp";
    } else {
      name += '_';
    }
  }
  return name.empty() ? std::string("Empty") : name;
}

}  // namespace tabulon::support
