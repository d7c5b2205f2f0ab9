// The POSIX side of file_replace.h: mkstemp, fsync, rename(2).
#include "platform/basic/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vz {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

FileReplaceFailure Failure(const char* step, int error) { return {step, std::strerror(error)}; }

}  // namespace

std::optional<FileReplaceFailure> ReplaceFile(const std::string& path, const std::string& content,
                                              const std::string& tempPrefix) {
  // mkstemp rewrites the six X's in place, so the template is copied into a writable,
  // NUL-terminated buffer, e.g. prefix "d/T" becomes "d/T.XXXXXX".
  std::vector<char> name(tempPrefix.begin(), tempPrefix.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  // mkstemp opens with O_CREAT | O_EXCL: never an existing file, never through a link.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return Failure("crear", errno);
  const std::string temp(name.data());
  // From here every failure closes the descriptor and removes the temporary, so nothing is left
  // behind.
  auto fail = [&](const char* step, int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Failure(step, error);
  };

  struct stat old {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // 07777 keeps the setuid, setgid and sticky bits along with the permissions.
    mode = old.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is set to 0 and restored at once; e.g. umask
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return fail("crear", errno);

  // write may store fewer bytes than asked, so the loop resumes from done; EINTR retries the same
  // remainder.
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("escribir", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("escribir", errno);
  // close can still report a delayed write error, so its failure also counts as writing.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return Failure("escribir", error);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return Failure("reemplazar", error);
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

}  // namespace vz
