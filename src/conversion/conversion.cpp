#include "conversion/conversion.h"

#include "common/number_text.h"
#include "conversion/steps.h"
#include "document/document_model.h"
#include "geometry/table_geometry.h"
#include "sheets/workbook_formats.h"

#include <QFileInfo>
#include <QIODevice>

#include <optional>
#include <utility>

namespace tabulon::conversion {

using common::CheckedAdd;
using common::Fault;
using common::Steps;
namespace err = common::err;

namespace {

const QString kBreak = QString::fromUtf16(common::kMessageLineBreak);

// step::kSave: the document in the asked format, or in the one its name asks
// for.
void Save(const Request& request, document::DocumentBuilder& builder, const QString& path) {
  if (path != u"-") {
    builder.SaveAs(path, request.format.value_or(document::FormatOfName(path)));
    return;
  }
  const document::DocumentFormatInfo& format =
      document::FormatInfo(request.format.value_or(document::DocumentFormat::Text));
  if (format.bytes == nullptr)
    throw Fault(err::InvalidCall, QStringLiteral("Документ %1 не выводится в стандартный вывод").arg(format.extension));
  const QByteArray bytes = format.bytes(builder.Model());
  QIODevice* out = request.standardOutput;
  if (out == nullptr || out->write(bytes) != bytes.size())
    throw Fault(err::PathFileAccess, QStringLiteral("Не удалось вывести документ в стандартный вывод"));
}

// Makes one call of the conversion as the step `callStep`: a fault of the
// builder or the source raised inside reports the step of the part that
// failed (StepOf).
template <class Call>
decltype(auto) During(Steps& at, int callStep, Call&& call) {
  at(callStep);
  try {
    return std::forward<Call>(call)();
  } catch (const document::BuilderFault& fault) {
    at(StepOf(fault.operation(), callStep));
    throw;
  } catch (const sheets::SourceFault& fault) {
    at(StepOf(fault.operation(), callStep));
    throw;
  }
}

QString FinalMessage(const Request& request, WorkbookChoice& workbook) {
  QString text = QString::fromUtf16(kCompletedLine) + kBreak + QStringLiteral("Таблица скопирована в буфер обмена.") +
                 kBreak;
  if (request.save) {
    text += SavedLine(DocumentPath(request, workbook)) + kBreak +
            QStringLiteral("Вставьте содержимое буфера обмена куда вам необходимо до работы с новым "
                           "документом или закрытия программы.");
  } else {
    text += QStringLiteral("Вставьте его содержимое куда вам необходимо до работы с новым документом "
                           "или закрытия программы.");
  }
  return text;
}

}  // namespace

QString SavedLine(const QString& path) { return QStringLiteral("Файл сохранен в ") + path + u'.'; }

QString ParentFolderName(const QString& path) {
  qsizetype end = path.size();
  while (end > 1 && path[end - 1] == u'/') --end;  // a trailing "/" names no file
  const qsizetype slash = path.lastIndexOf(u'/', end - 1);
  if (slash < 0) return {};
  if (slash == 0) return QStringLiteral("/");
  qsizetype folderEnd = slash;
  while (folderEnd > 1 && path[folderEnd - 1] == u'/') --folderEnd;
  return path.left(folderEnd);
}

QString JoinPath(const QString& folder, const QString& name) {
  if (folder.endsWith(u'/')) return folder + name;
  return folder + u'/' + name;
}

QString BareFileName(const QString& path) {
  // Only an ordinary file counts, not a folder, a hidden (dot) file, a
  // device, a socket or a missing path.
  if (path.isEmpty()) return QString();
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile() || info.fileName().startsWith(u'.')) return QString();
  return info.fileName();
}

QString CaptionText(QStringView pattern, const QString& workbookPath, int number) {
  static constexpr QStringView kName = u"{name}";
  static constexpr QStringView kNumber = u"{n}";
  QString name = QFileInfo(workbookPath).fileName();
  if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0) name.truncate(dot);
  QString text;
  for (qsizetype i = 0; i < pattern.size();) {
    if (pattern.mid(i).startsWith(kName)) {
      text += name;
      i += kName.size();
    } else if (pattern.mid(i).startsWith(kNumber)) {
      text += QString::number(number);
      i += kNumber.size();
    } else {
      text += pattern[i++];
    }
  }
  return text;
}

// step::kSave writes here and step::kFinalMessage names it, computed afresh
// each time.
QString DocumentPath(const Request& request, WorkbookChoice& workbook) {
  if (!request.outputPath.isEmpty()) return request.outputPath;
  const QString folder = ParentFolderName(workbook.FileName());
  const QString title = workbook.FileTitle();
  const QString name = request.format ? sheets::DocumentName(title, document::FormatInfo(*request.format).extension)
                                      : sheets::DocumentName(title);
  return JoinPath(folder, name);
}

Outcome Convert(const Request& request, Ports ports, const QLocale& locale, Steps& at) {
  using geometry::ColumnCount;
  using geometry::ColumnWidth;
  using geometry::CountValues;
  using geometry::DataRowCount;
  using geometry::HeaderText;
  using geometry::LabelText;
  using geometry::LastValueIndex;
  using geometry::ProgressText;
  using geometry::SourceRow;
  using geometry::MakeValueText;

  document::DocumentBuilder& builder = ports.builder;
  sheets::SpreadsheetSource& source = ports.source;
  const QChar separator = common::DecimalSeparator(locale);
  Outcome outcome;

  During(at, step::kStartDocument, [&] { builder.StartDocument(); });
  During(at, step::kOpenWorkbook, [&] { source.OpenWorkbook(ports.workbook.FileName(), request.selection); });

  at(step::kColumnSetting);
  const double n = common::TextToDouble(request.cellsText, separator);

  // An overflow of the count itself is its next row's step; a cell that
  // cannot be read reports the read.
  at(step::kCountNextRow);
  int32_t count = 0;
  try {
    count = CountValues([&source](int32_t row) { return source.CellIsEmpty(row); });
  } catch (const sheets::SourceFault&) {
    at(step::kCountRead);
    throw;
  }
  at(step::kDataRowCount);
  const int32_t r = DataRowCount(count, n);

  // The font text is read at its own step (a text that is no number fails
  // there), then the page is prepared with the size it gives.
  at(step::kFontSize);
  const float fontSize = common::TextToSingle(request.fontText, separator);
  During(at, step::kPreparePage, [&] { builder.PreparePage(fontSize); });

  During(at, step::kAddTable, [&] {
    builder.AddTable(CheckedAdd(r, 1), ColumnCount(n));
    if (!request.caption.isEmpty())
      builder.SetCaption(CaptionText(request.caption, ports.workbook.FileName(), request.workbookNumber));
    builder.SetRepeatHeader(request.repeatHeader);
  });

  // A document that nothing but its file wants (no clipboard takes the
  // table, and it goes to a file) is written while its rows are made, and
  // the table is not kept. Where that cannot be, the table is kept and saved
  // at step::kSave as always, which meets any failure of the save there.
  QString streamedPath;
  if (request.save && ports.clipboard == nullptr) {
    const QString path = DocumentPath(request, ports.workbook);
    std::optional<double> width;
    try {
      width = ColumnWidth(n);  // what step::kColumnWidth finds
    } catch (const Fault&) {
    }
    if (path != u"-" && width &&
        builder.StreamTo(path, request.format.value_or(document::FormatOfName(path)), *width))
      streamedPath = path;
  }

  at(step::kLastHeader);
  const int32_t lastHeader = LastValueIndex(n);
  for (int32_t i = 0; i <= lastHeader; ++i) {
    at(step::kHeaderBold);
    builder.SetCellBold(1, i + 2);
    at(step::kHeaderText);
    builder.SetCellText(1, i + 2, HeaderText(i));
    at(step::kNextHeader);
  }

  at(step::kLastDataRow);
  const int32_t lastRow = r - 1;
  QString cellText;  // one buffer for every value's text
  for (int32_t j = 0; j <= lastRow; ++j) {
    at(step::kEventPass);
    ports.events.ProcessPendingEvents();
    if (ports.stop.windowClosing) {
      outcome.end = Outcome::End::WindowClosed;
      return outcome;
    }
    at(step::kCancelTest);
    if (ports.stop.cancel) {
      outcome.end = Outcome::End::Cancelled;
      return outcome;
    }
    at(step::kLabelText);
    builder.SetCellText(j + 2, 1, LabelText(j, n, separator));
    at(step::kLabelBold);
    builder.SetCellBold(j + 2, 1);
    at(step::kLastValue);
    const int32_t last = LastValueIndex(n);
    for (int32_t i = 0; i <= last; ++i) {
      at(step::kSourceRow);
      const int32_t k = SourceRow(j, i, n);
      at(step::kValue);
      source.CellText(k, cellText);
      MakeValueText(cellText);
      builder.SetCellText(j + 2, i + 2, cellText);
      at(step::kNextValue);
    }
    at(step::kProgress);
    if (ports.progress) ports.progress(ProgressText(j, r));
    at(step::kNextDataRow);
  }

  at(step::kCloseWorkbook);
  source.CloseWorkbook();
  at(step::kColumnWidth);
  const double width = ColumnWidth(n);
  at(step::kSetColumnWidths);
  const int32_t columns = ColumnCount(n);
  During(at, step::kSetColumnWidths, [&] { builder.SetColumnWidths(columns, width); });
  // A copy the clipboard refused fails the run, but only after the document
  // asked for is saved: the table is not lost with the clipboard, and the
  // error message says where it went.
  std::optional<Fault> copyFailed;
  if (ports.clipboard != nullptr) {
    try {
      During(at, step::kCopyDocument, [&] { builder.CopyDocument(*ports.clipboard); });
    } catch (const document::BuilderFault& fault) {
      if (fault.operation() != document::BuilderOperation::Copy) throw;
      copyFailed = fault;
    }
  }
  at(step::kSave);
  if (request.save) {
    // A streamed document completes the file its rows went to.
    const QString path = streamedPath.isEmpty() ? DocumentPath(request, ports.workbook) : streamedPath;
    Save(request, builder, path);
    outcome.savedPath = path;
  }
  if (copyFailed) {
    at(step::kCopy);
    if (outcome.savedPath.isEmpty()) throw *copyFailed;
    throw Fault(copyFailed->number(), copyFailed->description() + u' ' + SavedLine(outcome.savedPath));
  }
  at(step::kFinalMessage);
  if (ports.finalMessage != nullptr) ports.finalMessage->Show(FinalMessage(request, ports.workbook));
  return outcome;
}

}  // namespace tabulon::conversion
