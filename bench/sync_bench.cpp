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
#include "velk_rows.h"
#include "demo_db.h"
#include "platform/basic/process.h"
#include "platform/ui/ui.h"

namespace {

using namespace vz::bench;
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
