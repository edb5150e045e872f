// Label_URL: the maker's address as a label that is a link for the mouse,
// the keyboard and a screen reader alike. A click, Return, Enter or Space
// while it has the focus activates it; it takes the focus with Tab (its
// text underlined meanwhile, so that the focus can be seen), and its
// accessible interface is a link with a press action.
#pragma once

#include <QLabel>

#include <functional>

namespace tabulon::app {

class LinkLabel final : public QLabel {
 public:
  LinkLabel(const QString& caption, QWidget* parent);

  // What activating the link does.
  void SetActivated(std::function<void()> activated) { activated_ = std::move(activated); }
  void Activate();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Underline(bool on);
  std::function<void()> activated_;
};

// The accessible interfaces of the program's own kinds: the main window as a
// window, the help window as a dialog (a plain top-level QWidget would be a
// "filler"), the link as a link. Installed once, before any window is made.
void InstallAccessibleInterfaces();

}  // namespace tabulon::app
