// VelkEquipo: the workstation's names come from the system (os.h; its tests check them
// against the system's own calls).
#include "utility/velk_equipo.h"

#include <gtest/gtest.h>

#include "platform/basic/os.h"

namespace vz {
namespace {

TEST(VelkEquipoTest, NombreEquipoIsTheHostName) {
  EXPECT_FALSE(VelkEquipo().NombreEquipo().empty());
  EXPECT_EQ(VelkEquipo().NombreEquipo(), os::HostName());
}

TEST(VelkEquipoTest, NombreUsuarioRedNamesSomeUser) {
  EXPECT_FALSE(VelkEquipo().NombreUsuarioRed().empty());
  EXPECT_EQ(VelkEquipo().NombreUsuarioRed(), os::LoginName());
}

}  // namespace
}  // namespace vz
