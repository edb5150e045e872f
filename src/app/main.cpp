// Tabulon: the desktop program.
#include "app/conversion_start.h"
#include "app/help_text.h"
#include "app/main_form.h"
#include "app/qt_platform.h"
#include "common/number_text.h"
#include "dialogs/common_dialog.h"
#include "app/qt_file_dialog.h"
#include "printing/qt_print_dialog.h"
#include "printing/qt_printer.h"
#include "printing/text_printing.h"
#include "settings/settings_file.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#ifndef TABULON_MAKER_URL
#define TABULON_MAKER_URL "https://example.org/"
#endif
#ifndef TABULON_MAKER_CAPTION
#define TABULON_MAKER_CAPTION "example.org"
#endif

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tabulon"));
  QGuiApplication::setDesktopFileName(QStringLiteral("tabulon"));
  QIcon icon;
  for (const char* size : {"16", "32", "48"}) icon.addFile(QStringLiteral(":/icons/tabulon-%1.png").arg(QLatin1String(size)));
  QApplication::setWindowIcon(icon);

  const QLocale locale = QLocale::system();
  // Qt's own texts (the buttons of the file and print dialogs) in the user's
  // language.
  QTranslator qtTexts;
  if (qtTexts.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTexts);
  }
  const QString programDir = QCoreApplication::applicationDirPath();

  // The program-wide objects: they live until the program ends.
  tabulon::app::MessageBoxSink sink;
  tabulon::app::QtFileDialogBackend files;
  tabulon::dialogs::CommonDialog workbookDialog(sink, files);
  tabulon::app::SystemClipboard clipboard;
  // The current printer, for the whole run; PrintingDialog is made on the
  // first print.
  tabulon::printing::QtPrintDialogRunner printDialog;
  tabulon::printing::QtPrinterBackend printers(printDialog);
  std::unique_ptr<tabulon::dialogs::CommonDialog> printingDialog;
  tabulon::app::MainForm* mainForm = nullptr;

  tabulon::app::MainFormServices services;
  services.sink = &sink;
  services.makeRun = [&](tabulon::run::RunWindow& window, tabulon::run::EventPass& events) {
    return tabulon::app::MakeConversionStart(window, sink, workbookDialog, events, clipboard, locale);
  };
  services.openUrl = tabulon::app::OpenInBrowser;
  services.printHelp = [&] {
    if (!printingDialog) printingDialog = std::make_unique<tabulon::dialogs::CommonDialog>(sink, files, &printers);
    tabulon::printing::Print_To_Paper(*printingDialog, mainForm->Values().helpText, mainForm->Picture_Print(), printers, sink);
  };
  services.settingsPath = tabulon::settings::SettingsFileLocation(programDir);
  services.helpPath = tabulon::app::HelpFileLocation(programDir);
  services.decimalSeparator = tabulon::common::DecimalSeparator(locale);
  services.makerUrl = QStringLiteral(TABULON_MAKER_URL);
  services.makerCaption = QStringLiteral(TABULON_MAKER_CAPTION);

  tabulon::app::MainForm form(std::move(services));
  mainForm = &form;
  form.Form_Load();
  form.show();
  return app.exec();
}
