// The Windows side of file_lock.h: LockFileEx on one byte far past any content. Windows'
// locks bar reads and writes of the bytes they cover, so the lock stays clear of the note
// (which the next one reads) and of the byte ranges a database engine locks in its own
// file. The system drops the lock when the handle closes or the process ends.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/basic/file_lock.h"
#include "platform/basic/windows_text.h"

namespace vz {
namespace {

constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;  // byte 2^63 - 2^32: beyond any file

HANDLE Handle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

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

// Opens with every sharing mode, so that other processes (and the database engine) go on
// reading and writing the file. -1 with errno set when it cannot.
int Open(const std::string& path, int flags) {
  int fd = -1;
  const errno_t e = _wsopen_s(&fd, os::ToWide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                              _S_IREAD | _S_IWRITE);
  if (e != 0) {
    errno = e;
    return -1;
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
  UnlockByte(fd_);
  Close(fd_, keepOpen_);
  fd_ = -1;
}

FileLock::Result FileLock::TryLock(const std::string& path, File file, const std::string& myNote, std::string& note) {
  Unlock();
  note.clear();
  const bool own = file == File::kOwn;
  keepOpen_ = !own;
  bool writable = own;
  int fd = -1;
  if (own) {
    fd = Open(path, _O_RDWR | _O_CREAT);
  } else if (foreignFd_ >= 0 && foreignPath_ == path) {
    fd = foreignFd_;  // tried again (a run that waits): the same descriptor
  } else {
    fd = Open(path, _O_RDONLY);
    if (fd >= 0) {
      foreignFd_ = fd;
      foreignPath_ = path;
    }
  }
  if (fd < 0 && own && errno == EACCES) {
    // A folder or file this process may not write: the lock works on a file opened for
    // reading too, without a note.
    writable = false;
    fd = Open(path, _O_RDONLY);
  }
  if (fd < 0) {
    note = std::strerror(errno);
    return Result::kFailed;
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
  if (writable && !myNote.empty()) {
    if (_chsize_s(fd, 0) == 0 && _lseeki64(fd, 0, SEEK_SET) == 0) {
      const int n = _write(fd, myNote.data(), static_cast<unsigned>(myNote.size()));
      (void)n;
    }
  }
  return Result::kTaken;
}

}  // namespace vz
