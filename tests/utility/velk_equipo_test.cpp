// VelkEquipo: the workstation's names come from the system.
#include "utility/velk_equipo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

namespace vz {
namespace {

TEST(VelkEquipoTest, NombreEquipoIsTheHostName) {
  char name[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(VelkEquipo().NombreEquipo(), name);
}

TEST(VelkEquipoTest, NombreUsuarioRedNamesSomeUser) {
  EXPECT_FALSE(VelkEquipo().NombreUsuarioRed().empty());
}

}  // namespace
}  // namespace vz
