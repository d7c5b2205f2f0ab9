// The Windows side of os.h, checked against what the system publishes in the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/basic/os.h"
#include "platform/basic/process.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

// Uppercases byte by byte. The cast to unsigned char keeps toupper defined for bytes above 127.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(OsWindowsTest, HostNameIsTheComputerName) {
  const char* computer = std::getenv("COMPUTERNAME");
  ASSERT_NE(computer, nullptr);
  // Both sides are uppercased because the name in the environment and the name the function
  // returns may differ in case.
  EXPECT_EQ(Upper(os::HostName()), Upper(computer));
}

TEST(OsWindowsTest, BothSlashesSeparateAndBackslashIsWritten) {
  EXPECT_EQ(os::PathSeparator(), '\\');
  EXPECT_EQ(PathSeparator(), "\\");
  EXPECT_TRUE(os::IsPathSeparator('\\'));
  EXPECT_TRUE(os::IsPathSeparator('/'));
}

TEST(OsWindowsTest, AbsolutePathsHaveADriveAServerOrTheRoot) {
  struct Case {
    const char* path;
    bool absolute;
  };
  // A drive with either slash, a UNC server path and a root-relative path count as absolute.
  // "C:a.ini", which depends on the drive's current folder, does not; neither do a bare name, a
  // relative folder or the empty string.
  const Case cases[] = {{"C:\\velk\\a.ini", true}, {"d:/velk/a.ini", true}, {"\\\\srv\\velk\\a.ini", true},
                        {"\\velk\\a.ini", true},   {"/velk/a.ini", true},   {"a.ini", false},
                        {"C:a.ini", false},          {"velk\\a.ini", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(os::IsAbsolutePath(c.path), c.absolute) << c.path;
}

}  // namespace
}  // namespace vz
