// What the table of workbook formats feeds beyond the readers: the open
// dialog's entries, the document's name beside a workbook, the MIME types
// and the help's lists.
#include "sheets/workbook_formats.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tabulon::sheets {

namespace {

// An entry of the open dialog: its description, the family's name in the
// help's lists, and a pattern it shows before the patterns of its formats'
// extensions (the original program's "*.xls*"; the extensions it already
// matches are not repeated).
struct WorkbookDialogEntry {
  QStringView description;
  QStringView family;
  QStringView leadPattern;  // may be empty
};

// The entries, Excel's first; entry n of the dialog is element n - 1.
const std::array<WorkbookDialogEntry, 2> kDialogEntries = {{
    {u"Файлы Microsoft Excel", u"Excel", u"*.xls*"},
    {u"Таблицы OpenDocument", u"OpenDocument", {}},
}};

// Any other name's document: the Word 97–2003 format.
constexpr QStringView kOtherDocument = u".doc";

QRegularExpression Wildcard(const QString& pattern) {
  return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                            QRegularExpression::CaseInsensitiveOption);
}

// The patterns of dialog entry `entry`: its lead pattern, then "*" and each
// extension of its formats that the lead pattern does not match already.
QStringList EntryPatterns(int entry) {
  QStringList patterns;
  const QStringView lead = kDialogEntries[static_cast<size_t>(entry - 1)].leadPattern;
  if (!lead.isEmpty()) patterns << lead.toString();
  const QRegularExpression leading = Wildcard(lead.toString());
  for (const QString& extension : WorkbookExtensions(entry))
    if (lead.isEmpty() || !leading.match(u'a' + extension).hasMatch()) patterns << u'*' + extension;
  return patterns;
}

// The last extension, from its dot; empty when the name has none (a leading
// dot alone is no extension).
QStringView LastExtension(QStringView name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot) : QStringView();
}

bool IsOwnExtension(const WorkbookFormat& format, QStringView extension) {
  for (const WorkbookExtension& e : format.extensions)
    if (extension.compare(e.extension, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// With an asked format: whether `extension` is the format's workbook's.
bool GivesWay(const WorkbookFormat& format, QStringView extension) {
  if (format.documentRule.stems.empty()) return IsOwnExtension(format, extension);
  for (QStringView stem : format.documentRule.stems)
    if (extension.startsWith(stem, Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace

QStringList WorkbookExtensions(int dialogEntry) {
  QStringList extensions;
  for (const WorkbookFormat& format : WorkbookFormats())
    if (dialogEntry == 0 || format.dialogEntry == dialogEntry)
      for (const WorkbookExtension& e : format.extensions) extensions << e.extension.toString();
  return extensions;
}

QStringList WorkbookMimeTypes() {
  QStringList types;
  for (const WorkbookFormat& format : WorkbookFormats())
    for (const WorkbookExtension& e : format.extensions) types << e.mimeType.toString();
  return types;
}

QString WorkbookExtensionLines() {
  qsizetype width = 0;
  for (const WorkbookDialogEntry& entry : kDialogEntries) width = std::max(width, entry.family.size());
  QString lines;
  for (size_t i = 0; i < kDialogEntries.size(); ++i)
    lines += QStringLiteral("  %1  %2\n")
                 .arg(kDialogEntries[i].family.toString().leftJustified(width),
                      WorkbookExtensions(static_cast<int>(i) + 1).join(QStringLiteral(", ")));
  return lines;
}

QString WorkbookDialogFilter() {
  QStringList parts;
  for (size_t i = 0; i < kDialogEntries.size(); ++i)
    parts << kDialogEntries[i].description.toString() << EntryPatterns(static_cast<int>(i) + 1).join(u';');
  return parts.join(u'|');
}

int FilterIndexOf(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  for (size_t i = 0; i < kDialogEntries.size(); ++i)
    for (const QString& pattern : EntryPatterns(static_cast<int>(i) + 1))
      if (Wildcard(pattern).match(name).hasMatch()) return static_cast<int>(i) + 1;
  return 1;
}

QString AnyCasePattern(QStringView pattern) {
  QString any;
  any.reserve(pattern.size() * 4);
  bool inBracket = false;
  for (const QChar c : pattern) {
    // A bracket the pattern has of its own is left as it is.
    if (c == u'[') inBracket = true;
    if (!inBracket && c.toLower() != c.toUpper()) {
      any += u'[';
      any += c.toLower();
      any += c.toUpper();
      any += u']';
    } else {
      any += c;
    }
    if (c == u']') inBracket = false;
  }
  return any;
}

QString DocumentName(const QString& fileTitle) {
  if (fileTitle.isEmpty()) return {};
  const QStringView last = LastExtension(fileTitle);
  for (const WorkbookFormat& format : WorkbookFormats()) {
    const DocumentRule& rule = format.documentRule;
    if (!rule.every.isEmpty()) {
      if (fileTitle.contains(rule.every, Qt::CaseInsensitive)) {
        QString name = fileTitle;
        return name.replace(rule.every.toString(), rule.into.toString(), Qt::CaseInsensitive);
      }
    } else if (IsOwnExtension(format, last)) {
      return fileTitle.left(fileTitle.size() - last.size()).append(rule.into);
    }
  }
  return QString(fileTitle).append(kOtherDocument);
}

QString DocumentName(const QString& fileTitle, QStringView extension) {
  if (fileTitle.isEmpty()) return {};
  const QStringView last = LastExtension(fileTitle);
  if (!last.isEmpty())
    for (const WorkbookFormat& format : WorkbookFormats())
      if (GivesWay(format, last)) return fileTitle.left(fileTitle.size() - last.size()).append(extension);
  return QString(fileTitle).append(extension);
}

}  // namespace tabulon::sheets
