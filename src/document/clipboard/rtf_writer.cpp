#include "document/kit/ascii_out.h"
#include "document/kit/byte_writer.h"
#include "document/kit/cell_characters.h"
#include "document/doc/writer.h"
#include "document/clipboard/writer.h"

#include <algorithm>

namespace tabulon::document {

namespace {

// Every character takes at most kMostPerCharacter bytes ("\\u-32768?").
constexpr size_t kMostPerCharacter = 9;

class RtfText {
 public:
  explicit RtfText(ByteWriter& out) : out_(out) {}
  void operator()(char16_t c) {
    if (c >= 0x20 && c < 0x80) {
      if (c == u'\\' || c == u'{' || c == u'}') out_.append('\\');
      out_.append(static_cast<char>(c));
    } else if (c == u'\t') {
      out_.append("\\tab ");
    } else if (c == u'\v') {
      out_.append("\\line ");
    } else {
      out_.append("\\u");
      AppendInt(out_, static_cast<int16_t>(c));
      out_.append('?');
    }
  }

 private:
  ByteWriter& out_;
};

void AppendCellText(ByteWriter& out, QStringView text) {
  RtfText put(out);
  if (IsPlainCellText(text)) {
    // Printable ASCII but the three RTF specials goes straight in.
    const char16_t* p = text.utf16();
    const char16_t* const e = p + text.size();
    while (p < e) {
      char* o = out.cursor();
      for (; p < e; ++p) {
        const char16_t c = *p;
        if (c >= 0x80 || c == u'\\' || c == u'{' || c == u'}') break;
        *o++ = static_cast<char>(c);
      }
      out.set_cursor(o);
      if (p < e) put(*p++);
    }
  } else {
    VisitCellText(text, put);
  }
}

// The row definition, the same for every row; the first row of a table that
// continues a split one has no top border (the row above draws the line).
QByteArray RowDefinition(const DocumentModel& model, bool continuation) {
  QByteArray d = "\\trowd\\trgaph0\\trleft0";
  if (model.rowsCantSplit()) d += "\\trkeep";
  d += "\\trpaddl";
  AppendInt(d, model.leftPaddingTwips());
  d += "\\trpaddr";
  AppendInt(d, model.rightPaddingTwips());
  d += "\\trpaddfl3\\trpaddfr3\\trpaddt0\\trpaddb0\\trpaddft3\\trpaddfb3";
  const char* single = "\\brdrs\\brdrw10";
  if (model.borders()) {
    for (const char* side : {"t", "l", "b", "r", "h", "v"}) {
      if (continuation && *side == 't') continue;
      d += "\\trbrdr";
      d += side;
      d += single;
    }
  }
  const std::vector<int32_t> edges = model.cellEdgesTwips();
  d += "\\trftsWidth3\\trwWidth";
  AppendInt(d, edges.back());
  for (size_t i = 1; i < edges.size(); ++i) {
    if (model.borders()) {
      for (const char* side : {"t", "l", "b", "r"}) {
        if (continuation && *side == 't') continue;
        d += "\\clbrdr";
        d += side;
        d += single;
      }
    }
    d += "\\cellx";
    AppendInt(d, edges[i]);
  }
  return d;
}

QByteArray CharacterFormat(const DocumentModel& model) {
  QByteArray f = "\\plain\\f0\\fs";
  AppendInt(f, model.fontHalfPoints());
  return f;
}

}  // namespace

QByteArray WriteRtf(const DocumentModel& model, int32_t rowsPerTable) {
  rowsPerTable = std::clamp(rowsPerTable, 1, kMaxRowsPerTable);
  QByteArray out;
  const QByteArray chars = CharacterFormat(model);
  const QByteArray align = model.justified() ? "\\qj" : "\\ql";
  QByteArray rowStart;
  QByteArray continuedStart;
  if (model.hasTable()) {
    const QByteArray paragraph = "\\pard" + chars + "\\intbl" + align + ' ';
    rowStart = RowDefinition(model, false) + paragraph;
    continuedStart = RowDefinition(model, true) + paragraph;
    const int64_t cells = int64_t{model.rows()} * model.columns();
    out.reserve(static_cast<qsizetype>(model.rows() * (rowStart.size() + 8) + cells * 12 +
                                       model.totalTextLength() + 1024));
  }
  out += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset204\\fprq2 ";
  out += model.fontName().toUtf8();
  out += ";}}\n\\paperw";
  AppendInt(out, DocumentModel::kPageWidthTwips);
  out += "\\paperh";
  AppendInt(out, DocumentModel::kPageHeightTwips);
  out += "\\margl";
  AppendInt(out, model.leftMarginTwips());
  out += "\\margr";
  AppendInt(out, model.rightMarginTwips());
  out += "\\margt";
  AppendInt(out, DocumentModel::kTopMarginTwips);
  out += "\\margb";
  AppendInt(out, DocumentModel::kBottomMarginTwips);
  out += "\\deflang1049\\widowctrl\n";
  {
    ByteWriter w(out);
    static constexpr char kSplit[] = "\\pard\\plain\\f0\\fs2\\v\\par\n";
    for (int32_t row = 1; row <= model.rows(); ++row) {
      w.Room(sizeof kSplit + static_cast<size_t>(std::max(rowStart.size(), continuedStart.size())) + 8);
      if (row > 1 && (row - 1) % rowsPerTable == 0) {
        // A hidden 1-pt paragraph ends one table and the next begins.
        w.append(kSplit, sizeof kSplit - 1);
        w.append(continuedStart);
      } else {
        w.append(rowStart);
      }
      for (int32_t column = 1; column <= model.columns(); ++column) {
        const QStringView text = model.text(row, column);
        w.Room(static_cast<size_t>(text.size()) * kMostPerCharacter + 16);
        const bool bold = model.bold(row, column);
        if (bold) w.append("{\\b ", 4);
        AppendCellText(w, text);
        if (bold) w.append('}');
        w.append("\\cell ", 6);
      }
      w.append("\\row\n", 5);
    }
  }
  out += "\\pard" + chars + align + "\\par}";
  return out;
}

}  // namespace tabulon::document
