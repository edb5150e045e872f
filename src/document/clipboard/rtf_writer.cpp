#include "document/kit/ascii_out.h"
#include "document/kit/byte_writer.h"
#include "document/kit/cell_characters.h"
#include "document/kit/table_parts.h"
#include "document/kit/table_rows.h"
#include "document/doc/writer.h"
#include "document/clipboard/writer.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tabulon::document {

namespace {

// Every character takes at most kMostPerCharacter bytes ("\\u-32768\\'3f").
constexpr size_t kMostPerCharacter = 12;

// The upper half of Windows-1251, the code page the document declares
// (\ansicpg1251): the character of each byte 0x80-0xFF (0x98 has none).
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

// A character's byte in Windows-1251 (0 when it has none), looked up in two
// ranges: up to U+04FF (Latin-1 signs, Cyrillic) and U+2000-U+212F
// (dashes, quotes, the numero sign, the euro).
struct Cp1251Bytes {
  static constexpr char16_t kSignsFrom = 0x2000;
  uint8_t low[0x500] = {};
  uint8_t signs[0x130] = {};
  constexpr Cp1251Bytes() {
    for (int b = 0; b < 128; ++b) {
      const char16_t c = kCp1251High[b];
      if (c != 0 && c < 0x500) low[c] = static_cast<uint8_t>(0x80 + b);
      if (c >= kSignsFrom) signs[c - kSignsFrom] = static_cast<uint8_t>(0x80 + b);
    }
  }
  uint8_t operator()(char16_t c) const {
    if (c < 0x500) return low[c];
    if (c >= kSignsFrom && c < kSignsFrom + sizeof signs) return signs[c - kSignsFrom];
    return 0;
  }
};
constexpr Cp1251Bytes kCp1251;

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
      // The Unicode character, then the code page's byte for readers that
      // take only that, a question mark when it has none; always as \'xx:
      // pandoc 2.17 reads a bare fallback byte as one more character to
      // skip and loses the character after it.
      static constexpr char kHex[] = "0123456789abcdef";
      out_.append("\\u");
      AppendInt(out_, static_cast<int16_t>(c));
      const uint8_t b = c >= 0x80 ? kCp1251(c) : 0;
      const uint8_t shown = b != 0 ? b : '?';
      const char fallback[] = {'\\', '\'', kHex[shown >> 4], kHex[shown & 0xF]};
      out_.append(fallback, sizeof fallback);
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
// continues a split one has no top border (the row above draws the line); a
// `header` row repeats at the top of every page.
QByteArray RowDefinition(const DocumentModel& model, bool continuation, bool header = false) {
  QByteArray d = "\\trowd\\trgaph0\\trleft0";
  if (header) d += "\\trhdr";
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

// AbiWord's mark that opens a pasted table: the column widths (in points,
// from the edges) and, as every cell takes the table's borders, the lines.
QByteArray AbiWordTableMark(const DocumentModel& model) {
  QByteArray d = "{\\*\\abitableprops table-column-props:";
  const std::vector<int32_t> edges = model.cellEdgesTwips();
  for (size_t i = 1; i < edges.size(); ++i) {
    AppendPoints(d, (edges[i] - edges[i - 1]) / 20.0, 2);
    d += "pt/";
  }
  for (const char* side : {"left", "right", "top", "bot"}) {
    d += ';';
    d += side;
    d += model.borders() ? "-style:solid;" : "-style:none;";
    d += side;
    d += "-thickness:0.5pt";
  }
  d += '}';
  return d;
}

QByteArray CharacterFormat(const DocumentModel& model) {
  QByteArray f = "\\plain\\f0\\fs";
  AppendInt(f, model.fontHalfPoints());
  return f;
}

}  // namespace

namespace {

class RtfRows final : public RowWriter {
 public:
  RtfRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain, int32_t rowsPerTable, RtfUse use)
      : model_(model), parts_(model, std::clamp(rowsPerTable, 1, kMaxRowsPerTable)), out_(out) {
    const QByteArray chars = CharacterFormat(model);
    const QByteArray align = model.justified() ? "\\qj" : "\\ql";
    if (model.hasTable() && use == RtfUse::Clipboard) {
      tableMark_ = AbiWordTableMark(model);
      for (int32_t column = 0; column < model.columns(); ++column) {
        QByteArray& mark = cellMarks_.emplace_back("{\\*\\abicellprops left-attach:");
        AppendInt(mark, column);
        mark += ";right-attach:";
        AppendInt(mark, column + 1);
        mark += ";top-attach:";
        mostCellMark_ = std::max(mostCellMark_, static_cast<size_t>(mark.size()));
      }
    }
    if (model.hasTable()) {
      const QByteArray paragraph = "\\pard" + chars + "\\intbl" + align + ' ';
      rowStart_ = RowDefinition(model, false) + paragraph;
      continuedStart_ = RowDefinition(model, true) + paragraph;
      if (model.repeatHeader()) headerStart_ = RowDefinition(model, false, true) + paragraph;
      const int64_t cells = int64_t{model.rows()} * model.columns();
      out.reserve(drain ? kWindow
                        : static_cast<qsizetype>(model.rows() * (rowStart_.size() + 8) +
                                                 cells * (12 + MarkBytesPerCell()) + model.totalTextLength() + 1024));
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
    if (!model.caption().isEmpty()) {
      // Left-aligned with every indent 0, in the table's font and size.
      out += "\\pard" + chars + "\\ql\\li0\\ri0\\fi0 ";
      ByteWriter w(out, drain);
      w.Room(static_cast<size_t>(model.caption().size()) * kMostPerCharacter + 8);
      AppendCellText(w, model.caption());
      w.append("\\par\n", 5);
    }
    tail_ = "\\pard" + chars + align + "\\par}";
    w_.emplace(out, drain);
  }

  void Row(const TableRow& row) override {
    static constexpr char kSplit[] = "\\pard\\plain\\f0\\fs2\\v\\par\n";
    ByteWriter& w = *w_;
    if (row.row == 1 && parts_.repeatsHeader()) header_.Keep(row, model_.columns());
    if (parts_.Starts(row.row)) {
      // A hidden 1-pt paragraph ends one table and the next begins, with
      // the header row again when it repeats.
      EndAbiWordTable();
      w.Room(sizeof kSplit);
      w.append(kSplit, sizeof kSplit - 1);
      StartAbiWordTable();
      if (parts_.repeatsHeader()) {
        WriteRow(header_.view(), headerStart_);
        WriteRow(row, rowStart_);
      } else {
        WriteRow(row, continuedStart_);
      }
    } else {
      if (row.row == 1) StartAbiWordTable();
      WriteRow(row, row.row == 1 && parts_.repeatsHeader() ? headerStart_ : rowStart_);
    }
  }

  void Finish() override {
    EndAbiWordTable();
    w_.reset();
    out_ += tail_;
  }

 private:
  static constexpr qsizetype kWindow = qsizetype{1} << 20;
  // After a cell's \cell: the empty group makes AbiWord put in the text it
  // holds back (it does so at a group's end), then the cell ends.
  static constexpr char kAbiWordCellEnd[] = "{}{\\*\\abiendcell}";

  bool abiWordMarks() const { return !cellMarks_.empty(); }
  // At most, with a row number of up to 7 digits twice.
  int64_t MarkBytesPerCell() const {
    return abiWordMarks() ? static_cast<int64_t>(mostCellMark_ + 16 + sizeof kAbiWordCellEnd) : 0;
  }

  // The row numbers of AbiWord's marks count from 0 in each table.
  void StartAbiWordTable() {
    if (!abiWordMarks()) return;
    w_->Room(static_cast<size_t>(tableMark_.size()));
    w_->append(tableMark_);
    tableRow_ = 0;
    tableOpen_ = true;
  }
  void EndAbiWordTable() {
    if (!tableOpen_) return;
    static constexpr char kEnd[] = "{\\*\\abiendtable}";
    w_->Room(sizeof kEnd);
    w_->append(kEnd, sizeof kEnd - 1);
    tableOpen_ = false;
  }

  void WriteRow(const TableRow& row, const QByteArray& start) {
    ByteWriter& w = *w_;
    w.Room(static_cast<size_t>(start.size()));
    w.append(start);
    size_t markRoom = 0;
    if (abiWordMarks()) {
      rowMark_.clear();
      AppendInt(rowMark_, tableRow_);
      rowMark_ += ";bot-attach:";
      AppendInt(rowMark_, tableRow_ + 1);
      rowMark_ += '}';
      ++tableRow_;
      markRoom = mostCellMark_ + static_cast<size_t>(rowMark_.size()) + sizeof kAbiWordCellEnd;
    }
    for (int32_t column = 1; column <= model_.columns(); ++column) {
      const QStringView text = row.text(column);
      w.Room(static_cast<size_t>(text.size()) * kMostPerCharacter + 16 + markRoom);
      if (markRoom) {
        w.append(cellMarks_[static_cast<size_t>(column - 1)]);
        w.append(rowMark_);
      }
      const bool bold = row.isBold(column);
      if (bold) w.append("{\\b ", 4);
      AppendCellText(w, text);
      if (bold) w.append('}');
      w.append("\\cell ", 6);
      if (markRoom) w.append(kAbiWordCellEnd, sizeof kAbiWordCellEnd - 1);
    }
    w.append("\\row\n", 5);
  }

  const DocumentModel& model_;
  const TableParts parts_;
  QByteArray& out_;
  QByteArray rowStart_, continuedStart_, headerStart_, tail_;
  // AbiWord's marks, on the clipboard only: the table's, each column's
  // cell mark up to its row, the row's end of it.
  QByteArray tableMark_, rowMark_;
  std::vector<QByteArray> cellMarks_;
  size_t mostCellMark_ = 0;
  int32_t tableRow_ = 0;
  bool tableOpen_ = false;
  KeptRow header_;
  std::optional<ByteWriter> w_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeRtfRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain, RtfUse use,
                                       int32_t rowsPerTable) {
  return std::make_unique<RtfRows>(model, out, drain, rowsPerTable, use);
}

QByteArray WriteRtf(const DocumentModel& model, int32_t rowsPerTable, RtfUse use) {
  QByteArray out;
  RtfRows rows(model, out, nullptr, rowsPerTable, use);
  WriteRows(model, rows);
  return out;
}

}  // namespace tabulon::document
