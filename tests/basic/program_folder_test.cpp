// The program folder's choice: option, environment, writable executable folder, per-user
// state folder. The per-user folder itself is each platform's (program_folder_posix_test,
// program_folder_windows_test).
#include "platform/basic/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/basic/folders.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

using test::EnvScope;

TEST(ProgramFolder, ChoiceInOrder) {
  test::TempDir dir;
  const std::string user = dir.File("state/velk2zot");
  struct Case {
    const char* name;
    ProgramFolderFacts facts;
    std::string folder;
    ProgramFolderSource source;
  };
  // The cases run in priority order: option, environment, writable executable folder, then
  // per-user folder. Trailing slashes are trimmed and an option of "/" yields "". A read-only
  // executable folder is the only case that moves to the user folder, and no case reports a
  // problem.
  const Case cases[] = {
      {"option wins", {"/srv/app/", "/env", "/usr/bin", false, user}, "/srv/app", ProgramFolderSource::kOption},
      {"option root", {"/", "/env", "/usr/bin", true, user}, "", ProgramFolderSource::kOption},
      {"environment next", {std::nullopt, "/env//", "/usr/bin", true, user}, "/env", ProgramFolderSource::kEnvironment},
      {"writable executable folder", {std::nullopt, "", "/opt/v2z/bin", true, user}, "/opt/v2z/bin",
       ProgramFolderSource::kExecutable},
      {"read-only executable folder", {std::nullopt, "", "/usr/bin", false, user}, user, ProgramFolderSource::kUser},
  };
  for (const Case& c : cases) {
    const ProgramFolderChoice choice = ResolveProgramFolder(c.facts);
    EXPECT_EQ(choice.folder, c.folder) << c.name;
    EXPECT_EQ(choice.source, c.source) << c.name;
    EXPECT_EQ(choice.problem, "") << c.name;
  }
}

// An installed program never writes beside its executable, even where it may (root in
// /usr/bin): the per-user folder is the program folder.
TEST(ProgramFolder, AnInstalledSystemFolderIsNeverTheProgramFolder) {
  test::TempDir dir;
  const std::string user = dir.File("state/velk2zot");
  // The build folder is writable (true), but marking it installed still moves the choice to the
  // per-user folder. The description names that reason.
  ProgramFolderFacts facts{std::nullopt, "", ExecutableFolder(), true, user};
  facts.executableInstalled = true;
  const ProgramFolderChoice choice = ResolveProgramFolder(facts);
  EXPECT_EQ(choice.folder, user);
  EXPECT_EQ(choice.source, ProgramFolderSource::kUser);
  EXPECT_EQ(DescribeProgramFolder(choice), user + " (carpeta del usuario; la del ejecutable es una carpeta del sistema)");
  EXPECT_FALSE(InstalledSystemFolder(dir.Path()));
  // Neither the temp folder nor the build folder is a system folder by path, so the flag set on
  // the facts is what decides here.
  EXPECT_FALSE(InstalledSystemFolder(ExecutableFolder()));  // the build folder
}

TEST(ProgramFolder, WritableFolders) {
  test::TempDir dir;
  test::WriteFile(dir.File("archivo"), "x");
  EXPECT_TRUE(FolderWritable(dir.Path()));
  // A regular file and a missing path are both reported as not writable.
  EXPECT_FALSE(FolderWritable(dir.File("archivo")));
  EXPECT_FALSE(FolderWritable(dir.File("falta")));
}

TEST(ProgramFolder, CurrentChoiceFollowsOptionAndEnvironment) {
  EnvScope env("VELK2ZOT_APPDIR", "/srv/velk2zot");
  EXPECT_EQ(CurrentProgramFolder().source, ProgramFolderSource::kEnvironment);
  // The description appends the source in parentheses, naming the variable here and "--app-dir"
  // under an option.
  EXPECT_EQ(DescribeProgramFolder(CurrentProgramFolder()), "/srv/velk2zot (VELK2ZOT_APPDIR)");
  {
    test::ProgramFolderScope option("/opt/app");
    EXPECT_EQ(DescribeProgramFolder(CurrentProgramFolder()), "/opt/app (--app-dir)");
  }
  EnvScope none("VELK2ZOT_APPDIR", nullptr);
  EXPECT_EQ(CurrentProgramFolder().source, ProgramFolderSource::kExecutable);  // the test's folder is writable
  // With neither option nor variable, ProgramFolder agrees with ExecutableFolder.
  EXPECT_EQ(ProgramFolder(), ExecutableFolder());
}

}  // namespace
}  // namespace vz
