#include "document/docx/writer.h"

#include "document/kit/ascii_out.h"
#include "document/kit/atomic_save.h"
#include "document/kit/byte_writer.h"
#include "document/kit/cell_characters.h"
#include "document/kit/table_rows.h"
#include "document/kit/xml_pieces.h"
#include "document/kit/xml_text.h"
#include "document/kit/zip_writer.h"

#include <cmath>
#include <optional>
#include <vector>

namespace tabulon::document {

namespace {

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr char kR[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The most one UTF-16 unit of a cell text can grow to in document.xml: a
// tab or a line break ends the text element and opens another.
constexpr uint64_t kMaxBytesPerUnit = 48;

void AppendTwips(QByteArray& out, const char* element, int64_t twips) {
  out += "<w:";
  out += element;
  out += " w:w=\"";
  AppendInt(out, twips);
  out += "\" w:type=\"dxa\"/>";
}

QByteArray ContentTypes(bool macroEnabled) {
  QByteArray x = kXmlDeclaration;
  x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/word/document.xml\" ContentType=\"";
  x += macroEnabled ? "application/vnd.ms-word.document.macroEnabled.main+xml"
                    : "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
  x += "\"/>"
       "<Override PartName=\"/word/styles.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
       "<Override PartName=\"/word/settings.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
       "</Types>";
  return x;
}

QByteArray PackageRelationships() {
  QByteArray x = kXmlDeclaration;
  x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>";
  return x;
}

QByteArray DocumentRelationships() {
  QByteArray x = kXmlDeclaration;
  x += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
       "Target=\"styles.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
       "Target=\"settings.xml\"/></Relationships>";
  return x;
}

// The document defaults carry the font, its size and the alignment, so that
// no cell needs properties of its own beyond bold: every run and paragraph
// of the table inherits them.
QByteArray Styles(const DocumentModel& model) {
  QByteArray font;
  AppendXml(font, model.fontName(), true);
  QByteArray size;
  AppendInt(size, model.fontHalfPoints());
  QByteArray x = kXmlDeclaration;
  x += "<w:styles xmlns:w=\"";
  x += kW;
  x += "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font +
       "\" w:eastAsia=\"" + font + "\" w:cs=\"" + font + "\"/><w:sz w:val=\"" + size + "\"/><w:szCs w:val=\"" + size +
       "\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" "
       "w:lineRule=\"auto\"/>";
  if (model.justified()) x += "<w:jc w:val=\"both\"/>";
  x += "</w:pPr></w:pPrDefault></w:docDefaults>"
       "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
       "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
       "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
       "</w:styles>";
  return x;
}

// Default tab stops of 1.27 cm, as the .doc has; compatibility mode 15 lets
// Word open the file as a current document rather than in compatibility
// mode.
QByteArray Settings() {
  QByteArray x = kXmlDeclaration;
  x += "<w:settings xmlns:w=\"";
  x += kW;
  x += "\"><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/><w:compat><w:compatSetting "
       "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>"
       "</w:settings>";
  return x;
}

// document.xml, made a piece at a time: the table (grid from the model's
// cell edges, so the columns sum to the table width exactly as in the .doc),
// an empty paragraph after it (a table cannot end the body), the section
// with page and margins.
class DocumentXml {
 public:
  explicit DocumentXml(const DocumentModel& model) : model_(model) {
    QByteArray head_ = kXmlDeclaration;
    head_ += "<w:document xmlns:w=\"";
    head_ += kW;
    head_ += "\" xmlns:r=\"";
    head_ += kR;
    head_ += "\"><w:body>";
    if (!model.caption().isEmpty()) {
      // Left-aligned with every indent 0, whatever the paragraph style of a
      // document it is pasted into says; font and size are the defaults.
      head_ += "<w:p><w:pPr><w:ind w:left=\"0\" w:right=\"0\" w:firstLine=\"0\"/><w:jc w:val=\"left\"/></w:pPr><w:r>";
      Text(head_, model.caption());
      head_ += "</w:t></w:r></w:p>";
    }
    if (model.hasTable()) {
      const std::vector<int32_t> edges = model.cellEdgesTwips();
      const std::vector<double> widths = model.columnWidthsTwips();
      head_ += "<w:tbl><w:tblPr>";
      AppendTwips(head_, "tblW", edges.back());
      AppendTwips(head_, "tblInd", 0);
      if (model.borders()) {
        head_ += "<w:tblBorders>";
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
          head_ += "<w:";
          head_ += side;
          head_ += " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
        }
        head_ += "</w:tblBorders>";
      }
      head_ += "<w:tblLayout w:type=\"fixed\"/><w:tblCellMar>";
      AppendTwips(head_, "top", 0);
      AppendTwips(head_, "left", model.leftPaddingTwips());
      AppendTwips(head_, "bottom", 0);
      AppendTwips(head_, "right", model.rightPaddingTwips());
      head_ += "</w:tblCellMar></w:tblPr><w:tblGrid>";
      for (size_t i = 0; i + 1 < edges.size(); ++i) {
        head_ += "<w:gridCol w:w=\"";
        AppendInt(head_, edges[i + 1] - edges[i]);
        head_ += "\"/>";
      }
      head_ += "</w:tblGrid>";
      // Each column's cell start: its preferred width where the model sets
      // one (rounded like the .doc's), else its grid width.
      for (int32_t c = 1; c <= model.columns(); ++c) {
        const size_t i = static_cast<size_t>(c - 1);
        QByteArray open = "<w:tc><w:tcPr>";
        AppendTwips(open, "tcW", model.columnWidthSet(c) ? std::lround(widths[i]) : edges[i + 1] - edges[i]);
        open += "</w:tcPr>";
        cellOpen_.push_back(open);
        maxCellOpen_ = std::max<uint64_t>(maxCellOpen_, static_cast<uint64_t>(open.size()));
      }
      rowOpen_ = model.rowsCantSplit() ? "<w:tr><w:trPr><w:cantSplit/></w:trPr>" : "<w:tr>";
      // A repeated header row: the first, marked as the table's header.
      headerOpen_ = model.repeatHeader()
                        ? QByteArray(model.rowsCantSplit() ? "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>"
                                                           : "<w:tr><w:trPr><w:tblHeader/></w:trPr>")
                        : rowOpen_;
    }
    headSize_ = static_cast<uint64_t>(head_.size());
    part_.emplace(head_, model.hasTable() ? model.rows() : 0);
    tail_ = model.hasTable() ? "</w:tbl>" : "";
    tail_ += "<w:p/><w:sectPr><w:pgSz w:w=\"";
    AppendInt(tail_, DocumentModel::kPageWidthTwips);
    tail_ += "\" w:h=\"";
    AppendInt(tail_, DocumentModel::kPageHeightTwips);
    tail_ += "\"/><w:pgMar w:top=\"";
    AppendInt(tail_, DocumentModel::kTopMarginTwips);
    tail_ += "\" w:right=\"";
    AppendInt(tail_, model.rightMarginTwips());
    tail_ += "\" w:bottom=\"";
    AppendInt(tail_, DocumentModel::kBottomMarginTwips);
    tail_ += "\" w:left=\"";
    AppendInt(tail_, model.leftMarginTwips());
    tail_ += "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
  }

  void Row(const TableRow& row) {
    ByteWriter& w = part_->writer();
    const QByteArray& open = row.row == 1 ? headerOpen_ : rowOpen_;
    w.Room(static_cast<size_t>(open.size()) + sizeof kRowEnd);
    w.append(open);
    for (int32_t c = 1; c <= model_.columns(); ++c) {
      text_ += static_cast<uint64_t>(row.text(c).size());
      Cell(w, row.text(c), row.isBold(c), c);
    }
    w.Room(sizeof kRowEnd);
    w.append(kRowEnd, sizeof kRowEnd - 1);
    part_->EndRow(row.row);
  }

  // The part, and a bound of its size, which libzip decides the entry's
  // fields from: the same bound whether the rows came from a model or as
  // they were made.
  std::unique_ptr<DeflatedPart> Finish() { return part_->Finish(tail_); }
  uint64_t SizeBound() const {
    const uint64_t cells = uint64_t(model_.rows()) * uint64_t(model_.columns());
    const uint64_t cell = maxCellOpen_ + sizeof kBoldEmpty + sizeof kBoldRun + sizeof kPreserve + sizeof kRunEnd;
    return headSize_ + static_cast<uint64_t>(tail_.size() + headerOpen_.size()) +
           uint64_t(model_.rows()) * (static_cast<uint64_t>(rowOpen_.size()) + sizeof kRowEnd) + cells * cell +
           text_ * kMaxBytesPerUnit;
  }

 private:
  static constexpr char kRowEnd[] = "</w:tr>";
  static constexpr char kBoldEmpty[] = "<w:p><w:pPr><w:rPr><w:b/><w:bCs/></w:rPr></w:pPr></w:p></w:tc>";
  static constexpr char kBoldRun[] = "<w:p><w:r><w:rPr><w:b/><w:bCs/></w:rPr>";
  static constexpr char kPreserve[] = "<w:t xml:space=\"preserve\">";
  static constexpr char kRunEnd[] = "</w:t></w:r></w:p></w:tc>";

  void Cell(ByteWriter& w, QStringView text, bool bold, int32_t column) {
    bool hasSpace = false;
    const bool plain = IsPlainXmlAscii(text, hasSpace);
    if (!plain) {
      other_.resize(0);
      Text(other_, text);
    }
    w.Room(maxCellOpen_ + sizeof kBoldEmpty + sizeof kBoldRun + sizeof kPreserve + sizeof kRunEnd +
           static_cast<size_t>(plain ? text.size() : other_.size()));
    w.append(cellOpen_[static_cast<size_t>(column - 1)]);
    if (text.isEmpty()) {
      // The paragraph mark keeps the bold of an empty bold cell.
      w.append(bold ? kBoldEmpty : "<w:p/></w:tc>");
      return;
    }
    w.append(bold ? kBoldRun : "<w:p><w:r>");
    if (plain) {
      w.append(hasSpace ? kPreserve : "<w:t>");
      w.AppendAscii(text);
    } else {
      w.append(other_);
    }
    w.append(kRunEnd, sizeof kRunEnd - 1);
  }

  // Spaces are kept by xml:space="preserve" on every text element of a cell
  // that has one (without it a reader may drop leading, trailing and
  // doubled spaces); a tab is <w:tab/>, a line break <w:br/>, both between
  // text elements of the one run. The run always ends with a text element,
  // possibly empty, so that the closing tags are the same for every cell.
  static void Text(QByteArray& out, QStringView text) {
    const bool preserve = text.contains(u' ');
    const char* open = preserve ? kPreserve : "<w:t>";
    out += open;
    XmlText put(out);
    VisitCellText(text, [&](char16_t c) {
      if (c == u'\t' || c == u'\v') {
        put.finish();
        out += c == u'\t' ? "</w:t><w:tab/>" : "</w:t><w:br/>";
        out += open;
      } else {
        put(c);
      }
    });
    put.finish();
  }

  const DocumentModel& model_;
  QByteArray tail_, rowOpen_, headerOpen_;
  std::vector<QByteArray> cellOpen_;
  uint64_t maxCellOpen_ = 0;
  QByteArray other_;  // a cell text that is not plain ASCII, as XML
  uint64_t headSize_ = 0;
  uint64_t text_ = 0;  // units of the cells' texts so far
  std::optional<XmlPart> part_;
};

// The package from its rows: document.xml made as they come, the other
// parts at the end, into `out` or the file being written.
class DocxRows final : public RowWriter {
 public:
  DocxRows(const DocumentModel& model, bool macroEnabled, QByteArray* out, const QString& path)
      : model_(model), macroEnabled_(macroEnabled), target_(out, path), xml_(model) {}
  void Row(const TableRow& row) override { xml_.Row(row); }
  void Finish() override {
    const uint64_t bound = xml_.SizeBound();
    ZipWriter zip;
    zip.AddDeflated("[Content_Types].xml", ContentTypes(macroEnabled_));
    zip.AddDeflated("_rels/.rels", PackageRelationships());
    zip.AddDeflated("word/document.xml", bound, xml_.Finish());
    zip.AddDeflated("word/_rels/document.xml.rels", DocumentRelationships());
    zip.AddDeflated("word/styles.xml", Styles(model_));
    zip.AddDeflated("word/settings.xml", Settings());
    target_.Put(zip.Finish());
  }

 private:
  const DocumentModel& model_;
  const bool macroEnabled_;
  WholeDocumentTarget target_;
  DocumentXml xml_;
};

}  // namespace

QByteArray EncodeDocx(const DocumentModel& model, bool macroEnabled) {
  QByteArray bytes;
  DocxRows rows(model, macroEnabled, &bytes, QString());
  WriteRows(model, rows);
  return bytes;
}

void SaveAsDocx(const DocumentModel& model, const QString& path, bool macroEnabled) {
  DocxRows rows(model, macroEnabled, nullptr, path);
  WriteRows(model, rows);
}

std::unique_ptr<RowWriter> OpenDocx(const DocumentModel& model, const QString& path, bool macroEnabled) {
  return std::make_unique<DocxRows>(model, macroEnabled, nullptr, path);
}

}  // namespace tabulon::document
