// The program's icon on Windows: painted from the program's drawing (transparent corners,
// the blue VELK drum on the left, the green ZOT drum on the right, edges covered as far
// as a shape covers them), packed into an icon file Windows reads at every size, and
// carried by the executable and its windows.
#include <gtest/gtest.h>

#include <cstdio>

#include "form1_window.h"
#include "icon_raster.h"
#include "support/fixtures.h"

namespace vz::win32 {
namespace {

TEST(ProgramIcon, PaintedFromTheDrawing) {
  for (int size : iconraster::IconSizes()) {
    const iconraster::Picture p = iconraster::Paint(icon::ProgramIconDrawing(), size);
    ASSERT_EQ(p.size, size);
    EXPECT_EQ(p.Pixel(0, 0)[3], 0) << size;
    EXPECT_EQ(p.Pixel(size / 2, size - 1 - size / 16)[3], 255) << size;
    if (size < 32) continue;
    const std::uint8_t* velk = p.Pixel(size * 73 / 256, size * 165 / 256);
    const std::uint8_t* zot = p.Pixel(size * 183 / 256, size * 165 / 256);
    EXPECT_TRUE(velk[2] > velk[1] && velk[2] > velk[0]) << size;
    EXPECT_TRUE(zot[1] > zot[0] && zot[1] > zot[2]) << size;
  }
}

// A shape's edge through the middle of a pixel covers half of it.
TEST(ProgramIcon, EdgesAreCoveredAsFarAsTheShapeCoversThem) {
  icon::Shape square;
  square.kind = icon::Shape::Kind::kPolygon;
  square.polygon = {{10, 10}, {20.5, 10}, {20.5, 20}, {10, 20}};
  square.paint.colour = icon::Colour{{255, 0, 0}};
  const iconraster::Picture p = iconraster::Paint({square}, 256);
  EXPECT_EQ(p.Pixel(15, 15)[3], 255);
  EXPECT_EQ(p.Pixel(15, 15)[0], 255);
  EXPECT_NEAR(p.Pixel(20, 15)[3], 128, 1);
  EXPECT_EQ(p.Pixel(21, 15)[3], 0);
  EXPECT_EQ(p.Pixel(9, 15)[3], 0);
}

TEST(ProgramIcon, TheIconFileLoadsAtEverySize) {
  std::vector<iconraster::Picture> pictures;
  for (int size : iconraster::IconSizes()) pictures.push_back(iconraster::Paint(icon::ProgramIconDrawing(), size));
  const std::vector<std::uint8_t> bytes = iconraster::IcoFile(pictures);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes[2] | (bytes[3] << 8), 1);  // an icon
  EXPECT_EQ(static_cast<std::size_t>(bytes[4] | (bytes[5] << 8)), pictures.size());
  vz::test::TempDir dir;
  const std::string path = dir.File("velk2zot.ico");
  vz::test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  for (int size : {16, 32, 48, 256}) {
    auto* loaded = static_cast<HICON>(LoadImageW(nullptr, ToWide(path).c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    ASSERT_TRUE(loaded) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(loaded, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(loaded);
  }
}

TEST(ProgramIcon, TheExecutableAndItsWindowsCarryIt) {
  EXPECT_TRUE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
  Form1 form;
  Form1Window window(form);
  EXPECT_TRUE(SendMessageW(window.Window(), WM_GETICON, ICON_BIG, 0));
  EXPECT_TRUE(SendMessageW(window.Window(), WM_GETICON, ICON_SMALL, 0));
}

}  // namespace
}  // namespace vz::win32
