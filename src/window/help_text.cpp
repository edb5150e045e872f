/*
 * Finds the help file, decodes it and builds the indented help text from its lines. ReadHelpFile
 * runs the chain: DecodeHelpFile, then HelpLines, then AppendHelpLine for each line, setting the
 * caller's step before each stage. The built text keeps CR LF between lines; HelpTextForDisplay
 * converts a copy.
 */
#include "window/help_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#ifndef TABULON_INSTALL_DATADIR
#define TABULON_INSTALL_DATADIR "share"
#endif

namespace tabulon::window {

namespace {
const QString kHelpFileName = QStringLiteral("Справка.txt");
}

QString DecodeHelpFile(const QByteArray& bytes) {
  QStringDecoder utf8(QStringConverter::Utf8);
  // The decoder's call returns a lazy result; storing it in a QString does the decoding, so
  // hasError() must be asked afterwards.
  QString text = utf8(bytes);
  if (!utf8.hasError()) {
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  QStringDecoder cp1251("windows-1251");
  if (!cp1251.isValid()) return text;  // no converter: the UTF-8 reading, with replacements
  return cp1251(bytes);
}

QStringList HelpLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i] != u'\r') continue;
    lines << text.mid(start, i - start);
    // Skips the LF of a pair, so "a\r\nb" gives "a" and "b", not "a" and "\nb".
    if (i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << text.mid(start);
  return lines;
}

void AppendHelpLine(QString& helpText, const QString& line) {
  // Even an empty line leaves five blanks behind, so only the first append finds the text empty.
  if (helpText.isEmpty()) {
    helpText = QStringLiteral("     ") + line;
  } else {
    helpText += QStringLiteral("\r\n     ");
    helpText += line;
  }
}

void ReadHelpFile(const QString& path, QString& helpText, common::Steps& at) {
  at(10);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw common::Fault(file.exists() ? common::err::PathFileAccess : common::err::FileNotFound);
  // The file is read whole, then taken line by line.
  const QStringList lines = HelpLines(DecodeHelpFile(file.readAll()));
  // The end test sits inside the body so that step 11 is set for it too: one line runs 10, 11, 12,
  // 13, 11, 15.
  for (qsizetype next = 0;; ++next) {
    at(11);
    if (next == lines.size()) break;
    at(12);
    const QString& line = lines[next];
    at(13);
    AppendHelpLine(helpText, line);
  }
  at(15);
  file.close();
}

QString HelpFileLocation(const QString& programDir) {
  const QDir program(programDir);
  QStringList candidates{program.filePath(kHelpFileName),
                         program.filePath(QStringLiteral("../") + QStringLiteral(TABULON_INSTALL_DATADIR) +
                                          QStringLiteral("/tabulon/") + kHelpFileName)};
  candidates << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                          QStringLiteral("tabulon/") + kHelpFileName);
  // Order is precedence: the first candidate that is a regular file wins, and a folder of that
  // name is passed over.
  for (const QString& candidate : candidates) {
    if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
  }
  return candidates.front();
}

QString HelpTextForDisplay(const QString& helpText) {
  QString shown = helpText;
  // Pairs go first; replacing lone CRs before them would turn each CR LF into two breaks.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}

}  // namespace tabulon::window
