// How an unattended run goes on after a connection fault (ado::ConnectionFault) ended the
// call in hand: the recovery the batch command gives Form1 (Form1::SetRecovery).
//
// - a stop (FaultKind::kStopped): the run stops, with the stop's reason for the rows left;
// - a full database (kFull): the run stops: "<name> está llena (<cause>)";
// - a lost connection (kLost): it is opened again (Connection::Reopen), tried until
//   `maxWait` seconds have passed (a try may take the time left, at least one second; one
//   second between tries), at most kMaxReopens times in a run. On the run lock's target
//   the lock is taken again on the new session (a session's lock ended with it). Form1
//   then does the row in hand again, and every row not yet reported: the transfers read
//   each record by its code first, so a row done twice writes nothing twice. When the
//   connection cannot be opened again in time, another run took the lock meanwhile, or a
//   stop is requested, the run stops.
// Each fault is told once: `note` gets one line (the batch command prints it and writes it
// to the error log), whether the run goes on or stops.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/run_lock.h"
#include "app/run_watch.h"
#include "platform/ado/connection.h"

namespace vz {

class RunRecovery {
 public:
  using Watched = RunWatch::Watched;
  using Note = std::function<void(const std::string& line)>;
  static constexpr int kMaxReopens = 5;

  // `lock` (may be null): the run lock, held on `lockTarget`, taken again when that
  // connection is reopened.
  RunRecovery(std::vector<Watched> watched, RunLock* lock, ado::Connection* lockTarget, int maxWaitSeconds, Note note);

  // True when the run may go on; else false with the reason the run stops.
  bool operator()(const ado::ConnectionFault& fault, std::string& reason);

  int Reopened() const { return reopened_; }

 private:
  // Opens `c` again within the time; false with the last failure's text in `why`.
  bool Reopen(ado::Connection& c, std::string& why);
  const std::string& NameOf(const ado::Connection* c) const;

  std::vector<Watched> watched_;
  RunLock* lock_;
  ado::Connection* lockTarget_;
  int maxWait_;
  Note note_;
  int reopened_ = 0;
};

}  // namespace vz
