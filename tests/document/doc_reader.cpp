/*
 * Reads a binary Word document back into plain structures that tests can compare. ReadDoc copies
 * the streams out of the compound file, takes the text from its single piece, and gathers
 * character runs and paragraphs from the formatting pages. It then walks the paragraphs in order:
 * cells collect until a row end closes them into a row, rows join the current table, and an
 * ordinary paragraph ends that table. Runs and paragraphs are kept as byte offsets in WordDocument
 * and become text indexes only in that walk. The ok flag is set last, after page and font are
 * read.
 */
#include "doc_reader.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <mutex>

namespace tabulon::support {

namespace {

// Little-endian. The bytes pass through uint8_t first, because a signed char such as 0x80 would
// otherwise spread its sign over the upper bits. The caller keeps the offset inside the array.
uint32_t U16(const QByteArray& b, size_t at) {
  return uint32_t(uint8_t(b[qsizetype(at)])) | uint32_t(uint8_t(b[qsizetype(at + 1)])) << 8;
}
uint32_t U32(const QByteArray& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
// For values that may be negative, such as edges and indents: 0xFF94 gives -108.
int I16(const QByteArray& b, size_t at) { return int16_t(U16(b, at)); }

// Returns a copy, so the stream outlives the container. An absent stream and an empty one both
// give an empty array.
QByteArray Child(GsfInfile* ole, const char* name) {
  GsfInput* in = gsf_infile_child_by_name(ole, name);
  if (!in) return {};
  QByteArray data(qsizetype(gsf_input_size(in)), '\0');
  if (!data.isEmpty()) gsf_input_read(in, size_t(data.size()), reinterpret_cast<guint8*>(data.data()));
  g_object_unref(in);
  return data;
}

// Calls f(opcode, operand offset, operand length) for every sprm in b[from, to).
template <class F>
void ForEachSprm(const QByteArray& b, size_t from, size_t to, F&& f) {
  size_t p = from;
  // A single byte left at the end is padding, not an opcode, and is passed over.
  while (p + 2 <= to) {
    const uint32_t op = U16(b, p);
    size_t operand = p + 2;
    size_t len = 0;
    // The top three bits of an opcode give its operand's size: 0x4A43 >> 13 is 2, so two bytes
    // follow; 0x0835 >> 13 is 0, so one does.
    switch (op >> 13) {
      case 0: case 1: len = 1; break;
      case 2: case 4: case 5: len = 2; break;
      case 3: len = 4; break;
      case 7: len = 3; break;
      default:
        if (op == 0xD608) {  // the length word counts one more than follows
          len = U16(b, operand) - 1;
          operand += 2;
        } else {
          // Variable length: one count byte, then the operand. f gets the offset behind the count,
          // so the count itself can still be read at o - 1.
          len = uint8_t(b[qsizetype(operand)]);
          operand += 1;
        }
    }
    f(op, operand, len);
    p = operand + len;
  }
}

// Walks the FKP pages that the bin table at tb[at, at + lcb) lists and calls
// f(start, end, blob) for every entry of every page, `blob` being the offset
// in `wd` of the entry's property blob, or 0 when it has none. Each entry
// takes `entryBytes` bytes after the page's offsets. The highest page number
// met is kept in `maxPage`.
template <class F>
void ForEachFkpEntry(const QByteArray& wd, const QByteArray& tb, uint32_t at, uint32_t lcb, size_t entryBytes,
                     uint32_t& maxPage, F&& f) {
  // The table holds n + 1 offsets and n page numbers of 4 bytes each, 8n + 4 in all: 20 bytes mean
  // 2 pages.
  const uint32_t n = (lcb - 4) / 8;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t pn = U32(tb, at + 4 * (n + 1) + 4 * k) & 0x3FFFFF;
    maxPage = std::max(maxPage, pn);
    const size_t page = size_t(pn) * 512;
    // The page's last byte is its entry count. The count + 1 offsets come first, then the entries,
    // whose first byte gives the blob's place in 2-byte units: 0x80 means byte 256 of the page.
    const uint32_t count = uint8_t(wd[qsizetype(page + 511)]);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t b = uint8_t(wd[qsizetype(page + 4 * (count + 1) + entryBytes * i)]);
      f(U32(wd, page + 4 * i), U32(wd, page + 4 * (i + 1)), b ? page + 2 * b : 0);
    }
  }
}

struct Run {
  uint32_t start, end;
  bool bold, hidden;
  int hps;
};

// sprms points to a stream held by ReadDoc, so a Para must not outlive that call.
struct Para {
  uint32_t start, end;
  QByteArray page;  // its FKP page
  const QByteArray* sprms = nullptr;  // where grpprl lies: WordDocument, or Data (sprmPHugePapx)
  size_t grpprl = 0, grpprlEnd = 0;
  bool inTable = false, ttp = false;
};

}  // namespace

ReadDocument ReadDoc(const QByteArray& file) {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
  ReadDocument doc;
  GError* error = nullptr;
  // FALSE leaves the bytes with the caller: file must stay alive until the streams are copied out.
  // The container holds its own reference to the input, so ours can be released at once.
  GsfInput* memory = gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()), file.size(), FALSE);
  GsfInfile* ole = gsf_infile_msole_new(memory, &error);
  g_object_unref(memory);
  if (!ole) {
    doc.error = QStringLiteral("not a compound file");
    if (error) g_error_free(error);
    return doc;
  }
  const QByteArray wd = Child(ole, "WordDocument");
  // A bit in the header's flags says which of the two table streams is in use.
  const QByteArray tb = Child(ole, (wd.size() > 0x0B && (U16(wd, 0x0A) & 0x0200)) ? "1Table" : "0Table");
  const QByteArray data = Child(ole, "Data");
  g_object_unref(ole);
  if (wd.size() < 0x400 || tb.isEmpty()) {
    doc.error = QStringLiteral("streams missing");
    return doc;
  }
  doc.nFib = uint16_t(U16(wd, 2));
  const uint32_t ccp = U32(wd, 0x4C);
  // Offset and length of table i lie side by side, 8 bytes per pair: for i = 12 the offset is at
  // 0xFA.
  auto fc = [&](int i) { return U32(wd, 0x9A + 8 * size_t(i)); };
  auto lcb = [&](int i) { return U32(wd, 0x9A + 8 * size_t(i) + 4); };

  // Text of the one piece.
  const uint32_t clx = fc(33);
  // Accepts exactly one piece: 16 bytes are two 4-byte positions and one 8-byte descriptor, and
  // the second position must equal the text length.
  if (uint8_t(tb[qsizetype(clx)]) != 2 || U32(tb, clx + 1) != 16 || U32(tb, clx + 9) != ccp) {
    doc.error = QStringLiteral("unexpected piece table");
    return doc;
  }
  const uint32_t fcText = U32(tb, clx + 15) & 0x3FFFFFFF;
  QString text(qsizetype(ccp), Qt::Uninitialized);
  for (uint32_t i = 0; i < ccp; ++i) text[qsizetype(i)] = QChar(char16_t(U16(wd, fcText + 2 * i)));

  // Character runs.
  std::vector<Run> runs;
  ForEachFkpEntry(wd, tb, fc(12), lcb(12), 1, doc.maxFkpPage, [&](uint32_t start, uint32_t end, size_t chpx) {
    Run r{start, end, false, false, 0};
    if (chpx) {
      ForEachSprm(wd, chpx + 1, chpx + 1 + uint8_t(wd[qsizetype(chpx)]), [&](uint32_t op, size_t o, size_t) {
        if (op == 0x0835) r.bold = wd[qsizetype(o)] != 0;
        if (op == 0x083C) r.hidden = wd[qsizetype(o)] != 0;
        if (op == 0x4A43) r.hps = int(U16(wd, o));
      });
    }
    runs.push_back(r);
  });
  // Finds the last run starting at or before the offset, which needs runs in ascending order. Null
  // when the offset falls in a gap.
  auto runAt = [&](uint32_t at) -> const Run* {
    auto it = std::upper_bound(runs.begin(), runs.end(), at, [](uint32_t v, const Run& r) { return v < r.start; });
    if (it == runs.begin()) return nullptr;
    --it;
    return at < it->end ? &*it : nullptr;
  };

  // Paragraphs.
  std::vector<Para> paras;
  bool hugeOutside = false;
  ForEachFkpEntry(wd, tb, fc(13), lcb(13), 13, doc.maxFkpPage, [&](uint32_t start, uint32_t end, size_t off) {
    Para p;
    p.start = start;
    p.end = end;
    p.sprms = &wd;
    if (off) {
      uint32_t cb = uint8_t(wd[qsizetype(off)]);
      // Two ways to give the length. A non-zero cb means 2 * cb - 1 bytes after it: cb = 5 gives
      // 9, 2 of them the style index. A zero is followed by the real count, and then 2 * cb bytes.
      if (cb) {
        p.grpprl = off + 1 + 2;  // after istd
        p.grpprlEnd = off + 1 + 2 * cb - 1;
      } else {
        cb = uint8_t(wd[qsizetype(off + 1)]);
        p.grpprl = off + 2 + 2;
        p.grpprlEnd = off + 2 + 2 * cb;
      }
      // A first sprmPHugePapx stands for the whole list, kept in the Data
      // stream behind its byte count.
      if (p.grpprl + 6 <= p.grpprlEnd && U16(wd, p.grpprl) == 0x6646) {
        const uint32_t at = U32(wd, p.grpprl + 2);
        // Checks the count word first, then the bytes it announces. The return leaves only this
        // entry, so the flag carries the failure out of the walk.
        if (qsizetype(at) + 2 > data.size() || qsizetype(at) + 2 + qsizetype(U16(data, at)) > data.size()) {
          hugeOutside = true;
          return;
        }
        p.sprms = &data;
        p.grpprl = at + 2;
        p.grpprlEnd = at + 2 + U16(data, at);
        ++doc.paragraphsInData;
      }
      const QByteArray& b = *p.sprms;
      ForEachSprm(b, p.grpprl, p.grpprlEnd, [&](uint32_t op, size_t o, size_t) {
        if (op == 0x2416) p.inTable = b[qsizetype(o)] != 0;
        if (op == 0x2417) p.ttp = b[qsizetype(o)] != 0;
        if (op == 0x2461 && doc.jc < 0) doc.jc = uint8_t(b[qsizetype(o)]);
      });
    }
    paras.push_back(p);
  });
  if (hugeOutside) {
    doc.error = QStringLiteral("sprmPHugePapx outside the Data stream");
    return doc;
  }
  // The first start and last end must match the text, since the walk below turns offsets into
  // indexes by subtracting fcText and halving.
  if (paras.empty() || paras.front().start != fcText || paras.back().end != fcText + 2 * ccp) {
    doc.error = QStringLiteral("paragraphs do not cover the text");
    return doc;
  }
  if (!runs.empty()) doc.halfPoints = runs.front().hps;

  // Tables.
  ReadTable* table = nullptr;
  ReadRow row;
  for (const Para& p : paras) {
    const qsizetype from = qsizetype((p.start - fcText) / 2), to = qsizetype((p.end - fcText) / 2);
    // Each paragraph in a row that is not the row end counts as one cell, and its last character,
    // the mark, is cut off. A stray paragraph break in a text would thus show up as an extra cell.
    if (p.inTable && !p.ttp) {
      ReadCell cell;
      cell.text = text.mid(from, to - from - 1);
      const Run* r = runAt(p.start);
      cell.bold = r && r->bold;
      row.cells.push_back(cell);
    } else if (p.ttp) {
      bool cantSplit = false, cantSplit90 = false, tableTop = false, tableOthers = false;
      uint32_t cellSides = 0;
      const QByteArray& b = *p.sprms;  // the row definition's bytes
      ForEachSprm(b, p.grpprl, p.grpprlEnd, [&](uint32_t op, size_t o, size_t) {
        switch (op) {
          case 0xD608:
            row.columns = uint8_t(b[qsizetype(o)]);
            // n columns have n + 1 edges. The preferred widths get their size here, so this
            // definition must come before the 0xD635 entries that fill them.
            for (int i = 0; i <= row.columns; ++i) row.edges.push_back(I16(b, o + 1 + 2 * size_t(i)));
            row.preferredWidths.assign(size_t(row.columns), -1);
            break;
          case 0x3466: cantSplit = b[qsizetype(o)] != 0; break;
          case 0x3404: row.header = b[qsizetype(o)] != 0; break;
          case 0x3403: cantSplit90 = b[qsizetype(o)] != 0; break;
          case 0xD605:  // top, left, bottom, right, inside horizontal, inside vertical
            // 24 bytes are six borders of 4 bytes each; the second byte of each is the line style,
            // compared with 1.
            if (uint8_t(b[qsizetype(o - 1)]) != 24) break;
            tableTop = uint8_t(b[qsizetype(o + 1)]) == 1;
            tableOthers = true;
            for (size_t i = 1; i < 6; ++i) tableOthers = tableOthers && uint8_t(b[qsizetype(o + 4 * i + 1)]) == 1;
            break;
          case 0xD620:
            // Counts only when the cell range ends at the last cell gathered for this row; the
            // sides are bits: 1 top, 2 left, 4 bottom, 8 right.
            if (uint8_t(b[qsizetype(o + 4)]) == 1 && uint8_t(b[qsizetype(o + 1)]) == row.cells.size())
              cellSides = uint8_t(b[qsizetype(o + 2)]);
            break;
          case 0xD634: {
            const uint32_t sides = uint8_t(b[qsizetype(o + 2)]);
            const int w = int(U16(b, o + 4));
            if (sides & 2) row.paddingLeft = w;
            if (sides & 8) row.paddingRight = w;
            break;
          }
          case 0xD635:
            for (uint32_t c = uint8_t(b[qsizetype(o)]); c < uint8_t(b[qsizetype(o + 1)]) && c < row.preferredWidths.size(); ++c)
              row.preferredWidths[c] = int(U16(b, o + 3));
            break;
          default: break;
        }
      });
      row.cantSplit = cantSplit && cantSplit90;
      // 0x0E is left, bottom and right together. The top is kept apart because a continuing
      // table's first row lacks it.
      row.borders = tableOthers && (cellSides & 0x0E) == 0x0E;
      row.topBorder = tableTop && (cellSides & 0x01);
      // The pointer is taken anew for each table, as adding to doc.tables may move the earlier
      // ones.
      if (!table) {
        doc.tables.emplace_back();
        table = &doc.tables.back();
      }
      table->rows.push_back(std::move(row));
      row = ReadRow();
    } else {
      table = nullptr;
      ReadParagraph para;
      para.text = text.mid(from, to - from - 1);
      // Looks at the paragraph mark, the last 2 bytes, which even an empty paragraph has.
      const Run* r = runAt(p.end - 2);
      para.hidden = r && r->hidden;
      para.halfPoints = r ? r->hps : 0;
      para.bold = r && r->bold;
      para.tablesBefore = int(doc.tables.size());
      const QByteArray& b = *p.sprms;
      ForEachSprm(b, p.grpprl, p.grpprlEnd, [&](uint32_t op, size_t o, size_t) {
        if (op == 0x2461) para.jc = uint8_t(b[qsizetype(o)]);
        if (op == 0x840F) para.left = I16(b, o);
        if (op == 0x840E) para.right = I16(b, o);
        if (op == 0x8411) para.firstLine = I16(b, o);
      });
      doc.between.push_back(para);
    }
  }

  // Section.
  const uint32_t sed = fc(6);
  // Behind two 4-byte positions, the first section's entry holds, 2 bytes in, the offset of its
  // properties in WordDocument.
  const uint32_t sepx = U32(tb, sed + 8 + 2);
  ForEachSprm(wd, sepx + 2, sepx + 2 + U16(wd, sepx), [&](uint32_t op, size_t o, size_t) {
    if (op == 0xB01F) doc.pageWidth = int(U16(wd, o));
    if (op == 0xB020) doc.pageHeight = int(U16(wd, o));
    if (op == 0xB021) doc.marginLeft = int(U16(wd, o));
    if (op == 0xB022) doc.marginRight = int(U16(wd, o));
  });
  // First font.
  const uint32_t ffn = fc(15) + 4;
  // The name starts 40 bytes into the first font's entry, as 16-bit characters up to a zero.
  for (size_t i = ffn + 40; U16(tb, i) != 0; i += 2) doc.fontName += QChar(char16_t(U16(tb, i)));
  doc.ok = true;
  return doc;
}

}  // namespace tabulon::support
