// Builds documents the way the conversion run does, for the document tests.
#pragma once

#include "common/fault.h"
#include "document/kit/cell_characters.h"
#include "document/document_model.h"
#include "document/document_builder.h"
#include "support/pdf_tools.h"
#include "support/stand_ins.h"
#include "support/text_files.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tabulon::support {

struct TablePlan {
  int dataRows = 3;
  int columns = 4;  // the label column included
  float fontSize = 10.5f;
  double widthCm = 17.5 / 4;
  bool setWidths = true;
  // The text of value cell (row, column), both counted from 1 in the table.
  std::function<QString(int row, int column)> value = [](int row, int column) {
    return QString::number(row * 1000 + column);
  };
  // The paragraph above the table (empty: none) and the header row repeated
  // on every page, set where the run sets them: after the table is made.
  QString caption;
  bool repeatHeader = false;
};

inline QString HeaderText(int column) { return QStringLiteral(" ") + QString::number(column - 1); }
inline QString LabelText(int row, int columns) { return QString::number((row - 2) * (columns - 1)); }

// The run's order: header cells made bold before their text, then per data
// row the label (text, then bold) and the values; then the widths.
inline void BuildLikeRun(document::DocumentBuilder& builder, const TablePlan& plan) {
  builder.ShutDown(true);
  builder.StartDocument();
  builder.PreparePage(plan.fontSize);
  builder.AddTable(plan.dataRows + 1, plan.columns);
  if (!plan.caption.isEmpty()) builder.SetCaption(plan.caption);
  builder.SetRepeatHeader(plan.repeatHeader);
  for (int c = 2; c <= plan.columns; ++c) {
    builder.SetCellBold(1, c);
    builder.SetCellText(1, c, HeaderText(c));
  }
  for (int r = 2; r <= plan.dataRows + 1; ++r) {
    builder.SetCellText(r, 1, LabelText(r, plan.columns));
    builder.SetCellBold(r, 1);
    for (int c = 2; c <= plan.columns; ++c) builder.SetCellText(r, c, plan.value(r, c));
  }
  if (plan.setWidths) builder.SetColumnWidths(plan.columns, plan.widthCm);
}

// The text the table should show in (row, column).
inline QString ExpectedText(const TablePlan& plan, int row, int column) {
  if (row == 1) return column == 1 ? QString() : HeaderText(column);
  if (column == 1) return LabelText(row, plan.columns);
  return plan.value(row, column);
}

inline bool ExpectedBold(int row, int column) { return (row == 1) != (column == 1); }

// The text a cell shows (VisitCellText's mapping), a line break written as
// `lineBreak`: '\v' as the writers get it, '\n' as most readers give it.
inline QString Shown(const QString& text, QChar lineBreak = QChar(u'\v')) {
  QString out;
  document::VisitCellText(text, [&](char16_t c) { out += c == u'\v' ? lineBreak : QChar(c); });
  return out;
}

// Texts that must survive every format.
inline QString HardText(int row, int column) {
  switch ((row * 7 + column) % 6) {
    case 0: return QStringLiteral("Привет, мир № %1").arg(row);
    case 1: return QString();
    case 2: return QStringLiteral("a<b>&c \"q\" {x} \\y");
    case 3: return QString(300, QChar(u'ж')) + QStringLiteral(" конец");
    case 4: return QStringLiteral("0.123456");
    default: return QStringLiteral("№ ") + QString::number(row * column);
  }
}

// The shape of a table, for tables of cases: the plan's sizes, and whether
// the values are HardText rather than the plan's numbers.
struct TableShape {
  int dataRows, columns;
  float fontSize;
  double widthCm;
  bool setWidths;
  bool hard;
};

inline TablePlan PlanOf(const TableShape& s) {
  TablePlan plan;
  plan.dataRows = s.dataRows;
  plan.columns = s.columns;
  plan.fontSize = s.fontSize;
  plan.widthCm = s.widthCm;
  plan.setWidths = s.setWidths;
  if (s.hard) plan.value = HardText;
  return plan;
}

// 10,000 values in 20 columns at 8 pt, each the number of its place: a
// table of several printed pages, with `caption` above it.
inline TablePlan TenThousandValues(const QString& caption, bool repeatHeader) {
  TablePlan plan;
  plan.dataRows = 500;
  plan.columns = 21;
  plan.fontSize = 8.0f;
  plan.widthCm = 0.8000000000000002;
  plan.value = [](int row, int column) { return QString::number((row - 2) * 20 + column - 1); };
  plan.caption = caption;
  plan.repeatHeader = repeatHeader;
  return plan;
}

// The pages of the PDF `path` as pdftotext lays them out, without the blank
// one after the last form feed.
inline QStringList LaidOutPages(const QString& path) {
  QStringList pages = PdfText(path, true).split(u'\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// Counts into `headed` the printed pages of a TenThousandValues table whose
// first line (after `caption`, the first line of the first page) holds the
// header's numbers 1 … 20 and nothing else.
inline void CountHeadedPages(const QStringList& pages, const QString& caption, int& headed) {
  QStringList header;
  for (int i = 1; i <= 20; ++i) header << QString::number(i);
  headed = 0;
  for (qsizetype i = 0; i < pages.size(); ++i) {
    QStringList lines = pages[i].split(u'\n');
    lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
    ASSERT_GE(lines.size(), 2) << i;
    if (i == 0) {
      EXPECT_EQ(lines[0].trimmed(), caption);
      lines.removeFirst();
    }
    if (Words(lines[0]) == header) ++headed;
  }
}

}  // namespace tabulon::support
