// The settings file: restore, save, restore. The input is a settings file as
// a hand or another program may have left it. The main window's controls
// (the check box, the two number fields with their input filter, the
// position) are restored from it, saved, and restored into a fresh window
// from what was saved. The second restore must give what the first one did
// and raise nothing of the settings' own; the save must leave every other
// entry of the file readable as it was.
#include "fuzz_support.h"

#include "window/window_settings.h"
#include "common/fault.h"
#include "support/plain_text_field.h"
#include "window/numeric_field.h"
#include "settings/settings_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

// The same reading of the file as the settings store (header-only templates).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cmath>
#include <limits>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using tabulon::window::SettingsControl;
using tabulon::fuzz::Broken;
using tabulon::fuzz::Printable;

constexpr QChar kSeparator = u',';

struct Sink final : tabulon::common::MessageSink {
  void Show(const QString& text) override { messages << text; }
  QStringList messages;
};

struct TextBox final : SettingsControl {
  TextBox(QString name, tabulon::support::PlainTextField& field) : name(std::move(name)), field(field) {}
  QString KindName() const override { return QStringLiteral("TextBox"); }
  QString Name() const override { return name; }
  QString State() override { return field.Text(); }
  void SetState(const QString& s) override { field.SetText(s); }
  QString name;
  tabulon::support::PlainTextField& field;
};

struct CheckBox final : SettingsControl {
  QString KindName() const override { return QStringLiteral("CheckBox"); }
  QString Name() const override { return QStringLiteral("Check_save"); }
  QString State() override { return QString::number(value); }
  void SetState(const QString& s) override { value = tabulon::window::CheckBoxStateFromText(s, kSeparator); }
  int value = 1;
};

struct Inert final : SettingsControl {
  Inert(QString kind, QString name) : kind(std::move(kind)), name(std::move(name)) {}
  QString KindName() const override { return kind; }
  QString Name() const override { return name; }
  QString State() override { Broken("a control that is never saved was saved"); }
  void SetState(const QString&) override { Broken("a control that is never restored was restored"); }
  QString kind, name;
};

// The main window as the settings see it: its controls in control order.
struct Window final : tabulon::window::SettingsWindow, tabulon::window::WindowPosition {
  Window() {
    font.SetChangeHandler([this] { tabulon::window::NumberFieldChange(font, u"Text_font_Change", sink, kSeparator); });
    cells.SetChangeHandler(
        [this] { tabulon::window::NumberFieldChange(cells, u"Text_cells_Change", sink, kSeparator); });
  }
  QString Name() const override { return QStringLiteral("Main_Form"); }
  std::vector<SettingsControl*> Controls() override { return {&check, &fontBox, &picture, &cellsBox, &start, &label}; }
  float LeftTwips() override { return left; }
  float TopTwips() override { return top; }
  void SetLeftTwips(float t) override { left = t; }
  void SetTopTwips(float t) override { top = t; }

  Sink sink;
  tabulon::support::PlainTextField font{QStringLiteral("3")}, cells{QStringLiteral("20")};
  CheckBox check;
  TextBox fontBox{QStringLiteral("Text_font"), font};
  Inert picture{QStringLiteral("PictureBox"), QStringLiteral("Picture_Print")};
  TextBox cellsBox{QStringLiteral("Text_cells"), cells};
  Inert start{QStringLiteral("CommandButton"), QStringLiteral("Command_start")};
  Inert label{QStringLiteral("Label"), QStringLiteral("Label_Percent")};
  float left = 3840, top = 2640;
};

std::string Utf8(const QString& s) { return s.toStdString(); }

std::string StateOf(Window& w) {
  return "check " + std::to_string(w.check.value) + ", font \"" + Utf8(w.font.Text()) + "\", cells \"" +
         Utf8(w.cells.Text()) + "\", left " + std::to_string(w.left) + ", top " + std::to_string(w.top);
}

// A float written with 7 significant digits and read back.
bool Near(float a, float b) {
  return std::fabs(a - b) <= std::fabs(a) * 1e-6f + std::numeric_limits<float>::denorm_min();
}

bool AsciiSameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The entries the window itself writes.
bool Ours(std::string_view section, std::string_view key) {
  if (AsciiSameName(section, "Main_Form"))
    return AsciiSameName(key, "Main_Form_Check_save") || AsciiSameName(key, "Main_Form_Text_font") ||
           AsciiSameName(key, "Main_Form_Text_cells");
  return AsciiSameName(section, "Program_Settings") && (AsciiSameName(key, "Form_Left") || AsciiSameName(key, "Form_Top"));
}

struct Entry {
  QString section, key, value;
};

// Every other entry of the file as the settings store reads it (the first
// few dozen: each read opens the file anew).
std::vector<Entry> OtherEntries(const QByteArray& bytes, const QString& path) {
  std::vector<Entry> out;
  CSimpleIniA ini;
  ini.SetUnicode(true);
  ini.SetMultiKey(true);
  if (bytes.isEmpty() || ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0) return out;
  CSimpleIniA::TNamesDepend sections;
  ini.GetAllSections(sections);
  Sink sink;
  for (const auto& s : sections) {
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(s.pItem, keys);
    for (const auto& k : keys) {
      if (Ours(s.pItem, k.pItem)) continue;
      Entry e{QString::fromUtf8(s.pItem), QString::fromUtf8(k.pItem), {}};
      // Names that do not survive as text cannot be asked for.
      if (e.section.toUtf8() != s.pItem || e.key.toUtf8() != k.pItem) continue;
      e.value = tabulon::settings::ReadIni(path, e.section, e.key, sink);
      out.push_back(std::move(e));
      if (out.size() >= 32) return out;
    }
  }
  return out;
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool SettingsFault(const QStringList& messages) {
  for (const QString& m : messages)
    if (m.startsWith(QStringLiteral("Ошибка функции Settings ")) || m.startsWith(QStringLiteral("Ошибка функции ReadIni ")) ||
        m.startsWith(QStringLiteral("Ошибка функции WriteIni ")))
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const tabulon::fuzz::InputFile file("Settings.ini");
  file.Write(data, size);
  const QString path = QString::fromStdString(file.path());
  const QByteArray before(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<Entry> others = OtherEntries(before, path);

  Window first;
  tabulon::window::Settings(0, first, first, path, first.sink, kSeparator);
  const qsizetype restoreMessages = first.sink.messages.size();
  tabulon::window::Settings(1, first, first, path, first.sink, kSeparator);
  const QByteArray saved = Read(path);
  if (first.sink.messages.size() != restoreMessages)
    Broken("saving raised a message", Utf8(first.sink.messages.back()) + "\nfile: " + Printable(before.toStdString()));

  Window second;
  tabulon::window::Settings(0, second, second, path, second.sink, kSeparator);
  const std::string report = "\nfile before: " + Printable(before.toStdString()) +
                             "\nfile saved:  " + Printable(saved.toStdString()) + "\nfirst:  " + StateOf(first) +
                             "\nsecond: " + StateOf(second);
  if (SettingsFault(second.sink.messages))
    Broken("what was saved does not restore", Utf8(second.sink.messages.join(u'\n')) + report);
  if (second.check.value != first.check.value || second.font.Text() != first.font.Text() ||
      second.cells.Text() != first.cells.Text() || !Near(first.left, second.left) || !Near(first.top, second.top))
    Broken("the second restore gives other states than the first", report);

  for (const Entry& e : others) {
    Sink sink;
    const QString now = tabulon::settings::ReadIni(path, e.section, e.key, sink);
    if (now != e.value)
      Broken("saving changed another entry",
             "[" + Utf8(e.section) + "] " + Utf8(e.key) + ": \"" + Utf8(e.value) + "\" became \"" + Utf8(now) + "\"" +
                 report);
  }
  return 0;
}
