// Number text: reading, writing, reading back. The input is taken as text
// (read with both separators, each way the program reads numbers) and, when
// long enough, its first bytes as a double and a float. Whatever is read
// writes as text that reads back to a number writing the same text; every
// failure is a fault of the documented kinds (overflow, type mismatch).
#include "fuzz_support.h"

#include "common/fault.h"
#include "common/number_text.h"

#include <QString>

#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

using tabulon::common::Fault;
using tabulon::fuzz::Broken;
using tabulon::fuzz::Printable;
namespace common = tabulon::common;
namespace err = tabulon::common::err;

// Above this, the 15-digit text of a double lies beyond the largest double.
constexpr double kLargestReadBack = 1.797693134862315e308;

std::string Show(double v) {
  char out[64];
  std::snprintf(out, sizeof out, "%.17g", v);
  return out;
}

template <class Read>
auto Try(Read read, const std::string& what) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const Fault& f) {
    if (f.number() != err::Overflow && f.number() != err::TypeMismatch)
      Broken("a number fault of another kind", what + ": " + f.what());
    return std::nullopt;
  }
}

// 15 significant digits: a double written, read back and written again gives
// the same text, and the value it read is the one written to 15 digits.
void RoundTrip(double v, QChar sep, const std::string& from) {
  if (!std::isfinite(v)) return;
  const QString text = common::NumberToText(v, sep);
  const std::string where = from + " -> " + Show(v) + " -> \"" + text.toStdString() + "\"";
  QString appended = QStringLiteral("x");
  common::AppendNumberText(appended, v, sep);
  if (appended != u'x' + text) Broken("AppendNumberText writes otherwise than NumberToText", where + " / " + appended.toStdString());
  const auto back = Try([&] { return common::TextToDouble(text, sep); }, where);
  // 15 digits round the very largest doubles up past the largest one
  // (1.7976931348623157E+308 is written 1,79769313486232E+308): such a text
  // overflows when it is read, as in any program that reads 15 digits.
  if (!back && std::fabs(v) >= kLargestReadBack) return;
  if (!back) Broken("a written number does not read back", where);
  if (common::NumberToText(*back, sep) != text)
    Broken("a written number reads back as another", where + " -> " + Show(*back));
  if (std::fabs(*back - v) > std::fabs(v) * 1e-14 + std::numeric_limits<double>::denorm_min())
    Broken("a written number reads back too far from its value", where + " -> " + Show(*back));
  // The fields read back what they write, under either separator.
  const auto leading = Try([&] { return common::LeadingNumber(text, sep); }, where);
  if (!leading || std::memcmp(&*leading, &*back, sizeof(double)) != 0)
    Broken("the leading number of a written number is another", where);
}

// 7 significant digits do not always survive a float (FLT_DIG is 6): read
// back, the value is within the last digit written.
void RoundTripSingle(float f, QChar sep, const std::string& from) {
  if (!std::isfinite(f)) return;
  const QString text = common::SingleToText(f, sep);
  const std::string where = from + " -> " + Show(f) + " -> \"" + text.toStdString() + "\"";
  const auto back = Try([&] { return common::TextToSingle(text, sep); }, where);
  if (!back) Broken("a written single does not read back", where);
  if (std::fabs(*back - f) > std::fabs(f) * 1e-6f + std::numeric_limits<float>::denorm_min())
    Broken("a written single reads back too far from its value", where + " -> " + Show(*back));
}

void Text(const QString& text, QChar sep) {
  const std::string from = "\"" + Printable(text.toStdString()) + "\" with '" + std::string(1, char(sep.unicode())) + "'";
  const auto value = Try([&] { return common::TextToDouble(text, sep); }, from);
  if (value) RoundTrip(*value, sep, from);
  const auto single = Try([&] { return common::TextToSingle(text, sep); }, from);
  if (single) RoundTripSingle(*single, sep, from);
  const auto whole = Try([&] { return common::TextToInt16(text, sep); }, from);
  if (whole && (!value || std::fabs(*whole - *value) > 0.5))
    Broken("a text reads as an integer that is not its number rounded", from + " -> " + std::to_string(*whole));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Text(text, u',');
  Text(text, u'.');
  for (const QChar sep : {QChar(u','), QChar(u'.')}) {
    const auto leading = Try([&] { return common::LeadingNumber(text, sep); }, "leading number");
    if (leading) RoundTrip(*leading, sep, "leading number of \"" + Printable(text.toStdString()) + "\"");
  }

  // A workbook's text taken as its own general form must be that form.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (common::IsGeneralNumberText(bytes)) {
    double v = 0;
    std::from_chars(bytes.data(), bytes.data() + bytes.size(), v);
    if (common::NumberToText(v, u'.').toStdString() != bytes)
      Broken("a text taken as its general form is not what NumberToText writes", Printable(std::string(bytes)));
  }

  if (size >= sizeof(double)) {
    double d;
    std::memcpy(&d, data, sizeof d);
    RoundTrip(d, u',', "bits");
    RoundTrip(d, u'.', "bits");
    const auto rounded = Try([&] { return common::RoundHalfEven(d); }, "round " + Show(d));
    if (rounded && (std::fabs(*rounded - d) > 0.5 || (std::fabs(*rounded - d) == 0.5 && *rounded % 2 != 0)))
      Broken("RoundHalfEven rounds wrongly", Show(d) + " -> " + std::to_string(*rounded));
    if (!rounded && std::isfinite(d) && std::fabs(d) < 2147483647.0)
      Broken("RoundHalfEven overflows inside the 32-bit range", Show(d));
  }
  if (size >= sizeof(float)) {
    float f;
    std::memcpy(&f, data, sizeof f);
    RoundTripSingle(f, u',', "bits");
  }
  return 0;
}
