// An exclusive lock on a file that goes with the process: the operating system releases
// it when the process ends, however it ends (a crash, kill -9), so a lock never outlives
// its holder. Another process sees it at once, and so does another FileLock of the same
// process (the lock belongs to the open file, not to the process: an open file
// description lock, F_OFD_SETLK, on POSIX; LockFileEx on Windows).
//
// The lock is a write lock on one byte far past any content: it needs the file open for
// writing, so only a user who may write the file can hold it; the note and the byte
// ranges a database engine locks in its own file stay clear of it.
//
// TryLock() never waits. The holder may leave a note in the file (who holds it, since
// when) for the next one that finds it taken; Unlock() clears it, so a note found in a
// file nobody holds is an earlier run's that ended without unlocking (killed).
//
// Files in folders that others may write:
// - An own lock file is opened without following a link (O_NOFOLLOW;
//   FILE_FLAG_OPEN_REPARSE_POINT), created new (exclusively) when missing, and used only
//   when it is a regular file with one name. Only then is the note written, on the
//   descriptor held (never through a link). With `guarded` (the database the lock
//   guards) the file is for that database's writers alone (POSIX): a new one gets read
//   and write rights for exactly the classes (owner, group, others) that may write the
//   database, the database's group, and (made by root) the database's owner; an own file
//   of this user is brought to that; a file is used only when its owner may write the
//   database and it gives no one else a right the database does not give for writing.
// - A lock held only for reading (a process that may read the file but not write it) is
//   not a holder: TryLock() fails, saying so.
#pragma once

#include <string>

namespace vz {

class FileLock {
 public:
  enum class Result {
    kTaken,   // this process holds the lock now
    kHeld,    // another holds it; `note` gets what the holder wrote into an own file
    kFailed,  // the file could not be used; `note` gets the reason (operator text)
  };

  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum class File {
    kOwn,      // a lock file: created when missing; the holder's note is written into it
    kForeign,  // a file another library locks too (a database): opened for writing but
               // never written, no note, and its descriptor stays open until the process
               // ends, because closing one would drop the record locks that library holds
               // on it (POSIX record locks belong to the process, not to the descriptor)
  };

  // Opens `path` and tries the lock. When taken, `myNote` replaces the content of an own
  // file. `guarded`: see above ("" for none).
  Result TryLock(const std::string& path, File file, const std::string& myNote, std::string& note,
                 const std::string& guarded = "");
  // Releases the lock, clearing the note of an own file first (the file stays: removing
  // it could let two holders in).
  void Unlock();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool own_ = false;
  bool keepOpen_ = false;
  int foreignFd_ = -1;  // the open descriptor of the last foreign file (never closed)
  std::string foreignPath_;
};

}  // namespace vz
