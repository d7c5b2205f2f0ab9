// How long an unattended run may spend waiting on locked or slow data.
//
// Every row's outcome passes through OnRow(). A row during which a watched connection
// reported a time-out (a lock wait, or a statement that ran out of time) counts: after
// the first such row every watched connection waits at most `shortWait` seconds per
// statement for the rest of the run; after `limit` such rows one after the other the
// budget is spent and `stop` is called with the reason, once (the run then stops after
// the row in hand and reports the rows left as not tried). A row without a time-out
// starts the count again. A target locked for good thus ends a run after about
// maxWait + (limit - 1) * shortWait seconds of waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/ado/connection.h"

namespace vz {

class RunBudget : public RunObserver {
 public:
  struct Watched {
    ado::Connection* connection;
    std::string name;  // for the reason: "la base del ZOT"
  };
  using Stop = std::function<void(const std::string& reason)>;

  RunBudget(std::vector<Watched> watched, int shortWait, int limit, Stop stop);

  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override;

  bool Spent() const { return spent_; }
  // Rows with a time-out, in the whole run.
  long RowsTimedOut() const { return rowsTimedOut_; }

 private:
  struct Seen {
    Watched watched;
    int64_t timeouts = 0;
  };
  std::vector<Seen> seen_;
  int shortWait_;
  int limit_;
  Stop stop_;
  int consecutive_ = 0;
  long rowsTimedOut_ = 0;
  bool shortened_ = false;
  bool spent_ = false;
};

}  // namespace vz
