/*
 * Paints the program icon from the shape list in app/program_icon_drawing.h, mapping each of its
 * colours, paints, paths and shapes onto the matching QPainter call. The painter is scaled from
 * icon::kCanvas units to the requested pixel size. ProgramIcon paints one image for each size in
 * ProgramIconSizes and gathers them in a QIcon. InstallProgramIcon then sets that QIcon as the
 * application's window icon.
 */
#include "program_icon.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/program_icon_drawing.h"

namespace vz::gui {
namespace {

QColor Colour(const icon::Colour& c) {
  const QColor rgb(c.rgb.r, c.rgb.g, c.rgb.b);
  switch (c.shade) {
    // For QColor, lighter(150) gives a colour 50% brighter and darker(200) one half as bright;
    // kNone keeps the plain colour.
    case icon::Colour::Shade::kLighter: return rgb.lighter(c.percent);
    case icon::Colour::Shade::kDarker: return rgb.darker(c.percent);
    case icon::Colour::Shade::kNone: break;
  }
  return rgb;
}

QRectF Box(const icon::Rect& r) { return QRectF(r.left, r.top, r.width, r.height); }

QBrush Brush(const icon::Paint& paint) {
  if (!paint.gradient) return QBrush(Colour(paint.colour));
  // The gradient's end points are in canvas units, and the painter's scale carries them to pixels
  // together with the shape.
  QLinearGradient gradient(paint.from.x, paint.from.y, paint.to.x, paint.to.y);
  gradient.setColorAt(0, Colour(paint.colour));
  gradient.setColorAt(1, Colour(paint.colourTo));
  return QBrush(gradient);
}

QPainterPath Path(const std::vector<icon::PathStep>& steps) {
  using Kind = icon::PathStep::Kind;
  QPainterPath path;
  for (const icon::PathStep& s : steps) {
    // All three points are read for every step, but each kind uses only those it needs: a line
    // uses one and a cubic uses all three.
    const QPointF a(s.points[0].x, s.points[0].y), b(s.points[1].x, s.points[1].y), c(s.points[2].x, s.points[2].y);
    switch (s.kind) {
      case Kind::kMove: path.moveTo(a); break;
      case Kind::kLine: path.lineTo(a); break;
      case Kind::kCubic: path.cubicTo(a, b, c); break;
      case Kind::kArc: path.arcTo(Box(s.box), s.startAngle, s.sweep); break;
      case Kind::kClose: path.closeSubpath(); break;
    }
  }
  return path;
}

// A shape is filled (no pen) or stroked (no brush), as the drawing says.
void PaintShape(QPainter& p, const icon::Shape& shape) {
  using Kind = icon::Shape::Kind;
  if (shape.stroke) {
    QPen pen(Brush(shape.paint), shape.stroke->width);
    pen.setCapStyle(shape.stroke->cap == icon::Cap::kRound ? Qt::RoundCap : Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(Brush(shape.paint));
  }
  switch (shape.kind) {
    case Kind::kRoundedRect:
      p.drawRoundedRect(Box(shape.box), shape.radius, shape.radius);
      break;
    case Kind::kEllipse:
      p.drawEllipse(Box(shape.box));
      break;
    case Kind::kArc:
      // drawArc takes angles in sixteenths of a degree, so a 90 degree sweep becomes 1440.
      p.drawArc(Box(shape.box), static_cast<int>(shape.startAngle * 16), static_cast<int>(shape.sweep * 16));
      break;
    case Kind::kPath:
      p.drawPath(Path(shape.path));
      break;
    case Kind::kPolygon: {
      QPolygonF polygon;
      for (const icon::Point& pt : shape.polygon) polygon << QPointF(pt.x, pt.y);
      p.drawPolygon(polygon);
      break;
    }
  }
}

}  // namespace

QImage PaintProgramIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // The transparent fill leaves everything outside the drawn shapes see-through.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / icon::kCanvas, size / icon::kCanvas);
  for (const icon::Shape& shape : icon::ProgramIconDrawing()) PaintShape(p, shape);
  // end() finishes painting before the image is returned.
  p.end();
  return image;
}

const std::vector<int>& ProgramIconSizes() {
  // The list is built once, on first use.
  static const std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
  return sizes;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : ProgramIconSizes()) icon.addPixmap(QPixmap::fromImage(PaintProgramIcon(size)));
  return icon;
}

void InstallProgramIcon() { QGuiApplication::setWindowIcon(ProgramIcon()); }

}  // namespace vz::gui
