/*
 * Watches each connection's time-out counter between rows. The constructor stores the starting
 * counts, and each OnRow compares them with the current ones to see whether any connection timed
 * out during that row.
 */
#include "app/run_budget.h"

namespace vz {

RunBudget::RunBudget(std::vector<Watched> watched, int shortWait, int limit, Stop stop)
    : shortWait_(shortWait), limit_(limit), stop_(std::move(stop)) {
  for (Watched& w : watched) {
    const int64_t timeouts = w.connection->TimeoutCount();
    seen_.push_back({std::move(w), timeouts});
  }
}

void RunBudget::OnRow(const std::string&, const std::string&, const TransferResult&) {
  const Watched* late = nullptr;
  for (Seen& s : seen_) {
    const int64_t now = s.watched.connection->TimeoutCount();
    // Every count is refreshed, so each time-out is counted once. Only the first late connection
    // is named in the reason.
    if (now != s.timeouts && !late) late = &s.watched;
    s.timeouts = now;
  }
  if (!late) {
    consecutive_ = 0;
    return;
  }
  ++rowsTimedOut_;
  ++consecutive_;
  if (!shortened_) {
    shortened_ = true;
    for (Seen& s : seen_) {
      ado::Connection& c = *s.watched.connection;
      // Only lowers the wait, when it is unlimited or longer than shortWait. A shorter wait is
      // left as it is.
      if (c.CommandTimeout() <= 0 || c.CommandTimeout() > shortWait_) c.SetCommandTimeout(shortWait_);
    }
  }
  // spent_ makes the stop call happen once, even though consecutive_ keeps growing.
  if (consecutive_ >= limit_ && !spent_) {
    spent_ = true;
    if (stop_) {
      stop_("ejecución detenida: " + late->name + " no respondió a tiempo en " + std::to_string(consecutive_) +
            " filas seguidas (bloqueo o espera agotada)");
    }
  }
}

}  // namespace vz
