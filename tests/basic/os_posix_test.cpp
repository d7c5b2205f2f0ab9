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
  // On Linux the executable path must equal the target of the /proc/self/exe link.
  EXPECT_EQ(os::ExecutablePath(), std::filesystem::read_symlink("/proc/self/exe").string());
}

TEST(OsPosixTest, HostNameIsGethostname) {
  char name[HOST_NAME_MAX + 1] = {};
  // The buffer is zero-filled and one byte larger than the size passed, so the name stays
  // terminated even if gethostname truncates it.
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(os::HostName(), name);
}

TEST(OsPosixTest, SlashIsTheOnlySeparator) {
  EXPECT_EQ(os::PathSeparator(), '/');
  // os::PathSeparator yields a char, while the unqualified PathSeparator from process.h yields a
  // string.
  EXPECT_EQ(PathSeparator(), "/");
  EXPECT_FALSE(os::IsPathSeparator('\\'));
}

TEST(OsPosixTest, AbsolutePathsStartAtTheRoot) {
  EXPECT_TRUE(os::IsAbsolutePath("/etc/velk2zot.ini"));
  EXPECT_FALSE(os::IsAbsolutePath("velk2zot.ini"));
  // A drive-letter path is not absolute on POSIX; it is just a relative name containing a colon.
  EXPECT_FALSE(os::IsAbsolutePath("C:\\velk\\velk2zot.ini"));
  EXPECT_FALSE(os::IsAbsolutePath(""));
}

}  // namespace
}  // namespace vz
