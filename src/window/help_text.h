// The help text: the file "Справка.txt" read into the form the help window
// shows and printing prints.
#pragma once

#include "common/fault.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tabulon::window {

// The file's text: UTF-8 (a leading byte-order mark dropped) when the bytes
// are valid UTF-8, otherwise Windows-1251, the code page old help files were
// written in.
QString DecodeHelpFile(const QByteArray& bytes);

// The lines of a text: a line ends at CR LF or at a lone CR; a lone LF stays
// part of its line. A line end at the very end opens no further line, and an
// empty text has no line.
QStringList HelpLines(const QString& text);

// Appends one line the way the help text is built: five blanks and the line,
// after a CR LF unless the text is still empty.
void AppendHelpLine(QString& helpText, const QString& line);

// Form_Load's steps 10 to 15: opens the help file (10; a missing file is
// error 53, one that cannot be read 75), takes it line by line (11: is there
// a next line, 12: take it, 13: append it to `helpText`) and closes it (15).
// A failure leaves `helpText` as far as it got.
void ReadHelpFile(const QString& path, QString& helpText, common::Steps& at);

// Where the help file is looked for: beside the program first, then the
// installed data folder (<program>/../<datadir>/tabulon and the XDG data
// folders). When it is nowhere, the path beside the program (which then
// fails to open).
QString HelpFileLocation(const QString& programDir);

// The help text laid out for a text box: every CR LF and lone CR as a line
// break of the box.
QString HelpTextForDisplay(const QString& helpText);

}  // namespace tabulon::window
