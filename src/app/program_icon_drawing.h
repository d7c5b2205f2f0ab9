// The program's icon as a drawing, without a toolkit: a VELK database (blue) whose records
// an arrow carries into a ZOT database (green), on a dark rounded square. Each window
// program paints it with its own means: the Qt views with QPainter (the windows' icon and
// the desktop entry's PNG files), the Windows build at build time into the .exe's icon
// resource (gui/win32/tools). So every picture of the icon comes from this one drawing.
//
// The drawing is made for a canvas of kCanvas x kCanvas units on a transparent ground,
// painted in order, each shape over the ones before, scaled to the picture's size.
// Angles are in degrees, counter-clockwise as seen on the screen from 3 o'clock (90 is
// 12 o'clock), y growing downwards. Colours are sRGB, opaque.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vz::icon {

constexpr double kCanvas = 256.0;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// A colour of the drawing: `rgb` itself, or `rgb` made lighter or darker by `percent` in
// HSV terms: lighter multiplies the value by percent / 100 (past the top of the value
// the saturation gives way by what is left over), darker divides the value by it.
struct Colour {
  enum class Shade { kNone, kLighter, kDarker };
  Rgb rgb;
  Shade shade = Shade::kNone;
  int percent = 100;
};

// The colour a shade gives, to the nearest 8-bit value.
Rgb Resolve(const Colour& colour);

struct Point {
  double x = 0, y = 0;
};

struct Rect {
  double left = 0, top = 0, width = 0, height = 0;
};

// One colour, or a linear gradient from `colour` at `from` to `colourTo` at `to`, the
// colour staying at its end's beyond the ends.
struct Paint {
  Colour colour;
  bool gradient = false;
  Point from, to;
  Colour colourTo;
};

// How a stroked line ends: cut square at its end point, or rounded by half its width.
enum class Cap { kFlat, kRound };

struct Stroke {
  double width = 1;
  Cap cap = Cap::kFlat;
};

// One step of a path: a move, a straight line, a cubic curve (two control points and
// its end), an arc of the ellipse inside `box` from `startAngle` over `sweep` (a line
// from the current point to the arc's start first), or the close back to the start.
struct PathStep {
  enum class Kind { kMove, kLine, kCubic, kArc, kClose };
  Kind kind = Kind::kMove;
  Point points[3] = {};
  Rect box;
  double startAngle = 0, sweep = 0;
};

struct Shape {
  enum class Kind { kRoundedRect, kEllipse, kArc, kPath, kPolygon };
  Kind kind = Kind::kPath;
  Rect box;                          // rounded rectangle, ellipse, arc: the bounding box
  double radius = 0;                 // rounded rectangle: the corners' radius
  double startAngle = 0, sweep = 0;  // arc (an open line, always stroked)
  std::vector<PathStep> path;        // path
  std::vector<Point> polygon;        // polygon, closed
  Paint paint;
  std::optional<Stroke> stroke;  // drawn as a line of this pen instead of filled
};

// The icon's shapes in painting order.
const std::vector<Shape>& ProgramIconDrawing();

}  // namespace vz::icon
