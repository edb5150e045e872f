/*
 * Carries a Start click from the file dialog to a filled table, its clipboard copy and its saved
 * file. Run does the work in one call and lets window events in once per data row; a click or a
 * close arriving there calls back into the same object and just sets a flag, which the row loop
 * reads right after the event pass. Command_start_Click wraps Run in a trap and cleans up after
 * runs that failed, were cancelled in the dialog or lost their window. Runs that reach the end of
 * Run restore the window themselves.
 */
#include "run/conversion_run.h"

#include "common/number_text.h"
#include "document/atomic_save.h"
#include "document/document_model.h"
#include "document/format_writers.h"
#include "geometry/table_geometry.h"

#include <QIODevice>

#include <utility>

namespace tabulon::run {

using common::CheckedAdd;
using common::DecimalSeparator;
using common::Fault;
using common::MessageSink;
using common::Steps;
using common::TextToDouble;
using common::TextToSingle;
using common::Trap;
using common::TrapCompleted;
namespace err = common::err;

namespace {

const QString kStart = QStringLiteral("Старт");
// This caption is also state: Command_start_Click compares the button's text with it to tell a
// cancel request from a start.
const QString kCancel = QStringLiteral("Отмена");
// Every line break of the final messages is LF followed by CR.
const QString kBreak = QStringLiteral("\n\r");

QString FormatExtension(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Doc: return QStringLiteral(".doc");
    case DocumentFormat::Rtf: return QStringLiteral(".rtf");
    case DocumentFormat::Html: return QStringLiteral(".html");
    case DocumentFormat::Text: return QStringLiteral(".txt");
  }
  return QStringLiteral(".doc");
}

}  // namespace

QString ParentFolderName(const QString& path) {
  qsizetype end = path.size();
  while (end > 1 && path[end - 1] == u'/') --end;  // a trailing "/" names no file
  // The search starts before any trailing slashes, so "/a/b/" gives "/a", the same as "/a/b".
  const qsizetype slash = path.lastIndexOf(u'/', end - 1);
  if (slash < 0) return {};
  if (slash == 0) return QStringLiteral("/");
  // Repeated slashes before the name are dropped too: "/dir//x.xls" gives "/dir".
  qsizetype folderEnd = slash;
  while (folderEnd > 1 && path[folderEnd - 1] == u'/') --folderEnd;
  return path.left(folderEnd);
}

QString DocumentName(const QString& fileTitle, DocumentFormat format) {
  if (fileTitle.isEmpty()) return {};
  const QString xls = QStringLiteral(".xls");
  if (format == DocumentFormat::Doc) {
    if (!fileTitle.contains(xls, Qt::CaseInsensitive)) return fileTitle + QStringLiteral(".doc");
    QString name = fileTitle;
    // Every occurrence is replaced, not just the extension: "a.xls.xlsx" becomes "a.doc.docx".
    return name.replace(xls, QStringLiteral(".doc"), Qt::CaseInsensitive);
  }
  const qsizetype dot = fileTitle.lastIndexOf(u'.');
  // Only the last extension counts here, so "table.v2.xlsx" becomes "table.v2.rtf". A dot at
  // position 0 begins a name rather than an extension, so ".xls" becomes ".xls.rtf".
  if (dot > 0 && QStringView(fileTitle).mid(dot).startsWith(xls, Qt::CaseInsensitive))
    return fileTitle.left(dot) + FormatExtension(format);
  return fileTitle + FormatExtension(format);
}

QString JoinPath(const QString& folder, const QString& name) {
  if (folder.endsWith(u'/')) return folder + name;
  return folder + u'/' + name;
}

ConversionRun::ConversionRun(RunWindow& window, MessageSink& sink, dialogs::CommonDialog& workbookDialog,
                             EventPass& events, document::Clipboard& clipboard, QLocale locale)
    : ConversionRun(window, sink, workbookDialog, events, clipboard, std::move(locale), RunOptions{}) {}

ConversionRun::ConversionRun(RunWindow& window, MessageSink& sink, dialogs::CommonDialog& workbookDialog,
                             EventPass& events, document::Clipboard& clipboard, QLocale locale, RunOptions options)
    : window_(window),
      sink_(sink),
      workbookDialog_(workbookDialog),
      events_(events),
      clipboard_(clipboard),
      locale_(locale),
      options_(std::move(options)),
      source_(locale) {}

ConversionRun::~ConversionRun() = default;

void ConversionRun::Command_start_Click() {
  // Read before running_ is set below, so it tells whether this click arrived inside another
  // call's event pass.
  const bool nested = running_;
  RunEnd end = RunEnd::Failed;
  const bool completed = TrapCompleted(sink_, u"Command_start_Click", [&](Steps& at) {
    at(12);
    if (window_.StartCaption().compare(kCancel, Qt::CaseInsensitive) == 0) {
      at(13);
      // Nothing is stopped here. The run sees the flag at its next data row and leaves its loop
      // there.
      cancelRequested_ = true;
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
    windowClosing_ = false;
    // Emptied at the start and filled after a successful write, so a path from an earlier run
    // cannot pass for this one's.
    savedPath_.clear();
    end = Run(at);
  });
  // running_, lastEnd_ and the clean-up belong to the outer click, which is still in Run; a nested
  // click must leave them alone.
  if (nested) return;
  running_ = false;
  if (!completed) end = RunEnd::Failed;
  // A cancel click outside a run ends here too and keeps the previous lastEnd_.
  if (end == RunEnd::None) return;
  lastEnd_ = end;

  switch (end) {
    case RunEnd::Failed:
    case RunEnd::DialogCancelled:
      // The error path: its message (when a fault was pending) has been
      // shown by the trap; Label_Percent keeps its last text.
      savedPath_.clear();
      window_.SetStartCaption(kStart);
      // The fields are enabled again and the unfinished document is dropped, since no later step
      // will use it.
      Kill_Objects(true, true);
      break;
    case RunEnd::WindowClosed: {
      // The window is gone: no message, no field or caption to restore. The
      // close drops the document; make sure nothing is left held.
      windowClosing_ = false;
      // The trap and its step counter have ended by now, so the shut-down calls get a counter of
      // their own that nobody reads.
      Steps quiet;
      try {
        builder_.ShutDown(true, quiet);
        source_.ShutDown();
      } catch (const Fault&) {
        // Nothing to report to: the window that would show it has closed.
      }
      break;
    }
    // Completed and Cancelled need nothing more: steps 107 to 110 of Run have already reset the
    // caption, the fields and the percentage.
    default:
      break;
  }
}

RunEnd ConversionRun::Run(Steps& at) {
  using geometry::CountValues;
  using geometry::DataRowCount;
  using geometry::ColumnCount;
  using geometry::LastValueIndex;
  using geometry::HeaderText;
  using geometry::LabelText;
  using geometry::SourceRow;
  using geometry::ValueText;
  using geometry::ColumnWidth;
  using geometry::ProgressText;

  const QChar separator = DecimalSeparator(locale_);

  at(16);
  // Drops the previous run's document and disables the three fields, so the settings, which are
  // read at different steps, are not edited during the event passes.
  Kill_Objects(false, true);
  at(17);
  cancelRequested_ = false;
  at(18);
  // Set before the first event pass, so that a click arriving there is taken as a cancel.
  window_.SetStartCaption(kCancel);
  at(19);
  workbookDialog_.SetFileName(QString());
  at(20);
  workbookDialog_.SetDialogTitle(QStringLiteral("Открыть файл .XLS*"));
  at(21);
  workbookDialog_.SetFilter(QStringLiteral("Файлы Microsoft Excel|*.xls*"));
  at(22);
  // A true result means the user cancelled. The caption and fields changed above are restored by
  // Command_start_Click.
  if (workbookDialog_.ShowOpen(window_.Owner())) return RunEnd::DialogCancelled;
  at(23);
  // Makes the next file dialog open in the folder of the workbook just chosen.
  workbookDialog_.SetInitDir(ParentFolderName(workbookDialog_.FileName()));

  builder_.StartDocument(at);                             // 24–27
  source_.OpenWorkbook(workbookDialog_.FileName(), at);   // 28–31

  at(32);
  // Read once; the row count, the columns, the labels and the source rows must all be derived from
  // the same N.
  const double n = TextToDouble(window_.CellsText(), separator);

  const int32_t count = geometry::CountValues(                      // 34–36
      [this](int32_t row) { return source_.CellIsEmpty(row); }, at);
  at(37);
  const int32_t r = geometry::DataRowCount(count, n);

  // The font text is passed as a function so that it is read and converted at its own step inside
  // PreparePage, and a fault in it carries that step.
  builder_.PreparePage(                                   // 39–67, the font read at 45
      [&] { return TextToSingle(window_.FontText(), separator); }, at);

  // One row more than the data rows, for the header: 12 values at N = 5 make a table of 4 rows and
  // 6 columns. An overflowing row count faults here, before the table is made.
  at(68);
  builder_.AddTable(CheckedAdd(r, 1), geometry::ColumnCount(n), at);  // 68–77

  at(78);
  const int32_t lastHeader = geometry::LastValueIndex(n);
  for (int32_t i = 0; i <= lastHeader; ++i) {
    at(79);
    // Table cells count from 1 and column 1 holds the labels, so value index 0 goes to column 2.
    builder_.SetCellBold(1, i + 2);
    at(80);
    builder_.SetCellText(1, i + 2, geometry::HeaderText(i));
    at(81);
  }

  at(82);
  // With no values r is 0, the loop is skipped and the table keeps just its header row.
  const int32_t lastRow = r - 1;
  for (int32_t j = 0; j <= lastRow; ++j) {
    at(83);
    events_.ProcessPendingEvents();
    // Tested before the cancel flag: a closed window must get no message, and returning here skips
    // every later call on it.
    if (windowClosing_) return RunEnd::WindowClosed;
    at(84);
    // Leaves the loop instead of returning, because the shared ending below still has to reset the
    // window and report the cancel.
    if (cancelRequested_) break;
    at(85);
    // Row 1 is the header, so data row j is table row j + 2. At N = 5 the labels run 0, 5, 10, and
    // label plus header number gives the value's sheet row.
    builder_.SetCellText(j + 2, 1, geometry::LabelText(j, n, separator));
    at(86);
    builder_.SetCellBold(j + 2, 1);
    at(87);
    const int32_t last = geometry::LastValueIndex(n);
    for (int32_t i = 0; i <= last; ++i) {
      at(88);
      // The last data row is read to its full width: 12 values at N = 5 also read sheet rows 13 to
      // 15, of which only row 13 is known to be empty.
      const int32_t k = geometry::SourceRow(j, i, n);
      at(89);
      QString t = source_.CellText(k);
      builder_.SetCellText(j + 2, i + 2, geometry::ValueText(std::move(t)));
      at(90);
    }
    at(91);
    window_.SetPercent(geometry::ProgressText(j, r));
    at(92);
  }

  if (!cancelRequested_) {
    // All values are in the table by now, so the workbook can be closed before the layout, copy
    // and save steps.
    source_.CloseWorkbook(at);                            // 93–94
    at(95);
    const double width = geometry::ColumnWidth(n);                  // 95–98
    at(99);
    builder_.SetColumnWidths(geometry::ColumnCount(n), width, at);  // 99–101
    // Comes before the save, so a save that fails does so after the table has been handed to the
    // clipboard.
    if (options_.copyToClipboard) builder_.CopyDocument(r, clipboard_, at);  // 102–104
    at(105);
    // Of the check box's three values only 1 saves; 0 and 2 both skip the step.
    if (window_.SaveValue() == 1) Save(DocumentPath());
    at(106);
    if (options_.finalMessage) ShowFinalMessage();
  }

  at(107);
  window_.SetStartCaption(kStart);
  at(108);
  // Without allWords the document is kept, as the final message ties the clipboard's contents to
  // it until the next document or the program's end.
  Kill_Objects(true, false);
  at(109);
  if (cancelRequested_) sink_.Show(QStringLiteral("Отменено."));
  at(110);
  window_.SetPercent(QStringLiteral("0%"));
  return cancelRequested_ ? RunEnd::Cancelled : RunEnd::Completed;
}

// Both the save and the final message call this, so the path shown matches the file written as
// long as the dialog's file name and the options stay unchanged between them.
QString ConversionRun::DocumentPath() {
  if (!options_.outputPath.isEmpty()) return options_.outputPath;
  const QString folder = ParentFolderName(workbookDialog_.FileName());
  const QString name = DocumentName(workbookDialog_.FileTitle(), options_.format);
  return JoinPath(folder, name);
}

void ConversionRun::Save(const QString& path) {
  if (options_.format == DocumentFormat::Doc) {
    builder_.SaveAsDoc(path);
    // Set after the write, so a fault in it leaves the path empty.
    savedPath_ = path;
    return;
  }
  // Only the form asked for is made (a full sheet's three forms together
  // would cost hundreds of megabytes).
  const document::DocumentModel* model = builder_.model();
  if (model == nullptr) throw Fault(err::InvalidCall, QStringLiteral("Документ не создан"));
  QByteArray bytes;
  switch (options_.format) {
    case DocumentFormat::Rtf: bytes = document::WriteRtf(*model); break;
    case DocumentFormat::Html: bytes = document::WriteHtml(*model); break;
    case DocumentFormat::Text: bytes = document::WriteText(*model).toUtf8(); break;
    // Already handled at the top; listed so that the switch names every format.
    case DocumentFormat::Doc: break;
  }
  if (path == u"-") {
    QIODevice* out = options_.standardOutput;
    // A short write counts as a failure as well, since the reader would get a truncated document.
    if (out == nullptr || out->write(bytes) != bytes.size())
      throw Fault(err::PathFileAccess, QStringLiteral("Не удалось вывести документ в стандартный вывод"));
    savedPath_ = path;
    return;
  }
  // Written beside the target and renamed over it, as the .doc is, so that a
  // failed save leaves an older file as it was.
  document::SaveFileAtomically(path, bytes.constData(), bytes.size());
  savedPath_ = path;
}

void ConversionRun::ShowFinalMessage() {
  QString text = QStringLiteral("Преобразование завершено.") + kBreak +
                 QStringLiteral("Таблица скопирована в буфер обмена.") + kBreak;
  if (window_.SaveValue() == 1) {
    text += QStringLiteral("Файл сохранен в ") + DocumentPath() + u'.' + kBreak +
            QStringLiteral("Вставьте содержимое буфера обмена куда вам необходимо до работы с новым "
                           "документом или закрытия программы.");
  } else {
    text += QStringLiteral("Вставьте его содержимое куда вам необходимо до работы с новым документом "
                           "или закрытия программы.");
  }
  sink_.Show(text);
}

// Runs in a trap of its own, so a fault during clean-up is reported under this label with its own
// step number. It is called before a run, at its end and on the error path, so both shut-downs
// must cope with nothing being open.
void ConversionRun::Kill_Objects(bool enabledElements, bool allWords) {
  Trap(sink_, u"Kill_Objects", [&](Steps& at) {
    builder_.ShutDown(allWords, at);  // 2–6
    at(8);
    source_.ShutDown();               // 8–11
    at(12);
    window_.SetFieldEnabled(RunWindow::Field::Font, enabledElements);
    at(13);
    window_.SetFieldEnabled(RunWindow::Field::Cells, enabledElements);
    at(14);
    window_.SetFieldEnabled(RunWindow::Field::Save, enabledElements);
  });
}

void ConversionRun::WindowClosing() {
  // Ignored when idle, because no row loop would read the flag. During a run it takes effect once
  // the event pass returns to Run.
  if (running_) windowClosing_ = true;
}

}  // namespace tabulon::run
