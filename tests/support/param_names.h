// Names of parametrized test cases (letters, digits and '_', as GoogleTest
// wants them), so that a case reads as what it is on the ctest line instead
// of a dump of its parameter's bytes.
#pragma once

#include <QString>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace tabulon::support {

// `text` as a case name: ASCII letters and digits stay; with `spellSigns`
// the signs a number may carry become words (a typed "-0" and "0" must not
// meet), every other character becomes "_" (a character beyond ASCII its
// code, "u0663"). An empty text is "Empty".
inline std::string ParamName(std::string_view text, bool spellSigns = false) {
  static constexpr std::pair<char16_t, const char*> kSigns[] = {
      {u'-', "Minus"}, {u'+', "Plus"}, {u'.', "Point"}, {u',', "Comma"}, {u' ', "Blank"}, {u'&', "Amp"}};
  std::string name;
  for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
      name += static_cast<char>(u);
      continue;
    }
    if (u > 0x7F) {
      name += 'u' + QString::number(u, 16).toStdString();
      continue;
    }
    const auto sign = std::find_if(std::begin(kSigns), std::end(kSigns), [u](const auto& s) { return s.first == u; });
    name += spellSigns && sign != std::end(kSigns) ? std::string(sign->second) : std::string("_");
  }
  return name.empty() ? std::string("Empty") : name;
}

}  // namespace tabulon::support
