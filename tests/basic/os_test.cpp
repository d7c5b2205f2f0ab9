// The operating system's answers (os.h) that hold on every platform.
#include "platform/basic/os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

TEST(OsTest, ExecutablePathNamesThisTestProgram) {
  const std::filesystem::path exe = os::ExecutablePath();
  EXPECT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
  // The stem is compared, not the full file name, so a platform suffix such as ".exe" does not
  // affect the check.
  EXPECT_EQ(exe.stem().string(), "test_basic");
}

TEST(OsTest, LocalTimeIsTheCalendarOfTheTime) {
  const std::time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
  const std::tm local = os::LocalTime(t);
  std::tm copy = local;
  // mktime turns the local broken-down time back into the same time_t, which shows LocalTime used
  // the local zone. It works on a copy because mktime may normalise its argument.
  EXPECT_EQ(std::mktime(&copy), t);
  // tm_year counts from 1900 and tm_mon from 0, so 123 and 10 mean November 2023. This holds in
  // any zone, since the 14th is far from a month edge.
  EXPECT_EQ(local.tm_year, 123);
  EXPECT_EQ(local.tm_mon, 10);
}

TEST(OsTest, TheWorkstationHasANameAndAUser) {
  EXPECT_FALSE(os::HostName().empty());
  EXPECT_FALSE(os::LoginName().empty());
}

TEST(OsTest, SetEnvSetsAndRemoves) {
  // The scope starts the test with VZ_OS_TEST unset, so the checks below see only what SetEnv
  // does.
  test::EnvScope scope("VZ_OS_TEST", nullptr);
  os::SetEnv("VZ_OS_TEST", "valor con blancos");
  ASSERT_NE(std::getenv("VZ_OS_TEST"), nullptr);
  EXPECT_STREQ(std::getenv("VZ_OS_TEST"), "valor con blancos");
  // Setting an empty value removes the variable instead of leaving it defined and empty, which is
  // why getenv then returns null.
  os::SetEnv("VZ_OS_TEST", "");
  EXPECT_EQ(std::getenv("VZ_OS_TEST"), nullptr);
}

TEST(OsTest, RenameReplacingReplacesAnExistingFile) {
  test::TempDir dir;
  test::WriteFile(dir.File("nuevo.tmp"), "nuevo");
  test::WriteFile(dir.File("informe.csv"), "viejo");
  ASSERT_TRUE(os::RenameReplacing(dir.File("nuevo.tmp"), dir.File("informe.csv")));
  EXPECT_EQ(test::ReadFile(dir.File("informe.csv")), "nuevo");
  EXPECT_FALSE(std::filesystem::exists(dir.File("nuevo.tmp")));

  std::string why;
  // A missing source makes the rename fail and fills `why`. The target keeps its earlier content.
  EXPECT_FALSE(os::RenameReplacing(dir.File("falta.tmp"), dir.File("informe.csv"), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(test::ReadFile(dir.File("informe.csv")), "nuevo");
}

TEST(OsTest, PathSeparatorsOfThePlatform) {
  EXPECT_TRUE(os::IsPathSeparator(os::PathSeparator()));
  EXPECT_TRUE(os::IsPathSeparator('/'));  // both platforms take "/"
  // A colon is not a separator on either platform, so drive letters are never split as folders.
  EXPECT_FALSE(os::IsPathSeparator(':'));
}

}  // namespace
}  // namespace vz
