/*
 * Answers the folder questions of folders.h with POSIX calls, each on its own with no shared
 * state. Paths come back without trailing slashes. CreatePrivateFolder builds a path one level at
 * a time, so that every level it makes gets mode 0700.
 */
#include "platform/basic/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vz {
namespace {

std::string WithoutTrailingSeparators(std::string dir) {
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir;
}

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc the current folder is used; if that fails too, the empty path yields "".
  if (ec) return WithoutTrailingSeparators(std::filesystem::current_path(ec).string());
  return WithoutTrailingSeparators(exe.parent_path().string());
}

bool FolderWritable(const std::string& folder) {
  const std::string path = folder.empty() ? "/" : folder;
  struct stat st{};
  // stat follows links, so a link to a folder counts as that folder.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The effective user's rights, and EROFS for a file system mounted read-only.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool InstalledSystemFolder(const std::string& folder) {
  static const char* const kSystem[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
                                        "/snap", "/nix/store", "/gnu/store"};
  for (const char* system : kSystem) {
    const std::string prefix = system;
    // The prefix gets a "/", so "/usrlocal" does not match "/usr" while "/usr/lib" does.
    if (folder == prefix || folder.rfind(prefix + "/", 0) == 0) return true;
  }
  return false;
}

std::string UserStateFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); Absolute(state)) {
    return WithoutTrailingSeparators(state) + "/velk2zot";
  }
  std::string home;
  if (const char* env = std::getenv("HOME"); Absolute(env)) {
    home = env;
  } else if (const struct passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && Absolute(pw->pw_dir)) {
    home = pw->pw_dir;
  }
  if (home.empty()) return "";
  return WithoutTrailingSeparators(home) + "/.local/state/velk2zot";
}

std::string CreatePrivateFolder(const std::string& folder) {
  if (folder.empty()) return "sin carpeta";
  std::string path;
  std::size_t at = 0;
  while (at != std::string::npos) {
    // Each pass takes the prefix up to the next slash after the first character: "/a/b" gives
    // "/a", then "/a/b" once find returns npos.
    at = folder.find('/', at + 1);
    path = folder.substr(0, at);
    if (path.empty()) continue;
    // EEXIST is passed over whatever the entry is: a file in the middle makes the next mkdir fail,
    // and one at the end is caught by the stat below.
    if (::mkdir(path.c_str(), 0700) == 0) {
      ::chmod(path.c_str(), 0700);  // whatever the umask took away
    } else if (errno != EEXIST) {
      return std::strerror(errno);
    }
  }
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  return "";
}

}  // namespace vz
