// The .doc file assembled: the planned parts written into a compound file by
// libgsf, the paragraph pages and the main text streamed in blocks, into
// memory or straight into the file being saved.
#include "document/doc/writer.h"

#include "document/doc/little_endian_buffer.h"
#include "document/kit/cell_characters.h"
#include "document/doc/doc_fib.h"
#include "document/doc/doc_layout.h"
#include "document/doc/doc_table_stream.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tabulon::document {

namespace {

// Streams the main text in blocks. On a little-endian machine a cell's
// UTF-16 text is already the stream's byte order and goes in one copy.
class TextSink {
 public:
  explicit TextSink(GsfOutput* out) : out_(out) {}
  // Inlined by force: it runs for every character that needs mapping.
  [[gnu::always_inline]] void put(char16_t c) {
    if (size_ + 2 > kBlock) flush();
    buf_[size_++] = static_cast<uint8_t>(c);
    buf_[size_++] = static_cast<uint8_t>(c >> 8);
  }
  void put(QStringView text) {
    if (!IsPlainCellText(text)) {
      VisitCellText(text, [this](char16_t c) { put(c); });
      return;
    }
    if constexpr (std::endian::native == std::endian::little) {
      const auto* p = reinterpret_cast<const uint8_t*>(text.utf16());
      size_t left = static_cast<size_t>(text.size()) * 2;
      while (left > 0) {
        if (size_ == kBlock) flush();
        const size_t n = std::min(left, kBlock - size_);
        std::memcpy(buf_.data() + size_, p, n);
        size_ += n;
        p += n;
        left -= n;
      }
    } else {
      for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) put(*p);
    }
  }
  void flush() {
    if (size_ > 0) gsf_output_write(out_, size_, buf_.data());
    size_ = 0;
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  GsfOutput* out_;
  std::array<uint8_t, kBlock> buf_;
  size_t size_ = 0;
};

void Write(GsfOutput* out, const void* data, size_t n) { gsf_output_write(out, n, static_cast<const guint8*>(data)); }

GsfOutput* NewChild(GsfOutfile* root, const char* name) { return gsf_outfile_new_child(root, name, FALSE); }

void CloseChild(GsfOutput* child) {
  gsf_output_close(child);
  g_object_unref(child);
}

void InitGsf() {
  static std::once_flag gsfReady;
  std::call_once(gsfReady, [] { gsf_init(); });
}

// The compound file of the model into `sink`, which libgsf closes at the
// end; false when that failed. The streams are written one after the other,
// so libgsf puts each big one straight into the sink as it comes.
bool WriteCompoundFile(const DocumentModel& model, int32_t rowsPerTable, GsfOutput* sink) {
  // Everything that can fail is decided before the first byte is written.
  DocLayout layout = Plan(model, rowsPerTable);
  const TableStream table = MakeTableStream(model, layout);
  const LittleEndianBuffer fib = MakeFib(layout, table);
  const LittleEndianBuffer sepx = MakeSepxPage(model);

  GsfOutfile* root = gsf_outfile_msole_new(sink);
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), kClsidWord);

  GsfOutput* word = NewChild(root, "WordDocument");
  Write(word, fib.data(), fib.size());
  Write(word, layout.chpx.bytes.data(), layout.chpx.bytes.size());
  layout.chpx = {};
  {
    // A megabyte of pages at a time.
    std::vector<uint8_t> pages;
    pages.reserve(2048 * kPageSize);
    SendPapxPages(model, rowsPerTable, layout, [&](const uint8_t* page) {
      pages.insert(pages.end(), page, page + kPageSize);
      if (pages.size() == pages.capacity()) {
        Write(word, pages.data(), pages.size());
        pages.clear();
      }
    });
    Write(word, pages.data(), pages.size());
  }
  Write(word, sepx.data(), sepx.size());
  {
    TextSink text(word);
    WalkDocText(
        model, rowsPerTable,
        [&] {
          text.put(model.caption());
          text.put(u'\r');
        },
        [&](int32_t r, int32_t c) {
          text.put(model.text(r, c));
          text.put(u'\a');
        },
        [&](int32_t, RowEnd) { text.put(u'\a'); }, [&] { text.put(u'\r'); }, [&] { text.put(u'\r'); });
    text.flush();
  }
  if (layout.fcMac < layout.streamSize) {
    const std::vector<uint8_t> pad(layout.streamSize - layout.fcMac, 0);
    Write(word, pad.data(), pad.size());
  }
  CloseChild(word);

  GsfOutput* tableStream = NewChild(root, "1Table");
  Write(tableStream, table.bytes.data(), table.bytes.size());
  CloseChild(tableStream);

  if (!layout.data.empty()) {
    GsfOutput* data = NewChild(root, "Data");
    Write(data, layout.data.data(), layout.data.size());
    CloseChild(data);
  }

  // No summary property sets: they are optional, Word uses them only for the
  // file's properties, and wvSummary (wv 1.2.9 on libgsf 1.14.50) crashes
  // on any of them, also on those LibreOffice writes.
  const LittleEndianBuffer compObj = MakeCompObj();
  GsfOutput* compObjStream = NewChild(root, "\001CompObj");
  Write(compObjStream, compObj.data(), compObj.size());
  CloseChild(compObjStream);

  const bool closed = gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  return closed;
}

}  // namespace

struct DocBytes::Impl {
  GsfOutput* memory = nullptr;
  ~Impl() {
    if (memory) g_object_unref(memory);
  }
};

DocBytes::DocBytes() = default;
DocBytes::DocBytes(DocBytes&&) noexcept = default;
DocBytes& DocBytes::operator=(DocBytes&&) noexcept = default;
DocBytes::~DocBytes() = default;

const char* DocBytes::data() const {
  return impl_ ? reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(impl_->memory))) : nullptr;
}

int64_t DocBytes::size() const { return impl_ ? gsf_output_size(impl_->memory) : 0; }

DocBytes EncodeDoc(const DocumentModel& model, int32_t rowsPerTable) {
  rowsPerTable = std::clamp(rowsPerTable, 1, kMaxRowsPerTable);
  InitGsf();
  DocBytes result;
  result.impl_ = std::make_unique<DocBytes::Impl>();
  result.impl_->memory = gsf_output_memory_new();
  WriteCompoundFile(model, rowsPerTable, result.impl_->memory);
  return result;
}

QString WriteDocFile(const DocumentModel& model, FILE* file, int32_t rowsPerTable) {
  rowsPerTable = std::clamp(rowsPerTable, 1, kMaxRowsPerTable);
  InitGsf();
  // libgsf's stdio output over the caller's stream: the compound file is
  // written as it is made, and its header and tables are put in place with
  // seeks at the end; libgsf flushes the stream and leaves it open.
  GsfOutput* sink = gsf_output_stdio_new_FILE("document", file, TRUE);
  std::unique_ptr<GsfOutput, void (*)(gpointer)> sinkGuard(sink, g_object_unref);
  const bool closed = WriteCompoundFile(model, rowsPerTable, sink);
  if (const GError* error = gsf_output_error(sink)) return QString::fromUtf8(error->message);
  if (!closed) return QStringLiteral("libgsf не завершил составной файл");
  return {};
}

}  // namespace tabulon::document
