// The Windows side of folders.h.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/basic/folders.h"
#include "platform/basic/os.h"
#include "platform/basic/windows_text.h"

namespace vz {
namespace {

std::string WithoutTrailingSeparators(std::string dir) {
  while (!dir.empty() && os::IsPathSeparator(dir.back())) dir.pop_back();
  return dir;
}

}  // namespace

std::string ExecutableFolder() {
  const std::string exe = os::ExecutablePath();
  if (exe.empty()) {
    std::error_code ec;
    return WithoutTrailingSeparators(os::ToUtf8(std::filesystem::current_path(ec).wstring()));
  }
  // The separator is kept by substr and then stripped, so "C:\v.exe" gives "C:"; with no separator
  // npos + 1 is 0 and the result is "".
  return WithoutTrailingSeparators(exe.substr(0, exe.find_last_of("\\/") + 1));
}

bool FolderWritable(const std::string& folder) {
  // An empty folder stands for the root of the current drive, "\".
  const std::wstring wide = os::ToWide(folder.empty() ? "\\" : folder);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Access lists decide, and only the system reads them right: create a file and let it
  // go when it is closed.
  wchar_t probe[MAX_PATH + 1] = {};
  // With unique number 0, GetTempFileNameW creates a file with a new name and the prefix "v2z", so
  // success shows a create was allowed; the file is deleted right away.
  if (GetTempFileNameW(wide.c_str(), L"v2z", 0, probe) == 0) return false;
  DeleteFileW(probe);
  return true;
}

bool InstalledSystemFolder(const std::string& folder) {
  const std::wstring wide = os::ToWide(folder);
  // Each variable's folder is compared case-insensitively as a prefix and must then end or go on
  // with a separator; e.g. with "C:\Program Files", "c:\program files\x" matches but "C:\Program
  // Files2" does not.
  for (const wchar_t* variable : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"SystemRoot"}) {
    const std::wstring system = os::ToWide(WithoutTrailingSeparators(os::EnvironmentVariable(variable)));
    // An unset variable gives an empty name and is skipped, so it cannot match every folder.
    if (system.empty() || wide.size() < system.size()) continue;
    if (CompareStringOrdinal(wide.c_str(), static_cast<int>(system.size()), system.c_str(),
                             static_cast<int>(system.size()), TRUE) != CSTR_EQUAL) {
      continue;
    }
    if (wide.size() == system.size() || wide[system.size()] == L'\\' || wide[system.size()] == L'/') return true;
  }
  return false;
}

std::string UserStateFolder() {
  const std::string local = os::EnvironmentVariable(L"LOCALAPPDATA");
  if (local.empty()) return "";
  return WithoutTrailingSeparators(local) + "\\velk2zot";
}

std::string CreatePrivateFolder(const std::string& folder) {
  if (folder.empty()) return "sin carpeta";
  std::error_code ec;
  const std::filesystem::path path(os::ToWide(folder));
  std::filesystem::create_directories(path, ec);
  if (ec) return ec.message();
  // Only a folder at the path counts as success.
  if (!std::filesystem::is_directory(path, ec)) return "no es una carpeta";
  return "";
}

}  // namespace vz
