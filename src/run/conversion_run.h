// One Start action, from choosing the workbook to the finished table, and the
// clean-up it shares with the window's close. Plain C++ over small
// interfaces, so that the window and the batch command share it and tests
// drive whole runs without a display.
#pragma once

#include "common/fault.h"
#include "document/document_builder.h"
#include "sheets/spreadsheet_source.h"
#include "dialogs/common_dialog.h"

#include <QLocale>
#include <QString>

class QIODevice;

namespace tabulon::run {

// What the run needs of the main window.
class RunWindow {
 public:
  enum class Field { Font, Cells, Save };

  virtual ~RunWindow() = default;
  virtual QString StartCaption() = 0;                    // Command_start
  virtual void SetStartCaption(const QString& caption) = 0;
  virtual QString CellsText() = 0;                       // Text_cells
  virtual QString FontText() = 0;                        // Text_font
  virtual int SaveValue() = 0;                           // Check_save: 0, 1 or 2
  virtual void SetFieldEnabled(Field field, bool enabled) = 0;
  virtual void SetPercent(const QString& text) = 0;      // Label_Percent
  virtual dialogs::DialogOwner& Owner() = 0;                      // owner of the file dialog
};

// One pass over the pending window events.
class EventPass {
 public:
  virtual ~EventPass() = default;
  virtual void ProcessPendingEvents() = 0;
};

// The file the save step writes.
enum class DocumentFormat {
  Doc,   // Word 97–2003 document (the window always writes this)
  Rtf,   // the clipboard's RTF
  Html,  // the clipboard's HTML (UTF-8)
  Text,  // the clipboard's tab-separated text (UTF-8)
};

// How a front wants the run to end its table. The window uses the defaults.
struct RunOptions {
  // Steps 102–104 hand the table to the clipboard. The batch command has no
  // clipboard and never claims one.
  bool copyToClipboard = true;
  // Step 106 shows the final message. The batch command prints its own lines
  // from LastEnd() and SavedPath().
  bool finalMessage = true;
  DocumentFormat format = DocumentFormat::Doc;
  // Where step 105 writes: empty = beside the workbook by the name rule;
  // "-" = `standardOutput` (not for Doc); anything else = that path.
  QString outputPath;
  QIODevice* standardOutput = nullptr;
};

// How the last Start click ended.
enum class RunEnd {
  None,             // no start yet (or only cancel clicks)
  DialogCancelled,  // the file dialog was cancelled: no message
  Completed,        // the final message was shown (or is the front's to print)
  Cancelled,        // stopped at a data row by a cancel click: "Отменено."
  WindowClosed,     // stopped at a data row because the window closed: no message
  Failed,           // the error path: its message was shown
};

// The folder part of a full path, as the file-system object gives it: the
// path up to its last "/", "/" itself for a file in the root, "" for a bare
// name.
QString ParentFolderName(const QString& path);

// The name of the document beside a workbook whose bare name is `fileTitle`.
// Doc: every ".xls" (in any letter case) becomes ".doc", the characters after
// it keep their case (Книга1.XLSX → Книга1.docX); a bare name without ".xls"
// gets ".doc" appended, so that the document never replaces the workbook.
// Rtf, Html, Text: a last extension that begins with ".xls" is replaced by
// ".rtf", ".html" or ".txt", any other name gets that extension appended.
// An empty title stays empty (the save then fails on the folder's path).
QString DocumentName(const QString& fileTitle, DocumentFormat format = DocumentFormat::Doc);

// folder + "/" + name; a folder that already ends in "/" (the root) gets no
// second one.
QString JoinPath(const QString& folder, const QString& name);

class ConversionRun {
 public:
  ConversionRun(RunWindow& window, common::MessageSink& sink, dialogs::CommonDialog& workbookDialog,
                EventPass& events, document::Clipboard& clipboard, QLocale locale);
  ConversionRun(RunWindow& window, common::MessageSink& sink, dialogs::CommonDialog& workbookDialog,
                EventPass& events, document::Clipboard& clipboard, QLocale locale, RunOptions options);
  ~ConversionRun();

  // The click handler of Command_start: a start, or (while the caption reads
  // "Отмена") a cancel request.
  void Command_start_Click();

  // The clean-up: with allWords the kept document is dropped; the workbook
  // is always released; the three fields get enabledElements.
  void Kill_Objects(bool enabledElements, bool allWords);

  // The window is closing: a run in its event pass stops as if cancelled and
  // shows no message over the closed window. The window's own close then
  // calls Kill_Objects(true, true) as always; the run itself also drops the
  // document it was building, so nothing outlives the window.
  void WindowClosing();

  bool CancelRequested() const noexcept { return cancelRequested_; }
  bool Running() const noexcept { return running_; }
  const document::DocumentBuilder& Builder() const noexcept { return builder_; }
  const sheets::SpreadsheetSource& Source() const noexcept { return source_; }

  RunEnd LastEnd() const noexcept { return lastEnd_; }
  // The file written at step 105 of the last completed run ("-" for standard
  // output); empty when nothing was written.
  const QString& SavedPath() const noexcept { return savedPath_; }

 private:
  RunEnd Run(common::Steps& at);
  QString DocumentPath();
  void Save(const QString& path);
  void ShowFinalMessage();

  RunWindow& window_;
  common::MessageSink& sink_;
  dialogs::CommonDialog& workbookDialog_;
  EventPass& events_;
  document::Clipboard& clipboard_;
  QLocale locale_;
  RunOptions options_;
  document::DocumentBuilder builder_;
  sheets::SpreadsheetSource source_;
  bool cancelRequested_ = false;
  bool running_ = false;
  bool windowClosing_ = false;
  RunEnd lastEnd_ = RunEnd::None;
  QString savedPath_;
};

}  // namespace tabulon::run
