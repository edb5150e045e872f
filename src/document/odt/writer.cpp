#include "document/odt/writer.h"

#include "document/kit/ascii_out.h"
#include "document/kit/atomic_save.h"
#include "document/kit/byte_writer.h"
#include "document/kit/cell_characters.h"
#include "document/kit/table_parts.h"
#include "document/kit/table_rows.h"
#include "document/kit/xml_pieces.h"
#include "document/kit/xml_text.h"
#include "document/kit/zip_writer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tabulon::document {

namespace {

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr char kMimeType[] = "application/vnd.oasis.opendocument.text";
constexpr char kNamespaces[] =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " office:version=\"1.3\"";

// The most one UTF-16 unit of a cell text can grow to in content.xml (a
// line break, <text:line-break/>).
constexpr uint64_t kMaxBytesPerUnit = 24;

// Lengths are written in points, which hold whole twips exactly (two
// decimals at most).
void AppendTwipsAsPoints(QByteArray& out, int64_t twips) {
  AppendPoints(out, static_cast<double>(twips) / 20.0, 2);
  out += "pt";
}

QByteArray Manifest() {
  QByteArray x = kXmlDeclaration;
  x += "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
       "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"";
  x += kMimeType;
  x += "\"/><manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
       "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
       "</manifest:manifest>";
  return x;
}

// The font, its size and the alignment are the defaults of every paragraph
// and of the Standard style, so that the cells need no style of their own
// beyond bold. The master page must be called Standard: LibreOffice applies
// no other one by default and would lose the page geometry.
// The document's paragraph format and its character format (font and size),
// as the style properties that carry them: the defaults of styles.xml, the
// paragraph styles of a package for the clipboard.
QByteArray FontFaceDecls(const DocumentModel& model) {
  QByteArray font;
  AppendXml(font, model.fontName(), true);
  return "<office:font-face-decls><style:font-face style:name=\"" + font + "\" svg:font-family=\"&apos;" + font +
         "&apos;\"/></office:font-face-decls>";
}

QByteArray ParagraphProperties(const DocumentModel& model) {
  const QByteArray align = model.justified() ? "justify" : "start";
  return "<style:paragraph-properties fo:margin-top=\"0pt\" fo:margin-bottom=\"0pt\" fo:text-align=\"" + align + "\"/>";
}

// `more`: further attributes of the element (bold).
QByteArray TextProperties(const DocumentModel& model, const QByteArray& more = {}) {
  QByteArray font;
  AppendXml(font, model.fontName(), true);
  QByteArray size;
  AppendPoints(size, model.fontHalfPoints() / 2.0, 1);
  size += "pt";
  return "<style:text-properties style:font-name=\"" + font + "\" fo:font-size=\"" + size +
         "\" style:font-name-asian=\"" + font + "\" style:font-size-asian=\"" + size + "\" style:font-name-complex=\"" +
         font + "\" style:font-size-complex=\"" + size + "\"" + more + "/>";
}

constexpr char kBoldProperties[] =
    " fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"";

QByteArray Styles(const DocumentModel& model) {
  QByteArray x = kXmlDeclaration;
  x += "<office:document-styles";
  x += kNamespaces;
  x += ">" + FontFaceDecls(model) + "<office:styles><style:default-style style:family=\"paragraph\">" +
       ParagraphProperties(model) + TextProperties(model) +
       "</style:default-style><style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\">" +
       ParagraphProperties(model) + "</style:style></office:styles>"
       "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"";
  AppendTwipsAsPoints(x, DocumentModel::kPageWidthTwips);
  x += "\" fo:page-height=\"";
  AppendTwipsAsPoints(x, DocumentModel::kPageHeightTwips);
  x += "\" style:print-orientation=\"portrait\" fo:margin-top=\"";
  AppendTwipsAsPoints(x, DocumentModel::kTopMarginTwips);
  x += "\" fo:margin-bottom=\"";
  AppendTwipsAsPoints(x, DocumentModel::kBottomMarginTwips);
  x += "\" fo:margin-left=\"";
  AppendTwipsAsPoints(x, model.leftMarginTwips());
  x += "\" fo:margin-right=\"";
  AppendTwipsAsPoints(x, model.rightMarginTwips());
  x += "\"/></style:page-layout></office:automatic-styles><office:master-styles>"
       "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles>"
       "</office:document-styles>";
  return x;
}

// content.xml, made a piece at a time. One table style, one column style per
// distinct column width (the widths are the differences of the model's cell
// edges, so they sum to the table width as in the .doc), one row style and
// the cell style, named on every cell as LibreOffice writes it (AbiWord
// takes a cell's borders only from there, not from the columns' default
// cell style, which stays for the others); bold is a paragraph style.
class ContentXml {
 public:
  ContentXml(const DocumentModel& model, int32_t rowsPerTable, OdtUse use)
      : model_(model), parts_(model, rowsPerTable), clipboard_(use == OdtUse::Clipboard) {
    QByteArray head_ = kXmlDeclaration;
    head_ += "<office:document-content";
    head_ += kNamespaces;
    head_ += ">";
    if (clipboard_) head_ += FontFaceDecls(model);
    head_ += "<office:automatic-styles>";
    if (model.hasTable()) {
      const std::vector<int32_t> edges = model.cellEdgesTwips();
      head_ += "<style:style style:name=\"T\" style:family=\"table\"><style:table-properties style:width=\"";
      AppendTwipsAsPoints(head_, edges.back());
      head_ += "\" table:align=\"left\" fo:margin-left=\"0pt\"/></style:style>";
      std::map<int32_t, int> styleOf;  // column width → number of its style
      std::vector<int> columnStyle;
      for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t width = edges[i + 1] - edges[i];
        auto [at, added] = styleOf.emplace(width, static_cast<int>(styleOf.size()) + 1);
        if (added) {
          head_ += "<style:style style:name=\"K";
          AppendInt(head_, at->second);
          head_ += "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"";
          AppendTwipsAsPoints(head_, width);
          head_ += "\"/></style:style>";
        }
        columnStyle.push_back(at->second);
      }
      head_ += "<style:style style:name=\"R\" style:family=\"table-row\"><style:table-row-properties fo:keep-together=\"";
      head_ += model.rowsCantSplit() ? "always" : "auto";
      head_ += "\"/></style:style>";
      const QByteArray line = model.borders() ? "0.5pt solid #000000" : "none";
      QByteArray padding = " fo:padding-top=\"0pt\" fo:padding-bottom=\"0pt\" fo:padding-left=\"";
      AppendTwipsAsPoints(padding, model.leftPaddingTwips());
      padding += "\" fo:padding-right=\"";
      AppendTwipsAsPoints(padding, model.rightPaddingTwips());
      padding += "\"";
      head_ += "<style:style style:name=\"C\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"" +
               line + "\"" + padding + "/></style:style>";
      // The first row of a continuing table leaves the top line to the row above.
      head_ += "<style:style style:name=\"CT\" style:family=\"table-cell\"><style:table-cell-properties "
               "fo:border-top=\"none\" fo:border-left=\"" + line + "\" fo:border-bottom=\"" + line +
               "\" fo:border-right=\"" + line + "\"" + padding + "/></style:style>";
      // The column elements, in runs of one style.
      for (size_t i = 0; i < columnStyle.size();) {
        size_t j = i + 1;
        while (j < columnStyle.size() && columnStyle[j] == columnStyle[i]) ++j;
        columns_ += "<table:table-column table:style-name=\"K";
        AppendInt(columns_, columnStyle[i]);
        columns_ += "\"";
        if (j - i > 1) {
          columns_ += " table:number-columns-repeated=\"";
          AppendInt(columns_, static_cast<int64_t>(j - i));
          columns_ += "\"";
        }
        columns_ += " table:default-cell-style-name=\"C\"/>";
        i = j;
      }
    }
    if (clipboard_) {
      // A paste keeps no default of styles.xml: every paragraph names P or
      // PB, which carry the whole format.
      head_ += "<style:style style:name=\"P\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">" +
               ParagraphProperties(model) + TextProperties(model) + "</style:style>";
      head_ += "<style:style style:name=\"PB\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">" +
               ParagraphProperties(model) + TextProperties(model, kBoldProperties) + "</style:style>";
    } else {
      head_ += "<style:style style:name=\"PB\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
               "<style:text-properties";
      head_ += kBoldProperties;
      head_ += "/></style:style>";
    }
    if (!model.caption().isEmpty()) {
      // The caption: left-aligned with every indent 0, whatever the
      // paragraph style of a document it is pasted into says.
      head_ += "<style:style style:name=\"PC\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
               "<style:paragraph-properties fo:margin-left=\"0pt\" fo:margin-right=\"0pt\" fo:text-indent=\"0pt\" "
               "fo:text-align=\"start\"/>";
      if (clipboard_) head_ += TextProperties(model);
      head_ += "</style:style>";
    }
    head_ += "</office:automatic-styles><office:body><office:text>";
    if (!model.caption().isEmpty()) {
      head_ += "<text:p text:style-name=\"PC\">";
      Text(head_, model.caption());
      head_ += "</text:p>";
    }
    tail_ = clipboard_ ? "<text:p text:style-name=\"P\"/><text:p text:style-name=\"P\"/>"
                       : "<text:p text:style-name=\"Standard\"/>";
    tail_ += "</office:text></office:body></office:document-content>";
    headSize_ = static_cast<uint64_t>(head_.size());
    part_.emplace(head_, model.hasTable() ? model.rows() : 0);
  }

  // A bound of the part's size, which libzip decides the entry's fields
  // from: the same whether the rows came from a model or as they were made.
  uint64_t SizeBound() const {
    const uint64_t rows = uint64_t(model_.rows());
    const uint64_t columns = uint64_t(model_.columns());
    const uint64_t cells = rows * columns;
    const uint64_t tables = uint64_t(parts_.Count(model_.rows()));
    const uint64_t cell = sizeof kContinuedCell + sizeof kBoldOpen + sizeof kCellEnd;
    // Each table begins with the header row when it repeats.
    uint64_t header = 0;
    if (parts_.repeatsHeader()) {
      header = sizeof kHeaderOpen + sizeof kHeaderEnd + sizeof kRowOpen + sizeof kRowEnd + columns * cell;
      header += headerText_ * kMaxBytesPerUnit;
    }
    return headSize_ + static_cast<uint64_t>(tail_.size()) +
           tables * (64 + static_cast<uint64_t>(columns_.size()) + sizeof kTableEnd + header) +
           rows * (sizeof kRowOpen + sizeof kRowEnd) + cells * cell + text_ * kMaxBytesPerUnit;
  }

  void Row(const TableRow& row) {
    static constexpr char kTableName[] = "<table:table table:name=\"Таблица";
    ByteWriter& w = part_->writer();
    for (int32_t c = 1; c <= model_.columns(); ++c) text_ += static_cast<uint64_t>(row.text(c).size());
    if (row.row == 1 && parts_.repeatsHeader()) {
      header_.Keep(row, model_.columns());
      for (int32_t c = 1; c <= model_.columns(); ++c) headerText_ += static_cast<uint64_t>(row.text(c).size());
    }
    const bool first = row.row == 1 || parts_.Starts(row.row);
    if (first) {
      w.Room(sizeof kTableName + 64 + static_cast<size_t>(columns_.size()) + sizeof kHeaderOpen);
      w.append(kTableName, sizeof kTableName - 1);
      AppendInt(w, ++tables_);
      w.append("\" table:style-name=\"T\">");
      w.append(columns_);
      if (parts_.repeatsHeader()) {
        // The header row, or its copy that begins a continuing table.
        w.append(kHeaderOpen, sizeof kHeaderOpen - 1);
        Row(w, header_.view(), false);
        w.Room(sizeof kHeaderEnd);
        w.append(kHeaderEnd, sizeof kHeaderEnd - 1);
      }
    }
    if (!(row.row == 1 && parts_.repeatsHeader())) Row(w, row, first && row.row > 1 && !parts_.repeatsHeader());
    w.Room(sizeof kTableEnd);
    if (parts_.Ends(row.row, model_.rows())) w.append(kTableEnd, sizeof kTableEnd - 1);
    part_->EndRow(row.row);
  }

  std::unique_ptr<DeflatedPart> Finish() { return part_->Finish(tail_); }

 private:
  static constexpr char kTableEnd[] = "</table:table>";
  static constexpr char kHeaderOpen[] = "<table:table-header-rows>";
  static constexpr char kHeaderEnd[] = "</table:table-header-rows>";
  static constexpr char kRowOpen[] = "<table:table-row table:style-name=\"R\">";
  static constexpr char kRowEnd[] = "</table:table-row>";
  static constexpr char kContinuedCell[] = "<table:table-cell table:style-name=\"CT\">";
  static constexpr char kCellOpen[] = "<table:table-cell table:style-name=\"C\">";
  static constexpr char kBoldOpen[] = "<text:p text:style-name=\"PB\">";
  static constexpr char kCellEnd[] = "</text:p></table:table-cell>";
  static constexpr char kBoldEmpty[] = "<text:p text:style-name=\"PB\"/></table:table-cell>";
  // A cell paragraph that is not bold: plain in the file, named in a package
  // for the clipboard (no longer than kBoldOpen and kBoldEmpty, which the
  // size bound counts).
  static constexpr char kPlainOpen[] = "<text:p>";
  static constexpr char kPlainEmpty[] = "<text:p/></table:table-cell>";
  static constexpr char kNamedOpen[] = "<text:p text:style-name=\"P\">";
  static constexpr char kNamedEmpty[] = "<text:p text:style-name=\"P\"/></table:table-cell>";

  // Row `row` of the model; the first row of a `continued` table leaves the
  // top line to the row above.
  void Row(ByteWriter& w, const TableRow& row, bool continued) {
    w.Room(sizeof kRowOpen);
    w.append(kRowOpen, sizeof kRowOpen - 1);
    for (int32_t c = 1; c <= model_.columns(); ++c) Cell(w, row.text(c), row.isBold(c), continued);
    w.Room(sizeof kRowEnd);
    w.append(kRowEnd, sizeof kRowEnd - 1);
  }

  void Cell(ByteWriter& w, QStringView text, bool bold, bool continued) {
    bool hasSpace = false;
    const bool plain = IsPlainXmlAscii(text, hasSpace) && !hasSpace;
    if (!plain) {
      other_.resize(0);
      Text(other_, text);
    }
    w.Room(sizeof kContinuedCell + sizeof kBoldEmpty + sizeof kBoldOpen + sizeof kCellEnd +
           static_cast<size_t>(plain ? text.size() : other_.size()));
    // Each piece copied by its own constant length: a length chosen at run
    // time costs more than these short pieces themselves.
    if (continued) Append(w, kContinuedCell);
    else Append(w, kCellOpen);
    if (text.isEmpty()) {
      if (bold) Append(w, kBoldEmpty);
      else if (clipboard_) Append(w, kNamedEmpty);
      else Append(w, kPlainEmpty);
      return;
    }
    if (bold) Append(w, kBoldOpen);
    else if (clipboard_) Append(w, kNamedOpen);
    else Append(w, kPlainOpen);
    if (plain) {
      w.AppendAscii(text);
    } else {
      w.append(other_);
    }
    Append(w, kCellEnd);
  }

  template <size_t N>
  static void Append(ByteWriter& w, const char (&piece)[N]) {
    w.append(piece, N - 1);
  }

  // A reader drops a space that begins a paragraph and every space after
  // another one, so a space is written as itself only between two other
  // characters of a line; every other run of spaces is <text:s text:c="n"/>.
  // A tab is <text:tab/>, a line break <text:line-break/>.
  void Text(QByteArray& out, QStringView text) {
    shown_.clear();
    VisitCellText(text, [&](char16_t c) { shown_.push_back(c); });
    XmlText put(out);
    const size_t n = shown_.size();
    auto plain = [&](size_t i) { return shown_[i] != u' ' && shown_[i] != u'\t' && shown_[i] != u'\v'; };
    for (size_t i = 0; i < n;) {
      const char16_t c = shown_[i];
      if (c == u' ') {
        size_t j = i;
        while (j < n && shown_[j] == u' ') ++j;
        int64_t run = static_cast<int64_t>(j - i);
        if (i > 0 && j < n && plain(i - 1) && plain(j)) {
          put(u' ');
          --run;
        }
        if (run > 0) {
          put.finish();
          if (run == 1) {
            out += "<text:s/>";
          } else {
            out += "<text:s text:c=\"";
            AppendInt(out, run);
            out += "\"/>";
          }
        }
        i = j;
        continue;
      }
      if (c == u'\t' || c == u'\v') {
        put.finish();
        out += c == u'\t' ? "<text:tab/>" : "<text:line-break/>";
      } else {
        put(c);
      }
      ++i;
    }
  }

  const DocumentModel& model_;
  const TableParts parts_;
  int32_t tables_ = 0;  // tables begun
  const bool clipboard_;

  QByteArray tail_, columns_;
  std::u16string shown_;
  QByteArray other_;  // a cell text that is not plain ASCII without blanks, as XML
  KeptRow header_;
  uint64_t headSize_ = 0;
  uint64_t text_ = 0;        // units of the cells' texts so far
  uint64_t headerText_ = 0;  // and of the header row's
  std::optional<XmlPart> part_;
};

// The package from its rows: content.xml made as they come, the other
// parts at the end, into `out` or the file being written.
class OdtRows final : public RowWriter {
 public:
  OdtRows(const DocumentModel& model, int32_t rowsPerTable, OdtUse use, QByteArray* out, const QString& path)
      : model_(model), target_(out, path),
        content_(model, std::clamp(rowsPerTable, 1, kMaxOdtRowsPerTable), use) {}
  void Row(const TableRow& row) override { content_.Row(row); }
  void Finish() override {
    const uint64_t bound = content_.SizeBound();
    ZipWriter zip;
    // First and stored, so that the type can be read at a fixed offset.
    zip.AddStored("mimetype", kMimeType);
    zip.AddDeflated("META-INF/manifest.xml", Manifest());
    zip.AddDeflated("styles.xml", Styles(model_));
    zip.AddDeflated("content.xml", bound, content_.Finish());
    target_.Put(zip.Finish());
  }

 private:
  const DocumentModel& model_;
  WholeDocumentTarget target_;
  ContentXml content_;
};

}  // namespace

QByteArray EncodeOdt(const DocumentModel& model, int32_t rowsPerTable, OdtUse use) {
  QByteArray bytes;
  OdtRows rows(model, rowsPerTable, use, &bytes, QString());
  WriteRows(model, rows);
  return bytes;
}

void SaveAsOdt(const DocumentModel& model, const QString& path) {
  OdtRows rows(model, kMaxOdtRowsPerTable, OdtUse::File, nullptr, path);
  WriteRows(model, rows);
}

std::unique_ptr<RowWriter> OpenOdt(const DocumentModel& model, const QString& path) {
  return std::make_unique<OdtRows>(model, kMaxOdtRowsPerTable, OdtUse::File, nullptr, path);
}

}  // namespace tabulon::document
