// The .doc file assembled: the planned parts written into a compound file by
// libgsf, the main text streamed in blocks.
#include "document/doc/doc_writer.h"

#include "document/byte_buffer.h"
#include "document/cell_text.h"
#include "document/doc/doc_fib.h"
#include "document/doc/doc_layout.h"
#include "document/doc/doc_table_stream.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <mutex>

namespace tabulon::document {

namespace {

// Streams the main text in blocks.
class TextSink {
 public:
  explicit TextSink(GsfOutput* out) : out_(out) { buf_.reserve(kBlock); }
  // Inlined by force: it runs for every character of the text.
  [[gnu::always_inline]] void put(char16_t c) {
    buf_.push_back(static_cast<uint8_t>(c));
    buf_.push_back(static_cast<uint8_t>(c >> 8));
    if (buf_.size() >= kBlock) flush();
  }
  void put(QStringView text) {
    if (IsPlainCellText(text)) {
      for (const char16_t* p = text.utf16(), *e = p + text.size(); p < e; ++p) put(*p);
    } else {
      VisitCellText(text, [this](char16_t c) { put(c); });
    }
  }
  void flush() {
    if (!buf_.empty()) gsf_output_write(out_, buf_.size(), buf_.data());
    buf_.clear();
  }

 private:
  static constexpr size_t kBlock = 1 << 16;
  GsfOutput* out_;
  std::vector<uint8_t> buf_;
};

void Write(GsfOutput* out, const void* data, size_t n) { gsf_output_write(out, n, static_cast<const guint8*>(data)); }

GsfOutput* NewChild(GsfOutfile* root, const char* name) { return gsf_outfile_new_child(root, name, FALSE); }

void CloseChild(GsfOutput* child) {
  gsf_output_close(child);
  g_object_unref(child);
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
  static std::once_flag gsfReady;
  std::call_once(gsfReady, [] { gsf_init(); });

  // Everything that can fail is decided before the first byte is written.
  DocLayout layout = Plan(model, rowsPerTable);
  const TableStream table = MakeTableStream(model, layout);
  const ByteBuffer fib = MakeFib(layout, table);
  const ByteBuffer sepx = MakeSepxPage(model);

  DocBytes result;
  result.impl_ = std::make_unique<DocBytes::Impl>();
  result.impl_->memory = gsf_output_memory_new();
  GsfOutfile* root = gsf_outfile_msole_new(result.impl_->memory);
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), kClsidWord);

  GsfOutput* word = NewChild(root, "WordDocument");
  Write(word, fib.data(), fib.size());
  Write(word, layout.chpx.bytes.data(), layout.chpx.bytes.size());
  Write(word, layout.papx.bytes.data(), layout.papx.bytes.size());
  Write(word, sepx.data(), sepx.size());
  layout.chpx = {};
  layout.papx = {};
  {
    TextSink text(word);
    WalkDocText(
        model, rowsPerTable,
        [&](int32_t r, int32_t c) {
          text.put(model.text(r, c));
          text.put(u'\a');
        },
        [&](int32_t) { text.put(u'\a'); }, [&] { text.put(u'\r'); }, [&] { text.put(u'\r'); });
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

  // No summary property sets: they are optional, Word uses them only for the
  // file's properties, and wvSummary (wv 1.2.9 on libgsf 1.14.50) crashes
  // on any of them, also on those LibreOffice writes.
  const ByteBuffer compObj = MakeCompObj();
  GsfOutput* compObjStream = NewChild(root, "\001CompObj");
  Write(compObjStream, compObj.data(), compObj.size());
  CloseChild(compObjStream);


  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  return result;
}

}  // namespace tabulon::document
