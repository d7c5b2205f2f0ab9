// The Windows side of file_replace.h: the temporary file is created with CREATE_NEW (never
// an existing file, never through a link), flushed with FlushFileBuffers and moved over
// the file with MoveFileExW (replacing it, written through). The new file gets the access
// list of its folder.
#include <algorithm>
#include <random>

#include "platform/basic/file_replace.h"
#include "platform/basic/windows_text.h"

// <windows.h> names its own ReplaceFile (ReplaceFileW) by a macro.
#undef ReplaceFile

namespace vz {
namespace {

FileReplaceFailure Failure(const char* step, DWORD error) { return {step, os::SystemMessage(error)}; }

std::string RandomSuffix(std::mt19937& random) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string suffix = ".";
  for (int i = 0; i < 6; ++i) suffix += kChars[pick(random)];
  return suffix;
}

}  // namespace

std::optional<FileReplaceFailure> ReplaceFile(const std::string& path, const std::string& content,
                                              const std::string& tempPrefix) {
  std::random_device seed;
  std::mt19937 random(seed());
  std::string temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = tempPrefix + RandomSuffix(random);
    file = CreateFileW(os::ToWide(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Failure("crear", error);
    }
  }
  if (file == INVALID_HANDLE_VALUE) return Failure("crear", ERROR_FILE_EXISTS);
  const std::wstring wideTemp = os::ToWide(temp);
  auto fail = [&](const char* step, DWORD error) {
    CloseHandle(file);
    DeleteFileW(wideTemp.c_str());
    return Failure(step, error);
  };
  for (std::size_t done = 0; done < content.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, content.data() + done, chunk, &written, nullptr)) return fail("escribir", GetLastError());
    done += written;
  }
  if (!FlushFileBuffers(file)) return fail("escribir", GetLastError());
  if (!CloseHandle(file)) {
    const DWORD error = GetLastError();
    DeleteFileW(wideTemp.c_str());
    return Failure("escribir", error);
  }
  if (!MoveFileExW(wideTemp.c_str(), os::ToWide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(wideTemp.c_str());
    return Failure("reemplazar", error);
  }
  return std::nullopt;
}

}  // namespace vz
