// The POSIX side of file_lock.h: an open file description lock (F_OFD_SETLK, F_WRLCK) on
// one byte.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/basic/file_lock.h"

namespace vz {

FileLock::~FileLock() { Unlock(); }

namespace {

constexpr off_t kLockByte = static_cast<off_t>(0x7FFFFFFF00000000LL);  // beyond any file

struct flock LockRange(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kLockByte;
  range.l_len = 1;
  return range;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Closes `fd`, unless it belongs to a file another library locks too.
void Close(int fd, bool keepOpen) {
  if (!keepOpen) ::close(fd);
}

bool UserInGroup(uid_t uid, gid_t gid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
  if (found->pw_gid == gid) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count) + 64);
    count = static_cast<int>(groups.size());
  }
  for (int i = 0; i < count; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

// True when the user `uid` may write the file `db` describes.
bool MayWrite(uid_t uid, const struct stat& db) {
  if (uid == 0) return true;
  if (uid == db.st_uid) return (db.st_mode & S_IWUSR) != 0;
  if (db.st_mode & S_IWOTH) return true;
  return (db.st_mode & S_IWGRP) != 0 && UserInGroup(uid, db.st_gid);
}

// Read and write for each class that may write the database; the owner always.
mode_t LockMode(const struct stat& db) {
  const mode_t write = (db.st_mode & 0222) | S_IWUSR;
  return write | (write << 1);
}

// "" when the lock file `st` may guard `db`, else why not.
std::string NotForWritersOnly(const std::string& path, const struct stat& st, const struct stat& db) {
  if (!MayWrite(st.st_uid, db)) return "el archivo de bloqueo " + Quoted(path) + " es de un usuario que no puede escribir la base";
  const mode_t extra = st.st_mode & 0777 & ~LockMode(db);
  const bool foreignGroup = (st.st_mode & 0060) != 0 && st.st_gid != db.st_gid;
  if (extra != 0 || foreignGroup) {
    return "el archivo de bloqueo " + Quoted(path) + " da acceso a usuarios que no pueden escribir la base";
  }
  return "";
}

// Opens an own lock file: created new when missing, else opened without following a link.
int OpenOwn(const std::string& path, const struct stat* db, bool& created) {
  created = false;
  const mode_t mode = db ? LockMode(*db) : 0666;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  if (errno != EEXIST) return -1;
  // O_NONBLOCK: a FIFO planted there does not hold the open up.
  fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return fd;
}

}  // namespace

void FileLock::Unlock() {
  if (fd_ < 0) return;
  if (own_ && ::ftruncate(fd_, 0) != 0) {
    // The note stays; the next one tells it is an earlier holder's by its process.
  }
  struct flock range = LockRange(F_UNLCK);
  ::fcntl(fd_, F_OFD_SETLK, &range);
  Close(fd_, keepOpen_);
  fd_ = -1;
}

FileLock::Result FileLock::TryLock(const std::string& path, File file, const std::string& myNote, std::string& note,
                                   const std::string& guarded) {
  Unlock();
  note.clear();
  const bool own = file == File::kOwn;
  keepOpen_ = !own;
  struct stat db {};
  const bool haveDb = own && !guarded.empty() && ::stat(guarded.c_str(), &db) == 0;
  bool created = false;
  int fd = -1;
  if (own) {
    fd = OpenOwn(path, haveDb ? &db : nullptr, created);
  } else if (foreignFd_ >= 0 && foreignPath_ == path) {
    fd = foreignFd_;  // tried again (a run that waits): the same descriptor
  } else {
    fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      foreignFd_ = fd;
      foreignPath_ = path;
    }
  }
  if (fd < 0) {
    note = errno == ELOOP ? Quoted(path) + " es un enlace simbólico"
                          : "no se pudo abrir " + Quoted(path) + " para escribir: " + std::strerror(errno);
    return Result::kFailed;
  }
  struct stat st {};
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    problem = "no se pudo abrir " + Quoted(path) + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = Quoted(path) + " no es un archivo común";
  } else if (own && st.st_nlink != 1) {
    problem = Quoted(path) + " tiene otro nombre además de éste";
  } else if (haveDb) {
    if (created || st.st_uid == ::geteuid()) {
      // Ours: for the database's writers alone (a file of an earlier version included).
      const uid_t owner = ::geteuid() == 0 && MayWrite(db.st_uid, db) ? db.st_uid : static_cast<uid_t>(-1);
      if (::fchown(fd, owner, db.st_gid) != 0) {
        // Not a member of the database's group: the file keeps ours, and the check below
        // tells whether that will do.
      }
      ::fchmod(fd, LockMode(db));
      ::fstat(fd, &st);
    }
    problem = NotForWritersOnly(path, st, db);
  }
  if (!problem.empty()) {
    Close(fd, keepOpen_);
    note = problem;
    return Result::kFailed;
  }
  struct flock range = LockRange(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    const int e = errno;
    if (e == EAGAIN || e == EACCES) {
      struct flock holder = LockRange(F_WRLCK);
      if (::fcntl(fd, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_RDLCK) {
        Close(fd, keepOpen_);
        note = "un proceso que no puede escribir " + Quoted(path) + " tiene un bloqueo de lectura sobre él";
        return Result::kFailed;
      }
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
  own_ = own;
  if (own && !myNote.empty()) {
    if (::ftruncate(fd, 0) == 0) {
      const ssize_t n = ::pwrite(fd, myNote.data(), myNote.size(), 0);
      (void)n;
    }
  }
  return Result::kTaken;
}

}  // namespace vz
