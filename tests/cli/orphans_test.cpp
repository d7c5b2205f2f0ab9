// velk2zot-batch --orphans on SQLite files made from the demo schemas: after VELK clients
// and suppliers were deleted or got new codes, the list holds exactly the ZOT records they
// left behind, matched as the transfers' lookup matches codes (the demo's ZOT columns
// compare without letter case, as SQL Server's default collation does; trailing blanks
// count), and nothing is deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_run.h"
#include "demo_db.h"
#include "support/fixtures.h"

namespace vz::test {
namespace {

namespace fs = std::filesystem;

constexpr int kClientes = 60;
constexpr int kProveedores = 45;

// The file's lines after the header, sorted.
std::vector<std::string> Lines(const std::string& csv) {
  std::vector<std::string> lines;
  std::size_t at = csv.find("\r\n");
  while (at != std::string::npos && at + 2 < csv.size()) {
    const std::size_t end = csv.find("\r\n", at + 2);
    lines.push_back(csv.substr(at + 2, end - at - 2));
    at = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class OrphansTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cli::CreateZotDatabase(zot_);
    cli::CreateVelkDatabase(velk_, zot_, {kClientes, kProveedores});
    ASSERT_EQ(Run().code, 0);
    // Two clients deleted, one client and one supplier with a new code; in the ZOT a code
    // with a blank after it (no lookup finds it) and one in other letters (found).
    RunSqlite(velk_,
              "DELETE FROM ma_clientes WHERE CODIGO IN ('000010', '000020');"
              "UPDATE ma_clientes SET CODIGO = '900030' WHERE CODIGO = '000030';"
              "UPDATE ma_proveedores SET CODIGO = 'PX0001' WHERE CODIGO = 'P00001';");
    RunSqlite(zot_,
              "UPDATE MA_Clientes SET CODIGO = '000040 ' WHERE CODIGO = '000040';"
              "UPDATE MA_proveedores SET CODIGO = 'p00002' WHERE CODIGO = 'P00002';");
  }

  BatchOutcome Run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--quiet", "--app-dir", dir_.Path()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("@Server=(sqlite); @DbName=" + velk_ + "; @Usuario=admin;");
    return RunBatchProgram(args);
  }

  std::string Name(const char* table, const char* code) {
    return QueryOne(zot_, std::string("select razon_social from ") + table + " where CODIGO = '" + code + "'");
  }
  std::string Id(const char* table, const char* key, const char* code) {
    return QueryOne(zot_, std::string("select ") + key + " from " + table + " where CODIGO = '" + code + "'");
  }
  // The expected line of a record (its name quoted when it holds a comma).
  std::string Line(const char* tabla, const char* table, const char* key, const char* code) {
    std::string name = Name(table, code);
    if (name.find(',') != std::string::npos) name = "\"" + name + "\"";
    std::string shown = code;
    if (shown.back() == ' ') shown = "\"" + shown + "\"";
    return std::string(tabla) + "," + shown + "," + name + "," + key + "=" + Id(table, key, code);
  }
  std::vector<std::string> Expected() {
    std::vector<std::string> lines = {
        Line("clientes", "MA_Clientes", "IdCliente", "000010"),
        Line("clientes", "MA_Clientes", "IdCliente", "000020"),
        Line("clientes", "MA_Clientes", "IdCliente", "000030"),
        Line("clientes", "MA_Clientes", "IdCliente", "000040 "),
        Line("proveedores", "MA_proveedores", "IdProveedor", "P00001"),
    };
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TempDir dir_;
  std::string velk_ = dir_.File("velk.db");
  std::string zot_ = dir_.File("zot.db");
  std::string orphans_ = dir_.File("huerfanos.csv");
};

TEST_F(OrphansTest, ListsExactlyTheRecordsDeletionsAndCodeChangesLeftBehind) {
  const std::vector<std::string> expected = Expected();
  // A dry run lists them as well, and takes no lock.
  fs::remove(zot_ + ".velk2zot-lock");
  const BatchOutcome dry = Run({"--dry-run", "--orphans", orphans_});
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_FALSE(fs::exists(zot_ + ".velk2zot-lock"));
  const std::string csv = ReadFile(orphans_);
  EXPECT_EQ(csv.rfind("tabla,codigo_destino,razon_social,clave_primaria\r\n", 0), 0u) << csv;
  EXPECT_EQ(Lines(csv), expected) << csv;
  EXPECT_NE(dry.out.find("huérfanos (registros del ZOT sin fila del VELK): clientes 4 de 60, proveedores 1 de 45; "
                         "lista en \"" + orphans_ + "\"\n"),
            std::string::npos)
      << dry.out;

  // A real run (in batches) writes the new codes, then lists the same records; nothing is
  // deleted. The lower-case code was found by the lookup and rewritten, not left behind.
  const BatchOutcome run = Run({"--batch-size", "7", "--orphans", orphans_});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Lines(ReadFile(orphans_)), expected) << ReadFile(orphans_);
  EXPECT_FALSE(fs::exists(orphans_ + ".partial"));
  EXPECT_NE(run.out.find("clientes 4 de 62, proveedores 1 de 46;"), std::string::npos) << run.out;
  EXPECT_EQ(QueryOne(zot_, "select count(*) from MA_Clientes"), "62");
  EXPECT_EQ(QueryOne(zot_, "select CODIGO from MA_proveedores where IdProveedor = 2"), "P00002");
}

// A DIGITOS_CUENTA that gives no target code would make every record look orphaned: no
// list is written (the last one stays), and the run says why.
TEST_F(OrphansTest, ABadDigitosCuentaWritesNoList) {
  WriteFile(orphans_, "lista de ayer\r\n");
  RunSqlite(velk_, "UPDATE ta_configuracion SET Valor = 'x' WHERE Clave = 'DIGITOS_CUENTA'");
  const BatchOutcome r = Run({"--orphans", orphans_});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no se escribió la lista de huérfanos \"" + orphans_ + "\": DIGITOS_CUENTA (\"x\") no da un "
                       "código de destino"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(orphans_), "lista de ayer\r\n");
  EXPECT_FALSE(fs::exists(orphans_ + ".partial"));
  EXPECT_EQ(r.out.find("huérfanos"), std::string::npos) << r.out;
}

// Values a spreadsheet would run as formulas are neutralised as in the report.
TEST_F(OrphansTest, FormulasAreNeutralised) {
  RunSqlite(zot_, "INSERT INTO MA_Clientes (CODIGO, razon_social) VALUES ('-1+1', '=HIPERVINCULO(\"http://x\")')");
  const std::string id = QueryOne(zot_, "select IdCliente from MA_Clientes where CODIGO = '-1+1'");
  ASSERT_EQ(Run({"--orphans", orphans_}).code, 0);
  EXPECT_NE(ReadFile(orphans_).find("\r\nclientes,\"'-1+1\",\"'=HIPERVINCULO(\"\"http://x\"\")\",IdCliente=" + id + "\r\n"),
            std::string::npos)
      << ReadFile(orphans_);
}

}  // namespace
}  // namespace vz::test
