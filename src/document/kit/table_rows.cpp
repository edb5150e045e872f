#include "document/kit/table_rows.h"

namespace tabulon::document {

void WriteRows(const DocumentModel& model, RowWriter& writer) {
  if (model.hasTable()) {
    const auto columns = static_cast<size_t>(model.columns());
    std::vector<QStringView> texts(columns);
    std::vector<uint8_t> bold(columns);
    for (int32_t row = 1; row <= model.rows(); ++row) {
      for (int32_t c = 1; c <= model.columns(); ++c) {
        texts[static_cast<size_t>(c - 1)] = model.text(row, c);
        bold[static_cast<size_t>(c - 1)] = model.bold(row, c) ? 1 : 0;
      }
      writer.Row({row, texts.data(), bold.data()});
    }
  }
  writer.Finish();
}

void KeptRow::Keep(const TableRow& row, int32_t columns) {
  row_ = row.row;
  text_.clear();
  std::vector<size_t> ends;
  for (int32_t c = 1; c <= columns; ++c) {
    const QStringView t = row.text(c);
    text_.append(t.utf16(), static_cast<size_t>(t.size()));
    ends.push_back(text_.size());
  }
  views_.clear();
  size_t at = 0;
  for (size_t end : ends) {
    views_.emplace_back(text_.data() + at, static_cast<qsizetype>(end - at));
    at = end;
  }
  bold_.assign(row.bold, row.bold + columns);
}

}  // namespace tabulon::document
