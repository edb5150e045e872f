// Window layouts are drawn in twips (1/1440 inch); the screen has 15 twips
// to a pixel.
#pragma once

#include <QRect>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace tabulon::app {

inline constexpr double kTwipsPerPixel = 15.0;

// Far-off values (a hand-edited settings file) are held to a range that no
// screen reaches, so that they stay whole numbers.
inline int TwipsToPixels(double twips) {
  const double pixels = std::clamp(twips / kTwipsPerPixel, -1.0e7, 1.0e7);
  return static_cast<int>(std::lround(pixels));
}
inline float PixelsToTwips(int pixels) { return static_cast<float>(pixels * kTwipsPerPixel); }

inline QSize TwipsSize(int width, int height) { return {TwipsToPixels(width), TwipsToPixels(height)}; }
inline QRect TwipsRect(int left, int top, int width, int height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace tabulon::app
