// The result document: an in-memory model of one page set-up, the default
// character and paragraph format and one table, written as a Word 97–2003
// .doc and offered to the clipboard (clipboard/forms.h: text, LibreOffice's
// own package, RTF, HTML, each made when a client asks for it).
//
// Every failure raises a BuilderFault: a common::Fault (number and Russian
// description) that also says which operation of the builder failed. The
// caller decides what to make of it (the conversion shows it with its step).
#pragma once

#include "common/fault.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace tabulon::document {

// The clipboard's RTF, HTML and text of a document, made whole at once.
struct ClipboardPayload {
  QByteArray rtf;   // text/rtf
  QByteArray html;  // text/html (UTF-8)
  QString text;     // text/plain: tab-separated, one line per row, each ended by "\n"
};

class DocumentModel;  // page, formats and the table
class TableForms;     // clipboard/forms.h

// The system clipboard, as the run sees it.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Offers the table; its forms are made as clients ask for them, until
  // they are dropped. A clipboard that does not take the table (the system
  // left it to another program, or gave it to none) raises a common::Fault
  // saying so.
  virtual void SetTable(std::shared_ptr<TableForms> forms) = 0;
};
enum class DocumentFormat;

// What the builder was doing when it failed.
enum class BuilderOperation {
  StartDocument,   // the new document made
  PageSetup,       // PreparePage: page, margins, alignment, font name
  FontSize,        // PreparePage: the font size
  AddTable,        // the table made (its shape refused), its caption and header row set
  SetCellText,
  SetCellBold,
  SetColumnWidth,  // SetColumnWidths: one column's width
  SelectAll,       // CopyDocument: the whole document taken for copying
  Copy,            // CopyDocument, Payload: the forms made and handed on
  Save,            // SaveAs, SaveAsDoc, and the document taken for writing (Model)
};

using BuilderFault = common::OperationFault<BuilderOperation>;

class DocumentBuilder {
 public:
  enum class State { Idle, Started, Building };

  // The font sizes PreparePage takes, in points: Word sets none above 1638.
  static constexpr float kMinFontPoints = 1.0f;
  static constexpr float kMaxFontPoints = 1638.0f;

  DocumentBuilder();
  ~DocumentBuilder();
  DocumentBuilder(const DocumentBuilder&) = delete;
  DocumentBuilder& operator=(const DocumentBuilder&) = delete;

  // A new, empty document.
  void StartDocument();

  // A4, margins 2.5 cm / 1 cm, justified, Times New Roman at `fontSize`
  // points, every plain character setting. A size outside kMinFontPoints …
  // kMaxFontPoints fails as FontSize; sizes are kept in half points.
  void PreparePage(float fontSize);

  // A table of rows × columns with single-line borders and grid, rows that
  // do not break across pages, padding 0 pt left and 0.19 pt right. More
  // columns than DocumentModel::kMaxColumns, or no row or column, fails.
  void AddTable(int32_t rows, int32_t columns);

  // The paragraph above the table (DocumentModel::SetCaption); empty: none.
  // Longer than DocumentModel::kMaxCaption fails as AddTable.
  void SetCaption(const QString& text);
  // The header row repeated on every page (DocumentModel::SetRepeatHeader).
  void SetRepeatHeader(bool repeat);

  // The cell's text becomes `text`, unchanged, character for character.
  // Past DocumentModel::kMaxTableText in all cells the table is too large.
  void SetCellText(int32_t row, int32_t column, const QString& text);
  // The cell is bold, also for text written into it later.
  void SetCellBold(int32_t row, int32_t column);

  // Every column 1 … count gets the preferred width widthCm (converted to
  // single precision), one column after the other. Until this is called,
  // the columns share the text width equally.
  void SetColumnWidths(int32_t count, double widthCm);

  // From here on the document goes to `path` in `format` as its rows are
  // made, and the table is not kept: the way of a document that nothing but
  // its file wants (the batch command's). Called after AddTable, its caption
  // and header setting, before any cell is written. The table's bold cells
  // must then be those of the labelled table (IsLabelledTableBold), every
  // column gets `columnWidthCm` (SetColumnWidths must set that width later,
  // as it would without this), and cells are written row after row (within
  // a row in any order); SaveAs(path, format) then completes the file, and
  // nothing else reads the table (Model, CopyDocument and Payload fail).
  // Returns false, and nothing changes, when the document cannot be written
  // so (its file cannot be opened, the format cannot hold the table, the
  // width is refused): the table is then kept as always and the save meets
  // that failure at its own time. A document dropped before its save (a
  // failure, ShutDown, a new document) leaves no file behind.
  bool StreamTo(const QString& path, DocumentFormat format, double columnWidthCm) noexcept;
  // Whether the document is written as its rows are made.
  bool streaming() const noexcept { return stream_ != nullptr; }

  // The whole document to the clipboard: the forms of the table as it
  // stands, shared with the clipboard until ShutDown(true) drops them (or a
  // new document replaces this one). The document does not change any more.
  // A refusal of the clipboard fails as Copy, and the forms are dropped.
  void CopyDocument(Clipboard& clipboard);
  // The forms the last copy handed on; null before a copy and once dropped.
  const std::shared_ptr<TableForms>& Forms() const noexcept { return forms_; }

  // The RTF, HTML and text of the document as it stands, made now.
  ClipboardPayload Payload() const;

  // The document written to `path` in the Word 97–2003 format, whatever the
  // extension; an existing file is replaced; a failed save leaves neither a
  // half-written file nor a destroyed older one.
  void SaveAsDoc(const QString& path);
  // The same in any of the formats of document_formats.h.
  void SaveAs(const QString& path, DocumentFormat format);

  // With quit, the document and the forms copied from it are dropped and
  // the builder is Idle; without, nothing happens.
  void ShutDown(bool quit) noexcept;

  State state() const noexcept { return state_; }
  // The model, for readers of the finished document (tests, the save of the
  // other formats); null while Idle.
  // A streamed table is not kept: none then.
  const DocumentModel* model() const noexcept { return stream_ ? nullptr : model_.get(); }
  // The same, or a fault (91) when there is no document (5 for a streamed one).
  const DocumentModel& Model() const;

 private:
  // The document, or a fault when there is none.
  DocumentModel& Document();
  // The document, or a fault when it has no such cell.
  DocumentModel& Table(int32_t row, int32_t column);

  // Drops the forms of the last copy, if any.
  void DropForms() noexcept;
  // Sets every column 1 … count to widthCm, or fails.
  void ApplyColumnWidths(int32_t count, double widthCm);
  // The row being made of a streamed table becomes `row` (later ones are
  // refused), the rows before it handed to the writer.
  struct Stream;
  Stream& StreamRow(int32_t row);
  void HandOver(Stream& s);
  void NotKept() const;

  State state_ = State::Idle;
  std::shared_ptr<DocumentModel> model_;
  std::shared_ptr<TableForms> forms_;
  // Whether a cell was written or made bold since the table was added.
  bool cellsTouched_ = false;
  std::unique_ptr<Stream> stream_;
};

}  // namespace tabulon::document
