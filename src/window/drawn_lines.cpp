/*
 * Picks where a tall page is cut between sheets: line bottoms are the candidates, and one counts
 * only if no line of any drawing spans it. The binary searches need each drawing's tops and
 * bottoms in ascending order.
 */
#include "window/drawn_lines.h"

#include <algorithm>
#include <utility>

namespace tabulon::window {

bool DrawnLines::Drawing::Crosses(double y) const {
  // The last line whose top lies above y.
  auto it = std::lower_bound(tops.begin(), tops.end(), y);
  if (it == tops.begin()) return false;
  const size_t i = static_cast<size_t>(it - tops.begin()) - 1;
  return bottoms[i] > y;
}

void DrawnLines::Add(Drawing drawing) { drawings_.push_back(std::move(drawing)); }

double DrawnLines::ContentHeight() const {
  double bottom = 0;
  for (const Drawing& drawing : drawings_)
    if (!drawing.bottoms.empty()) bottom = std::max(bottom, drawing.bottoms.back());
  return bottom;
}

double DrawnLines::BreakBefore(double top, double limit) const {
  double best = top;
  for (const Drawing& drawing : drawings_) {
    // Line bottoms of this drawing in (top, limit], the lowest first.
    auto end = std::upper_bound(drawing.bottoms.begin(), drawing.bottoms.end(), limit);
    for (auto it = end; it != drawing.bottoms.begin();) {
      const double y = *--it;
      // The walk goes upwards, so this drawing's remaining bottoms cannot beat the best cut
      // already found.
      if (y <= std::max(top, best)) break;
      const bool crossed = std::any_of(drawings_.begin(), drawings_.end(),
                                       [y](const Drawing& other) { return other.Crosses(y); });
      if (!crossed) {
        best = y;
        break;
      }
    }
  }
  return best > top ? best : limit;
}

}  // namespace tabulon::window
