/*
 * Maps a run of sheet values onto a table of N values per row. Twelve values at N = 5 give 3 data
 * rows, 6 columns and value indexes 0 to 4, and the cell at j = 2, i = 1 comes from sheet row 12.
 * N may be fractional, so the formulas work in double and round as their last step.
 */
#include "geometry/table_geometry.h"

#include "common/number_text.h"

#include <cmath>

namespace tabulon::geometry {

using common::CheckedAdd;
using common::CheckedSub;
using common::Fault;
using common::NumberToText;
using common::RoundHalfEven;
namespace err = common::err;

int32_t CountValues(const std::function<bool(int32_t row)>& isEmpty) {
  int32_t count = 0;
  for (;;) {
    // Advanced before the question, since sheet rows start at 1; the result is therefore one less
    // than the empty row found, and 0 when row 1 is empty.
    count = CheckedAdd(count, 1);
    if (isEmpty(count)) break;
  }
  return CheckedSub(count, 1);
}

int32_t DataRowCount(int32_t count, double n) {
  // Division of doubles would give infinity or NaN instead of a fault, so zero is tested first.
  if (n == 0) throw Fault(err::DivisionByZero);
  return RoundHalfEven(std::ceil(static_cast<double>(count) / n));
}

// N + 1 and N - 1 differ by two, so half-even rounding moves both the same way and the last value
// index plus 2 stays the last column: N = 2.5 gives 4 columns and last index 2.
int32_t ColumnCount(double n) { return RoundHalfEven(n + 1); }

int32_t LastValueIndex(double n) { return RoundHalfEven(n - 1); }

QString HeaderText(int32_t i) { return QStringLiteral(" ") + QString::number(CheckedAdd(i, 1)); }

QString LabelText(int32_t j, double n, QChar decimalSeparator) {
  return NumberToText(static_cast<double>(j) * n, decimalSeparator);
}

int32_t SourceRow(int32_t j, int32_t i, double n) {
  return RoundHalfEven(static_cast<double>(j) * n + static_cast<double>(i) + 1.0);
}

QString ValueText(QString cellText) {
  MakeValueText(cellText);
  return cellText;
}

void MakeValueText(QString& text) {
  // A plain loop: a value is a few characters, far fewer than the setup of
  // QString::replace costs.
  const auto* const begin = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = begin + text.size();
  const char16_t* p = begin;
  while (p < end && *p != u',') ++p;
  if (p == end) return;
  // Kept as an offset, because detaching may move the text to a new buffer and leave the scan's
  // pointers behind.
  const qsizetype first = p - begin;
  QChar* d = text.data();  // detaches a shared text
  for (qsizetype i = first; i < text.size(); ++i) {
    if (d[i] == u',') d[i] = u'.';
  }
}

double ColumnWidth(double n) {
  constexpr double kTextWidthCm = 17.5;
  constexpr double kStepCm = 0.05;
  const double f = n + 1;
  // A column setting below zero has no width; the stepping below would not end.
  if (!(f >= 1)) throw Fault(err::InvalidCall);
  // The loop runs one step past the limit and the return takes that step back: N = 5 stops at
  // about 2.95 and gives about 2.90. At N = 400 the first step is already too wide and the width
  // is 0.
  double w = 0;
  while (w * f <= kTextWidthCm) w += kStepCm;
  return w - kStepCm;
}

QString ProgressText(int32_t j, int32_t r) {
  if (r == 0) throw Fault(err::DivisionByZero);
  // The factor 100.0 keeps the product in double, out of reach of integer overflow. Since j starts
  // at 0, the last of 3 rows shows 67%, not 100%.
  const double percent = std::floor(100.0 * static_cast<double>(j) / static_cast<double>(r) + 0.5);
  return QString::number(static_cast<long long>(percent)) + u'%';
}

}  // namespace tabulon::geometry
