// The watchdog of an unattended run: a stop acts on a waiting statement at once, and no
// call on the run's connections outlasts its time, whatever a driver or a server does.
//
// A thread of its own looks at the call in hand of each watched connection
// (Connection::CallNow) every tick, and at once when a stop is requested
// (WaitForStopRequest):
// - stop requested: a call that has been in hand for `stopCancelAfter` is given up
//   (Connection::GiveUpCall, FaultKind::kStopped, the stop's reason): the engine cancels
//   it (a lock wait ends, the server is asked to cancel); a short call is left to end, and
//   the run then stops after its row as always;
// - a call in hand longer than its limit (the command timeout, or the time an open may
//   take) plus `grace`: the engine's own time-out did not end it (a server or a link that
//   stopped answering). It is given up as lost (FaultKind::kLost, "<name> no respondió en
//   N s"), and the run reopens the connection or stops (app/run_recovery.h);
// - a call given up that is still in hand `severAfterStop` (stop) or `severAfter` (lost)
//   later: its link to the server is cut (Engine::Sever), which ends any call blocked on
//   the network;
// - still in hand `lastResortAfter` after that: `lastResort` is called on the watchdog's
//   thread with the reason. It ends the process (it writes what it can first: the summary
//   and the report), so the run ends within its limit plus the sum of these times.
// Stop() (and the destructor) ends the thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/connection.h"

namespace vz {

class RunWatch {
 public:
  struct Watched {
    ado::Connection* connection;
    std::string name;  // for the reason: "la base del ZOT"
  };
  struct Times {
    std::chrono::milliseconds tick{100};
    std::chrono::milliseconds stopCancelAfter{300};
    std::chrono::milliseconds grace{5000};
    std::chrono::milliseconds severAfter{3000};
    std::chrono::milliseconds severAfterStop{1500};
    std::chrono::milliseconds lastResortAfter{10000};
  };
  using LastResort = std::function<void(const std::string& reason)>;

  RunWatch(std::vector<Watched> watched, Times times, LastResort lastResort);
  ~RunWatch();
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;

  void Stop();

  // The reason a stop request gives: "ejecución interrumpida (SIGTERM)".
  static std::string StopReason();

 private:
  void Loop();

  std::vector<Watched> watched_;
  Times times_;
  LastResort lastResort_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace vz
