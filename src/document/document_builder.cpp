/*
 * Builds a document of one table call by call and delivers it to the clipboard or to a file.
 * StartDocument makes an empty model, PreparePage sets margins and font, and AddTable gives it
 * cells. From there the cells are kept in the model, to be copied or saved whole, or, once
 * StreamTo has succeeded, they pass through stream_ one row at a time to a RowWriter. The cell
 * setters, SetColumnWidths and SaveAs branch on stream_, while copying is refused as long as it is
 * set. StreamTo has to come after AddTable and before the first cell is touched, and a streamed
 * table is completed by SaveAs.
 */
#include "document/document_builder.h"

#include "common/number_text.h"
#include "document/kit/atomic_save.h"
#include "document/doc/writer.h"
#include "document/document_formats.h"
#include "document/document_model.h"
#include "document/clipboard/forms.h"
#include "document/clipboard/writer.h"
#include "document/kit/table_rows.h"

#include <QLocale>

#include <cfloat>
#include <cmath>
#include <exception>
#include <future>
#include <string>
#include <vector>

namespace tabulon::document {

using common::DecimalSeparator;
using common::AsOperation;
using common::Fault;
using common::SingleToText;
namespace err = common::err;

namespace {

// The column widths Word takes.
constexpr float kMinColumnWidthPt = 0.0f;
constexpr float kMaxColumnWidthPt = 1584.0f;  // 22 inches

// The word processor's own conversion: a single-precision length in points.
float CentimetersToPoints(float cm) { return static_cast<float>(static_cast<double>(cm) * 72.0 / 2.54); }

Fault NoDocument() { return Fault(err::ObjectNotSet, QStringLiteral("Документ не создан")); }

// A limit in centimetres as the messages write it: "55,88".
QString LimitCm(double points) { return common::NumberToText(points * 2.54 / 72.0, u','); }

// NaN and the infinities are put into words because the range checks in PreparePage and
// ApplyColumnWidths let them reach the message.
QString SizeText(float value) {
  if (std::isnan(value)) return QStringLiteral("(не число)");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("(бесконечность)") : QStringLiteral("(минус бесконечность)");
  return SingleToText(value, DecimalSeparator(QLocale()));
}

// Raised when a caller goes back to an earlier row, already handed over, or touches a cell after
// SaveAs has taken the writer.
Fault NotInOrder() {
  return Fault(err::InvalidCall, QStringLiteral("Строки таблицы, которая пишется в файл по мере построения, "
                                                "заполняются по порядку"));
}

}  // namespace

// A table written to its file as its rows are made: the row being made, kept
// until a later one begins.
struct DocumentBuilder::Stream {
  std::unique_ptr<RowWriter> writer;  // null once saved
  QString path;
  DocumentFormat format;
  int32_t columns = 0;
  // The width given to StreamTo, kept as the exact double because SetColumnWidths compares against
  // it with ==.
  double widthCm = 0;
  int32_t row = 0;  // the row being made; 0 before the first
  // One entry per column, column c at index c - 1, as in bold and views; reused from row to row.
  std::vector<std::u16string> texts;
  std::vector<uint8_t> bold;
  // Point into texts and are set again for each row, so they hold only until texts is cleared or
  // reassigned.
  std::vector<QStringView> views;
  int64_t handedOver = 0;  // text units of the rows before
  int64_t current = 0;     // and of this one
};

DocumentBuilder::DocumentBuilder() = default;
DocumentBuilder::~DocumentBuilder() { DropForms(); }

// Guards the operations that need the cells in memory: StreamTo released them from the model, so
// there is nothing to read back.
void DocumentBuilder::NotKept() const {
  if (stream_)
    throw Fault(err::InvalidCall,
                QStringLiteral("Таблица пишется в файл по мере построения и в памяти не хранится"));
}

// Sends the current row to the writer and empties the buffers for the next one. Row 0 stands for
// "nothing begun yet" and is skipped.
void DocumentBuilder::HandOver(Stream& s) {
  if (s.row < 1) return;
  for (int32_t c = 1; c <= s.columns; ++c) {
    // The writer may have laid the file out before the first row: OpenDoc plans its pages with
    // IsLabelledTableBold as the bold cells. A flag that differs either way, set or missing, would
    // contradict that plan, so the row is refused before it is sent.
    if ((s.bold[static_cast<size_t>(c - 1)] != 0) != IsLabelledTableBold(s.row, c))
      throw Fault(err::InvalidCall, QStringLiteral("В таблице, которая пишется в файл по мере построения, "
                                                   "жирные только строка заголовка и столбец подписей"));
    s.views[static_cast<size_t>(c - 1)] = QStringView(s.texts[static_cast<size_t>(c - 1)]);
  }
  // Must come before the texts are cleared, since the views passed here point into them.
  s.writer->Row({s.row, s.views.data(), s.bold.data()});
  s.handedOver += s.current;
  s.current = 0;
  for (std::u16string& t : s.texts) t.clear();
  std::fill(s.bold.begin(), s.bold.end(), uint8_t{0});
}

// Makes `row` the current row, handing over those before it. From row 1, asking for 3 sends row 1,
// then row 2 as empty texts with no bold, which must still pass the bold check in HandOver. Asking
// for the current row sends nothing, so its cells can be filled in any order and rewritten.
DocumentBuilder::Stream& DocumentBuilder::StreamRow(int32_t row) {
  Stream& s = *stream_;
  if (!s.writer || row < s.row) throw NotInOrder();
  while (s.row < row) {
    HandOver(s);
    ++s.row;
  }
  return s;
}

// Drop is called before our reference goes because the clipboard was given the same shared object
// and may still hold it.
void DocumentBuilder::DropForms() noexcept {
  if (forms_) forms_->Drop();
  forms_.reset();
}

DocumentModel& DocumentBuilder::Document() {
  if (!model_) throw NoDocument();
  return *model_;
}

const DocumentModel& DocumentBuilder::Model() const {
  if (!model_) throw BuilderFault(BuilderOperation::Save, NoDocument());
  AsOperation(BuilderOperation::Save, [&] { NotKept(); });
  return *model_;
}

// Checks the 1-based cell position and returns the model. Streamed tables pass through here too,
// so the model must still answer for its size after ReleaseCells.
DocumentModel& DocumentBuilder::Table(int32_t row, int32_t column) {
  DocumentModel& model = Document();
  if (!model.hasTable()) throw Fault(err::NoSuchMember, QStringLiteral("В документе нет таблицы"));
  if (row < 1 || row > model.rows() || column < 1 || column > model.columns()) {
    throw Fault(err::NoSuchMember, QStringLiteral("В таблице %1 × %2 нет ячейки (%3, %4)")
                                   .arg(model.rows())
                                   .arg(model.columns())
                                   .arg(row)
                                   .arg(column));
  }
  return model;
}

void DocumentBuilder::StartDocument() {
  AsOperation(BuilderOperation::StartDocument, [&] {
    DropForms();
    // Destroys an unsaved writer without Finish; a .doc takes its target's place only at Finish.
    stream_.reset();
    model_ = std::make_shared<DocumentModel>();
    // Started is not enough for StreamTo, which waits for the Building state set by AddTable.
    state_ = State::Started;
  });
}

void DocumentBuilder::PreparePage(float fontSize) {
  // The explicit return type keeps this a reference; a deduced one would return a copy, and the
  // font size below would be set on that copy.
  DocumentModel& model = AsOperation(BuilderOperation::PageSetup, [&]() -> DocumentModel& {
    DocumentModel& m = Document();
    m.SetLeftMarginPoints(CentimetersToPoints(2.5f));
    m.SetRightMarginPoints(CentimetersToPoints(1.0f));
    m.SetJustified(true);
    m.SetFontName(QStringLiteral("Times New Roman"));
    return m;
  });
  AsOperation(BuilderOperation::FontSize, [&] {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. An
    // accepted 11.3 becomes 22.6 and is rounded to 23 half points, that is 11.5 pt.
    if (!(fontSize >= kMinFontPoints && fontSize <= kMaxFontPoints)) {
      throw Fault(err::ValueOutOfRange,
                  QStringLiteral("Размер шрифта %1 вне допустимого диапазона %2–%3 пт")
                      .arg(SizeText(fontSize), SizeText(kMinFontPoints), SizeText(kMaxFontPoints)));
    }
    // Sizes are kept in half points.
    model.SetFontHalfPoints(static_cast<int32_t>(std::lround(static_cast<double>(fontSize) * 2.0)));
  });
  // Bold, italic, underline and its colour, strike-through, outline, emboss,
  // shadow, hidden, capitals, colour, engrave, raised or lowered, spacing,
  // scaling, position, kerning and animation all plain: what the model holds
  // for text that is not bold.
}

// All the limits are checked before anything changes, so a refused size leaves the earlier table
// and its stream as they were.
void DocumentBuilder::AddTable(int32_t rows, int32_t columns) {
  AsOperation(BuilderOperation::AddTable, [&] {
    DocumentModel& model = Document();
    if (columns > DocumentModel::kMaxColumns) {
      throw Fault(err::ValueOutOfRange,
                  QStringLiteral("Таблица может содержать не более %1 столбцов (запрошено %2)")
                      .arg(DocumentModel::kMaxColumns)
                      .arg(columns));
    }
    if (columns < 1) {
      throw Fault(err::ValueOutOfRange,
                  QStringLiteral("Таблица должна содержать хотя бы один столбец (запрошено %1)").arg(columns));
    }
    if (rows < 1) {
      throw Fault(err::ValueOutOfRange,
                  QStringLiteral("Таблица должна содержать хотя бы одну строку (запрошено %1)").arg(rows));
    }
    // Far beyond any sheet (a full one at one value a row is 2 million cells),
    // and a table this size could be neither saved nor pasted; refused before
    // its cells take the memory.
    constexpr int64_t kMaxCells = int64_t{1} << 24;
    // Multiplied in 64 bits, since two int32_t values can overflow 32. The limit is 16,777,216
    // cells: 4,194,304 rows of 4 columns just pass, one row more does not.
    if (int64_t{rows} * columns > kMaxCells) {
      throw Fault(err::ValueOutOfRange,
                  QStringLiteral("Таблица слишком велика: %1 строк × %2 столбцов").arg(rows).arg(columns));
    }
    // Goes before CreateTable because the old writer was opened on this same model and may still
    // refer to it.
    stream_.reset();
    model.CreateTable(rows, columns);
    cellsTouched_ = false;
    state_ = State::Building;
    // Left, bottom, inside horizontal, right, top, inside vertical: single.
    model.SetBorders(true);
    model.SetRowsCantSplit(true);
    model.SetCellPadding(0.0f, 0.19f);
  });
}

// For a streamed .doc the caption has to be set before StreamTo, because DocRows writes it as soon
// as it is opened.
void DocumentBuilder::SetCaption(const QString& text) {
  AsOperation(BuilderOperation::AddTable, [&] {
    DocumentModel& model = Document();
    if (text.size() > DocumentModel::kMaxCaption) {
      throw Fault(err::ValueOutOfRange, QStringLiteral("Подпись таблицы длиннее %1 знаков (%2)")
                                            .arg(common::GroupedDigits(DocumentModel::kMaxCaption))
                                            .arg(common::GroupedDigits(static_cast<uint64_t>(text.size()))));
    }
    model.SetCaption(text);
  });
}

void DocumentBuilder::SetRepeatHeader(bool repeat) {
  AsOperation(BuilderOperation::AddTable, [&] { Document().SetRepeatHeader(repeat); });
}

void DocumentBuilder::SetCellText(int32_t row, int32_t column, const QString& text) {
  AsOperation(BuilderOperation::SetCellText, [&] {
    DocumentModel& model = Table(row, column);
    cellsTouched_ = true;
    auto tooLarge = [] {
      return Fault(err::ValueOutOfRange, QStringLiteral("Таблица слишком велика: текст её ячеек длиннее %1 знаков, "
                                                        "такую таблицу не вставить и не сохранить")
                                             .arg(common::GroupedDigits(DocumentModel::kMaxTableText)));
    };
    if (stream_) {
      Stream& s = StreamRow(row);
      std::u16string& cell = s.texts[static_cast<size_t>(column - 1)];
      // The cell's old text is taken off first, so rewriting a cell counts once. With 100 units
      // handed over, 10 in this row and a 4-unit cell replaced by 7 units, the row becomes 13 and
      // the table 113.
      const int64_t current = s.current - static_cast<int64_t>(cell.size()) + text.size();
      if (s.handedOver + current > DocumentModel::kMaxTableText) throw tooLarge();
      cell.assign(QStringView(text).utf16(), static_cast<size_t>(text.size()));
      s.current = current;
      return;
    }
    const int64_t total = model.totalTextLength() - model.text(row, column).size() + text.size();
    if (total > DocumentModel::kMaxTableText) throw tooLarge();
    model.SetText(row, column, text);
  });
}

void DocumentBuilder::SetCellBold(int32_t row, int32_t column) {
  AsOperation(BuilderOperation::SetCellBold, [&] {
    DocumentModel& model = Table(row, column);
    cellsTouched_ = true;
    if (stream_) {
      // Only noted here; a cell that may not be bold is reported when its row is handed over, at a
      // later row or in SaveAs.
      StreamRow(row).bold[static_cast<size_t>(column - 1)] = 1;
      return;
    }
    model.SetBold(row, column);
  });
}

// Sets the columns one by one, so a failure leaves the earlier ones changed; StreamTo puts the old
// widths back for that reason.
void DocumentBuilder::ApplyColumnWidths(int32_t count, double widthCm) {
  for (int32_t i = 1; i <= count; ++i) {
    DocumentModel& model = Table(1, i);
    // A finite double beyond float's range, such as 1e39, must not reach the cast, whose result
    // would be undefined. Infinity and NaN go on to the range test below, which refuses them.
    if (std::isfinite(widthCm) && std::fabs(widthCm) > FLT_MAX) throw Fault(err::Overflow);
    const auto w = static_cast<float>(widthCm);
    const float points = CentimetersToPoints(w);
    if (!(points >= kMinColumnWidthPt && points <= kMaxColumnWidthPt)) {
      throw Fault(err::ValueOutOfRange, QStringLiteral("Ширина столбца %1 см вне допустимого диапазона %2–%3 см")
                                            .arg(SizeText(w), LimitCm(kMinColumnWidthPt), LimitCm(kMaxColumnWidthPt)));
    }
    model.SetColumnWidthPoints(i, points);
    // Tested after each column, as widths that pass singly can add up to too wide a table. Twips
    // are twentieths of a point, hence the division by 20 for the message.
    if (model.cellEdgesTwips().back() > DocumentModel::kMaxTableWidthTwips) {
      throw Fault(err::ValueOutOfRange, QStringLiteral("Ширина таблицы больше %1 см")
                                            .arg(LimitCm(DocumentModel::kMaxTableWidthTwips / 20.0)));
    }
  }
}

void DocumentBuilder::SetColumnWidths(int32_t count, double widthCm) {
  AsOperation(BuilderOperation::SetColumnWidth, [&] {
    if (!stream_) {
      ApplyColumnWidths(count, widthCm);
      return;
    }
    // A streamed table has the widths it announced, set when it began (its
    // writer reads them on its own thread meanwhile): only those are taken.
    if (count > 0) Table(1, count);
    // The repeated width must be the identical double. A zero or negative count skips the cell
    // check above and is refused here, as a streamed table has at least one column.
    if (count != stream_->columns || !(widthCm == stream_->widthCm))
      throw Fault(err::InvalidCall, QStringLiteral("Ширина столбцов таблицы, которая пишется в файл, уже задана: %1 см")
                                        .arg(common::NumberToText(stream_->widthCm, u',')));
  });
}

// Switches the table to streaming, or returns false and leaves it to be filled in memory; nothing
// is thrown to the caller.
bool DocumentBuilder::StreamTo(const QString& path, DocumentFormat format, double columnWidthCm) noexcept {
  if (state_ != State::Building || stream_ || cellsTouched_ || !model_ || !model_->hasTable()) return false;
  const DocumentFormatInfo& info = FormatInfo(format);
  if (info.open == nullptr) return false;
  DocumentModel& model = *model_;
  // Widths set before stay when the document cannot be streamed.
  std::vector<float> widths;
  // Tells a saved copy from an empty vector: if taking the copy itself throws, the handler must
  // not write the empty one back.
  bool widthsKept = false;
  try {
    widths = model.columnWidthsPoints();
    widthsKept = true;
    ApplyColumnWidths(model.columns(), columnWidthCm);
    auto s = std::make_unique<Stream>();
    s->path = path;
    s->format = format;
    s->columns = model.columns();
    s->widthCm = columnWidthCm;
    s->texts.resize(static_cast<size_t>(model.columns()));
    s->bold.resize(static_cast<size_t>(model.columns()));
    s->views.resize(static_cast<size_t>(model.columns()));
    // The widths are already applied, since the writer reads them from the model. The cells are
    // released only after opening has succeeded, and stream_ is set last, so a failure here still
    // leaves a table that can be filled in memory.
    s->writer = info.open(model, path);
    model.ReleaseCells();
    DropForms();
    stream_ = std::move(s);
    return true;
  } catch (...) {
    if (widthsKept) model.SetColumnWidthsPoints(std::move(widths));
    return false;
  }
}

void DocumentBuilder::CopyDocument(Clipboard& clipboard) {
  // The forms about to be made are far larger than the room the text
  // buffer keeps past its end.
  AsOperation(BuilderOperation::SelectAll, [&] {
    NotKept();
    Document().ReleaseSpareRoom();
  });
  AsOperation(BuilderOperation::Copy, [&] {
    DropForms();
    auto forms = std::make_shared<TableForms>(model_);
    try {
      clipboard.SetTable(forms);
    } catch (...) {
      forms->Drop();
      throw;
    }
    // Kept only once the clipboard has accepted the forms; on failure they are dropped above and
    // forms_ stays empty.
    forms_ = std::move(forms);
  });
}

ClipboardPayload DocumentBuilder::Payload() const {
  return AsOperation(BuilderOperation::Copy, [&] {
    ClipboardPayload payload;
    NotKept();
    if (!model_) return payload;
    // The forms read the finished model and nothing else: the HTML is made
    // on a thread of its own while this one makes the RTF and the text,
    // which take about as long together. A failure of either side (out of
    // memory) is raised here once both ended.
    const DocumentModel& model = *model_;
    auto html = std::async(std::launch::async, [&model] { return document::WriteHtml(model); });
    std::exception_ptr failure;
    try {
      payload.rtf = document::WriteRtf(model);
      payload.text = document::WriteText(model);
    } catch (...) {
      failure = std::current_exception();
    }
    html.wait();
    // If both sides failed, the RTF or text failure is the one raised; a failure of the HTML alone
    // comes out of get() below.
    if (failure) std::rethrow_exception(failure);
    payload.html = html.get();
    return payload;
  });
}

void DocumentBuilder::SaveAsDoc(const QString& path) { SaveAs(path, DocumentFormat::Doc); }

void DocumentBuilder::SaveAs(const QString& path, DocumentFormat format) {
  AsOperation(BuilderOperation::Save, [&] {
    if (!stream_) {
      FormatInfo(format).save(Document(), path);
      return;
    }
    Stream& s = *stream_;
    if (!s.writer || path != s.path || format != s.format)
      throw Fault(err::InvalidCall, QStringLiteral("Таблица, которая пишется в файл по мере построения, "
                                                   "сохраняется только в свой файл и только один раз"));
    // Asking for the row past the last sends what is left. In a table of 10 rows with row 8
    // current, rows 8, 9 and 10 are handed over, the unfilled ones empty.
    StreamRow(Document().rows() + 1);
    // Taken out of the stream before Finish, so a second save is refused even when Finish throws.
    // stream_ itself stays set, and copying remains refused.
    std::unique_ptr<RowWriter> writer = std::move(s.writer);
    writer->Finish();
  });
}

// Does nothing unless `quit` is true and a document was started. The stream is released before the
// model, which its writer may still refer to.
void DocumentBuilder::ShutDown(bool quit) noexcept {
  if (state_ == State::Idle || !quit) return;
  DropForms();
  stream_.reset();
  model_.reset();
  state_ = State::Idle;
}

}  // namespace tabulon::document
