// Synchronisation benchmark: the real run (Form1's start-up and run sequence, a silent Ui)
// against two hand-written baselines on the same embedded-engine data, in one process.
//
//   vz_bench_sync [--rows N] [--dir DIR]
//
// Data: N clients and N suppliers from the demo generator (VELK file) and an empty ZOT
// file, copied three times so that each contender writes its own target. Two passes:
//   pass 1  every record is new;
//   pass 2  every source row was changed (its contact) in between, so every record is
//           rewritten.
// Contenders, per pass:
//   faithful  the main window's run: per row a configuration query, a source query, a
//             target query and an insert or update, through DB_Dll and the ADO-style layer;
//   (a)       a C++ loop over the raw SQLite API doing the same four statements per row with
//             prepared statements reused across rows, one commit per row;
//   (b)       one INSERT ... SELECT ... ON CONFLICT DO UPDATE per table in one transaction.
// The three targets must end with the same mapped values; the program checks that.
// Prints rows per second by CPU time and by wall time, the faithful run's ratio to (a) and
// (b), and the peak resident memory (getrusage) after the faithful passes and at the end. Run each N in its own
// process (bench/run.sh) to compare peak memory across N.
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/form1.h"
#include "demo_db.h"
#include "platform/basic/process.h"
#include "platform/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Answers every box without showing it: OK, Abort, No; counts the error reports.
class SilentUi : public vz::Ui {
 public:
  int MsgBox(const std::string&, int style, const std::string&) override {
    if (vz::style::Buttons(style) == vz::style::kAbortRetryIgnore) ++errors;
    return vz::NegativeAnswer(style);
  }
  std::string InputBox(const std::string&, const std::string&, const std::string&) override { return ""; }
  void AskLogin(vz::LoginData& data) override { data.aceptar = false; }
  void DoEvents() override {}
  long errors = 0;
};

class Tally : public vz::RunObserver {
 public:
  void OnRow(const std::string&, const std::string&, const vz::TransferResult& r) override {
    switch (r.outcome) {
      case vz::TransferOutcome::Inserted: ++inserted; break;
      case vz::TransferOutcome::Updated: ++updated; break;
      case vz::TransferOutcome::Unchanged: ++unchanged; break;
      default: ++other; break;
    }
  }
  long inserted = 0, updated = 0, unchanged = 0, other = 0;
};

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// This process's CPU time (user and system), in seconds. On a machine shared with other
// work the wall clock also counts the waits for a processor; CPU time does not.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Wall and CPU seconds of one phase.
struct Timing {
  double wall = 0, cpu = 0;
};

class Stopwatch {
 public:
  Stopwatch() : wall_(Clock::now()), cpu_(CpuSeconds()) {}
  Timing Elapsed() const { return {Seconds(wall_), CpuSeconds() - cpu_}; }

 private:
  Clock::time_point wall_;
  double cpu_;
};

// ---- Raw SQLite helpers for the baselines ----

struct Db {
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Fail("open " + path);
    // The same journal settings the engine uses.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
  }
  ~Db() { sqlite3_close_v2(db); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
  }
  void Exec(const std::string& sql) const {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  sqlite3* db = nullptr;
};

struct Stmt {
  Stmt(const Db& d, const std::string& sql) : db(d) {
    if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) d.Fail(sql);
  }
  ~Stmt() { sqlite3_finalize(st); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool Step() const {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db.Fail(sqlite3_sql(st));
    return false;
  }
  void Reset() const {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  void BindText(int i, const std::string& s) const {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  std::string Text(int i) const {
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  const Db& db;
  sqlite3_stmt* st = nullptr;
};

std::string TrimBlanks(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A value for a target column: the source column itself, or text made from it.
struct Cell {
  enum Kind { kNull, kInt, kReal, kText } kind = kNull;
  int64_t i = 0;
  double d = 0;
  std::string t;
  static Cell Of(sqlite3_stmt* st, int col) {
    Cell c;
    switch (sqlite3_column_type(st, col)) {
      case SQLITE_INTEGER: c.kind = kInt, c.i = sqlite3_column_int64(st, col); break;
      case SQLITE_FLOAT: c.kind = kReal, c.d = sqlite3_column_double(st, col); break;
      case SQLITE_NULL: break;
      default: c.kind = kText, c.t = reinterpret_cast<const char*>(sqlite3_column_text(st, col)); break;
    }
    return c;
  }
  static Cell Text(std::string s) {
    Cell c;
    c.kind = kText;
    c.t = std::move(s);
    return c;
  }
  void Bind(sqlite3_stmt* st, int i) const {
    switch (kind) {
      case kNull: sqlite3_bind_null(st, i); break;
      case kInt: sqlite3_bind_int64(st, i, this->i); break;
      case kReal: sqlite3_bind_double(st, i, d); break;
      case kText: sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT); break;
    }
  }
};

// ValorCampo: Null gives an empty text.
Cell Plain(sqlite3_stmt* st, int col) {
  Cell c = Cell::Of(st, col);
  if (c.kind == Cell::kNull) return Cell::Text("");
  return c;
}
std::string PlainText(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}
Cell Trimmed(sqlite3_stmt* st, int col) { return Cell::Text(TrimBlanks(PlainText(st, col))); }

// One table's mapping for the per-row baseline: the source columns read, and how each
// target column is made from them.
struct Mapping {
  const char* view;
  const char* table;
  const char* key;
  std::string sourceColumns;
  std::vector<const char*> targetColumns;
  std::function<std::vector<Cell>(sqlite3_stmt* src, const std::string& codigoDestino)> values;
};

Mapping ClientMapping() {
  return {"vt_clientes", "MA_Clientes", "IdCliente",
          "razon_social, Dada_De_Baja, CodigoOpcional, Calle, Numero, Piso, Departamento, Localidad, CPostal, "
          "Provincia, Telefono, NUMERO_DOCUMENTO, IVA, Documento_Tipo, Limite_Credito, Contacto, IDCond_Cpra_Vta, "
          "Descuento, Observaciones, Zona",
          {"CODIGO", "razon_social", "inactivo", "Codigo_Velk", "Domicilio", "Localidad", "Cod_Pos", "Provincia",
           "Telefono", "Cuit", "IvaCond", "TIPO_DOCUMENTO", "Limite_Credito", "Contacto", "Cond_Venta", "Bonificacion",
           "Observaciones", "Ruteo", "Gran_contrib", "Codigo_Sucursal", "Clave"},
          [](sqlite3_stmt* s, const std::string& destino) {
            const std::string opcional = PlainText(s, 2);
            const bool usarDestino = sqlite3_column_type(s, 2) == SQLITE_NULL || TrimBlanks(opcional).empty();
            Cell gran;
            gran.kind = Cell::kInt;
            return std::vector<Cell>{
                Cell::Text(destino), Plain(s, 0), Cell::Of(s, 1),
                usarDestino ? Cell::Text(TrimBlanks(destino)) : Plain(s, 2),
                Cell::Text(PlainText(s, 3) + " " + PlainText(s, 4) + " " + PlainText(s, 5) + " " + PlainText(s, 6)),
                Plain(s, 7), Trimmed(s, 8), Trimmed(s, 9), Trimmed(s, 10), Plain(s, 11), Plain(s, 12), Plain(s, 13),
                Plain(s, 14), Trimmed(s, 15), Plain(s, 16), Plain(s, 17), Plain(s, 18), Plain(s, 19), gran,
                Cell::Text(""), Cell::Text("")};
          }};
}

Mapping SupplierMapping() {
  return {"vt_proveedores", "MA_proveedores", "IdProveedor",
          "razon_social, Calle, Numero, Piso, Departamento, Localidad, CPostal, Provincia, Telefono, "
          "NUMERO_DOCUMENTO, Dada_De_Baja, IVA, Contacto",
          {"CODIGO", "razon_social", "Domicilio", "Localidad", "Cp", "Provincia", "Telefono", "Cuit", "inactivo",
           "IvaCond", "Responsable"},
          [](sqlite3_stmt* s, const std::string& destino) {
            return std::vector<Cell>{
                Cell::Text(destino), Plain(s, 0),
                Cell::Text(TrimBlanks(PlainText(s, 1)) + " " + PlainText(s, 2) + " " + PlainText(s, 3) + " " +
                           PlainText(s, 4)),
                Trimmed(s, 5), Trimmed(s, 6), Trimmed(s, 7), Trimmed(s, 8), Plain(s, 9), Cell::Of(s, 10),
                Plain(s, 11), Trimmed(s, 12)};
          }};
}

std::string Last(const std::string& code, int digits) {
  if (digits <= 0) return "";
  return code.size() <= static_cast<std::size_t>(digits) ? code : code.substr(code.size() - static_cast<std::size_t>(digits));
}

// Baseline (a): the four statements per row, prepared once, autocommit (one commit per row).
long PerRowLoop(const std::string& velkPath, const std::string& zotPath, const Mapping& m) {
  Db velk(velkPath), zot(zotPath);
  std::string insert = fmt::format("INSERT INTO {} (", m.table), values = ") VALUES (";
  std::string update = fmt::format("UPDATE {} SET ", m.table);
  for (std::size_t i = 0; i < m.targetColumns.size(); ++i) {
    insert += (i ? ", " : "") + std::string(m.targetColumns[i]);
    values += i ? ", ?" : "?";
    update += fmt::format("{}{} = ?{}", i ? ", " : "", m.targetColumns[i], i + 1);
  }
  Stmt walk(velk, fmt::format("SELECT CODIGO FROM {}", m.view));
  Stmt config(velk, "SELECT Valor FROM ta_configuracion WHERE Clave = 'DIGITOS_CUENTA'");
  Stmt source(velk, fmt::format("SELECT {} FROM {} WHERE CODIGO = ?", m.sourceColumns, m.view));
  Stmt target(zot, fmt::format("SELECT {} FROM {} WHERE CODIGO = ?", m.key, m.table));
  Stmt ins(zot, insert + values + ")");
  Stmt upd(zot, update + fmt::format(" WHERE {} = ?{}", m.key, m.targetColumns.size() + 1));
  long rows = 0;
  while (walk.Step()) {
    const std::string codigo = walk.Text(0);
    config.Reset();
    const int digits = config.Step() ? std::atoi(TrimBlanks(config.Text(0)).c_str()) : 0;
    const std::string destino = Last(codigo, digits);
    source.Reset();
    source.BindText(1, codigo);
    if (!source.Step()) continue;
    const std::vector<Cell> cells = m.values(source.st, destino);
    source.Reset();
    target.Reset();
    target.BindText(1, destino);
    std::optional<int64_t> id;
    if (target.Step()) id = sqlite3_column_int64(target.st, 0);
    // Reset before writing, or the pending read would hold the row's commit back.
    target.Reset();
    const Stmt& write = id ? upd : ins;
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i].Bind(write.st, static_cast<int>(i) + 1);
    if (id) sqlite3_bind_int64(upd.st, static_cast<int>(cells.size()) + 1, *id);
    write.Step();
    write.Reset();
    ++rows;
  }
  return rows;
}

// Baseline (b): one upsert per table, in one transaction.
void SetBased(const std::string& velkPath, const std::string& zotPath, int digits) {
  Db zot(zotPath);
  zot.Exec(fmt::format("ATTACH DATABASE '{}' AS velk", velkPath));
  const std::string d = std::to_string(digits);
  zot.Exec("BEGIN");
  zot.Exec(
      "INSERT INTO MA_Clientes (CODIGO, razon_social, inactivo, Codigo_Velk, Domicilio, Localidad, Cod_Pos, Provincia, "
      "Telefono, Cuit, IvaCond, TIPO_DOCUMENTO, Limite_Credito, Contacto, Cond_Venta, Bonificacion, Observaciones, "
      "Ruteo, Gran_contrib, Codigo_Sucursal, Clave) "
      "SELECT substr(CODIGO, -" + d + "), ifnull(razon_social, ''), Dada_De_Baja, "
      "CASE WHEN CodigoOpcional IS NULL OR trim(CodigoOpcional, ' ') = '' THEN trim(substr(CODIGO, -" + d + "), ' ') "
      "ELSE CodigoOpcional END, "
      "ifnull(Calle, '') || ' ' || ifnull(Numero, '') || ' ' || ifnull(Piso, '') || ' ' || ifnull(Departamento, ''), "
      "ifnull(Localidad, ''), trim(ifnull(CPostal, ''), ' '), trim(ifnull(Provincia, ''), ' '), "
      "trim(ifnull(Telefono, ''), ' '), ifnull(NUMERO_DOCUMENTO, ''), ifnull(IVA, ''), ifnull(Documento_Tipo, ''), "
      "ifnull(Limite_Credito, ''), trim(ifnull(Contacto, ''), ' '), ifnull(IDCond_Cpra_Vta, ''), ifnull(Descuento, ''), "
      "ifnull(Observaciones, ''), ifnull(Zona, ''), 0, '', '' "
      "FROM velk.vt_clientes WHERE true "
      "ON CONFLICT (CODIGO) DO UPDATE SET razon_social = excluded.razon_social, inactivo = excluded.inactivo, "
      "Codigo_Velk = excluded.Codigo_Velk, Domicilio = excluded.Domicilio, Localidad = excluded.Localidad, "
      "Cod_Pos = excluded.Cod_Pos, Provincia = excluded.Provincia, Telefono = excluded.Telefono, Cuit = excluded.Cuit, "
      "IvaCond = excluded.IvaCond, TIPO_DOCUMENTO = excluded.TIPO_DOCUMENTO, Limite_Credito = excluded.Limite_Credito, "
      "Contacto = excluded.Contacto, Cond_Venta = excluded.Cond_Venta, Bonificacion = excluded.Bonificacion, "
      "Observaciones = excluded.Observaciones, Ruteo = excluded.Ruteo, Gran_contrib = excluded.Gran_contrib, "
      "Codigo_Sucursal = excluded.Codigo_Sucursal, Clave = excluded.Clave");
  zot.Exec(
      "INSERT INTO MA_proveedores (CODIGO, razon_social, Domicilio, Localidad, Cp, Provincia, Telefono, Cuit, inactivo, "
      "IvaCond, Responsable) "
      "SELECT substr(CODIGO, -" + d + "), ifnull(razon_social, ''), "
      "trim(ifnull(Calle, ''), ' ') || ' ' || ifnull(Numero, '') || ' ' || ifnull(Piso, '') || ' ' || "
      "ifnull(Departamento, ''), trim(ifnull(Localidad, ''), ' '), trim(ifnull(CPostal, ''), ' '), "
      "trim(ifnull(Provincia, ''), ' '), trim(ifnull(Telefono, ''), ' '), ifnull(NUMERO_DOCUMENTO, ''), Dada_De_Baja, "
      "ifnull(IVA, ''), trim(ifnull(Contacto, ''), ' ') "
      "FROM velk.vt_proveedores WHERE true "
      "ON CONFLICT (CODIGO) DO UPDATE SET razon_social = excluded.razon_social, Domicilio = excluded.Domicilio, "
      "Localidad = excluded.Localidad, Cp = excluded.Cp, Provincia = excluded.Provincia, Telefono = excluded.Telefono, "
      "Cuit = excluded.Cuit, inactivo = excluded.inactivo, IvaCond = excluded.IvaCond, Responsable = excluded.Responsable");
  zot.Exec("COMMIT");
  zot.Exec("DETACH DATABASE velk");
}

// A digest (row count and 64-bit FNV-1a hash) of every mapped value of both target
// tables, in code order.
std::string Contents(const std::string& zotPath) {
  Db zot(zotPath);
  uint64_t hash = 1469598103934665603ULL;
  long rows = 0;
  auto add = [&hash](const std::string& s) {
    for (unsigned char c : s) hash = (hash ^ c) * 1099511628211ULL;
  };
  for (const char* sql :
       {"SELECT quote(CODIGO), quote(razon_social), quote(inactivo), quote(Codigo_Velk), quote(Domicilio), "
        "quote(Localidad), quote(Cod_Pos), quote(Provincia), quote(Telefono), quote(Cuit), quote(IvaCond), "
        "quote(TIPO_DOCUMENTO), quote(Limite_Credito), quote(Contacto), quote(Cond_Venta), quote(Bonificacion), "
        "quote(Observaciones), quote(Ruteo), quote(Gran_contrib), quote(Codigo_Sucursal), quote(Clave) "
        "FROM MA_Clientes ORDER BY CODIGO",
        "SELECT quote(CODIGO), quote(razon_social), quote(Domicilio), quote(Localidad), quote(Cp), quote(Provincia), "
        "quote(Telefono), quote(Cuit), quote(inactivo), quote(IvaCond), quote(Responsable) "
        "FROM MA_proveedores ORDER BY CODIGO"}) {
    Stmt st(zot, sql);
    while (st.Step()) {
      for (int i = 0; i < sqlite3_column_count(st.st); ++i) add(st.Text(i) + "|");
      add("\n");
      ++rows;
    }
  }
  return fmt::format("{} rows, {:016x}", rows, hash);
}

struct PassFigures {
  Timing faithful, a, b;
};

}  // namespace

int main(int argc, char** argv) {
  long n = 10000;
  std::optional<std::string> dirArg;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rows" && i + 1 < argc) {
      n = std::atol(argv[++i]);
    } else if (a == "--dir" && i + 1 < argc) {
      dirArg = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--rows N] [--dir DIR]\n", argv[0]);
      return 2;
    }
  }
  if (n <= 0 || n > 9999999) {
    std::fprintf(stderr, "--rows must be between 1 and 9999999\n");
    return 2;
  }
  try {
    const fs::path dir = dirArg ? fs::path(*dirArg) : fs::temp_directory_path() / fmt::format("vz-bench-{}", n);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string velk = (dir / "velk.db").string();
    const std::string zotF = (dir / "zot_faithful.db").string();
    const std::string zotA = (dir / "zot_a.db").string();
    const std::string zotB = (dir / "zot_b.db").string();
    const vz::cli::DemoSize size{static_cast<int>(n), static_cast<int>(n)};
    const int digits = vz::cli::CodeWidth(size);

    const Clock::time_point t = Clock::now();
    vz::cli::CreateZotDatabase(zotF);
    fs::copy_file(zotF, zotA);
    fs::copy_file(zotF, zotB);
    vz::cli::CreateVelkDatabase(velk, zotF, size);
    const double generation = Seconds(t);
    const long rowsPerPass = 2 * n;
    std::printf("N = %ld clients and %ld suppliers (%ld rows per pass); data made in %.2f s, peak %ld KB\n", n, n,
                rowsPerPass, generation, PeakKb());

    SilentUi ui;
    vz::UiScope uiScope(ui);
    vz::SetProgramFolder(dir.string());
    vz::SetCommandLineText("@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;");
    vz::Form1 form;
    form.Form_Load();
    Tally tally;
    form.SetObserver(&tally);

    PassFigures pass[2];
    long peakAfterFaithful = 0;
    for (int p = 0; p < 2; ++p) {
      if (p == 1) {
        // Every source row changes, so pass 2 rewrites every record.
        Db v(velk);
        v.Exec("UPDATE ma_clientes SET Contacto = ifnull(trim(Contacto, ' '), 'Mesa de entradas') || ' (2)'");
        v.Exec("UPDATE ma_proveedores SET Contacto = ifnull(trim(Contacto, ' '), 'Ventas') || ' (2)'");
      }
      tally = Tally{};
      Stopwatch faithful;
      form.Command1_Click();
      pass[p].faithful = faithful.Elapsed();
      peakAfterFaithful = PeakKb();
      const long expected = p == 0 ? tally.inserted : tally.updated;
      if (expected != rowsPerPass || ui.errors != 0) {
        std::fprintf(stderr, "faithful pass %d: %ld new, %ld updated, %ld unchanged, %ld other, %ld error reports\n",
                     p + 1, tally.inserted, tally.updated, tally.unchanged, tally.other, ui.errors);
        return 1;
      }

      Stopwatch a;
      long rows = PerRowLoop(velk, zotA, ClientMapping());
      rows += PerRowLoop(velk, zotA, SupplierMapping());
      pass[p].a = a.Elapsed();
      if (rows != rowsPerPass) throw std::runtime_error("baseline (a) handled " + std::to_string(rows) + " rows");

      Stopwatch b;
      SetBased(velk, zotB, digits);
      pass[p].b = b.Elapsed();
    }

    const std::string faithfulContents = Contents(zotF);
    const bool sameA = faithfulContents == Contents(zotA);
    const bool sameB = faithfulContents == Contents(zotB);

    const char* names[2] = {"pass 1 (all new)", "pass 2 (all rewritten)"};
    for (int p = 0; p < 2; ++p) {
      const PassFigures& f = pass[p];
      std::printf("%s\n", names[p]);
      std::printf("  rows/s by CPU time:  faithful %8.0f | (a) per-row loop %8.0f | (b) set-based %9.0f | "
                  "faithful/(a) %.2f | faithful/(b) %.3f\n",
                  rowsPerPass / f.faithful.cpu, rowsPerPass / f.a.cpu, rowsPerPass / f.b.cpu, f.a.cpu / f.faithful.cpu,
                  f.b.cpu / f.faithful.cpu);
      std::printf("  rows/s by wall time: faithful %8.0f | (a) per-row loop %8.0f | (b) set-based %9.0f | "
                  "faithful/(a) %.2f | faithful/(b) %.3f\n",
                  rowsPerPass / f.faithful.wall, rowsPerPass / f.a.wall, rowsPerPass / f.b.wall,
                  f.a.wall / f.faithful.wall, f.b.wall / f.faithful.wall);
    }
    std::printf("peak memory: %ld KB after the faithful passes, %ld KB at the end\n", peakAfterFaithful, PeakKb());
    std::printf("targets equal: faithful = (a) %s, faithful = (b) %s\n", sameA ? "yes" : "NO", sameB ? "yes" : "NO");
    if (!dirArg) fs::remove_all(dir);
    return sameA && sameB ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vz_bench_sync: %s\n", e.what());
    return 1;
  }
}
