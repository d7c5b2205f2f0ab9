/*
 * Builds a private ODBC configuration for each test process and the two ODBC engines of the
 * contract suite. UseOdbcConfig writes odbcinst.ini, listing only the driver libraries found on
 * disk, and odbc.ini with its data sources into a temporary folder, then points ODBCSYSINI and
 * ODBCINI there. The connection-string builders and both fixtures call it first. The SQLite engine
 * sets up and checks its file directly with the SQLite library, recovering the path from the
 * connection string's Database value. The PostgreSQL engine runs psql as a child process, creating
 * one database per test on the server described by VZ_PG_* and dropping it afterwards.
 */
#include "support/odbc_config.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ado/connection.h"
#include "support/fixtures.h"

namespace vz::test {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// No password is required here, so an unset or empty VZ_PG_PASSWORD still counts as configured.
bool PgConfigured() {
  return !Env("VZ_PG_HOST").empty() && !Env("VZ_PG_PORT").empty() && !Env("VZ_PG_DATABASE").empty() &&
         !Env("VZ_PG_USER").empty();
}

// Runs a program with arguments (no shell) and extra environment; returns its exit
// status and what it wrote to stdout and stderr.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string& out) {
  // One pipe takes both stdout and stderr, so `out` holds them interleaved in the order they were
  // written.
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    // putenv runs only in the child, so the test process's own environment stays unchanged.
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    // execvp searches PATH for argv[0]; if the program cannot be started, the child exits with
    // 127, which the parent reports like any other exit code.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  out.clear();
  char buf[4096];
  // Reads until EOF. EOF arrives only because the parent closed its copy of the write end first;
  // otherwise the read would block forever.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The program's exit code when it ended normally, and -1 when a signal ended it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DatabaseOf(const std::string& connectionString) {
  return ado::ConnectionValue(ado::ParseConnectionString(connectionString), "Database");
}

// psql on the test server as the test user, one "-c" per command; values come one per
// line, unaligned, NULL as "NULL".
int Psql(const std::string& database, const std::vector<std::string>& commands, std::string& out) {
  // -X skips the user's psqlrc, -A and -t print bare unaligned rows, ON_ERROR_STOP=1 makes a
  // failing command give a nonzero exit, and null=NULL prints nulls as the text NULL, which
  // queryOne expects.
  std::vector<std::string> args = {"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-P", "null=NULL",
                                   "-h", Env("VZ_PG_HOST"), "-p", Env("VZ_PG_PORT"), "-U", Env("VZ_PG_USER"),
                                   "-d", database};
  for (const std::string& c : commands) {
    args.push_back("-c");
    args.push_back(c);
  }
  // The password travels in the child's environment rather than in its arguments;
  // PGCONNECT_TIMEOUT stops an unreachable server from hanging the test for long.
  return RunProgram(args, {"PGPASSWORD=" + PgPassword(), "PGCONNECT_TIMEOUT=10"}, out);
}

}  // namespace

std::string OdbcDriverPath(const std::string& file) {
  std::string dir = Env("VZ_ODBC_DRIVER_DIR");
  if (dir.empty()) dir = "/usr/lib/x86_64-linux-gnu/odbc";
  const std::string path = dir + "/" + file;
  // "" when the file does not exist; every caller treats that as the driver not being installed.
  return std::filesystem::exists(path) ? path : "";
}

const std::string& UseOdbcConfig() {
  static TempDir dir;  // removed when the process ends
  static std::string path;
  // The function-local statics make the files be written once. Later calls return the same folder
  // without touching the environment again.
  if (!path.empty()) return path;
  path = dir.Path();
  // The SQLite driver loads the installer library for every connection and unloads it at
  // disconnect, orphaning the library's cache of ini files; held here, it stays loaded.
  ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_GLOBAL);
  std::ofstream inst(path + "/odbcinst.ini");
  const struct {
    const char* name;
    const char* file;
  } drivers[] = {{"SQLite3", "libsqlite3odbc.so"}, {"PostgreSQL Unicode", "psqlodbcw.so"}, {"FreeTDS", "libtdsodbc.so"}};
  for (const auto& d : drivers) {
    const std::string lib = OdbcDriverPath(d.file);
    // The driver manager unloads a driver when its last connection closes; the driver's
    // own cached settings would then show as leaks under the leak checker.
    if (!lib.empty()) inst << "[" << d.name << "]\nDriver=" << lib << "\nDontDLClose=1\n\n";
  }
  inst.close();
  std::ofstream ini(path + "/odbc.ini");
  // The "vzsqlite" source needs only its driver; "vzpg" also needs the VZ_PG_* server settings.
  if (!OdbcDriverPath("libsqlite3odbc.so").empty()) ini << "[vzsqlite]\nDriver=SQLite3\n\n";
  if (PgConfigured() && !OdbcDriverPath("psqlodbcw.so").empty()) {
    ini << "[vzpg]\nDriver=PostgreSQL Unicode\nServername=" << Env("VZ_PG_HOST") << "\nPort=" << Env("VZ_PG_PORT")
        << "\nDatabase=" << Env("VZ_PG_DATABASE") << "\n\n";
  }
  // Both files are closed, and so flushed, before the variables point at them.
  ini.close();
  ::setenv("ODBCSYSINI", path.c_str(), 1);
  ::setenv("ODBCINI", (path + "/odbc.ini").c_str(), 1);
  return path;
}

std::string SqliteOdbcConnString(const std::string& path, std::string* why) {
  UseOdbcConfig();
  if (OdbcDriverPath("libsqlite3odbc.so").empty()) {
    if (why) *why = "the SQLite ODBC driver (package libsqliteodbc) is not installed";
    return "";
  }
  // The file path goes in Database, where DatabaseOf later reads it back for runSql and queryOne.
  return "PROVIDER=SQLOLEDB;Server=vzsqlite;Database =" + path + ";UId=;Pwd=;";
}

std::string PgPassword() { return Env("VZ_PG_PASSWORD"); }

std::string PgDataSourceThrough(int port) {
  const std::string name = "vzpg" + std::to_string(port);
  // Each call appends a new section, even for a port that was already added.
  std::ofstream ini(UseOdbcConfig() + "/odbc.ini", std::ios::app);
  ini << "[" << name << "]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" << port
      << "\nDatabase=" << Env("VZ_PG_DATABASE") << "\n\n";
  return name;
}

std::string PgOdbcConnString(std::string* why) {
  UseOdbcConfig();
  if (!PgConfigured()) {
    if (why) *why = "no PostgreSQL test server: run eval \"$(scripts/pg-test-server.sh start)\" to set VZ_PG_*";
    return "";
  }
  if (OdbcDriverPath("psqlodbcw.so").empty()) {
    if (why) *why = "the PostgreSQL ODBC driver (package odbc-postgresql) is not installed";
    return "";
  }
  return "PROVIDER=SQLOLEDB;Server=vzpg;Database =" + Env("VZ_PG_DATABASE") + ";UId=" + Env("VZ_PG_USER") +
         ";Pwd=" + ado::QuoteConnectionValue(PgPassword()) + ";";
}

EngineFixture SqliteOdbcEngineFixture() {
  EngineFixture e;
  e.name = "SQLiteOdbc";
  e.createDatabase = [](const std::string& workDir) {
    const std::string path = workDir + "/contract.db";
    // An empty script still opens the file, which creates an empty database.
    RunSqlite(path, "");
    return SqliteOdbcConnString(path);
  };
  e.runSql = [](const std::string& cs, const std::string& sql) { RunSqlite(DatabaseOf(cs), sql); };
  e.queryOne = [](const std::string& cs, const std::string& sql) { return QueryOne(DatabaseOf(cs), sql); };
  e.unavailable = [] {
    std::string why;
    // Only the reason matters here, so a placeholder path is passed and the returned string is
    // discarded.
    SqliteOdbcConnString("x", &why);
    return why;
  };
  return e;
}

EngineFixture PostgresEngineFixture() {
  EngineFixture e;
  e.name = "PostgreSQL";
  e.createDatabase = [](const std::string&) -> std::string {
    static std::atomic<int> counter{0};
    // The process id and a per-process counter keep names apart across parallel test programs and
    // successive tests; for pid 4312, the third call gives "vzc_4312_3".
    const std::string name = "vzc_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    std::string out;
    // Runs in the configured database, because the new one does not exist yet. The name is dropped
    // first in case an earlier run with the same pid left it behind.
    if (Psql(Env("VZ_PG_DATABASE"), {"DROP DATABASE IF EXISTS " + name, "CREATE DATABASE " + name}, out) != 0) {
      ADD_FAILURE() << "psql could not create " << name << ": " << out;
      return "";
    }
    return "PROVIDER=SQLOLEDB;Server=vzpg;Database =" + name + ";UId=" + Env("VZ_PG_USER") +
           ";Pwd=" + ado::QuoteConnectionValue(PgPassword()) + ";";
  };
  e.runSql = [](const std::string& cs, const std::string& sql) {
    std::string out;
    ASSERT_EQ(Psql(DatabaseOf(cs), {sql}, out), 0) << out << "\nin: " << sql;
  };
  e.queryOne = [](const std::string& cs, const std::string& sql) -> std::string {
    std::string out;
    if (Psql(DatabaseOf(cs), {sql}, out) != 0) {
      ADD_FAILURE() << out << "\nin: " << sql;
      // "<error>" stays distinct from "<no row>" and from any real value.
      return "<error>";
    }
    if (out.empty()) return "<no row>";
    if (out.back() == '\n') out.pop_back();
    // Output "42\n" becomes "42"; only the first line, which is the first row, is kept.
    return out.substr(0, out.find('\n'));
  };
  e.dropDatabase = [](const std::string& cs) {
    std::string out;
    // WITH (FORCE) ends sessions still connected to the database so the drop is not refused; a
    // failure is ignored.
    Psql(Env("VZ_PG_DATABASE"), {"DROP DATABASE IF EXISTS " + DatabaseOf(cs) + " WITH (FORCE)"}, out);
  };
  e.unavailable = [] {
    std::string why;
    PgOdbcConnString(&why);
    return why;
  };
  // PostgreSQL has no BIT-as-Boolean, DATETIME or MONEY types matching the defaults, so these
  // replace them.
  e.types.boolean = "BOOLEAN";
  e.types.dateTime = "TIMESTAMP";
  e.types.money = "NUMERIC(19,4)";
  return e;
}

}  // namespace vz::test
