#include "window/start_action.h"

#include "conversion/steps.h"
#include "sheets/workbook_formats.h"

#include <utility>

namespace tabulon::window {

using common::MessageSink;
using common::Steps;
using common::Trap;
using common::TrapCompleted;
using conversion::Convert;
using conversion::EventPass;
using conversion::kKillObjectsLabel;
using conversion::kStartLabel;
using conversion::Outcome;
using conversion::ParentFolderName;
using conversion::Ports;
using conversion::Request;
using conversion::WorkbookChoice;
namespace kill_step = conversion::kill_step;
namespace step = conversion::step;

namespace {

// The dialog's choice as the conversion reads it.
class DialogChoice final : public WorkbookChoice {
 public:
  explicit DialogChoice(OpenFileDialog& dialog) : dialog_(dialog) {}
  QString FileName() override { return dialog_.FileName(); }
  QString FileTitle() override { return dialog_.FileTitle(); }

 private:
  OpenFileDialog& dialog_;
};

}  // namespace

ConversionRun::ConversionRun(RunWindow& window, MessageSink& sink, OpenFileDialog& workbookDialog,
                             EventPass& events, document::Clipboard& clipboard, QLocale locale)
    : window_(window),
      sink_(sink),
      workbookDialog_(workbookDialog),
      events_(events),
      clipboard_(clipboard),
      locale_(locale),
      source_(std::move(locale)) {}

ConversionRun::~ConversionRun() = default;

void ConversionRun::Command_start_Click() { Start(nullptr); }

bool ConversionRun::StartWithFile(const QString& path) {
  if (running_) return false;
  Start(&path);
  return true;
}

void ConversionRun::Start(const QString* file) {
  const bool nested = running_;
  RunEnd end = RunEnd::Failed;
  const bool completed = TrapCompleted(sink_, kStartLabel, [&](Steps& at) {
    at(step::kStartOrCancel);
    if (file == nullptr &&
        window_.StartCaption().compare(QStringView(kCancelCaption), Qt::CaseInsensitive) == 0) {
      at(step::kCancelRequest);
      stop_.cancel = true;
      end = RunEnd::None;
      return;
    }
    // A click inside a run's event pass can only be a cancel: the caption
    // reads "Отмена" all the while. Nothing is started over a running run.
    if (nested) {
      end = RunEnd::None;
      return;
    }
    running_ = true;
    stop_.windowClosing = false;
    savedPath_.clear();
    end = Run(at, file);
  });
  if (nested) return;
  running_ = false;
  if (!completed) end = RunEnd::Failed;
  if (end == RunEnd::None) return;
  lastEnd_ = end;

  switch (end) {
    case RunEnd::Failed:
    case RunEnd::DialogCancelled:
      // The error path: its message (when a fault was pending) has been
      // shown by the trap; Label_Percent keeps its last text.
      savedPath_.clear();
      window_.SetStartCaption(QString::fromUtf16(kStartCaption));
      Kill_Objects(true, true);
      break;
    case RunEnd::WindowClosed: {
      // The window is gone: no message, no field or caption to restore. The
      // close drops the document; make sure nothing is left held.
      stop_.windowClosing = false;
      builder_.ShutDown(true);
      source_.ShutDown();
      break;
    }
    default:
      break;
  }
}

RunEnd ConversionRun::Run(Steps& at, const QString* file) {
  at(step::kCleanUpBefore);
  Kill_Objects(false, true);
  at(step::kClearCancel);
  stop_.cancel = false;
  at(step::kShowCancelCaption);
  window_.SetStartCaption(QString::fromUtf16(kCancelCaption));
  at(step::kClearFileName);
  workbookDialog_.SetFileName(QString());
  at(step::kDialogTitle);
  workbookDialog_.SetDialogTitle(QStringLiteral("Открыть файл .XLS*"));
  at(step::kDialogFilter);
  // Excel's entry first, then OpenDocument's; the dialog starts on the entry
  // of the last workbook chosen.
  workbookDialog_.SetFilter(sheets::WorkbookDialogFilter());
  workbookDialog_.SetFilterIndex(filterIndex_);
  at(step::kShowOpen);
  if (file != nullptr) {
    // The file from outside takes the place of the dialog's choice.
    workbookDialog_.SetFileName(*file);
  } else if (workbookDialog_.ShowOpen(window_.Owner())) {
    return RunEnd::DialogCancelled;
  }
  at(step::kInitDir);
  workbookDialog_.SetInitDir(ParentFolderName(workbookDialog_.FileName()));
  filterIndex_ = sheets::FilterIndexOf(workbookDialog_.FileName());

  // The fields are read before the conversion reads them (the column
  // setting, the font size, the save and its message); they are disabled all
  // the while, so one reading serves.
  Request request;
  request.cellsText = window_.CellsText();
  request.fontText = window_.FontText();
  request.save = window_.SaveValue() == 1;
  DialogChoice choice(workbookDialog_);
  const Ports ports{builder_, source_, choice, events_, stop_,
                    [this](const QString& percent) { window_.SetPercent(percent); }, &clipboard_, &sink_};
  const Outcome outcome = Convert(request, ports, locale_, at);
  if (outcome.end == Outcome::End::WindowClosed) return RunEnd::WindowClosed;
  savedPath_ = outcome.savedPath;

  at(step::kShowStartCaption);
  window_.SetStartCaption(QString::fromUtf16(kStartCaption));
  at(step::kCleanUpAfter);
  Kill_Objects(true, false);
  at(step::kCancelledMessage);
  if (stop_.cancel) sink_.Show(QStringLiteral("Отменено."));
  at(step::kResetPercent);
  window_.SetPercent(QStringLiteral("0%"));
  return stop_.cancel ? RunEnd::Cancelled : RunEnd::Completed;
}

void ConversionRun::Kill_Objects(bool enabledElements, bool allWords) {
  Trap(sink_, kKillObjectsLabel, [&](Steps& at) {
    at(kill_step::kDocumentShutDown);
    builder_.ShutDown(allWords);
    at(kill_step::kSourceShutDown);
    source_.ShutDown();
    at(kill_step::kFontField);
    window_.SetFieldEnabled(RunWindow::Field::Font, enabledElements);
    at(kill_step::kCellsField);
    window_.SetFieldEnabled(RunWindow::Field::Cells, enabledElements);
    at(kill_step::kSaveField);
    window_.SetFieldEnabled(RunWindow::Field::Save, enabledElements);
  });
}

void ConversionRun::WindowClosing() {
  if (running_) stop_.windowClosing = true;
}

}  // namespace tabulon::window
