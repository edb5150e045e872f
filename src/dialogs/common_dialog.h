// CommonDialog: the program's class around the open-file and print dialogs.
// Every property read and write and both operations trap their own failures
// (step 2 for the properties) and report them through the message sink.
#pragma once

#include "common/fault.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon::dialogs {

// The window that a dialog disables while it is open and focuses after.
class DialogOwner {
 public:
  virtual ~DialogOwner() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetFocus() = 0;
};

// What ShowOpen hands to the platform's open-file dialog.
struct OpenFileRequest {
  QString title;
  QString initialDir;
  // Description / pattern pairs, from Filter split at "|".
  QStringList filters;
};

// The platform's open-file dialog (Qt's in the program, a stand-in in tests).
class FileDialogBackend {
 public:
  virtual ~FileDialogBackend() = default;
  // The chosen path, or nothing when the user cancelled or the dialog failed.
  virtual std::optional<QString> GetOpenFileName(const OpenFileRequest& request) = 0;
};

class PrinterBackend;  // the print system behind ShowPrinter (printer_dialog.h)

class CommonDialog {
 public:
  CommonDialog(common::MessageSink& sink, FileDialogBackend& files, PrinterBackend* printers = nullptr);

  // True when the user cancelled (or the dialog failed); false when a file
  // was chosen and FileName holds its path.
  bool ShowOpen(DialogOwner& owner);
  // True when the user cancelled; false when the chosen printer and settings
  // became current (or when ShowPrinter failed after its message).
  bool ShowPrinter();

  QString InitDir();
  void SetInitDir(const QString& value);
  QString DialogTitle();
  void SetDialogTitle(const QString& value);
  // The bare name of the ordinary file that FileName names, in the letter
  // case stored on disk; empty for hidden files, folders and missing paths.
  QString FileTitle();
  QString FileName();
  void SetFileName(const QString& value);
  QString Tag();
  void SetTag(const QString& value);
  QString Filter();
  void SetFilter(const QString& value);

 private:
  common::MessageSink& sink_;
  FileDialogBackend& files_;
  PrinterBackend* printers_;
  QString initDir_;
  QString dialogTitle_;
  QString fileName_;
  QString tag_;
  QString filter_;
};

}  // namespace tabulon::dialogs
