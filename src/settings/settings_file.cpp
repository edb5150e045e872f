#include "settings/settings_file.h"

#include "common/number_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// Entries are kept as UTF-8 bytes; Qt does the decoding.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <string>

namespace tabulon {

namespace {

// The longest value a read gives back.
constexpr qsizetype kValueLimit = 254;

enum class Loaded { Missing, Ok, Unreadable };

// Loads `file` into `ini`. A missing file is an empty one.
Loaded Load(const QString& file, CSimpleIniA& ini) {
  ini.SetUnicode(true);
  ini.SetSpaces(false);
  QFile in(file);
  if (!in.exists()) return Loaded::Missing;
  if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly)) return Loaded::Unreadable;
  const QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError) return Loaded::Unreadable;
  if (bytes.isEmpty()) return Loaded::Ok;
  return ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0 ? Loaded::Unreadable
                                                                                 : Loaded::Ok;
}

bool IsTextKind(const QString& kind) {
  return kind == u"TextBox" || kind == u"ComboBox";
}

bool IsValueKind(const QString& kind) {
  return kind == u"OptionButton" || kind == u"CheckBox" || kind == u"Slider";
}

}  // namespace

QString ReadIni(const QString& file, const QString& section, const QString& key, MessageSink& sink) {
  return Trap(sink, u"ReadIni", [&](Steps& at) {
    at(3);
    CSimpleIniA ini;
    if (Load(file, ini) != Loaded::Ok) return QString();
    const char* value = ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), "");
    at(4);
    QString result = QString::fromUtf8(value);
    if (result.size() > kValueLimit) {
      qsizetype cut = kValueLimit;
      // Never leave half of a character behind.
      if (result.at(cut - 1).isHighSurrogate()) --cut;
      result.truncate(cut);
    }
    return result;
  });
}

void WriteIni(const QString& file, const QString& section, const QString& key, const QString& value,
              MessageSink& sink) {
  Trap(sink, u"WriteIni", [&](Steps& at) {
    at(2);
    CSimpleIniA ini;
    // A file that is there but cannot be read is left alone rather than
    // replaced by one that holds this entry only.
    if (Load(file, ini) == Loaded::Unreadable) return;
    ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData());
    std::string text;
    if (ini.Save(text) < 0) return;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(text.data(), static_cast<qint64>(text.size()));
    out.commit();
  });
}

void Settings(int16_t mode, SettingsWindow& window, WindowPosition& mainWindow, const QString& settingsPath,
              MessageSink& sink, QChar decimalSeparator) {
  Trap(sink, u"Settings", [&](Steps& at) {
    const QString section = window.Name();
    const auto keyOf = [&](SettingsControl& control) { return section + u'_' + control.Name(); };
    at(3);
    if (mode == 0 && QFileInfo(settingsPath).isFile()) {
      at(4);
      for (SettingsControl* control : window.Controls()) {
        at(5);
        const QString kind = control->KindName();
        if (IsTextKind(kind)) {
          at(6);
          control->SetState(ReadIni(settingsPath, section, keyOf(*control), sink));
        } else if (IsValueKind(kind)) {
          at(7);
          control->SetState(ReadIni(settingsPath, section, keyOf(*control), sink));
        }
        at(9);
      }
      at(10);
      if (section == QStringView(kMainFormName)) {
        at(11);
        mainWindow.SetLeftTwips(TextToSingle(
            ReadIni(settingsPath, QStringLiteral("Program_Settings"), QStringLiteral("Form_Left"), sink),
            decimalSeparator));
        at(12);
        mainWindow.SetTopTwips(TextToSingle(
            ReadIni(settingsPath, QStringLiteral("Program_Settings"), QStringLiteral("Form_Top"), sink),
            decimalSeparator));
      }
    }
    at(16);
    if (mode == 1) {
      at(17);
      for (SettingsControl* control : window.Controls()) {
        at(18);
        const QString kind = control->KindName();
        if (IsTextKind(kind)) {
          at(19);
          WriteIni(settingsPath, section, keyOf(*control), control->State(), sink);
        } else if (IsValueKind(kind)) {
          at(20);
          WriteIni(settingsPath, section, keyOf(*control), control->State(), sink);
        }
        at(22);
      }
      at(23);
      WriteIni(settingsPath, QStringLiteral("Program_Settings"), QStringLiteral("Form_Left"),
               SingleToText(mainWindow.LeftTwips(), decimalSeparator), sink);
      at(24);
      WriteIni(settingsPath, QStringLiteral("Program_Settings"), QStringLiteral("Form_Top"),
               SingleToText(mainWindow.TopTwips(), decimalSeparator), sink);
    }
  });
}

int CheckBoxStateFromText(QStringView text, QChar decimalSeparator) {
  const int16_t value = TextToInt16(text, decimalSeparator);
  if (value < 0 || value > 2) throw Fault(err::InvalidPropertyValue);
  return value;
}

QString SettingsFileLocation(const QString& programDir) {
  const QString beside = QDir(programDir).filePath(QStringLiteral("Settings.ini"));
  if (QFileInfo(beside).isFile()) return beside;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath(QStringLiteral("tabulon/Settings.ini"));
}

}  // namespace tabulon
