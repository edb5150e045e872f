#include "common/utf8.h"
#include "document/kit/ascii_out.h"
#include "document/kit/byte_writer.h"
#include "document/kit/cell_characters.h"
#include "document/clipboard/writer.h"

#include <algorithm>
#include <optional>
#include <cmath>

namespace tabulon::document {

using common::AppendUtf8;

namespace {

// A cell text as HTML. HTML collapses white space: a blank at the start or
// the end of a line, or one after another, would be lost (the header " 1"
// would show as "1", a cell of one blank as empty), so such blanks are
// written as no-break spaces, which every browser and LibreOffice keep. A
// single blank between two other characters stays a plain space, where a
// long text may still wrap.
// Every code unit takes at most kMostPerUnit bytes (a pending blank's
// "&nbsp;" and "&quot;"), and the end of a cell 6 more.
constexpr size_t kMostPerUnit = 12;

class HtmlText {
 public:
  explicit HtmlText(ByteWriter& out) : out_(out) {}
  void operator()(char16_t c) {
    if (pendingHigh_) {
      const char16_t high = pendingHigh_;
      pendingHigh_ = 0;
      if (c >= 0xDC00 && c <= 0xDFFF) {
        Utf8(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(c) - 0xDC00));
        return;
      }
      Utf8(0xFFFD);
    }
    if (c == u' ') {
      Blank();
      return;
    }
    if (pendingBlank_) {
      // A blank in front of a tab or a line break would be collapsed too.
      out_.append(c == u'\t' || c == u'\v' ? kNoBreakSpace : " ");
      pendingBlank_ = false;
    }
    afterWhiteSpace_ = c == u'\t' || c == u'\v';
    if (c < 0x80) {
      switch (c) {
        case u'&': out_.append("&amp;"); break;
        case u'<': out_.append("&lt;"); break;
        case u'>': out_.append("&gt;"); break;
        case u'"': out_.append("&quot;"); break;
        case u'\v': out_.append("<br>"); break;
        default: out_.append(static_cast<char>(c)); break;
      }
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      pendingHigh_ = c;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      Utf8(0xFFFD);  // a lone low surrogate
    } else {
      Utf8(c);
    }
  }
  void finish() {
    if (pendingHigh_) Utf8(0xFFFD);
    pendingHigh_ = 0;
    if (pendingBlank_) out_.append(kNoBreakSpace);  // the end of the cell
    pendingBlank_ = false;
  }

 private:
  static constexpr char kNoBreakSpace[] = "&nbsp;";

  // A blank: kept plain only when what follows turns out to be neither
  // another blank nor the end of the line.
  void Blank() {
    if (pendingBlank_) {
      out_.append(kNoBreakSpace);
      pendingBlank_ = false;
      afterWhiteSpace_ = false;
    }
    if (afterWhiteSpace_) {
      out_.append(kNoBreakSpace);
      afterWhiteSpace_ = false;
    } else {
      pendingBlank_ = true;
    }
  }

  void Utf8(char32_t u) { AppendUtf8(out_, u); }

  ByteWriter& out_;
  char16_t pendingHigh_ = 0;
  bool pendingBlank_ = false;
  // At the start of the cell or of a line, or after a tab: a blank here
  // would be collapsed.
  bool afterWhiteSpace_ = true;
};

// Whether every unit is printable ASCII that HTML takes as it is: no blank
// (the no-break rule), no markup character.
bool IsPlainHtml(QStringView text) {
  for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) {
    const char16_t c = *p;
    if (c <= 0x20 || c >= 0x7F || c == u'&' || c == u'<' || c == u'>' || c == u'"') return false;
  }
  return true;
}

void AppendCellText(ByteWriter& out, QStringView text) {
  if (IsPlainHtml(text)) {  // the usual value: digits and a point
    char* o = out.cursor();
    for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) *o++ = static_cast<char>(*p);
    out.set_cursor(o);
    return;
  }
  HtmlText put(out);
  if (IsPlainCellText(text)) {
    for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) put(*p);
  } else {
    VisitCellText(text, put);
  }
  put.finish();
}

// The inline font of every cell and of the paragraphs around the table, with
// their alignment.
QByteArray FontStyle(const DocumentModel& model, bool justified) {
  QByteArray s = "font-family:'";
  s += model.fontName().toUtf8();
  s += "';font-size:";
  AppendPoints(s, model.fontHalfPoints() / 2.0, 1);
  s += "pt;text-align:";
  s += justified ? "justify" : "left";
  return s;
}

}  // namespace

namespace {

class HtmlRows final : public RowWriter {
 public:
  HtmlRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain)
      : model_(model), out_(out), font_(FontStyle(model, model.justified())) {
    if (drain) out.reserve(kWindow);
    // The cells' font also as a style sheet rule: LibreOffice's HTML import
    // starts a cell's inline character formatting only after the no-break
    // spaces at its start, and takes this rule as the cells' paragraph style,
    // so that those blanks keep the table's font and size there too.
    out += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title></title><style>td{" + font_ +
           "}</style></head><body>\n";
    if (!model.caption().isEmpty()) {
      // Left-aligned with no indent whatever the page's style sheet says, in
      // the table's font and size.
      out += "<p style=\"margin:0;text-indent:0;" + FontStyle(model, false) + "\">";
      ByteWriter w(out, drain);
      w.Room(static_cast<size_t>(model.caption().size()) * kMostPerUnit + 16);
      AppendCellText(w, model.caption());
      w.append("</p>\n", 5);
    }
    if (model.hasTable()) {
      const std::vector<double> widths = model.columnWidthsTwips();
      const std::vector<int32_t> edges = model.cellEdgesTwips();
      // Per column: the <col> and the opening tags of its cells.
      open_.resize(widths.size());
      openBold_.resize(widths.size());
      QByteArray cols = "<colgroup>";
      const QByteArray border = model.borders() ? "border:1px solid #000;" : "";
      for (size_t i = 0; i < widths.size(); ++i) {
        QByteArray pt;
        AppendPoints(pt, widths[i] / 20.0, 2);
        cols += "<col width=\"";
        AppendInt(cols, std::lround(widths[i] / 15.0));  // pixels at 96 dpi
        cols += "\" style=\"width:" + pt + "pt\">";
        // The cell padding (0 left, 0.19 pt right) is the table's cellpadding
        // of 0: a fraction of a pixel is not worth 20 bytes in every cell.
        QByteArray td = "<td style=\"width:" + pt + "pt;" + border + font_ + "\">";
        open_[i] = td;
        openBold_[i] = td + "<b>";
      }
      cols += "</colgroup>\n";
      const int64_t cells = int64_t{model.rows()} * model.columns();
      if (!drain)
        out.reserve(static_cast<qsizetype>(cells * (open_[0].size() + 12) + model.totalTextLength() * 2 +
                                           int64_t{model.rows()} * 12 + 4096));
      out += "<table border=\"";
      out += model.borders() ? "1" : "0";
      out += "\" cellspacing=\"0\" cellpadding=\"0\" style=\"border-collapse:collapse;table-layout:fixed;";
      out += border;
      out += "width:";
      AppendPoints(out, edges.back() / 20.0, 2);
      out += "pt;" + font_ + "\">\n" + cols;
      for (const QByteArray& tag : openBold_) longestOpen_ = std::max(longestOpen_, tag.size());
      w_.emplace(out, drain);
    }
  }

  void Row(const TableRow& row) override {
    ByteWriter& w = *w_;
    // A repeated header row is the table's head, which browsers print at
    // the top of every page the table goes on to.
    const bool head = model_.repeatHeader();
    w.Room(16);
    if (head && row.row == 1) w.append("<thead>", 7);
    if (head && row.row == 2) w.append("<tbody>", 7);
    w.append("<tr>", 4);
    for (int32_t column = 1; column <= model_.columns(); ++column) {
      const QStringView text = row.text(column);
      w.Room(static_cast<size_t>(longestOpen_) + static_cast<size_t>(text.size()) * kMostPerUnit + 16);
      const bool bold = row.isBold(column);
      w.append(bold ? openBold_[static_cast<size_t>(column - 1)] : open_[static_cast<size_t>(column - 1)]);
      AppendCellText(w, text);
      if (bold) {
        w.append("</b></td>", 9);
      } else {
        w.append("</td>", 5);
      }
    }
    w.Room(16);
    w.append("</tr>", 5);
    if (head && row.row == 1) w.append("</thead>", 8);
    if (head && row.row > 1 && row.row == model_.rows()) w.append("</tbody>", 8);
    w.append('\n');
  }

  void Finish() override {
    if (w_) {
      w_.reset();
      out_ += "</table>\n";
    }
    out_ += "<p style=\"margin:0;" + font_ + "\"></p>\n</body></html>\n";
  }

 private:
  static constexpr qsizetype kWindow = qsizetype{1} << 20;

  const DocumentModel& model_;
  QByteArray& out_;
  const QByteArray font_;
  std::vector<QByteArray> open_, openBold_;
  qsizetype longestOpen_ = 0;
  std::optional<ByteWriter> w_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeHtmlRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain) {
  return std::make_unique<HtmlRows>(model, out, drain);
}

QByteArray WriteHtml(const DocumentModel& model) {
  return WriteAllRows<HtmlRows>(model);
}

}  // namespace tabulon::document
