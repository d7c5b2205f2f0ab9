// The Linux side of os.h, checked against the system's own calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/basic/os.h"
#include "platform/basic/process.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

TEST(OsPosixTest, ExecutablePathIsProcSelfExe) {
  EXPECT_EQ(os::ExecutablePath(), std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST(OsPosixTest, HostNameIsGethostname) {
  char name[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(os::HostName(), name);
}

TEST(OsPosixTest, SlashIsTheOnlySeparator) {
  EXPECT_EQ(os::PathSeparator(), '/');
  EXPECT_EQ(PathSeparator(), "/");
  EXPECT_FALSE(os::IsPathSeparator('\\'));
}

TEST(OsPosixTest, AbsolutePathsStartAtTheRoot) {
  EXPECT_TRUE(os::IsAbsolutePath("/etc/velk2zot.ini"));
  EXPECT_FALSE(os::IsAbsolutePath("velk2zot.ini"));
  EXPECT_FALSE(os::IsAbsolutePath("C:\\velk\\velk2zot.ini"));
  EXPECT_FALSE(os::IsAbsolutePath(""));
}

TEST(OsPosixTest, UserStateFolderFollowsXdg) {
  test::EnvScope home("HOME", "/home/ana");
  {
    test::EnvScope state("XDG_STATE_HOME", "/var/estado");
    EXPECT_EQ(os::UserStateFolder("velk2zot"), "/var/estado/velk2zot");
  }
  {
    test::EnvScope relative("XDG_STATE_HOME", "relativo");  // not absolute: ignored
    EXPECT_EQ(os::UserStateFolder("velk2zot"), "/home/ana/.local/state/velk2zot");
  }
  test::EnvScope noHome("HOME", nullptr);
  EXPECT_EQ(os::UserStateFolder("velk2zot"), "");
}

}  // namespace
}  // namespace vz
