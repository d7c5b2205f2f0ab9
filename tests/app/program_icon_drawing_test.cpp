// The program's drawing: the shades of its colours, as the toolkits' own lighter and darker
// make them (HSV value times or divided by the percentage; past the top the saturation
// gives way), and the drawing's shapes on their canvas.
#include <gtest/gtest.h>

#include "app/program_icon_drawing.h"

namespace vz::icon {
namespace {

struct ShadeCase {
  Rgb rgb;
  Colour::Shade shade;
  int percent;
  Rgb want;
};

TEST(ProgramIconDrawing, Shades) {
  const ShadeCase cases[] = {
      {{0x8f, 0xbf, 0xef}, Colour::Shade::kLighter, 115, {0xac, 0xd6, 0xff}},
      {{0x8f, 0xbf, 0xef}, Colour::Shade::kDarker, 125, {0x72, 0x99, 0xbf}},
      {{0x4f, 0xb8, 0x62}, Colour::Shade::kDarker, 150, {0x35, 0x7b, 0x41}},
      {{0x4f, 0xb8, 0x62}, Colour::Shade::kLighter, 115, {0x5b, 0xd4, 0x71}},
      {{250, 200, 100}, Colour::Shade::kLighter, 150, {255, 244, 222}},  // past the top: less saturated
      {{0x2c, 0x5d, 0x9a}, Colour::Shade::kNone, 100, {0x2c, 0x5d, 0x9a}},
      {{0, 0, 0}, Colour::Shade::kLighter, 150, {0, 0, 0}},
  };
  for (const ShadeCase& c : cases) {
    const Rgb got = Resolve(Colour{c.rgb, c.shade, c.percent});
    EXPECT_EQ(got.r, c.want.r) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b) << " " << c.percent;
    EXPECT_EQ(got.g, c.want.g);
    EXPECT_EQ(got.b, c.want.b);
  }
}

TEST(ProgramIconDrawing, ShapesStayOnTheCanvas) {
  const std::vector<Shape>& drawing = ProgramIconDrawing();
  ASSERT_FALSE(drawing.empty());
  EXPECT_EQ(drawing.front().kind, Shape::Kind::kRoundedRect);  // the ground first
  for (const Shape& s : drawing) {
    for (const Point& p : s.polygon) {
      EXPECT_TRUE(p.x >= 0 && p.x <= kCanvas && p.y >= 0 && p.y <= kCanvas);
    }
    if (s.kind != Shape::Kind::kPath && s.kind != Shape::Kind::kPolygon) {
      EXPECT_GE(s.box.left, 0);
      EXPECT_LE(s.box.left + s.box.width, kCanvas);
    }
  }
}

}  // namespace
}  // namespace vz::icon
