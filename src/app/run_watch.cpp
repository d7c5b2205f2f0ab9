/*
 * Runs the watchdog loop on a thread of its own, with one Seen record per watched connection,
 * indexed like watched_. Each call in hand moves through give-up, sever and last resort, each step
 * only after the one before succeeded and its wait has passed. A new call id, or no call at all,
 * resets the record. The thread starts in the constructor and only quit_ is written from another
 * thread; Stop() sets it and joins.
 */
#include "app/run_watch.h"

#include <algorithm>

#include "platform/basic/stop_request.h"

namespace vz {
namespace {

using Clock = std::chrono::steady_clock;

// What the watchdog did about one connection's call in hand.
struct Seen {
  uint64_t id = 0;
  bool givenUp = false;
  bool severed = false;
  Clock::time_point at;  // when it was given up, then when it was severed
  ado::FaultKind kind = ado::FaultKind::kNone;
  std::string reason;
};

}  // namespace

std::string RunWatch::StopReason() {
  const std::string signal = StopSignalName();
  return signal.empty() ? "ejecución interrumpida" : "ejecución interrumpida (" + signal + ")";
}

RunWatch::RunWatch(std::vector<Watched> watched, Times times, LastResort lastResort)
    : watched_(std::move(watched)), times_(times), lastResort_(std::move(lastResort)) {
  thread_ = std::thread([this] { Loop(); });
}

RunWatch::~RunWatch() { Stop(); }

void RunWatch::Stop() {
  quit_.store(true);
  if (thread_.joinable()) thread_.join();
}

void RunWatch::Loop() {
  std::vector<Seen> seen(watched_.size());
  while (!quit_.load()) {
    const bool stop = WaitForStopRequest(times_.tick);
    if (quit_.load()) break;
    // A stop leaves the flag set: after it, the tick paces the loop.
    if (stop) std::this_thread::sleep_for(std::min(times_.tick, std::chrono::milliseconds(50)));
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < watched_.size(); ++i) {
      ado::Connection& c = *watched_[i].connection;
      Seen& s = seen[i];
      const std::optional<ado::Connection::CallInHand> call = c.CallNow();
      if (!call) {
        s = Seen{};
        continue;
      }
      if (call->id != s.id) {
        s = Seen{};
        s.id = call->id;
      }
      if (!s.givenUp) {
        const auto inHand = now - call->since;
        // A negative limit counts as zero, and a limit of 0 skips the time-out check, leaving only
        // the stop case.
        const auto limit = std::chrono::seconds(std::max(call->limitSeconds, 0));
        // The stop case is tested first, so a slow call during a stop is given up as kStopped, not
        // kLost.
        if (stop && inHand >= times_.stopCancelAfter) {
          s.kind = ado::FaultKind::kStopped;
          s.reason = StopReason();
        } else if (call->limitSeconds > 0 && inHand >= limit + times_.grace) {
          s.kind = ado::FaultKind::kLost;
          s.reason = watched_[i].name + " no respondió en " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(inHand).count()) + " s";
        } else {
          continue;
        }
        // When GiveUpCall returns false nothing is recorded, and the same check runs again on the
        // next tick.
        if (c.GiveUpCall(call->id, s.kind, s.reason, false)) {
          s.givenUp = true;
          s.at = now;
        }
        continue;
      }
      if (!s.severed) {
        const auto wait = s.kind == ado::FaultKind::kStopped ? times_.severAfterStop : times_.severAfter;
        if (now - s.at >= wait && c.GiveUpCall(call->id, s.kind, s.reason, true)) {
          s.severed = true;
          s.at = now;
        }
        continue;
      }
      // Measured from the sever, since at is reset when the link is cut.
      if (now - s.at >= times_.lastResortAfter && lastResort_) {
        lastResort_(s.reason + "; la llamada en curso no terminó ni al cancelarla ni al cortar la conexión");
        lastResort_ = nullptr;  // it ends the process; should it return, it is not called again
      }
    }
  }
}

}  // namespace vz
