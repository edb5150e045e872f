#include "document/clipboard/writer.h"

namespace tabulon::document {

namespace {

bool NeedsQuotes(QStringView text) {
  if (text.startsWith(u'"')) return true;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == u'\r') return true;
  }
  return false;
}

void AppendCell(QString& out, QStringView text) {
  if (NeedsQuotes(text)) {
    out += u'"';
    for (QChar c : text) {
      if (c == u'"') out += u'"';
      out += c;
    }
    out += u'"';
  } else {
    out += text;
  }
}

}  // namespace

QString WriteText(const DocumentModel& model) {
  QString out;
  out.reserve(static_cast<qsizetype>(model.totalTextLength() + int64_t{model.rows()} * model.columns() +
                                     model.caption().size() + 16));
  if (!model.caption().isEmpty()) {
    AppendCell(out, model.caption());
    out += u'\n';
  }
  for (int32_t row = 1; row <= model.rows(); ++row) {
    for (int32_t column = 1; column <= model.columns(); ++column) {
      if (column > 1) out += u'\t';
      AppendCell(out, model.text(row, column));
    }
    out += u'\n';
  }
  return out;
}

}  // namespace tabulon::document
