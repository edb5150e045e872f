// The message box's text and the clipboard's data, as the Qt platform pieces
// make them.
#include "app/qt_platform.h"

#include "support/qstring_print.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace tabulon::app {
namespace {

TEST(Messages, EveryLineBreakShowsAsOne) {
  EXPECT_EQ(app::MessageForDisplay("Преобразование завершено.\n\rТаблица скопирована в буфер обмена.\n\rВставьте"),
            "Преобразование завершено.\nТаблица скопирована в буфер обмена.\nВставьте");
}

TEST(Clipboard, TableOffersRtfHtmlAndText) {
  document::ClipboardPayload payload{"{\\rtf1 \\u1046?}", "<table><tr><td>Ж</td></tr></table>", "\t1\n0\t№"};
  std::unique_ptr<QMimeData> data(app::TableMimeData(payload));
  EXPECT_EQ(data->data("text/rtf"), payload.rtf);
  EXPECT_EQ(data->data("text/richtext"), payload.rtf);
  EXPECT_EQ(data->data("text/html"), payload.html);
  EXPECT_EQ(data->html(), QString::fromUtf8(payload.html));
  EXPECT_EQ(data->text(), payload.text);
}

}  // namespace
}  // namespace tabulon::app
