// Tabulon: the desktop program.
#include "app/conversion_start.h"
#include "app/help_text.h"
#include "app/main_form.h"
#include "app/qt_platform.h"
#include "common/number_text.h"
#include "dialogs/common_dialog.h"
#include "dialogs/qt_file_dialog.h"
#include "dialogs/qt_print_dialog.h"
#include "dialogs/qt_printer.h"
#include "dialogs/text_printing.h"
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
  tabulon::MessageBoxSink sink;
  tabulon::QtFileDialogBackend files;
  tabulon::CommonDialog workbookDialog(sink, files);
  tabulon::SystemClipboard clipboard;
  // The current printer, for the whole run; PrintingDialog is made on the
  // first print.
  tabulon::QtPrintDialogRunner printDialog;
  tabulon::QtPrinterBackend printers(printDialog);
  std::unique_ptr<tabulon::CommonDialog> printingDialog;
  tabulon::MainForm* mainForm = nullptr;

  tabulon::MainFormServices services;
  services.sink = &sink;
  services.makeRun = [&](tabulon::RunWindow& window, tabulon::EventPass& events) {
    return tabulon::MakeConversionStart(window, sink, workbookDialog, events, clipboard, locale);
  };
  services.openUrl = tabulon::OpenInBrowser;
  services.printHelp = [&] {
    if (!printingDialog) printingDialog = std::make_unique<tabulon::CommonDialog>(sink, files, &printers);
    tabulon::Print_To_Paper(*printingDialog, mainForm->Values().helpText, mainForm->Picture_Print(), printers, sink);
  };
  services.settingsPath = tabulon::SettingsFileLocation(programDir);
  services.helpPath = tabulon::HelpFileLocation(programDir);
  services.decimalSeparator = tabulon::DecimalSeparator(locale);
  services.makerUrl = QStringLiteral(TABULON_MAKER_URL);
  services.makerCaption = QStringLiteral(TABULON_MAKER_CAPTION);

  tabulon::MainForm form(std::move(services));
  mainForm = &form;
  form.Form_Load();
  form.show();
  return app.exec();
}
