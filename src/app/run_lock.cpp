/*
 * Takes and gives back a lock that lets only one run work on a target database at a time.
 * Acquire() calls TryOnce() until the lock is taken, refused or the wait runs out. TryOnce() picks
 * a way of locking from the connection's dialect and records it in kind_, which Release() reads to
 * undo that same way through target_. The helpers build the holder text shown to a second run from
 * a lock file's note, a PostgreSQL session name or the server's session views.
 */
#include "app/run_lock.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/ado/dialect.h"
#include "platform/ado/recordset.h"
#include "platform/basic/os.h"
#include "platform/basic/process.h"
#include "platform/basic/stop_request.h"
#include "platform/basic/text.h"
#include "utility/velk_equipo.h"

namespace vz {
namespace {

// Single quotes are doubled for an SQL literal: O'Neil becomes 'O''Neil'.
std::string Quoted(const std::string& s) { return "'" + text::ReplaceExact(s, "'", "''") + "'"; }

// The first row of a query as texts ("" for a Null); empty when there is no row.
std::vector<std::string> FirstRow(ado::Connection& c, const std::string& sql) {
  std::vector<std::string> out;
  std::unique_ptr<ado::Recordset> rs = c.Execute(sql);
  if (!rs || rs->Eof()) return out;
  for (int i = 0; i < rs->FieldCount(); ++i) {
    const Variant v = rs->Fields(i).Value();
    // Values are trimmed, so a padded CHAR column from the server compares equal to plain text
    // such as "1".
    out.push_back(v.IsNull() || v.IsEmpty() ? std::string() : text::Trim(v.ToText()));
  }
  return out;
}

// "equipo H, proceso P, desde T" from the parts the engine gave.
std::string HolderText(const std::string& host, const std::string& pid, const std::string& since,
                       const std::string& program) {
  std::string out;
  // An empty part is left out with its label: host "PC1", pid "" and since "10:00" give "equipo
  // PC1, desde 10:00".
  auto add = [&out](const std::string& label, const std::string& value) {
    if (value.empty()) return;
    if (!out.empty()) out += ", ";
    out += label + value;
  };
  add("equipo ", host);
  add("proceso ", pid);
  add("desde ", since);
  add("programa ", program);
  return out;
}

// Splits on each single space. Two spaces in a row give an empty word, "a  b" gives "a", "", "b",
// and a trailing space adds no word.
std::vector<std::string> Words(const std::string& identity) {
  std::vector<std::string> p;
  std::size_t at = 0;
  while (at < identity.size()) {
    const std::size_t sp = identity.find(' ', at);
    p.push_back(identity.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
    if (sp == std::string::npos) break;
    at = sp + 1;
  }
  return p;
}

// This computer's name as an identity holds it (blanks become "_").
std::string HostWord() {
  std::string host = SharedVelkEquipo().NombreEquipo();
  for (char& c : host) {
    // The blank is replaced so the host name stays one word when Words() splits an identity.
    if (c == ' ') c = '_';
  }
  return host;
}

// The note of a file lock, or a PostgreSQL session name: "velk2zot <host> <pid> <start>".
std::string HolderFromIdentity(const std::string& identity) {
  const std::vector<std::string> parts = Words(identity);
  // Words from the fourth on are joined back with spaces, so a start time that holds a space stays
  // whole.
  if (parts.size() >= 4 && parts[0] == "velk2zot") {
    std::string since = parts[3];
    for (std::size_t i = 4; i < parts.size(); ++i) since += " " + parts[i];
    return HolderText(parts[1], parts[2], since, "");
  }
  return identity;
}

// The holder a lock file's note names, when that process may still hold the lock: a
// note of this computer whose process has ended is an earlier run's (killed before it
// could clear it), and names nobody.
std::string CurrentHolder(const std::string& note) {
  const std::vector<std::string> parts = Words(note);
  // Only a note from this computer can be checked. The pid must parse to its end before a dead
  // process makes the note name nobody.
  if (parts.size() >= 4 && parts[0] == "velk2zot" && parts[1] == HostWord()) {
    char* end = nullptr;
    const long pid = std::strtol(parts[2].c_str(), &end, 10);
    if (end != nullptr && *end == '\0' && !os::ProcessAlive(pid)) return "";
  }
  return HolderFromIdentity(note);
}

std::string RealPath(const std::string& path) {
  // canonical() needs the file to exist, and any error it reports gives "", which TryOnce treats
  // as an unknown database file.
  if (!FileExists(path)) return "";
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  return ec ? std::string() : real.string();
}

}  // namespace

std::string RunLock::Identity() {
  // Built once per process, so every lock taken and every note written by this process carry the
  // same host, pid and start time.
  static const std::string identity =
      HostWord() + " " + std::to_string(os::ProcessId()) + " " + ado::IsoDateText(Now());
  return identity;
}

RunLock::~RunLock() { Release(); }

void RunLock::Release() {
  // kind_ is cleared before the release is sent, so a release that throws still leaves Held()
  // false and a second Release() does nothing.
  const Kind kind = kind_;
  kind_ = Kind::kNone;
  try {
    switch (kind) {
      case Kind::kNone: return;
      case Kind::kFile: file_.Unlock(); return;
      case Kind::kPostgres:
        target_->Execute("SELECT pg_advisory_unlock(" + std::to_string(kPostgresKey) + ")");
        return;
      case Kind::kSqlServer:
        target_->Execute(std::string("EXEC sp_releaseapplock @Resource = N'") + kSqlServerResource +
                         "', @LockOwner = 'Session'");
        return;
      case Kind::kOracle:
        target_->Execute("SELECT DBMS_LOCK.RELEASE(" + std::to_string(kOracleLockId) + ") FROM DUAL");
        return;
    }
  } catch (const Error&) {
    // The lock ends with the session in any case.
  }
}

RunLock::Result RunLock::Acquire(ado::Connection& target, int waitSeconds, std::string& detail) {
  // Any lock already held is given back first, and target_ is set before trying, because Release()
  // sends a server lock's release through it.
  Release();
  target_ = &target;
  // A negative wait counts as 0: the deadline is then now, and the first kHeld is returned at
  // once.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds < 0 ? 0 : waitSeconds);
  while (true) {
    const Result r = TryOnce(target, detail);
    if (r != Result::kHeld) return r;
    if (std::chrono::steady_clock::now() >= until) return r;
    // Stop is checked before and after the 200 ms sleep, so a stop asked during the sleep ends the
    // wait without another try.
    if (StopRequested()) return Result::kStopped;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (StopRequested()) return Result::kStopped;
  }
}

RunLock::Result RunLock::TryOnce(ado::Connection& target, std::string& detail) {
  detail.clear();
  // The "velk2zot " prefix is what HolderFromIdentity and CurrentHolder look for in another run's
  // note or session name.
  const std::string me = "velk2zot " + Identity();
  try {
    switch (target.SqlDialect()) {
      case ado::Dialect::SQLite: {
        // The file itself, however the path to it is spelled (a link to it, "..").
        const std::string file = RealPath(target.CatalogName());
        if (file.empty()) {
          detail = "no se sabe en qué archivo está la base SQLite";
          return Result::kUnavailable;
        }
        std::string note;
        // The lock file beside the database is tried first, carrying this run's note. When another
        // process holds it, `note` comes back holding that process's note.
        const FileLock::Result own = file_.TryLock(file + kLockSuffix, FileLock::File::kOwn, me, note, file);
        if (own == FileLock::Result::kTaken) {
          kind_ = Kind::kFile;
          return Result::kTaken;
        }
        if (own == FileLock::Result::kHeld) {
          detail = CurrentHolder(note);
          return Result::kHeld;
        }
        // No usable lock file (a folder this process may not write, or a file there that
        // is not for the database's writers alone): the database file itself, opened for
        // writing.
        const std::string why = note;
        switch (file_.TryLock(file, FileLock::File::kForeign, "", note)) {
          case FileLock::Result::kTaken:
            kind_ = Kind::kFile;
            detail = "el bloqueo se toma sobre la base misma, sin nota de quién lo tiene: " + why;
            return Result::kTaken;
          // The database file carries no note, so the holder stays untold.
          case FileLock::Result::kHeld: return Result::kHeld;
          case FileLock::Result::kFailed:
            detail = "no se pudo usar el archivo de bloqueo junto a \"" + file + "\" (" + why + ") ni la base misma (" +
                     note + ")";
            return Result::kUnavailable;
        }
        return Result::kUnavailable;
      }
      case ado::Dialect::PostgreSQL: {
        // application_name holds at most 63 plain characters.
        std::string name = me.substr(0, 63);
        for (char& c : name) {
          // Bytes from 0x80 up, which are parts of non-ASCII characters, become '?', so the 63
          // bytes kept are also 63 characters.
          if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
        target.Execute("SET application_name = " + Quoted(name));
        const std::vector<std::string> got =
            FirstRow(target, "SELECT CASE WHEN pg_try_advisory_lock(" + std::to_string(kPostgresKey) +
                                 ") THEN 1 ELSE 0 END");
        if (!got.empty() && got[0] == "1") {
          kind_ = Kind::kPostgres;
          return Result::kTaken;
        }
        // pg_locks shows a 64-bit advisory key as its high 32 bits in classid and its low 32 bits
        // in objid, with objsubid 1.
        const uint64_t key = static_cast<uint64_t>(kPostgresKey);
        try {
          const std::vector<std::string> who = FirstRow(
              target,
              "SELECT a.application_name, CAST(a.pid AS VARCHAR(20)), CAST(a.client_addr AS VARCHAR(64)), "
              "TO_CHAR(a.backend_start, 'YYYY-MM-DD HH24:MI:SS') FROM pg_locks l JOIN pg_stat_activity a ON a.pid = "
              "l.pid WHERE l.locktype = 'advisory' AND l.granted AND l.database = (SELECT oid FROM pg_database WHERE "
              "datname = current_database()) AND l.classid = " +
                  std::to_string(key >> 32) + " AND l.objid = " + std::to_string(key & 0xFFFFFFFFu) +
                  " AND l.objsubid = 1");
          if (who.size() >= 4) {
            // A session another run of this program named is read as its identity. Any other
            // session is told by its address, its start time and its own name.
            detail = text::Left(who[0], 9) == "velk2zot " ? HolderFromIdentity(who[0])
                                                          : HolderText(who[2], "", who[3], who[0]);
            // When every part was empty, the server's session number is still given.
            if (detail.empty()) detail = "sesión " + who[1] + " del servidor";
          }
        } catch (const Error&) {
          // Who holds it stays untold.
        }
        return Result::kHeld;
      }
      case ado::Dialect::SqlServer: {
        const std::vector<std::string> got = FirstRow(
            target, std::string("DECLARE @r INT; EXEC @r = sp_getapplock @Resource = N'") + kSqlServerResource +
                        "', @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0; SELECT @r");
        // sp_getapplock returns 0 or 1 when it grants the lock and a negative number otherwise.
        // Only -1, a timeout, means another session holds it; any other code is a refusal.
        if (!got.empty() && !got[0].empty() && got[0][0] != '-') {
          kind_ = Kind::kSqlServer;
          return Result::kTaken;
        }
        if (got.empty() || got[0] != "-1") {
          detail = "sp_getapplock devolvió " + (got.empty() ? std::string("nada") : got[0]);
          return Result::kUnavailable;
        }
        try {
          const std::vector<std::string> who = FirstRow(
              target, std::string("SELECT TOP 1 s.host_name, CAST(s.host_process_id AS VARCHAR(20)), "
                                  "CONVERT(VARCHAR(19), s.login_time, 120), s.program_name FROM sys.dm_tran_locks l "
                                  "JOIN sys.dm_exec_sessions s ON s.session_id = l.request_session_id WHERE "
                                  "l.resource_type = 'APPLICATION' AND l.request_status = 'GRANT' AND "
                                  "l.resource_database_id = DB_ID() AND CHARINDEX(N'[") +
                          kSqlServerResource + "]', l.resource_description) > 0");
          if (who.size() >= 4) detail = HolderText(who[0], who[1], who[2], who[3]);
        } catch (const Error&) {
        }
        return Result::kHeld;
      }
      case ado::Dialect::Oracle: {
        const std::vector<std::string> got =
            FirstRow(target, "SELECT DBMS_LOCK.REQUEST(" + std::to_string(kOracleLockId) + ", 6, 0) FROM DUAL");
        // DBMS_LOCK.REQUEST returns 0 when it grants the lock, 4 when this session already holds
        // it and 1 on timeout. Any other code is a refusal.
        if (!got.empty() && (got[0] == "0" || got[0] == "4")) {
          kind_ = Kind::kOracle;
          return Result::kTaken;
        }
        if (got.empty() || got[0] != "1") {
          detail = "DBMS_LOCK.REQUEST devolvió " + (got.empty() ? std::string("nada") : got[0]);
          return Result::kUnavailable;
        }
        try {
          const std::vector<std::string> who = FirstRow(
              target, "SELECT s.machine, s.process, TO_CHAR(s.logon_time, 'YYYY-MM-DD HH24:MI:SS'), s.program FROM "
                      "v$lock l JOIN v$session s ON s.sid = l.sid WHERE l.type = 'UL' AND l.id1 = " +
                          std::to_string(kOracleLockId));
          if (who.size() >= 4) detail = HolderText(who[0], who[1], who[2], who[3]);
        } catch (const Error&) {
        }
        return Result::kHeld;
      }
      case ado::Dialect::Other:
        break;
    }
  } catch (const Error& e) {
    // An engine error from any statement above, including setting application_name, gives
    // kUnavailable with the error's number and text.
    detail = "Error " + std::to_string(e.Number()) + ": " + e.Description();
    return Result::kUnavailable;
  }
  // Reached only by an engine outside the four above.
  detail = "el motor " + target.GetEngine().DbmsName() + " no ofrece un bloqueo de sesión";
  return Result::kUnavailable;
}

}  // namespace vz
