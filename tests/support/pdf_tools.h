// Reading a printed PDF back with poppler's tools.
#pragma once

#include "support/tool_run.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tabulon::support {

// What `program` printed on standard output; empty when it failed or took
// over a minute.
inline QString RunTool(const QString& program, const QStringList& args) {
  const ToolRun run = RunProgram(program, args, 60000);
  return run.exitCode == 0 ? QString::fromUtf8(run.out) : QString();
}

// The number of pages, or -1 when the file is no readable PDF.
inline int PdfPages(const QString& path) {
  const QString info = RunTool(QStringLiteral("pdfinfo"), {path});
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of the PDF in reading order; pages end with a form feed.
// With `layout`, the lines keep their places on the page (blank lines
// included).
inline QString PdfText(const QString& path, bool layout = false) {
  QStringList args = {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")};
  if (layout) args.prepend(QStringLiteral("-layout"));
  return RunTool(QStringLiteral("pdftotext"), args);
}

// The words of a text: runs of letters and digits.
inline QStringList Words(const QString& text) {
  static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
  QStringList out;
  for (auto it = word.globalMatch(text); it.hasNext();) out << it.next().captured();
  return out;
}

}  // namespace tabulon::support
