/*
 * Shows a run's progress on an output stream as a RunObserver, in the mode ProgressModeFor picks.
 * OnTableStart resets the row count and clock, and in live mode asks the counter for the table's
 * total and draws the line. Each OnRow counts one row, then redraws the live line or prints a
 * plain line every 1,000 rows. OnTableEnd finishes the live line with a line break, and ClearLine
 * wipes a shown line so other output can be printed.
 */
#include "progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "platform/basic/os.h"

namespace vz::cli {

Progress::Mode ProgressModeFor(bool quiet) {
  if (quiet) return Progress::Mode::kQuiet;
  return os::StderrIsTerminal() ? Progress::Mode::kLive : Progress::Mode::kPlain;
}

Progress::Progress(Mode mode, std::ostream& out, Counter counter)
    : mode_(mode), out_(out), counter_(std::move(counter)) {}

double Progress::Elapsed() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }

std::string Progress::LiveText(const std::string& tabla, long done, std::optional<long> total, double seconds) {
  // With no time elapsed yet the rate is zero, so there is no division by zero.
  const double rate = seconds > 0 ? done / seconds : 0;
  std::string text = tabla + ": " + std::to_string(done);
  if (total && *total > 0) {
    // Integer percentage: 1234 done of 2000 gives 123400 / 2000 = 61.
    text += fmt::format(" de {} ({} %)", *total, done * 100 / *total);
  }
  text += fmt::format(", {:.0f} filas/s", rate);
  // Time left only when the total is known, rows are moving and the total is not already passed.
  // With 2000 total, 1234 done and 850 rows/s, 766 / 850 rounds to 1 second, shown as "0:01".
  if (total && rate > 0 && *total >= done) {
    const long left = std::lround((*total - done) / rate);
    text += fmt::format(", quedan {}:{:02d}", left / 60, left % 60);
  }
  return text;
}

void Progress::OnTableStart(const std::string& tabla) {
  tabla_ = tabla;
  done_ = 0;
  total_.reset();
  started_ = Clock::now();
  if (mode_ != Mode::kLive) return;
  // The count is asked for only in live mode, so plain and quiet runs never run the counter.
  if (counter_) total_ = counter_(tabla);
  Draw();
}

void Progress::OnRow(const std::string&, const std::string&, const TransferResult&) {
  ++done_;
  switch (mode_) {
    case Mode::kLive:
      // The first row after the line was finished or cleared draws at once; otherwise redraws are
      // at least 100 ms apart.
      if (!lineShown_ || Clock::now() - lastDraw_ >= std::chrono::milliseconds(100)) Draw();
      break;
    case Mode::kPlain:
      if (done_ % 1000 == 0) {
        out_ << fmt::format("{}: {} filas, {:.0f} filas/s", tabla_, done_, done_ / std::max(Elapsed(), 1e-9)) << std::endl;
      }
      break;
    case Mode::kQuiet: break;
  }
}

void Progress::OnTableEnd(const std::string&) {
  if (mode_ != Mode::kLive) return;
  Draw();
  out_ << '\n' << std::flush;
  lineShown_ = false;
}

void Progress::Draw() {
  // Carriage return, then the terminal's erase-to-end-of-line sequence, so a shorter text leaves
  // nothing of the longer one behind.
  out_ << "\r\033[K" << LiveText(tabla_, done_, total_, Elapsed()) << std::flush;
  lineShown_ = true;
  lastDraw_ = Clock::now();
}

void Progress::ClearLine() {
  if (!lineShown_) return;
  out_ << "\r\033[K" << std::flush;
  lineShown_ = false;
}

}  // namespace vz::cli
