// One Start action, from choosing the workbook to the finished table, and the
// clean-up it shares with the window's close. Plain C++ over small
// interfaces, so that the window and the batch command share it and tests
// drive whole runs without a display.
#pragma once

#include "common/fault.h"
#include "conversion/document_builder.h"
#include "conversion/spreadsheet_source.h"
#include "dialogs/common_dialog.h"

#include <QLocale>
#include <QString>

namespace tabulon {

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
  virtual DialogOwner& Owner() = 0;                      // owner of the file dialog
};

// One pass over the pending window events.
class EventPass {
 public:
  virtual ~EventPass() = default;
  virtual void ProcessPendingEvents() = 0;
};

class ConversionRun {
 public:
  ConversionRun(RunWindow& window, MessageSink& sink, CommonDialog& workbookDialog,
                EventPass& events, Clipboard& clipboard, QLocale locale);
  ~ConversionRun();

  // The click handler of Command_start: a start, or (while the caption reads
  // "Отмена") a cancel request.
  void Command_start_Click();

  // The clean-up: with allWords the kept document is dropped; the workbook
  // is always released; the three fields get enabledElements.
  void Kill_Objects(bool enabledElements, bool allWords);

  // The window is closing: a run in its event pass stops as if cancelled and
  // shows no message over the closed window.
  void WindowClosing();

  bool CancelRequested() const noexcept { return cancelRequested_; }
  bool Running() const noexcept { return running_; }
  const DocumentBuilder& Builder() const noexcept { return builder_; }

 private:
  RunWindow& window_;
  MessageSink& sink_;
  CommonDialog& workbookDialog_;
  EventPass& events_;
  Clipboard& clipboard_;
  QLocale locale_;
  DocumentBuilder builder_;
  SpreadsheetSource source_;
  bool cancelRequested_ = false;
  bool running_ = false;
  bool windowClosing_ = false;
};

}  // namespace tabulon
