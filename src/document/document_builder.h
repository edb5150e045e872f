// The result document: an in-memory model of one page set-up, the default
// character and paragraph format and one table, written as a Word 97–2003
// .doc and offered to the clipboard as RTF, HTML and tab-separated text.
//
// Failures raise tabulon::Fault with a number and a Russian description; the
// caller's trap reports them with the caller's step.
#pragma once

#include "common/fault.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tabulon::document {

// What a copy puts on the clipboard; made once per CopyDocument.
struct ClipboardPayload {
  QByteArray rtf;   // text/rtf
  QByteArray html;  // text/html (UTF-8)
  QString text;     // text/plain: tab-separated, one line per row, each ended by "\n"
};

// The system clipboard, as the run sees it.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void SetTable(const ClipboardPayload& payload) = 0;
};

class DocumentModel;  // page, formats and the table
enum class DocumentFormat;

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

  // Steps 24–27: a new, empty document.
  void StartDocument(common::Steps& at);

  // Steps 39–67: A4, margins 2.5 cm / 1 cm, justified, Times New Roman at the
  // size `fontSize()` gives (called within step 45, so that a text that does
  // not convert fails there), every plain character setting. A size outside
  // 1–1638 pt fails at step 45; sizes are kept in half points.
  void PreparePage(const std::function<float()>& fontSize, common::Steps& at);

  // Steps 68–77: a table of rows × columns with single-line borders and grid,
  // rows that do not break across pages, padding 0 pt left and 0.19 pt right.
  // More than 63 columns fails at step 68.
  void AddTable(int32_t rows, int32_t columns, common::Steps& at);

  // The cell's text becomes `text`, unchanged, character for character.
  // Past DocumentModel::kMaxTableText in all cells the table is too large.
  void SetCellText(int32_t row, int32_t column, const QString& text);
  // The cell is bold, also for text written into it later.
  void SetCellBold(int32_t row, int32_t column);

  // Step 100 for each column: every column 1 … count gets the preferred width
  // widthCm (converted to single precision). Until this is called, the
  // columns share the text width equally.
  void SetColumnWidths(int32_t count, double widthCm, common::Steps& at);

  // Steps 102–104: the whole document to the clipboard.
  void CopyDocument(int32_t rows, Clipboard& clipboard, common::Steps& at);

  // The payload of the document as it stands (the batch command writes it to
  // a file or to standard output).
  ClipboardPayload Payload() const;

  // Step 105: the document written to `path` in the Word 97–2003 format,
  // whatever the extension; an existing file is replaced; a failed save
  // leaves neither a half-written file nor a destroyed older one.
  void SaveAsDoc(const QString& path);
  // The same in any of the formats of document_formats.h.
  void SaveAs(const QString& path, DocumentFormat format);

  // Steps 2–6: with quit, the document is dropped and the builder is Idle;
  // without, nothing happens.
  void ShutDown(bool quit, common::Steps& at);

  State state() const noexcept { return state_; }
  // The model, for readers of the finished document (tests, the save of the
  // other formats); null while Idle.
  const DocumentModel* model() const noexcept { return model_.get(); }
  // The same, or a fault (91) when there is no document.
  const DocumentModel& Model() const;

 private:
  // The document, or a fault when there is none.
  DocumentModel& Document();
  // The document, or a fault when it has no such cell.
  DocumentModel& Table(int32_t row, int32_t column);

  State state_ = State::Idle;
  std::unique_ptr<DocumentModel> model_;
};

}  // namespace tabulon::document
