// The window's Start action: the click handler of Command_start with its
// file dialog, caption and fields around one conversion (conversion.h), the
// same start with a workbook given from outside instead of the dialog, the
// cancel click that arrives nested in the conversion's event pass, and the
// clean-up it shares with the window's close. Plain C++ over small
// interfaces, so that tests drive whole runs without a display.
#pragma once

#include "common/fault.h"
#include "conversion/conversion.h"
#include "document/document_builder.h"
#include "sheets/spreadsheet_source.h"
#include "window/common_dialog.h"

#include <QLocale>
#include <QString>

namespace tabulon::window {

// The captions of Command_start: idle, and while a run can be cancelled.
inline constexpr char16_t kStartCaption[] = u"Старт";
inline constexpr char16_t kCancelCaption[] = u"Отмена";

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
  virtual DialogOwner& Owner() = 0;             // owner of the file dialog
};

// How the last Start click ended.
enum class RunEnd {
  None,             // no start yet (or only cancel clicks)
  DialogCancelled,  // the file dialog was cancelled: no message
  Completed,        // the final message was shown
  Cancelled,        // stopped at a data row by a cancel click: "Отменено."
  WindowClosed,     // stopped at a data row because the window closed: no message
  Failed,           // the error path: its message was shown
};

class ConversionRun {
 public:
  ConversionRun(RunWindow& window, common::MessageSink& sink, OpenFileDialog& workbookDialog,
                conversion::EventPass& events, document::Clipboard& clipboard, QLocale locale);
  ~ConversionRun();

  // The click handler of Command_start: a start, or (while the caption reads
  // "Отмена") a cancel request.
  void Command_start_Click();

  // A start with the workbook given from outside ("Open with" in a file
  // manager, a workbook dropped on the window): the steps of a Start click
  // with the file dialog's choice replaced by `path`, a full path. The same
  // progress, messages (under the same label), clipboard and save rule; the
  // dialog is left as if `path` had been chosen in it, so the next Start
  // opens in its folder. It never cancels: while a run is going nothing
  // happens and it returns false.
  bool StartWithFile(const QString& path);

  // The clean-up: with allWords the kept document is dropped; the workbook
  // is always released; the three fields get enabledElements.
  void Kill_Objects(bool enabledElements, bool allWords);

  // The window is closing: a run in its event pass stops as if cancelled and
  // shows no message over the closed window. The window's own close then
  // calls Kill_Objects(true, true) as always; the run itself also drops the
  // document it was building, so nothing outlives the window.
  void WindowClosing();

  bool CancelRequested() const noexcept { return stop_.cancel; }
  bool Running() const noexcept { return running_; }
  const document::DocumentBuilder& Builder() const noexcept { return builder_; }
  const sheets::SpreadsheetSource& Source() const noexcept { return source_; }

  RunEnd LastEnd() const noexcept { return lastEnd_; }
  // The file written at step::kSave of the last completed run; empty when
  // nothing was written.
  const QString& SavedPath() const noexcept { return savedPath_; }

 private:
  // A Start click (file null) or a start with that file.
  void Start(const QString* file);
  RunEnd Run(common::Steps& at, const QString* file);

  RunWindow& window_;
  common::MessageSink& sink_;
  OpenFileDialog& workbookDialog_;
  conversion::EventPass& events_;
  document::Clipboard& clipboard_;
  QLocale locale_;
  document::DocumentBuilder builder_;
  sheets::SpreadsheetSource source_;
  conversion::StopRequests stop_;
  // The dialog's filter entry of the last workbook chosen (1: Excel's).
  int filterIndex_ = 1;
  bool running_ = false;
  RunEnd lastEnd_ = RunEnd::None;
  QString savedPath_;
};

}  // namespace tabulon::window
