/*
 * Turns the cells of one column into display text for a locale, or into a fault that names the
 * cell. The two Render overloads share the work by kind: the returning one passes NumberText to
 * the other, which handles NumberText and Number itself and hands the remaining kinds back. A kind
 * moved between them must stay handled on one side, or the two would call each other without end.
 * Dates go through DateText, which splits the serial number and leaves the date part to
 * FormatDate.
 */
#include "sheets/cell_renderer.h"

#include "common/fault.h"
#include "common/number_text.h"
#include "sheets/selection.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace tabulon::sheets {

using common::DecimalSeparator;
using common::Fault;
using common::SetNumberText;
using common::NumberToText;
namespace err = common::err;

const char* ErrorName(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#VALUE!";
  }
}

namespace {

// The locale's short time with seconds: "HH:mm" → "HH:mm:ss", "h:mm AP" → "h:mm:ss AP".
QString TimeWithSeconds(QString format) {
  if (format.contains(QLatin1Char('s'))) return format;
  int at = format.lastIndexOf(QLatin1String("mm"));
  if (at < 0) return format + QStringLiteral(":ss");
  format.insert(at + 2, QStringLiteral(":ss"));
  return format;
}

}  // namespace

CellRenderer::CellRenderer(const QLocale& locale, bool date1904, int32_t column)
    : locale_(locale),
      separator_(DecimalSeparator(locale)),
      date1904_(date1904),
      column_(column),
      dateFormat_(locale.dateFormat(QLocale::ShortFormat)),
      timeFormat_(TimeWithSeconds(locale.timeFormat(QLocale::ShortFormat))) {}

void CellRenderer::Check(const Cell& cell, const std::string& text, int32_t row) const {
  if (cell.kind == CellKind::Error) {
    // Code 0xFF marks an error whose name lies in the text buffer at the cell's offset; other
    // codes are looked up in ErrorName.
    QString name = cell.code == 0xFF ? QString::fromUtf8(text.data() + cell.offset, cell.length)
                                     : QString::fromLatin1(ErrorName(cell.code));
    throw Fault(err::TypeMismatch,
                QStringLiteral("Ячейка %1 содержит значение ошибки %2").arg(CellName(column_, row), name));
  }
  if (cell.kind == CellKind::NoResult) {
    throw Fault(err::Workbook, QStringLiteral("Формула в ячейке %1 не имеет сохранённого значения: "
                                              "пересчитайте книгу в Excel и сохраните её")
                                   .arg(CellName(column_, row)));
  }
}

QString CellRenderer::Render(const Cell& cell, const std::string& text, int32_t row) const {
  switch (cell.kind) {
    case CellKind::Blank: return QString();
    case CellKind::Number: return NumberToText(cell.number, separator_);
    case CellKind::Date: {
      QString date = DateText(cell.number);
      return date.isNull() ? NumberToText(cell.number, separator_) : date;
    }
    case CellKind::Text: return QString::fromUtf8(text.data() + cell.offset, cell.length);
    case CellKind::Bool: return cell.code ? QStringLiteral("True") : QStringLiteral("False");
    case CellKind::NumberText: {
      QString out;
      Render(cell, text, row, out);
      return out;
    }
    // Check throws for both kinds, so they don't reach the empty string below.
    case CellKind::Error:
    case CellKind::NoResult: Check(cell, text, row); break;
  }
  return QString();
}

void CellRenderer::Render(const Cell& cell, const std::string& text, int32_t row, QString& out) const {
  if (cell.kind == CellKind::NumberText) {
    // The workbook's text with the locale's separator for its point.
    const auto n = static_cast<qsizetype>(cell.code);
    // A buffer that is shared or too small is replaced rather than resized, as its old characters
    // would be copied for nothing.
    if (!out.isDetached() || out.capacity() < n) out = QString(n, Qt::Uninitialized);
    else out.resize(n);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char* t = cell.inlineText();
    const char16_t separator = separator_.unicode();
    // One byte becomes one UTF-16 unit and the separator is one unit too, so the length stays n:
    // "1.5" becomes "1,5" with a comma.
    for (qsizetype i = 0; i < n; ++i) o[i] = t[i] == '.' ? separator : static_cast<char16_t>(t[i]);
    return;
  }
  if (cell.kind == CellKind::Number) {
    SetNumberText(out, cell.number, separator_);
    return;
  }
  out = Render(cell, text, row);
}

// Walks the pattern in runs of equal characters: "dd.MM.yyyy" gives "29.02.1900" for that day.
// Runs of other characters are copied as they are.
QString CellRenderer::FormatDate(int year, int month, int day, int dayOfWeek) const {
  // Qt's date-format letters, applied to a date that QDate may not know
  // (Excel's 29 February 1900).
  QString out;
  const QString& f = dateFormat_;
  for (qsizetype i = 0; i < f.size();) {
    QChar c = f[i];
    qsizetype run = 1;
    while (i + run < f.size() && f[i + run] == c) ++run;
    if (c == QLatin1Char('\'')) {
      qsizetype close = f.indexOf(QLatin1Char('\''), i + 1);
      // An unclosed quote takes the rest of the pattern; i then passes the end and the loop stops.
      if (close < 0) close = f.size();
      // Two quotes in a row stand for one literal quote.
      if (close == i + 1) out += QLatin1Char('\'');
      else out += f.mid(i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    if (c == QLatin1Char('d')) {
      if (run == 1) out += QString::number(day);
      else if (run == 2) out += QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
      else out += locale_.dayName(dayOfWeek, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
    } else if (c == QLatin1Char('M')) {
      if (run == 1) out += QString::number(month);
      else if (run == 2) out += QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
      else out += locale_.monthName(month, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
    } else if (c == QLatin1Char('y')) {
      // The century is dropped only for "yy", so 1900 gives "00"; other runs print the full year.
      if (run == 2) out += QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
      else out += QString::number(year);
    } else {
      out += f.mid(i, run);
    }
    i += run;
  }
  return out;
}

QString CellRenderer::DateText(double serial) const {
  // 2958465 is 31 December 9999 counted from 1900; the 1904 system numbers the same day 1462
  // lower. The fraction .99999 is 86399.136 seconds, which rounds to 23:59:59, so an accepted
  // number can't round into the year 10000.
  const double last = date1904_ ? 2958465.99999 - 1462 : 2958465.99999;
  // Written as a negated comparison so that NaN is refused as well.
  if (!(serial >= 0) || serial > last) return QString();
  const long long total = std::llround(serial * 86400.0);
  const long long days = total / 86400;  // rounded to the second first: 16:27:59.99 is 16:28:00
  const int seconds = static_cast<int>(total % 86400);
  QTime time = QTime(0, 0).addSecs(seconds);
  // Tests the serial, not days: 0.999999 rounds to 86400 seconds, making days 1, yet it must still
  // show as a time alone.
  if (serial < 1) return locale_.toString(time, timeFormat_);  // a time of day (23:59:59.9 wraps)

  int year, month, day, dow;
  if (!date1904_ && days == 60) {
    year = 1900, month = 2, day = 29, dow = 3;  // the day Excel keeps for Lotus
  } else {
    // Day 59 is 28 February 1900 counted from 31 December 1899. Day 60 has no real date, so from
    // day 61, 1 March, the base moves back one day to make up for it.
    QDate date = date1904_ ? QDate(1904, 1, 1).addDays(days)
                           : (days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days));
    year = date.year(), month = date.month(), day = date.day(), dow = date.dayOfWeek();
  }
  QString out = FormatDate(year, month, day, dow);
  // A whole day shows as a date alone: 1.5 gets its 12 hours appended, 1.0 gets no time.
  if (seconds != 0) {
    out += QLatin1Char(' ');
    out += locale_.toString(time, timeFormat_);
  }
  return out;
}

}  // namespace tabulon::sheets
