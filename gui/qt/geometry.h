// Window geometry of the forms: positions and sizes are designed in twips (1440 to the
// inch) and shown in pixels of the screen the widget is on. At 96 logical dots per inch
// a pixel is 15 twips; at 120 dpi 12 twips, at 144 dpi 10 twips. Values round to the
// nearest pixel (halves away from zero).
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace vz::gui {

int TwipsToPixels(int twips, double dpi);
QRect TwipsRect(int left, int top, int width, int height, double dpi);
QSize TwipsSize(int width, int height, double dpi);

// The logical dpi the widget is shown at (its screen's, or the primary screen's before it
// is shown).
double LogicalDpi(const QWidget& widget);

}  // namespace vz::gui
