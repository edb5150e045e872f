// The document formats the program writes, in one table: the word that names
// each on the batch command's line, its extension, its description for the
// help, whether it may go to standard output, and its writer. The name rule
// of the document beside a workbook, and the rule that a name's extension
// decides its content, live here too. Every front reads this table.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace tabulon::document {

class DocumentModel;

enum class DocumentFormat {
  Doc,   // Word 97–2003 binary document
  Docx,  // Office Open XML (WordprocessingML); under a .docm name macro-enabled, with no macros
  Odt,   // OpenDocument text (ODF 1.3)
  Rtf,   // the clipboard's RTF
  Html,  // the clipboard's HTML (UTF-8)
  Text,  // the clipboard's tab-separated text (UTF-8)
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

// The name of the document beside a workbook whose bare name is `fileTitle`,
// when no format was asked for: every ".xls" (in any letter case) becomes
// ".doc", the characters after it keep their case (Книга1.XLSX → Книга1.docX,
// Опыт.xlsm → Опыт.docm); a last extension .ods, .ots or .fods becomes .odt;
// any other name gets ".doc" appended, so that the document never replaces
// the workbook. An empty title stays empty (the save then fails on the
// folder's path).
QString DocumentName(const QString& fileTitle);
// The same for an asked format: a last extension that is a workbook's (.xls…,
// .xlt…, .ods, .ots, .fods, in any letter case) is replaced by the format's
// extension, any other name gets it appended (Опыт.xlsx → Опыт.doc for doc).
QString DocumentName(const QString& fileTitle, DocumentFormat format);

}  // namespace tabulon::document
