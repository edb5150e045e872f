// The desktop clipboard offers the table in the formats word processors and
// browser editors look for.
#include "conversion/document/system_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tabulon {
namespace {

TEST(SystemClipboard, OffersRtfHtmlAndText) {
  // Static because QGuiApplication takes argc by reference and needs argc and argv valid for as
  // long as it lives; the name is a writable array since argv holds char*.
  static int argc = 1;
  static char name[] = "system_clipboard_test";
  static char* argv[] = {name, nullptr};
  // Has to exist before the clipboard is touched, here through SystemClipboard and then directly.
  QGuiApplication app(argc, argv);
  ClipboardPayload payload;
  payload.rtf = "{\\rtf1 \\u1046?}";
  payload.html = QStringLiteral("<table><tr><td>Ж</td></tr></table>").toUtf8();
  payload.text = QStringLiteral("Ж\t№\n");
  SystemClipboard clipboard;
  clipboard.SetTable(payload);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The same bytes must appear under both RTF type names, so a reader asking for either finds
  // them.
  EXPECT_EQ(data->data(QStringLiteral("text/rtf")), payload.rtf);
  EXPECT_EQ(data->data(QStringLiteral("text/richtext")), payload.rtf);
  EXPECT_EQ(data->data(QStringLiteral("text/html")), payload.html);
  EXPECT_EQ(data->text(), payload.text);
}

}  // namespace
}  // namespace tabulon
