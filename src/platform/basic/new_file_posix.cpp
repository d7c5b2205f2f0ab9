// The POSIX side of new_file.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/basic/new_file.h"

namespace vz {
namespace {

// handle_ holds an int descriptor stored in a wider type, so narrowing it back loses nothing.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

NewFile::~NewFile() {
  if (handle_ >= 0) ::close(Fd(handle_));
}

bool NewFile::Fail(const char* what) {
  step_ = what;
  error_ = std::strerror(errno);
  return false;
}

bool NewFile::IsOpen() const { return handle_ >= 0; }

bool NewFile::Create(const std::string& prefix, std::optional<unsigned> mode) {
  // Calling Create on an open object removes the earlier temporary file first, so one object never
  // leaves a name behind.
  if (handle_ >= 0) Discard();
  error_.clear();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + RandomNameSuffix();
    // O_EXCL never opens an existing entry and O_NOFOLLOW refuses a link at the name; 0666 is then
    // reduced by the umask.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      // Name taken: try a fresh suffix, up to 100 names before giving up.
      if (errno == EEXIST) continue;
      return Fail("crear");
    }
    handle_ = fd;
    name_ = name;
    // fchmod ignores the umask, so mode 0600, for example, yields exactly read and write for the
    // owner.
    if (mode && ::fchmod(fd, static_cast<mode_t>(*mode)) != 0) {
      // Discard's own calls may overwrite errno, so the fchmod reason is kept and restored for
      // Fail.
      const int e = errno;
      Discard();
      errno = e;
      return Fail("crear");
    }
    return true;
  }
  // Every one of the 100 names existed; that is reported as the reason.
  errno = EEXIST;
  return Fail("crear");
}

bool NewFile::Write(std::string_view bytes) {
  if (handle_ < 0) {
    step_ = "escribir";
    error_ = "el archivo no está abierto";
    return false;
  }
  for (std::size_t done = 0; done < bytes.size();) {
    // write may accept fewer bytes than asked; the loop resumes at done until all are written,
    // retrying on EINTR.
    const ssize_t n = ::write(Fd(handle_), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("escribir");
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool NewFile::ReadAll(std::string& out) {
  out.clear();
  if (handle_ < 0) {
    step_ = "escribir";
    error_ = "el archivo no está abierto";
    return false;
  }
  char buffer[65536];
  for (off_t at = 0;;) {
    // pread reads at an explicit offset and leaves the file position alone, so later Writes still
    // go after the last byte.
    const ssize_t n = ::pread(Fd(handle_), buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("leer");
    }
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

bool NewFile::Sync() {
  if (handle_ < 0) {
    step_ = "escribir";
    error_ = "el archivo no está abierto";
    return false;
  }
  if (::fsync(Fd(handle_)) != 0) return Fail("escribir");
  return true;
}

bool NewFile::MoveTo(const std::string& path) {
  if (handle_ < 0) {
    step_ = "escribir";
    error_ = "el archivo no está abierto";
    return false;
  }
  // rename(2) replaces the entry `path` itself, whatever it is (a link is not followed).
  if (std::rename(name_.c_str(), path.c_str()) != 0) return Fail("reemplazar");
  name_ = path;
  return true;
}

bool NewFile::IsAt(const std::string& path) const {
  if (handle_ < 0) return false;
  struct stat mine {}, there {};
  // lstat does not follow a link at path, so a link there has its own inode and never matches.
  if (::fstat(Fd(handle_), &mine) != 0 || ::lstat(path.c_str(), &there) != 0) return false;
  return mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

bool NewFile::Close() {
  if (handle_ < 0) return true;
  const int fd = Fd(handle_);
  // Cleared before close so the descriptor is never closed twice, even when close reports an
  // error.
  handle_ = -1;
  if (::close(fd) != 0) return Fail("cerrar");
  return true;
}

void NewFile::Discard() {
  if (handle_ < 0) return;
  // Unlinks only when name_ still names this file, so a file someone else put there after a MoveTo
  // is left alone.
  if (IsAt(name_)) ::unlink(name_.c_str());
  ::close(Fd(handle_));
  handle_ = -1;
}

std::optional<unsigned> OwnFileMode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
  // Keeps the permission, setuid, setgid and sticky bits and drops the type: a regular file with
  // st_mode 0100644 gives 0644.
  return static_cast<unsigned>(st.st_mode & 07777);
}

bool ReadOwnFile(const std::string& path, std::string& content, std::string& why) {
  content.clear();
  // O_NONBLOCK makes a FIFO at the name open at once instead of waiting for a writer; the fstat
  // check then rejects it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is not an error: content stays empty and the call succeeds.
    if (errno == ENOENT) return true;
    why = errno == ELOOP ? Quoted(path) + " es un enlace simbólico" : "no se pudo leer " + Quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = Quoted(path) + " no es un archivo común";
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = "no se pudo leer " + Quoted(path) + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool AppendToOwnFile(const std::string& path, std::string_view bytes, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    return fail(errno == ELOOP ? Quoted(path) + " es un enlace simbólico"
                               : "no se pudo abrir " + Quoted(path) + ": " + std::strerror(errno));
  }
  struct stat st {};
  std::string problem;
  if (::fstat(fd, &st) != 0) {
    problem = "no se pudo abrir " + Quoted(path) + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    problem = Quoted(path) + " no es un archivo común";
  } else if (st.st_uid != ::geteuid()) {
    problem = Quoted(path) + " es de otro usuario";
  } else if (st.st_nlink != 1) {
    problem = Quoted(path) + " tiene otro nombre además de éste";
  }
  if (!problem.empty()) {
    ::close(fd);
    return fail(problem);
  }
  ssize_t n = 0;
  do {
    // One write call, so the whole record goes in at the end at once; a short write counts as
    // failure below.
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  // Saved before close, which may change errno.
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) {
    // A short write sets no errno, so ENOSPC is given as its reason.
    errno = n < 0 ? writeError : ENOSPC;
    return fail("no se pudo escribir " + Quoted(path) + ": " + std::strerror(errno));
  }
  if (!closed) return fail("no se pudo escribir " + Quoted(path) + ": " + std::strerror(errno));
  return true;
}

}  // namespace vz
