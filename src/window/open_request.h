// Files handed to the window from outside: the program's command line (a
// file manager's "Open with" runs `tabulon FILE`) and a drop on the window.
// What to do with them is decided here, without a window, so that tests
// drive every case; the window only carries the decision out.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tabulon::window {

struct OpenRequest {
  enum class Action {
    None,          // no file named: the window opens as ever
    Convert,       // one file: converted at once, as if chosen at Start
    SeveralFiles,  // more than one: nothing starts, `message` asks for one
  };
  Action action = Action::None;
  QString path;     // Convert: the full, cleaned path
  QString message;  // SeveralFiles
};

// The request for `count` files, the first of them `first` (made absolute
// against `currentDir` when it is the only one). A conversion puts one table
// on the clipboard, so several files are not converted one after another
// (each table would replace the one before it, and each run ends in its own
// message); the message points to tabulon-convert for that.
OpenRequest RequestForFiles(qsizetype count, const QString& first, const QString& currentDir);

// The command line once Qt has taken its own options (-platform and the
// like) out of it.
struct CommandLine {
  OpenRequest request;
  // The first argument that looks like an option but is none of ours; the
  // program then says so on the console and ends.
  QString unknownOption;
};

// `arguments` without the program's name. Options end at "--"; after it,
// and for every argument that does not begin with "-", an argument names a
// file: a path (relative ones against `currentDir`) or a file: URL, which
// launchers that pass URLs give. Empty arguments name nothing (a launcher's
// empty %f).
CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentDir);

// Whether the window takes a drag that carries `urls`: only while it takes
// input (no run going, no help or dialog open), and only when every item is
// a local file. Whether they are workbooks the run finds out, as for a file
// chosen in the dialog.
bool TakesDrag(const QList<QUrl>& urls, bool windowIdle);

// The drop's answer to the source. A workbook is read where it lies, so it
// is a copy (or, offered nothing else, a link); never a move, which would
// have a file manager delete the workbook once the drop is done.
Qt::DropAction DropActionFor(Qt::DropActions possible);

// The request for a taken drop.
OpenRequest RequestFromDrop(const QList<QUrl>& urls);

}  // namespace tabulon::window
