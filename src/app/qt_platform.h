// The platform pieces of the desktop program: the message box, the system
// clipboard and the web browser.
#pragma once

#include "common/fault.h"
#include "document/document_builder.h"

#include <QString>
#include <QUrl>

class QMimeData;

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

// The clipboard data of a table: text/rtf, text/html and text/plain.
QMimeData* TableMimeData(const document::ClipboardPayload& payload);

// The system clipboard (it keeps the table for as long as the program runs,
// or longer where a clipboard manager takes it over).
class SystemClipboard final : public document::Clipboard {
 public:
  void SetTable(const document::ClipboardPayload& payload) override;
};

// Opens an address in the user's default web browser.
void OpenInBrowser(const QUrl& url);

}  // namespace tabulon::app
