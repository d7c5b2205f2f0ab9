// The program's icon: a VELK database (blue) whose records an arrow carries into a ZOT
// database (green), on a dark rounded square. It is painted here at any size from the
// program's drawing (app/program_icon_drawing.h) rather than loaded from a file, so the
// windows, the login dialog and the message boxes show the same picture as the desktop
// entry (whose PNG files gui/qt/tools/write_icons paints with this function at build time).
#pragma once

#include <QIcon>
#include <QImage>
#include <vector>

namespace vz::gui {

// The icon painted on a transparent square of `size` pixels (ARGB, premultiplied).
QImage PaintProgramIcon(int size);

// The icon at the sizes the desktops ask for (16 to 256 pixels).
QIcon ProgramIcon();

// The sizes ProgramIcon() holds and the desktop entry's PNG files come in.
const std::vector<int>& ProgramIconSizes();

// Makes ProgramIcon() the window icon of every window of the program.
void InstallProgramIcon();

}  // namespace vz::gui
