// The main window: workbooks that come from outside (the command line, a drop).
#include "app/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

namespace tabulon::app {


void MainForm::OpenFromOutside(const OpenRequest& request) {
  // A run that began since the file came keeps going and the file is not
  // converted: a start from outside never cancels.
  switch (request.action) {
    case OpenRequest::Action::Convert: run_->StartWithFile(request.path); break;
    case OpenRequest::Action::SeveralFiles: sink_.Show(request.message); break;
    case OpenRequest::Action::None: break;
  }
}

bool MainForm::WindowIdle() const {
  // Disabled while the help or a dialog is open, blocked by a message box:
  // no Start click then, and no drop either.
  return isEnabled() && QApplication::activeModalWidget() == nullptr && !run_->Running();
}

void MainForm::AnswerFileDrag(QDragMoveEvent* event) {
  const Qt::DropAction action = DropActionFor(event->possibleActions());
  if (action != Qt::IgnoreAction && TakesDrag(event->mimeData()->urls(), WindowIdle())) {
    event->setDropAction(action);
    event->accept();
  } else {
    event->ignore();
  }
}

void MainForm::DropFiles(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  const Qt::DropAction action = DropActionFor(event->possibleActions());
  if (action == Qt::IgnoreAction || !TakesDrag(urls, WindowIdle())) {
    event->ignore();
    return;
  }
  event->setDropAction(action);
  event->accept();
  // The run starts once the drop has been answered: the source waits for
  // that answer, and a run lets events through and ends in a modal message.
  QTimer::singleShot(0, this, [this, request = RequestFromDrop(urls)] { OpenFromOutside(request); });
}

void MainForm::dragEnterEvent(QDragEnterEvent* event) { AnswerFileDrag(event); }
void MainForm::dragMoveEvent(QDragMoveEvent* event) { AnswerFileDrag(event); }
void MainForm::dropEvent(QDropEvent* event) { DropFiles(event); }

bool MainForm::FileDragFilter(QObject* watched, QEvent* event) {
  if (watched != text_cells_ && watched != text_font_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
      if (!static_cast<QDragMoveEvent*>(event)->mimeData()->hasUrls()) return false;
      AnswerFileDrag(static_cast<QDragMoveEvent*>(event));
      return true;
    case QEvent::Drop:
      if (!static_cast<QDropEvent*>(event)->mimeData()->hasUrls()) return false;
      DropFiles(static_cast<QDropEvent*>(event));
      return true;
    default:
      return false;
  }
}

}  // namespace tabulon::app
