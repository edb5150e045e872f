// .xls: the BIFF8 (Excel 97–2003) and BIFF5 (Excel 5.0/95) record streams.
#include "sheets/biff/opener.h"

#include "sheets/biff/code_page.h"
#include "sheets/biff/crypt.h"
#include "sheets/biff/ole2_container.h"
#include "sheets/biff/records.h"
#include "sheets/date_format.h"
#include "sheets/record_bytes.h"
#include "sheets/text_codec.h"
#include "sheets/workbook_budgets.h"
#include "sheets/workbook_error.h"

#include <algorithm>
#include <utility>

namespace tabulon::sheets {

namespace {

using biff::Record;
using biff::Records;
using biff::Segments;
namespace rec = biff::rec;

constexpr size_t kStreamCap = size_t{512} << 20;

struct SheetEntry {
  uint32_t pos;
  uint8_t type;
  size_t name;  // where its BOUNDSHEET record's data begins in the stream
};

// A string of a cell or sheet record at `p`, of `size` bytes at most: its
// character count in `countBytes` bytes (2 in a LABEL, 1 for a BOUNDSHEET's
// name), then in BIFF8 an option byte and the characters in UTF-16LE or
// Latin-1, in BIFF5 the code page's bytes. Lenient as Excel is: a string
// cut short by its record keeps what is there, and an empty one may lack its
// option byte. False when not even the count (and the option byte) is there.
bool AppendString(std::string& out, const uint8_t* p, size_t size, size_t countBytes, int version,
                  const CodePage& codePage) {
  if (size < countBytes) return false;
  size_t count = countBytes == 2 ? U16(p) : p[0];
  if (count == 0) return true;
  p += countBytes;
  size -= countBytes;
  if (version == 8) {
    if (size < 1) return false;
    const bool high = p[0] & 1;
    count = std::min(count, high ? (size - 1) / 2 : size - 1);
    if (high) AppendUtf16Le(out, p + 1, count);
    else AppendLatin1(out, p + 1, count);
  } else {
    codePage.Append(out, p, std::min(count, size));
  }
  return true;
}

class BiffSheetReader final : public SheetReader {
 public:
  // `column`: the column read, from 0 (BIFF counts columns so).
  BiffSheetReader(std::vector<uint8_t> stream, int version, CodePage codePage, StringTable sst,
                  DateStyles styles, size_t sheetPos, uint32_t column)
      : stream_(std::move(stream)),
        version_(version),
        codePage_(std::move(codePage)),
        sst_(std::move(sst)),
        styles_(std::move(styles)),
        sheetPos_(sheetPos),
        column_(column) {}

  // The kind of sheet its BOF (and WSBOOL) declare.
  SheetKind Kind() const;
  void Fill(ColumnStore& store, int32_t fromRow) override;

 private:
  // Appends a BIFF8 XLUnicodeString or a BIFF5 byte string at `p`.
  bool AppendLabel(std::string& out, const uint8_t* p, size_t size) const {
    return AppendString(out, p, size, 2, version_, codePage_);
  }
  Cell Number(double v, uint16_t xf) const { return Cell::MakeNumber(v, styles_.IsDate(xf)); }

  std::vector<uint8_t> stream_;
  int version_;
  CodePage codePage_;
  StringTable sst_;
  DateStyles styles_;
  size_t sheetPos_;
  uint32_t column_;
};

SheetKind BiffSheetReader::Kind() const {
  Records records(stream_, sheetPos_);
  Record r;
  if (!records.Next(r) || r.type != rec::Bof || r.length < 4) Corrupt("sheet BOF");
  const uint16_t dt = U16(r.data + 2);
  if (dt == 0x0020) return SheetKind::Chart;
  if (dt == 0x0040) return SheetKind::Macro;
  if (dt == 0x0006) return SheetKind::Module;
  // A dialog sheet is a worksheet substream with fDialog set in WSBOOL.
  for (int i = 0; i < 64 && records.Next(r); ++i) {
    if (r.type == rec::Eof || r.type == rec::Bof) break;
    if (r.type == rec::WsBool && r.length >= 2) {
      if (U16(r.data) & 0x0010) return SheetKind::Dialog;
      break;
    }
  }
  return SheetKind::Worksheet;
}

void BiffSheetReader::Fill(ColumnStore& store, int32_t /*fromRow*/) {
  // At most 65,536 rows: the whole column is taken at once.
  store.BeginFillAll();
  std::string& text = store.text();
  Records records(stream_, sheetPos_);
  Record r;
  int depth = 0;
  int32_t pendingString = -1;  // row of a string formula waiting for its STRING
  auto put = [&](uint16_t row, const Cell& cell) { store.Put(int32_t{row} + 1, cell); };
  while (records.Next(r)) {
    const uint16_t t = r.type;
    if (t == rec::Bof || t == rec::Bof2 || t == rec::Bof3 || t == rec::Bof4) {
      ++depth;
      continue;
    }
    if (t == rec::Eof) {
      if (--depth <= 0) break;
      continue;
    }
    if (depth != 1) continue;  // an embedded chart
    const uint8_t* d = r.data;
    const size_t n = r.length;
    if (t == rec::String) {
      if (pendingString < 0) continue;
      const uint16_t row = static_cast<uint16_t>(pendingString);
      pendingString = -1;
      const size_t at = text.size();
      if (version_ == 8) {
        Segments seg;
        seg.Add(d, n);
        uint16_t type;
        while (records.PeekType(type) && type == rec::Continue) {
          Record c;
          records.Next(c);
          seg.Add(c.data, c.length);
        }
        uint16_t count;
        uint8_t flags;
        if (!seg.U16(count) || !seg.Byte(flags) || !seg.Chars(text, count, flags & 1)) Corrupt("STRING");
      } else if (!AppendLabel(text, d, n)) {
        Corrupt("STRING");
      }
      put(row, Cell::MakeText(at, static_cast<uint32_t>(text.size() - at)));
      continue;
    }
    const bool cell = t == rec::Number || t == rec::Rk || t == rec::Label || t == rec::LabelSst ||
                      t == rec::BoolErr || t == rec::Formula || t == rec::Formula4 || t == rec::RString ||
                      t == rec::MulRk || t == 0x0201 || t == 0x00BE;
    if (!cell) continue;
    pendingString = -1;
    if (n < 6) Corrupt("cell record");
    const uint16_t row = U16(d), col = U16(d + 2), xf = U16(d + 4);
    if (t == rec::MulRk) {
      // Columns from colFirst on, six bytes each (cell format, RK), then
      // colLast: the record's size tells how many.
      if (column_ < col) continue;
      if (n < 12) {
        if (col == column_) Corrupt("MULRK");
        continue;
      }
      const size_t at = 4 + 6 * size_t{column_ - col};
      if (at + 6 <= n - 2) put(row, Number(RkValue(U32(d + at + 2)), U16(d + at)));
      continue;
    }
    if (col != column_) continue;
    switch (t) {
      case rec::Number:
        if (n < 14) Corrupt("NUMBER");
        put(row, Number(F64(d + 6), xf));
        break;
      case rec::Rk:
        if (n < 10) Corrupt("RK");
        put(row, Number(RkValue(U32(d + 6)), xf));
        break;
      case rec::Label:
      case rec::RString: {
        const size_t at = text.size();
        if (!AppendLabel(text, d + 6, n - 6)) Corrupt("LABEL");
        put(row, Cell::MakeText(at, static_cast<uint32_t>(text.size() - at)));
        break;
      }
      case rec::LabelSst: {
        if (n < 10) Corrupt("LABELSST");
        put(row, sst_.CellOf(U32(d + 6), int64_t{row} + 1));
        break;
      }
      case rec::BoolErr:
        if (n < 8) Corrupt("BOOLERR");
        put(row, d[7] ? Cell::MakeErrorCode(d[6]) : Cell::MakeBool(d[6] != 0));
        break;
      case rec::Formula:
      case rec::Formula4: {
        if (n < 14) Corrupt("FORMULA");
        const uint8_t* v = d + 6;
        if (v[6] == 0xFF && v[7] == 0xFF) {
          switch (v[0]) {
            case 0:
              pendingString = row;
              put(row, Cell::MakeNoResult());
              break;
            case 1: put(row, Cell::MakeBool(v[2] != 0)); break;
            case 2: put(row, Cell::MakeErrorCode(v[2])); break;
            default: put(row, Cell()); break;  // empty text
          }
        } else {
          put(row, Number(F64(v), xf));
        }
        break;
      }
      default: put(row, Cell()); break;  // BLANK, MULBLANK
    }
  }
  store.FinishAll();
}

// Shared strings: SST and its CONTINUE records. A string holds at most
// 65,535 characters, so one too long for a cell is read before it is marked.
StringTable ReadSst(Segments& seg, std::string& text, size_t bytes) {
  StringTable table(text.size());
  uint32_t total, unique;
  if (!seg.U32(total) || !seg.U32(unique)) return table;
  const size_t limit = bytes / 3 + 1;  // a string takes at least three bytes
  for (size_t i = 0; i < limit; ++i) {
    uint16_t count;
    uint8_t flags;
    if (!seg.U16(count) || !seg.Byte(flags)) break;
    uint16_t runs = 0;
    uint32_t ext = 0;
    if ((flags & 0x08) && !seg.U16(runs)) break;
    if ((flags & 0x04) && !seg.U32(ext)) break;
    const size_t start = text.size();
    const bool ok = seg.Chars(text, count, flags & 1);
    if (FitsInCell(text.data() + start, text.size() - start)) {
      table.Add(text.size());
    } else {
      text.resize(start);
      table.AddTooLong();
    }
    if (!ok || !seg.Skip(uint64_t{runs} * 4 + ext)) break;
  }
  return table;
}

}  // namespace

OpenedSheet OpenBiffWorkbook(const std::string& path, ColumnStore& store, const Selection& selection,
                             std::u16string_view password) {
  Ole2Container ole(path);
  if (ole.Find("EncryptionInfo") >= 0 || ole.Find("EncryptedPackage") >= 0) throw WorkbookError(Problem::Password);
  int index = ole.Find("Workbook");
  bool bookStream = false;
  if (index < 0) {
    index = ole.Find("Book");
    bookStream = true;
  }
  if (index < 0) throw WorkbookError(Problem::NotWorkbook, "no Workbook stream");
  std::vector<uint8_t> stream = ole.Read(index, kStreamCap);

  Record r;
  int version = 0;
  {
    Records records(stream);
    if (!records.Next(r)) CutOff("empty stream");
    if (r.type == rec::Bof2 || r.type == rec::Bof3 || r.type == rec::Bof4) throw WorkbookError(Problem::OldBiff);
    if (r.type != rec::Bof || r.length < 4) throw WorkbookError(Problem::NotWorkbook, "no BOF");
    const uint16_t vers = U16(r.data);
    if (vers == 0x0600) version = 8;
    else if (vers == 0x0500) version = 5;
    else if (vers == 0x0400 || vers == 0x0300 || vers == 0x0200) throw WorkbookError(Problem::OldBiff);
    else version = bookStream ? 5 : 8;
    if (U16(r.data + 2) != 0x0005) Corrupt("first substream is not the workbook globals");
  }

  // Encryption: everything after FILEPASS is decrypted before it is read.
  {
    Records records(stream);
    while (records.Next(r) && r.type != rec::Eof) {
      if (r.type == rec::FilePass) {
        if (version != 8) throw WorkbookError(Problem::Password);
        DecryptBiffStream(stream, r.pos, password);
        break;
      }
    }
  }

  CodePage codePage;
  DateStyles styles;
  std::vector<SheetEntry> sheets;
  ListBudget sheetBudget(Problem::TooManySheets, kMaxSheets);
  StringTable sst(store.text().size());
  const size_t sharedStart = store.text().size();
  bool date1904 = false, window = false;
  uint32_t active = 0;
  Records records(stream);
  records.Next(r);  // BOF
  bool ended = false;
  while (records.Next(r)) {
    const uint8_t* d = r.data;
    const size_t n = r.length;
    switch (r.type) {
      case rec::Eof: ended = true; break;
      case rec::CodePage:
        if (n >= 2 && version == 5) codePage.Select(U16(d));
        break;
      case rec::DateMode:
        if (n >= 2) date1904 = U16(d) == 1;
        break;
      case rec::Window1:
        if (n >= 12 && !window) {
          active = U16(d + 10);
          window = true;
        }
        break;
      case rec::BoundSheet:
        if (n >= 6) {
          sheetBudget.Take();
          sheets.push_back({U32(d), d[5], static_cast<size_t>(d - stream.data())});
        }
        break;
      case rec::Format:
        if (n >= 3) {
          std::string code;
          if (version == 8) {
            Segments seg;
            seg.Add(d + 2, n - 2);
            uint16_t count;
            uint8_t flags;
            if (seg.U16(count) && seg.Byte(flags)) seg.Chars(code, count, flags & 1);
          } else {
            codePage.Append(code, d + 3, std::min<size_t>(d[2], n - 3));
          }
          styles.AddFormat(U16(d), code);
        }
        break;
      case rec::Xf:
        if (n >= 4) styles.AddCellFormat(U16(d + 2));
        break;
      case rec::Sst: {
        if (version != 8) break;
        Segments seg;
        seg.Add(d, n);
        size_t bytes = n;
        uint16_t type;
        while (records.PeekType(type) && type == rec::Continue) {
          Record c;
          records.Next(c);
          seg.Add(c.data, c.length);
          bytes += c.length;
        }
        store.text().resize(sharedStart);
        sst = ReadSst(seg, store.text(), bytes);
        break;
      }
      default: break;
    }
    if (ended) break;
  }
  if (!ended) CutOff("workbook globals without EOF");
  if (sheets.empty()) Corrupt("no sheets");
  styles.Resolve();
  store.MarkSharedTextEnd();

  // WINDOW1 itabCur counts every sheet in BOUNDSHEET order; past the end
  // means the first sheet.
  if (active >= sheets.size()) active = 0;
  OpenedSheet opened;
  const SheetFinder finder(selection);
  if (!finder.active()) {
    // The names, in the code page the globals declared wherever they declared it.
    std::vector<std::string> names;
    for (const SheetEntry& entry : sheets) {
      const uint8_t* d = stream.data() + entry.name;
      const size_t n = U16(d - 2);  // at least 6: the sheet's position, state and type
      std::string name;
      AppendString(name, d + 6, n - 6, 1, version, codePage);
      names.push_back(std::move(name));
    }
    active = static_cast<uint32_t>(finder.Find(names, active));
    opened.name = std::move(names[active]);
  }
  const SheetEntry& sheet = sheets[active];
  opened.date1904 = date1904;
  if (sheet.type == 2) opened.kind = SheetKind::Chart;
  else if (sheet.type == 1) opened.kind = SheetKind::Macro;
  else if (sheet.type == 6) opened.kind = SheetKind::Module;
  size_t sheetPos = sheet.pos;
  if (sheetPos + size_t{4} > stream.size() || U16(&stream[sheetPos]) != rec::Bof) {
    // A wrong stream position: the substreams follow the globals in sheet order.
    sheetPos = 0;
    size_t seen = 0;
    int depth = 0;
    while (records.Next(r)) {
      if (r.type == rec::Bof) {
        if (depth++ == 0 && seen++ == active) {
          sheetPos = r.pos;
          break;
        }
      } else if (r.type == rec::Eof && depth > 0) {
        --depth;
      }
    }
    if (sheetPos == 0) Corrupt("sheet position");
  }
  auto reader = std::make_unique<BiffSheetReader>(std::move(stream), version, std::move(codePage), std::move(sst),
                                                  std::move(styles), sheetPos,
                                                  static_cast<uint32_t>(selection.column - 1));
  if (opened.kind == SheetKind::Worksheet) opened.kind = reader->Kind();
  opened.reader = std::move(reader);
  return opened;
}

}  // namespace tabulon::sheets
