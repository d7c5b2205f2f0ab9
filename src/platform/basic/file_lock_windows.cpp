// The Windows side of file_lock.h: LockFileEx on one byte far past any content. Windows'
// locks bar reads and writes of the bytes they cover, so the lock stays clear of the note
// (which the next one reads) and of the byte ranges a database engine locks in its own
// file. The system drops the lock when the handle closes or the process ends.
//
// Files are opened with CreateFileW for reading and writing, every sharing mode (other
// processes and the database engine go on using the file), FILE_FLAG_OPEN_REPARSE_POINT
// (a link at the name is opened as itself and refused, never followed); an own lock file
// is created with CREATE_NEW when missing. Rights follow the folder's access list, so
// `guarded` asks nothing more here.
#include <fcntl.h>
#include <io.h>

#include "platform/basic/file_lock.h"
#include "platform/basic/windows_text.h"

namespace vz {
namespace {

constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;  // byte 2^63 - 2^32: beyond any file
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Handle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

bool LockByte(int fd) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(Handle(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

void UnlockByte(int fd) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(Handle(fd), 0, 1, 0, &at);
}

HANDLE OpenHandle(const std::string& path, DWORD disposition) {
  return CreateFileW(os::ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A C runtime descriptor over the file at `path`, opened for writing as described above;
// -1 with `why` set when it cannot be, or is no plain file.
int Open(const std::string& path, bool own, std::string& why) {
  HANDLE file = own ? OpenHandle(path, CREATE_NEW) : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE && (!own || GetLastError() == ERROR_FILE_EXISTS)) {
    file = OpenHandle(path, OPEN_EXISTING);
  }
  if (file == INVALID_HANDLE_VALUE) {
    why = "no se pudo abrir " + Quoted(path) + " para escribir: " + os::SystemMessage(GetLastError());
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    why = "no se pudo abrir " + Quoted(path) + ": " + os::SystemMessage(GetLastError());
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    why = Quoted(path) + " es un enlace";
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    why = Quoted(path) + " no es un archivo común";
  } else if (own && info.nNumberOfLinks != 1) {
    why = Quoted(path) + " tiene otro nombre además de éste";
  }
  if (!why.empty()) {
    CloseHandle(file);
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    why = "no se pudo abrir " + Quoted(path);
  }
  return fd;
}

// Closes `fd`, unless it belongs to a file another library locks too.
void Close(int fd, bool keepOpen) {
  if (!keepOpen) _close(fd);
}

}  // namespace

FileLock::~FileLock() { Unlock(); }

void FileLock::Unlock() {
  if (fd_ < 0) return;
  if (own_) _chsize_s(fd_, 0);
  UnlockByte(fd_);
  Close(fd_, keepOpen_);
  fd_ = -1;
}

FileLock::Result FileLock::TryLock(const std::string& path, File file, const std::string& myNote, std::string& note,
                                   const std::string&) {
  Unlock();
  note.clear();
  const bool own = file == File::kOwn;
  keepOpen_ = !own;
  int fd = -1;
  if (!own && foreignFd_ >= 0 && foreignPath_ == path) {
    fd = foreignFd_;  // tried again (a run that waits): the same descriptor
  } else {
    std::string why;
    fd = Open(path, own, why);
    if (fd < 0) {
      note = why;
      return Result::kFailed;
    }
    if (!own) {
      foreignFd_ = fd;
      foreignPath_ = path;
    }
  }
  if (!LockByte(fd)) {
    const DWORD e = GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_SHARING_VIOLATION) {
      char buf[512];
      int n = 0;
      if (own && _lseeki64(fd, 0, SEEK_SET) == 0) n = _read(fd, buf, sizeof buf);
      if (n > 0) note.assign(buf, static_cast<std::size_t>(n));
      while (!note.empty() && (note.back() == '\n' || note.back() == '\r')) note.pop_back();
      Close(fd, keepOpen_);
      return Result::kHeld;
    }
    Close(fd, keepOpen_);
    note = os::SystemMessage(e);
    return Result::kFailed;
  }
  fd_ = fd;
  own_ = own;
  if (own && !myNote.empty()) {
    if (_chsize_s(fd, 0) == 0 && _lseeki64(fd, 0, SEEK_SET) == 0) {
      const int n = _write(fd, myNote.data(), static_cast<unsigned>(myNote.size()));
      (void)n;
    }
  }
  return Result::kTaken;
}

}  // namespace vz
