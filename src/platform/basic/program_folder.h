// The program folder: where the INI file, the error log QMERR.LOG, the lookup files and
// the window's last run report live. ResolveProgramFolder() is the one place that
// chooses it, in this order:
//   1. the folder named by SetProgramFolder() (the --app-dir option), as given;
//   2. else the folder named by VELK2ZOT_APPDIR when it is set and not empty;
//   3. else the executable's folder when this process can write in it and it is not an
//      installed system folder (InstalledSystemFolder: /usr/bin, C:\Program Files\...),
//      which the program never writes, not even as root or an administrator;
//   4. else the per-user state folder (UserStateFolder(): ~/.local/state/velk2zot unless
//      XDG_STATE_HOME names another place, created with mode 0700 when missing; on
//      Windows %LOCALAPPDATA%\velk2zot, private to the user by its place in the profile).
// When the per-user folder cannot be made (no home folder, no rights), the executable's
// folder stays the program folder so that its files can still be read, and the choice
// says why in `problem`; the start-up reports it.
//
// Folders never end with a separator; the root folder reads as "". Callers add the
// separator (VelkUtil::AgregarBarra).
#pragma once

#include <optional>
#include <string>

namespace vz {

enum class ProgramFolderSource { kOption, kEnvironment, kExecutable, kUser };

struct ProgramFolderChoice {
  std::string folder;
  ProgramFolderSource source = ProgramFolderSource::kExecutable;
  std::string problem;  // operator text; "" when the folder was chosen without trouble
  bool executableInstalled = false;  // the executable's folder is an installed system folder
};

// What the choice depends on. ProgramFolderFactsNow() gathers them from the process.
struct ProgramFolderFacts {
  std::optional<std::string> option;  // SetProgramFolder()'s folder
  std::string environment;            // VELK2ZOT_APPDIR ("" when unset)
  std::string executableFolder;
  bool executableWritable = false;    // false for an installed system folder too
  std::string userFolder;             // "" when no home folder is known
  bool executableInstalled = false;   // InstalledSystemFolder(executableFolder)
};

ProgramFolderFacts ProgramFolderFactsNow();

// The choice for `facts`. With `create` the per-user folder is made when it is chosen
// (a choice shown in --help does not create it).
ProgramFolderChoice ResolveProgramFolder(const ProgramFolderFacts& facts, bool create = true);

// The choice for this process, made once (the per-user folder created) and made again
// only when the option or VELK2ZOT_APPDIR changes.
const ProgramFolderChoice& CurrentProgramFolder();

// CurrentProgramFolder().folder.
std::string ProgramFolder();

// An empty `dir` removes the override. Trailing separators are dropped.
void SetProgramFolder(std::string dir);
// The folder SetProgramFolder() named (without trailing separators, "" for the root),
// nullopt when none is set.
std::optional<std::string> ProgramFolderOverride();

// The folder and where it comes from, for the operator: "/srv/v2z (--app-dir)",
// "/home/ana/.local/state/velk2zot (carpeta del usuario; la del ejecutable, /usr/bin, no
// se puede escribir)".
std::string DescribeProgramFolder(const ProgramFolderChoice& choice);

}  // namespace vz
