// One conversion: from the new document and the opened workbook to the saved
// file and the final message (steps.h: step::kStartDocument …
// step::kFinalMessage). Both fronts call it: the window's Start action
// (window/start_action.h) after its file dialog, the batch command for every
// workbook named on its command line. It runs over narrow ports and reports
// failures as common::Fault, with `at` on the step that had begun (for a
// fault of the builder or the source, the step of the part that failed);
// the caller's trap shows them under kStartLabel.
#pragma once

#include "common/fault.h"
#include "document/document_builder.h"
#include "document/document_formats.h"
#include "sheets/spreadsheet_source.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QIODevice;

namespace tabulon::conversion {

// One pass over the pending window events.
class EventPass {
 public:
  virtual ~EventPass() = default;
  virtual void ProcessPendingEvents() = 0;
};

// The workbook a conversion reads: the file dialog's choice in the window,
// the named file in the batch command. Both values are asked afresh where
// the steps need them.
class WorkbookChoice {
 public:
  virtual ~WorkbookChoice() = default;
  // The full path.
  virtual QString FileName() = 0;
  // The bare name as stored on disk; empty for a hidden file.
  virtual QString FileTitle() = 0;
};

// The folder part of a full path, as the file-system object gives it: the
// path up to its last "/", "/" itself for a file in the root, "" for a bare
// name.
QString ParentFolderName(const QString& path);

// folder + "/" + name; a folder that already ends in "/" (the root) gets no
// second one.
QString JoinPath(const QString& folder, const QString& name);

// The bare name of the ordinary file `path` names, in the letter case
// stored on disk; empty for hidden (dot) files, folders, devices and missing
// paths. Looked up afresh at every call. The window's dialog gives it as
// FileTitle, the batch command for the workbook it was named.
QString BareFileName(const QString& path);

// The workbook a full path names, as the batch command reads each one on
// its command line: the path, and its bare name by BareFileName.
class NamedWorkbook final : public WorkbookChoice {
 public:
  explicit NamedWorkbook(QString path) : path_(std::move(path)) {}
  QString FileName() override { return path_; }
  QString FileTitle() override { return BareFileName(path_); }

 private:
  QString path_;
};

// What a front asks of one conversion.
struct Request {
  // The column setting and the font size as the fields hold them: read as
  // numbers under the locale at step::kColumnSetting and step::kFontSize.
  QString cellsText;
  QString fontText;
  // step::kSave writes the document (the window's "Сохранять в DOC").
  bool save = false;
  // The format asked for; without one the document's name decides it
  // (document::FormatOfName), and the name beside the workbook follows the
  // workbook's (sheets::DocumentName).
  std::optional<document::DocumentFormat> format;
  // Where step::kSave writes: empty = beside the workbook by the name rule;
  // "-" = `standardOutput` (a format that may go there); anything else =
  // that path.
  QString outputPath;
  QIODevice* standardOutput = nullptr;
  // The paragraph above the table (CaptionText of this, the workbook and
  // `workbookNumber`); empty: none. The window never sets one.
  QString caption;
  int workbookNumber = 1;
  // The header row repeated on every page the table goes on to.
  bool repeatHeader = false;
  // The sheet and column step::kOpenWorkbook opens the workbook for: column A
  // of its active sheet unless a front asks for others (the batch command's
  // --sheet and --column; the window never does).
  sheets::Selection selection;
};

// The caption of the workbook `workbookPath`, the `number`th of its call:
// `pattern` with every "{name}" replaced by the workbook's name without its
// extension ("Опыт 1.xls" → "Опыт 1") and every "{n}" by the number; read
// once from left to right, so that braces in the name stay as they are.
QString CaptionText(QStringView pattern, const QString& workbookPath, int number);

// The first line of the final message; the batch command prints it for
// every workbook it converted.
inline constexpr char16_t kCompletedLine[] = u"Преобразование завершено.";
// The line of the final message that names the saved document:
// "Файл сохранен в " + path + ".".
QString SavedLine(const QString& path);

// The path step::kSave writes for `request`: its output path when it names
// one, otherwise the document beside the workbook by DocumentName.
QString DocumentPath(const Request& request, WorkbookChoice& workbook);

// What can stop a conversion between two data rows; both are set by
// handlers that run in the event pass.
struct StopRequests {
  bool cancel = false;         // a click on "Отмена"
  bool windowClosing = false;  // the window is closing
};

// Everything outside the conversion that it talks to.
struct Ports {
  document::DocumentBuilder& builder;
  sheets::SpreadsheetSource& source;
  WorkbookChoice& workbook;
  // step::kEventPass, once per data row.
  EventPass& events;
  const StopRequests& stop;
  // step::kProgress: the progress text of the finished data row ("37%").
  std::function<void(const QString& percentText)> progress;
  // step::kCopyDocument hands the table to it; null: no copy (the batch command
  // claims no clipboard).
  document::Clipboard* clipboard = nullptr;
  // step::kFinalMessage shows the final message on it; null: the front reports the
  // outcome itself.
  common::MessageSink* finalMessage = nullptr;
};

struct Outcome {
  enum class End {
    Completed,     // every data row written, copied and saved as asked
    Cancelled,     // stopped before a data row by a cancel request
    WindowClosed,  // stopped before a data row because the window closed
  };
  End end = End::Completed;
  // The file written at step::kSave ("-" for standard output); empty when
  // nothing was written.
  QString savedPath;
};

// The conversion. A cancelled one returns at step::kCancelTest with the
// table as far as it got, nothing copied or saved; the workbook stays open
// for the caller's clean-up.
Outcome Convert(const Request& request, Ports ports, const QLocale& locale, common::Steps& at);

}  // namespace tabulon::conversion
