#include "program_icon.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vz::gui {
namespace {

// The design is drawn on a 256 x 256 canvas and scaled.
constexpr double kCanvas = 256.0;

// A database drum: a body with an elliptic top and bottom and one band, `top` being the
// centre of the top ellipse.
void Drum(QPainter& p, double left, double top, double width, double height, QColor body, QColor lid) {
  const double ry = width * 0.2;
  QPainterPath shape;
  shape.moveTo(left, top);
  shape.lineTo(left, top + height);
  shape.arcTo(QRectF(left, top + height - ry, width, 2 * ry), 180, 180);
  shape.lineTo(left + width, top);
  shape.closeSubpath();
  QLinearGradient shade(left, 0, left + width, 0);
  shade.setColorAt(0, body.lighter(115));
  shade.setColorAt(1, body.darker(125));
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  p.drawPath(shape);

  // One band across the middle, as the drums of database drawings have.
  QPen band(body.darker(150), width * 0.05);
  band.setCapStyle(Qt::FlatCap);
  p.setPen(band);
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(left, top + height / 2 - ry, width, 2 * ry), 180 * 16, 180 * 16);

  p.setPen(Qt::NoPen);
  p.setBrush(lid);
  p.drawEllipse(QRectF(left, top - ry, width, 2 * ry));
}

}  // namespace

QImage PaintProgramIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kCanvas, size / kCanvas);

  QLinearGradient ground(0, 8, 0, 248);
  ground.setColorAt(0, QColor(0x2c, 0x5d, 0x9a));
  ground.setColorAt(1, QColor(0x17, 0x2f, 0x52));
  p.setPen(Qt::NoPen);
  p.setBrush(ground);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

  Drum(p, 30, 122, 86, 86, QColor(0x8f, 0xbf, 0xef), QColor(0xd9, 0xea, 0xfb));   // VELK
  Drum(p, 140, 122, 86, 86, QColor(0x4f, 0xb8, 0x62), QColor(0xb9, 0xe8, 0xc2));  // ZOT

  // The arrow from the VELK drum over to the ZOT drum.
  QPen stroke(QColor(0xf5, 0xa6, 0x23), 20);
  stroke.setCapStyle(Qt::RoundCap);
  p.setPen(stroke);
  p.setBrush(Qt::NoBrush);
  QPainterPath arc;
  arc.moveTo(73, 92);
  arc.cubicTo(80, 30, 160, 26, 176, 70);
  p.drawPath(arc);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf5, 0xa6, 0x23));
  p.drawPolygon(QPolygonF({QPointF(150, 72), QPointF(206, 62), QPointF(184, 112)}));
  p.end();
  return image;
}

const std::vector<int>& ProgramIconSizes() {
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
