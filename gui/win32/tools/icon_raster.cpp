/*
 * Turns the icon drawing's shapes into square RGBA pictures and packs those pictures into the
 * bytes of an .ico file. Paint passes each shape through Outline, which flattens it into point
 * contours in canvas units, and Coverage, which samples those contours into per-pixel coverage. It
 * then blends the shape's paint over a premultiplied buffer in drawing order, so later shapes
 * cover earlier ones. IcoFile writes a 32-bit bitmap and a mask for each picture, then an ICONDIR
 * whose entries point at them. The helpers share only the constants above.
 */
#include "icon_raster.h"

#include <algorithm>
#include <cmath>

namespace vz::iconraster {

namespace {

using icon::Point;
using Contour = std::vector<Point>;

constexpr double kPi = 3.14159265358979323846;
constexpr int kSamples = 16;  // lines of samples per pixel
constexpr int kCurveSteps = 32;

// Angles run counter-clockwise from the right-hand end of the ellipse, and y is subtracted because
// canvas y grows downward, so a box {0, 0, 10, 10} at 90 degrees gives (5, 0), the top centre.
Point At(const icon::Rect& box, double degrees) {
  const double a = degrees * kPi / 180;
  return {box.left + box.width / 2 + box.width / 2 * std::cos(a), box.top + box.height / 2 - box.height / 2 * std::sin(a)};
}

// Both ends are included, so a 90-degree corner cut into 24 steps gives 25 points.
void AddArc(Contour& c, const icon::Rect& box, double start, double sweep, int steps) {
  for (int i = 0; i <= steps; ++i) c.push_back(At(box, start + sweep * i / steps));
}

Contour Ellipse(const icon::Rect& box) {
  Contour c;
  AddArc(c, box, 0, 360, 96);
  // A full turn ends on its first point, so that point is dropped; Area and Coverage close every
  // contour by wrapping from the last point to the first.
  c.pop_back();
  return c;
}

Contour Circle(Point centre, double radius) {
  return Ellipse({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius});
}

// The corners are visited top-right, top-left, bottom-left, bottom-right; the straight sides are
// the gaps between one arc's end and the next arc's start.
Contour RoundedRect(const icon::Rect& r, double radius) {
  const double d = 2 * radius;
  const double right = r.left + r.width, bottom = r.top + r.height;
  Contour c;
  AddArc(c, {right - d, r.top, d, d}, 0, 90, 24);
  AddArc(c, {r.left, r.top, d, d}, 90, 90, 24);
  AddArc(c, {r.left, bottom - d, d, d}, 180, 90, 24);
  AddArc(c, {right - d, bottom - d, d, d}, 270, 90, 24);
  return c;
}

// The path's subpaths as lines of points; `closed` tells for each whether it was closed.
std::vector<Contour> Lines(const std::vector<icon::PathStep>& steps, std::vector<bool>& closed) {
  using Kind = icon::PathStep::Kind;
  // A first step of any kind also opens a contour, so `c` below always has a contour to refer to.
  std::vector<Contour> out;
  for (const icon::PathStep& s : steps) {
    if (s.kind == Kind::kMove || out.empty()) {
      out.emplace_back();
      closed.push_back(false);
    }
    Contour& c = out.back();
    switch (s.kind) {
      case Kind::kMove:
      case Kind::kLine:
        c.push_back(s.points[0]);
        break;
      case Kind::kCubic: {
        // The curve starts at the contour's last point, or at its first control point when the
        // contour is empty; t runs from 1/32 to 1, so the start point is not repeated and the last
        // point lands exactly on points[2].
        const Point p0 = c.empty() ? s.points[0] : c.back();
        for (int i = 1; i <= kCurveSteps; ++i) {
          const double t = static_cast<double>(i) / kCurveSteps, u = 1 - t;
          const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
          c.push_back({a * p0.x + b * s.points[0].x + d * s.points[1].x + e * s.points[2].x,
                       a * p0.y + b * s.points[0].y + d * s.points[1].y + e * s.points[2].y});
        }
        break;
      }
      case Kind::kArc:
        // The arc's start point is included, so when the previous point is the same, Stroke meets
        // a zero-length segment and skips it.
        AddArc(c, s.box, s.startAngle, s.sweep, 48);
        break;
      case Kind::kClose:
        // No point is added here; Outline appends the first point only when stroking, since
        // filling wraps every contour anyway.
        closed.back() = true;
        break;
    }
  }
  return out;
}

// This is the shoelace sum with wrap-around; (0,0), (1,0), (1,1), clockwise on a y-down canvas,
// gives +0.5.
double Area(const Contour& c) {
  double a = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const Point& p = c[i];
    const Point& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// Every part of a stroke turns the same way, so that where parts overlap they add up.
void AddOriented(std::vector<Contour>& out, Contour c) {
  // Reversing makes every piece's area positive; Coverage then gives each piece the same winding
  // sign, so overlaps reach 2 instead of cancelling to 0.
  if (Area(c) < 0) std::reverse(c.begin(), c.end());
  out.push_back(std::move(c));
}

// Each segment becomes a rectangle reaching h to each side of it along the scaled unit normal:
// (0,0) to (4,0) with width 2 gives a normal of (0,1) and the rectangle (0,1), (4,1), (4,-1),
// (0,-1). Flat caps need nothing more, because the rectangles end at the endpoints.
std::vector<Contour> Stroke(const Contour& line, const icon::Stroke& pen) {
  std::vector<Contour> out;
  const double h = pen.width / 2;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const Point a = line[i], b = line[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    // Coincident points would divide by zero in the normal, so they add neither a rectangle nor a
    // join.
    if (length == 0) continue;
    const double nx = -dy / length * h, ny = dx / length * h;
    AddOriented(out, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
    // Only points that have a segment after them get a round join.
    if (i + 2 < line.size()) AddOriented(out, Circle(b, h));
  }
  if (pen.cap == icon::Cap::kRound && !line.empty()) {
    AddOriented(out, Circle(line.front(), h));
    AddOriented(out, Circle(line.back(), h));
  }
  return out;
}

std::vector<Contour> Outline(const icon::Shape& shape) {
  using Kind = icon::Shape::Kind;
  std::vector<Contour> lines;
  std::vector<bool> closed;
  switch (shape.kind) {
    case Kind::kRoundedRect:
      lines = {RoundedRect(shape.box, shape.radius)};
      closed = {true};
      break;
    case Kind::kEllipse:
      lines = {Ellipse(shape.box)};
      closed = {true};
      break;
    case Kind::kArc: {
      Contour c;
      AddArc(c, shape.box, shape.startAngle, shape.sweep, 48);
      lines = {c};
      closed = {false};
      break;
    }
    case Kind::kPath:
      lines = Lines(shape.path, closed);
      break;
    case Kind::kPolygon:
      lines = {shape.polygon};
      closed = {true};
      break;
  }
  // Filled shapes ignore `closed`.
  if (!shape.stroke) return lines;  // filled: every subpath closes by itself
  std::vector<Contour> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Contour line = lines[i];
    // Appending the first point makes the stroke also cover the closing segment.
    if (closed[i] && !line.empty()) line.push_back(line.front());
    for (Contour& part : Stroke(line, *shape.stroke)) out.push_back(std::move(part));
  }
  return out;
}

// How much of each pixel the contours cover (non-zero winding), 0 to 1.
std::vector<float> Coverage(const std::vector<Contour>& contours, int size, double scale) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  // Edges are kept in pixel units. For each of size × kSamples scanlines, the crossings are sorted
  // by x, the winding is summed along them, and every span with non-zero winding adds its exact
  // overlap with each pixel, divided by kSamples.
  std::vector<Edge> edges;
  for (const Contour& c : contours) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Point p = c[i], q = c[(i + 1) % c.size()];
      if (p.y == q.y) continue;
      // Every edge is stored running downward; dir records whether it ran down (+1) or up (-1).
      // Horizontal edges are dropped because no scanline crosses them.
      if (p.y < q.y) {
        edges.push_back({p.x * scale, p.y * scale, q.x * scale, q.y * scale, 1});
      } else {
        edges.push_back({q.x * scale, q.y * scale, p.x * scale, p.y * scale, -1});
      }
    }
  }
  std::vector<float> cover(static_cast<std::size_t>(size) * size, 0.0f);
  std::vector<std::pair<double, int>> crossings;
  for (int row = 0; row < size * kSamples; ++row) {
    // With 16 samples, pixel row 0 is sampled at y = 1/32, 3/32, …, 31/32.
    const double y = (row + 0.5) / kSamples;
    crossings.clear();
    for (const Edge& e : edges) {
      // The range is half-open, so a scanline through a vertex where one edge ends and the next
      // begins counts only the beginning edge.
      if (y < e.y0 || y >= e.y1) continue;
      crossings.emplace_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    }
    std::sort(crossings.begin(), crossings.end());
    float* line = &cover[static_cast<std::size_t>(row / kSamples) * size];
    int winding = 0;
    // The winding after crossing i holds up to crossing i + 1; the last crossing only ends a span.
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      if (winding == 0) continue;
      // The parts of a span left of 0 or right of size are cut off.
      const double x0 = std::clamp(crossings[i].first, 0.0, static_cast<double>(size));
      const double x1 = std::clamp(crossings[i + 1].first, 0.0, static_cast<double>(size));
      for (int px = static_cast<int>(x0); px < size && px < x1; ++px) {
        // A span from 2.25 to 4.5 gives pixel 2 an overlap of 0.75, pixel 3 an overlap of 1 and
        // pixel 4 an overlap of 0.5, each divided by kSamples.
        const double overlap = std::min(x1, px + 1.0) - std::max(x0, static_cast<double>(px));
        if (overlap > 0) line[px] += static_cast<float>(overlap / kSamples);
      }
    }
  }
  return cover;
}

struct Colour {
  double r, g, b;
};

Colour Of(const icon::Colour& c) {
  const icon::Rgb rgb = icon::Resolve(c);
  // Channels from 0–255 become 0–1.
  return {rgb.r / 255.0, rgb.g / 255.0, rgb.b / 255.0};
}

Colour PaintAt(const icon::Paint& paint, Point p) {
  const Colour from = Of(paint.colour);
  if (!paint.gradient) return from;
  const Colour to = Of(paint.colourTo);
  const double dx = paint.to.x - paint.from.x, dy = paint.to.y - paint.from.y;
  const double length2 = dx * dx + dy * dy;
  // t is the projection of p onto the from→to vector as a fraction of its length, clamped to 0–1.
  // From (0,0) to (10,0), the point (5,3) gives t = 0.5. When from and to coincide, t is 0 and the
  // colour is `colour`.
  const double t = length2 > 0 ? std::clamp(((p.x - paint.from.x) * dx + (p.y - paint.from.y) * dy) / length2, 0.0, 1.0) : 0;
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t};
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  // The value goes out little-endian, the byte order of the ICO and bitmap headers.
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

Picture Paint(const std::vector<icon::Shape>& drawing, int size) {
  // This turns canvas units into pixels; PaintAt gets each pixel centre divided back by it.
  const double scale = size / icon::kCanvas;
  const std::size_t pixels = static_cast<std::size_t>(size) * size;
  // In premultiplied form, source-over is the plain weighted sum below.
  std::vector<double> premultiplied(pixels * 4, 0.0);  // red, green, blue, alpha
  for (const icon::Shape& shape : drawing) {
    const std::vector<float> cover = Coverage(Outline(shape), size, scale);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * size + x;
        // The coverage, capped at 1, is the shape's alpha here; uncovered pixels never compute a
        // colour.
        const double a = std::min(1.0f, cover[i]);
        if (a <= 0) continue;
        const Colour c = PaintAt(shape.paint, {(x + 0.5) / scale, (y + 0.5) / scale});
        double* d = &premultiplied[i * 4];
        d[0] = c.r * a + d[0] * (1 - a);
        d[1] = c.g * a + d[1] * (1 - a);
        d[2] = c.b * a + d[2] * (1 - a);
        d[3] = a + d[3] * (1 - a);
      }
    }
  }
  Picture out;
  out.size = size;
  out.rgba.resize(pixels * 4);
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
  for (std::size_t i = 0; i < pixels; ++i) {
    const double* s = &premultiplied[i * 4];
    const double a = s[3];
    // Picture holds straight alpha, so the colour is divided by alpha; pixels that are fully
    // transparent become black.
    out.rgba[i * 4 + 0] = a > 0 ? byte(s[0] / a) : 0;
    out.rgba[i * 4 + 1] = a > 0 ? byte(s[1] / a) : 0;
    out.rgba[i * 4 + 2] = a > 0 ? byte(s[2] / a) : 0;
    out.rgba[i * 4 + 3] = byte(a);
  }
  return out;
}

const std::vector<int>& IconSizes() {
  // A function-local static is built once, and the reference stays valid.
  static const std::vector<int> sizes = {16, 20, 24, 32, 40, 48, 64, 256};
  return sizes;
}

std::vector<std::uint8_t> IcoFile(const std::vector<Picture>& pictures) {
  std::vector<std::vector<std::uint8_t>> images;
  for (const Picture& p : pictures) {
    const int n = p.size;
    // The mask uses 1 bit per pixel with rows padded to 4 bytes, so n = 16 gives 4 and n = 48
    // gives 8.
    const int maskStride = ((n + 31) / 32) * 4;
    std::vector<std::uint8_t> image;
    // BITMAPINFOHEADER: the height counts the picture and its mask.
    Put32(image, 40);
    Put32(image, static_cast<std::uint32_t>(n));
    Put32(image, static_cast<std::uint32_t>(2 * n));
    Put16(image, 1);
    Put16(image, 32);
    // Compression 0 means uncompressed.
    Put32(image, 0);
    // For n = 32 this is 32·32·4 + 4·32 = 4224 bytes.
    Put32(image, static_cast<std::uint32_t>(n * n * 4 + maskStride * n));
    // The two resolutions and the two palette counts are all zero.
    for (int i = 0; i < 4; ++i) Put32(image, 0);
    for (int y = n - 1; y >= 0; --y) {  // rows from the bottom, blue green red alpha
      for (int x = 0; x < n; ++x) {
        const std::uint8_t* px = p.Pixel(x, y);
        image.insert(image.end(), {px[2], px[1], px[0], px[3]});
      }
    }
    for (int y = n - 1; y >= 0; --y) {  // the mask: a bit set where nothing is painted
      std::vector<std::uint8_t> row(static_cast<std::size_t>(maskStride), 0);
      for (int x = 0; x < n; ++x) {
        // The leftmost pixel is the high bit; only pixels that are fully transparent are masked,
        // and the alpha channel does the rest.
        if (p.Pixel(x, y)[3] == 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      image.insert(image.end(), row.begin(), row.end());
    }
    images.push_back(std::move(image));
  }
  std::vector<std::uint8_t> out;
  Put16(out, 0);  // ICONDIR
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(pictures.size()));
  // The images follow the 6-byte ICONDIR and one 16-byte entry per picture, each directly after
  // the previous one, in entry order.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const int n = pictures[i].size;
    // In the ICO format, a width or height byte of 0 means 256; the colour count and the reserved
    // byte follow as zeros.
    out.push_back(static_cast<std::uint8_t>(n >= 256 ? 0 : n));
    out.push_back(static_cast<std::uint8_t>(n >= 256 ? 0 : n));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace vz::iconraster
