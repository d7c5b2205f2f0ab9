// How the system's connection strings become ODBC connection strings, and how driver
// diagnostics become ADO error numbers. No driver is loaded here.
#include <gtest/gtest.h>

#include <map>

#include "platform/ado/odbc_engine.h"
#include "platform/basic/error.h"

namespace vz::ado {
namespace {

// One row of the table-driven test: a connection string, what the fake ODBC installation and
// environment hold, and the plan fields the row expects.
struct PlanCase {
  const char* name;
  std::string connectionString;
  std::vector<std::string> dataSources;
  std::vector<std::string> drivers;
  // Environment variables seen by the planner through the lookup lambda; a name absent from this
  // map reads as an empty string.
  std::map<std::string, std::string> env;
  std::string expected;
  // Expected login timeout in seconds. The default of 15 is kept when the string has no Connect
  // Timeout, or when its value is negative or not a number; 1e30 becomes 2147483647.
  int loginTimeout = 15;
  // Expected catalog: the Database value, or the Data Source value in the Oracle rows. It is empty
  // when the string has neither.
  std::string catalog;
  // Driver of each installed data source; the rows that fill it list them in the same order as
  // dataSources. SqliteDataSourceWaitsForLocksInTheEngine pairs vzsqlite with SQLite3 and so gets
  // Timeout=1.
  std::vector<std::string> dataSourceDrivers = {};
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

// Each row calls the planner with empty user and password arguments, so credentials come only from
// the connection string. In DsnNamedLikeTheServer, Server=SRV1 matches the installed data source
// srv1 regardless of case, so the output starts DSN=srv1 and has no SERVER key. Without a matching
// data source, the rows show an environment driver being used before installed ones, and an ODBC
// Driver 17 entry being picked over FreeTDS.
TEST_P(PlanTest, BuildsTheOdbcString) {
  const PlanCase& c = GetParam();
  // OdbcInstalled takes data source names, driver names and data source drivers in that order, the
  // same order as the aggregate in the Plan helper.
  const OdbcPlan plan = PlanOdbcConnection(c.connectionString, "", "", OdbcInstalled{c.dataSources, c.drivers, c.dataSourceDrivers},
                                           [&](const std::string& name) {
                                             // Looks the name up without inserting it, so an
                                             // unknown variable yields an empty string and c.env
                                             // is not altered.
                                             auto it = c.env.find(name);
                                             return it == c.env.end() ? std::string() : it->second;
                                           });
  // Passwords always appear in braces with a '}' doubled, as PWD={p;q}}r} shows. An empty Pwd
  // drops the PWD key, and Connect Timeout never appears in the output.
  EXPECT_EQ(plan.odbcString, c.expected);
  // Checked separately because a Connect Timeout, or Connection Timeout, key is moved out of the
  // string into this field.
  EXPECT_EQ(plan.loginTimeout, c.loginTimeout);
  // ValuesThatNeedBraces expects the unquoted value a;b here, even though the ODBC string braces
  // it.
  EXPECT_EQ(plan.catalog, c.catalog);
}

// A single FreeTDS driver: the fallback the SQL Server rows reach when no data source, environment
// driver or Microsoft driver applies.
const std::vector<std::string> kTds = {"FreeTDS"};

INSTANTIATE_TEST_SUITE_P(
    Strings, PlanTest,
    ::testing::Values(
        PlanCase{"DsnNamedLikeTheServer", "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=pw1;",
                 {"Other", "srv1"}, kTds, {}, "DSN=srv1;DATABASE=Gestion;UID=ana;PWD={pw1};", 15, "Gestion"},
        PlanCase{"DriverFromTheEnvironment", "PROVIDER=SQLOLEDB;Server=SRV1;Database =Gestion;UId=ana;Pwd=pw1;",
                 {}, kTds, {{"VELK2ZOT_SQLSERVER_DRIVER", "My Driver"}},
                 "DRIVER={My Driver};SERVER=SRV1;DATABASE=Gestion;UID=ana;PWD={pw1};", 15, "Gestion"},
        PlanCase{"NewestMicrosoftDriverFirst", "PROVIDER=SQLOLEDB;Server=SRV1;Database =G;UId=ana;Pwd=p;",
                 {}, {"FreeTDS", "ODBC Driver 17 for SQL Server", "SQLite3"}, {},
                 "DRIVER={ODBC Driver 17 for SQL Server};SERVER=SRV1;DATABASE=G;UID=ana;PWD={p};", 15, "G"},
        PlanCase{"FreeTdsWhenAlone", "PROVIDER=SQLOLEDB;Server=10.0.0.5\\SQL2019;Database =G;UId=sa;Pwd=;", {}, kTds,
                 {}, "DRIVER={FreeTDS};SERVER=10.0.0.5\\SQL2019;DATABASE=G;UID=sa;", 15, "G"},
        PlanCase{"ExtrasTranslatedDroppedOrPassedOn",
                 "PROVIDER=SQLOLEDB;Server=S;Database =G;UId=u;Pwd=p;;Connect Timeout=5;Application Name=velk2zot;"
                 "Persist Security Info=False;Port=54329",
                 {}, kTds, {}, "DRIVER={FreeTDS};SERVER=S;DATABASE=G;UID=u;PWD={p};APP=velk2zot;Port=54329;", 5, "G"},
        PlanCase{"IntegratedSecurity", "PROVIDER=SQLOLEDB;Server=S;Database =G;UId=;Pwd=;Integrated Security=SSPI",
                 {}, kTds, {}, "DRIVER={FreeTDS};SERVER=S;DATABASE=G;Trusted_Connection=yes;", 15, "G"},
        PlanCase{"ValuesThatNeedBraces", "PROVIDER=SQLOLEDB;Server=S;Database =\"a;b\";UId=x} y;Pwd=\"p;q}r\";", {},
                 kTds, {}, "DRIVER={FreeTDS};SERVER=S;DATABASE={a;b};UID={x}} y};PWD={p;q}}r};", 15, "a;b"},
        PlanCase{"OracleDsn", "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=ana;Password=pw;",
                 {"ventas"}, {"Oracle 19 ODBC driver"}, {}, "DSN=ventas;UID=ana;PWD={pw};", 15, "VENTAS"},
        PlanCase{"OracleDriverFromTheEnvironment", "Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=ana;Password=pw;",
                 {}, {"Oracle 19 ODBC driver"}, {{"VELK2ZOT_ORACLE_DRIVER", "Oracle in OraClient"}},
                 "DRIVER={Oracle in OraClient};DBQ=VENTAS;UID=ana;PWD={pw};", 15, "VENTAS"},
        PlanCase{"OracleInstalledDriver", "Provider=OraOLEDB.Oracle.1;Data Source=//db:1521/VENTAS;User Id=ana;Password=pw;",
                 {}, {"FreeTDS", "Oracle 19 ODBC driver"}, {},
                 "DRIVER={Oracle 19 ODBC driver};DBQ=//db:1521/VENTAS;UID=ana;PWD={pw};", 15, "//db:1521/VENTAS"},
        PlanCase{"OdbcStringPassedOn", "DSN=Local Data;UID=u;PWD={a;b}}c};Connect Timeout=3;DATABASE=x", {}, {}, {},
                 "DSN=Local Data;UID=u;PWD={a;b}}c};DATABASE=x;", 3, "x"},
        PlanCase{"OdbcDriverString", "Driver={SQLite3};Database=/tmp/a.db", {}, {}, {},
                 "Driver={SQLite3};Database=/tmp/a.db;Timeout=1;", 15, "/tmp/a.db"},
        PlanCase{"SqliteDataSourceWaitsForLocksInTheEngine", "PROVIDER=SQLOLEDB;Server=vzsqlite;Database =/x/a.db;UId=;Pwd=;",
                 {"pg", "vzsqlite"}, {"SQLite3"}, {}, "DSN=vzsqlite;DATABASE=/x/a.db;Timeout=1;", 15, "/x/a.db",
                 {"PostgreSQL Unicode", "SQLite3"}},
        PlanCase{"PostgresProbesASilentServer", "PROVIDER=SQLOLEDB;Server=pg;Database =z;UId=u;Pwd=p;",
                 {"pg", "vzsqlite"}, {}, {}, "DSN=pg;DATABASE=z;UID=u;PWD={p};KeepaliveTime=30;KeepaliveInterval=10;", 15,
                 "z", {"PostgreSQL Unicode", "SQLite3"}},
        PlanCase{"PostgresKeepAliveGivenStays", "Driver={PostgreSQL Unicode};Server=h;KeepaliveTime=600", {}, {}, {},
                 "Driver={PostgreSQL Unicode};Server=h;KeepaliveTime=600;", 15, ""},
        PlanCase{"SqliteTimeoutGivenStays", "PROVIDER=SQLOLEDB;Server=vzsqlite;Database =a.db;UId=;Pwd=;;Timeout=500",
                 {"vzsqlite"}, {}, {}, "DSN=vzsqlite;DATABASE=a.db;Timeout=500;", 15, "a.db", {"SQLite3"}},
        // Login timeouts beyond an int are the largest; ones that are no usable number are
        // left out (the default stays).
        PlanCase{"HugeConnectTimeout", "PROVIDER=SQLOLEDB;Server=S;Database =G;UId=u;Pwd=p;;Connect Timeout=1e30", {},
                 kTds, {}, "DRIVER={FreeTDS};SERVER=S;DATABASE=G;UID=u;PWD={p};", 2147483647, "G"},
        PlanCase{"HugeConnectTimeoutPassedOn", "DSN=x;Connect Timeout=1e30", {}, {}, {}, "DSN=x;", 2147483647, ""},
        PlanCase{"NegativeConnectTimeout", "DSN=x;Connection Timeout=-4", {}, {}, {}, "DSN=x;", 15, ""},
        PlanCase{"NotANumberConnectTimeout", "DSN=x;Connect Timeout=nan", {}, {}, {}, "DSN=x;", 15, ""}),
    [](const ::testing::TestParamInfo<PlanCase>& i) { return std::string(i.param.name); });

// Plans with FreeTDS as the only installed driver and an environment in which every variable is
// empty. Tests outside the table use it when they pass user and password arguments or their own
// installation.
OdbcPlan Plan(const std::string& cs, const std::string& user, const std::string& password,
              const OdbcInstalled& installed = OdbcInstalled{{}, {"FreeTDS"}, {}}) {
  return PlanOdbcConnection(cs, user, password, installed, [](const std::string&) { return std::string(); });
}

// Non-empty user and password arguments replace the UId and Pwd in the string. This holds for both
// the OLE DB form and a raw ODBC string, whose UID and PWD keys keep their place.
TEST(OdbcPlan, UserAndPasswordArgumentsWin) {
  const OdbcPlan plan = Plan("PROVIDER=SQLOLEDB;Server=S;Database =G;UId=old;Pwd=old;", "ana", "n}ew");
  EXPECT_EQ(plan.odbcString, "DRIVER={FreeTDS};SERVER=S;DATABASE=G;UID=ana;PWD={n}}ew};");
  // The plan keeps the password unescaped, n}ew, while the ODBC string carries the escaped
  // {n}}ew}.
  EXPECT_EQ(plan.password, "n}ew");
  const OdbcPlan raw = Plan("DSN=x;UID=old;PWD=old", "ana", "new");
  EXPECT_EQ(raw.odbcString, "DSN=x;UID=ana;PWD={new};");
}

// When neither a matching data source nor a suitable driver exists, planning throws rather than
// returning a plan. The message must name the environment variable to set and must not contain the
// password.
TEST(OdbcPlan, NoDataSourceOrDriverIsAnErrorWithoutThePassword) {
  struct Case {
    std::string cs;
    std::string mentions;
  };
  // One SQL Server and one Oracle string, each with Secreto99 as its password, so the check at the
  // end of the loop can look for that text.
  for (const Case& c : {Case{"PROVIDER=SQLOLEDB;Server=SRV9;Database =G;UId=ana;Pwd=Secreto99;", "VELK2ZOT_SQLSERVER_DRIVER"},
                        Case{"Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=ana;Password=Secreto99;",
                             "VELK2ZOT_ORACLE_DRIVER"}}) {
    try {
      // The only data source, vzsqlite, uses SQLite3 and SRV9 or ORCL matches no data source name.
      // SQLite3 was not chosen for either provider in the table rows, so no plan can be built.
      Plan(c.cs, "", "", OdbcInstalled{{"vzsqlite"}, {"SQLite3"}, {"SQLite3"}});
      // ADD_FAILURE records the failure without leaving the loop, so the Oracle case still runs if
      // the SQL Server case does not throw.
      ADD_FAILURE() << "no error for " << c.cs;
    } catch (const Error& e) {
      // IM002 is the SQLSTATE ODBC driver managers use when a data source or driver is not found.
      EXPECT_EQ(e.SqlState(), "IM002");
      EXPECT_EQ(e.Number(), err::kUnspecified);
      EXPECT_NE(e.Description().find(c.mentions), std::string::npos) << e.Description();
      EXPECT_EQ(e.Description().find("Secreto99"), std::string::npos) << e.Description();
    }
  }
}

// One driver diagnostic, its SQLSTATE, native error code, message and the dialect of the source it
// came from, together with the ADO error number expected for it.
struct NumberCase {
  const char* state;
  int32_t native;
  const char* message;
  Dialect dialect;
  int32_t expected;
};

// Rows show that the SQLSTATE alone does not decide the number. 42000 gives kSyntax with SQL
// Server native 102 but kPermission with 229. HY000 is kTableMissing for Oracle native 942, and
// for SQLite native 1 it gives table-missing, syntax or unspecified depending on the message. A
// PostgreSQL HY000 with no known wording stays kUnspecified.
TEST(OdbcErrorNumber, FromStateOrNativeCode) {
  const NumberCase cases[] = {
      {"42S02", 208, "Invalid object name 'x'.", Dialect::SqlServer, err::kTableMissing},
      {"42P01", 1, "ERROR: relation \"x\" does not exist", Dialect::PostgreSQL, err::kTableMissing},
      {"42000", 102, "Incorrect syntax near 'x'.", Dialect::SqlServer, err::kSyntax},
      {"37000", 0, "Syntax error", Dialect::Other, err::kSyntax},
      {"42601", 1, "ERROR: syntax error at or near \"selec\"", Dialect::PostgreSQL, err::kSyntax},
      {"42S22", 207, "Invalid column name 'x'.", Dialect::SqlServer, err::kSyntax},
      {"23000", 2627, "Violation of PRIMARY KEY constraint", Dialect::SqlServer, err::kIntegrity},
      {"23505", 1, "ERROR: duplicate key value", Dialect::PostgreSQL, err::kIntegrity},
      {"HYT00", 0, "Query timeout expired", Dialect::SqlServer, err::kTimeout},
      {"HYT01", 0, "Connection timeout expired", Dialect::Other, err::kTimeout},
      {"57014", 1, "ERROR: canceling statement due to statement timeout", Dialect::PostgreSQL, err::kTimeout},
      {"42000", 229, "The SELECT permission was denied", Dialect::SqlServer, err::kPermission},
      {"42501", 1, "ERROR: permission denied for table x", Dialect::PostgreSQL, err::kPermission},
      {"28000", 18456, "Login failed for user 'ana'.", Dialect::SqlServer, err::kPermission},
      {"22018", 245, "Conversion failed", Dialect::SqlServer, err::kConversion},
      {"22005", 0, "Error in assignment", Dialect::Other, err::kConversion},
      {"22P02", 1, "ERROR: invalid input syntax for type integer", Dialect::PostgreSQL, err::kConversion},
      {"22001", 8152, "String or binary data would be truncated.", Dialect::SqlServer, err::kTruncation},
      {"08001", 0, "Unable to connect to data source", Dialect::Other, err::kUnspecified},
      {"08S01", 20009, "Unable to connect", Dialect::Other, err::kUnspecified},
      {"HY000", 942, "ORA-00942: table or view does not exist", Dialect::Oracle, err::kTableMissing},
      {"HY000", 1, "[SQLite]no such table: nosuch (1)", Dialect::SQLite, err::kTableMissing},
      {"HY000", 1, "[SQLite]near \"selec\": syntax error (1)", Dialect::SQLite, err::kSyntax},
      {"HY000", 19, "[SQLite]UNIQUE constraint failed: t.id (19)", Dialect::SQLite, err::kIntegrity},
      {"HY000", 5, "[SQLite]database is locked (5)", Dialect::SQLite, err::kTimeout},
      {"HY000", 8, "[SQLite]attempt to write a readonly database (8)", Dialect::SQLite, err::kPermission},
      {"HY000", 1, "[SQLite]cannot start a transaction within a transaction (1)", Dialect::SQLite, err::kUnspecified},
      {"HY000", 0, "General error", Dialect::PostgreSQL, err::kUnspecified},
  };
  // The state and message are streamed after each check so a failing row can be told apart from
  // others that share a SQLSTATE.
  for (const NumberCase& c : cases)
    EXPECT_EQ(OdbcErrorNumber(c.state, c.native, c.message, c.dialect), c.expected) << c.state << " " << c.message;
}

}  // namespace
}  // namespace vz::ado
