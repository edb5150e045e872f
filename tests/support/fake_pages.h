// The stand-in print system with drawing: pages painted on the current
// printer are logged; and a stand-in drawing surface that lays text out in
// lines of a fixed height, so that text printing runs without a display.
#pragma once

#include "support/fake_printer.h"
#include "window/text_printing.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace tabulon::support {

class FakePrintSystem final : public FakePrinterBackend, public window::PageOutput {
 public:
  double printableHeight = 1000;
  // The drawing that fails (1 for the first), or 0 for none.
  int failOnPaint = 0;
  int sheets = 0;  // pages begun by drawing or by a page break

  double PrintableHeight() override { return printableHeight; }
  void PaintPicture(const window::DrawingSurface&, double top, double bottom) override {
    if (++paints_ == failOnPaint) throw common::Fault(common::err::PrinterError);
    if (!open_) ++sheets;
    open_ = true;
    log << QStringLiteral("Paint %1 %2").arg(top).arg(bottom);
  }
  void NewPage() override {
    if (!open_) ++sheets;
    ++sheets;
    open_ = true;
    log << QStringLiteral("NewPage");
  }
  void EndDoc() override {
    if (!open_) return;
    open_ = false;
    log << QStringLiteral("EndDoc");
  }

 private:
  bool open_ = false;
  int paints_ = 0;
};

// A drawing surface in memory: every line `lineHeight` pixels high, a line
// break (CR LF, CR or LF) or `charWidth` pixels per character ending a line
// where the rectangle's width is full. It keeps the texts drawn since the
// last Cls.
class StandInSurface final : public window::DrawingSurface {
 public:
  static constexpr double lineHeight = 12;
  static constexpr int charWidth = 6;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetSize(int width, int height) override {
    width_ = width;
    height_ = height;
  }
  void Cls() override {
    texts.clear();
    lines_.Clear();
  }
  void DrawText(const QString& text, const QRect& rect) override {
    texts << text;
    const qsizetype perLine = std::max(1, rect.width() / charWidth);
    window::DrawnLines::Drawing drawing;
    double y = rect.top();
    auto line = [&] {
      drawing.tops.push_back(y);
      y += lineHeight;
      drawing.bottoms.push_back(y);
    };
    QString breaks = text;
    breaks.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& paragraph : breaks.split(u'\n'))
      for (qsizetype at = 0; at == 0 || at < paragraph.size(); at += perLine) line();
    lines_.Add(std::move(drawing));
  }
  const window::DrawnLines& Lines() const override { return lines_; }
  void Render(QPainter&, double, double) const override {}

  QStringList texts;

 private:
  int width_ = 32;
  int height_ = 15;
  window::DrawnLines lines_;
};

}  // namespace tabulon::support
