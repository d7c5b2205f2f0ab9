// Progress of a run on stderr.
//
// Live (stderr is a terminal): one line per table, rewritten in place at most ten times a
// second: "clientes: 1234 de 2000 (61 %), 850 filas/s, quedan 0:01". The total comes from
// the counter given (a count query on the view), and without one the line shows the rows
// done and the rate. The line is finished with a line break when the table ends, and
// ClearLine() wipes it before any other line is printed (it is drawn again on the next row).
// Plain (no terminal): one line every 1,000 rows: "clientes: 1000 filas, 850 filas/s".
// Quiet: nothing.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/form1.h"

namespace vz::cli {

class Progress : public RunObserver {
 public:
  enum class Mode { kLive, kPlain, kQuiet };
  // The number of rows of a table's view, nullopt when it cannot be told.
  using Counter = std::function<std::optional<long>(const std::string& tabla)>;

  Progress(Mode mode, std::ostream& out, Counter counter);

  void OnTableStart(const std::string& tabla) override;
  void OnRow(const std::string& tabla, const std::string& codigo, const TransferResult& r) override;
  void OnTableEnd(const std::string& tabla) override;

  void ClearLine();

  // The live line's text, for the given state.
  static std::string LiveText(const std::string& tabla, long done, std::optional<long> total, double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();
  double Elapsed() const;

  Mode mode_;
  std::ostream& out_;
  Counter counter_;
  std::string tabla_;
  std::optional<long> total_;
  long done_ = 0;
  Clock::time_point started_{};
  Clock::time_point lastDraw_{};
  bool lineShown_ = false;
};

// The choice for this process: quiet when asked, live when stderr is a terminal.
Progress::Mode ProgressModeFor(bool quiet);

}  // namespace vz::cli
