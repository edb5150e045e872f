// Tabulon: the desktop program.
#include "app/conversion_start.h"
#include "app/help_text.h"
#include "app/main_form.h"
#include "app/qt_platform.h"
#include "common/number_text.h"
#include "dialogs/common_dialog.h"
#include "dialogs/qt_file_dialog.h"
#include "settings/settings_file.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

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
  const QString programDir = QCoreApplication::applicationDirPath();

  // The program-wide objects: they live until the program ends.
  tabulon::MessageBoxSink sink;
  tabulon::QtFileDialogBackend files;
  tabulon::CommonDialog workbookDialog(sink, files);
  tabulon::SystemClipboard clipboard;

  tabulon::MainFormServices services;
  services.sink = &sink;
  services.makeRun = [&](tabulon::RunWindow& window, tabulon::EventPass& events) {
    return tabulon::MakeConversionStart(window, sink, workbookDialog, events, clipboard, locale);
  };
  services.openUrl = tabulon::OpenInBrowser;
  services.settingsPath = tabulon::SettingsFileLocation(programDir);
  services.helpPath = tabulon::HelpFileLocation(programDir);
  services.decimalSeparator = tabulon::DecimalSeparator(locale);
  services.makerUrl = QStringLiteral(TABULON_MAKER_URL);
  services.makerCaption = QStringLiteral(TABULON_MAKER_CAPTION);

  tabulon::MainForm form(std::move(services));
  form.Form_Load();
  form.show();
  return app.exec();
}
