/*
 * Decides whether a run goes on after a connection fault. operator() sorts the fault by kind and
 * builds a one-line reason. For a lost connection it calls Reopen, which retries within maxWait_
 * seconds and watches for a stop request. When the reopened connection is the run lock's target
 * and the lock was held, the lock is asked for again, with no wait, before the run may go on.
 * reopened_ counts successful reopens over this object's whole life, so kMaxReopens bounds the run
 * as a whole, not each connection.
 */
#include "app/run_recovery.h"

#include <algorithm>
#include <chrono>

#include "app/run_watch.h"
#include "platform/basic/stop_request.h"
#include "platform/basic/text.h"

namespace vz {
namespace {

using Clock = std::chrono::steady_clock;

// Driver texts come in several lines, indented: each fault is told in one.
std::string Tidy(const std::string& s) {
  std::string out;
  // Tabs become blanks, and a blank at the start or after another blank is dropped, so "a \t b"
  // becomes "a b"; then " | ; | " is joined into "; " and the ends are trimmed.
  for (char c : text::OneLine(s)) {
    if (c == '\t') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  return text::Trim(text::ReplaceExact(out, " | ; | ", "; "));
}

std::string Cause(const ado::ConnectionFault& fault) {
  const Error& e = fault.Cause();
  return Tidy("Error " + std::to_string(e.Number()) + ": " + e.Description());
}

}  // namespace

RunRecovery::RunRecovery(std::vector<Watched> watched, RunLock* lock, ado::Connection* lockTarget, int maxWaitSeconds,
                         Note note)
    : watched_(std::move(watched)),
      lock_(lock),
      lockTarget_(lockTarget),
      maxWait_(std::max(maxWaitSeconds, 1)),
      note_(std::move(note)) {}

const std::string& RunRecovery::NameOf(const ado::Connection* c) const {
  // Name for a fault whose connection is null or not among watched_; it is static so the returned
  // reference stays valid.
  static const std::string kUnknown = "la base de datos";
  for (const Watched& w : watched_)
    if (w.connection == c) return w.name;
  return kUnknown;
}

bool RunRecovery::Reopen(ado::Connection& c, std::string& why) {
  const Clock::time_point start = Clock::now();
  const auto budget = std::chrono::seconds(maxWait_);
  // Saved so the caller's timeout is put back after the loop, whether the reopen succeeded, failed
  // or was stopped.
  const int connectionTimeout = c.ConnectionTimeout;
  bool open = false;
  while (!open) {
    if (StopRequested()) {
      why = RunWatch::StopReason();
      break;
    }
    // Each try may take only what is left of the budget, and at least one second: with maxWait_ 10
    // and 7.4 s gone, left truncates to 2; past the budget, left is negative and the timeout
    // becomes 1.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(budget - (Clock::now() - start)).count();
    c.ConnectionTimeout = static_cast<int>(std::max<long long>(left, 1));
    try {
      c.Reopen();
      open = true;
    } catch (const Error& e) {
      why = Tidy("Error " + std::to_string(e.Number()) + ": " + e.Description());
    }
    // Stops when the next one-second wait would reach the budget, so with maxWait_ 1 there is
    // exactly one try.
    if (open || Clock::now() - start + std::chrono::seconds(1) >= budget) break;
    WaitForStopRequest(std::chrono::seconds(1));
  }
  c.ConnectionTimeout = connectionTimeout;
  return open;
}

bool RunRecovery::operator()(const ado::ConnectionFault& fault, std::string& reason) {
  const std::string& name = NameOf(fault.Where());
  switch (fault.Kind()) {
    case ado::FaultKind::kStopped:
    // These pass on the fault's own reason and, unlike the other stops, are not noted.
    case ado::FaultKind::kNone:
      reason = fault.Reason();
      return false;
    case ado::FaultKind::kFull:
      reason = "ejecución detenida: " + name + " está llena (" + Cause(fault) + ")";
      if (note_) note_(reason);
      return false;
    case ado::FaultKind::kLost:
      break;
  }
  const std::string lost = "se perdió la conexión con " + name + " (" + Tidy(fault.Reason()) + ")";
  // A stop requested by now wins over a reopen, and nothing is noted.
  if (StopRequested()) {
    reason = RunWatch::StopReason();
    return false;
  }
  if (reopened_ >= kMaxReopens || !fault.Where()) {
    reason = "ejecución detenida: " + lost + " otra vez; ya se reabrió " + std::to_string(reopened_) + " veces";
    if (note_) note_(reason);
    return false;
  }
  ado::Connection& c = *fault.Where();
  std::string why;
  bool ok = Reopen(c, why);
  // Held() is checked first, so a lock that is not held is not taken by the new session.
  if (ok && lock_ && lockTarget_ == &c && lock_->Held()) {
    // A session's lock ended with the session: the new one takes it again, if nobody
    // else took it meanwhile.
    std::string detail;
    try {
      // Wait 0: taken or unavailable lets the run go on, and kHeld means another run has it; a
      // fault raised while taking the lock also makes the reopen count as failed.
      switch (lock_->Acquire(c, 0, detail)) {
        case RunLock::Result::kTaken:
        case RunLock::Result::kUnavailable:
          break;
        case RunLock::Result::kHeld:
          ok = false;
          why = "otra ejecución tomó el bloqueo de ejecución del ZOT" + (detail.empty() ? "" : " (" + detail + ")");
          break;
        case RunLock::Result::kStopped:
          ok = false;
          why = RunWatch::StopReason();
          break;
      }
    } catch (const ado::ConnectionFault& again) {
      ok = false;
      why = Tidy(again.Reason());
    }
  }
  if (!ok) {
    reason = "ejecución detenida: " + lost + " y no se pudo reabrir en " + std::to_string(maxWait_) + " s: " + why;
    if (note_) note_(reason);
    return false;
  }
  // Counted only after a full recovery, so failed attempts do not use up kMaxReopens.
  ++reopened_;
  if (note_) note_(lost + "; se reabrió y se repiten las filas sin informar");
  return true;
}

}  // namespace vz
