#include "document/document_builder.h"

#include "common/number_text.h"
#include "document/atomic_save.h"
#include "document/doc/doc_writer.h"
#include "document/document_formats.h"
#include "document/document_model.h"
#include "document/format_writers.h"

#include <QLocale>

#include <cfloat>
#include <cmath>
#include <exception>
#include <future>

namespace tabulon::document {

using common::DecimalSeparator;
using common::Fault;
using common::SingleToText;
using common::Steps;
namespace err = common::err;

namespace {

constexpr float kMaxColumnWidthPt = 1584.0f;  // 22 inches

// The word processor's own conversion: a single-precision length in points.
float CentimetersToPoints(float cm) { return static_cast<float>(static_cast<double>(cm) * 72.0 / 2.54); }

QString SizeText(float value) {
  if (std::isnan(value)) return QStringLiteral("(не число)");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("(бесконечность)") : QStringLiteral("(минус бесконечность)");
  return SingleToText(value, DecimalSeparator(QLocale()));
}

}  // namespace

DocumentBuilder::DocumentBuilder() = default;
DocumentBuilder::~DocumentBuilder() = default;

DocumentModel& DocumentBuilder::Document() {
  Model();  // raises when there is none
  return *model_;
}

const DocumentModel& DocumentBuilder::Model() const {
  if (!model_) throw Fault(err::ObjectNotSet, QStringLiteral("Документ не создан"));
  return *model_;
}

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

void DocumentBuilder::StartDocument(Steps& at) {
  at(24);
  at(25);
  at(26);
  model_ = std::make_unique<DocumentModel>();
  state_ = State::Started;
  at(27);
}

void DocumentBuilder::PreparePage(const std::function<float()>& fontSize, Steps& at) {
  at(39);
  DocumentModel& model = Document();
  at(40);
  model.SetLeftMarginPoints(CentimetersToPoints(2.5f));
  at(41);
  model.SetRightMarginPoints(CentimetersToPoints(1.0f));
  at(42);
  model.SetJustified(true);
  at(43);
  at(44);
  model.SetFontName(QStringLiteral("Times New Roman"));
  at(45);
  const float size = fontSize();
  if (!(size >= kMinFontPoints && size <= kMaxFontPoints)) {
    throw Fault(err::ValueOutOfRange,
                QStringLiteral("Размер шрифта %1 вне допустимого диапазона 1–1638 пт").arg(SizeText(size)));
  }
  // Sizes are kept in half points.
  model.SetFontHalfPoints(static_cast<int32_t>(std::lround(static_cast<double>(size) * 2.0)));
  // Steps 46–66: bold, italic, underline and its colour, strike-through,
  // outline, emboss, shadow, hidden, capitals, colour, engrave, raised or
  // lowered, spacing, scaling, position, kerning and animation all plain,
  // which is what the model holds for text that is not bold.
  for (int step = 46; step <= 66; ++step) at(step);
  at(67);
}

void DocumentBuilder::AddTable(int32_t rows, int32_t columns, Steps& at) {
  at(68);
  DocumentModel& model = Document();
  if (columns > DocumentModel::kMaxColumns) {
    throw Fault(err::ValueOutOfRange,
                QStringLiteral("Таблица может содержать не более 63 столбцов (запрошено %1)").arg(columns));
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
  if (int64_t{rows} * columns > kMaxCells) {
    throw Fault(err::ValueOutOfRange,
                QStringLiteral("Таблица слишком велика: %1 строк × %2 столбцов").arg(rows).arg(columns));
  }
  model.CreateTable(rows, columns);
  state_ = State::Building;
  // Left, bottom, inside horizontal, right, top, inside vertical: single.
  for (int step = 69; step <= 74; ++step) at(step);
  model.SetBorders(true);
  at(75);
  model.SetRowsCantSplit(true);
  at(76);
  at(77);
  model.SetCellPadding(0.0f, 0.19f);
}

void DocumentBuilder::SetCellText(int32_t row, int32_t column, const QString& text) {
  DocumentModel& model = Table(row, column);
  const int64_t total = model.totalTextLength() - model.text(row, column).size() + text.size();
  if (total > DocumentModel::kMaxTableText) {
    throw Fault(err::ValueOutOfRange, QStringLiteral("Таблица слишком велика: текст её ячеек длиннее 25 000 000 "
                                                     "знаков, такую таблицу не вставить и не сохранить"));
  }
  model.SetText(row, column, text);
}

void DocumentBuilder::SetCellBold(int32_t row, int32_t column) { Table(row, column).SetBold(row, column); }

void DocumentBuilder::SetColumnWidths(int32_t count, double widthCm, Steps& at) {
  for (int32_t i = 1; i <= count; ++i) {
    at(100);
    DocumentModel& model = Table(1, i);
    if (std::isfinite(widthCm) && std::fabs(widthCm) > FLT_MAX) throw Fault(err::Overflow);
    const auto w = static_cast<float>(widthCm);
    const float points = CentimetersToPoints(w);
    if (!(points >= 0.0f && points <= kMaxColumnWidthPt)) {
      throw Fault(err::ValueOutOfRange,
                  QStringLiteral("Ширина столбца %1 см вне допустимого диапазона 0–55,88 см").arg(SizeText(w)));
    }
    model.SetColumnWidthPoints(i, points);
    if (model.cellEdgesTwips().back() > DocumentModel::kMaxTableWidthTwips) {
      throw Fault(err::ValueOutOfRange, QStringLiteral("Ширина таблицы больше 55,88 см"));
    }
  }
}

void DocumentBuilder::CopyDocument(int32_t rows, Clipboard& clipboard, Steps& at) {
  at(102);
  Document().ReleaseSpareRoom();  // the forms about to be made are far larger
  at(103);
  clipboard.SetTable(Payload());
  at(104);
  // The selection moves up `rows` lines; the document does not change.
  static_cast<void>(rows);
}

ClipboardPayload DocumentBuilder::Payload() const {
  ClipboardPayload payload;
  if (!model_) return payload;
  // The forms read the finished model and nothing else: the HTML is made on
  // a thread of its own while this one makes the RTF and the text, which
  // take about as long together. A failure of either side (out of memory)
  // is raised here once both ended.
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
  if (failure) std::rethrow_exception(failure);
  payload.html = html.get();
  return payload;
}

void DocumentBuilder::SaveAsDoc(const QString& path) { SaveAs(path, DocumentFormat::Doc); }

void DocumentBuilder::SaveAs(const QString& path, DocumentFormat format) { FormatInfo(format).save(Document(), path); }

void DocumentBuilder::ShutDown(bool quit, Steps& at) {
  at(2);
  if (state_ == State::Idle || !quit) return;
  at(3);
  at(4);
  at(5);
  model_.reset();
  at(6);
  state_ = State::Idle;
}

}  // namespace tabulon::document
