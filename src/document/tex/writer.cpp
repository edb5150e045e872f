#include "document/tex/writer.h"

#include "common/utf8.h"
#include "document/kit/ascii_out.h"
#include "document/kit/byte_writer.h"
#include "document/kit/cell_characters.h"

#include <algorithm>
#include <optional>
#include <array>
#include <string>

namespace tabulon::document {

namespace {

// After this many bytes on a line, the next piece that may begin a line goes
// on a new one ("%" ends a line and adds nothing): TeX cannot read a line
// longer than its buffer (200,000 bytes in TeX Live).
constexpr qsizetype kLineBudget = 1000;
// A kern ends a run of this many characters without a blank: XeTeX fails
// (an internal error, a hang or a crash) on a word of about 1,000.
constexpr int kWordBudget = 256;
// The most one UTF-16 unit can grow to: a line break (21 bytes) after a
// word's kern (9), and its share of a line's end.
constexpr size_t kMostPerUnit = 32;
// The rule between the columns: the other formats' single border, 0.5 pt.
constexpr int64_t kRuleTwips = 10;
// Pages with more cells than this do not fit in the main memory pdfTeX and
// XeTeX are built with in TeX Live (10,300 cells passed, 11,400 failed).
constexpr int64_t kDenseCells = 10000;

// The characters a cell may hold as they are, a byte each: printable ASCII
// but TeX's specials, the quotes and the grave accent that T1, T2A and
// fontspec's TeX ligatures curl, the bracket and the star an end of row
// could take for its argument, and the blank (which TeX drops at a line's
// start and merges with the next).
constexpr std::array<bool, 128> kPlain = [] {
  std::array<bool, 128> plain{};
  for (int c = 0x21; c < 0x7F; ++c) plain[size_t(c)] = true;
  for (char c : std::string_view("\\{}$&#%_~^'`\"[*")) plain[size_t(c)] = false;
  return plain;
}();

// A second one of these straight after the first makes a ligature (-- –,
// --- —, << «, >> », ,, „); a kern between them stops it in every engine
// (LuaTeX ligatures across an empty group).
bool Ligates(char16_t c) { return c == u'-' || c == u'<' || c == u'>' || c == u','; }

// The text as it is, a byte a unit: short, plain and with no ligature in it
// (every number the program writes).
bool IsPlainTex(QStringView text) {
  if (text.size() > kWordBudget) return false;
  char16_t previous = 0;
  for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) {
    const char16_t c = *p;
    if (c >= 0x80 || !kPlain[c] || (c == previous && Ligates(c))) return false;
    previous = c;
  }
  return true;
}

// A length given in hundredths of a bp, as TeX reads it: "22", "21.95", "0.2".
template <class Out>
void AppendBp(Out& out, int64_t hundredths) {
  hundredths = std::max<int64_t>(hundredths, 0);
  AppendInt(out, hundredths / 100);
  if (const int64_t rest = hundredths % 100) {
    out.append('.');
    out.append(char('0' + rest / 10));
    if (rest % 10) out.append(char('0' + rest % 10));
  }
  out.append("bp", 2);
}

// The body of the file through a ByteWriter, which keeps where the current
// line began, so that a long row or cell is cut into lines between two
// pieces (never before a blank: TeX drops the blanks a line begins with).
class TexOut {
 public:
  explicit TexOut(ByteWriter& w) : w_(w), lineStart_(w.size()) {}

  // Fixed text with no line break inside but at its end.
  void Raw(const char* s) {
    const size_t n = std::char_traits<char>::length(s);
    w_.Room(n);
    w_.append(s, n);
    if (n > 0 && s[n - 1] == '\n') lineStart_ = w_.size();
  }
  void Line(const QByteArray& s) {
    w_.Room(static_cast<size_t>(s.size()) + 1);
    w_.append(s);
    w_.append('\n');
    lineStart_ = w_.size();
  }
  // Room for a piece of `units` characters and `fixed` more bytes.
  void Room(qsizetype units, size_t fixed) { w_.Room(static_cast<size_t>(units) * kMostPerUnit + fixed + 4); }
  // Ends the line when it is long; before a piece that may begin one.
  void Break() {
    if (w_.size() - lineStart_ > kLineBudget) {
      w_.append("%\n", 2);
      lineStart_ = w_.size();
    }
  }
  void Piece(const char* s, size_t n) {
    Break();
    w_.append(s, n);
  }
  template <size_t N>
  void Piece(const char (&s)[N]) {
    Piece(s, N - 1);
  }

  // A cell's text or the caption, escaped. The blank that begins it, or
  // follows a blank, a tab or a line break, is a control space (TeX would
  // drop or merge it); any other blank stays a blank, which stretches and
  // breaks as a word processor's does.
  void Text(QStringView text) {
    if (IsPlainTex(text)) {
      Break();
      w_.AppendAscii(text);
      return;
    }
    shown_.clear();
    VisitCellText(text, [this](char16_t c) { shown_.push_back(c); });
    bool afterBlank = true;
    int run = 0;  // characters since the last blank
    for (size_t i = 0; i < shown_.size(); ++i) {
      const char16_t c = shown_[i];
      if (c == u' ') {
        if (afterBlank) {
          Piece("\\ ");
        } else {
          w_.append(' ');
        }
        afterBlank = true;
        run = 0;
        continue;
      }
      afterBlank = false;
      if (++run > kWordBudget) {
        Piece("\\kern0pt ");
        run = 1;
      }
      switch (c) {
        case u'\v': Piece("\\leavevmode\\newline{}"); afterBlank = true; continue;
        case u'\t': Piece("\\quad{}"); afterBlank = true; continue;
        // Control words end in "{}", so that no letter or blank after them
        // can join them or be eaten; control symbols need none.
        case u'\\': Piece("\\textbackslash{}"); continue;
        case u'{': Piece("\\{"); continue;
        case u'}': Piece("\\}"); continue;
        case u'$': Piece("\\$"); continue;
        case u'&': Piece("\\&"); continue;
        case u'#': Piece("\\#"); continue;
        case u'%': Piece("\\%"); continue;
        case u'_': Piece("\\_"); continue;
        case u'~': Piece("\\textasciitilde{}"); continue;
        case u'^': Piece("\\textasciicircum{}"); continue;
        case u'\'': Piece("\\textquotesingle{}"); continue;
        case u'`': Piece("\\textasciigrave{}"); continue;
        case u'"': Piece("\\textquotedbl{}"); continue;
        case u'[': Piece("{[}"); continue;
        case u'*': Piece("{*}"); continue;
        case 0x7F: Piece("?"); continue;     // an invalid character to TeX
        case 0xA0: Piece("~"); continue;     // the no-break space
        case 0xAD: Piece("\\-"); continue;   // the optional hyphen: a break where it stands
        case 0x2011: Piece("\\mbox{-}"); continue;  // the non-breaking hyphen, which pdflatex lacks
        case 0xFFFD: Piece("?"); continue;   // LuaTeX stops on it (its own mark of bad input)
        case 0xFFFE:
        case 0xFFFF: Piece("?"); continue;   // no characters
        default: break;
      }
      if (c < 0x80) {
        Break();
        w_.append(static_cast<char>(c));
        if (Ligates(c) && i + 1 < shown_.size() && shown_[i + 1] == c) w_.append("\\kern0pt ", 9);
      } else if (c < 0xA0) {
        Piece("?");  // a C1 control: pdflatex has no definition, the others show nothing
      } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < shown_.size() && shown_[i + 1] >= 0xDC00 &&
                 shown_[i + 1] <= 0xDFFF) {
        Break();
        common::AppendUtf8(w_, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(shown_[i + 1]) - 0xDC00));
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        Piece("?");  // a lone surrogate
      } else {
        Break();
        common::AppendUtf8(w_, c);
      }
    }
  }

 private:
  ByteWriter& w_;
  qsizetype lineStart_;
  std::u16string shown_;
};

// The opening comment: what the file is and what a thesis that takes its
// table needs.
void AppendLegend(QByteArray& out, const DocumentModel& model, int64_t skip, int64_t rule) {
  QByteArray size;
  AppendBp(size, int64_t{model.fontHalfPoints()} * 50);
  size.chop(2);
  size.replace('.', ',');
  out += "% Таблица Tabulon (строк: ";
  AppendInt(out, model.rows());
  out += ", столбцов: ";
  AppendInt(out, model.columns());
  out += ", Times " + size + " пт).\n"
         "% Собирается как есть: pdflatex, xelatex или lualatex, за один прогон.\n"
         "% Чтобы перенести таблицу в диссертацию, скопируйте всё от \\begingroup до \\endgroup;\n"
         "% в преамбуле диссертации нужны \\usepackage{longtable,array} и шрифт Times с кириллицей:\n"
         "%   pdflatex:          \\usepackage[T1,T2A]{fontenc} и, например, \\usepackage{tempora}\n"
         "%   xelatex, lualatex: \\usepackage{fontspec} и \\setmainfont{Times New Roman}\n";
  // The rows a page holds: the text height over a row (a line and a rule).
  const int64_t textHeight =
      int64_t{DocumentModel::kPageHeightTwips - DocumentModel::kTopMarginTwips - DocumentModel::kBottomMarginTwips} * 5;
  const int64_t cells = std::min<int64_t>(textHeight / (skip + rule), model.rows()) * model.columns();
  if (cells > kDenseCells) {
    out += "% На странице до ";
    AppendInt(out, cells);
    out += " ячеек: pdflatex и xelatex не хватит памяти TeX Live\n"
           "% по умолчанию; собирайте lualatex или extra_mem_bot=10000000 pdflatex ФАЙЛ.\n";
  }
}

// Everything up to \begin{document}: the engine's way to Times with
// Cyrillic (pdflatex: Tempora where TeX Live has it, else URW's Times with
// Nimbus Roman CYR for T2A, else Computer Modern for T2A; xelatex and
// lualatex: Times New Roman, else Liberation Serif, else Tempora), the
// page, and the two packages the table needs.
void AppendPreamble(QByteArray& out, const DocumentModel& model) {
  out += "\\documentclass{article}\n"
         "\\usepackage{iftex}\n"
         "\\ifPDFTeX\n"
         "  \\usepackage[utf8]{inputenc}\n"
         "  \\usepackage[T1,T2A]{fontenc}\n"
         "  \\usepackage{textcomp}\n"
         "  \\IfFileExists{t2atempora-tlf.fd}{%\n"
         "    \\renewcommand\\rmdefault{Tempora-TLF}}{%\n"
         "    \\renewcommand\\rmdefault{ptm}%\n"
         "    \\DeclareFontFamily{T2A}{ptm}{}%\n"
         "    \\IfFileExists{t2aftm.fd}{%\n"
         "      \\DeclareFontShape{T2A}{ptm}{m}{n}{<->ssub*ftm/m/n}{}%\n"
         "      \\DeclareFontShape{T2A}{ptm}{b}{n}{<->ssub*ftm/b/n}{}}{%\n"
         "      \\DeclareFontShape{T2A}{ptm}{m}{n}{<->ssub*cmr/m/n}{}%\n"
         "      \\DeclareFontShape{T2A}{ptm}{b}{n}{<->ssub*cmr/bx/n}{}}%\n"
         "    \\DeclareFontShape{T2A}{ptm}{bx}{n}{<->ssub*ptm/b/n}{}}\n"
         // The letters only T1 has come from T1, and a character LaTeX has
         // no definition for shows as a boxed "?" instead of stopping the run.
         "  \\def\\do#1{\\DeclareTextSymbolDefault{#1}{T1}}\n"
         "  \\do\\AE\\do\\DH\\do\\DJ\\do\\IJ\\do\\L\\do\\NG\\do\\O\\do\\OE\\do\\SS\\do\\TH\\do\\ae\\do\\dh\\do\\dj\n"
         "  \\do\\ij\\do\\l\\do\\ng\\do\\o\\do\\oe\\do\\ss\\do\\th\\do\\guilsinglleft\\do\\guilsinglright\n"
         "  \\do\\quotesinglbase\\do\\textexclamdown\\do\\textquestiondown\\do\\textsterling\n"
         "  \\makeatletter\n"
         "  \\def\\UTFviii@undefined@err#1{\\fbox{?}}\n"
         "  \\makeatother\n"
         "\\else\n"
         "  \\usepackage{fontspec}\n"
         "  \\IfFontExistsTF{Times New Roman}{\\setmainfont{Times New Roman}}{%\n"
         "    \\IfFontExistsTF{Liberation Serif}{\\setmainfont{Liberation Serif}}{%\n"
         "      \\IfFontExistsTF{Tempora-Regular.otf}{\\setmainfont{Tempora}[\n"
         "        Extension=.otf, UprightFont=*-Regular, BoldFont=*-Bold,\n"
         "        ItalicFont=*-Italic, BoldItalicFont=*-BoldItalic]}{}}}\n"
         "\\fi\n";
  // The margins as the other formats write them, in whole twips.
  out += "\\usepackage[a4paper,left=";
  AppendBp(out, int64_t{model.leftMarginTwips()} * 5);
  out += ",right=";
  AppendBp(out, int64_t{model.rightMarginTwips()} * 5);
  out += ",top=";
  AppendBp(out, int64_t{DocumentModel::kTopMarginTwips} * 5);
  out += ",bottom=";
  AppendBp(out, int64_t{DocumentModel::kBottomMarginTwips} * 5);
  out += "]{geometry}\n"
         "\\usepackage{longtable,array}\n"
         "\\pagestyle{empty}\n"
         "\\begin{document}\n";
}

// The column layout of the longtable: per column its rule, its left padding, a p{}
// column of the text width and its right padding, and the closing rule, so
// that each column takes exactly its twips.
QByteArray ColumnLayout(const DocumentModel& model, int64_t rule) {
  const std::vector<int32_t> edges = model.cellEdgesTwips();
  const int64_t left = int64_t{model.leftPaddingTwips()} * 5;
  const int64_t right = int64_t{model.rightPaddingTwips()} * 5;
  const char* bar = model.borders() ? "|" : "";
  QByteArray layout = "\\begin{longtable}{";
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    layout += bar;
    if (left > 0) {
      layout += "@{\\hspace{";
      AppendBp(layout, left);
      layout += "}}";
    } else {
      layout += "@{}";
    }
    // Justified, as the p column is by itself; left-aligned otherwise.
    if (!model.justified()) layout += ">{\\raggedright\\arraybackslash}";
    layout += "p{";
    AppendBp(layout, int64_t{edges[i + 1] - edges[i]} * 5 - rule - left - right);
    layout += "}";
    if (right > 0) {
      layout += "@{\\hspace{";
      AppendBp(layout, right);
      layout += "}}";
    } else {
      layout += "@{}";
    }
  }
  layout += bar;
  layout += "}";
  return layout;
}

class TexRows final : public RowWriter {
 public:
  TexRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain)
      : model_(model),
        rule_(model.borders() ? kRuleTwips * 5 : 0),
        ruled_(QByteArray(model.borders() ? "\\hline" : "") + '\n') {
    const int64_t size = int64_t{model.fontHalfPoints()} * 50;          // hundredths of a bp
    const int64_t skip = (int64_t{model.fontHalfPoints()} * 115 + 1) / 2;  // 1.15 × size, Times's single line
    const int64_t cells = int64_t{model.rows()} * model.columns();
    out.reserve(drain ? kWindow
                      : static_cast<qsizetype>(model.totalTextLength() + cells * 2 + int64_t{model.rows()} * 24 + 8192));
    AppendLegend(out, model, skip, rule_);
    AppendPreamble(out, model);
    w_.emplace(out, drain);
    t_.emplace(*w_);
    TexOut& t = *t_;
    t.Raw("\\begingroup\n");
    QByteArray font = "\\fontsize{";
    AppendBp(font, size);
    font += "}{";
    AppendBp(font, skip);
    font += "}\\selectfont";
    t.Line(font);
    QByteArray rules = "\\setlength\\arrayrulewidth{";
    AppendBp(rules, kRuleTwips * 5);
    rules += "}\\renewcommand\\arraystretch{1}%";
    t.Line(rules);
    // The table from the left margin, the room on the right free to shrink
    // by a rule for the widths that fill the text width exactly; nothing
    // above or below it, a page's first line at the top margin, no wider
    // blank after a full stop, and the table built 20 rows at a time.
    t.Raw("\\setlength\\LTleft{0pt}\\setlength\\LTright{0pt plus 1fill minus 1fill}%\n"
          "\\setlength\\LTpre{0pt}\\setlength\\LTpost{0pt}\\setlength\\topskip{0pt}\\frenchspacing\n"
          "\\setcounter{LTchunksize}{20}%\n");
    if (!model.caption().isEmpty()) {
      // A plain left-aligned paragraph; the strut keeps the line's depth
      // above the table's first rule.
      t.Room(model.caption().size(), 64);
      t.Piece("{\\raggedright\\noindent ");
      t.Text(model.caption());
      t.Piece("\\strut\\par}");
      t.Raw("\n");
    }
    if (model.hasTable()) t.Line(ColumnLayout(model, rule_));
  }

  void Row(const TableRow& row) override {
    TexOut& t = *t_;
    // A row ends in its rule; without borders in the line's end alone (an
    // empty line would be a paragraph inside the table).
    if (row.row > 1) {
      WriteRow(row, ruled_.constData());
      return;
    }
    if (model_.borders()) t.Raw(ruled_.constData());
    WriteRow(row, ruled_.constData());
    if (model_.repeatHeader()) {
      // The head of every later page: its top rule, the header row, and
      // no rule under it, for the rule that ends a page is copied to
      // begin the next one, under the head.
      t.Raw("\\endfirsthead\n");
      if (model_.borders()) t.Raw(ruled_.constData());
      WriteRow(row, "\n");
      t.Raw("\\endhead\n");
    }
  }

  void Finish() override {
    TexOut& t = *t_;
    if (model_.hasTable()) t.Raw("\\end{longtable}\n");
    t.Raw("\\endgroup\n\\end{document}\n");
    t_.reset();
    w_.reset();
  }

 private:
  static constexpr qsizetype kWindow = qsizetype{1} << 20;

  void WriteRow(const TableRow& row, const char* end) {
    TexOut& t = *t_;
    for (int32_t c = 1; c <= model_.columns(); ++c) {
      const QStringView text = row.text(c);
      t.Room(text.size(), 16);
      if (c > 1) t.Piece("&");
      if (text.isEmpty()) continue;
      const bool bold = row.isBold(c);
      if (bold) t.Piece("\\textbf{");
      t.Text(text);
      if (bold) t.Piece("}");
    }
    t.Room(0, 16);
    t.Piece("\\\\");
    t.Raw(end);
  }

  const DocumentModel& model_;
  const int64_t rule_;
  const QByteArray ruled_;
  std::optional<ByteWriter> w_;
  std::optional<TexOut> t_;
};

}  // namespace

std::unique_ptr<RowWriter> MakeTexRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain) {
  return std::make_unique<TexRows>(model, out, drain);
}

QByteArray WriteTex(const DocumentModel& model) {
  return WriteAllRows<TexRows>(model);
}

}  // namespace tabulon::document
