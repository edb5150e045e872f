#include "document/clipboard/forms.h"

#include "document/clipboard/writer.h"
#include "document/odt/writer.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace tabulon::document {

namespace {

constexpr ClipboardFlavour kFlavours[] = {
    {"text/plain", ClipboardForm::Text},
    // Qt's Wayland clipboard adds this name itself, with a copy of the text
    // made at once, when the data does not offer it.
    {"text/plain;charset=utf-8", ClipboardForm::Text},
    {kOfficePackageMime, ClipboardForm::OfficePackage},
    {kObjectDescriptorMime, ClipboardForm::ObjectDescriptor},
    {"text/rtf", ClipboardForm::Rtf},
    // LibreOffice looks for the RTF under both names.
    {"text/richtext", ClipboardForm::Rtf},
    {"text/html", ClipboardForm::Html},
};

size_t Slot(ClipboardForm form) { return static_cast<size_t>(form); }

void AppendLittleEndian(QByteArray& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::span<const ClipboardFlavour> ClipboardFlavours() { return kFlavours; }

QByteArray ObjectDescriptorBytes() {
  QByteArray d;
  AppendLittleEndian(d, 0, 4);  // the total length, set below
  // Writer's class id 8BC6B165-B1B2-4EDD-AA47-DAE2EE689DD6.
  AppendLittleEndian(d, 0x8BC6B165u, 4);
  AppendLittleEndian(d, 0xB1B2u, 2);
  AppendLittleEndian(d, 0x4EDDu, 2);
  for (uint32_t b : {0xAAu, 0x47u, 0xDAu, 0xE2u, 0xEEu, 0x68u, 0x9Du, 0xD6u}) AppendLittleEndian(d, b, 1);
  AppendLittleEndian(d, 1, 4);               // aspect: the content
  for (int i = 0; i < 4; ++i) AppendLittleEndian(d, 0, 4);  // width, height, x, y
  AppendLittleEndian(d, 0, 2);               // type name: none
  AppendLittleEndian(d, 0, 2);               // display name: none
  AppendLittleEndian(d, 0x01234567u, 4);
  AppendLittleEndian(d, 0x89ABCDEFu, 4);
  const auto size = static_cast<uint32_t>(d.size());
  for (int i = 0; i < 4; ++i) d[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return d;
}

QByteArray MakeClipboardForm(const DocumentModel& model, ClipboardForm form) {
  switch (form) {
    case ClipboardForm::Text: return WriteText(model).toUtf8();
    case ClipboardForm::OfficePackage: return EncodeOdt(model, kMaxOdtRowsPerTable, OdtUse::Clipboard);
    case ClipboardForm::ObjectDescriptor: return ObjectDescriptorBytes();
    case ClipboardForm::Rtf: return WriteRtf(model);
    case ClipboardForm::Html: return WriteHtml(model);
  }
  return {};
}

TableForms::TableForms(std::shared_ptr<const DocumentModel> model) : model_(std::move(model)) {}

QByteArray TableForms::Form(ClipboardForm form) noexcept {
  const std::lock_guard lock(mutex_);
  if (dropped_ || !model_) return {};
  const size_t slot = Slot(form);
  if (!made_[slot]) {
    try {
      forms_[slot] = MakeClipboardForm(*model_, form);
      made_[slot] = true;
    } catch (...) {
      // Out of memory, or the package could not be packed: this client gets
      // nothing, the next one may be luckier.
      forms_[slot] = QByteArray();
      return {};
    }
  }
  return forms_[slot];
}

bool TableForms::Made(ClipboardForm form) const {
  const std::lock_guard lock(mutex_);
  return made_[Slot(form)];
}

void TableForms::Drop() noexcept {
  std::vector<std::function<void()>> watchers;
  {
    const std::lock_guard lock(mutex_);
    if (dropped_) return;
    dropped_ = true;
    model_.reset();
    for (QByteArray& bytes : forms_) bytes = QByteArray();
    made_ = {};
    watchers.swap(watchers_);
  }
  for (auto& watcher : watchers) {
    try {
      watcher();
    } catch (...) {
      // A watcher that fails leaves the others to run.
    }
  }
}

bool TableForms::Dropped() const {
  const std::lock_guard lock(mutex_);
  return dropped_;
}

void TableForms::WhenDropped(std::function<void()> watcher) {
  {
    const std::lock_guard lock(mutex_);
    if (!dropped_) {
      watchers_.push_back(std::move(watcher));
      return;
    }
  }
  watcher();
}

}  // namespace tabulon::document
