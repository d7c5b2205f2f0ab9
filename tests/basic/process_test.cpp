// Process facts: program folder and its overrides, command line, files, clock.
#include "platform/basic/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

using test::EnvScope;

TEST(ProcessTest, ProgramFolderIsTheExecutablesFolderByDefault) {
  EnvScope env("VELK2ZOT_APPDIR", nullptr);
  ASSERT_FALSE(ProgramFolderOverride());
  // With VELK2ZOT_APPDIR unset and no override, the program folder is the executable's folder,
  // written without a trailing slash.
  EXPECT_EQ(ProgramFolder(), std::filesystem::path(os::ExecutablePath()).parent_path().string());
  EXPECT_NE(ProgramFolder().back(), '/');
}

TEST(ProcessTest, EnvironmentAndOverrideNameAnotherFolder) {
  EnvScope env("VELK2ZOT_APPDIR", "/srv/velk2zot//");
  // Trailing slashes in the environment value are dropped, so "/srv/velk2zot//" becomes
  // "/srv/velk2zot".
  EXPECT_EQ(ProgramFolder(), "/srv/velk2zot");
  {
    test::ProgramFolderScope appDir("/opt/app/");
    EXPECT_EQ(ProgramFolder(), "/opt/app");  // --app-dir wins over the environment
    {
      test::ProgramFolderScope root("/");
      // An override of the root trims to the empty string. When the nested scope ends, the
      // enclosing "/opt/app" applies again.
      EXPECT_EQ(ProgramFolder(), "");
    }
    EXPECT_EQ(ProgramFolder(), "/opt/app");
  }
  // Once every override scope has ended, the environment variable decides again.
  EXPECT_EQ(ProgramFolder(), "/srv/velk2zot");
  EnvScope empty("VELK2ZOT_APPDIR", "");
  // An empty VELK2ZOT_APPDIR counts as unset, so the program folder falls back to the executable's
  // folder.
  EXPECT_EQ(ProgramFolder(), std::filesystem::path(os::ExecutablePath()).parent_path().string());
}

TEST(ProcessTest, CommandLineText) {
  const char* argv[] = {"velk2zot", "@Server=srv1;", "@DbName=Gestion;", "x y"};
  // JoinArguments skips argv[0] and joins the rest with single spaces, without quoting "x y". With
  // only the program name it returns "".
  EXPECT_EQ(JoinArguments(4, argv), "@Server=srv1; @DbName=Gestion; x y");
  EXPECT_EQ(JoinArguments(1, argv), "");
  // SetCommandLineText replaces the stored text outright, and "" clears it.
  SetCommandLineText("@Caja=2;");
  EXPECT_EQ(CommandLineText(), "@Caja=2;");
  SetCommandLineText("");
  EXPECT_EQ(CommandLineText(), "");
}

TEST(ProcessTest, FileExistsOnlyForOrdinaryFiles) {
  test::TempDir dir;
  test::WriteFile(dir.File("consultas.qmb"), "x");
  EXPECT_TRUE(FileExists(dir.File("consultas.qmb")));
  EXPECT_FALSE(FileExists(dir.File("falta.qmb")));
  // A folder is not an ordinary file, and neither is an empty path.
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_FALSE(FileExists(""));
}

TEST(ProcessTest, AppendLineAddsCrLfLines) {
  test::TempDir dir;
  const std::string log = dir.File("QMERR.LOG");
  EXPECT_TRUE(AppendLine(log, "uno"));
  EXPECT_TRUE(AppendLine(log, "dos"));
  // Each appended line gets CR LF, and a second call adds to the end instead of rewriting the
  // file.
  EXPECT_EQ(test::ReadFile(log), "uno\r\ndos\r\n");
  // Appending fails when the folder is missing or when the path itself is a folder.
  EXPECT_FALSE(AppendLine(dir.File("falta/QMERR.LOG"), "x"));
  EXPECT_FALSE(AppendLine(dir.Path(), "x"));
}

// A log turns over at its size: the full file becomes "<log>.1" (an older one there goes),
// the line starts a new file; below the size it only grows.
TEST(ProcessTest, ALogStaysBounded) {
  test::TempDir dir;
  const std::string log = dir.File("QMERR.LOG");
  const std::string full(kLogMaxBytes, 'x');
  // The log starts one byte below kLogMaxBytes, so it has not yet reached the size.
  test::WriteFile(log, full.substr(0, kLogMaxBytes - 1));
  test::WriteFile(log + ".1", "la de antes\r\n");
  EXPECT_TRUE(AppendLogLine(log, "uno"));
  // Because the log was below the size, "uno\r\n" (5 bytes) is simply appended, taking it to
  // kLogMaxBytes + 4. The old ".1" is untouched.
  EXPECT_EQ(std::filesystem::file_size(log), kLogMaxBytes + 4);
  EXPECT_EQ(test::ReadFile(log + ".1"), "la de antes\r\n");
  EXPECT_TRUE(AppendLogLine(log, "dos"));
  // The log is now at or past the size, so it becomes ".1", replacing "la de antes", and "dos"
  // starts a fresh file.
  EXPECT_EQ(test::ReadFile(log), "dos\r\n");
  EXPECT_EQ(std::filesystem::file_size(log + ".1"), kLogMaxBytes + 4);
  EXPECT_TRUE(AppendLogLine(log, "tres"));
  // The new log is far below the size again, so "tres" is simply appended.
  EXPECT_EQ(test::ReadFile(log), "dos\r\ntres\r\n");
}

TEST(ProcessTest, ClockCanBeFixedForTests) {
  {
    test::ClockScope clock(Date::FromParts(2005, 10, 7, 14, 3, 22));
    // ClockScope pins Now() to the given date. After the scope ends, Now() reads the real clock,
    // checked only for a plausible year and for fields within calendar ranges.
    EXPECT_EQ(Now(), Date::FromParts(2005, 10, 7, 14, 3, 22));
  }
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  Now().ToParts(y, mo, d, h, mi, s);
  EXPECT_GE(y, 2024);
  EXPECT_TRUE(mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 && s < 60);
}

}  // namespace
}  // namespace vz
