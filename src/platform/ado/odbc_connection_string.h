// How a system connection string reaches ODBC.
//
// PlanOdbcConnection takes the system's connection strings:
// - SQL Server: "PROVIDER=SQLOLEDB;Server=S;Database =D;UId=U;Pwd=P;" plus extra items.
//   When an ODBC data source named S (ignoring case) is defined, the engine connects to
//   DSN=S; otherwise to the driver named by env VELK2ZOT_SQLSERVER_DRIVER, else the first
//   installed of "ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server",
//   "FreeTDS", with SERVER=S. DATABASE, UID and PWD follow (empty ones are left out so a
//   data source's own values apply).
// - Oracle: "Provider=OraOLEDB.Oracle.1;Data Source=X;User Id=U;Password=P;": DSN=X when
//   such a data source is defined, else the driver named by VELK2ZOT_ORACLE_DRIVER (else
//   the first installed driver whose name holds "Oracle") with DBQ=X.
// - A string that already names "DSN=" or "DRIVER=" (and no OLE DB provider but MSDASQL)
//   goes to ODBC as it is.
// Extra items: "Connect Timeout" (also "Connection Timeout") sets the login timeout, 15
// seconds unless given; "Integrated Security=SSPI" becomes "Trusted_Connection=yes";
// "Application Name" APP, "Workstation ID" WSID; OLE DB-only items ("Persist Security
// Info", ...) are dropped; anything else is passed on. `user` and `password` replace the
// string's when not empty.
// The SQLite driver waits for locks itself, 100 seconds whatever the query timeout, unless
// its "Timeout" item says otherwise: the engine gives it "Timeout=1" (unless the string
// names one) and waits for locks itself, up to the command timeout.
// The PostgreSQL driver (psqlODBC) gets "KeepaliveTime=30;KeepaliveInterval=10" unless
// the string names either: a dead link under a waiting statement is noticed in minutes.
// Quoting: PWD and DRIVER values are always brace-quoted ({...}, "}" doubled), any other
// value only when it holds ";", "{", "}" or surrounding blanks: the PostgreSQL driver
// keeps the braces of every value but the password as part of the value.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vz::ado {

// The data sources and drivers the driver manager knows.
struct OdbcInstalled {
  std::vector<std::string> dataSources;
  std::vector<std::string> drivers;
  std::vector<std::string> dataSourceDrivers;  // the driver of each data source, when known
};
OdbcInstalled ListOdbcInstalled();

// How a system connection string reaches ODBC. `odbcString` holds the password: it is
// never shown or logged.
struct OdbcPlan {
  std::string odbcString;
  int loginTimeout = 15;  // seconds
  std::string catalog;    // the database schema restrictions match ("" when unknown)
  std::string password;   // scrubbed from every message
};

// Builds the plan. `getenv` reads the environment (std::getenv in production). Raises
// vz::Error (SQLSTATE IM002) when no data source or driver fits.
OdbcPlan PlanOdbcConnection(const std::string& connectionString, const std::string& user,
                            const std::string& password, const OdbcInstalled& installed,
                            const std::function<std::string(const std::string&)>& getenv);

}  // namespace vz::ado
