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
    kHeld,    // another holds it; `note` gets what the holder wrote (may be empty)
    kFailed,  // the file could not be opened; `note` gets the reason
  };

  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens `path` (created when `create` and missing) and tries the lock. When taken and
  // the file could be opened for writing, `myNote` replaces the file's content.
  Result TryLock(const std::string& path, bool create, const std::string& myNote, std::string& note);
  // Releases the lock (the file stays: removing it could let two holders in).
  void Unlock();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace vz
