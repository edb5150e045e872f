#include "app/text_layout.h"

#include "app/twips.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace tabulon::app {

namespace {

// Glyphs may reach a pixel past their advance (a bold or italic end).
constexpr int kSlack = 2;

// The rectangle `twips` in pixels, stretched by `across` and `down`; not
// stretched, exactly as TwipsRect draws it.
QRect Stretched(const QRect& twips, double across, double down) {
  return {TwipsToPixels(twips.left() * across), TwipsToPixels(twips.top() * down),
          TwipsToPixels(twips.width() * across), TwipsToPixels(twips.height() * down)};
}

// The stretch that gives a side of `size` pixels `missing` more, with half a
// pixel over so that rounding keeps them.
double MoreFor(int size, int missing) { return (size + missing + 0.5) / size; }

}  // namespace

QSize TextRoom(const QWidget& control, const QSize& size) {
  if (const auto* check = qobject_cast<const QCheckBox*>(&control)) {
    QStyleOptionButton option;
    option.initFrom(check);
    option.rect = QRect(QPoint(), size);
    option.text = check->text();
    return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).size();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    // A caption is drawn centred and cut at the button's edges: its room is
    // the button less its bevel and the style's margin beside the text.
    const QStyle& style = *button->style();
    const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    return {size.width() - style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) - 2 * frame,
            size.height() - 2 * frame};
  }
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    const QMargins margins = label->contentsMargins();
    const int around = 2 * (label->frameWidth() + label->margin());
    return {size.width() - margins.left() - margins.right() - around,
            size.height() - margins.top() - margins.bottom() - around};
  }
  if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
    // Its text scrolls sideways; a line has the height inside its frame.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    return {size.width(), size.height() - 2 * frame};
  }
  return size;
}

QSize TextNeed(const QWidget& control, const QStringList& texts) {
  const QFontMetrics metrics(control.font());
  QSize need(0, metrics.height());
  for (const QString& text : texts) need = need.expandedTo(metrics.size(Qt::TextSingleLine, text));
  return need;
}

namespace {

// What `c` lacks, across and down, at `size`.
QSize Missing(const DesignedControl& c, const QSize& size) {
  const QSize room = TextRoom(*c.control, size);
  const QSize need = TextNeed(*c.control, c.texts) + QSize(c.texts.isEmpty() ? 0 : kSlack, 0);
  return {c.texts.isEmpty() ? 0 : std::max(0, need.width() - room.width()), std::max(0, need.height() - room.height())};
}

long long Overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// The controls at their designed places, each widened and heightened by what
// it lacks, when that keeps them all inside the window and off each other
// (a label that touches its field as designed may go on touching it): a text
// a few pixels too wide for its rectangle takes the free room beside it and
// the window stays as designed.
bool GrownInPlace(const QSize& client, const std::vector<DesignedControl>& controls) {
  std::vector<QRect> designed, grown;
  for (const DesignedControl& c : controls) {
    designed.push_back(Stretched(c.twips, 1, 1));
    grown.push_back(QRect(designed.back().topLeft(), designed.back().size() + Missing(c, designed.back().size())));
  }
  const QRect area(QPoint(), client);
  for (size_t i = 0; i < grown.size(); ++i) {
    if (!area.contains(grown[i])) return false;
    for (size_t j = i + 1; j < grown.size(); ++j)
      if (Overlap(designed[i], designed[j]) == 0 && Overlap(grown[i], grown[j]) > 0) return false;
  }
  for (size_t i = 0; i < controls.size(); ++i) controls[i].control->setGeometry(grown[i]);
  return true;
}

}  // namespace

void LayOutByText(QWidget& window, const QSize& clientTwips, const std::vector<DesignedControl>& controls) {
  const QSize client = Stretched(QRect(QPoint(), clientTwips), 1, 1).size();
  if (GrownInPlace(client, controls)) {
    window.setFixedSize(client);
    return;
  }
  double across = 1.0;
  double down = 1.0;
  // A style's margins do not grow with the control, so a stretch is checked
  // again and raised by what is still missing (rarely more than a round).
  for (int round = 0; round < 6; ++round) {
    double moreAcross = 1.0;
    double moreDown = 1.0;
    for (const DesignedControl& c : controls) {
      const QSize size = Stretched(c.twips, across, down).size();
      if (size.isEmpty()) continue;
      const QSize missing = Missing(c, size);
      if (missing.width() > 0) moreAcross = std::max(moreAcross, MoreFor(size.width(), missing.width()));
      if (missing.height() > 0) moreDown = std::max(moreDown, MoreFor(size.height(), missing.height()));
    }
    if (moreAcross == 1.0 && moreDown == 1.0) break;
    across *= moreAcross;
    down *= moreDown;
  }
  for (const DesignedControl& c : controls) c.control->setGeometry(Stretched(c.twips, across, down));
  window.setFixedSize(Stretched(QRect(QPoint(), clientTwips), across, down).size());
}

}  // namespace tabulon::app
