// Paints the program's drawing (app/program_icon_drawing.h) into pictures and packs them
// into a Windows icon file: what the build makes the .exe's icon resource from. Plain C++,
// no toolkit: the build runs it on the machine that builds.
//
// Painting: every shape is made of straight edges (curves and arcs cut into short
// segments; a stroked line becomes the area within half its width, its ends flat or round,
// its joins round), each pixel covered as far as the shape covers it (16 lines of samples
// per pixel, exact across them), in the shape's colour at the pixel's centre, over what is
// painted already.
//
// The icon file holds one 32-bit picture with its alpha (and a mask, as older readers
// want it) per size; sizes up to 256 pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/program_icon_drawing.h"

namespace vz::iconraster {

// A square picture, rows from the top, 4 bytes a pixel: red, green, blue, alpha (not
// multiplied by alpha).
struct Picture {
  int size = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * size + x) * 4]; }
};

Picture Paint(const std::vector<icon::Shape>& drawing, int size);

// The sizes the program's icon file holds: those Windows shows at 100 % to 250 %.
const std::vector<int>& IconSizes();

// The bytes of an .ico file holding `pictures` (each at most 256 pixels).
std::vector<std::uint8_t> IcoFile(const std::vector<Picture>& pictures);

}  // namespace vz::iconraster
