/*
 * Turns a RunOutcome into the summary JSON and writes it. RunOutcome is filled during the run:
 * Take copies the table counts with their shared-code lists cut to kListed entries, and End stamps
 * the reason, exit code, message and times. SummaryJsonText builds an ordered_json object, so keys
 * keep the order they are written in, and adds per-table and total counts. The file holds only
 * null or absent parts for files not asked for. WriteSummaryJson replaces the file through
 * ReplaceFile, with the ".tmp" path beside it.
 */
#include "summary_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "platform/basic/file_replace.h"
#include "platform/basic/os.h"

#ifndef VZ_VERSION
// A build that does not define VZ_VERSION reports "0".
#define VZ_VERSION "0"
#endif

namespace vz::cli {
namespace {

using Json = nlohmann::ordered_json;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as months 11 and 12 of the year before, so a leap day falls at the
  // end of a counted year.
  y -= m <= 2;
  // Rounds toward minus infinity for negative years, so every era is a whole 400-year cycle.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of a year that starts on 1 March: 1 March gives (0 + 2) / 5 + 1 - 1 = 0, and 1 January
  // gives (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 134685 + 92 - 3 + 306 = 135080,
  // and 4 * 146097 + 135080 = 719468, so the result is day 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Empty text becomes null in the JSON, not "".
Json TextOrNull(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

Json FileJson(const RunFile& f) {
  // A file not asked for is null instead of an object.
  if (f.path.empty()) return nullptr;
  Json j;
  j["path"] = f.path;
  j["written"] = f.written;
  j["error"] = TextOrNull(f.error);
  return j;
}

// Seconds with at most three decimals.
double Rounded(double s) { return std::round(s * 1000.0) / 1000.0; }

// Used for each table and for the totals, so both carry the same keys in the same order.
void PutCounts(Json& j, const TableCounts& t) {
  j["read"] = t.leidos;
  j["new"] = t.nuevos;
  j["updated"] = t.actualizados;
  j["unchanged"] = t.sinCambios;
  j["not_found"] = t.noEncontrados;
  j["failed"] = t.fallidos;
  j["not_tried"] = t.noIntentados;
}

}  // namespace

const char* EndReasonText(EndReason reason) {
  switch (reason) {
    case EndReason::kRunning: return "running";
    case EndReason::kCompleted: return "completed";
    case EndReason::kStopped: return "stopped";
    case EndReason::kCutShort: return "cut_short";
    case EndReason::kBrokeOff: return "broke_off";
    case EndReason::kFault: return "fault";
    case EndReason::kLockHeld: return "lock_held";
    case EndReason::kTargetUnavailable: return "target_unavailable";
    case EndReason::kStartupFailed: return "startup_failed";
    case EndReason::kError: break;
  }
  // kError and any value outside the enumeration both give "error".
  return "error";
}

void RunOutcome::Take(const std::vector<TableCounts>& counts) {
  tables.clear();
  for (const TableCounts& c : counts) {
    Table t;
    t.counts = c;
    // The copy drops its shared codes; they are kept only in the truncated list below.
    t.counts.compartidos.clear();
    t.sharedCount = c.compartidos.size();
    // For a table with 250 shared target codes, sharedCount is 250 and only the first 100 are
    // listed.
    for (std::size_t i = 0; i < c.compartidos.size() && i < kListed; ++i) {
      const CodigoCompartido& shared = c.compartidos[i];
      SharedCode s;
      s.target = shared.codigoDestino;
      s.sourceCount = shared.codigos.size();
      // Each list of source codes is cut the same way, with sourceCount keeping the full number.
      s.sources.assign(shared.codigos.begin(), shared.codigos.begin() + static_cast<std::ptrdiff_t>(std::min(kListed, shared.codigos.size())));
      t.shared.push_back(std::move(s));
    }
    tables.push_back(std::move(t));
  }
}

void RunOutcome::End(EndReason why, int code, const std::string& text) {
  reason = why;
  exitCode = code;
  message = text;
  endedAt = std::chrono::system_clock::now();
  // The duration uses the steady clock, so a change of the wall clock during the run cannot skew
  // it; endedAt uses the system clock for display.
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedSteady).count();
}

std::string IsoLocalTime(std::chrono::system_clock::time_point t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  // The offset is computed from the local calendar fields rather than read from the platform.
  const std::tm local = os::LocalTime(secs);
  // The offset is what the local calendar time is ahead of the instant itself.
  const long long localSecs = DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                            static_cast<unsigned>(local.tm_mday)) * 86400LL +
                              local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  // Local 02:30 when UTC is 05:30 gives -10800 s, that is -180 minutes.
  const long long offsetMin = (localSecs - static_cast<long long>(secs)) / 60;
  // The sign is printed separately, and the absolute value is split into hours and minutes: 180
  // gives "-03:00".
  const long long a = std::llabs(offsetMin);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offsetMin < 0 ? '-' : '+', a / 60,
                     a % 60);
}

std::string SummaryJsonText(const RunOutcome& o) {
  Json j;
  j["program"] = "velk2zot-batch";
  j["version"] = VZ_VERSION;
  j["host"] = os::HostName();
  j["pid"] = os::ProcessId();
  j["started_at"] = IsoLocalTime(o.startedAt);
  // Still null while the run has not ended.
  j["ended_at"] = o.endedAt ? Json(IsoLocalTime(*o.endedAt)) : Json(nullptr);
  j["seconds"] = Rounded(o.seconds);
  j["exit_code"] = o.exitCode ? Json(*o.exitCode) : Json(nullptr);
  j["end_reason"] = EndReasonText(o.reason);
  j["message"] = TextOrNull(o.message);
  j["signal"] = TextOrNull(o.signal);
  j["lock_holder"] = TextOrNull(o.lockHolder);
  j["dry_run"] = o.dryRun;
  j["batch_size"] = o.batchSize;
  Json tables = Json::array();
  // The totals are summed while the tables are written, so they always match the listed tables.
  TableCounts total;
  for (const RunOutcome::Table& t : o.tables) {
    Json tj;
    tj["table"] = t.counts.tabla;
    PutCounts(tj, t.counts);
    tj["seconds"] = Rounded(t.counts.segundos);
    Json shared = Json::array();
    for (const RunOutcome::SharedCode& s : t.shared) {
      Json sj;
      sj["target_code"] = s.target;
      sj["source_codes"] = s.sources;
      sj["source_codes_count"] = s.sourceCount;
      shared.push_back(std::move(sj));
    }
    tj["shared_target_codes"] = std::move(shared);
    tj["shared_target_codes_count"] = t.sharedCount;
    tables.push_back(std::move(tj));
    total.leidos += t.counts.leidos;
    total.nuevos += t.counts.nuevos;
    total.actualizados += t.counts.actualizados;
    total.sinCambios += t.counts.sinCambios;
    total.noEncontrados += t.counts.noEncontrados;
    total.fallidos += t.counts.fallidos;
    total.noIntentados += t.counts.noIntentados;
  }
  j["tables"] = std::move(tables);
  Json totals;
  PutCounts(totals, total);
  j["totals"] = std::move(totals);
  j["report"] = FileJson(o.report);
  j["changes"] = FileJson(o.changes);
  // The per-table orphan counts are attached only when the orphans file was asked for.
  Json orphans = FileJson(o.orphans);
  if (!orphans.is_null()) {
    Json counts = Json::array();
    for (const OrphanCount& c : o.orphanCounts) {
      Json cj;
      cj["table"] = c.tabla;
      cj["records"] = c.registros;
      cj["orphans"] = c.huerfanos;
      counts.push_back(std::move(cj));
    }
    orphans["tables"] = std::move(counts);
  }
  j["orphans"] = std::move(orphans);
  // Texts from databases and files may hold bytes that are not UTF-8: they are replaced,
  // never a reason to lose the summary.
  return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WriteSummaryJson(const std::string& path, const RunOutcome& outcome, std::string& error) {
  const std::string text = SummaryJsonText(outcome);
  // ReplaceFile returns a failure, with its step and reason, only when the replacement did not
  // happen.
  if (const auto failure = ReplaceFile(path, text, path + ".tmp")) {
    error = "no se pudo escribir el resumen JSON \"" + path + "\" (" + failure->step + "): " + failure->reason;
    return false;
  }
  return true;
}

}  // namespace vz::cli
