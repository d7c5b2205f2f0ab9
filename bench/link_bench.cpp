// The synchronisation over a link with latency: velk2zot-batch (the row path and the
// batched path) against a set-based load of the same rows, on the PostgreSQL test server
// behind a delaying proxy and on SQLite files.
//
//   vz_bench_link [--rows N] [--rtt-ms 0,1,10] [--batch-sizes 100,500,2000]
//                 [--row-path-seconds S] [--repeat R] [--sqlite-only] [--dir DIR]
//
// Data: the demo VELK file with N clients and N suppliers (2N rows per pass), and a copy
// where every row's contact changed. Per target, each contender runs three passes on an
// empty target: every record new, every record changed, nothing changed (the nightly case).
// Contenders:
//   row         velk2zot-batch as it is (the main window's run)
//   batch N     velk2zot-batch --batch-size N
//   set-based   the same mapped rows loaded into a staging table (COPY) and upserted with
//               one statement per table, in one transaction (libpq); on SQLite one
//               INSERT ... SELECT ... ON CONFLICT per table from the attached VELK file
// Targets: SQLite files (no link), then the PostgreSQL test server (the VZ_PG_* variables,
// scripts/pg-test-server.sh) reached through an ODBC data source, directly for 0 ms and
// through the proxy (bench/delay_proxy.h) for the other round trips.
// The row path over a slow link would take hours at full size: it runs on the first rows
// only, as many as fit in about S seconds (its rate per row does not depend on the count).
// Rates are rows per second of wall time with the program's start-up (a run on empty views)
// taken off; with --repeat R each figure is the median of R runs. Every contender's target
// must end equal, value by value, to the row path's on SQLite: the program checks it and
// fails otherwise. Peak memory is the largest resident size of any velk2zot-batch run.
#include <fmt/format.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "delay_proxy.h"
#include "demo_db.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "velk_rows.h"

extern char** environ;

namespace {

using namespace vz::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::vector<long> NumberList(const std::string& s) {
  std::vector<long> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(std::atol(item.c_str()));
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- Where the target is ----

struct Target {
  std::string name;   // "SQLite", "PostgreSQL 1 ms"
  bool postgres = false;
  double rttMs = 0;
  std::string dsn;    // PostgreSQL: the data source the VELK configuration names
  int port = 0;       // PostgreSQL: the port libpq connects to (proxy or server)
};

struct Pg {
  std::string host = Env("VZ_PG_HOST"), port = Env("VZ_PG_PORT"), user = Env("VZ_PG_USER"),
              password = Env("VZ_PG_PASSWORD"), adminDb = Env("VZ_PG_DATABASE");
  std::string database;
  bool Configured() const { return !host.empty() && !port.empty() && !user.empty() && !adminDb.empty(); }
};

struct PgConn {
  PgConn(const Pg& pg, const std::string& db, int port) {
    const std::string p = std::to_string(port);
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {pg.host.c_str(), p.c_str(), db.c_str(), pg.user.c_str(), pg.password.c_str(), nullptr};
    c = PQconnectdbParams(keys, values, 0);
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(c));
    PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  }
  ~PgConn() { PQfinish(c); }
  PgConn(const PgConn&) = delete;
  PgConn& operator=(const PgConn&) = delete;
  void Exec(const std::string& sql) const {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    const std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throw std::runtime_error("libpq: " + msg + " in " + sql.substr(0, 80));
  }
  PGconn* c = nullptr;
};

// ---- velk2zot-batch runs ----

struct RunResult {
  double seconds = 0;
  long maxRssKb = 0;
  std::string out;
};

RunResult RunProduct(const std::string& velk, const std::string& appDir, long batchSize) {
  const std::string outPath = appDir + "/run.out", errPath = appDir + "/run.err";
  std::vector<std::string> args = {VZ_BATCH_BINARY, "--quiet", "--app-dir", appDir};
  if (batchSize > 0) {
    args.push_back("--batch-size");
    args.push_back(std::to_string(batchSize));
  }
  args.push_back("@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error(std::string("cannot start ") + VZ_BATCH_BINARY);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  RunResult r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.maxRssKb = usage.ru_maxrss;
  std::ifstream o(outPath), e(errPath);
  std::stringstream so, se;
  so << o.rdbuf();
  se << e.rdbuf();
  r.out = so.str();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("velk2zot-batch failed (" + std::to_string(status) + "): " + se.str() + r.out);
  return r;
}

// The "total:" counts of a summary: new, updated, unchanged.
struct Counts {
  long nuevos = -1, actualizados = -1, sinCambios = -1;
};
Counts TotalCounts(const std::string& out) {
  Counts c;
  const auto at = out.find("total: ");
  if (at == std::string::npos) return c;
  long leidos = 0, noEnc = 0, fallidos = 0;
  std::sscanf(out.c_str() + at,
              "total: leídos %ld, nuevos %ld, actualizados %ld, sin cambios %ld, no encontrados %ld, fallidos %ld",
              &leidos, &c.nuevos, &c.actualizados, &c.sinCambios, &noEnc, &fallidos);
  return c;
}

// ---- The data ----

struct DataSet {
  long perTable = 0;  // clients and suppliers each
  std::string velkA;  // as generated
  std::string velkB;  // every contact changed
  std::string empty;  // no rows: the start-up alone
  std::string reference;  // digest of the row path's target on SQLite
};

void SetConfig(const std::string& velk, const std::map<std::string, std::string>& keys) {
  Db db(velk);
  for (const auto& [k, v] : keys) {
    Stmt st(db, "UPDATE ta_configuracion SET Valor = ? WHERE Clave = '" + k + "'");
    st.BindText(1, v);
    st.Step();
  }
}

DataSet MakeData(const fs::path& dir, long perTable) {
  DataSet d;
  d.perTable = perTable;
  const fs::path sub = dir / fmt::format("data-{}", perTable);
  fs::create_directories(sub);
  d.velkA = (sub / "velk-a.db").string();
  d.velkB = (sub / "velk-b.db").string();
  d.empty = (sub / "velk-empty.db").string();
  const std::string zot = (sub / "zot-template.db").string();
  vz::cli::CreateZotDatabase(zot);
  vz::cli::CreateVelkDatabase(d.velkA, zot, {static_cast<int>(perTable), static_cast<int>(perTable)});
  vz::cli::CreateVelkDatabase(d.empty, zot, {0, 0});
  fs::copy_file(d.velkA, d.velkB);
  Db b(d.velkB);
  b.Exec("UPDATE ma_clientes SET Contacto = ifnull(trim(Contacto, ' '), 'Mesa de entradas') || ' (2)'");
  b.Exec("UPDATE ma_proveedores SET Contacto = ifnull(trim(Contacto, ' '), 'Ventas') || ' (2)'");
  return d;
}

// ---- Target contents, compared by value ----

std::string Canonical(const vz::Variant& v) {
  switch (v.Type()) {
    case vz::VarType::Empty:
    case vz::VarType::Null: return "NULL";
    case vz::VarType::Boolean: return v.ToBool() ? "1" : "0";
    case vz::VarType::String: return "'" + v.AsString() + "'";
    case vz::VarType::Date: return vz::FormatDate(v.ToDate());
    default: return vz::FormatDouble(v.ToDouble());
  }
}

std::string Digest(const std::string& connectionString) {
  vz::ado::Connection c;
  c.Open(connectionString);
  uint64_t hash = 1469598103934665603ULL;
  long rows = 0;
  for (const char* sql :
       {"SELECT CODIGO, razon_social, inactivo, Codigo_Velk, Domicilio, Localidad, Cod_Pos, Provincia, Telefono, Cuit, "
        "IvaCond, TIPO_DOCUMENTO, Limite_Credito, Contacto, Cond_Venta, Bonificacion, Observaciones, Ruteo, "
        "Gran_contrib, Codigo_Sucursal, Clave FROM MA_Clientes ORDER BY CODIGO",
        "SELECT CODIGO, razon_social, Domicilio, Localidad, Cp, Provincia, Telefono, Cuit, inactivo, IvaCond, "
        "Responsable FROM MA_proveedores ORDER BY CODIGO"}) {
    std::unique_ptr<vz::ado::Recordset> rs = c.Execute(sql);
    for (; !rs->Eof(); rs->MoveNext()) {
      for (int i = 0; i < rs->FieldCount(); ++i)
        for (unsigned char ch : Canonical(rs->Fields(i).Value()) + "|") hash = (hash ^ ch) * 1099511628211ULL;
      ++rows;
    }
  }
  return fmt::format("{} rows, {:016x}", rows, hash);
}

// ---- The set-based reference on PostgreSQL ----

std::string CopyText(const Cell& c) {
  switch (c.kind) {
    case Cell::kNull: return "\\N";
    case Cell::kInt: return std::to_string(c.i);
    case Cell::kReal: return fmt::format("{}", c.d);
    case Cell::kText: break;
  }
  std::string out;
  for (char ch : c.t) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += ch;
    }
  }
  return out;
}

// Every mapped row of both tables goes into a staging table through COPY, then one upsert
// per table; one transaction.
void PgSetBased(const Pg& pg, int port, const std::string& velk, int digits) {
  PgConn conn(pg, pg.database, port);
  conn.Exec("BEGIN");
  Db source(velk);
  for (const Mapping& m : {ClientMapping(), SupplierMapping()}) {
    std::string cols;
    std::string set;
    for (std::size_t i = 0; i < m.targetColumns.size(); ++i) {
      cols += (i ? ", " : "") + std::string(m.targetColumns[i]);
      if (i) set += fmt::format("{}{} = excluded.{}", i > 1 ? ", " : "", m.targetColumns[i], m.targetColumns[i]);
    }
    const std::string staging = fmt::format("staging_{}", m.table);
    conn.Exec(fmt::format("CREATE TEMP TABLE {} ON COMMIT DROP AS SELECT {} FROM {} WITH NO DATA", staging, cols, m.table));
    PGresult* r = PQexec(conn.c, fmt::format("COPY {} ({}) FROM STDIN", staging, cols).c_str());
    if (PQresultStatus(r) != PGRES_COPY_IN) throw std::runtime_error(std::string("COPY: ") + PQerrorMessage(conn.c));
    PQclear(r);
    // The mapping reads the source columns from index 0; the code comes after them.
    const int codeColumn = static_cast<int>(std::count(m.sourceColumns.begin(), m.sourceColumns.end(), ',')) + 1;
    Stmt rows(source, fmt::format("SELECT {}, CODIGO FROM {}", m.sourceColumns, m.view));
    std::string buffer;
    while (rows.Step()) {
      const std::vector<Cell> cells = m.values(rows.st, Last(rows.Text(codeColumn), digits));
      for (std::size_t i = 0; i < cells.size(); ++i) {
        buffer += CopyText(cells[i]);
        buffer += i + 1 < cells.size() ? '\t' : '\n';
      }
      if (buffer.size() > (1 << 16)) {
        if (PQputCopyData(conn.c, buffer.data(), static_cast<int>(buffer.size())) != 1)
          throw std::runtime_error(std::string("COPY: ") + PQerrorMessage(conn.c));
        buffer.clear();
      }
    }
    if (!buffer.empty() && PQputCopyData(conn.c, buffer.data(), static_cast<int>(buffer.size())) != 1)
      throw std::runtime_error(std::string("COPY: ") + PQerrorMessage(conn.c));
    if (PQputCopyEnd(conn.c, nullptr) != 1) throw std::runtime_error(std::string("COPY: ") + PQerrorMessage(conn.c));
    for (PGresult* res; (res = PQgetResult(conn.c));) {
      const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
      const std::string msg = PQresultErrorMessage(res);
      PQclear(res);
      if (!ok) throw std::runtime_error("COPY: " + msg);
    }
    conn.Exec(fmt::format("INSERT INTO {} ({}) SELECT {} FROM {} ON CONFLICT (CODIGO) DO UPDATE SET {}", m.table, cols,
                          cols, staging, set));
  }
  conn.Exec("COMMIT");
}

// ---- The benchmark ----

struct Options {
  long rows = 10000;
  std::vector<long> rtts = {0, 1, 10};
  std::vector<long> batchSizes = {100, 500, 2000};
  double rowPathSeconds = 15;
  int repeat = 1;
  bool sqliteOnly = false;
  std::string dir;
};

// One contender on one target: its rate per pass (median over the repeats).
struct Figures {
  long rows = 0;  // rows per pass
  double rate[3] = {0, 0, 0};
  long maxRssKb = 0;
};

const char* const kPassNames[3] = {"all new", "all changed", "none changed"};

class Bench {
 public:
  explicit Bench(Options o) : o_(std::move(o)) {}
  int Run();

 private:
  const DataSet& Data(long perTable);
  void PointVelkAt(const std::string& velk, const Target& t, const std::string& sqliteZot);
  void EmptyTarget(const Target& t, const std::string& sqliteZot);
  std::string TargetConnString(const Target& t, const std::string& sqliteZot) const;
  double StartUp(const Target& t, const std::string& sqliteZot);
  // `batchSize` 0: the row path; -1: the set-based reference.
  Figures Measure(const Target& t, const DataSet& d, long batchSize);
  long RowPathCount(double rttMs) const;

  Options o_;
  fs::path dir_;
  Pg pg_;
  std::unique_ptr<DelayProxy> proxy_;
  std::map<long, DataSet> data_;
  std::string appDir_;
  bool failed_ = false;
};

const DataSet& Bench::Data(long perTable) {
  auto it = data_.find(perTable);
  if (it != data_.end()) return it->second;
  DataSet d = MakeData(dir_, perTable);
  // The reference contents: the row path on SQLite, after the three passes.
  const std::string zot = (dir_ / fmt::format("data-{}", perTable) / "zot-reference.db").string();
  vz::cli::CreateZotDatabase(zot);
  Target sqlite{"SQLite", false, 0, "", 0};
  for (const std::string& velk : {d.velkA, d.velkB}) {
    PointVelkAt(velk, sqlite, zot);
    RunProduct(velk, appDir_, 0);
  }
  d.reference = Digest("Server=(sqlite);Database=" + zot + ";");
  return data_.emplace(perTable, std::move(d)).first->second;
}

void Bench::PointVelkAt(const std::string& velk, const Target& t, const std::string& sqliteZot) {
  if (t.postgres) {
    SetConfig(velk, {{"ZOT_Servidor", t.dsn}, {"ZOT_BaseDeDatos", pg_.database}, {"ZOT_Usuario", pg_.user},
                     {"ZOT_Password", pg_.password}});
  } else {
    SetConfig(velk, {{"ZOT_Servidor", "(sqlite)"}, {"ZOT_BaseDeDatos", sqliteZot}, {"ZOT_Usuario", "zot"},
                     {"ZOT_Password", "zot"}});
  }
}

void Bench::EmptyTarget(const Target& t, const std::string& sqliteZot) {
  if (t.postgres) {
    PgConn(pg_, pg_.database, std::atoi(pg_.port.c_str()))
        .Exec("TRUNCATE MA_Clientes, MA_proveedores RESTART IDENTITY");
  } else {
    fs::remove(sqliteZot);
    fs::remove(sqliteZot + "-wal");
    fs::remove(sqliteZot + "-shm");
    vz::cli::CreateZotDatabase(sqliteZot);
  }
}

std::string Bench::TargetConnString(const Target& t, const std::string& sqliteZot) const {
  if (!t.postgres) return "Server=(sqlite);Database=" + sqliteZot + ";";
  return "PROVIDER=SQLOLEDB;Server=vzbenchdirect;Database =" + pg_.database + ";UId=" + pg_.user +
         ";Pwd=" + vz::ado::QuoteConnectionValue(pg_.password) + ";";
}

double Bench::StartUp(const Target& t, const std::string& sqliteZot) {
  const DataSet& d = Data(o_.rows);
  PointVelkAt(d.empty, t, sqliteZot);
  std::vector<double> s;
  for (int i = 0; i < 3; ++i) s.push_back(RunProduct(d.empty, appDir_, 0).seconds);
  return Median(s);
}

long Bench::RowPathCount(double rttMs) const {
  // About 2 round trips and 0.4 ms of work per row.
  const double perRow = (2.0 * rttMs + 0.4) / 1000.0;
  const long fit = static_cast<long>(o_.rowPathSeconds / perRow / 2.0);
  return std::clamp<long>(fit, 50, o_.rows);
}

Figures Bench::Measure(const Target& t, const DataSet& d, long batchSize) {
  const std::string sqliteZot = (dir_ / "zot.db").string();
  EmptyTarget(t, sqliteZot);
  const double startUp = batchSize >= 0 ? StartUp(t, sqliteZot) : 0.0;
  Figures f;
  f.rows = 2 * d.perTable;
  std::vector<double> rates[3];
  const int digits = vz::cli::CodeWidth({static_cast<int>(d.perTable), static_cast<int>(d.perTable)});
  for (int rep = 0; rep < o_.repeat; ++rep) {
    EmptyTarget(t, sqliteZot);
    for (int pass = 0; pass < 3; ++pass) {
      const std::string& velk = pass == 0 ? d.velkA : d.velkB;
      double seconds = 0;
      if (batchSize >= 0) {
        PointVelkAt(velk, t, sqliteZot);
        const RunResult r = RunProduct(velk, appDir_, batchSize);
        seconds = std::max(r.seconds - startUp, 1e-6);
        f.maxRssKb = std::max(f.maxRssKb, r.maxRssKb);
        const Counts c = TotalCounts(r.out);
        const long expected[3] = {c.nuevos, c.actualizados, c.sinCambios};
        if (expected[pass] != f.rows) {
          std::fprintf(stderr, "%s, %s, pass %d: unexpected summary:\n%s", t.name.c_str(),
                       batchSize ? fmt::format("batch {}", batchSize).c_str() : "row path", pass + 1, r.out.c_str());
          failed_ = true;
        }
      } else {
        const Clock::time_point start = Clock::now();
        if (t.postgres) {
          PgSetBased(pg_, t.port, velk, digits);
        } else {
          SetBased(velk, sqliteZot, digits);
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
      }
      rates[pass].push_back(static_cast<double>(f.rows) / seconds);
    }
    const std::string digest = Digest(TargetConnString(t, sqliteZot));
    if (digest != d.reference) {
      std::fprintf(stderr, "%s, contender %ld: target differs from the row path's on SQLite (%s, expected %s)\n",
                   t.name.c_str(), batchSize, digest.c_str(), d.reference.c_str());
      failed_ = true;
    }
  }
  for (int pass = 0; pass < 3; ++pass) f.rate[pass] = Median(rates[pass]);
  return f;
}

std::string Rate(double r) { return r <= 0 ? std::string("-") : fmt::format("{:.0f}", r); }

int Bench::Run() {
  dir_ = o_.dir.empty() ? fs::temp_directory_path() / fmt::format("vz-bench-link-{}", getpid()) : fs::path(o_.dir);
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  appDir_ = (dir_ / "app").string();
  fs::create_directories(appDir_);

  std::vector<Target> targets = {{"SQLite", false, 0, "", 0}};
  if (!o_.sqliteOnly) {
    if (!pg_.Configured())
      throw std::runtime_error("no PostgreSQL test server: eval \"$(scripts/pg-test-server.sh start)\" first, or --sqlite-only");
    pg_.database = fmt::format("vzbench_{}", getpid());
    {
      PgConn admin(pg_, pg_.adminDb, std::atoi(pg_.port.c_str()));
      admin.Exec("DROP DATABASE IF EXISTS " + pg_.database);
      admin.Exec("CREATE DATABASE " + pg_.database);
    }
    std::ifstream schema(std::string(VZ_SOURCE_DIR) + "/demo/zot_schema_postgresql.sql");
    std::stringstream sql;
    sql << schema.rdbuf();
    PgConn(pg_, pg_.database, std::atoi(pg_.port.c_str())).Exec(sql.str());
    proxy_ = std::make_unique<DelayProxy>(pg_.host, std::atoi(pg_.port.c_str()), std::chrono::microseconds(0));
    // A private ODBC configuration: one data source straight to the server, one through the proxy.
    const std::string odbc = (dir_ / "odbc").string();
    fs::create_directories(odbc);
    std::ofstream(odbc + "/odbcinst.ini") << "[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n";
    std::ofstream(odbc + "/odbc.ini") << "[vzbenchdirect]\nDriver=PostgreSQL Unicode\nServername=" << pg_.host
                                      << "\nPort=" << pg_.port << "\n\n[vzbench]\nDriver=PostgreSQL Unicode\n"
                                      << "Servername=127.0.0.1\nPort=" << proxy_->Port() << "\n";
    setenv("ODBCSYSINI", odbc.c_str(), 1);
    setenv("ODBCINI", (odbc + "/odbc.ini").c_str(), 1);
    for (long rtt : o_.rtts) {
      if (rtt <= 0) {
        targets.push_back({"PostgreSQL 0 ms", true, 0, "vzbenchdirect", std::atoi(pg_.port.c_str())});
      } else {
        targets.push_back({fmt::format("PostgreSQL {} ms", rtt), true, static_cast<double>(rtt), "vzbench", proxy_->Port()});
      }
    }
  }

  std::printf("N = %ld clients and %ld suppliers, %ld rows per pass; rows per second of wall time%s\n", o_.rows, o_.rows,
              2 * o_.rows, o_.repeat > 1 ? fmt::format(", median of {} runs", o_.repeat).c_str() : "");
  std::fflush(stdout);
  long peakRow = 0, peakBatch = 0;
  for (const Target& t : targets) {
    if (proxy_) proxy_->SetDelay(std::chrono::microseconds(static_cast<long>(t.rttMs * 500.0)));
    struct Line {
      std::string name;
      Figures f;
    };
    std::vector<Line> lines;
    const long rowCount = t.postgres ? RowPathCount(t.rttMs) : o_.rows;
    if (proxy_) proxy_->TakeStats();
    Figures row = Measure(t, Data(rowCount), 0);
    std::string rowName = "row path";
    if (rowCount < o_.rows) rowName += fmt::format(" (first {} rows)", 2 * rowCount);
    if (proxy_ && t.rttMs > 0) {
      const DelayProxy::Stats s = proxy_->TakeStats();
      rowName += fmt::format(", {:.2f} round trips/row", static_cast<double>(s.roundTrips) / (3.0 * o_.repeat * row.rows));
    }
    peakRow = std::max(peakRow, row.maxRssKb);
    lines.push_back({rowName, row});
    for (long n : o_.batchSizes) {
      if (proxy_) proxy_->TakeStats();
      Figures b = Measure(t, Data(o_.rows), n);
      std::string name = fmt::format("batch {}", n);
      if (proxy_ && t.rttMs > 0) {
        const DelayProxy::Stats s = proxy_->TakeStats();
        name += fmt::format(", {:.3f} round trips/row", static_cast<double>(s.roundTrips) / (3.0 * o_.repeat * b.rows));
      }
      peakBatch = std::max(peakBatch, b.maxRssKb);
      lines.push_back({name, b});
    }
    const Figures set = Measure(t, Data(o_.rows), -1);
    lines.push_back({"set-based", set});

    std::printf("\n%s%s\n", t.name.c_str(), t.postgres ? (t.rttMs > 0 ? " round trip, through the proxy" : ", direct") : "");
    std::printf("  %-52s %12s %12s %12s %10s %10s\n", "contender", kPassNames[0], kPassNames[1], kPassNames[2],
                "/set-based", "x row");
    for (const Line& l : lines) {
      // Worst pass against the set-based load; best pass against the row path.
      double toSet = 0, toRow = 0;
      for (int p = 0; p < 3; ++p) {
        if (l.f.rate[p] > 0 && set.rate[p] > 0) toSet = std::max(toSet, set.rate[p] / l.f.rate[p]);
        if (l.f.rate[p] > 0 && row.rate[p] > 0) toRow = std::max(toRow, l.f.rate[p] / row.rate[p]);
      }
      std::printf("  %-52s %12s %12s %12s %9.2fx %9.1fx\n", l.name.c_str(), Rate(l.f.rate[0]).c_str(),
                  Rate(l.f.rate[1]).c_str(), Rate(l.f.rate[2]).c_str(), toSet, toRow);
    }
  }
  std::printf("\npeak memory (largest velk2zot-batch run): row path %ld KB, batched %ld KB\n", peakRow, peakBatch);
  std::printf("targets equal to the row path's on SQLite: %s\n", failed_ ? "NO" : "yes");
  if (!o_.sqliteOnly) {
    PgConn admin(pg_, pg_.adminDb, std::atoi(pg_.port.c_str()));
    admin.Exec("DROP DATABASE IF EXISTS " + pg_.database + " WITH (FORCE)");
  }
  if (o_.dir.empty()) fs::remove_all(dir_);
  return failed_ ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--rows" && more) {
      o.rows = std::atol(argv[++i]);
    } else if (a == "--rtt-ms" && more) {
      o.rtts = NumberList(argv[++i]);
    } else if (a == "--batch-sizes" && more) {
      o.batchSizes = NumberList(argv[++i]);
    } else if (a == "--row-path-seconds" && more) {
      o.rowPathSeconds = std::atof(argv[++i]);
    } else if (a == "--repeat" && more) {
      o.repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sqlite-only") {
      o.sqliteOnly = true;
    } else if (a == "--dir" && more) {
      o.dir = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--rows N] [--rtt-ms 0,1,10] [--batch-sizes 100,500,2000] [--row-path-seconds S] "
                   "[--repeat R] [--sqlite-only] [--dir DIR]\n",
                   argv[0]);
      return 2;
    }
  }
  if (o.rows <= 0 || o.rows > 9999999) {
    std::fprintf(stderr, "--rows must be between 1 and 9999999\n");
    return 2;
  }
  try {
    return Bench(o).Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vz_bench_link: %s\n", e.what());
    return 1;
  }
}
