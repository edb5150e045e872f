// PictureBox: the main window's hidden drawing surface (Picture_Print).
//
// A white image in pixels at 96 per inch that keeps whatever is drawn on it,
// in Times New Roman 9.6 pt (a metric-compatible serif, Liberation Serif,
// where Times New Roman is not installed). Text is laid out once, word-wrapped
// into its rectangle; the image shows what falls inside the surface, and the
// same layout is replayed on a printer at the printer's own resolution, so
// that paper gets sharp text (and a PDF searchable text) rather than a
// 96-dpi bitmap.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace tabulon::printing {

class PictureBox {
 public:
  // 32 × 15 pixels, the surface's size in the main window's layout.
  PictureBox();
  ~PictureBox();
  PictureBox(PictureBox&&) noexcept;
  PictureBox& operator=(PictureBox&&) noexcept;

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  // A new size; what had been drawn is drawn again into the new image.
  void SetSize(int width, int height);

  // Clears the surface to its white background and forgets what was drawn.
  void Cls();

  // Draws `text` into `rect`, broken into lines at word boundaries to fit
  // its width (a word wider than the rectangle is broken where it must be),
  // with a new line at every line break (CR LF, CR or LF). Lines below the
  // rectangle's bottom are kept for printing (see ContentHeight).
  void DrawText(const QString& text, const QRect& rect);

  // The persistent image: what is visible on the surface.
  const QImage& Image() const { return image_; }
  const QFont& Font() const { return font_; }

  // The bottom, in pixels, of the lowest line drawn (0 when nothing is
  // drawn); it may lie below the surface.
  double ContentHeight() const;
  // Where a sheet that begins at row `top` may end, no later than `limit`:
  // the lowest line bottom in (top, limit] that no line crosses. `limit`
  // itself when no line ends there (a single line taller than the sheet).
  double BreakBefore(double top, double limit) const;

  // Draws rows [top, bottom) of the drawing at the painter's origin, one
  // surface pixel being 1/96 inch on the painter's device.
  void Render(QPainter& painter, double top, double bottom) const;

 private:
  struct Drawn;
  void Rasterize();
  void Paint(QPainter& painter, const Drawn& drawn, double top, double bottom) const;

  QImage image_;
  QFont font_;
  std::vector<Drawn> drawn_;
};

}  // namespace tabulon::printing
