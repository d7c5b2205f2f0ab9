/*
 * Converts designed twips to pixels at a given dpi, rounding each coordinate on its own.
 */
#include "geometry.h"

#include <QWidget>
#include <cmath>

namespace vz::gui {

// At 120 dpi, 345 twips give 345 * 120 / 1440 = 28.75, which rounds to 29.
int TwipsToPixels(int twips, double dpi) {
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

QRect TwipsRect(int left, int top, int width, int height, double dpi) {
  return QRect(TwipsToPixels(left, dpi), TwipsToPixels(top, dpi), TwipsToPixels(width, dpi),
               TwipsToPixels(height, dpi));
}

QSize TwipsSize(int width, int height, double dpi) {
  return QSize(TwipsToPixels(width, dpi), TwipsToPixels(height, dpi));
}

double LogicalDpi(const QWidget& widget) { return widget.logicalDpiX(); }

}  // namespace vz::gui
