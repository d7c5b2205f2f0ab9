// Big-field benchmark: velk2zot-batch on the demo databases where one client's
// Observaciones holds a huge text (200 MB by default), against the same run without it.
//
//   vz_bench_big_field --batch PATH/velk2zot-batch [--mb 200] [--clients 200] [--dir DIR]
//
// The value is over the value limit (16 MB): the run must report that client as failed,
// with the reason, and go on with every other row; its peak resident memory (the child
// process's, from wait4) must stay within a small multiple of the limit. Prints both runs'
// peaks and exit statuses and the report line of the big client; exits 1 when the run
// did not go on, the row was not reported, or the peak went past four times the limit
// over the run without the value.
//
//   vz_bench_big_field --batch PATH/velk2zot-batch --rows 500 [--row-mb 15] [--batch-size 500]
//                      [--max-peak-mb 200] [--dir DIR]
//
// Many big values under the limit: every client's Observaciones holds a text of --row-mb
// MB (the ZOT column made a TEXT that takes it). The run row by row and the batched run
// (--batch-size) each write every row into a target of their own (one after the other;
// each target takes rows x row-mb of disk), and the batched run goes again over its
// target, where nothing changed; prints the peaks and exits 1 when a run did not end as
// it should or a batched run's peak went past --max-peak-mb: a batch is bounded by the
// bytes it holds as well as by its rows.
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_db.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  int status = -1;
  long peakKb = 0;
};

// Runs the program with its output into `log`; the child's own peak memory from wait4.
Run RunChild(const std::vector<std::string>& args, const std::string& log) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    std::FILE* out = std::fopen(log.c_str(), "w");
    if (out) {
      dup2(fileno(out), 1);
      dup2(fileno(out), 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, u.ru_maxrss};
}

void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  char* msg = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  const std::string why = msg ? msg : "";
  sqlite3_free(msg);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(why);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string LineWith(const std::string& text, const std::string& what) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(what) != std::string::npos) return line;
  return "";
}

}  // namespace

long Count(const std::string& text, const std::string& what) {
  long n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Many values of `rowMb` MB: the row path and the batched path, each into its own target.
int ManyBigRows(const std::string& batch, const std::string& dir, long rows, long rowMb, long batchSize, long maxPeakMb) {
  const std::string velk = dir + "/velk.db", zotTemplate = dir + "/zot-template.db", zot = dir + "/zot.db";
  vz::cli::CreateZotDatabase(zotTemplate);
  // The ZOT column takes texts of any length.
  Exec(zotTemplate, "ALTER TABLE MA_Clientes RENAME COLUMN Observaciones TO Observaciones_500;"
                    "ALTER TABLE MA_Clientes ADD COLUMN Observaciones TEXT;");
  vz::cli::CreateVelkDatabase(velk, zotTemplate, {static_cast<int>(rows), 50});
  // The big text is stored once and every client's row gives it: the file stays small, and
  // SQLite reads the value from its pages for every row as it would read a value of its own.
  Exec(velk, fmt::format("CREATE TABLE vz_grande (texto TEXT);"
                         "INSERT INTO vz_grande VALUES (replace(hex(zeroblob({})), '00', 'ab'));"
                         "DROP VIEW vt_clientes;"
                         "CREATE VIEW vt_clientes AS "
                         "SELECT c.CODIGO, c.razon_social, c.Nombre_Fantasia, c.Dada_De_Baja, c.CodigoOpcional, c.Calle, "
                         "c.Numero, c.Piso, c.Departamento, c.Localidad, c.CPostal, p.Descripcion AS Provincia, "
                         "c.Telefono, c.Email, c.NUMERO_DOCUMENTO, c.IVA, c.Documento_Tipo, c.Limite_Credito, "
                         "c.Contacto, c.IDCond_Cpra_Vta, c.Descuento, g.texto AS Observaciones, c.Zona, c.Fecha_Alta "
                         "FROM ma_clientes c LEFT JOIN ta_provincias p ON p.IDProvincia = c.IDProvincia "
                         "CROSS JOIN vz_grande g;",
                         rowMb * 1024 * 1024 / 2));
  const std::string params = "@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;";
  fmt::print("{} clients with {} MB of Observaciones each, 50 suppliers\n", rows, rowMb);
  bool ok = true;
  long batchedPeak = 0;
  for (const long size : {0L, batchSize}) {
    fs::remove(zot);
    fs::copy_file(zotTemplate, zot);
    vz::cli::PointVelkAtZot(velk, zot);
    std::vector<std::string> args = {batch, "--app-dir", dir, "--quiet", "--report", dir + "/many.csv"};
    if (size > 0) {
      args.push_back("--batch-size");
      args.push_back(std::to_string(size));
    }
    args.push_back(params);
    const Run run = RunChild(args, dir + "/many.log");
    const long written = Count(ReadAll(dir + "/many.csv"), ",nuevo,");
    const std::string name = size > 0 ? fmt::format("batched ({} rows):", size) : std::string("row path:");
    fmt::print("{:<26} exit {}, rows written {} of {}, peak {} KB\n", name, run.status, written, rows + 50, run.peakKb);
    ok = ok && run.status == 0 && written == rows + 50;
    if (size > 0) {
      // Again, nothing changed: the batch reads the big values back from the target.
      const Run again = RunChild(args, dir + "/many.log");
      const long same = Count(ReadAll(dir + "/many.csv"), ",sin_cambios,");
      fmt::print("{:<26} exit {}, rows unchanged {} of {}, peak {} KB\n", "batched, nothing changed:", again.status,
                 same, rows + 50, again.peakKb);
      ok = ok && again.status == 0 && same == rows + 50;
      batchedPeak = std::max(run.peakKb, again.peakKb);
    }
    fs::remove(zot);
  }
  const bool bounded = batchedPeak < maxPeakMb * 1024;
  fmt::print("every row written: {}; batched peak under {} MB: {}\n", ok ? "yes" : "NO", maxPeakMb,
             bounded ? "yes" : "NO");
  return ok && bounded ? 0 : 1;
}

int main(int argc, char** argv) {
  std::string batch, dir;
  long mb = 200, clients = 200, rows = 0, rowMb = 15, batchSize = 500, maxPeakMb = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--batch") batch = argv[i + 1];
    if (a == "--mb") mb = std::atol(argv[i + 1]);
    if (a == "--clients") clients = std::atol(argv[i + 1]);
    if (a == "--dir") dir = argv[i + 1];
    if (a == "--rows") rows = std::atol(argv[i + 1]);
    if (a == "--row-mb") rowMb = std::atol(argv[i + 1]);
    if (a == "--batch-size") batchSize = std::atol(argv[i + 1]);
    if (a == "--max-peak-mb") maxPeakMb = std::atol(argv[i + 1]);
  }
  if (batch.empty()) {
    std::fprintf(stderr, "usage: vz_bench_big_field --batch PATH/velk2zot-batch [--mb N] [--clients N] [--dir DIR]\n"
                         "       vz_bench_big_field --batch PATH/velk2zot-batch --rows N [--row-mb N] [--batch-size N] [--max-peak-mb N] [--dir DIR]\n");
    return 2;
  }
  const bool keep = !dir.empty();
  if (!keep) dir = fs::temp_directory_path() / fmt::format("vz-big-field-{}", getpid());
  fs::create_directories(dir);
  try {
    if (rows > 0) {
      const int code = ManyBigRows(batch, dir, rows, rowMb, batchSize, maxPeakMb);
      if (!keep) fs::remove_all(dir);
      return code;
    }
    const std::string velk = dir + "/velk.db", zot = dir + "/zot.db", zotBig = dir + "/zot-big.db";
    vz::cli::CreateZotDatabase(zot);
    vz::cli::CreateVelkDatabase(velk, zot, {static_cast<int>(clients), 50});
    fs::copy_file(zot, zotBig);
    const std::string code = vz::cli::ClientCode(static_cast<int>(clients / 2), vz::cli::CodeWidth({static_cast<int>(clients), 50}));
    const std::string params = "@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;";

    // The run without the big value.
    const Run plain = RunChild({batch, "--app-dir", dir, "--quiet", "--report", dir + "/plain.csv", params}, dir + "/plain.log");

    // The same data with the big value, written into another target.
    Exec(velk, fmt::format("UPDATE ma_clientes SET Observaciones = replace(hex(zeroblob({})), '00', 'ab') WHERE CODIGO = '{}';",
                           mb * 1024 * 1024 / 2, code));
    vz::cli::PointVelkAtZot(velk, zotBig);
    const Run big = RunChild({batch, "--app-dir", dir, "--quiet", "--report", dir + "/big.csv", params}, dir + "/big.log");

    const std::string report = ReadAll(dir + "/big.csv");
    const std::string line = LineWith(report, code);
    long written = 0;
    for (const char* what : {",nuevo,", ",actualizado,", ",sin_cambios,"}) {
      std::istringstream in(report);
      for (std::string l; std::getline(in, l);)
        if (l.find(what) != std::string::npos) ++written;
    }
    const long limitKb = 16 * 1024;
    fmt::print("value: {} MB in client {} (limit 16 MB); {} clients, 50 suppliers\n", mb, code, clients);
    fmt::print("run without it: exit {}, peak {} KB\n", plain.status, plain.peakKb);
    fmt::print("run with it:    exit {}, peak {} KB ({:+} KB, {:.2f} times the limit)\n", big.status, big.peakKb,
               big.peakKb - plain.peakKb, double(big.peakKb - plain.peakKb) / limitKb);
    fmt::print("rows written: {} of {}\n", written, clients + 50);
    fmt::print("report line:    {}\n", line.substr(0, 300));
    const bool reported = line.find("fallido") != std::string::npos && line.find("Observaciones") != std::string::npos;
    const bool wentOn = written == clients + 50 - 1;
    const bool bounded = big.peakKb - plain.peakKb < 4 * limitKb;
    fmt::print("row reported: {}; run went on: {}; peak within 4 times the limit: {}\n", reported ? "yes" : "NO",
               wentOn ? "yes" : "NO", bounded ? "yes" : "NO");
    if (!keep) fs::remove_all(dir);
    return reported && wentOn && bounded ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vz_bench_big_field: %s\n", e.what());
    return 2;
  }
}
