#include "document/document_formats.h"

#include "document/kit/atomic_save.h"
#include "document/kit/table_rows.h"
#include "document/doc/writer.h"
#include "document/docx/writer.h"
#include "document/clipboard/writer.h"
#include "document/odt/writer.h"
#include "document/tex/writer.h"

#include <QStringList>

#include <array>

namespace tabulon::document {

namespace {

// A document of one of the byte formats written into its file a window at
// a time as its rows come.
template <std::unique_ptr<RowWriter> (*Make)(const DocumentModel&, QByteArray&, ByteDrain*)>
class ByteFile final : public RowWriter {
 public:
  ByteFile(const DocumentModel& model, const QString& path) : file_(path), rows_(Make(model, window_, &file_)) {}
  void Row(const TableRow& row) override { rows_->Row(row); }
  void Finish() override {
    rows_->Finish();
    file_.Take(window_.constData(), static_cast<size_t>(window_.size()));
    file_.Commit();
  }

 private:
  AtomicFile file_;
  QByteArray window_;
  std::unique_ptr<RowWriter> rows_;
};

template <std::unique_ptr<RowWriter> (*Make)(const DocumentModel&, QByteArray&, ByteDrain*)>
std::unique_ptr<RowWriter> OpenBytes(const DocumentModel& model, const QString& path) {
  return std::make_unique<ByteFile<Make>>(model, path);
}

// The model's rows through the writer a streamed document has: a large
// table never exists whole in another form.
template <std::unique_ptr<RowWriter> (*Make)(const DocumentModel&, QByteArray&, ByteDrain*)>
void SaveBytes(const DocumentModel& model, const QString& path) {
  ByteFile<Make> file(model, path);
  WriteRows(model, file);
}

std::unique_ptr<RowWriter> RtfRows(const DocumentModel& model, QByteArray& out, ByteDrain* drain) {
  return MakeRtfRows(model, out, drain, RtfUse::File);
}

std::unique_ptr<RowWriter> OpenDocFile(const DocumentModel& model, const QString& path) { return OpenDoc(model, path); }

// Written into the file as it is made: a full sheet's .doc (47 MB) never
// exists whole in memory.
void SaveDoc(const DocumentModel& model, const QString& path) {
  SaveFileAtomically(path, [&model](FILE* out) { return WriteDocFile(model, out); });
}

// A .docm name needs the macro-enabled content type to open.
bool MacroEnabledName(const QString& path) { return path.endsWith(u".docm", Qt::CaseInsensitive); }
void SaveDocx(const DocumentModel& model, const QString& path) { SaveAsDocx(model, path, MacroEnabledName(path)); }
// The XML of a .docx or .odt row is several times the size of its text and
// costs more to make than the row itself: it is made on a thread of its own
// while the conversion makes the next rows. The other writers put out little
// more than the text, and a thread would cost them more than it saves.
std::unique_ptr<RowWriter> OpenDocxFile(const DocumentModel& model, const QString& path) {
  return OnItsOwnThread(OpenDocx(model, path, MacroEnabledName(path)), model.columns());
}
std::unique_ptr<RowWriter> OpenOdtFile(const DocumentModel& model, const QString& path) {
  return OnItsOwnThread(OpenOdt(model, path), model.columns());
}

QByteArray RtfBytes(const DocumentModel& model) { return WriteRtf(model, kMaxRowsPerTable, RtfUse::File); }

const std::array<DocumentFormatInfo, 7> kFormats = {{
    {DocumentFormat::Doc, u"doc", u".doc", u"документ Word 97–2003", false, nullptr, SaveDoc, OpenDocFile},
    {DocumentFormat::Docx, u"docx", u".docx", u"документ Word (Office Open XML)", false, nullptr, SaveDocx, OpenDocxFile},
    {DocumentFormat::Odt, u"odt", u".odt", u"текстовый документ OpenDocument", false, nullptr, SaveAsOdt, OpenOdtFile},
    {DocumentFormat::Rtf, u"rtf", u".rtf", u"RTF", true, RtfBytes, SaveBytes<RtfRows>, OpenBytes<RtfRows>},
    {DocumentFormat::Html, u"html", u".html", u"страница HTML (UTF-8)", true, WriteHtml, SaveBytes<MakeHtmlRows>,
     OpenBytes<MakeHtmlRows>},
    {DocumentFormat::Text, u"txt", u".txt", u"текст с табуляциями между ячейками (UTF-8)", true, WriteTextBytes,
     SaveBytes<MakeTextRows>, OpenBytes<MakeTextRows>},
    {DocumentFormat::Tex, u"tex", u".tex", u"документ LaTeX для pdflatex, xelatex и lualatex (UTF-8)", true, WriteTex,
     SaveBytes<MakeTexRows>, OpenBytes<MakeTexRows>},
}};

// The last extension, from its dot; empty when the name has none (a leading
// dot alone is no extension).
QStringView LastExtension(QStringView name) {
  // "a.tar.gz" gives ".gz". Both no dot (-1) and a dot at index 0, as in ".xls", give an empty
  // view. The result points into the caller's characters and must not outlive them.
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot) : QStringView();
}

}  // namespace

std::span<const DocumentFormatInfo> DocumentFormats() { return kFormats; }

const DocumentFormatInfo& FormatInfo(DocumentFormat format) {
  for (const DocumentFormatInfo& info : kFormats)
    if (info.format == format) return info;
  // Reached only for a value with no row; the reference returned stays valid because the table is
  // static.
  return kFormats[0];
}

std::optional<DocumentFormat> FormatNamed(QStringView word) {
  for (const DocumentFormatInfo& info : kFormats)
    if (info.word == word) return info.format;
  return std::nullopt;
}

QString FormatWords(QStringView separator) {
  QStringList words;
  for (const DocumentFormatInfo& info : kFormats) words.append(info.word.toString());
  return words.join(separator);
}

DocumentFormat FormatOfName(QStringView name) {
  const QStringView extension = LastExtension(name);
  if (extension.compare(u".docx", Qt::CaseInsensitive) == 0 || extension.compare(u".docm", Qt::CaseInsensitive) == 0)
    return DocumentFormat::Docx;
  if (extension.compare(u".odt", Qt::CaseInsensitive) == 0) return DocumentFormat::Odt;
  // Names ending in .rtf, .html or .txt land here too: those formats are chosen by word, not by
  // file name.
  return DocumentFormat::Doc;
}

}  // namespace tabulon::document
