// One stand-in for each platform piece the tests replace: the message sink,
// the clipboard, the platform's open-file dialog and the dialog's owner
// window. Each records what it was asked; given a shared log, each also
// writes one line there, so that a test can compare the whole order of a run
// ("dialog", "clipboard", "message <text>") with the order it expects.
#pragma once

#include "common/fault.h"
#include "window/common_dialog.h"
#include "document/document_builder.h"

#include <QString>
#include <QStringList>

#include <functional>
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

class RecordingClipboard : public document::Clipboard {
 public:
  RecordingClipboard() = default;
  explicit RecordingClipboard(Log& log) : log_(&log) {}
  void SetTable(const document::ClipboardPayload& payload) override {
    payloads.push_back(payload);
    if (log_ != nullptr) log_->append(QStringLiteral("clipboard"));
  }
  std::vector<document::ClipboardPayload> payloads;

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
