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

#include "window/drawn_lines.h"
#include "window/text_printing.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

namespace tabulon::app {

class PictureBox final : public window::DrawingSurface {
 public:
  // 32 × 15 pixels, the surface's size in the main window's layout.
  PictureBox();
  ~PictureBox() override;
  PictureBox(PictureBox&&) noexcept;
  PictureBox& operator=(PictureBox&&) noexcept;

  int Width() const override { return image_.width(); }
  int Height() const override { return image_.height(); }
  void SetSize(int width, int height) override;
  void Cls() override;
  void DrawText(const QString& text, const QRect& rect) override;
  const window::DrawnLines& Lines() const override { return lines_; }
  void Render(QPainter& painter, double top, double bottom) const override;

  // The persistent image: what is visible on the surface.
  const QImage& Image() const { return image_; }
  const QFont& Font() const { return font_; }

 private:
  struct Layout;
  void Rasterize();
  void Paint(QPainter& painter, size_t drawing, double top, double bottom) const;

  QImage image_;
  QFont font_;
  // One text layout per drawing, in the order of lines_.Drawings().
  std::vector<Layout> layouts_;
  window::DrawnLines lines_;
};

}  // namespace tabulon::app
