// The step numbers of the Start handler (Command_start_Click) and of its
// clean-up (Kill_Objects): the only place that knows them. A fault is shown
// with the number of the step that had begun; the numbers are fixed and not
// contiguous. The conversion (conversion.h) runs steps 24–106, the window's
// Start action around it the steps before and after, and both fronts report
// under the same label.
//
// The builder and the source know no steps: they raise faults of their own
// that say which of their operations failed, and the conversion turns such a
// fault into the step of the call it was making (StepOf).
#pragma once

#include "document/document_builder.h"
#include "sheets/spreadsheet_source.h"

namespace tabulon::conversion {

// The labels the two routines' faults are shown under.
inline constexpr char16_t kStartLabel[] = u"Command_start_Click";
inline constexpr char16_t kKillObjectsLabel[] = u"Kill_Objects";

// Command_start_Click. A step that an operation of the builder or the source
// carries out spans that operation's own numbers ("24–27").
namespace step {

// A click: a start or a cancel request.
inline constexpr int kStartOrCancel = 12;     // the caption compared with "Отмена"
inline constexpr int kCancelRequest = 13;     // CancelRequested set; the handler ends

// The start, up to the chosen workbook.
inline constexpr int kCleanUpBefore = 16;     // Kill_Objects(false, true)
inline constexpr int kClearCancel = 17;
inline constexpr int kShowCancelCaption = 18;
inline constexpr int kClearFileName = 19;
inline constexpr int kDialogTitle = 20;
inline constexpr int kDialogFilter = 21;
inline constexpr int kShowOpen = 22;
inline constexpr int kInitDir = 23;

// The conversion.
inline constexpr int kStartDocument = 24;     // 24–27: start, hide, new document, activate
inline constexpr int kNewDocument = 26;       //   the new document made
inline constexpr int kOpenWorkbook = 28;      // 28–31: start, hide, open, active sheet
inline constexpr int kOpenFile = 30;          //   the file opened and read as a workbook
inline constexpr int kActiveSheet = 31;       //   its active sheet (or the one asked for) taken as a worksheet
inline constexpr int kColumnSetting = 32;     // N read from the columns text
inline constexpr int kCountNextRow = 34;      // 34–36: counting the values
inline constexpr int kCountRead = 35;         //   a cell read and tested
inline constexpr int kCountStepBack = 36;     //   back from the first empty row
inline constexpr int kDataRowCount = 37;      // 37–38
inline constexpr int kPreparePage = 39;       // 39–67: margins, alignment, font
inline constexpr int kFontSize = 45;          //   the font size read and set
inline constexpr int kAddTable = 68;          // 68–77: the table, its borders and settings
inline constexpr int kLastHeader = 78;
inline constexpr int kHeaderBold = 79;
inline constexpr int kHeaderText = 80;
inline constexpr int kNextHeader = 81;
inline constexpr int kLastDataRow = 82;
inline constexpr int kEventPass = 83;
inline constexpr int kCancelTest = 84;
inline constexpr int kLabelText = 85;
inline constexpr int kLabelBold = 86;
inline constexpr int kLastValue = 87;
inline constexpr int kSourceRow = 88;
inline constexpr int kValue = 89;             // a value read from the sheet and written
inline constexpr int kNextValue = 90;
inline constexpr int kProgress = 91;
inline constexpr int kNextDataRow = 92;
inline constexpr int kCloseWorkbook = 93;     // 93–94: close, quit
inline constexpr int kColumnWidth = 95;       // 95–98: W stepped up, then back
inline constexpr int kSetColumnWidths = 99;   // 99–101: the loop over the columns
inline constexpr int kOneColumnWidth = 100;   //   one column's width set
inline constexpr int kCopyDocument = 102;     // 102–104: whole document, copy, selection up
inline constexpr int kCopy = 103;             //   the copy to the clipboard
inline constexpr int kSave = 105;
inline constexpr int kFinalMessage = 106;

// The end of a completed or cancelled run.
inline constexpr int kShowStartCaption = 107;
inline constexpr int kCleanUpAfter = 108;     // Kill_Objects(true, false)
inline constexpr int kCancelledMessage = 109;
inline constexpr int kResetPercent = 110;

}  // namespace step

// Kill_Objects.
namespace kill_step {

inline constexpr int kDocumentShutDown = 2;   // 2–6: the builder's ShutDown
inline constexpr int kSourceShutDown = 8;     // 8–11: the source's ShutDown
inline constexpr int kFontField = 12;
inline constexpr int kCellsField = 13;
inline constexpr int kSaveField = 14;

}  // namespace kill_step

// The step a fault of the builder reports, raised in a call made as
// `callStep`: an operation that spans steps of its own gives the one of the
// part that failed; a cell and the save report the statement that called
// them.
constexpr int StepOf(document::BuilderOperation operation, int callStep) noexcept {
  using Operation = document::BuilderOperation;
  switch (operation) {
    case Operation::StartDocument: return step::kNewDocument;
    case Operation::PageSetup: return step::kPreparePage;
    case Operation::FontSize: return step::kFontSize;
    case Operation::AddTable: return step::kAddTable;
    case Operation::SetColumnWidth: return step::kOneColumnWidth;
    case Operation::SelectAll: return step::kCopyDocument;
    case Operation::Copy: return step::kCopy;
    case Operation::SetCellText:
    case Operation::SetCellBold:
    case Operation::Save: break;
  }
  return callStep;
}

// The same for a fault of the source: the opening gives the part that
// failed; a cell read reports the statement that read it (counting or
// filling the table).
constexpr int StepOf(sheets::SourceOperation operation, int callStep) noexcept {
  using Operation = sheets::SourceOperation;
  switch (operation) {
    case Operation::OpenFile: return step::kOpenFile;
    case Operation::ActiveSheet: return step::kActiveSheet;
    case Operation::ReadCell: break;
  }
  return callStep;
}

}  // namespace tabulon::conversion
