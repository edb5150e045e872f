// CommonDialog: the program's class around the open-file and print dialogs.
// Every property read and write and both operations trap their own failures
// (step 2 for the properties) and report them through the message sink.
#pragma once

#include "common/fault.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon::window {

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
  // The pair shown first, counted from 1 (FilterIndex; out of range: 1).
  int filterIndex = 1;
};

// The platform's open-file dialog (Qt's in the program, a stand-in in tests).
class FileDialogBackend {
 public:
  virtual ~FileDialogBackend() = default;
  // The chosen path, or nothing when the user cancelled or the dialog failed.
  virtual std::optional<QString> GetOpenFileName(const OpenFileRequest& request) = 0;
};

// The open-file half of the dialog, as a Start uses it: the workbook is
// chosen through it and read back from it.
class OpenFileDialog {
 public:
  virtual ~OpenFileDialog() = default;
  // True when the user cancelled (or the dialog failed); false when a file
  // was chosen and FileName holds its path.
  virtual bool ShowOpen(DialogOwner& owner) = 0;
  virtual void SetInitDir(const QString& value) = 0;
  virtual void SetDialogTitle(const QString& value) = 0;
  virtual void SetFilter(const QString& value) = 0;
  // The filter entry the dialog starts with, counted from 1.
  virtual void SetFilterIndex(int value) = 0;
  virtual QString FileName() = 0;
  virtual void SetFileName(const QString& value) = 0;
  // conversion::BareFileName of FileName.
  virtual QString FileTitle() = 0;
};

class PrinterBackend;  // the print system behind ShowPrinter (printer_dialog.h)

class CommonDialog final : public OpenFileDialog {
 public:
  CommonDialog(common::MessageSink& sink, FileDialogBackend& files, PrinterBackend* printers = nullptr);

  // True when the user cancelled (or the dialog failed); false when a file
  // was chosen and FileName holds its path.
  bool ShowOpen(DialogOwner& owner) override;
  // True when the user cancelled; false when the chosen printer and settings
  // became current (or when ShowPrinter failed after its message).
  bool ShowPrinter();

  QString InitDir();
  void SetInitDir(const QString& value) override;
  QString DialogTitle();
  void SetDialogTitle(const QString& value) override;
  // The bare name of the ordinary file that FileName names, in the letter
  // case stored on disk; empty for hidden files, folders and missing paths.
  QString FileTitle() override;
  QString FileName() override;
  void SetFileName(const QString& value) override;
  QString Tag();
  void SetTag(const QString& value);
  QString Filter();
  void SetFilter(const QString& value) override;
  int FilterIndex();
  void SetFilterIndex(int value) override;

 private:
  common::MessageSink& sink_;
  FileDialogBackend& files_;
  PrinterBackend* printers_;
  QString initDir_;
  QString dialogTitle_;
  QString fileName_;
  QString tag_;
  QString filter_;
  int filterIndex_ = 1;
};

}  // namespace tabulon::window
