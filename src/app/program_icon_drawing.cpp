/*
 * Builds the icon's shape list and turns shaded colours into plain RGB. Make paints, in order, the
 * ground square, two drums (each from Drum: shell, band, then lid) and the arrow's curve and head.
 * ProgramIconDrawing builds that list once and hands every caller the same vector. Resolve
 * converts a colour to HSV, scales only its value (and, past 255, its saturation), then converts
 * back.
 */
#include "app/program_icon_drawing.h"

#include <algorithm>
#include <cmath>

namespace vz::icon {

namespace {

Shape Fill(Shape::Kind kind, Paint paint) {
  Shape s;
  s.kind = kind;
  s.paint = paint;
  return s;
}

Colour Plain(Rgb rgb) { return Colour{rgb, Colour::Shade::kNone, 100}; }
Colour Lighter(Rgb rgb, int percent) { return Colour{rgb, Colour::Shade::kLighter, percent}; }
Colour Darker(Rgb rgb, int percent) { return Colour{rgb, Colour::Shade::kDarker, percent}; }

Paint Solid(Colour colour) {
  Paint p;
  p.colour = colour;
  return p;
}

Paint Gradient(Point from, Colour colourFrom, Point to, Colour colourTo) {
  Paint p;
  p.gradient = true;
  p.from = from;
  p.colour = colourFrom;
  p.to = to;
  p.colourTo = colourTo;
  return p;
}

PathStep Step(PathStep::Kind kind, Point a = {}, Point b = {}, Point c = {}) {
  PathStep s;
  s.kind = kind;
  s.points[0] = a;
  s.points[1] = b;
  s.points[2] = c;
  return s;
}

// A database drum: a body with an elliptic top and bottom and one band, `top` being the
// centre of the top ellipse. The body is shaded from left to right, its band darker.
void Drum(std::vector<Shape>& out, double left, double top, double width, double height, Rgb body, Rgb lid) {
  // The half-height of the lid, band and bottom ellipses: for a width of 86 it is 17.2.
  const double ry = width * 0.2;
  Shape shell =
      Fill(Shape::Kind::kPath, Gradient({left, 0}, Lighter(body, 115), {left + width, 0}, Darker(body, 125)));
  shell.path.push_back(Step(PathStep::Kind::kMove, {left, top}));
  shell.path.push_back(Step(PathStep::Kind::kLine, {left, top + height}));
  // From 180 over 180 degrees, counter-clockwise on screen, runs from the left edge through the
  // bottom to the right edge: the drum's lower rim. It starts where the line before it ends, so no
  // extra line is drawn.
  PathStep bottom = Step(PathStep::Kind::kArc);
  bottom.box = {left, top + height - ry, width, 2 * ry};
  bottom.startAngle = 180;
  bottom.sweep = 180;
  shell.path.push_back(bottom);
  shell.path.push_back(Step(PathStep::Kind::kLine, {left + width, top}));
  shell.path.push_back(Step(PathStep::Kind::kClose));
  out.push_back(shell);

  // One band across the middle, as the drums of database drawings have.
  Shape stripe = Fill(Shape::Kind::kArc, Solid(Darker(body, 150)));
  // An arc is a stroked open line, here 5% of the width (4.3 for 86), so the band is a darker
  // curve across the body's middle.
  stripe.box = {left, top + height / 2 - ry, width, 2 * ry};
  stripe.startAngle = 180;
  stripe.sweep = 180;
  stripe.stroke = Stroke{width * 0.05, Cap::kFlat};
  out.push_back(stripe);

  // Painted last so the lid covers the shell's square top edge.
  Shape cover = Fill(Shape::Kind::kEllipse, Solid(Plain(lid)));
  cover.box = {left, top - ry, width, 2 * ry};
  out.push_back(cover);
}

std::vector<Shape> Make() {
  std::vector<Shape> out;
  Shape ground = Fill(Shape::Kind::kRoundedRect,
                      Gradient({0, 8}, Plain({0x2c, 0x5d, 0x9a}), {0, 248}, Plain({0x17, 0x2f, 0x52})));
  ground.box = {8, 8, 240, 240};
  ground.radius = 44;
  out.push_back(ground);

  // Both drums end at 122 + 86 + 17.2 = 225.2, inside the ground square, which ends at 248.
  Drum(out, 30, 122, 86, 86, {0x8f, 0xbf, 0xef}, {0xd9, 0xea, 0xfb});   // VELK
  Drum(out, 140, 122, 86, 86, {0x4f, 0xb8, 0x62}, {0xb9, 0xe8, 0xc2});  // ZOT

  // The arrow from the VELK drum over to the ZOT drum.
  const Colour orange = Plain({0xf5, 0xa6, 0x23});
  Shape arc = Fill(Shape::Kind::kPath, Solid(orange));
  arc.path.push_back(Step(PathStep::Kind::kMove, {73, 92}));
  arc.path.push_back(Step(PathStep::Kind::kCubic, {80, 30}, {160, 26}, {176, 70}));
  arc.stroke = Stroke{20, Cap::kRound};
  out.push_back(arc);
  Shape head = Fill(Shape::Kind::kPolygon, Solid(orange));
  head.polygon = {{150, 72}, {206, 62}, {184, 112}};
  out.push_back(head);
  return out;
}

}  // namespace

Rgb Resolve(const Colour& colour) {
  // A percent of zero or less returns the colour unchanged, which also keeps the darker branch
  // from dividing by zero.
  if (colour.shade == Colour::Shade::kNone || colour.percent <= 0) return colour.rgb;
  const double r = colour.rgb.r, g = colour.rgb.g, b = colour.rgb.b;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  double hue = 0;  // degrees
  if (max > min) {
    if (max == r) {
      hue = 60 * std::fmod((g - b) / (max - min), 6.0);
    } else if (max == g) {
      hue = 60 * ((b - r) / (max - min) + 2);
    } else {
      hue = 60 * ((r - g) / (max - min) + 4);
    }
    if (hue < 0) hue += 360;
  }
  // Saturation is kept on a 0..255 scale so that the lighter branch can subtract the excess value
  // from it directly.
  double saturation = max > 0 ? (max - min) / max * 255 : 0;  // 0..255
  double value = max;
  if (colour.shade == Colour::Shade::kLighter) {
    // For example, lighter by 115 on a value of 239 gives 274.85. The 19.85 above 255 comes off
    // the saturation, and the value stays at 255.
    value = value * colour.percent / 100;
    if (value > 255) {
      saturation = std::max(0.0, saturation - (value - 255));
      value = 255;
    }
  } else {
    // Darker by 125 on a value of 239 gives 191.2.
    value = value * 100 / colour.percent;
  }
  // Back from HSV.
  const double v = value, s = saturation / 255;
  const double c = v * s;
  const double h = hue / 60;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double rr = 0, gg = 0, bb = 0;
  // The hue lies in [0, 360), so h lies in [0, 6). The last branch covers [5, 6).
  if (h < 1) {
    rr = c, gg = x;
  } else if (h < 2) {
    rr = x, gg = c;
  } else if (h < 3) {
    gg = c, bb = x;
  } else if (h < 4) {
    gg = x, bb = c;
  } else if (h < 5) {
    rr = x, bb = c;
  } else {
    rr = c, bb = x;
  }
  const double m = v - c;
  // Rounds to the nearest integer, then clamps to a byte.
  auto byte = [](double channel) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(channel), 0L, 255L));
  };
  return Rgb{byte(rr + m), byte(gg + m), byte(bb + m)};
}

const std::vector<Shape>& ProgramIconDrawing() {
  // Built on the first call and kept for the rest of the process.
  static const std::vector<Shape> drawing = Make();
  return drawing;
}

}  // namespace vz::icon
