// One synchronisation at a time per target database.
//
// Before its first row, an unattended run takes a lock on the target that a second run on
// the same target sees, and that ends with the process or its database session: a run
// that crashed or was killed never blocks the next one.
// - SQLite file: an exclusive file lock (platform/basic/file_lock.h) on
//   "<file>.velk2zot-lock" beside the database file itself (its real path: a link to the
//   database takes the same lock), holding the holder's host, process id and start time.
//   The lock file is for the database's writers alone: only a user who may write the
//   database may open it for writing, which the lock needs. A holder's note whose process
//   has ended on this computer names nobody. Where no lock file can be used (a folder this
//   process may not write, or a file there that is not for the writers alone), the lock
//   is taken on the database file itself, opened for writing, and the holder cannot be
//   told; Acquire() says so in `detail`. The database's own locks are not touched.
// - PostgreSQL: the session advisory lock kPostgresKey (pg_try_advisory_lock). The
//   session names itself "velk2zot <host> <pid> <start>" (application_name, for this
//   session only), which a second run reads from pg_stat_activity.
// - SQL Server: sp_getapplock on the resource "velk2zot", owned by the session; the
//   holder's host, process id and login time come from sys.dm_tran_locks and
//   sys.dm_exec_sessions where the user may read them.
// - Oracle: DBMS_LOCK.REQUEST on the user lock kOracleLockId, exclusive, kept until the
//   session ends; the holder comes from v$lock and v$session where the user may read them.
// - Any other engine: no lock (kUnavailable).
// A run that may wait tries again every 200 ms until its time is up or a stop is
// requested (platform/basic/stop_request.h). A dry run takes no lock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ado/connection.h"
#include "platform/basic/file_lock.h"

namespace vz {

class RunLock {
 public:
  // The lock's names on the servers.
  static constexpr int64_t kPostgresKey = 0x76656C6B327A6F74;  // "velk2zot" in ASCII
  static constexpr const char* kSqlServerResource = "velk2zot";
  static constexpr int64_t kOracleLockId = 765823412;

  enum class Result {
    kTaken,        // this run holds the lock
    kHeld,         // another run holds it: `detail` says who, when the engine can tell
    kUnavailable,  // no lock on this engine, or the engine refused to give one: `detail` says why
    kStopped,      // a stop was requested while waiting
  };

  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // The lock file's name is the database file's real path and this.
  static constexpr const char* kLockSuffix = ".velk2zot-lock";

  // `waitSeconds` 0 tries once. REQUIRES: `target` open; it must stay open while the lock
  // is held (a server lock belongs to its session). On kTaken `detail` is "" or a notice
  // for the operator (the lock was taken another way).
  Result Acquire(ado::Connection& target, int waitSeconds, std::string& detail);
  // Gives the lock back (also done by the destructor and by the end of the session).
  void Release();
  bool Held() const { return kind_ != Kind::kNone; }

  // "<host> <pid> <start>": who this process is, as the lock tells others.
  static std::string Identity();

 private:
  enum class Kind { kNone, kFile, kPostgres, kSqlServer, kOracle };
  Result TryOnce(ado::Connection& target, std::string& detail);

  Kind kind_ = Kind::kNone;
  ado::Connection* target_ = nullptr;
  FileLock file_;
};

}  // namespace vz
