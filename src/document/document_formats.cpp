#include "document/document_formats.h"

#include "document/kit/atomic_save.h"
#include "document/doc/writer.h"
#include "document/docx/writer.h"
#include "document/clipboard/writer.h"
#include "document/odt/writer.h"
#include "document/tex/writer.h"

#include <QStringList>

#include <array>

namespace tabulon::document {

namespace {

// Written into the file as it is made: a full sheet's .doc (47 MB) never
// exists whole in memory.
void SaveDoc(const DocumentModel& model, const QString& path) {
  SaveFileAtomically(path, [&model](FILE* out) { return WriteDocFile(model, out); });
}

// A .docm name needs the macro-enabled content type to open.
void SaveDocx(const DocumentModel& model, const QString& path) {
  SaveAsDocx(model, path, path.endsWith(u".docm", Qt::CaseInsensitive));
}

QByteArray RtfBytes(const DocumentModel& model) { return WriteRtf(model); }
QByteArray TextBytes(const DocumentModel& model) { return WriteText(model).toUtf8(); }

const std::array<DocumentFormatInfo, 7> kFormats = {{
    {DocumentFormat::Doc, u"doc", u".doc", u"документ Word 97–2003", false, nullptr, SaveDoc},
    {DocumentFormat::Docx, u"docx", u".docx", u"документ Word (Office Open XML)", false, nullptr, SaveDocx},
    {DocumentFormat::Odt, u"odt", u".odt", u"текстовый документ OpenDocument", false, nullptr, SaveAsOdt},
    {DocumentFormat::Rtf, u"rtf", u".rtf", u"RTF", true, RtfBytes,
     [](const DocumentModel& m, const QString& path) { SaveFileAtomically(path, RtfBytes(m)); }},
    {DocumentFormat::Html, u"html", u".html", u"страница HTML (UTF-8)", true, WriteHtml,
     [](const DocumentModel& m, const QString& path) { SaveFileAtomically(path, WriteHtml(m)); }},
    {DocumentFormat::Text, u"txt", u".txt", u"текст с табуляциями между ячейками (UTF-8)", true, TextBytes,
     [](const DocumentModel& m, const QString& path) { SaveFileAtomically(path, TextBytes(m)); }},
    {DocumentFormat::Tex, u"tex", u".tex", u"документ LaTeX для pdflatex, xelatex и lualatex (UTF-8)", true, WriteTex,
     [](const DocumentModel& m, const QString& path) { SaveFileAtomically(path, WriteTex(m)); }},
}};

// The last extension, from its dot; empty when the name has none (a leading
// dot alone is no extension).
QStringView LastExtension(QStringView name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot) : QStringView();
}

}  // namespace

std::span<const DocumentFormatInfo> DocumentFormats() { return kFormats; }

const DocumentFormatInfo& FormatInfo(DocumentFormat format) {
  for (const DocumentFormatInfo& info : kFormats)
    if (info.format == format) return info;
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
  return DocumentFormat::Doc;
}

}  // namespace tabulon::document
