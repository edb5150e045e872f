// The arithmetic of the conversion: from the number of values and the column
// setting N to the shape of the table, its header and label texts, the sheet
// row behind each cell, the value texts, the column width and the progress
// text. Pure functions; failures (overflow, division by zero) raise Fault,
// each function's its own, and the caller knows which it called.
#pragma once

#include "common/fault.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace tabulon::geometry {

// Counts the rows before the first row whose text is empty, asking
// `isEmpty(row)` for rows 1, 2, … and no row after it. A fault of
// `isEmpty` passes through unchanged; the count's own is an overflow.
int32_t CountValues(const std::function<bool(int32_t row)>& isEmpty);

// R = ceil(count / N); N = 0 is a division by zero.
int32_t DataRowCount(int32_t count, double n);
// C = RoundHalfEven(N + 1), the label column included.
int32_t ColumnCount(double n);
// L = RoundHalfEven(N - 1): value columns are i = 0 … L, table columns i + 2.
int32_t LastValueIndex(double n);
// " " followed by i + 1.
QString HeaderText(int32_t i);
// j × N as text (NumberToText with the user's separator).
QString LabelText(int32_t j, double n, QChar decimalSeparator);
// RoundHalfEven((j × N) + i + 1).
int32_t SourceRow(int32_t j, int32_t i, double n);
// The cell text with every ',' replaced by '.'.
QString ValueText(QString cellText);
// The same in place: `text` becomes its value text (its buffer is only
// copied when it is shared and holds a comma).
void MakeValueText(QString& text);
// The accumulated width in cm: the largest W = 0.05 + 0.05 + … with
// W × (N + 1) ≤ 17.5, stepping exactly as the table layout always has.
double ColumnWidth(double n);
// round-half-up(100 × j / R) followed by "%".
QString ProgressText(int32_t j, int32_t r);

}  // namespace tabulon::geometry
