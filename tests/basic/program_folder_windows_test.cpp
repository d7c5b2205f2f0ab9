// The program folder on Windows: the per-user folder is %LOCALAPPDATA%\velk2zot, made with
// its parents; the executable's folder is where the .exe lies.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/basic/folders.h"
#include "platform/basic/os.h"
#include "platform/basic/program_folder.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

using test::EnvScope;

TEST(ProgramFolderWindows, UserStateFolderIsUnderLocalAppData) {
  {
    EnvScope local("LOCALAPPDATA", "C:\\Users\\Begoña\\AppData\\Local\\");
    // LOCALAPPDATA's trailing backslash is dropped before "velk2zot" is appended. Non-ASCII
    // letters in the user name pass through unchanged.
    EXPECT_EQ(UserStateFolder(), "C:\\Users\\Begoña\\AppData\\Local\\velk2zot");
  }
  EnvScope none("LOCALAPPDATA", nullptr);
  // Without LOCALAPPDATA no per-user folder is known, and the result is empty.
  EXPECT_EQ(UserStateFolder(), "");
}

TEST(ProgramFolderWindows, ExecutableFolderHoldsTheProgram) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_FALSE(os::IsPathSeparator(folder.back()));
  // The folder has no trailing separator, and rfind with position 0 works as a prefix test: the
  // executable path must start with the folder plus a backslash.
  EXPECT_EQ(os::ExecutablePath().rfind(folder + "\\", 0), 0u) << os::ExecutablePath();
}

TEST(ProgramFolderWindows, ReadOnlyExecutableFolderGoesToThePerUserFolderMadeWithItsParents) {
  test::TempDir dir;
  const std::string user = dir.File("AppData\\Local\\velk2zot");
  const ProgramFolderFacts facts{std::nullopt, "", "C:\\Program Files\\velk2zot", false, user};
  EXPECT_EQ(ResolveProgramFolder(facts, false).folder, user);  // --help names it without making it
  EXPECT_FALSE(std::filesystem::exists(user));
  // The default call creates AppData\Local\velk2zot and its parents inside the temp folder, and
  // the result can be written.
  const ProgramFolderChoice choice = ResolveProgramFolder(facts);
  EXPECT_EQ(choice.folder, user);
  EXPECT_EQ(choice.source, ProgramFolderSource::kUser);
  EXPECT_TRUE(std::filesystem::is_directory(user));
  EXPECT_TRUE(FolderWritable(user));
}

TEST(ProgramFolderWindows, InstalledSystemFoldersOnWindows) {
  EnvScope files("ProgramFiles", "C:\\Program Files");
  // The variables are pinned so the checks do not depend on the machine. The trailing backslash on
  // the x86 value must be tolerated.
  EnvScope x86("ProgramFiles(x86)", "C:\\Program Files (x86)\\");
  EnvScope windows("SystemRoot", "C:\\Windows");
  // Matching ignores case and covers both the system folders themselves and anything beneath them.
  for (const char* system : {"C:\\Program Files\\velk2zot", "c:\\program files", "C:\\Program Files (x86)\\v2z\\bin",
                             "C:\\Windows\\System32"}) {
    EXPECT_TRUE(InstalledSystemFolder(system)) << system;
  }
  // "Program Files2" is not a whole-component match, the same folder on drive D is not listed, and
  // C:\WindowsApps lies outside C:\Windows.
  for (const char* other : {"C:\\velk2zot", "C:\\Program Files2\\x", "D:\\Program Files\\velk2zot", "C:\\WindowsApps"}) {
    EXPECT_FALSE(InstalledSystemFolder(other)) << other;
  }
}

TEST(ProgramFolderWindows, AFileInTheWayKeepsTheExecutablesFolderAndSaysWhy) {
  test::TempDir dir;
  test::WriteFile(dir.File("archivo"), "x");
  const ProgramFolderChoice choice =
      ResolveProgramFolder({std::nullopt, "", "C:\\Program Files\\velk2zot", false, dir.File("archivo\\velk2zot")});
  EXPECT_EQ(choice.folder, "C:\\Program Files\\velk2zot");
  EXPECT_EQ(choice.source, ProgramFolderSource::kExecutable);
  EXPECT_NE(choice.problem.find("La carpeta del ejecutable (C:\\Program Files\\velk2zot) no se puede escribir"),
            std::string::npos)
      << choice.problem;
}

}  // namespace
}  // namespace vz
