// One window with its Start action wired as the program wires them, over
// stand-ins: a window that records every caption, field state and percent
// text, and an event pass that can click or close the window at a chosen
// data row, beside the shared stand-ins of stand_ins.h. They all write into
// one log, so a test can compare the whole order of a run with the order it
// expects.
#pragma once

#include "common/fault.h"
#include "window/start_action.h"
#include "window/common_dialog.h"
#include "support/stand_ins.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <optional>

namespace tabulon::support {

class FakeWindow final : public window::RunWindow {
 public:
  explicit FakeWindow(Log& log) : log_(log) {}

  QString StartCaption() override { return caption; }
  void SetStartCaption(const QString& text) override {
    caption = text;
    log_.append(QStringLiteral("caption ") + text);
  }
  QString CellsText() override { return cells; }
  QString FontText() override { return font; }
  int SaveValue() override { return save; }
  void SetFieldEnabled(Field field, bool enabled) override {
    if (enabled && refuseEnabling == field) throw common::Fault(common::err::InvalidPropertyValue);
    const char* name = field == Field::Font ? "font" : field == Field::Cells ? "cells" : "save";
    (field == Field::Font ? fontEnabled : field == Field::Cells ? cellsEnabled : saveEnabled) = enabled;
    log_.append(QStringLiteral("%1 %2").arg(QLatin1String(name), enabled ? u"on" : u"off"));
  }
  void SetPercent(const QString& text) override {
    percent = text;
    log_.append(QStringLiteral("percent ") + text);
  }
  window::DialogOwner& Owner() override { return owner; }

  bool FieldsEnabled() const { return fontEnabled && cellsEnabled && saveEnabled; }
  bool FieldsDisabled() const { return !fontEnabled && !cellsEnabled && !saveEnabled; }

  QString caption = QStringLiteral("Старт");
  QString cells = QStringLiteral("20");
  QString font = QStringLiteral("3");
  int save = 0;
  bool fontEnabled = true;
  bool cellsEnabled = true;
  bool saveEnabled = true;
  QString percent = QStringLiteral("0%");
  RecordingOwner owner;
  // A field that cannot be enabled (its property write fails).
  std::optional<Field> refuseEnabling;

 private:
  Log& log_;
};

// A message together with the window as it stood while the message was up.
struct Shown {
  QString text;
  QString caption;
  bool fieldsEnabled;
  bool fieldsDisabled;
  QString percent;
};

class FakeEvents final : public conversion::EventPass {
 public:
  explicit FakeEvents(Log& log) : log_(log) {}
  void ProcessPendingEvents() override {
    log_.append(QStringLiteral("pass"));
    const int pass = passes++;
    if (onPass) onPass(pass);
  }
  int passes = 0;
  std::function<void(int pass)> onPass;  // pass 0 is the pass of data row 0

 private:
  Log& log_;
};

// One window with its run, as the program wires them.
struct Harness {
  explicit Harness(QLocale locale = QLocale(QLocale::Russian, QLocale::Russia))
      : window(log),
        sink(log),
        files(log),
        dialog(sink, files),
        events(log),
        clipboard(log),
        run(window, sink, dialog, events, clipboard, std::move(locale)) {
    sink.onShow = [this](const QString& text) {
      shown.push_back({text, window.caption, window.FieldsEnabled(), window.FieldsDisabled(), window.percent});
    };
  }

  // Chooses `path` in the dialog and clicks Start.
  void Start(const QString& path) {
    files.answer = path;
    run.Command_start_Click();
  }

  Log log;
  FakeWindow window;
  RecordingSink sink;
  StandInFiles files;
  window::CommonDialog dialog;
  FakeEvents events;
  RecordingClipboard clipboard;
  window::ConversionRun run;
  // Every message with the window as it stood while the message was up.
  std::vector<Shown> shown;
};

// A cell of a generated workbook: a number, a text, an empty cell or an error.
inline QJsonValue Error(const QString& code) { return QJsonObject{{QStringLiteral("error"), code}}; }
inline QJsonArray Numbers(int from, int to) {
  QJsonArray cells;
  for (int v = from; v <= to; ++v) cells.append(v);
  return cells;
}

// Writes the workbooks (path → column A) with python3-openpyxl. False when
// the writer is not there (the test then skips).
inline bool MakeWorkbooks(const QDir& folder, const QJsonObject& books) {
  QJsonObject absolute;
  for (auto it = books.begin(); it != books.end(); ++it) absolute[folder.filePath(it.key())] = it.value();
  const QString request = folder.filePath(QStringLiteral(".request.json"));
  QFile file(request);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QJsonDocument(absolute).toJson(QJsonDocument::Compact));
  file.close();
  const QByteArray command = "/usr/bin/python3 '" TABULON_SOURCE_DIR "/tests/support/make_workbooks.py' < '" +
                             QFile::encodeName(request) + "'";
  const bool made = std::system(command.constData()) == 0;
  QFile::remove(request);
  return made;
}

// Values 1.5, 3, 4.5, … (`count` of them): under a decimal comma the sheet
// gives "1,5", the table "1.5".
inline QJsonArray Halves(int count) {
  QJsonArray cells;
  for (int v = 1; v <= count; ++v) cells.append(v * 1.5);
  return cells;
}

// A test with a scratch folder of its own for generated workbooks.
class WorkbookFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = QDir(dir_.path());
  }
  // Writes the workbooks or skips the test when the writer is missing.
  void Books(const QJsonObject& books) {
    if (!MakeWorkbooks(folder_, books)) GTEST_SKIP() << "python3-openpyxl is not available";
  }
  QString Path(const QString& name) const { return folder_.filePath(name); }

  QTemporaryDir dir_;
  QDir folder_;
};

}  // namespace tabulon::support
