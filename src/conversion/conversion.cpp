#include "conversion/conversion.h"

#include "common/number_text.h"
#include "document/document_model.h"
#include "geometry/table_geometry.h"

#include <QFileInfo>
#include <QIODevice>

#include <utility>

namespace tabulon::conversion {

using common::CheckedAdd;
using common::Fault;
using common::Steps;
namespace err = common::err;

namespace {

// Every line break of the final messages is LF followed by CR.
const QString kBreak = QStringLiteral("\n\r");

// Step 105: the document in the asked format, or in the one its name asks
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

QString FinalMessage(const Request& request, WorkbookChoice& workbook) {
  QString text = QStringLiteral("Преобразование завершено.") + kBreak +
                 QStringLiteral("Таблица скопирована в буфер обмена.") + kBreak;
  if (request.save) {
    text += QStringLiteral("Файл сохранен в ") + DocumentPath(request, workbook) + u'.' + kBreak +
            QStringLiteral("Вставьте содержимое буфера обмена куда вам необходимо до работы с новым "
                           "документом или закрытия программы.");
  } else {
    text += QStringLiteral("Вставьте его содержимое куда вам необходимо до работы с новым документом "
                           "или закрытия программы.");
  }
  return text;
}

}  // namespace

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

// Step 105 writes here and step 106 names it, computed afresh each time.
QString DocumentPath(const Request& request, WorkbookChoice& workbook) {
  if (!request.outputPath.isEmpty()) return request.outputPath;
  const QString folder = ParentFolderName(workbook.FileName());
  const QString title = workbook.FileTitle();
  const QString name = request.format ? document::DocumentName(title, *request.format) : document::DocumentName(title);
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

  builder.StartDocument(at);                              // 24–27
  source.OpenWorkbook(ports.workbook.FileName(), at);     // 28–31

  at(32);
  const double n = common::TextToDouble(request.cellsText, separator);

  const int32_t count = CountValues(                      // 34–36
      [&source](int32_t row) { return source.CellIsEmpty(row); }, at);
  at(37);
  const int32_t r = DataRowCount(count, n);

  builder.PreparePage(                                    // 39–67, the font read at 45
      [&] { return common::TextToSingle(request.fontText, separator); }, at);

  at(68);
  builder.AddTable(CheckedAdd(r, 1), ColumnCount(n), at);  // 68–77

  at(78);
  const int32_t lastHeader = LastValueIndex(n);
  for (int32_t i = 0; i <= lastHeader; ++i) {
    at(79);
    builder.SetCellBold(1, i + 2);
    at(80);
    builder.SetCellText(1, i + 2, HeaderText(i));
    at(81);
  }

  at(82);
  const int32_t lastRow = r - 1;
  QString cellText;  // one buffer for every value's text
  for (int32_t j = 0; j <= lastRow; ++j) {
    at(83);
    ports.events.ProcessPendingEvents();
    if (ports.stop.windowClosing) {
      outcome.end = Outcome::End::WindowClosed;
      return outcome;
    }
    at(84);
    if (ports.stop.cancel) {
      outcome.end = Outcome::End::Cancelled;
      return outcome;
    }
    at(85);
    builder.SetCellText(j + 2, 1, LabelText(j, n, separator));
    at(86);
    builder.SetCellBold(j + 2, 1);
    at(87);
    const int32_t last = LastValueIndex(n);
    for (int32_t i = 0; i <= last; ++i) {
      at(88);
      const int32_t k = SourceRow(j, i, n);
      at(89);
      source.CellText(k, cellText);
      MakeValueText(cellText);
      builder.SetCellText(j + 2, i + 2, cellText);
      at(90);
    }
    at(91);
    if (ports.progress) ports.progress(ProgressText(j, r));
    at(92);
  }

  source.CloseWorkbook(at);                               // 93–94
  at(95);
  const double width = ColumnWidth(n);                    // 95–98
  at(99);
  builder.SetColumnWidths(ColumnCount(n), width, at);     // 99–101
  if (ports.clipboard != nullptr) builder.CopyDocument(r, *ports.clipboard, at);  // 102–104
  at(105);
  if (request.save) {
    const QString path = DocumentPath(request, ports.workbook);
    Save(request, builder, path);
    outcome.savedPath = path;
  }
  at(106);
  if (ports.finalMessage != nullptr) ports.finalMessage->Show(FinalMessage(request, ports.workbook));
  return outcome;
}

}  // namespace tabulon::conversion
