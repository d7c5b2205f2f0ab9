// write_icons FOLDER: paints the program's icon into FOLDER/hicolor/NxN/apps/velk2zot.png
// for every size of ProgramIconSizes(), the icon theme layout the desktop entry uses.
#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <cstdio>

#include "program_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_icons FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int size : vz::gui::ProgramIconSizes()) {
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
    const QString file = dir + QStringLiteral("/velk2zot.png");
    if (!QDir().mkpath(dir) || !vz::gui::PaintProgramIcon(size).save(file, "PNG")) {
      std::fprintf(stderr, "write_icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
