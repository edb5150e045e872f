// BIFF12 parts of .xlsb: records of a 1–2 byte type and a 1–4 byte size
// (7 bits a byte), read as the part inflates.
#include "sheets/ooxml/parts.h"
#include "sheets/record_bytes.h"
#include "sheets/text_codec.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"

namespace tabulon::sheets {

namespace {

constexpr uint32_t kMaxRecord = uint32_t{16} << 20;  // larger records are skipped unread

// The XLWideString at `at` (u32 count + UTF-16LE); false when it does not
// fit in the record or is null. Appended to `out` when it has at most
// `most` characters.
enum class Wide { Missing, Appended, TooLong };
Wide WideString(const uint8_t* d, uint32_t len, uint32_t at, std::string& out, size_t most = SIZE_MAX) {
  if (uint64_t{at} + 4 > len) return Wide::Missing;
  const uint32_t count = U32(d + at);
  if (count == 0xFFFFFFFFu || uint64_t{at} + 4 + uint64_t{count} * 2 > len) return Wide::Missing;
  if (count > most) return Wide::TooLong;
  AppendUtf16Le(out, d + at + 4, count);
  return Wide::Appended;
}

// Whether two wide strings (the second not null) starting at `at` end
// exactly at the end of the record.
bool NamesFit(const uint8_t* d, uint32_t len, uint32_t at) {
  uint64_t p = at;
  for (int i = 0; i < 2; ++i) {
    if (p + 4 > len) return false;
    const uint32_t count = U32(d + p);
    p += 4;
    if (count != 0xFFFFFFFFu) p += uint64_t{count} * 2;
    else if (i == 1) return false;
  }
  return p == len;
}

class RecordHandler {
 public:
  virtual ~RecordHandler() = default;
  // False ends the reading.
  virtual bool Record(uint32_t type, const uint8_t* data, uint32_t length) = 0;
};

// Reads the record type (at most 2 bytes) or size (at most 4) at `p`: 7 bits
// a byte, lowest first, the top bit set on every byte but the last. False
// when the buffer ends first; a number running past `most` bytes is corrupt.
bool ReadHeaderNumber(const std::vector<uint8_t>& buffer, size_t& p, int most, const char* what, uint32_t& value) {
  int used = 0;
  for (; used < most && p < buffer.size(); ++used) {
    const uint8_t b = buffer[p++];
    value |= uint32_t{b & 0x7Fu} << (7 * used);
    if (!(b & 0x80)) return true;
  }
  if (used >= most) Corrupt(what);
  return false;
}

void ReadRecords(ZipPackage& zip, const std::string& part, RecordHandler& handler) {
  std::vector<uint8_t> buffer;
  size_t skip = 0;
  bool going = true;
  zip.Stream(part, [&](char* chunk, size_t size) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(chunk);
    if (skip > 0) {
      size_t n = std::min(skip, size);
      skip -= n, in += n, size -= n;
    }
    buffer.insert(buffer.end(), in, in + size);
    size_t pos = 0;
    while (going) {
      size_t p = pos;
      uint32_t type = 0, length = 0;
      if (!ReadHeaderNumber(buffer, p, 2, "record type", type) ||
          !ReadHeaderNumber(buffer, p, 4, "record size", length))
        break;
      if (length > kMaxRecord) {
        const size_t have = buffer.size() - p;
        if (have >= length) {
          pos = p + length;
          continue;
        }
        skip = length - have;
        pos = buffer.size();
        break;
      }
      if (buffer.size() - p < length) break;
      going = handler.Record(type, buffer.data() + p, length);
      pos = p + length;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(pos));
    return going;
  });
}

class WorkbookRecords : public RecordHandler {
 public:
  WorkbookRecords(WorkbookInfo& info, bool names) : info_(info), names_(names) {}
  bool Record(uint32_t type, const uint8_t* d, uint32_t n) override {
    switch (type) {
      case 153:  // BrtWbProp
        if (n >= 4) info_.date1904 = U32(d) & 1;
        break;
      case 158:  // BrtBookView
        if (n >= 28 && !view_) {
          info_.active = U32(d + 24);
          view_ = true;
        }
        break;
      case 156: {  // BrtBundleSh
        // hsState, iTabID, strRelID, strName; some early writers put four
        // more bytes before strRelID, which shows when the names do not fit.
        const uint32_t at = NamesFit(d, n, 8) || !NamesFit(d, n, 12) ? 8 : 12;
        std::string id, name;
        WideString(d, n, at, id);
        if (names_ && uint64_t{at} + 4 <= n) {
          // strName follows strRelID, which may be null (no characters).
          const uint32_t count = U32(d + at);
          const uint64_t next = uint64_t{at} + 4 + (count == 0xFFFFFFFFu ? 0 : uint64_t{count} * 2);
          if (next <= n) WideString(d, n, static_cast<uint32_t>(next), name);
        }
        budget_.Take(id, name);
        info_.sheets.push_back(std::move(id));
        if (names_) info_.names.push_back(std::move(name));
        break;
      }
      case 144:  // BrtEndBundleShs
        return true;
      default: break;
    }
    return true;
  }

 private:
  WorkbookInfo& info_;
  bool names_;
  bool view_ = false;
  ListBudget budget_{Problem::TooManySheets, kMaxSheets};
};

class StyleRecords : public RecordHandler {
 public:
  explicit StyleRecords(DateStyles& styles) : styles_(styles) {}
  bool Record(uint32_t type, const uint8_t* d, uint32_t n) override {
    if (type == 44 && n >= 2) {  // BrtFmt
      std::string code;
      WideString(d, n, 2, code);
      styles_.AddFormat(U16(d), code);
    } else if (type == 617) {  // BrtBeginCellXFs
      inCellXfs_ = true;
    } else if (type == 618) {
      inCellXfs_ = false;
    } else if (type == 47 && inCellXfs_ && n >= 4) {  // BrtXF
      styles_.AddCellFormat(U16(d + 2));
    }
    return true;
  }

 private:
  DateStyles& styles_;
  bool inCellXfs_ = false;
};

class StringRecords : public RecordHandler {
 public:
  StringRecords(std::string& text, StringTable& table) : text_(text), table_(table) {}
  bool Record(uint32_t type, const uint8_t* d, uint32_t n) override {
    if (type != 19) return true;  // BrtSSTItem: flags, then the string
    if (n >= 1 && WideString(d, n, 1, text_, kMaxCellUnits) == Wide::TooLong) table_.AddTooLong();
    else table_.Add(text_.size());
    return true;
  }

 private:
  std::string& text_;
  StringTable& table_;
};

class SheetRecords : public RecordHandler {
 public:
  // `column`: the column read, from 0 (as the records count).
  SheetRecords(ColumnStore& store, const StringTable& strings, const DateStyles& styles, int64_t column)
      : store_(store), text_(store.text()), strings_(strings), styles_(styles), column_(column) {}

  bool Record(uint32_t type, const uint8_t* d, uint32_t n) override {
    if (type == 0) {  // BrtRowHdr
      if (n < 4) Corrupt("row header");
      const uint32_t rw = U32(d);
      // A row past the sheet's last, or more rows than a sheet has, is no
      // part of the sheet: the sheet ends there.
      if (rw >= kSheetRows || ++rows_ > kSheetRows) {
        finished_ = true;
        return false;
      }
      row_ = static_cast<int32_t>(rw + 1);
      col_ = -1;
      return store_.Reach(row_);
    }
    if (type == 146) {  // BrtEndSheetData
      finished_ = true;
      return false;
    }
    uint32_t at;  // where the value begins
    if (type >= 1 && type <= 11) {
      if (n < 8) Corrupt("cell");
      col_ = U32(d);
      at = 8;
    } else if (type >= 12 && type <= 18) {
      if (n < 4) Corrupt("cell");
      ++col_;
      at = 4;
    } else if (type == 62) {  // BrtCellRString
      if (n < 9) Corrupt("cell");
      col_ = U32(d);
      at = 9;
    } else {
      return true;
    }
    if (col_ != column_) return true;
    const uint32_t xf = U32(d + at - (type == 62 ? 5 : 4)) & 0xFFFFFF;
    auto need = [&](uint32_t bytes) {
      if (uint64_t{at} + bytes > n) Corrupt("cell value");
    };
    Cell cell;
    switch (type) {
      case 1:
      case 12: break;  // blank
      case 2:
      case 13:
        need(4);
        cell = Cell::MakeNumber(RkValue(U32(d + at)), styles_.IsDate(xf));
        break;
      case 3:
      case 14:
      case 11:
        need(1);
        cell = Cell::MakeErrorCode(d[at]);
        break;
      case 4:
      case 15:
      case 10:
        need(1);
        cell = Cell::MakeBool(d[at] != 0);
        break;
      case 5:
      case 16:
      case 9:
        need(8);
        cell = Cell::MakeNumber(F64(d + at), styles_.IsDate(xf));
        break;
      case 6:
      case 17:
      case 8:
      case 62: {
        const size_t start = text_.size();
        const Wide read = WideString(d, n, at, text_, kMaxCellUnits);
        if (read == Wide::Missing) Corrupt("cell text");
        if (read == Wide::TooLong) throw WorkbookError(Problem::LongText, "cell text", row_);
        cell = Cell::MakeText(start, static_cast<uint32_t>(text_.size() - start));
        break;
      }
      case 7:
      case 18: {
        need(4);
        cell = strings_.CellOf(U32(d + at), row_);
        break;
      }
      default: break;
    }
    return store_.Put(row_, cell);
  }

  bool finished() const { return finished_; }

 private:
  ColumnStore& store_;
  std::string& text_;
  const StringTable& strings_;
  const DateStyles& styles_;
  int64_t column_;
  int32_t row_ = 1;
  int64_t rows_ = 0;  // row headers met
  int64_t col_ = -1;
  bool finished_ = false;
};

class BinSheetReader final : public SheetReader {
 public:
  BinSheetReader(std::shared_ptr<ZipPackage> zip, std::string part, StringTable strings, DateStyles styles,
                 int32_t column)
      : zip_(std::move(zip)),
        part_(std::move(part)),
        strings_(std::move(strings)),
        styles_(std::move(styles)),
        column_(column) {}

  void Fill(ColumnStore& store, int32_t fromRow) override {
    store.BeginFill(fromRow);
    SheetRecords records(store, strings_, styles_, column_ - 1);
    bool ended = true;
    struct Watch : RecordHandler {
      SheetRecords& inner;
      bool& ended;
      Watch(SheetRecords& i, bool& e) : inner(i), ended(e) {}
      bool Record(uint32_t type, const uint8_t* d, uint32_t n) override {
        bool go = inner.Record(type, d, n);
        if (!go && !inner.finished()) ended = false;
        return go;
      }
    } watch(records, ended);
    ReadRecords(*zip_, part_, watch);
    if (ended) store.FinishAll();
  }

 private:
  std::shared_ptr<ZipPackage> zip_;
  std::string part_;
  StringTable strings_;
  DateStyles styles_;
  int32_t column_;
};

}  // namespace

WorkbookInfo ReadBinWorkbook(ZipPackage& zip, const std::string& part, bool names) {
  WorkbookInfo info;
  WorkbookRecords records(info, names);
  ReadRecords(zip, part, records);
  return info;
}

void ReadBinStyles(ZipPackage& zip, const std::string& part, DateStyles& styles) {
  StyleRecords records(styles);
  ReadRecords(zip, part, records);
}

StringTable ReadBinSharedStrings(ZipPackage& zip, const std::string& part, std::string& text) {
  StringTable table(text.size());
  StringRecords records(text, table);
  ReadRecords(zip, part, records);
  return table;
}

std::unique_ptr<SheetReader> MakeBinSheetReader(std::shared_ptr<ZipPackage> zip, std::string part,
                                                StringTable strings, DateStyles styles, int32_t column) {
  return std::make_unique<BinSheetReader>(std::move(zip), std::move(part), std::move(strings), std::move(styles),
                                          column);
}

}  // namespace tabulon::sheets
