// The clipboard owner of the Writer paste test: one conversion of a workbook,
// as a Start makes it (the conversion over the builder and the spreadsheet
// source), onto the program's own system clipboard (app::SystemClipboard and
// its TableMimeData), then it waits. The forms the table made tell which
// flavours clients asked for.
//
//   writer_paste_owner WORKBOOK [COLUMNS] [FONT]
//
// Prints "owned <seconds of the conversion>" once the clipboard holds the
// table (or "refused <message>" and ends with 1). Then, for each line
// "forms" on standard input, one line naming the forms made so far
// ("made package"); it ends at end of input or on "quit".
#include "app/qt_platform.h"
#include "common/fault.h"
#include "conversion/conversion.h"
#include "conversion/steps.h"
#include "document/clipboard/forms.h"

#include <QGuiApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

using namespace tabulon;

class Events final : public conversion::EventPass {
 public:
  void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
};

class Sink final : public common::MessageSink {
 public:
  void Show(const QString& text) override { shown = text; }
  QString shown;
};

constexpr std::pair<const char*, document::ClipboardForm> kForms[] = {
    {"text", document::ClipboardForm::Text},
    {"package", document::ClipboardForm::OfficePackage},
    {"descriptor", document::ClipboardForm::ObjectDescriptor},
    {"rtf", document::ClipboardForm::Rtf},
    {"html", document::ClipboardForm::Html}};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: writer_paste_owner WORKBOOK [COLUMNS] [FONT]\n");
    return 2;
  }
  conversion::Request request;
  request.cellsText = args.value(2, QStringLiteral("20"));
  request.fontText = args.value(3, QStringLiteral("3"));
  const QLocale locale(QLocale::Russian, QLocale::Russia);

  document::DocumentBuilder builder;
  sheets::SpreadsheetSource source(locale);
  conversion::NamedWorkbook workbook(args[1]);
  Events events;
  conversion::StopRequests stop;
  app::SystemClipboard clipboard;
  Sink sink;
  const conversion::Ports ports{builder, source, workbook, events, stop, nullptr, &clipboard, nullptr};
  const auto begun = std::chrono::steady_clock::now();
  const bool completed = common::TrapCompleted(sink, conversion::kStartLabel, [&](common::Steps& at) {
    conversion::Convert(request, ports, locale, at);
  });
  source.ShutDown();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  if (!completed) {
    std::printf("refused %s\n", sink.shown.toUtf8().constData());
    return 1;
  }
  std::printf("owned %.3f\n", seconds);
  std::fflush(stdout);

  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string line;
    if (!std::getline(std::cin, line) || line == "quit") {
      input.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    if (line == "forms") {
      std::string made = "made";
      const auto& forms = builder.Forms();
      for (const auto& [name, form] : kForms)
        if (forms && forms->Made(form)) made += std::string(" ") + name;
      std::printf("%s\n", made.c_str());
      std::fflush(stdout);
    }
  });
  return app.exec();
}
