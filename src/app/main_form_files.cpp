// The main window: workbooks that come from outside (the command line, a drop).
#include "app/main_form.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

namespace tabulon::app {

void MainForm::OpenFromOutside(const window::OpenRequest& request) {
  // A run that began since the file came keeps going and the file is not
  // converted: a start from outside never cancels.
  switch (request.action) {
    case window::OpenRequest::Action::Convert: run_.StartWithFile(request.path); break;
    case window::OpenRequest::Action::SeveralFiles: sink_.Show(request.message); break;
    case window::OpenRequest::Action::None: break;
  }
}

bool MainForm::WindowIdle() const {
  // Disabled while the help or a dialog is open, blocked by a message box:
  // no Start click then, and no drop either.
  return isEnabled() && QApplication::activeModalWidget() == nullptr && !run_.Running();
}

bool MainForm::AnswerFileDrag(QDropEvent* event) {
  const Qt::DropAction action = window::DropActionFor(event->possibleActions());
  if (action == Qt::IgnoreAction || !window::TakesDrag(event->mimeData()->urls(), WindowIdle())) {
    event->ignore();
    return false;
  }
  event->setDropAction(action);
  event->accept();
  return true;
}

void MainForm::DropFiles(QDropEvent* event) {
  if (!AnswerFileDrag(event)) return;
  // The run starts once the drop has been answered: the source waits for
  // that answer, and a run lets events through and ends in a modal message.
  QTimer::singleShot(0, this, [this, request = window::RequestFromDrop(event->mimeData()->urls())] {
    OpenFromOutside(request);
  });
}

void MainForm::dragEnterEvent(QDragEnterEvent* event) { AnswerFileDrag(event); }
void MainForm::dragMoveEvent(QDragMoveEvent* event) { AnswerFileDrag(event); }
void MainForm::dropEvent(QDropEvent* event) { DropFiles(event); }

bool MainForm::FileDragFilter(QObject* watched, QEvent* event) {
  if (watched != text_cells_ && watched != text_font_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!drop->mimeData()->hasUrls()) return false;
      if (event->type() == QEvent::Drop) DropFiles(drop);
      else AnswerFileDrag(drop);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tabulon::app
