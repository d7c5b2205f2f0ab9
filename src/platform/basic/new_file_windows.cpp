// The Windows side of new_file.h: CreateFileW with CREATE_NEW (never an existing file,
// never through a reparse point), shared for deletion so that the open file can be
// renamed (MoveFileExW, replacing what is there, written through); FILE_FLAG_OPEN_REPARSE_POINT
// wherever an existing name is opened. The files get the access list of their folder.
#include <algorithm>

#include "platform/basic/new_file.h"
#include "platform/basic/windows_text.h"

namespace vz {
namespace {

HANDLE H(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name's own entry (a link is not followed), for its identity and attributes.
HANDLE OpenEntry(const std::string& path, DWORD access) {
  return CreateFileW(os::ToWide(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// "" when `info` is a plain file (with one name when `oneName`), else why not.
std::string NotPlain(const std::string& path, const BY_HANDLE_FILE_INFORMATION& info, bool oneName) {
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Quoted(path) + " es un enlace";
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Quoted(path) + " no es un archivo común";
  if (oneName && info.nNumberOfLinks != 1) return Quoted(path) + " tiene otro nombre además de éste";
  return "";
}

}  // namespace

NewFile::~NewFile() {
  if (handle_ != -1) CloseHandle(H(handle_));
}

bool NewFile::Fail(const char* what) {
  step_ = what;
  error_ = os::SystemMessage(GetLastError());
  return false;
}

bool NewFile::IsOpen() const { return handle_ != -1; }

bool NewFile::Create(const std::string& prefix, std::optional<unsigned>) {
  if (handle_ != -1) Discard();
  error_.clear();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + RandomNameSuffix();
    // No DELETE right on the handle (MoveFileExW asks for it itself): a reader that does not
    // share deletion (an editor, a spreadsheet) may still open the file meanwhile.
    const HANDLE file = CreateFileW(os::ToWide(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      return Fail("crear");
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    name_ = name;
    return true;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return Fail("crear");
}

bool NewFile::Write(std::string_view bytes) {
  if (handle_ == -1) {
    step_ = "escribir";
    error_ = "el archivo no está abierto";
    return false;
  }
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(H(handle_), bytes.data() + done, chunk, &written, nullptr)) {
      return Fail("escribir");
    }
    done += written;
  }
  return true;
}

bool NewFile::ReadAll(std::string& out) {
  out.clear();
  if (handle_ == -1) {
    step_ = "escribir";
    error_ = "el archivo no está abierto";
    return false;
  }
  char buffer[65536];
  for (ULONGLONG at = 0;;) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!ReadFile(H(handle_), buffer, sizeof buffer, &n, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return true;
      return Fail("leer");
    }
    if (n == 0) return true;
    out.append(buffer, n);
    at += n;
  }
}

bool NewFile::Sync() {
  if (handle_ == -1) {
    step_ = "escribir";
    error_ = "el archivo no está abierto";
    return false;
  }
  if (!FlushFileBuffers(H(handle_))) return Fail("escribir");
  return true;
}

bool NewFile::MoveTo(const std::string& path) {
  if (handle_ == -1) {
    step_ = "escribir";
    error_ = "el archivo no está abierto";
    return false;
  }
  if (!MoveFileExW(os::ToWide(name_).c_str(), os::ToWide(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Fail("reemplazar");
  }
  name_ = path;
  // The position stays at the end: the next Write() goes on after the bytes so far.
  return true;
}

bool NewFile::IsAt(const std::string& path) const {
  if (handle_ == -1) return false;
  BY_HANDLE_FILE_INFORMATION mine{}, there{};
  if (!GetFileInformationByHandle(H(handle_), &mine)) return false;
  const HANDLE other = OpenEntry(path, FILE_READ_ATTRIBUTES);
  if (other == INVALID_HANDLE_VALUE) return false;
  const bool got = GetFileInformationByHandle(other, &there) != 0;
  CloseHandle(other);
  // `path` is beside this file (a rename never crosses volumes): the file index tells. (Wine
  // gives some handles a volume serial of 0.)
  const bool sameVolume = mine.dwVolumeSerialNumber == there.dwVolumeSerialNumber ||
                          mine.dwVolumeSerialNumber == 0 || there.dwVolumeSerialNumber == 0;
  return got && sameVolume && mine.nFileIndexHigh == there.nFileIndexHigh &&
         mine.nFileIndexLow == there.nFileIndexLow;
}

bool NewFile::Close() {
  if (handle_ == -1) return true;
  const HANDLE file = H(handle_);
  handle_ = -1;
  if (!CloseHandle(file)) return Fail("cerrar");
  return true;
}

void NewFile::Discard() {
  if (handle_ == -1) return;
  const bool mine = IsAt(name_);
  CloseHandle(H(handle_));
  handle_ = -1;
  if (mine) DeleteFileW(os::ToWide(name_).c_str());
}

std::optional<unsigned> OwnFileMode(const std::string&) { return std::nullopt; }

bool ReadOwnFile(const std::string& path, std::string& content, std::string& why) {
  content.clear();
  const HANDLE file = OpenEntry(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return true;
    why = "no se pudo leer " + Quoted(path) + ": " + os::SystemMessage(e);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const std::string problem = GetFileInformationByHandle(file, &info) ? NotPlain(path, info, false) : "";
  if (!problem.empty()) {
    CloseHandle(file);
    why = problem;
    return false;
  }
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
      why = "no se pudo leer " + Quoted(path) + ": " + os::SystemMessage(GetLastError());
      CloseHandle(file);
      return false;
    }
    if (n == 0) break;
    content.append(buffer, n);
  }
  CloseHandle(file);
  return true;
}

bool AppendToOwnFile(const std::string& path, std::string_view bytes, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  const HANDLE file = CreateFileW(os::ToWide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fail("no se pudo abrir " + Quoted(path) + ": " + os::SystemMessage(GetLastError()));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const std::string problem = GetFileInformationByHandle(file, &info)
                                  ? NotPlain(path, info, true)
                                  : "no se pudo abrir " + Quoted(path) + ": " + os::SystemMessage(GetLastError());
  if (!problem.empty()) {
    CloseHandle(file);
    return fail(problem);
  }
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  const DWORD e = GetLastError();
  CloseHandle(file);
  if (!ok) return fail("no se pudo escribir " + Quoted(path) + ": " + os::SystemMessage(e));
  return true;
}

}  // namespace vz
