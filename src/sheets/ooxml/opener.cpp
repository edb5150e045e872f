// An Office Open XML workbook (.xlsx family and .xlsb): relationships lead
// from the package to the workbook part, from it to the sheet read (the
// active one, or the one the selection names), the shared strings and the
// styles.
#include "sheets/ooxml/opener.h"

#include "sheets/ooxml/parts.h"
#include "sheets/workbook_error.h"

namespace tabulon::sheets {

namespace {

// The size test must come first, or the unsigned subtraction would wrap for a short string.
bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Takes the first officeDocument relationship whose target exists in the package, and otherwise
// tries the usual paths, XML before binary. Returns an empty string when nothing is found.
std::string OoxmlWorkbookPart(ZipPackage& zip) {
  std::string workbook;
  for (const Relationship& r : zip.Relationships(""))
    if (TypeIs(r.type, "officeDocument") && zip.Has(r.target)) {
      workbook = r.target;
      break;
    }
  if (workbook.empty()) {
    for (const char* guess : {"xl/workbook.xml", "xl/workbook.bin"})
      if (zip.Has(guess)) {
        workbook = guess;
        break;
      }
  }
  return workbook;
}

OpenedSheet OpenOoxmlWorkbook(std::shared_ptr<ZipPackage> zip, const std::string& workbook, ColumnStore& store,
                              const Selection& selection, bool xmlRowShortcut) {
  // The suffix of the workbook part alone chooses between the binary and XML readers for every
  // part read below.
  const bool binary = EndsWith(workbook, ".bin");
  const SheetFinder finder(selection);

  WorkbookInfo info = binary ? ReadBinWorkbook(*zip, workbook, !finder.active())
                             : ReadXmlWorkbook(*zip, workbook, !finder.active());
  if (info.sheets.empty()) Corrupt("no sheets");
  // An index past the end falls back to the first sheet: with 3 sheets, 7 becomes 0. This relies
  // on the empty list having been refused just above.
  if (info.active >= info.sheets.size()) info.active = 0;
  OpenedSheet opened;
  if (!finder.active()) {
    // The index found in names is then used on info.sheets, so both lists must keep the same
    // order.
    info.active = static_cast<uint32_t>(finder.Find(info.names, info.active));
    opened.name = info.names[info.active];
  }

  // The sheet pointer set in the loop points into this vector, which must stay alive and
  // unmodified while it is used.
  std::vector<Relationship> rels = zip->Relationships(workbook);
  const Relationship* sheet = nullptr;
  std::string styles, strings;
  for (const Relationship& r : rels) {
    // info.sheets holds relationship ids, not paths. For styles and strings the first non-empty
    // target wins.
    if (r.id == info.sheets[info.active]) sheet = &r;
    if (TypeIs(r.type, "styles") && styles.empty()) styles = r.target;
    if (TypeIs(r.type, "sharedStrings") && strings.empty()) strings = r.target;
  }
  if (!sheet) Corrupt("active sheet has no relationship");

  opened.date1904 = info.date1904;
  if (TypeIs(sheet->type, "chartsheet")) opened.kind = SheetKind::Chart;
  else if (TypeIs(sheet->type, "dialogsheet")) opened.kind = SheetKind::Dialog;
  else if (TypeIs(sheet->type, "xlMacrosheet") || TypeIs(sheet->type, "xlIntlMacrosheet")) opened.kind = SheetKind::Macro;
  else if (!TypeIs(sheet->type, "worksheet")) Corrupt("active sheet of unknown type");
  // Chart, dialog and macro sheets return with their kind and date1904 set but no reader assigned.
  // A worksheet sets no kind above, so it relies on the default in OpenedSheet.
  if (opened.kind != SheetKind::Worksheet) return opened;
  if (!zip->Has(sheet->target)) Corrupt("missing sheet part");

  DateStyles dates;
  if (!styles.empty() && zip->Has(styles)) {
    if (binary) ReadBinStyles(*zip, styles, dates);
    else ReadXmlStyles(*zip, styles, dates);
  }
  // Runs after any styles are read, and also when the workbook has no styles part.
  dates.Resolve();
  StringTable table(store.text().size());
  if (!strings.empty() && zip->Has(strings))
    table = binary ? ReadBinSharedStrings(*zip, strings, store.text())
                   : ReadXmlSharedStrings(*zip, strings, store.text(), xmlRowShortcut);
  // Must follow the loading of shared strings, which are given store.text(), and come before any
  // cell text is added.
  store.MarkSharedTextEnd();
  opened.reader = binary ? MakeBinSheetReader(zip, sheet->target, std::move(table), std::move(dates), selection.column)
                         : MakeXmlSheetReader(zip, sheet->target, std::move(table), std::move(dates), info.date1904,
                                            xmlRowShortcut, selection.column);
  return opened;
}

}  // namespace tabulon::sheets
