// The workbook-wide parts of SpreadsheetML (.xlsx/.xlsm/.xltx/.xltm,
// Transitional and Strict), streamed through the XML scanner: workbook.xml (the sheets,
// the active tab, the 1904 date system), styles.xml (which cell formats are
// dates) and sharedStrings.xml.
#include "sheets/ooxml/parts.h"
#include "sheets/ooxml/xlsx_escapes.h"
#include "sheets/ooxml/xlsx_rich_text.h"
#include "sheets/package/xml_events.h"
#include "sheets/package/xml_number.h"
#include "sheets/package/xml_raw.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"

#include <cstring>

namespace tabulon::sheets {

namespace {

// A missing attribute arrives as null and reads as false.
bool IsTrue(const char* v) { return v && (std::string_view(v) == "1" || std::string_view(v) == "true"); }

class WorkbookHandler : public XmlHandler {
 public:
  WorkbookHandler(WorkbookInfo& info, bool names) : info_(info), names_(names) {}
  void Start(std::string_view local, const char** attrs) override {
    if (local == "workbookPr") {
      info_.date1904 = IsTrue(Attribute(attrs, "date1904"));
    } else if (local == "workbookView" && !view_) {
      // Only the first workbookView sets the active tab; later ones are ignored.
      view_ = true;
      info_.active = UnsignedOr(Attribute(attrs, "activeTab"), 0);
    } else if (local == "sheet") {
      const char* id = Attribute(attrs, "id");
      const char* name = names_ ? Attribute(attrs, "name") : nullptr;
      // The budget is charged before the strings are stored; a name counts only when names were
      // asked for.
      budget_.Take((id ? std::strlen(id) : 0) + (name ? std::strlen(name) : 0));
      info_.sheets.emplace_back(id ? id : "");
      // Added even when the name is missing, so that names[i] stays the name of sheets[i].
      if (names_) info_.names.emplace_back(name ? name : "");
    }
  }
  void End(std::string_view) override {}

 private:
  WorkbookInfo& info_;
  bool names_;
  bool view_ = false;
  ListBudget budget_{Problem::TooManySheets, kMaxSheets};
};

// Collects number formats and the cell formats that use them. The xf elements are counted only
// inside cellXfs, because cellStyleXfs holds xf elements too and a cell's style index counts just
// those of cellXfs.
class StylesHandler : public XmlHandler {
 public:
  explicit StylesHandler(DateStyles& styles) : styles_(styles) {}
  void Start(std::string_view local, const char** attrs) override {
    if (local == "numFmt") {
      const char* code = Attribute(attrs, "formatCode");
      styles_.AddFormat(UnsignedOr(Attribute(attrs, "numFmtId"), 0), code ? code : "");
    } else if (local == "cellXfs") {
      inCellXfs_ = true;
    } else if (local == "xf" && inCellXfs_) {
      // An xf without numFmtId is still added, as format 0; leaving it out would shift the index
      // of every later one.
      styles_.AddCellFormat(UnsignedOr(Attribute(attrs, "numFmtId"), 0));
    }
  }
  void End(std::string_view local) override {
    if (local == "cellXfs") inCellXfs_ = false;
  }

 private:
  DateStyles& styles_;
  bool inCellXfs_ = false;
};

// Each finished item makes exactly one table entry, through Add or AddTooLong, whichever way it is
// read. Cells name strings by position, so a skipped item would shift all that follow.
class SharedStringsHandler : public XmlHandler {
 public:
  SharedStringsHandler(std::string& text, StringTable& table, bool shortcut)
      : text_(text), table_(table), shortcut_(shortcut) {}
  void Start(std::string_view local, const char**) override {
    // <sstItem> is what the Excel 2007 beta wrote.
    if (local == "si" || local == "sstItem") {
      inSi_ = true;
      siStart_ = text_.size();
      rich_.Reset(siStart_);
    } else if (inSi_) {
      // Marks where this <t> begins, so that its end decodes only its own escapes and not text
      // decoded before.
      if (local == "t") rich_.BeginT(text_.size());
      rich_.Start(local);
    }
  }
  void End(std::string_view local) override {
    if (local == "si" || local == "sstItem") {
      inSi_ = false;
      // The rich text reader has already cut the item's bytes from the text. An item without any
      // <t> goes to Keep with no bytes and still gets its entry.
      if (rich_.tooLong()) table_.AddTooLong();
      else Keep(siStart_);
    } else if (inSi_) {
      rich_.End(local, text_);
    }
  }
  void Text(const char* s, int len) override { rich_.Text(text_, s, len); }

  // A plain string, <si><t>…</t></si> with nothing to decode but _xHHHH_
  // escapes, taken whole (as nearly every string is written); anything else
  // goes event by event.
  size_t Raw(const char* p, const char* end) override {
    static constexpr std::string_view kSi = "<si><t>", kSiKept = "<si><t xml:space=\"preserve\">",
                                      kEnd = "</t></si>";
    // 16 is the shortest whole item: 7 bytes of "<si><t>" and 9 of "</t></si>".
    if (!shortcut_ || inSi_ || end - p < 16 || p[1] != 's' || p[2] != 'i') return 0;
    const char* q = p;
    if (raw::At(q, end, kSi)) q += kSi.size();
    else if (raw::At(q, end, kSiKept)) q += kSiKept.size();
    else return 0;
    // Stopping at '&' or a carriage return makes the check below fail, which leaves entities and
    // line ends to the XML scanner. Nothing has been stored by then, so returning 0 is harmless.
    const char* lt = raw::FindAny<'<', '&', '\r'>(q, end);
    if (lt == end || !raw::At(lt, end, kEnd)) return 0;
    const size_t start = text_.size();
    // The raw limit applies before decoding, since an escape takes 7 bytes and shrinks when
    // decoded; Keep measures the result.
    if (static_cast<size_t>(lt - q) > kMaxRawCellBytes) {
      table_.AddTooLong();
    } else {
      text_.append(q, static_cast<size_t>(lt - q));
      DecodeEscapes(text_, start);
      Keep(start);
    }
    // Counts from p, tags included: "<si><t>ab</t></si>" gives 9 + 9 = 18.
    return static_cast<size_t>(lt + kEnd.size() - p);
  }

 private:
  // The string from `start` to the end of the text, measured against a cell
  // once here (the cells that name it are not measured again).
  void Keep(size_t start) {
    if (FitsInCell(text_.data() + start, text_.size() - start)) {
      table_.Add(text_.size());
    } else {
      // Add is told only where the text ends, so a rejected string's bytes must go before the next
      // one is appended.
      text_.resize(start);
      table_.AddTooLong();
    }
  }

  std::string& text_;
  StringTable& table_;
  XlsxRichText rich_;
  bool shortcut_;
  bool inSi_ = false;
  size_t siStart_ = 0;
};

}  // namespace

WorkbookInfo ReadXmlWorkbook(ZipPackage& zip, const std::string& part, bool names) {
  WorkbookInfo info;
  WorkbookHandler handler(info, names);
  ParseXmlPart(zip, part, handler);
  return info;
}

void ReadXmlStyles(ZipPackage& zip, const std::string& part, DateStyles& styles) {
  StylesHandler handler(styles);
  ParseXmlPart(zip, part, handler);
}

StringTable ReadXmlSharedStrings(ZipPackage& zip, const std::string& part, std::string& text, bool shortcut) {
  // The text may already hold something, so the table starts from its present length.
  StringTable table(text.size());
  SharedStringsHandler handler(text, table, shortcut);
  ParseXmlPart(zip, part, handler);
  return table;
}

}  // namespace tabulon::sheets
