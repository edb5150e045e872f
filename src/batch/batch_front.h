// The batch command tabulon-convert: the conversion behind a console front.
// Every workbook named on the command line goes through the same conversion
// as the window's Start, with no clipboard, messages on standard error and a
// progress bar there when it is a terminal.
#pragma once

#include "document/document_builder.h"
#include "document/document_model.h"
#include "conversion/conversion.h"

#include <QIODevice>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon::batch {

// Exit statuses.
inline constexpr int kAllConverted = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kBadUsage = 2;

// The values the options take: the value columns and the label column make
// at most the document's table columns; the font, the sizes the document
// takes.
inline constexpr int kMinColumns = 1;
inline constexpr int kMaxColumns = document::DocumentModel::kMaxColumns - 1;
inline constexpr int kMinFontPoints = static_cast<int>(document::DocumentBuilder::kMinFontPoints);
inline constexpr int kMaxFontPoints = static_cast<int>(document::DocumentBuilder::kMaxFontPoints);

struct Options {
  int columns = 20;  // value columns, kMinColumns … kMaxColumns
  double font = 3;   // points, kMinFontPoints … kMaxFontPoints
  // The asked format; nothing: the document's name decides.
  std::optional<document::DocumentFormat> format;
  QString output;  // empty: beside each workbook; "-": standard output
  // The paragraph above each table ({name}, {n}: conversion::CaptionText);
  // empty: none.
  QString caption;
  bool repeatHeader = false;  // the header row on every page
  // The sheet and column read: by default column A of the active sheet.
  sheets::Selection selection;
  // A failure also shows the routine, number and step and what the reader
  // found, and every converted workbook names its document.
  bool verbose = false;
  bool quiet = false;  // only the failures: no bar, no summary
  QStringList workbooks;
};

struct Parsed {
  enum class Kind { Convert, Help, Version, BadUsage };
  Kind kind = Kind::Convert;
  Options options;
  QString error;  // for BadUsage: what is wrong, in Russian
};

// The arguments after the program's name.
Parsed ParseArguments(const QStringList& arguments);

// The text of --help.
QString HelpText();

// The line that ends a call: "20 книг: 19 преобразовано, 1 с ошибкой" (no
// error part when none failed).
QString SummaryLine(int workbooks, int failed);

// Runs the conversion (conversion::Convert) for every workbook of
// `options`, one after the other; returns the exit status. `err` gets one
// line per failure ("tabulon-convert: ФАЙЛ: сообщение") and, when
// `progress`, the bar with the overall count; `out` the line naming the
// document of a call's only workbook (of every one with --verbose), and the
// summary line of a call of several. With --output - `out` carries the
// document alone and the naming line goes to `err`; --quiet leaves the
// failures only.
int ConvertWorkbooks(const Options& options, const QLocale& locale, QIODevice& out, QIODevice& err, bool progress);

// The whole command: parse, then help, usage error or conversion.
int Main(const QStringList& arguments, const QLocale& locale, QIODevice& out, QIODevice& err, bool progress);

}  // namespace tabulon::batch
