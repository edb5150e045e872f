#include "app/qt_platform.h"

#include "window/program_values.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>

namespace tabulon::app {

QString MessageForDisplay(const QString& text) {
  QString shown = common::WithLfLineBreaks(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}

void MessageBoxSink::Show(const QString& text) {
  // No parent: the owner window may be disabled at this moment (a dialog or
  // the help window is open), and a child of a disabled window could not be
  // answered. The box is modal for the whole program.
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(window::kApplicationTitle), MessageForDisplay(text),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QMimeData* TableMimeData(const document::ClipboardPayload& payload) {
  auto* data = new QMimeData;
  // LibreOffice looks for the RTF under both names.
  data->setData(QStringLiteral("text/rtf"), payload.rtf);
  data->setData(QStringLiteral("text/richtext"), payload.rtf);
  // The bytes are shared with the payload, not converted: a full sheet's
  // HTML is over a hundred megabytes.
  data->setData(QStringLiteral("text/html"), payload.html);
  data->setText(payload.text);
  return data;
}

void SystemClipboard::SetTable(const document::ClipboardPayload& payload) {
  QGuiApplication::clipboard()->setMimeData(TableMimeData(payload), QClipboard::Clipboard);
}

void OpenInBrowser(const QUrl& url) {
  // The result is not looked at: a missing browser shows nothing of ours.
  QDesktopServices::openUrl(url);
}

}  // namespace tabulon::app
