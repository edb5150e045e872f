/*
 * Offers one table to the desktop clipboard in several formats at once, so that the pasting
 * program can take the richest it understands; a QGuiApplication must already exist.
 */
#include "conversion/document/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tabulon {

void SystemClipboard::SetTable(const ClipboardPayload& payload) {
  auto* data = new QMimeData;  // the clipboard takes ownership
  data->setData(QStringLiteral("text/rtf"), payload.rtf);
  data->setData(QStringLiteral("text/richtext"), payload.rtf);
  data->setData(QStringLiteral("text/html"), payload.html);
  data->setText(payload.text);
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

}  // namespace tabulon
