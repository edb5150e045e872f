#include "window/common_dialog.h"

#include "conversion/conversion.h"

namespace tabulon::window {

using common::MessageSink;
using common::Steps;
using common::Trap;
using common::TrapCompleted;

namespace {

// The file buffer the dialog is handed: 255 blanks, so that the name field of
// the dialog starts empty and a cancelled dialog leaves the blanks behind.
constexpr qsizetype kFileBufferLength = 255;

}  // namespace

CommonDialog::CommonDialog(MessageSink& sink, FileDialogBackend& files, PrinterBackend* printers)
    : sink_(sink), files_(files), printers_(printers) {}

bool CommonDialog::ShowOpen(DialogOwner& owner) {
  bool cancelled = false;
  bool ownerDisabled = false;
  const bool ran = TrapCompleted(sink_, u"ShowOpen класса CommonDialog", [&](Steps& at) {
    at(2);
    owner.SetEnabled(false);
    ownerDisabled = true;
    // Steps 3 to 5 fill the platform's record (size, owner, instance); the
    // dialog here needs none of them.
    at(3);
    at(4);
    at(5);
    at(6);
    OpenFileRequest request;
    request.title = dialogTitle_;
    request.initialDir = initDir_;
    request.filters = filter_.split(u'|');
    request.filterIndex = filterIndex_;
    at(7);
    fileName_ = QString(kFileBufferLength, u' ');
    at(8);
    at(9);
    if (std::optional<QString> chosen = files_.GetOpenFileName(request)) {
      // The path comes back exactly as chosen: any Unicode path of any
      // length, blanks at either end included (they are part of a file name
      // here, not the rest of a buffer).
      fileName_ = *chosen;
      fileName_.remove(QChar(u'\0'));
    } else {
      cancelled = true;
    }
    at(10);
    owner.SetEnabled(true);
    ownerDisabled = false;
    at(11);
    owner.SetFocus();
  });
  // A failure between steps 2 and 10 must not leave the owner window dead.
  if (!ran && ownerDisabled) {
    owner.SetEnabled(true);
    owner.SetFocus();
  }
  return ran && cancelled;
}

QString CommonDialog::InitDir() {
  return Trap(sink_, u"Get InitDir класса CommonDialog", [&](Steps& at) { at(2); return initDir_; });
}

void CommonDialog::SetInitDir(const QString& value) {
  Trap(sink_, u"Let InitDir класса CommonDialog", [&](Steps& at) { at(2); initDir_ = value; });
}

QString CommonDialog::DialogTitle() {
  return Trap(sink_, u"Get DialogTitle класса CommonDialog", [&](Steps& at) { at(2); return dialogTitle_; });
}

void CommonDialog::SetDialogTitle(const QString& value) {
  Trap(sink_, u"Let DialogTitle класса CommonDialog", [&](Steps& at) { at(2); dialogTitle_ = value; });
}

QString CommonDialog::FileTitle() {
  return Trap(sink_, u"Get FileTitle класса CommonDialog", [&](Steps& at) {
    at(2);
    return conversion::BareFileName(fileName_);
  });
}

QString CommonDialog::FileName() {
  return Trap(sink_, u"Get FileName класса CommonDialog", [&](Steps& at) { at(2); return fileName_; });
}

void CommonDialog::SetFileName(const QString& value) {
  Trap(sink_, u"Let FileName класса CommonDialog", [&](Steps& at) { at(2); fileName_ = value; });
}

QString CommonDialog::Tag() {
  return Trap(sink_, u"Get Tag класса CommonDialog", [&](Steps& at) { at(2); return tag_; });
}

void CommonDialog::SetTag(const QString& value) {
  Trap(sink_, u"Let Tag класса CommonDialog", [&](Steps& at) { at(2); tag_ = value; });
}

QString CommonDialog::Filter() {
  return Trap(sink_, u"Get Filter класса CommonDialog", [&](Steps& at) { at(2); return filter_; });
}

void CommonDialog::SetFilter(const QString& value) {
  Trap(sink_, u"Let Filter класса CommonDialog", [&](Steps& at) { at(2); filter_ = value; });
}

int CommonDialog::FilterIndex() {
  return Trap(sink_, u"Get FilterIndex класса CommonDialog", [&](Steps& at) { at(2); return filterIndex_; });
}

void CommonDialog::SetFilterIndex(int value) {
  Trap(sink_, u"Let FilterIndex класса CommonDialog", [&](Steps& at) { at(2); filterIndex_ = value; });
}

}  // namespace tabulon::window
