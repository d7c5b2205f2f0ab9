/*
 * Turns an ADO-style connection string, plus a caller's user and password, into an OdbcPlan. The
 * plan holds the ODBC string, the password, the catalog and the login timeout. PlanOdbcConnection
 * takes one of three paths: an ODBC string passed through, an Oracle provider, or anything else
 * treated as SQL Server style. Data from ListOdbcInstalled decides whether a name is used as a DSN
 * or a driver is picked, with environment overrides read through `getenv`. OdbcStringBuilder
 * quotes values, and AddExtras translates, drops or passes on the remaining items.
 */
#include "platform/ado/odbc_connection_string.h"

#include "platform/ado/odbc_api.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/ado/connection.h"
#include "platform/ado/odbc_diagnostics.h"
#include "platform/ado/odbc_handles.h"
#include "platform/ado/odbc_text.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"
#include "platform/basic/variant.h"

namespace vz::ado {
namespace {

using namespace odbc;

// One key and its value, in the order they appear in the string.
struct Item {
  std::string key;
  std::string value;
};

// Splits an ODBC connection string, honouring {...} values.
std::vector<Item> ParseOdbcItems(const std::string& s) {
  std::vector<Item> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t eq = s.find('=', i);
    const std::size_t semi = s.find(';', i);
    // A segment with no '=' before the next ';' is skipped; "foo;A=1" yields only A.
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      i = semi == std::string::npos ? s.size() : semi + 1;
      continue;
    }
    Item item;
    item.key = text::Trim(s.substr(i, eq - i));
    std::size_t j = eq + 1;
    while (j < s.size() && s[j] == ' ') ++j;
    // A braced value ends at a single '}', while "}}" stands for one '}': "PWD={a}}b};" gives a}b.
    // Text after the closing brace up to the next ';' is dropped.
    if (j < s.size() && s[j] == '{') {
      ++j;
      while (j < s.size()) {
        if (s[j] == '}') {
          if (j + 1 < s.size() && s[j + 1] == '}') {
            item.value += '}';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        item.value += s[j++];
      }
      const std::size_t next = s.find(';', j);
      i = next == std::string::npos ? s.size() : next + 1;
    } else {
      const std::size_t next = s.find(';', j);
      // Unbraced values are trimmed and run to the next ';'.
      item.value = text::Trim(s.substr(j, (next == std::string::npos ? s.size() : next) - j));
      i = next == std::string::npos ? s.size() : next + 1;
    }
    // Empty keys are dropped; repeated keys are all kept, in order.
    if (!item.key.empty()) out.push_back(std::move(item));
  }
  return out;
}

std::string OdbcValue(const std::string& v, bool always) {
  // Braces a value when asked, when it holds ; { or }, or when it has a leading or trailing space.
  // Inner '}' is doubled: a}b becomes {a}}b}.
  const bool needs = always || v.find_first_of(";{}") != std::string::npos ||
                     (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  if (!needs) return v;
  return "{" + text::ReplaceExact(v, "}", "}}") + "}";
}

class OdbcStringBuilder {
 public:
  void Add(const std::string& key, const std::string& value, bool alwaysQuote = false) {
    out_ += key + "=" + OdbcValue(value, alwaysQuote) + ";";
  }
  void AddIfSet(const std::string& key, const std::string& value) {
    // Empty values are left out, and PWD is always braced.
    if (!value.empty()) Add(key, value, text::EqualsNoCase(key, "PWD"));
  }
  const std::string& Text() const { return out_; }

 private:
  std::string out_;
};

// Key order sets priority: the first listed key with a non-empty value wins, wherever it sits in
// the string.
std::string FirstValue(const std::vector<std::pair<std::string, std::string>>& items,
                       std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    for (const auto& [key, value] : items)
      if (text::EqualsNoCase(key, k) && !value.empty()) return value;
  return "";
}

bool KeyIn(const std::string& key, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (text::EqualsNoCase(key, k)) return true;
  return false;
}

// Names are compared trimmed, but the installed name is returned as listed.
std::string FindNoCase(const std::vector<std::string>& names, const std::string& wanted) {
  if (wanted.empty()) return "";
  for (const std::string& n : names)
    if (text::EqualsNoCase(text::Trim(n), text::Trim(wanted))) return n;
  return "";
}

// A number of seconds from a connection string: a value that is no number, is negative or
// not finite leaves `seconds` as it is; a larger one than an int holds is the largest.
void ReadSeconds(const std::string& value, int& seconds) {
  double d = 0;
  if (!ParseNumber(value, d) || !std::isfinite(d) || d < 0) return;
  // Fractions are truncated: "2.9" gives 2, and 1e12 gives INT_MAX.
  seconds = d >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(d);
}

// The items of a system string that are not its own keys: translated, dropped or passed on.
void AddExtras(OdbcStringBuilder& b, const std::vector<std::pair<std::string, std::string>>& items,
               std::initializer_list<const char*> consumed, OdbcPlan& plan) {
  for (const auto& [key, value] : items) {
    // Consumed keys were already written by the caller.
    if (KeyIn(key, consumed)) continue;
    if (KeyIn(key, {"Connect Timeout", "Connection Timeout"})) {
      ReadSeconds(value, plan.loginTimeout);
      continue;
    }
    if (KeyIn(key, {"Integrated Security"})) {
      // Other values of Integrated Security add nothing.
      if (text::EqualsNoCase(value, "SSPI") || text::EqualsNoCase(value, "true") || text::EqualsNoCase(value, "yes"))
        b.Add("Trusted_Connection", "yes");
      continue;
    }
    // These provider-only keys are dropped.
    if (KeyIn(key, {"Persist Security Info", "OLE DB Services", "Use Procedure for Prepare", "Auto Translate",
                    "Packet Size", "PLSQLRSet", "DistribTX", "PwdChgDlg", "OSAuthent", "FetchSize",
                    "StmtCacheSize", "ChunkSize"}))
      continue;
    if (KeyIn(key, {"Application Name"})) {
      b.Add("APP", value);
      continue;
    }
    if (KeyIn(key, {"Workstation ID"})) {
      b.Add("WSID", value);
      continue;
    }
    // Any other key passes through; password and driver values are always braced.
    b.Add(key, value, KeyIn(key, {"PWD", "Password", "DRIVER"}));
  }
}

std::string DataSourceDriver(const OdbcInstalled& installed, const std::string& dsn) {
  // dataSources and dataSourceDrivers are parallel lists matched by index.
  for (std::size_t i = 0; i < installed.dataSources.size() && i < installed.dataSourceDrivers.size(); ++i)
    if (text::EqualsNoCase(installed.dataSources[i], dsn)) return installed.dataSourceDrivers[i];
  return "";
}

// The SQLite driver waits for a lock itself, 100 seconds unless its "Timeout" item says
// otherwise, whatever the query timeout. It is told to give up at once; the engine waits
// up to the command timeout itself.
void AddLockWait(OdbcStringBuilder& b, const std::string& driver, bool timeoutGiven) {
  // The item is added only when the driver name contains "sqlite".
  if (!timeoutGiven && text::Contains(driver, "sqlite")) b.Add("Timeout", "1");
}

// The PostgreSQL driver probes a silent server with TCP keep-alives (its own settings
// else the system's, two hours), so a link that died under a waiting statement is noticed
// within about two minutes rather than hours; a string that names its own keeps them.
void AddKeepAlive(OdbcStringBuilder& b, const std::string& driver, bool given) {
  if (given || !(text::Contains(driver, "postgres") || text::Contains(driver, "psqlodbc"))) return;
  b.Add("KeepaliveTime", "30");
  b.Add("KeepaliveInterval", "10");
}

[[noreturn]] void RaiseNoDriver(const std::string& description) {
  // The error carries the ODBC state IM002.
  throw MakePlainError(err::kUnspecified, "IM002", description);
}

}  // namespace

OdbcInstalled ListOdbcInstalled() {
  OdbcInstalled out;
  auto env = SharedEnv();
  // Enumeration starts with SQL_FETCH_FIRST and continues with SQL_FETCH_NEXT until a call does
  // not succeed, including SQL_NO_DATA.
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR desc[512];
    SQLSMALLINT nameLen = 0, descLen = 0;
    const SQLRETURN rc = SQLDataSourcesW(env->h, direction, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLen, desc,
                                         static_cast<SQLSMALLINT>(std::size(desc)), &descLen);
    if (!SQL_SUCCEEDED(rc)) break;
    out.dataSources.push_back(NarrowZ(name));
    // The second SQLDataSources buffer is the data source's driver description, kept at the same
    // index as its name.
    out.dataSourceDrivers.push_back(NarrowZ(desc));
    direction = SQL_FETCH_NEXT;
  }
  direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLWCHAR name[512];
    SQLWCHAR attrs[2048];
    SQLSMALLINT nameLen = 0, attrLen = 0;
    const SQLRETURN rc = SQLDriversW(env->h, direction, name, static_cast<SQLSMALLINT>(std::size(name)), &nameLen, attrs,
                                     static_cast<SQLSMALLINT>(std::size(attrs)), &attrLen);
    if (!SQL_SUCCEEDED(rc)) break;
    // Driver attributes are read but not kept.
    out.drivers.push_back(NarrowZ(name));
    direction = SQL_FETCH_NEXT;
  }
  return out;
}

OdbcPlan PlanOdbcConnection(const std::string& connectionString, const std::string& user, const std::string& password,
                            const OdbcInstalled& installed, const std::function<std::string(const std::string&)>& getenv) {
  OdbcPlan plan;
  // Items from ParseConnectionString drive the decisions; the pass-through path re-parses with
  // ParseOdbcItems to honour braces.
  const auto items = ParseConnectionString(connectionString);
  const std::string provider = FirstValue(items, {"Provider"});
  const bool oracle = StartsWithNoCase(provider, "OraOLEDB") || text::EqualsNoCase(provider, "MSDAORA");
  // Pass-through needs no Oracle provider, an empty or MSDASQL provider, and a non-empty DSN,
  // DRIVER or FILEDSN.
  const bool raw = !oracle && (provider.empty() || StartsWithNoCase(provider, "MSDASQL")) &&
                   !FirstValue(items, {"DSN", "DRIVER", "FILEDSN"}).empty();
  OdbcStringBuilder b;

  if (raw) {
    // An ODBC string already: passed on, with the caller's user and password.
    bool userSet = false, passwordSet = false;
    // Items keep their order and Provider is dropped. A non-empty caller user or password replaces
    // the string's own.
    for (const Item& item : ParseOdbcItems(connectionString)) {
      if (KeyIn(item.key, {"Provider"})) continue;
      if (KeyIn(item.key, {"UID"})) {
        b.AddIfSet("UID", user.empty() ? item.value : user);
        userSet = true;
      } else if (KeyIn(item.key, {"PWD"})) {
        plan.password = password.empty() ? item.value : password;
        b.AddIfSet("PWD", plan.password);
        passwordSet = true;
      } else if (KeyIn(item.key, {"Connect Timeout", "Connection Timeout"})) {
        // The timeout goes to the plan instead of the string.
        ReadSeconds(item.value, plan.loginTimeout);
      } else {
        b.Add(item.key, item.value, KeyIn(item.key, {"DRIVER"}));
        // DATABASE is also recorded as the plan's catalog.
        if (KeyIn(item.key, {"DATABASE"})) plan.catalog = item.value;
      }
    }
    // When the string has no UID or PWD, the caller's values are appended.
    if (!userSet) b.AddIfSet("UID", user);
    if (!passwordSet) {
      plan.password = password;
      b.AddIfSet("PWD", password);
    }
    std::string driver = FirstValue(items, {"DRIVER"});
    // The driver name, from DRIVER or from the DSN's entry, only guides the lock-wait and
    // keep-alive items.
    if (driver.empty()) driver = DataSourceDriver(installed, FirstValue(items, {"DSN"}));
    AddLockWait(b, driver, !FirstValue(items, {"Timeout"}).empty());
    AddKeepAlive(b, driver, !FirstValue(items, {"KeepaliveTime", "KeepaliveInterval"}).empty());
    plan.odbcString = b.Text();
    return plan;
  }

  if (oracle) {
    // Data Source names an installed DSN if one matches case-insensitively; otherwise it becomes
    // DBQ for a chosen driver.
    const std::string source = FirstValue(items, {"Data Source"});
    const std::string uid = user.empty() ? FirstValue(items, {"User Id", "User ID", "UID", "User"}) : user;
    plan.password = password.empty() ? FirstValue(items, {"Password", "PWD"}) : password;
    plan.catalog = source;
    const std::string dsn = FindNoCase(installed.dataSources, source);
    std::string driver;
    if (!dsn.empty()) {
      b.Add("DSN", dsn);
      driver = DataSourceDriver(installed, dsn);
    } else {
      // The environment override comes first, then the first installed driver whose name contains
      // "Oracle".
      driver = getenv("VELK2ZOT_ORACLE_DRIVER");
      if (driver.empty())
        for (const std::string& d : installed.drivers)
          if (text::Contains(d, "Oracle")) {
            driver = d;
            break;
          }
      if (driver.empty())
        RaiseNoDriver("No hay un origen de datos ODBC llamado \"" + source +
                      "\" ni un controlador ODBC de Oracle (indíquelo en VELK2ZOT_ORACLE_DRIVER)");
      b.Add("DRIVER", driver, true);
      b.Add("DBQ", source);
    }
    b.AddIfSet("UID", uid);
    b.AddIfSet("PWD", plan.password);
    // This path adds the lock-wait item but no keep-alive items.
    AddExtras(b, items, {"Provider", "Data Source", "User Id", "User ID", "UID", "User", "Password", "PWD"}, plan);
    AddLockWait(b, driver, !FirstValue(items, {"Timeout"}).empty());
    plan.odbcString = b.Text();
    return plan;
  }

  // The server comes from the first of these aliases with a non-empty value.
  const std::string server = FirstValue(items, {"Server", "Data Source", "Address", "Addr", "Network Address"});
  const std::string database = FirstValue(items, {"Database", "Initial Catalog"});
  const std::string uid = user.empty() ? FirstValue(items, {"UId", "User ID", "User"}) : user;
  plan.password = password.empty() ? FirstValue(items, {"Pwd", "Password"}) : password;
  plan.catalog = database;
  // A server name matching an installed DSN is used as that DSN.
  const std::string dsn = FindNoCase(installed.dataSources, server);
  std::string driver;
  if (!dsn.empty()) {
    b.Add("DSN", dsn);
    driver = DataSourceDriver(installed, dsn);
  } else {
    driver = getenv("VELK2ZOT_SQLSERVER_DRIVER");
    if (driver.empty())
      for (const char* candidate : {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"}) {
        driver = FindNoCase(installed.drivers, candidate);
        if (!driver.empty()) break;
      }
    if (driver.empty())
      RaiseNoDriver("No hay un origen de datos ODBC llamado \"" + server +
                    "\" ni un controlador ODBC de SQL Server (indíquelo en VELK2ZOT_SQLSERVER_DRIVER)");
    b.Add("DRIVER", driver, true);
    b.Add("SERVER", server);
  }
  // Database, user and password follow DSN or DRIVER and SERVER; extras come after them.
  b.AddIfSet("DATABASE", database);
  b.AddIfSet("UID", uid);
  b.AddIfSet("PWD", plan.password);
  AddExtras(b, items,
            {"Provider", "Server", "Data Source", "Address", "Addr", "Network Address", "Database", "Initial Catalog",
             "UId", "User ID", "User", "Pwd", "Password"},
            plan);
  AddLockWait(b, driver, !FirstValue(items, {"Timeout"}).empty());
  AddKeepAlive(b, driver, !FirstValue(items, {"KeepaliveTime", "KeepaliveInterval"}).empty());
  plan.odbcString = b.Text();
  return plan;
}

}  // namespace vz::ado
