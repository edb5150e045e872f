// The platform pieces of the desktop program: the message box, the system
// clipboard and the web browser.
#pragma once

#include "common/fault.h"
#include "document/clipboard/forms.h"
#include "document/document_builder.h"

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace tabulon::app {

// A modal message box with an OK button only, no icon, the application title
// (window::kApplicationTitle).
class MessageBoxSink final : public common::MessageSink {
 public:
  void Show(const QString& text) override;
};

// The text as a message box shows it: every line break (LF CR, CR LF, a lone
// CR or LF) one line break of the box.
QString MessageForDisplay(const QString& text);

// The clipboard data of a table: the flavours of document::ClipboardFlavours,
// in their order, each answered with its form, which the table's forms make
// the first time a client asks. Once the forms are dropped it offers nothing.
class TableMimeData final : public QMimeData {
 public:
  explicit TableMimeData(std::shared_ptr<document::TableForms> forms);
  QStringList formats() const override;
  bool hasFormat(const QString& mime) const override;

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override;

 private:
  std::shared_ptr<document::TableForms> forms_;
};

// The system clipboard. It keeps the table until its forms are dropped (the
// next Start, the window's close), then gives the clipboard up if it still
// holds it. A table the system does not let it hold is refused: on X11 the
// server must name one of the program's windows as the clipboard's owner,
// on Wayland the compositor must not have cancelled the offer, elsewhere
// the clipboard must give back the data it was handed.
class SystemClipboard final : public document::Clipboard {
 public:
  void SetTable(std::shared_ptr<document::TableForms> forms) override;
};

// Whether the clipboard holds `data` now, as the platform tells.
bool ClipboardHolds(const QMimeData* data);

// Opens an address in the user's default web browser.
void OpenInBrowser(const QUrl& url);

}  // namespace tabulon::app
