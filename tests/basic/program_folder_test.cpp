// The program folder's choice: option, environment, writable executable folder, per-user
// state folder made with mode 0700, and what happens when none can be made.
#include "platform/basic/program_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/basic/folders.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

using test::EnvScope;

int Mode(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

TEST(ProgramFolder, ChoiceInOrder) {
  test::TempDir dir;
  const std::string user = dir.File("state/velk2zot");
  struct Case {
    const char* name;
    ProgramFolderFacts facts;
    std::string folder;
    ProgramFolderSource source;
  };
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

TEST(ProgramFolder, PerUserFolderIsMadePrivateWithItsParents) {
  test::TempDir dir;
  const std::string user = dir.File("a/b/velk2zot");
  const mode_t previous = ::umask(022);
  const ProgramFolderChoice shown = ResolveProgramFolder({std::nullopt, "", "/usr/bin", false, user}, false);
  EXPECT_EQ(shown.folder, user);  // --help names it without making it
  EXPECT_FALSE(std::filesystem::exists(user));
  const ProgramFolderChoice choice = ResolveProgramFolder({std::nullopt, "", "/usr/bin", false, user});
  ::umask(previous);
  EXPECT_EQ(choice.folder, user);
  EXPECT_EQ(Mode(user), 0700);
  EXPECT_EQ(Mode(dir.File("a")), 0700);
  EXPECT_EQ(DescribeProgramFolder(choice),
            user + " (carpeta del usuario; la del ejecutable no se puede escribir)");
  // An existing folder is used as it is.
  ASSERT_EQ(::chmod(user.c_str(), 0750), 0);
  EXPECT_EQ(ResolveProgramFolder({std::nullopt, "", "/usr/bin", false, user}).folder, user);
  EXPECT_EQ(Mode(user), 0750);
}

TEST(ProgramFolder, NoPerUserFolderKeepsTheExecutablesAndSaysWhy) {
  test::TempDir dir;
  test::WriteFile(dir.File("archivo"), "x");
  const struct {
    std::string user;
    std::string why;
  } cases[] = {
      {"", "no se conoce la carpeta personal del usuario"},
      {dir.File("archivo/velk2zot"), "Not a directory"},
  };
  for (const auto& c : cases) {
    const ProgramFolderChoice choice = ResolveProgramFolder({std::nullopt, "", "/usr/bin", false, c.user});
    EXPECT_EQ(choice.folder, "/usr/bin");
    EXPECT_EQ(choice.source, ProgramFolderSource::kExecutable);
    EXPECT_NE(choice.problem.find("La carpeta del ejecutable (/usr/bin) no se puede escribir"), std::string::npos);
    EXPECT_NE(choice.problem.find(c.why), std::string::npos) << choice.problem;
    EXPECT_EQ(DescribeProgramFolder(choice), "/usr/bin (carpeta del ejecutable, sólo lectura)");
  }
}

TEST(ProgramFolder, UserStateFolderFollowsTheBaseDirectoryRules) {
  EnvScope home("HOME", "/home/ana/");
  {
    EnvScope state("XDG_STATE_HOME", "/var/estado/");
    EXPECT_EQ(UserStateFolder(), "/var/estado/velk2zot");
  }
  for (const char* ignored : {"", "relativo/estado"}) {
    EnvScope state("XDG_STATE_HOME", ignored);
    EXPECT_EQ(UserStateFolder(), "/home/ana/.local/state/velk2zot") << ignored;
  }
  EnvScope noState("XDG_STATE_HOME", nullptr);
  EXPECT_EQ(UserStateFolder(), "/home/ana/.local/state/velk2zot");
}

TEST(ProgramFolder, WritableFolders) {
  test::TempDir dir;
  test::WriteFile(dir.File("archivo"), "x");
  EXPECT_TRUE(FolderWritable(dir.Path()));
  EXPECT_FALSE(FolderWritable(dir.File("archivo")));
  EXPECT_FALSE(FolderWritable(dir.File("falta")));
}

TEST(ProgramFolder, CurrentChoiceFollowsOptionAndEnvironment) {
  EnvScope env("VELK2ZOT_APPDIR", "/srv/velk2zot");
  EXPECT_EQ(CurrentProgramFolder().source, ProgramFolderSource::kEnvironment);
  EXPECT_EQ(DescribeProgramFolder(CurrentProgramFolder()), "/srv/velk2zot (VELK2ZOT_APPDIR)");
  {
    test::ProgramFolderScope option("/opt/app");
    EXPECT_EQ(DescribeProgramFolder(CurrentProgramFolder()), "/opt/app (--app-dir)");
  }
  EnvScope none("VELK2ZOT_APPDIR", nullptr);
  EXPECT_EQ(CurrentProgramFolder().source, ProgramFolderSource::kExecutable);  // the test's folder is writable
  EXPECT_EQ(ProgramFolder(), ExecutableFolder());
}

}  // namespace
}  // namespace vz
