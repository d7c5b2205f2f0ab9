#include "support/odbc_config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ado/connection.h"
#include "support/fixtures.h"

namespace vz::test {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool PgConfigured() {
  return !Env("VZ_PG_HOST").empty() && !Env("VZ_PG_PORT").empty() && !Env("VZ_PG_DATABASE").empty() &&
         !Env("VZ_PG_USER").empty();
}

}  // namespace

std::string OdbcDriverPath(const std::string& file) {
  std::string dir = Env("VZ_ODBC_DRIVER_DIR");
  if (dir.empty()) dir = "/usr/lib/x86_64-linux-gnu/odbc";
  const std::string path = dir + "/" + file;
  return std::filesystem::exists(path) ? path : "";
}

const std::string& UseOdbcConfig() {
  static TempDir* dir = nullptr;
  static std::string path;
  if (dir) return path;
  dir = new TempDir();  // lives as long as the process
  path = dir->Path();
  std::ofstream inst(path + "/odbcinst.ini");
  const struct {
    const char* name;
    const char* file;
  } drivers[] = {{"SQLite3", "libsqlite3odbc.so"}, {"PostgreSQL Unicode", "psqlodbcw.so"}, {"FreeTDS", "libtdsodbc.so"}};
  for (const auto& d : drivers) {
    const std::string lib = OdbcDriverPath(d.file);
    if (!lib.empty()) inst << "[" << d.name << "]\nDriver=" << lib << "\n\n";
  }
  inst.close();
  std::ofstream ini(path + "/odbc.ini");
  if (!OdbcDriverPath("libsqlite3odbc.so").empty()) ini << "[vzsqlite]\nDriver=SQLite3\n\n";
  if (PgConfigured() && !OdbcDriverPath("psqlodbcw.so").empty()) {
    ini << "[vzpg]\nDriver=PostgreSQL Unicode\nServername=" << Env("VZ_PG_HOST") << "\nPort=" << Env("VZ_PG_PORT")
        << "\nDatabase=" << Env("VZ_PG_DATABASE") << "\n\n";
  }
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
  return "PROVIDER=SQLOLEDB;Server=vzsqlite;Database =" + path + ";UId=;Pwd=;";
}

std::string PgPassword() { return Env("VZ_PG_PASSWORD"); }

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

}  // namespace vz::test
