/*
 * Lays text out once in 96-per-inch pixel coordinates and keeps the layouts, so that the same
 * lines can be painted on the surface's own image or on another device. DrawText breaks the text
 * into lines, records their tops and bottoms in lines_, and paints the new drawing on the image.
 * Render replays the kept drawings for a band of rows through Paint, which scales to the device.
 * layouts_ and lines_ run in parallel, one entry per drawing, and must grow and be cleared
 * together.
 */
#include "app/picture_box.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace tabulon::app {

namespace {

constexpr int kInitialWidth = 32;   // 480 twips
constexpr int kInitialHeight = 15;  // 225 twips
constexpr double kPixelsPerInch = 96.0;
// 96 / 0.0254 is about 3779.5, rounded up; Qt turns it back into 96 dpi, so Paint scales by 1 on
// the image.
constexpr int kDotsPerMeter = 3780;  // 96 per inch
constexpr double kFontPoints = 9.6;

QImage WhiteImage(int width, int height) {
  QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);
  image.fill(Qt::white);
  return image;
}

QFont SurfaceFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
  font.setStyleHint(QFont::Serif);
  font.setPointSizeF(kFontPoints);
  return font;
}

// Line breaks as the text layout knows them: CR LF, a lone CR and a lone LF
// each end a line.
QString WithLineSeparators(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r') {
      out += QChar::LineSeparator;
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += QChar::LineSeparator;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

struct PictureBox::Layout {
  QRect rect;
  std::unique_ptr<QTextLayout> layout;
};

PictureBox::PictureBox() : image_(WhiteImage(kInitialWidth, kInitialHeight)), font_(SurfaceFont()) {}
// Defined here, where Layout is complete, as destroying the vector's elements requires.
PictureBox::~PictureBox() = default;
PictureBox::PictureBox(PictureBox&&) noexcept = default;
PictureBox& PictureBox::operator=(PictureBox&&) noexcept = default;

// The fresh image is blank, so the kept drawings are painted again. Their line breaks stay, since
// these depend on each drawing's rectangle and not on the surface.
void PictureBox::SetSize(int width, int height) {
  image_ = WhiteImage(width, height);
  Rasterize();
}

void PictureBox::Cls() {
  layouts_.clear();
  lines_.Clear();
  image_.fill(Qt::white);
}

void PictureBox::DrawText(const QString& text, const QRect& rect) {
  Layout drawn;
  drawn.rect = rect;
  drawn.layout = std::make_unique<QTextLayout>(WithLineSeparators(text), font_, &image_);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Unhinted widths keep the line breaks fitting when the layout is replayed at another
  // resolution.
  option.setUseDesignMetrics(true);
  drawn.layout->setTextOption(option);
  drawn.layout->setCacheEnabled(true);

  window::DrawnLines::Drawing lines;
  double y = 0;
  drawn.layout->beginLayout();
  for (QTextLine line = drawn.layout->createLine(); line.isValid();
       line = drawn.layout->createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(rect.width());
    line.setPosition(QPointF(0, y));
    lines.tops.push_back(rect.top() + y);
    y += line.height();
    lines.bottoms.push_back(rect.top() + y);
  }
  drawn.layout->endLayout();

  layouts_.push_back(std::move(drawn));
  lines_.Add(std::move(lines));
  QPainter painter(&image_);
  Paint(painter, layouts_.size() - 1, 0, image_.height());
}

void PictureBox::Rasterize() {
  if (layouts_.empty()) return;
  QPainter painter(&image_);
  Render(painter, 0, image_.height());
}

void PictureBox::Render(QPainter& painter, double top, double bottom) const {
  for (size_t i = 0; i < layouts_.size(); ++i) Paint(painter, i, top, bottom);
}

void PictureBox::Paint(QPainter& painter, size_t drawing, double top, double bottom) const {
  const Layout& drawn = layouts_[drawing];
  const window::DrawnLines::Drawing& lines = lines_.Drawings()[drawing];
  const QPaintDevice* device = painter.device();
  painter.save();
  // Scaling comes first so that the shift by top is in surface pixels: at 600 dpi the factor is
  // 6.25, and row top lands on device row 0.
  painter.scale(device->logicalDpiX() / kPixelsPerInch, device->logicalDpiY() / kPixelsPerInch);
  painter.translate(0, -top);
  painter.setClipRect(QRectF(0, top, image_.width(), bottom - top), Qt::IntersectClip);
  painter.setPen(Qt::black);
  // Only the lines that reach into the rows asked for.
  auto first = std::upper_bound(lines.bottoms.begin(), lines.bottoms.end(), top);
  // The search needs ascending bottoms. With bottoms 25, 40, 55 and top 40 it starts at the third
  // line, so one ending exactly at top is left out.
  for (auto it = first; it != lines.bottoms.end(); ++it) {
    const auto i = static_cast<size_t>(it - lines.bottoms.begin());
    if (lines.tops[i] >= bottom) break;
    drawn.layout->lineAt(static_cast<int>(i)).draw(&painter, drawn.rect.topLeft());
  }
  painter.restore();
}

}  // namespace tabulon::app
