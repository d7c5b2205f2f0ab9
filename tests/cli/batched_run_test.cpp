// The batched path (velk2zot-batch --batch-size N) against the row path, as operators run
// them, on the same source data and a fresh target each: the targets must end equal value
// by value, and the report, the change file, the summary counts, the error reports and the
// exit code must be the same, row for row. On SQLite files and on the PostgreSQL test server (the ZOT
// database named as an ODBC data source in the VELK configuration).
#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "batch_run.h"
#include "demo_db.h"
#include "platform/ado/connection.h"
#include "platform/ado/value_limits.h"
#include "support/fixtures.h"
#include "support/odbc_config.h"
#include "target_rows.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

constexpr int kClientes = 150;
constexpr int kProveedores = 60;

// What a run left: its exit code, summary counts (times taken out), error reports, report
// file and the target's contents (on SQLite also as SQLite holds them).
struct Capture {
  int code = -1;
  std::string summary;
  std::string err;
  std::string report;
  std::string changes;
  std::vector<std::string> target;
  std::vector<std::string> raw;
};

// The batched path says once per run and cause that it wrote rows one by one; the row
// path has nothing to say so.
std::string WithoutRowByRowNotes(const std::string& err) {
  return std::regex_replace(err, std::regex("[^\n]* fila por fila: [^\n]*\n"), "");
}

void ExpectSameRows(const std::vector<std::string>& row, const std::vector<std::string>& batched) {
  ASSERT_EQ(batched.size(), row.size());
  int differing = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (batched[i] == row[i]) continue;
    if (++differing <= 5) ADD_FAILURE() << "batched: " << batched[i] << "\nrow path: " << row[i];
  }
  EXPECT_EQ(differing, 0);
}

void ExpectSame(const Capture& row, const Capture& batched, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(batched.code, row.code);
  EXPECT_EQ(batched.summary, row.summary);
  EXPECT_EQ(WithoutRowByRowNotes(batched.err), row.err);
  EXPECT_EQ(batched.report, row.report);
  EXPECT_EQ(batched.changes, row.changes);
  ExpectSameRows(row.target, batched.target);
  ExpectSameRows(row.raw, batched.raw);
}

// A text of `bytes` bytes made by SQLite itself ('ab' repeated).
std::string BigText(int64_t bytes) {
  return "replace(hex(zeroblob(" + std::to_string(bytes / 2) + ")), '00', 'ab')";
}

class BatchedRunTest : public ::testing::TestWithParam<std::string> {
 protected:
  bool Postgres() const { return GetParam() == "PostgreSQL"; }
  // The ZOT database a SQLite file, reached by the embedded engine or through the SQLite
  // ODBC driver.
  bool SqliteFile() const { return !Postgres(); }
  bool SqliteOdbc() const { return GetParam() == "SQLiteOdbc"; }

  void SetUp() override {
    if (SqliteOdbc()) {
      std::string why;
      if (SqliteOdbcConnString(zot_, &why).empty()) GTEST_SKIP() << why;
    }
    if (Postgres()) {
      pg_ = PostgresEngineFixture();
      const std::string why = pg_.unavailable();
      if (!why.empty()) GTEST_SKIP() << why;
      pgCs_ = pg_.createDatabase(dir_.Path());
      ASSERT_FALSE(pgCs_.empty());
      pg_.runSql(pgCs_, ReadFile(std::string(VZ_SOURCE_DIR) + "/demo/zot_schema_postgresql.sql"));
    }
    cli::CreateZotDatabase(zotTemplate_);
    cli::CreateVelkDatabase(velkTemplate_, zot_, {kClientes, kProveedores});
    if (Postgres()) {
      std::string password = PgPassword();
      for (std::size_t at = password.find('\''); at != std::string::npos; at = password.find('\'', at + 2))
        password.insert(at, "'");
      RunSqlite(velkTemplate_,
                "update ta_configuracion set Valor = 'vzpg' where Clave = 'ZOT_Servidor';"
                "update ta_configuracion set Valor = '" +
                    ado::ConnectionValue(ado::ParseConnectionString(pgCs_), "Database") +
                    "' where Clave = 'ZOT_BaseDeDatos';"
                    "update ta_configuracion set Valor = '" + std::string(std::getenv("VZ_PG_USER")) +
                    "' where Clave = 'ZOT_Usuario';"
                    "update ta_configuracion set Valor = '" + password + "' where Clave = 'ZOT_Password';");
    }
    if (SqliteOdbc()) {
      RunSqlite(velkTemplate_, "update ta_configuracion set Valor = 'vzsqlite' where Clave = 'ZOT_Servidor';"
                               "update ta_configuracion set Valor = '" + zot_ + "' where Clave = 'ZOT_BaseDeDatos';");
    }
  }
  void TearDown() override {
    if (!pgCs_.empty()) pg_.dropDatabase(pgCs_);
  }

  // Set-up of the target that every run keeps: `sqlite` runs on each fresh file,
  // `postgres` once on the server (EmptyTarget keeps its triggers).
  void TargetSql(const std::string& sqlite, const std::string& postgres) {
    if (Postgres()) {
      if (postgres.empty()) return;
      pg_.runSql(pgCs_, postgres);
    } else {
      targetSetup_ += sqlite;
    }
  }

  void EmptyTarget() {
    if (Postgres()) {
      pg_.runSql(pgCs_, "TRUNCATE MA_Clientes, MA_proveedores RESTART IDENTITY");
    } else {
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(zot_ + suffix);
      fs::copy_file(zotTemplate_, zot_);
      if (!targetSetup_.empty()) RunSqlite(zot_, targetSetup_);
    }
  }

  std::string TargetConnString() const { return Postgres() ? pgCs_ : SqliteConnString(zot_); }

  // A fresh copy of the source for one path's runs.
  std::string FreshVelk(const std::string& name) {
    const std::string path = dir_.File(name);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    fs::copy_file(velkTemplate_, path);
    return path;
  }

  std::vector<std::string> Args(const std::string& velk, long batchSize, const std::vector<std::string>& extra) {
    std::vector<std::string> args{"--quiet", "--app-dir", dir_.Path(), "--report", dir_.File("informe.csv"),
                                  "--changes", dir_.File("cambios.csv")};
    if (batchSize > 0) {
      args.push_back("--batch-size");
      args.push_back(std::to_string(batchSize));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("@Server=(sqlite); @DbName=" + velk + "; @Usuario=admin;");
    return args;
  }

  Capture Run(const std::string& velk, long batchSize, const std::vector<std::string>& extra = {}) {
    // The sanitizer pass: unixODBC unloads the SQLite ODBC driver with its last handle, and
    // what the driver keeps in its own globals would then be reported as leaks of an
    // unknown module (kept loaded, it leaks nothing); the engine's own handles are checked
    // for leaks by the ODBC tests in process.
    std::map<std::string, std::string> env;
    if (SqliteOdbc()) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      env["ASAN_OPTIONS"] = std::string(asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
    }
    const BatchOutcome r = RunBatchProgram(Args(velk, batchSize, extra), env);
    Capture c;
    c.code = r.code;
    c.summary = std::regex_replace(r.out, std::regex("; [0-9]+,[0-9]+ s"), "");
    c.err = r.err;
    c.report = ReadFile(dir_.File("informe.csv"));
    c.changes = ReadFile(dir_.File("cambios.csv"));
    c.target = TargetRows(TargetConnString());
    if (SqliteFile()) c.raw = RawTargetRows(zot_);
    return c;
  }

  // Each path runs `runs` in turn from an empty target on its own copy of the source;
  // `between[i]` runs on that copy after run i. Every batched run must equal the row
  // path's run.
  // `targetBetween[i]` runs on the target after run i (a SQLite target only).
  void ExpectPathsAlike(const std::vector<long>& batchSizes, int runs,
                        const std::vector<std::string>& between = {},
                        const std::vector<std::string>& extra = {},
                        const std::vector<std::string>& lastRunExtra = {},
                        const std::vector<std::string>& targetBetween = {}) {
    auto argsOf = [&](int i) {
      std::vector<std::string> a = extra;
      if (i == runs - 1) a.insert(a.end(), lastRunExtra.begin(), lastRunExtra.end());
      return a;
    };
    std::vector<Capture> row;
    for (long n : std::vector<long>{0}) {
      EmptyTarget();
      const std::string velk = FreshVelk("velk-row.db");
      for (int i = 0; i < runs; ++i) {
        row.push_back(Run(velk, n, argsOf(i)));
        if (i < static_cast<int>(between.size()) && !between[i].empty()) RunSqlite(velk, between[i]);
        if (i < static_cast<int>(targetBetween.size()) && !targetBetween[i].empty()) RunSqlite(zot_, targetBetween[i]);
      }
    }
    for (long n : batchSizes) {
      EmptyTarget();
      const std::string velk = FreshVelk("velk-batch.db");
      for (int i = 0; i < runs; ++i) {
        ExpectSame(row[static_cast<std::size_t>(i)], Run(velk, n, argsOf(i)),
                   "batch size " + std::to_string(n) + ", run " + std::to_string(i + 1));
        if (i < static_cast<int>(between.size()) && !between[i].empty()) RunSqlite(velk, between[i]);
        if (i < static_cast<int>(targetBetween.size()) && !targetBetween[i].empty()) RunSqlite(zot_, targetBetween[i]);
      }
    }
  }

  TempDir dir_;
  EngineFixture pg_;
  std::string pgCs_;
  std::string velkTemplate_ = dir_.File("velk-template.db");
  std::string zotTemplate_ = dir_.File("zot-template.db");
  std::string zot_ = dir_.File("zot.db");
  std::string targetSetup_;
};

// New records, then nothing changed, then some changed: the same records, reports and
// counts whatever the batch size (one row, a few, more than the table holds).
TEST_P(BatchedRunTest, EndsAsTheRowPathRunAfterRun) {
  ExpectPathsAlike({1, 7, 500}, 3,
                   {"",
                    "update ma_clientes set Limite_Credito = 7250.75, Dada_De_Baja = 1 where CODIGO = '000010';"
                    "update ma_clientes set Contacto = ' Inés Peña ', CodigoOpcional = ' ALT' where CODIGO in "
                    "('000011', '000012', '000140');"
                    "update ma_proveedores set Calle = '  Mitre ', IDProvincia = NULL where CODIGO = 'P00005'"});
}

// The target refuses some rows: each fails alone with its own report, as on the row
// path, whatever the answer to its report; the rest of its batch is written.
TEST_P(BatchedRunTest, RefusedRowsFailAloneAsOnTheRowPath) {
  TargetSql(
      "CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes WHEN NEW.CODIGO IN ('000007', '000031') "
      "BEGIN SELECT RAISE(ABORT, 'cliente bloqueado, ver legajo'); END;"
      "CREATE TRIGGER rechazo_p BEFORE UPDATE ON MA_proveedores WHEN NEW.CODIGO = 'P00011' "
      "BEGIN SELECT RAISE(ABORT, 'proveedor bloqueado'); END;",
      "CREATE FUNCTION rechazo() RETURNS trigger AS $$ BEGIN "
      "IF NEW.codigo IN ('000007', '000031') THEN RAISE EXCEPTION 'cliente bloqueado, ver legajo'; END IF; "
      "RETURN NEW; END $$ LANGUAGE plpgsql;"
      "CREATE TRIGGER rechazo BEFORE INSERT ON MA_Clientes FOR EACH ROW EXECUTE FUNCTION rechazo();"
      "CREATE FUNCTION rechazo_p() RETURNS trigger AS $$ BEGIN "
      "IF NEW.codigo = 'P00011' THEN RAISE EXCEPTION 'proveedor bloqueado'; END IF; "
      "RETURN NEW; END $$ LANGUAGE plpgsql;"
      "CREATE TRIGGER rechazo_p BEFORE UPDATE ON MA_proveedores FOR EACH ROW EXECUTE FUNCTION rechazo_p();");
  // A CUIT longer than its column: PostgreSQL refuses it (SQLite stores it).
  RunSqlite(velkTemplate_, "update ma_clientes set NUMERO_DOCUMENTO = '30-12345678-9 / 30-87654321-0' "
                           "where CODIGO = '000020'");
  // And a contact longer than its column comes to an existing record: its update is
  // refused alone, on every engine (SQLite would store it whole).
  const std::string change = "update ma_proveedores set Contacto = 'Ventas (2)' where CODIGO in ('P00010', 'P00011');"
                             "update ma_clientes set Contacto = '" + std::string(61, 'c') + "' where CODIGO = '000040'";
  for (const char* answer : {"--on-error=abandon", "--on-error=retry"}) {
    SCOPED_TRACE(answer);
    ExpectPathsAlike({7, 500}, 2, {change}, {answer});
  }
}

// Codes that meet in one target record (DIGITOS_CUENTA shorter than the codes): the later
// source row wins, inside a batch and across batches; codes that differ only in letter
// case meet where the target compares without case (SQLite's NOCASE), and not elsewhere.
TEST_P(BatchedRunTest, CodesThatMeetEndAsOnTheRowPath) {
  RunSqlite(velkTemplate_,
            "update ta_configuracion set Valor = '2' where Clave = 'DIGITOS_CUENTA';"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('AAx1', 'Primera', 'Ana');"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('BBX1', 'Segunda', 'Luis');"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('CCx1 ', 'Tercera', 'Eva');");
  ExpectPathsAlike({7, 500}, 2,
                   {"update ma_clientes set razon_social = 'Cambiada' where CODIGO in ('000003', 'AAx1')"});
}

// The dry run foresees what each row would do as the row path's dry run does: nothing is
// written, so a row never sees what an earlier row of its batch would have written (new
// codes that meet, a record changed twice).
TEST_P(BatchedRunTest, DryRunEndsAsTheRowPathDryRun) {
  RunSqlite(velkTemplate_,
            "update ta_configuracion set Valor = '2' where Clave = 'DIGITOS_CUENTA';"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('AAx1', 'Primera', 'Ana');"
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values ('BBx1', 'Segunda', 'Luis');");
  ExpectPathsAlike({7, 500}, 2,
                   {"update ma_clientes set razon_social = 'Cambiada' where CODIGO in ('000003', 'AAx1');"
                    "insert into ma_clientes (CODIGO, razon_social) values ('ZZy9', 'Nueva');"
                    "insert into ma_clientes (CODIGO, razon_social) values ('XXy9', 'Otra nueva')"},
                   {}, {"--dry-run"});
}

// The change file: a dry run's is the preview of the real run right after it, line for
// line, on either path; values as the target stores them (numbers without thousands
// separators, an empty text apart from a NULL), a value a spreadsheet would run as a
// formula neutralised; a run that changes nothing leaves the header alone.
TEST_P(BatchedRunTest, ADryRunsChangesAreTheNextRunsChanges) {
  RunSqlite(velkTemplate_,
            "update ma_clientes set razon_social = '=HIPERVINCULO(\"http://x\")' where CODIGO = '000002';"
            "update ma_clientes set razon_social = 'Antes SA', Limite_Credito = 500, Contacto = 'Ana' "
            "where CODIGO = '000010';"
            "update ma_clientes set Observaciones = 'Nota' where CODIGO = '000018';"
            "update ma_proveedores set Contacto = 'Luis' where CODIGO = 'P00005'");
  const std::string header = "tabla,codigo,codigo_destino,columna,antes,despues\r\n";
  const std::string change =
      "update ma_clientes set Limite_Credito = 1234567.5, Contacto = '', razon_social = 'Ñandú, \"el\" 2' "
      "where CODIGO = '000010';"
      "update ma_clientes set Observaciones = NULL where CODIGO = '000018';"
      "update ma_proveedores set Contacto = '-Ventas' where CODIGO = 'P00005'";
  auto has = [](const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; };
  for (long n : {0L, 7L}) {
    SCOPED_TRACE("batch size " + std::to_string(n));
    EmptyTarget();
    const std::string velk = FreshVelk("velk-cambios.db");
    const Capture firstPreview = Run(velk, n, {"--dry-run"});
    const Capture first = Run(velk, n);
    EXPECT_EQ(firstPreview.changes, first.changes);
    // Every mapped column of a new record, "antes" empty; the formula as text.
    EXPECT_EQ(first.changes.rfind(header + "clientes,000001,000001,CODIGO,,000001\r\n", 0), 0u) << first.changes;
    EXPECT_TRUE(has(first.changes, "\r\nclientes,000002,000002,razon_social,,\"'=HIPERVINCULO(\"\"http://x\"\")\"\r\n"))
        << first.changes;
    EXPECT_TRUE(has(first.changes, "\r\nproveedores,P00060,P00060,Responsable,,"));
    const Capture nothing = Run(velk, n);
    EXPECT_EQ(nothing.changes, header);

    RunSqlite(velk, change);
    const Capture preview = Run(velk, n, {"--dry-run"});
    const Capture real = Run(velk, n);
    EXPECT_EQ(preview.changes, real.changes);
    EXPECT_EQ(real.changes, header +
                                "clientes,000010,000010,razon_social,Antes SA,\"Ñandú, \"\"el\"\" 2\"\r\n"
                                "clientes,000010,000010,Limite_Credito,500,1234567.5\r\n"
                                "clientes,000010,000010,Contacto,Ana,\"\"\r\n"
                                "clientes,000018,000018,Observaciones,Nota,\"\"\r\n"
                                "proveedores,P00005,P00005,Responsable,Luis,\"'-Ventas\"\r\n");
    EXPECT_EQ(Run(velk, n).changes, header);
  }
}

// A DIGITOS_CUENTA that gives no target code: asked about once per run, the other rows
// left without asking and counted at the end, whatever the batch size.
TEST_P(BatchedRunTest, ABadDigitosCuentaIsReportedOnceAsOnTheRowPath) {
  RunSqlite(velkTemplate_, "update ta_configuracion set Valor = 'ocho' where Clave = 'DIGITOS_CUENTA'");
  ExpectPathsAlike({7}, 1);
}

// Values over the value limit (16 MB): a client's Observaciones fails its row with the
// reason and leaves its record as it was, as on the row path; a name over the limit on
// the fourth row ends the run after that row, with the rows before it written.
TEST_P(BatchedRunTest, ValuesOverTheLimitEndAsOnTheRowPath) {
  const std::string big = BigText(ado::kDefaultMaxValueBytes + 1024 * 1024);
  // The first run writes every record; then a value over the limit comes to a record
  // that exists (its Observaciones must stay) and to a new one.
  RunSqlite(velkTemplate_, "insert into ma_clientes (CODIGO, razon_social) values ('100000', 'Nuevo')");
  ExpectPathsAlike({7, 500}, 2,
                   {"update ma_clientes set Observaciones = " + big + " where CODIGO in ('000012', '100000');"
                    "update ma_clientes set Contacto = 'Otro' where CODIGO in ('000011', '000013')"});
  EmptyTarget();
  RunSqlite(velkTemplate_, "update ma_clientes set razon_social = " + big + " where CODIGO = '000004'");
  ExpectPathsAlike({7, 500}, 1);
}

// The row the system reads by code, not the walk's row: a view that gives a code twice
// writes its first row both times; a code the lookup by code does not find (a code the
// view gives as a BLOB) is not found and writes nothing.
TEST_P(BatchedRunTest, EachRowIsTheRowTheLookupByCodeFinds) {
  RunSqlite(velkTemplate_,
            "insert into ma_clientes (CODIGO, razon_social, Contacto) values (CAST('B00001' AS BLOB), 'Blob', 'Ana');"
            "drop view vt_clientes;"
            "create view vt_clientes as "
            "select c.CODIGO, c.razon_social, c.Nombre_Fantasia, c.Dada_De_Baja, c.CodigoOpcional, c.Calle, c.Numero, "
            "c.Piso, c.Departamento, c.Localidad, c.CPostal, p.Descripcion AS Provincia, c.Telefono, c.Email, "
            "c.NUMERO_DOCUMENTO, c.IVA, c.Documento_Tipo, c.Limite_Credito, c.Contacto, c.IDCond_Cpra_Vta, c.Descuento, "
            "c.Observaciones, c.Zona, c.Fecha_Alta from ma_clientes c left join ta_provincias p on p.IDProvincia = c.IDProvincia "
            "union all "
            "select c.CODIGO, 'Segunda ' || c.razon_social, c.Nombre_Fantasia, c.Dada_De_Baja, c.CodigoOpcional, c.Calle, "
            "c.Numero, c.Piso, c.Departamento, c.Localidad, c.CPostal, NULL, c.Telefono, c.Email, c.NUMERO_DOCUMENTO, "
            "c.IVA, c.Documento_Tipo, c.Limite_Credito, 'Otro contacto', c.IDCond_Cpra_Vta, c.Descuento, c.Observaciones, "
            "c.Zona, c.Fecha_Alta from ma_clientes c where c.CODIGO in ('000005', '000140')");
  ExpectPathsAlike({1, 7, 500}, 2, {"update ma_clientes set Contacto = 'Cambiado' where CODIGO = '000005'"});
}

// Records changed or removed by another writer between a batch's read and its write (a
// trigger stands in for it: a new client's insert changes one record and removes another
// that the same batch updates, beside records it leaves alone, or changes the one record
// its batch updates): the batch's update must notice, so every row ends as on the row
// path, where the other writer came first.
TEST_P(BatchedRunTest, RecordsChangedBetweenTheReadAndTheWriteEndAsOnTheRowPath) {
  // On PostgreSQL a batch's writes are one statement, with one view of the table: a
  // trigger of its own insert is no other writer there.
  if (Postgres()) GTEST_SKIP() << "a batch is one statement on PostgreSQL";
  TargetSql("CREATE TRIGGER otro_escritor AFTER INSERT ON MA_Clientes WHEN NEW.CODIGO = 'N00001' BEGIN "
            "UPDATE MA_Clientes SET Contacto = 'Otro escritor' WHERE CODIGO = '000140'; "
            "DELETE FROM MA_Clientes WHERE CODIGO = '000145'; END;"
            "CREATE TRIGGER otro_escritor_2 AFTER INSERT ON MA_Clientes WHEN NEW.CODIGO = 'N00002' BEGIN "
            "UPDATE MA_Clientes SET Contacto = 'Otro escritor' WHERE CODIGO = '000020'; END;",
            "");
  // The new clients come before the changed ones in the walk: those are taken out and put
  // back after them. In batches of two the last batch is a new client and the one record
  // it changes: its update, alone, changes nothing.
  auto after = [](const std::string& nuevo, const std::string& changed) {
    return "create temp table vz_c as select * from ma_clientes where CODIGO in " + changed + ";"
           "delete from ma_clientes where CODIGO in " + changed + ";"
           "insert into ma_clientes (CODIGO, razon_social) values ('" + nuevo + "', 'Nuevo');"
           "update vz_c set Contacto = 'Cambiado ' || CODIGO;"
           "insert into ma_clientes select * from vz_c; drop table vz_c;";
  };
  ExpectPathsAlike({2, 7, 500}, 2,
                   {after("N00001", "('000140', '000141', '000145', '000146')") + after("N00002", "('000020')")});
}

// The ZOT demo schema's CREATE TABLE of `table`, with `replacements` (from, to) made.
std::string ZotTable(const std::string& table, const std::vector<std::pair<std::string, std::string>>& replacements) {
  const std::string schema = ReadFile(std::string(VZ_SOURCE_DIR) + "/demo/zot_schema.sql");
  const std::size_t from = schema.find("CREATE TABLE " + table + " (");
  std::string sql = schema.substr(from, schema.find(");", from) + 2 - from);
  for (const auto& [a, b] : replacements) {
    const std::size_t at = sql.find(a);
    EXPECT_NE(at, std::string::npos) << a;
    if (at != std::string::npos) sql.replace(at, a.size(), b);
  }
  return sql;
}

// "Unchanged" as the target itself stores values (SQLite): records whose columns hold
// values in another form than the transfer's write stores (a BIT holding -1 or 2, money
// with a fifth decimal, a fixed-width text with trailing blanks, the text '5' where the
// number 5 stores '5.0') are rewritten and reported as on the row path, and a new code
// written twice in one batch with a number into a text column ends as on the row path.
TEST_P(BatchedRunTest, UnchangedMeansWhatTheTargetWouldStore) {
  if (GetParam() != "SQLite") GTEST_SKIP() << "the embedded engine's knowledge of SQLite's conversions";
  TargetSql("DROP TABLE MA_Clientes;" +
                ZotTable("MA_Clientes", {{"Cod_Pos          VARCHAR(10)", "Cod_Pos          CHAR(10)"},
                                         {"Bonificacion     DECIMAL(5,2)", "Bonificacion     VARCHAR(10)"}}) +
                "CREATE UNIQUE INDEX IX_MA_Clientes_Codigo ON MA_Clientes (CODIGO);",
            "");
  RunSqlite(velkTemplate_,
            "update ma_clientes set Dada_De_Baja = 1 where CODIGO in ('000003', '000004');"
            "update ma_clientes set CPostal = 'E3100978' where CODIGO = '000005';"
            "update ma_clientes set Descuento = 5 where CODIGO = '000006';"
            "update ma_clientes set Limite_Credito = 80500 where CODIGO = '000007';"
            "insert into ma_clientes (CODIGO, razon_social, Descuento) values ('AA100007', 'Doble', 5);"
            "insert into ma_clientes (CODIGO, razon_social, Descuento) values ('BB100007', 'Doble', 5);");
  ExpectPathsAlike({7, 500}, 2, {}, {}, {},
                   {"update MA_Clientes set inactivo = -1 where CODIGO = '000003';"
                    "update MA_Clientes set inactivo = 2 where CODIGO = '000004';"
                    "update MA_Clientes set Cod_Pos = 'E3100978  ' where CODIGO = '000005';"
                    "update MA_Clientes set Bonificacion = '5' where CODIGO = '000006';"
                    "update MA_Clientes set Limite_Credito = 80500.00004 where CODIGO = '000007';"});
}

// Codes of one batch that differ only by letter case (a NOCASE column) or by trailing
// blanks (an RTRIM column) meet in one target record, as a lookup by code finds it: on a
// target without a unique index on the code, only the batch's care keeps it from adding
// that record twice.
TEST_P(BatchedRunTest, CodesThatMeetByCaseOrBlanksEndAsOnTheRowPath) {
  if (Postgres()) GTEST_SKIP() << "SQLite's collations";
  TargetSql("DROP INDEX IX_MA_Clientes_Codigo; CREATE INDEX ix_c ON MA_Clientes (CODIGO);"
            "DROP TABLE MA_proveedores;" +
                ZotTable("MA_proveedores", {{"CODIGO           VARCHAR(15)   COLLATE NOCASE",
                                             "CODIGO           VARCHAR(15)   COLLATE RTRIM"}}) +
                "CREATE INDEX ix_p ON MA_proveedores (CODIGO);",
            "");
  RunSqlite(velkTemplate_,
            "insert into ma_clientes (CODIGO, razon_social) values ('Xab0001', 'Minúsculas');"
            "insert into ma_clientes (CODIGO, razon_social) values ('YAB0001', 'Mayúsculas');"
            "insert into ma_proveedores (CODIGO, razon_social) values ('Q0001', 'Sin blanco');"
            "insert into ma_proveedores (CODIGO, razon_social) values ('XQ0001 ', 'Con blanco');");
  ExpectPathsAlike({7, 500}, 2, {"update ma_proveedores set Contacto = 'Otro' where CODIGO = 'Q0001'"});
}

// On PostgreSQL a batch's writes stay one statement when a money column gets
// floating-point values (sent through numeric, as the row writes' values go) and when a
// column mixes truth values and whole numbers (a Boolean written beside another record's
// number as read): a statement trigger counts one insert, then one update, and the run
// says nothing of rows written one by one.
TEST_P(BatchedRunTest, OnPostgresFloatsIntoMoneyAndMixedTruthValuesStayOneStatement) {
  if (!Postgres()) GTEST_SKIP() << "PostgreSQL's types";
  const std::string schema = ReadFile(std::string(VZ_SOURCE_DIR) + "/demo/velk_schema.sql");
  const std::size_t from = schema.find("CREATE VIEW vt_clientes AS");
  std::string view = schema.substr(from, schema.find(';', from) + 1 - from);
  const std::string money = "c.Limite_Credito,";
  view.replace(view.find(money), money.size(), "c.Limite_Credito * 1.0 + 0.25 AS Limite_Credito,");
  RunSqlite(velkTemplate_, "DROP VIEW vt_clientes;" + view);
  TargetSql("", "CREATE TABLE vz_sentencias (n int);"
                "CREATE FUNCTION vz_cuenta() RETURNS trigger AS $$ BEGIN INSERT INTO vz_sentencias VALUES (1); "
                "RETURN NULL; END $$ LANGUAGE plpgsql;"
                "CREATE TRIGGER vz_cuenta AFTER INSERT OR UPDATE ON ma_clientes FOR EACH STATEMENT "
                "EXECUTE FUNCTION vz_cuenta();");
  const std::string change =
      "update ma_clientes set Dada_De_Baja = 1 - coalesce(Dada_De_Baja, 0) where CODIGO in ('000010', '000020');"
      "update ma_clientes set Contacto = 'Otro' where CODIGO in ('000011', '000021');";
  ExpectPathsAlike({500}, 2, {change});
  EmptyTarget();
  const std::string velk = FreshVelk("velk-cuenta.db");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    pg_.runSql(pgCs_, "TRUNCATE vz_sentencias");
    const Capture c = Run(velk, 500);
    EXPECT_EQ(pg_.queryOne(pgCs_, "SELECT COUNT(*) FROM vz_sentencias"), "1");
    EXPECT_EQ(c.err.find("fila por fila"), std::string::npos) << c.err;
    RunSqlite(velk, change);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, BatchedRunTest, ::testing::Values("SQLite", "SQLiteOdbc", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vz::test
