// The text of a cell of the column read: numbers in the 15-digit general
// form with the locale's separator, dates in the locale's short date (and
// time), booleans True/False, text unchanged. Error values and formulas
// without a saved value raise faults that name the cell ("B7").
#pragma once

#include "sheets/column_store.h"

#include <QLocale>
#include <QString>

namespace tabulon::sheets {

class CellRenderer {
 public:
  // `column`: the column the cells are in, from 1.
  CellRenderer(const QLocale& locale, bool date1904, int32_t column = 1);
  QString Render(const Cell& cell, const std::string& text, int32_t row) const;
  // The same text into `out`, whose buffer is reused when it is its own: a
  // number costs no allocation.
  void Render(const Cell& cell, const std::string& text, int32_t row, QString& out) const;
  // Raises the cell's fault, if it has one.
  void Check(const Cell& cell, const std::string& text, int32_t row) const;

  // A serial day number as the locale's date and time; a null text when the
  // number lies outside the calendar (the caller shows it as a number).
  QString DateText(double serial) const;

 private:
  QString FormatDate(int year, int month, int day, int dayOfWeek) const;

  QLocale locale_;
  QChar separator_;
  bool date1904_;
  int32_t column_;
  QString dateFormat_;
  QString timeFormat_;
};

// "#DIV/0!" for BIFF error code 7, and so on.
const char* ErrorName(uint8_t code);

}  // namespace tabulon::sheets
