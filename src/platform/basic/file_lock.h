// An exclusive lock on a file that goes with the process: the operating system releases
// it when the process ends, however it ends (a crash, kill -9), so a lock never outlives
// its holder. Another process sees it at once; threads of one process do not exclude
// each other with it.
//
// TryLock() never waits. The holder may leave a note in the file (who holds it, since
// when) for the next one that finds it taken.
#pragma once

#include <string>

namespace vz {

class FileLock {
 public:
  enum class Result {
    kTaken,   // this process holds the lock now
    kHeld,    // another holds it; `note` gets what the holder wrote into an own file
    kFailed,  // the file could not be opened; `note` gets the reason
  };

  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class File {
    kOwn,      // a lock file: created when missing; the holder's note is written into it
    kForeign,  // a file another library locks too (a database): only read, no note, and
               // its descriptor stays open until the process ends, because closing one
               // would drop the record locks that library holds on it (POSIX record
               // locks belong to the process, not to the descriptor)
  };

  // Opens `path` and tries the lock. When taken and the file could be opened for
  // writing, `myNote` replaces the content of an own file.
  Result TryLock(const std::string& path, File file, const std::string& myNote, std::string& note);
  // Releases the lock (the file stays: removing it could let two holders in).
  void Unlock();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool keepOpen_ = false;
  int foreignFd_ = -1;  // the open descriptor of the last foreign file (never closed)
  std::string foreignPath_;
};

}  // namespace vz
