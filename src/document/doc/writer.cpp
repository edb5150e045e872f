// The .doc file assembled: the planned parts written into a compound file by
// libgsf, the paragraph pages and the main text streamed in blocks, into
// memory or straight into the file being saved.
#include "document/doc/writer.h"

#include "document/doc/little_endian_buffer.h"
#include "document/kit/cell_characters.h"
#include "document/doc/doc_fib.h"
#include "document/doc/doc_layout.h"
#include "document/doc/doc_table_stream.h"
#include "document/kit/atomic_save.h"
#include "document/kit/table_rows.h"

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
#include <optional>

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
  void put(QStringView text) { put(text, IsPlainCellText(text)); }
  // `plain`: IsPlainCellText(text).
  void put(QStringView text, bool plain) {
    if (!plain) {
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

// The pages of one kind as they are made, a megabyte at a time, written at
// their planned place in the WordDocument stream; the text's place is taken
// up again after each batch.
class PageBatches {
 public:
  PageBatches(GsfOutput* word, uint32_t firstPage) : word_(word), at_(gsf_off_t{firstPage} * kPageSize) {
    pages_.reserve(2048 * kPageSize);
  }
  void Put(const uint8_t* page) {
    pages_.insert(pages_.end(), page, page + kPageSize);
    if (pages_.size() == pages_.capacity()) Flush();
  }
  void Flush() {
    if (pages_.empty()) return;
    const gsf_off_t back = gsf_output_tell(word_);
    gsf_output_seek(word_, at_, G_SEEK_SET);
    Write(word_, pages_.data(), pages_.size());
    at_ += static_cast<gsf_off_t>(pages_.size());
    pages_.clear();
    gsf_output_seek(word_, back, G_SEEK_SET);
  }

 private:
  GsfOutput* word_;
  gsf_off_t at_;
  std::vector<uint8_t> pages_;
};

// The compound file written from the rows into `sink`, which libgsf closes at
// the end. The WordDocument stream is written in the order its parts are
// known: the text from its planned place as the rows come, the pages at
// theirs as they fill, the FIB and the section page last; then the other
// streams. Everything that can fail before the first row is decided by the
// plan.
class DocRows final : public RowWriter {
 public:
  DocRows(const DocumentModel& model, int32_t rowsPerTable, DocLayout plan, GsfOutput* sink)
      : model_(model), layout_(std::move(plan)) {
    root_ = gsf_outfile_msole_new(sink);
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root_), kClsidWord);
    word_ = NewChild(root_, "WordDocument");
    gsf_output_seek(word_, layout_.fcMin, G_SEEK_SET);
    chpxPages_.emplace(word_, layout_.firstChpxPage);
    papxPages_.emplace(word_, layout_.firstPapxPage);
    text_.emplace(word_);
    pieces_.emplace(model, rowsPerTable, FkpPageBuilder::Output::Send, layout_.fcMin,
                    [this](const uint8_t* page) { chpxPages_->Put(page); },
                    [this](const uint8_t* page) { papxPages_->Put(page); });
    if (!model.caption().isEmpty()) {
      Piece(model.caption(), false, [this](bool, uint32_t n) { pieces_->Caption(n); });
      text_->put(u'\r');
    }
  }
  ~DocRows() override {
    if (word_) CloseChild(word_);
    if (root_) g_object_unref(root_);
  }
  DocRows(const DocRows&) = delete;
  DocRows& operator=(const DocRows&) = delete;

  void Row(const TableRow& row) override {
    const TableParts& parts = pieces_->parts();
    if (row.row == 1 && parts.repeatsHeader()) header_.Keep(row, model_.columns());
    RowEnd kind = row.row == 1 && parts.repeatsHeader() ? RowEnd::Header : RowEnd::Plain;
    if (parts.Starts(row.row)) {
      pieces_->Separator();
      text_->put(u'\r');
      if (parts.repeatsHeader()) {
        Cells(header_.view());
        End(RowEnd::Header);
      } else {
        kind = RowEnd::Continued;
      }
    }
    Cells(row);
    End(kind);
  }

  void Finish() override {
    pieces_->End();
    text_->put(u'\r');
    text_->flush();
    FkpPages chpx = pieces_->FinishCharacters();
    FkpPages papx = pieces_->FinishParagraphs();
    chpxPages_->Flush();
    papxPages_->Flush();
    CompleteLayout(layout_, pieces_->characters(), std::move(chpx), std::move(papx));
    if (layout_.fcMac < layout_.streamSize) {
      const std::vector<uint8_t> pad(layout_.streamSize - layout_.fcMac, 0);
      gsf_output_seek(word_, layout_.fcMac, G_SEEK_SET);
      Write(word_, pad.data(), pad.size());
    }
    const TableStream table = MakeTableStream(model_, layout_);
    const LittleEndianBuffer fib = MakeFib(layout_, table);
    const LittleEndianBuffer sepx = MakeSepxPage(model_);
    gsf_output_seek(word_, 0, G_SEEK_SET);
    Write(word_, fib.data(), fib.size());
    gsf_output_seek(word_, layout_.sepxFc, G_SEEK_SET);
    Write(word_, sepx.data(), sepx.size());
    CloseChild(word_);
    word_ = nullptr;

    GsfOutput* tableStream = NewChild(root_, "1Table");
    Write(tableStream, table.bytes.data(), table.bytes.size());
    CloseChild(tableStream);

    if (!layout_.data.empty()) {
      GsfOutput* data = NewChild(root_, "Data");
      Write(data, layout_.data.data(), layout_.data.size());
      CloseChild(data);
    }

    // No summary property sets: they are optional, Word uses them only for the
    // file's properties, and wvSummary (wv 1.2.9 on libgsf 1.14.50) crashes
    // on any of them, also on those LibreOffice writes.
    const LittleEndianBuffer compObj = MakeCompObj();
    GsfOutput* compObjStream = NewChild(root_, "\001CompObj");
    Write(compObjStream, compObj.data(), compObj.size());
    CloseChild(compObjStream);

    closed_ = gsf_output_close(GSF_OUTPUT(root_));
    g_object_unref(root_);
    root_ = nullptr;
  }

  // Whether libgsf completed the compound file.
  bool closed() const { return closed_; }

 private:
  template <class Take>
  void Piece(QStringView text, bool bold, Take&& take) {
    const bool plain = IsPlainCellText(text);
    take(bold, ShownCharacters(text, plain));
    text_->put(text, plain);
  }

  void Cells(const TableRow& row) {
    for (int32_t column = 1; column <= model_.columns(); ++column) {
      Piece(row.text(column), row.isBold(column), [this](bool bold, uint32_t n) { pieces_->Cell(bold, n); });
      text_->put(u'\a');
    }
  }

  void End(RowEnd kind) {
    pieces_->EndRow(kind);
    text_->put(u'\a');
  }

  const DocumentModel& model_;
  DocLayout layout_;
  GsfOutfile* root_ = nullptr;
  GsfOutput* word_ = nullptr;
  std::optional<PageBatches> chpxPages_, papxPages_;
  std::optional<TextSink> text_;
  std::optional<DocPieces> pieces_;
  KeptRow header_;
  bool closed_ = false;
};

// The plan for the model's own bold cells.
DocLayout PlanModel(const DocumentModel& model, int32_t rowsPerTable) {
  return Plan(model, rowsPerTable, [&model](int32_t row, uint8_t* bold) {
    for (int32_t c = 1; c <= model.columns(); ++c) bold[c - 1] = model.bold(row, c) ? 1 : 0;
  });
}

// The model's rows into `sink`; false when libgsf could not complete it.
bool WriteCompoundFile(const DocumentModel& model, int32_t rowsPerTable, GsfOutput* sink) {
  // Everything that can fail is decided before the first byte is written.
  DocRows rows(model, rowsPerTable, PlanModel(model, rowsPerTable), sink);
  WriteRows(model, rows);
  return rows.closed();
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

namespace {

class DocFile final : public RowWriter {
 public:
  DocFile(const DocumentModel& model, const QString& path, int32_t rowsPerTable)
      : file_(path), sink_(gsf_output_stdio_new_FILE("document", file_.stream(), TRUE), g_object_unref) {
    rowsPerTable = std::clamp(rowsPerTable, 1, kMaxRowsPerTable);
    rows_.emplace(model, rowsPerTable,
                  Plan(model, rowsPerTable,
                       [&model](int32_t row, uint8_t* bold) {
                         for (int32_t c = 1; c <= model.columns(); ++c) bold[c - 1] = IsLabelledTableBold(row, c);
                       }),
                  sink_.get());
  }
  void Row(const TableRow& row) override { rows_->Row(row); }
  void Finish() override {
    rows_->Finish();
    QString reason;
    if (const GError* error = gsf_output_error(sink_.get())) reason = QString::fromUtf8(error->message);
    else if (!rows_->closed()) reason = QStringLiteral("libgsf не завершил составной файл");
    rows_.reset();
    sink_.reset();
    file_.Commit(reason);
  }

 private:
  AtomicFile file_;
  std::unique_ptr<GsfOutput, void (*)(gpointer)> sink_;
  std::optional<DocRows> rows_;
};

}  // namespace

std::unique_ptr<RowWriter> OpenDoc(const DocumentModel& model, const QString& path, int32_t rowsPerTable) {
  InitGsf();
  return std::make_unique<DocFile>(model, path, rowsPerTable);
}

}  // namespace tabulon::document
