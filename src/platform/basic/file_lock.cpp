/*
 * Takes a non-blocking exclusive flock on a file and keeps the descriptor in fd_ while held;
 * Unlock releases and closes it. TryLock first drops any lock it holds. When it takes the lock it
 * may overwrite the file with the caller's note, and when another holds it, it returns that
 * holder's note.
 */
#include "platform/basic/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vz {

FileLock::~FileLock() { Unlock(); }

void FileLock::Unlock() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

FileLock::Result FileLock::TryLock(const std::string& path, bool create, const std::string& myNote, std::string& note) {
  Unlock();
  note.clear();
  bool writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A folder or file this process may not write: the lock works on a file opened for
    // reading too, without a note.
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    note = std::strerror(errno);
    return Result::kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    // Only EWOULDBLOCK means another holder; the first 512 bytes are read as its note, with
    // trailing line ends dropped.
    if (e == EWOULDBLOCK) {
      char buf[512];
      const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
      if (n > 0) note.assign(buf, static_cast<std::size_t>(n));
      while (!note.empty() && (note.back() == '\n' || note.back() == '\r')) note.pop_back();
      ::close(fd);
      return Result::kHeld;
    }
    ::close(fd);
    note = std::strerror(e);
    return Result::kFailed;
  }
  fd_ = fd;
  // A descriptor opened read-only gets no note.
  if (writable && !myNote.empty()) {
    if (::ftruncate(fd, 0) == 0) {
      const ssize_t n = ::pwrite(fd, myNote.data(), myNote.size(), 0);
      (void)n;
    }
  }
  return Result::kTaken;
}

}  // namespace vz
