// Tabulon: the desktop program.
#include "app/main_form.h"
#include "app/qt_file_dialog.h"
#include "app/qt_platform.h"
#include "app/qt_print_dialog.h"
#include "app/qt_printer.h"
#include "app/xbel_recent_files.h"
#include "settings/settings_file.h"
#include "sheets/workbook_formats.h"
#include "window/common_dialog.h"
#include "window/file_chooser.h"
#include "window/help_text.h"
#include "window/open_request.h"
#include "window/text_printing.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <memory>

#ifndef TABULON_MAKER_URL
// A build may define its own address and caption. Both have to be string literals, because main
// puts them into QStringLiteral.
#define TABULON_MAKER_URL "https://example.org/"
#endif
#ifndef TABULON_MAKER_CAPTION
#define TABULON_MAKER_CAPTION "example.org"
#endif
#ifndef TABULON_VERSION
#error "TABULON_VERSION (CMake's project version) is set by the build"
#endif

namespace {

constexpr char kHelp[] =
    "Использование: tabulon [ПАРАМЕТРЫ] [КНИГА]\n"
    "\n"
    "Открывает окно программы Tabulon. Она превращает первый столбец активного листа\n"
    "книги в таблицу для приложения к диссертации: N столбцов значений и столбец\n"
    "меток, шрифт Times New Roman, запятые в числах заменены точками.\n"
    "\n"
    "Книги:\n"
    "%1"
    "\n"
    "В окне: «Столбцов» — число столбцов значений (по умолчанию 20), «Шрифт» — размер\n"
    "шрифта в пунктах (по умолчанию 3), флажок «Сохранять в DOC» — сохранить документ\n"
    "рядом с книгой (Опыт.xls → Опыт.doc, документ Word 97–2003; Опыт.xlsx →\n"
    "Опыт.docx, документ Word; Опыт.ods → Опыт.odt, документ OpenDocument). «Старт»\n"
    "открывает выбор книги; готовая таблица копируется в буфер обмена (в формате\n"
    "LibreOffice, RTF, HTML и текстом). «Справка» объясняет всё подробно.\n"
    "\n"
    "КНИГА — путь к книге или адрес file://. Как только окно откроется, она\n"
    "преобразуется так же, как выбранная после «Старт», при тех же полях окна.\n"
    "Так открывает книгу пункт «Открыть с помощью» файлового менеджера. Книгу\n"
    "можно и перетащить в окно. Окно преобразует одну книгу за раз.\n"
    "\n"
    "Параметры:\n"
    "  -h, --help   показать эту справку\n"
    "  --version    показать название и версию программы\n"
    "  --           дальше только книга, даже если её имя начинается с «-»\n"
    "Принимаются и стандартные параметры Qt, например -platform wayland.\n"
    "\n"
    "Преобразование без окна, для многих книг и для сценариев: tabulon-convert --help.\n";

// --help and --version are answered before any window or display connection
// is made, so they work on a console and over ssh.
bool AnsweredOnTheConsole(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--") == 0) return false;
    if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
      std::fputs(QString::fromUtf8(kHelp).arg(tabulon::sheets::WorkbookExtensionLines()).toUtf8().constData(), stdout);
      return true;
    }
    if (std::strcmp(a, "--version") == 0) {
      std::fputs("tabulon " TABULON_VERSION "\n", stdout);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnsweredOnTheConsole(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
  QApplication app(argc, argv);
  // What remains once Qt has taken its own options: at most a workbook.
  const tabulon::window::CommandLine line =
      tabulon::window::ParseCommandLine(QCoreApplication::arguments().mid(1), QDir::currentPath());
  if (!line.unknownOption.isEmpty()) {
    std::fprintf(stderr, "tabulon: неизвестный параметр «%s».\nСправка: tabulon --help\n",
                 line.unknownOption.toLocal8Bit().constData());
    return 2;
  }
  // The X11 window class ("tabulon", the desktop entry's StartupWMClass) and
  // the Wayland app id (the desktop entry's name) tie the windows to the
  // entry, its name and icon in a dock.
  QApplication::setApplicationName(QStringLiteral("tabulon"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Tabulon"));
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
  // The desktop's chooser where it keeps the start folder and the filter;
  // a chosen workbook goes on the desktop's recently-used list.
  tabulon::app::XbelRecentFiles recent(tabulon::app::XbelRecentFiles::DefaultLocation(), QStringLiteral("tabulon"),
                                       QStringLiteral("tabulon %u"));
  tabulon::app::QtFileDialogBackend files(
      tabulon::window::UseDesktopChooser(QGuiApplication::platformName(), QProcessEnvironment::systemEnvironment()),
      &recent);
  tabulon::window::CommonDialog workbookDialog(sink, files);
  tabulon::app::SystemClipboard clipboard;
  // The current printer, for the whole run; PrintingDialog is made on the
  // first print.
  tabulon::app::QtPrintDialogRunner printDialog;
  tabulon::app::QtPrinterBackend printers(printDialog);
  std::unique_ptr<tabulon::window::CommonDialog> printingDialog;
  tabulon::app::MainForm* mainForm = nullptr;

  tabulon::app::MainFormServices services;
  services.sink = &sink;
  services.workbookDialog = &workbookDialog;
  services.clipboard = &clipboard;
  services.openUrl = tabulon::app::OpenInBrowser;
  services.printHelp = [&] {
    if (!printingDialog) printingDialog = std::make_unique<tabulon::window::CommonDialog>(sink, files, &printers);
    tabulon::window::Print_To_Paper(*printingDialog, mainForm->Values().helpText, mainForm->Picture_Print(), printers, sink);
  };
  services.settingsPath = tabulon::settings::SettingsFileLocation(programDir);
  services.helpPath = tabulon::window::HelpFileLocation(programDir);
  services.locale = locale;
  services.makerUrl = QStringLiteral(TABULON_MAKER_URL);
  services.makerCaption = QStringLiteral(TABULON_MAKER_CAPTION);

  tabulon::app::MainForm form(std::move(services));
  mainForm = &form;
  form.Form_Load();
  form.show();
  // A workbook from the command line starts as soon as the event loop runs,
  // over the window that is already up.
  if (line.request.action != tabulon::window::OpenRequest::Action::None) {
    QTimer::singleShot(0, &form, [&form, request = line.request] { form.OpenFromOutside(request); });
  }
  return app.exec();
}
