// The document formats the program writes, in one table: the word that names
// each on the batch command's line, its extension, its description for the
// help, whether it may go to standard output, and its writer. The rule that
// a name's extension decides its content lives here too (the name of the
// document beside a workbook comes from the workbook's table,
// sheets/workbook_formats.h). Every front reads this table.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>

namespace tabulon::document {

class DocumentModel;
class RowWriter;

enum class DocumentFormat {
  Doc,   // Word 97–2003 binary document
  Docx,  // Office Open XML (WordprocessingML); under a .docm name macro-enabled, with no macros
  Odt,   // OpenDocument text (ODF 1.3)
  Rtf,   // the clipboard's RTF
  Html,  // the clipboard's HTML (UTF-8)
  Text,  // the clipboard's tab-separated text (UTF-8)
  Tex,   // a LaTeX document (UTF-8) for pdflatex, xelatex and lualatex
};

struct DocumentFormatInfo {
  DocumentFormat format;
  QStringView word;         // "doc", "docx", … (--format)
  QStringView extension;    // ".doc", ".docx", …
  QStringView description;  // for --help, in Russian
  // A text format that the batch command may write to standard output.
  bool toStandardOutput;
  // The bytes of the document: for the formats that go to standard output.
  QByteArray (*bytes)(const DocumentModel& model);
  // Writes the document to `path` in one piece: an older file is replaced
  // only by a complete new one. Raises Fault with a Russian description.
  void (*save)(const DocumentModel& model, const QString& path);
  // The document to `path` written from its rows as they come (RowWriter),
  // with the settings of `model` (its page, caption, header setting, the
  // table's shape and widths; not its cells): its file is opened at once
  // (failing as `save` would) and takes the target's place at Finish. The
  // table's bold cells must be the labelled table's (IsLabelledTableBold).
  std::unique_ptr<RowWriter> (*open)(const DocumentModel& model, const QString& path);
};

// Every format, in the order the help lists them.
std::span<const DocumentFormatInfo> DocumentFormats();
const DocumentFormatInfo& FormatInfo(DocumentFormat format);
// The format a --format word names (exact, lower case), or nothing.
std::optional<DocumentFormat> FormatNamed(QStringView word);
// The words, in the table's order, joined by `separator` ("doc|docx|…").
QString FormatWords(QStringView separator);

// What a document name's extension asks for: .docx and .docm (in any letter
// case) Office Open XML, .odt OpenDocument, every other name the Word
// 97–2003 format.
DocumentFormat FormatOfName(QStringView name);

}  // namespace tabulon::document
