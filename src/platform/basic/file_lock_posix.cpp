// The POSIX side of file_lock.h: flock(2) on the whole file.
#include "platform/basic/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vz {

FileLock::~FileLock() { Unlock(); }

namespace {

// Closes `fd`, unless it belongs to a file another library locks too.
void Close(int fd, bool keepOpen) {
  if (!keepOpen) ::close(fd);
}

}  // namespace

void FileLock::Unlock() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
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
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_CREAT, 0644);
  } else if (foreignFd_ >= 0 && foreignPath_ == path) {
    fd = foreignFd_;  // tried again (a run that waits): the same descriptor
  } else {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      foreignFd_ = fd;
      foreignPath_ = path;
    }
  }
  if (fd < 0 && own && (errno == EACCES || errno == EROFS || errno == EPERM)) {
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
    if (e == EWOULDBLOCK) {
      char buf[512];
      const ssize_t n = own ? ::pread(fd, buf, sizeof buf, 0) : 0;
      if (n > 0) note.assign(buf, static_cast<std::size_t>(n));
      while (!note.empty() && (note.back() == '\n' || note.back() == '\r')) note.pop_back();
      Close(fd, keepOpen_);
      return Result::kHeld;
    }
    Close(fd, keepOpen_);
    note = std::strerror(e);
    return Result::kFailed;
  }
  fd_ = fd;
  if (writable && !myNote.empty()) {
    if (::ftruncate(fd, 0) == 0) {
      const ssize_t n = ::pwrite(fd, myNote.data(), myNote.size(), 0);
      (void)n;
    }
  }
  return Result::kTaken;
}

}  // namespace vz
