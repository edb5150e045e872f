/*
 * Lays text out once into lines with known tops and bottoms, then paints those same lines on an
 * image or on any other painter's device. DrawText stores each layout in drawn_ and paints it at
 * once; SetSize paints the stored layouts again into a new image, and Cls drops them. For paper,
 * ContentHeight and BreakBefore choose row ranges from the stored line positions, and Render
 * paints one such range. All positions are in surface pixels until Paint scales them to the
 * device.
 */
#include "printing/picture_box.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace tabulon::printing {

namespace {

constexpr int kInitialWidth = 32;   // 480 twips
constexpr int kInitialHeight = 15;  // 225 twips
constexpr double kPixelsPerInch = 96.0;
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
      // Takes the LF of a CR LF pair along with its CR, so "a\r\nb" gives two lines and not an
      // empty one between them.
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

// One drawn text with its finished layout. The entries of tops and bottoms match the layout's
// lines by index, and both lists ascend, which the binary searches here rely on.
struct PictureBox::Drawn {
  QRect rect;
  std::unique_ptr<QTextLayout> layout;
  // Absolute line tops and bottoms, in order.
  std::vector<double> tops;
  std::vector<double> bottoms;

  // True when a line of this drawing crosses row `y` (touching it does not).
  bool Crosses(double y) const {
    // The last line whose top lies above y.
    auto it = std::lower_bound(tops.begin(), tops.end(), y);
    if (it == tops.begin()) return false;
    const size_t i = static_cast<size_t>(it - tops.begin()) - 1;
    return bottoms[i] > y;
  }
};

// The constructor, destructor and moves are defined here because they need the full type of Drawn,
// which the header only declares.
PictureBox::PictureBox() : image_(WhiteImage(kInitialWidth, kInitialHeight)), font_(SurfaceFont()) {}
PictureBox::~PictureBox() = default;
PictureBox::PictureBox(PictureBox&&) noexcept = default;
PictureBox& PictureBox::operator=(PictureBox&&) noexcept = default;

void PictureBox::SetSize(int width, int height) {
  // The new image must be in place before Rasterize paints into it. Line breaks stay as DrawText
  // made them, whatever the new width.
  image_ = WhiteImage(width, height);
  Rasterize();
}

void PictureBox::Cls() {
  drawn_.clear();
  image_.fill(Qt::white);
}

void PictureBox::DrawText(const QString& text, const QRect& rect) {
  Drawn drawn;
  drawn.rect = rect;
  drawn.layout = std::make_unique<QTextLayout>(WithLineSeparators(text), font_, &image_);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Design metrics keep glyph widths independent of the device's resolution, so line breaks found
  // at 96 dpi still hold on a printer.
  option.setUseDesignMetrics(true);
  drawn.layout->setTextOption(option);
  drawn.layout->setCacheEnabled(true);

  double y = 0;
  drawn.layout->beginLayout();
  for (QTextLine line = drawn.layout->createLine(); line.isValid();
       line = drawn.layout->createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(rect.width());
    line.setPosition(QPointF(0, y));
    // Tops and bottoms include the rectangle's top, while the line's own position does not; Paint
    // adds the rectangle's corner when drawing.
    drawn.tops.push_back(rect.top() + y);
    y += line.height();
    drawn.bottoms.push_back(rect.top() + y);
  }
  drawn.layout->endLayout();

  drawn_.push_back(std::move(drawn));
  QPainter painter(&image_);
  // Only the new drawing is painted, since the image still shows the earlier ones.
  Paint(painter, drawn_.back(), 0, image_.height());
}

void PictureBox::Rasterize() {
  if (drawn_.empty()) return;
  QPainter painter(&image_);
  Render(painter, 0, image_.height());
}

double PictureBox::ContentHeight() const {
  double bottom = 0;
  for (const Drawn& drawn : drawn_)
    if (!drawn.bottoms.empty()) bottom = std::max(bottom, drawn.bottoms.back());
  return bottom;
}

double PictureBox::BreakBefore(double top, double limit) const {
  double best = top;
  for (const Drawn& drawn : drawn_) {
    // Line bottoms of this drawing in (top, limit], the lowest first.
    auto end = std::upper_bound(drawn.bottoms.begin(), drawn.bottoms.end(), limit);
    for (auto it = end; it != drawn.bottoms.begin();) {
      const double y = *--it;
      if (y <= std::max(top, best)) break;
      const bool crossed = std::any_of(drawn_.begin(), drawn_.end(),
                                       [y](const Drawn& other) { return other.Crosses(y); });
      if (!crossed) {
        best = y;
        break;
      }
    }
  }
  return best > top ? best : limit;
}

void PictureBox::Render(QPainter& painter, double top, double bottom) const {
  for (const Drawn& drawn : drawn_) Paint(painter, drawn, top, bottom);
}

void PictureBox::Paint(QPainter& painter, const Drawn& drawn, double top, double bottom) const {
  const QPaintDevice* device = painter.device();
  painter.save();
  // From here on coordinates are surface pixels: a 600 dpi device gets a factor of 6.25, and row
  // `top` lands on the painter's origin.
  painter.scale(device->logicalDpiX() / kPixelsPerInch, device->logicalDpiY() / kPixelsPerInch);
  painter.translate(0, -top);
  painter.setClipRect(QRectF(0, top, image_.width(), bottom - top), Qt::IntersectClip);
  painter.setPen(Qt::black);
  // Only the lines that reach into the rows asked for.
  auto first = std::upper_bound(drawn.bottoms.begin(), drawn.bottoms.end(), top);
  for (auto it = first; it != drawn.bottoms.end(); ++it) {
    const auto i = static_cast<size_t>(it - drawn.bottoms.begin());
    // A line ending exactly at `top` or starting exactly at `bottom` is left out, so two sheets
    // that meet at a line boundary do not both draw it.
    if (drawn.tops[i] >= bottom) break;
    drawn.layout->lineAt(static_cast<int>(i)).draw(&painter, drawn.rect.topLeft());
  }
  painter.restore();
}

}  // namespace tabulon::printing
