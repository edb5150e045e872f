// One stand-in for each platform piece the tests replace: the message sink,
// the clipboard, the platform's open-file dialog and the dialog's owner
// window. Each records what it was asked; given a shared log, each also
// writes one line there, so that a test can compare the whole order of a run
// ("dialog", "clipboard", "message <text>") with the order it expects.
#pragma once

#include "common/fault.h"
#include "window/common_dialog.h"
#include "document/clipboard/forms.h"
#include "document/document_builder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tabulon::support {

using Log = QStringList;

class RecordingSink : public common::MessageSink {
 public:
  RecordingSink() = default;
  explicit RecordingSink(Log& log) : log_(&log) {}
  void Show(const QString& text) override {
    messages.append(text);
    if (log_ != nullptr) log_->append(QStringLiteral("message ") + text);
    if (onShow) onShow(text);
  }
  QStringList messages;
  // Runs while the message is up (to look at the window as it stands).
  std::function<void(const QString& text)> onShow;

 private:
  Log* log_ = nullptr;
};

// The clipboard: keeps every table offered (its forms, shared with the
// builder, made only when a test asks). With `refuse` it does not take the
// table, as a system clipboard that another program holds.
class RecordingClipboard : public document::Clipboard {
 public:
  RecordingClipboard() = default;
  explicit RecordingClipboard(Log& log) : log_(&log) {}
  void SetTable(std::shared_ptr<document::TableForms> forms) override {
    if (refuse) {
      if (log_ != nullptr) log_->append(QStringLiteral("clipboard refused"));
      throw common::Fault(common::err::ClipboardRefused, QString::fromUtf16(kRefusal));
    }
    tables.push_back(std::move(forms));
    if (log_ != nullptr) log_->append(QStringLiteral("clipboard"));
  }
  // The text form of table `i` as a client would get it now (empty once the
  // table is dropped).
  QString Text(size_t i) const { return QString::fromUtf8(tables.at(i)->Form(document::ClipboardForm::Text)); }

  static constexpr char16_t kRefusal[] = u"Буфер обмена занят другой программой.";
  bool refuse = false;
  std::vector<std::shared_ptr<document::TableForms>> tables;

 private:
  Log* log_ = nullptr;
};

// The platform's open-file dialog: answers with `answer` (nothing: the user
// cancels) and remembers every request. `onOpen` runs while the dialog is
// open; it may throw to make the dialog fail.
class StandInFiles : public window::FileDialogBackend {
 public:
  StandInFiles() = default;
  explicit StandInFiles(Log& log) : log_(&log) {}
  std::optional<QString> GetOpenFileName(const window::OpenFileRequest& request) override {
    requests.push_back(request);
    if (log_ != nullptr) log_->append(QStringLiteral("dialog"));
    if (onOpen) onOpen();
    return answer;
  }
  std::optional<QString> answer;
  std::vector<window::OpenFileRequest> requests;
  std::function<void()> onOpen;

 private:
  Log* log_ = nullptr;
};

// The window that owns a dialog: whether it is enabled, and what was done
// to it ("disable", "enable", "focus").
class RecordingOwner : public window::DialogOwner {
 public:
  void SetEnabled(bool value) override {
    enabled = value;
    log.append(value ? QStringLiteral("enable") : QStringLiteral("disable"));
  }
  void SetFocus() override {
    ++focused;
    log.append(QStringLiteral("focus"));
  }
  bool enabled = true;
  int focused = 0;
  QStringList log;
};

}  // namespace tabulon::support
