// The program folder on Linux: the per-user state folder follows the XDG rules and is made
// with mode 0700; what happens when it cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/basic/folders.h"
#include "platform/basic/program_folder.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

using test::EnvScope;

int Mode(const std::string& path) {
  struct stat st{};
  // Returns the permission and special bits of the path, following links, or -1 when stat fails.
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

TEST(ProgramFolder, PerUserFolderIsMadePrivateWithItsParents) {
  test::TempDir dir;
  const std::string user = dir.File("a/b/velk2zot");
  // A umask of 022 would give new folders 0755. The 0700 checks below therefore show the mode is
  // set explicitly and not left to the umask.
  const mode_t previous = ::umask(022);
  // The facts are: no option, no environment value, an executable in /usr/bin that cannot be
  // written, and the per-user folder. Passing false only resolves the choice.
  const ProgramFolderChoice shown = ResolveProgramFolder({std::nullopt, "", "/usr/bin", false, user}, false);
  EXPECT_EQ(shown.folder, user);  // --help names it without making it
  EXPECT_FALSE(std::filesystem::exists(user));
  // The default call creates the per-user folder together with its missing parents a and a/b.
  const ProgramFolderChoice choice = ResolveProgramFolder({std::nullopt, "", "/usr/bin", false, user});
  ::umask(previous);
  EXPECT_EQ(choice.folder, user);
  EXPECT_EQ(Mode(user), 0700);
  // The parents made along the way are private too, not just the last folder.
  EXPECT_EQ(Mode(dir.File("a")), 0700);
  EXPECT_EQ(DescribeProgramFolder(choice),
            user + " (carpeta del usuario; la del ejecutable no se puede escribir)");
  // An existing folder is used as it is.
  ASSERT_EQ(::chmod(user.c_str(), 0750), 0);
  EXPECT_EQ(ResolveProgramFolder({std::nullopt, "", "/usr/bin", false, user}).folder, user);
  // An existing per-user folder is reused as it is, and its mode of 0750 is not tightened.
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

TEST(ProgramFolder, InstalledSystemFoldersOnLinux) {
  for (const char* system : {"/usr/bin", "/usr/local/bin", "/bin", "/sbin", "/usr/lib/velk2zot", "/snap/bin"}) {
    EXPECT_TRUE(InstalledSystemFolder(system)) << system;
  }
  // Matching is by whole path component, so look-alikes such as "/usr2" or "/binario" are not
  // system folders. Neither is the empty path.
  for (const char* other : {"/srv/velk2zot", "/home/ana/bin", "/usr2", "/binario", "/opt/velk2zot", ""}) {
    EXPECT_FALSE(InstalledSystemFolder(other)) << other;
  }
}

TEST(ProgramFolder, UserStateFolderFollowsTheBaseDirectoryRules) {
  EnvScope home("HOME", "/home/ana/");
  {
    EnvScope state("XDG_STATE_HOME", "/var/estado/");
    // XDG_STATE_HOME is used without its trailing slash, and "velk2zot" is appended.
    EXPECT_EQ(UserStateFolder(), "/var/estado/velk2zot");
  }
  // Following the XDG rules, an empty or relative XDG_STATE_HOME is ignored and the fallback is
  // $HOME/.local/state. HOME's trailing slash is dropped.
  for (const char* ignored : {"", "relativo/estado"}) {
    EnvScope state("XDG_STATE_HOME", ignored);
    EXPECT_EQ(UserStateFolder(), "/home/ana/.local/state/velk2zot") << ignored;
  }
  EnvScope noState("XDG_STATE_HOME", nullptr);
  // An unset XDG_STATE_HOME takes the same fallback as an ignored one.
  EXPECT_EQ(UserStateFolder(), "/home/ana/.local/state/velk2zot");
}

}  // namespace
}  // namespace vz
