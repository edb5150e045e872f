#include "app/qt_platform.h"

#include "window/program_values.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>

#include <cstdlib>
#include <utility>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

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

namespace {

// The flavour a client asks for by its MIME name; null for any other name.
const document::ClipboardFlavour* FlavourNamed(const QString& mime) {
  for (const document::ClipboardFlavour& flavour : document::ClipboardFlavours())
    if (mime == QLatin1String(flavour.mime)) return &flavour;
  return nullptr;
}

}  // namespace

TableMimeData::TableMimeData(std::shared_ptr<document::TableForms> forms) : forms_(std::move(forms)) {}

QStringList TableMimeData::formats() const {
  QStringList names;
  if (forms_->Dropped()) return names;
  for (const document::ClipboardFlavour& flavour : document::ClipboardFlavours())
    names << QString::fromLatin1(flavour.mime);
  return names;
}

bool TableMimeData::hasFormat(const QString& mime) const { return !forms_->Dropped() && FlavourNamed(mime) != nullptr; }

QVariant TableMimeData::retrieveData(const QString& mime, QMetaType) const {
  // Bytes for every flavour; Qt turns the text's UTF-8 into a string where a
  // string is asked for.
  const document::ClipboardFlavour* flavour = FlavourNamed(mime);
  if (flavour == nullptr) return {};
  QByteArray bytes = forms_->Form(flavour->form);
  if (bytes.isEmpty()) return {};
  return bytes;
}

namespace {

#if QT_CONFIG(xcb)
// The X server's word: the CLIPBOARD selection is owned by a window of this
// connection (its id lies in the connection's resource range). Qt's own
// ownership flag is set before the server is asked and stays set when the
// server refused.
bool X11OwnsClipboard(xcb_connection_t* connection) {
  const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(connection, 1, 9, "CLIPBOARD");
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
  if (atom == nullptr) return false;
  const xcb_get_selection_owner_cookie_t ownerCookie = xcb_get_selection_owner(connection, atom->atom);
  std::free(atom);
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(connection, ownerCookie, nullptr);
  if (reply == nullptr) return false;
  const xcb_window_t owner = reply->owner;
  std::free(reply);
  const xcb_setup_t* setup = xcb_get_setup(connection);
  return owner != XCB_NONE && (owner & ~setup->resource_id_mask) == setup->resource_id_base;
}
#endif

}  // namespace

bool ClipboardHolds(const QMimeData* data) {
  QClipboard* clipboard = QGuiApplication::clipboard();
#if QT_CONFIG(xcb)
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() == u"xcb" && x11 != nullptr && x11->connection() != nullptr) {
    return clipboard->mimeData(QClipboard::Clipboard) == data && X11OwnsClipboard(x11->connection());
  }
#endif
  if (QGuiApplication::platformName() == u"wayland") {
    // A compositor that does not take the offer cancels it; the round trip
    // brings that answer in.
    QGuiApplication::sync();
    return clipboard->ownsClipboard() && clipboard->mimeData(QClipboard::Clipboard) == data;
  }
  // A platform that keeps the clipboard itself: it must give the data back.
  return clipboard->mimeData(QClipboard::Clipboard) == data;
}

void SystemClipboard::SetTable(std::shared_ptr<document::TableForms> forms) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto* data = new TableMimeData(forms);
  const QPointer<QMimeData> offered(data);
  clipboard->setMimeData(data, QClipboard::Clipboard);
  if (!ClipboardHolds(data)) {
    // Whatever Qt kept of the offer goes; the forms are dropped by the
    // builder.
    if (offered && clipboard->mimeData(QClipboard::Clipboard) == offered) clipboard->clear(QClipboard::Clipboard);
    throw common::Fault(common::err::ClipboardRefused,
                        QStringLiteral("Таблица не скопирована в буфер обмена: система не дала программе занять его."));
  }
  forms->WhenDropped([offered] {
    // The table's run is over: a clipboard that still offers it is given up,
    // so that no client asks for what is gone.
    if (QGuiApplication::instance() == nullptr || !offered) return;
    QClipboard* board = QGuiApplication::clipboard();
    if (board->mimeData(QClipboard::Clipboard) == offered) board->clear(QClipboard::Clipboard);
  });
}

void OpenInBrowser(const QUrl& url) {
  // The result is not looked at: a missing browser shows nothing of ours.
  QDesktopServices::openUrl(url);
}

}  // namespace tabulon::app
