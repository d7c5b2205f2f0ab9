/*
 * Chooses the program folder from, in order, the override, VELK2ZOT_APPDIR, a writable non-system
 * executable folder, or the per-user folder. When the per-user folder cannot be made, it falls
 * back to the executable's folder and records a problem text. ProgramFolderFactsNow gathers the
 * inputs, ResolveProgramFolder decides from them alone, and CurrentProgramFolder caches the
 * result, redoing it only when the override or the variable changes.
 */
#include "platform/basic/program_folder.h"

#include <cstdlib>

#include "platform/basic/folders.h"
#include "platform/basic/os.h"

namespace vz {
namespace {

std::optional<std::string> g_option;  // "" is the root folder

struct Cached {
  std::optional<std::string> option;
  std::string environment;
  ProgramFolderChoice choice;
};
// The inputs the cached choice was made from; a mismatch on either one triggers a new resolution.
std::optional<Cached> g_cached;

std::string WithoutTrailingSeparators(std::string dir) {
  while (!dir.empty() && os::IsPathSeparator(dir.back())) dir.pop_back();
  return dir;
}

std::string Environment() {
  const char* env = std::getenv("VELK2ZOT_APPDIR");
  return env != nullptr ? env : "";
}

std::string Shown(const std::string& folder) { return folder.empty() ? "/" : folder; }

}  // namespace

ProgramFolderFacts ProgramFolderFactsNow() {
  ProgramFolderFacts facts;
  facts.option = g_option;
  facts.environment = Environment();
  // The executable and user folders are probed only when neither override applies, since the
  // choice would ignore them.
  if (!facts.option && facts.environment.empty()) {
    facts.executableFolder = ExecutableFolder();
    facts.executableInstalled = InstalledSystemFolder(facts.executableFolder);
    facts.executableWritable = !facts.executableInstalled && FolderWritable(facts.executableFolder);
    // The user folder is looked up only when the executable's folder will not be used.
    if (!facts.executableWritable) facts.userFolder = UserStateFolder();
  }
  return facts;
}

ProgramFolderChoice ResolveProgramFolder(const ProgramFolderFacts& facts, bool create) {
  ProgramFolderChoice choice;
  if (facts.option) {
    choice.folder = WithoutTrailingSeparators(*facts.option);
    choice.source = ProgramFolderSource::kOption;
    return choice;
  }
  if (!facts.environment.empty()) {
    choice.folder = WithoutTrailingSeparators(facts.environment);
    choice.source = ProgramFolderSource::kEnvironment;
    return choice;
  }
  choice.folder = WithoutTrailingSeparators(facts.executableFolder);
  choice.source = ProgramFolderSource::kExecutable;
  choice.executableInstalled = facts.executableInstalled;
  if (facts.executableWritable && !facts.executableInstalled) return choice;

  const std::string user = WithoutTrailingSeparators(facts.userFolder);
  // A non-empty why means failure: either no home folder is known or it is the text
  // CreatePrivateFolder returned. Without create, the user folder is taken as it is.
  const std::string why = user.empty() ? "no se conoce la carpeta personal del usuario"
                          : create     ? CreatePrivateFolder(user)
                                       : "";
  if (!why.empty()) {
    choice.problem = "La carpeta del ejecutable (" + Shown(choice.folder) +
                     (facts.executableInstalled ? ") es una carpeta del sistema" : ") no se puede escribir") +
                     " y no se pudo crear la carpeta del usuario" +
                     (user.empty() ? "" : " (" + user + ")") + ": " + why +
                     ". Se leen los archivos de la carpeta del ejecutable; los que el programa escribe no se guardarán.";
    return choice;
  }
  choice.folder = user;
  choice.source = ProgramFolderSource::kUser;
  return choice;
}

const ProgramFolderChoice& CurrentProgramFolder() {
  const std::string environment = Environment();
  // The environment is read on each call, so a change to VELK2ZOT_APPDIR during the run takes
  // effect at the next call.
  if (!g_cached || g_cached->option != g_option || g_cached->environment != environment) {
    g_cached = Cached{g_option, environment, ResolveProgramFolder(ProgramFolderFactsNow())};
  }
  return g_cached->choice;
}

std::string ProgramFolder() { return CurrentProgramFolder().folder; }

void SetProgramFolder(std::string dir) {
  // Only an empty argument removes the override; "/" trims to "" below and is kept, meaning the
  // root.
  if (dir.empty()) {
    g_option.reset();
  } else {
    g_option = WithoutTrailingSeparators(std::move(dir));
  }
}

std::optional<std::string> ProgramFolderOverride() { return g_option; }

std::string DescribeProgramFolder(const ProgramFolderChoice& choice) {
  const std::string folder = Shown(choice.folder);
  switch (choice.source) {
    case ProgramFolderSource::kOption:
      return folder + " (--app-dir)";
    case ProgramFolderSource::kEnvironment:
      return folder + " (VELK2ZOT_APPDIR)";
    case ProgramFolderSource::kUser:
      return folder + (choice.executableInstalled ? " (carpeta del usuario; la del ejecutable es una carpeta del sistema)"
                                                  : " (carpeta del usuario; la del ejecutable no se puede escribir)");
    case ProgramFolderSource::kExecutable:
      break;
  }
  // A non-empty problem means the executable folder was kept as a fallback, so it is described as
  // read-only.
  return folder + (choice.problem.empty() ? " (carpeta del ejecutable)" : " (carpeta del ejecutable, sólo lectura)");
}

}  // namespace vz
