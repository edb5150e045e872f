// The values of OpenDocument cells as their attributes write them: the value
// types, numbers, booleans (durations: date_format.h), the texts of error
// results, repeat counts, and which subtrees of a cell hold text that is not
// the cell's.
#pragma once

#include "sheets/package/xml_number.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulon::sheets::ods {

// The value types of office:value-type (and calcext's "error").
enum class Kind { None, Number, Date, Time, Bool, String, Error };

inline Kind KindOf(std::string_view v) {
  if (v == "float" || v == "percentage" || v == "currency") return Kind::Number;
  if (v == "date") return Kind::Date;
  if (v == "time") return Kind::Time;
  if (v == "boolean") return Kind::Bool;
  if (v == "string") return Kind::String;
  if (v == "error") return Kind::Error;
  return Kind::None;  // absent, "void" or unknown
}

// The attributes of a cell that tell its value; a missing one is a view
// without data.
struct CellAttrs {
  std::string_view type, value, date, time, boolean, string;
  bool typed = false, error = false, formula = false;

  void Add(std::string_view name, std::string_view v) {
    if (name == "value-type") {
      // office:value-type, and LibreOffice's calcext:value-type beside it,
      // which alone tells an error.
      if (v == "error") error = true;
      else if (!typed) type = v, typed = true;
    } else if (name == "value") {
      value = v;
    } else if (name == "date-value") {
      date = v;
    } else if (name == "time-value") {
      time = v;
    } else if (name == "boolean-value") {
      boolean = v;
    } else if (name == "string-value") {
      string = v;
    } else if (name == "formula") {
      formula = true;
    }
  }
};

// office:boolean-value as LibreOffice reads it: "true", or a number that is
// not 0 (LibreOffice 7.3 wrote "1.2345" for a true cell), read from the
// start of the text as far as it is one ("1e3", " 2", "5abc"); "false",
// "TRUE", "yes", 0 and anything else are false.
bool BooleanOf(std::string_view v);

// The text a spreadsheet program shows for an error result: "#DIV/0!",
// "#N/A", … and LibreOffice's own "Err:502".
bool IsErrorText(std::string_view s);

// Subtrees of a cell whose text is not the cell's: comments, notes, ruby
// annotations and drawn shapes with their own paragraphs.
bool IsForeignText(std::string_view local);

// A number-rows-repeated or text:c count: 1 when missing or no count,
// UINT64_MAX past the range.
uint64_t RepeatOf(std::string_view v);
inline uint64_t RepeatOf(const char* v) { return RepeatOf(v ? std::string_view(v) : std::string_view()); }

}  // namespace tabulon::sheets::ods
