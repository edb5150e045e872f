/*
 * Turns a table into tab-separated text, either as one QString or row by row as UTF-8 through a
 * ByteWriter. Both routes build cells with the same quoting helper and end each row with a
 * newline. The row writer puts out the caption on construction, then takes the rows in the order
 * they come, and Finish closes it.
 */
#include "document/clipboard/writer.h"

#include <optional>

namespace tabulon::document {

namespace {

// A quotation mark further in does not count: a"b goes out unchanged, while "a" becomes """a""".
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

// The text of a line in UTF-8: byte for byte when it is ASCII (every value
// and label), else as QString converts it.
void AppendLine(ByteWriter& w, QStringView line) {
  const char16_t* p = line.utf16();
  const char16_t* const e = p + line.size();
  bool ascii = true;
  for (const char16_t* q = p; q < e; ++q) ascii &= *q < 0x80;
  if (ascii) {
    // One byte per character is enough here because the line is all ASCII; the other branch must
    // convert first to know its size.
    w.Room(static_cast<size_t>(line.size()));
    w.AppendAscii(line);
    return;
  }
  const QByteArray bytes = line.toUtf8();
  w.Room(static_cast<size_t>(bytes.size()));
  w.append(bytes);
}

class TextRows final : public RowWriter {
 public:
  TextRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain) : model_(model) {
    // With a drain only the window is reserved. Otherwise each cell adds one separator: a row of 3
    // columns has 2 tabs and 1 newline. Added quotes and multi-byte characters are not counted, so
    // this is an estimate.
    out.reserve(drain ? kWindow
                      : static_cast<qsizetype>(model.totalTextLength() + int64_t{model.rows()} * model.columns() +
                                               model.caption().size() + 16));
    w_.emplace(out, drain);
    if (!model.caption().isEmpty()) {
      AppendCell(line_, model.caption());
      line_ += u'\n';
      AppendLine(*w_, line_);
    }
  }

  void Row(const TableRow& row) override {
    // The line is reused for every row, so its text must be emptied first.
    line_.resize(0);
    for (int32_t column = 1; column <= model_.columns(); ++column) {
      if (column > 1) line_ += u'\t';
      AppendCell(line_, row.text(column));
    }
    line_ += u'\n';
    AppendLine(*w_, line_);
  }

  // Destroys the ByteWriter, which Row dereferences, so no row may follow.
  void Finish() override { w_.reset(); }

 private:
  static constexpr qsizetype kWindow = qsizetype{1} << 20;

  const DocumentModel& model_;
  QString line_;
  std::optional<ByteWriter> w_;
};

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

std::unique_ptr<RowWriter> MakeTextRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain) {
  return std::make_unique<TextRows>(model, out, drain);
}

QByteArray WriteTextBytes(const DocumentModel& model) {
  return WriteAllRows<TextRows>(model);
}

}  // namespace tabulon::document
