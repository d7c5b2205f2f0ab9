// write_ico FILE: paints the program's drawing at every size of IconSizes() and writes
// them as the icon file FILE, which the window's resources carry.
#include <cstdio>

#include "icon_raster.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_ico FILE\n");
    return 2;
  }
  std::vector<vz::iconraster::Picture> pictures;
  for (int size : vz::iconraster::IconSizes()) {
    pictures.push_back(vz::iconraster::Paint(vz::icon::ProgramIconDrawing(), size));
  }
  const std::vector<std::uint8_t> bytes = vz::iconraster::IcoFile(pictures);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "write_ico: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
