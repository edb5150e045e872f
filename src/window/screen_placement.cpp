#include "window/screen_placement.h"

#include <algorithm>

namespace tabulon::window {

namespace {

long long AreaOf(const QRect& r) { return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height(); }

// Whether the rectangles `parts` (each inside `frame`) cover all of it; they
// may overlap (mirrored screens). The edges of the parts cut the frame into
// cells, each either inside a part or not.
bool Covered(const QRect& frame, const std::vector<QRect>& parts) {
  std::vector<int> xs = {frame.left(), frame.right() + 1};
  std::vector<int> ys = {frame.top(), frame.bottom() + 1};
  for (const QRect& p : parts) {
    xs.insert(xs.end(), {p.left(), p.right() + 1});
    ys.insert(ys.end(), {p.top(), p.bottom() + 1});
  }
  for (std::vector<int>* edges : {&xs, &ys}) {
    std::sort(edges->begin(), edges->end());
    edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
  }
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      const QPoint cell(xs[i], ys[j]);
      if (!std::any_of(parts.begin(), parts.end(), [&](const QRect& p) { return p.contains(cell); })) return false;
    }
  }
  return true;
}

// The start of a span of `length` moved into [low, low + room) as little as
// it takes; a span longer than the room starts at `low`.
int Inside(int start, int length, int low, int room) {
  if (length >= room) return low;
  return std::clamp(start, low, low + room - length);
}

}  // namespace

QPoint CentredIn(const QRect& area, const QSize& size) {
  return {area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2};
}

QPoint ReachablePosition(const QRect& frame, const ScreenLayout& screens) {
  const std::vector<QRect> areas = screens.AvailableAreas();
  if (areas.empty() || frame.isEmpty()) return frame.topLeft();
  std::vector<QRect> shown;
  const QRect* most = nullptr;
  long long mostArea = 0;
  for (const QRect& area : areas) {
    const QRect part = area.intersected(frame);
    if (part.isEmpty()) continue;
    shown.push_back(part);
    if (AreaOf(part) > mostArea) {
      mostArea = AreaOf(part);
      most = &area;
    }
  }
  if (most == nullptr) return CentredIn(areas.front(), frame.size());
  if (Covered(frame, shown)) return frame.topLeft();
  return {Inside(frame.left(), frame.width(), most->left(), most->width()),
          Inside(frame.top(), frame.height(), most->top(), most->height())};
}

}  // namespace tabulon::window
