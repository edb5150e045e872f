// The clipboard's forms of a finished table, made only when a client asks.
//
// A copy hands the clipboard one TableForms: it shares the document's model
// and makes each form (text, LibreOffice's own package and its object
// descriptor, RTF, HTML) the first time a client asks for it, keeps it for
// the next client, and drops the model and every form it made when the run
// that made the table is dropped (the next Start's clean-up, the window's
// close). A full sheet's RTF and HTML are each over a hundred megabytes and
// a paste takes one of them, so none is made before it is wanted.
#pragma once

#include "document/document_model.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace tabulon::document {

enum class ClipboardForm {
  Text,              // tab-separated text, UTF-8
  OfficePackage,     // OpenDocument text package that LibreOffice pastes as text and table
  ObjectDescriptor,  // LibreOffice's object descriptor, offered beside the package
  Rtf,
  Html,              // UTF-8
};
inline constexpr size_t kClipboardFormCount = 5;

// One flavour of the clipboard: the MIME name a client asks for and the form
// that answers it.
struct ClipboardFlavour {
  const char* mime;
  ClipboardForm form;
};

// LibreOffice's own flavour: the package is pasted as text and a table when
// the descriptor flavour is offered beside it and names Writer's class
// (without the class Writer prefers text/richtext).
inline constexpr char kOfficePackageMime[] =
    "application/x-openoffice-embed-source-xml;windows_formatname=\"Star Embed Source (XML)\"";
inline constexpr char kObjectDescriptorMime[] =
    "application/x-openoffice-objectdescriptor-xml;windows_formatname=\"Star Object Descriptor (XML)\";"
    "classname=\"8BC6B165-B1B2-4EDD-aa47-dae2ee689dd6\"";

// Every flavour, in the order offered. The text comes first: it is the
// cheapest form, and the one clipboard keepers take (GNOME's keeps only text;
// weston copies the first flavour the moment the table is offered). Each
// client then takes the flavour it ranks first, whatever the order: Writer
// LibreOffice's package, Calc and AbiWord the RTF, browsers the HTML.
std::span<const ClipboardFlavour> ClipboardFlavours();

// The object descriptor of a Writer text as LibreOffice serialises it
// (little-endian: total length, Writer's class id, the aspect "content", no
// size or position, empty type and display names, the two end markers).
// Writer takes the descriptor from the flavour's name and never reads these
// bytes; they are there for any client that does.
QByteArray ObjectDescriptorBytes();

// The form made from `model` now, whole (the batch command's text formats
// and the tests make them this way too).
QByteArray MakeClipboardForm(const DocumentModel& model, ClipboardForm form);

class TableForms {
 public:
  explicit TableForms(std::shared_ptr<const DocumentModel> model);
  TableForms(const TableForms&) = delete;
  TableForms& operator=(const TableForms&) = delete;

  // The form, made at its first request and kept; empty once dropped, or
  // when it could not be made (out of memory), in which case the next
  // request tries again. Safe from any thread; a second request waits for
  // the first.
  QByteArray Form(ClipboardForm form) noexcept;
  // The form was made (and is held).
  bool Made(ClipboardForm form) const;

  // Lets go of the model and every form made; every later request is
  // answered empty. The watchers run once, on the calling thread.
  void Drop() noexcept;
  bool Dropped() const;
  // `watcher` runs when the forms are dropped (at once when they already
  // are): the clipboard withdraws the table then.
  void WhenDropped(std::function<void()> watcher);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const DocumentModel> model_;
  std::array<QByteArray, kClipboardFormCount> forms_;
  std::array<bool, kClipboardFormCount> made_{};
  std::vector<std::function<void()>> watchers_;
  bool dropped_ = false;
};

}  // namespace tabulon::document
