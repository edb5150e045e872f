// Where the lines drawn on the drawing surface lie, top to bottom, in pixels:
// what printing needs to know to put a page taller than a sheet on several
// sheets, breaking only between lines.
#pragma once

#include <vector>

namespace tabulon::window {

class DrawnLines {
 public:
  // One drawing (one DrawText): the tops and bottoms of its lines, in order,
  // absolute on the surface.
  struct Drawing {
    std::vector<double> tops;
    std::vector<double> bottoms;
    // True when a line of this drawing crosses row `y` (touching it does not).
    bool Crosses(double y) const;
  };

  // A drawing's lines; tops and bottoms have one entry per line.
  void Add(Drawing drawing);
  // Forgets every drawing.
  void Clear() { drawings_.clear(); }

  const std::vector<Drawing>& Drawings() const { return drawings_; }

  // The bottom of the lowest line drawn (0 when nothing is drawn); it may lie
  // below the surface.
  double ContentHeight() const;
  // Where a sheet that begins at row `top` may end, no later than `limit`:
  // the lowest line bottom in (top, limit] that no line crosses. `limit`
  // itself when no line ends there (a single line taller than the sheet).
  double BreakBefore(double top, double limit) const;

 private:
  std::vector<Drawing> drawings_;
};

}  // namespace tabulon::window
