// The ODBC engine on real drivers, through the ADO-style Connection and Recordset: the
// SQLite ODBC driver on throw-away files, and a fresh database on the PostgreSQL test
// server when the environment names one (scripts/pg-test-server.sh); each backend skips
// with its reason when it is not there. What every engine must do is the ADO contract
// suite (tests/ado), which runs on these two as well; here is what is particular to ODBC.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
// The AddressSanitizer runtime's count of the heap in use (malloc statistics do not see
// its allocator).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "platform/ado/connection.h"
#include "platform/ado/odbc_engine.h"
#include "platform/ado/recordset.h"
#include "platform/basic/error.h"
#include "platform/basic/text.h"
#include "support/fixtures.h"
#include "support/odbc_config.h"

namespace vz::ado {
namespace {

using test::TempDir;

struct Backend {
  const char* name;
  Dialect dialect;
  // DDL types that differ between the databases.
  const char* currencyType;
  const char* dateType;
  const char* boolType;
  const char* autoKey;
  const char* trueLiteral;
};

void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

const Backend kSqlite{"SQLite", Dialect::SQLite, "money", "datetime", "bit", "integer primary key", "1"};
const Backend kPostgres{"PostgreSQL", Dialect::PostgreSQL, "numeric(19,4)", "timestamp", "boolean", "serial primary key",
                        "true"};

class OdbcEngineTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    fixture_ = GetParam().dialect == Dialect::SQLite ? test::SqliteOdbcEngineFixture() : test::PostgresEngineFixture();
    const std::string why = fixture_.unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    cs_ = fixture_.createDatabase(dir_.Path());
    ASSERT_FALSE(cs_.empty());
    conn_.Open(cs_);
    conn_.Execute(fmt("CREATE TABLE ma_clientes (codigo varchar(10) PRIMARY KEY, nombre varchar(50), saldo {cur}, "
                      "alta {date}, activo {bool}, visitas integer, nivel smallint, ratio float)"));
  }

  void TearDown() override {
    if (conn_.State() == state::kOpen) conn_.Close();
    if (!cs_.empty() && fixture_.dropDatabase) fixture_.dropDatabase(cs_);
  }

  // Replaces {cur}, {date}, {bool}, {auto} and {true} with the backend's types and literal.
  std::string fmt(std::string sql) const {
    const Backend& b = GetParam();
    for (auto [from, to] : {std::pair<const char*, const char*>{"{cur}", b.currencyType}, {"{date}", b.dateType},
                            {"{bool}", b.boolType}, {"{auto}", b.autoKey}, {"{true}", b.trueLiteral}}) {
      for (std::size_t at = sql.find(from); at != std::string::npos; at = sql.find(from))
        sql.replace(at, std::string(from).size(), to);
    }
    return sql;
  }

  std::vector<std::vector<Variant>> Rows(const std::string& sql) {
    std::vector<std::vector<Variant>> out;
    Recordset rs;
    rs.Open(sql, conn_);
    while (rs.State() == state::kOpen && !rs.Eof()) {
      std::vector<Variant> row;
      for (int i = 0; i < rs.FieldCount(); ++i) row.push_back(rs.Fields(i).Value());
      out.push_back(row);
      rs.MoveNext();
    }
    return out;
  }

  Variant One(const std::string& sql) {
    auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? Variant() : rows[0][0];
  }

  TempDir dir_;
  test::EngineFixture fixture_;
  std::string cs_;
  Connection conn_;
};

TEST_P(OdbcEngineTest, ReportsTheDialectOfTheDbms) {
  EXPECT_EQ(conn_.SqlDialect(), GetParam().dialect);
  EXPECT_EQ(conn_.GetEngine().DbmsName(), GetParam().name);
  EXPECT_FALSE(conn_.CatalogName().empty());
}

TEST_P(OdbcEngineTest, ValuesComeBackAsTheirVariantTypes) {
  conn_.Execute(fmt("INSERT INTO ma_clientes VALUES ('C1', 'Ñandú €', 1234.5678, '2024-02-29 13:45:10', {true}, 70000, 7, 0.25)"));
  conn_.Execute("INSERT INTO ma_clientes (codigo) VALUES ('C2')");
  const auto rows = Rows("SELECT codigo, nombre, saldo, alta, activo, visitas, nivel, ratio FROM ma_clientes ORDER BY codigo");
  ASSERT_EQ(rows.size(), 2u);
  const auto& r = rows[0];
  EXPECT_EQ(r[0].Type(), VarType::String);
  EXPECT_EQ(r[1].AsString(), "Ñandú €");
  ASSERT_EQ(r[2].Type(), VarType::Currency);
  EXPECT_EQ(r[2].ToCurrency().scaled, 12345678);
  ASSERT_EQ(r[3].Type(), VarType::Date);
  EXPECT_EQ(r[3].ToDate(), Date::FromParts(2024, 2, 29, 13, 45, 10));
  EXPECT_EQ(r[4], Variant(true));
  EXPECT_EQ(r[4].Type(), VarType::Boolean);
  EXPECT_EQ(r[5].Type(), VarType::Long);
  EXPECT_EQ(r[5].ToLong(), 70000);
  EXPECT_EQ(r[6].Type(), VarType::Integer);
  EXPECT_EQ(r[7].Type(), VarType::Double);
  EXPECT_DOUBLE_EQ(r[7].ToDouble(), 0.25);
  for (std::size_t i = 1; i < rows[1].size(); ++i) EXPECT_TRUE(rows[1][i].IsNull()) << i;
}

TEST_P(OdbcEngineTest, MoneyColumnsComeBackAsCurrency) {
  // PostgreSQL's money type comes as text with the currency sign and thousands separators.
  conn_.Execute("CREATE TABLE importes (n integer PRIMARY KEY, v money)");
  conn_.Execute("INSERT INTO importes VALUES (1, 1234.56)");
  conn_.Execute("INSERT INTO importes VALUES (2, -7.5)");
  const auto rows = Rows("SELECT v FROM importes ORDER BY n");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0][0].Type(), VarType::Currency);
  EXPECT_EQ(rows[0][0].ToCurrency().scaled, 12345600);
  EXPECT_EQ(rows[1][0].ToCurrency().scaled, -75000);
}

TEST_P(OdbcEngineTest, TextIsUtf8BothWays) {
  const std::string name = "Ñandú € àçü ß 𝄞";  // the last one beyond the 16-bit range
  conn_.Execute("INSERT INTO ma_clientes (codigo, nombre) VALUES ('C1', '" + name + "')");
  EXPECT_EQ(One("SELECT nombre FROM ma_clientes WHERE nombre = '" + name + "'"), Variant(name));
  Recordset rs;
  rs.Open("SELECT codigo, nombre FROM ma_clientes", conn_, cursor::kStatic, lock::kOptimistic);
  rs.AddNew();
  rs["codigo"] = Variant("C2");
  rs["nombre"] = Variant("Añil 𝄞 ✓");  // through a parameter
  rs.Update();
  EXPECT_EQ(One("SELECT nombre FROM ma_clientes WHERE codigo = 'C2'"), Variant("Añil 𝄞 ✓"));
  // What reached the database, read without the driver.
  EXPECT_EQ(fixture_.queryOne(cs_, "SELECT nombre FROM ma_clientes WHERE codigo = 'C1'"), name);
  EXPECT_EQ(fixture_.queryOne(cs_, "SELECT nombre FROM ma_clientes WHERE codigo = 'C2'"), "Añil 𝄞 ✓");
}

TEST_P(OdbcEngineTest, BatchEndingInAQueryGivesItsRows) {
  int64_t affected = 0;
  auto rs = conn_.Execute("INSERT INTO ma_clientes (codigo) VALUES ('C1'); SELECT codigo FROM ma_clientes", &affected);
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(affected, 1);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Fields("codigo").Value(), Variant("C1"));
}

TEST_P(OdbcEngineTest, TransactionsDoNotNest) {
  conn_.BeginTrans();
  EXPECT_TRUE(conn_.GetEngine().InTransaction());
  EXPECT_THROW(conn_.BeginTrans(), Error);
  conn_.Execute("INSERT INTO ma_clientes (codigo) VALUES ('C1')");
  conn_.CommitTrans();
  EXPECT_FALSE(conn_.GetEngine().InTransaction());
  EXPECT_THROW(conn_.CommitTrans(), Error);
  EXPECT_THROW(conn_.RollbackTrans(), Error);
  conn_.Execute("INSERT INTO ma_clientes (codigo) VALUES ('C2')");  // autocommit again
  EXPECT_EQ(fixture_.queryOne(cs_, "SELECT COUNT(*) FROM ma_clientes"), "2");
}

TEST_P(OdbcEngineTest, SchemaRowsetsFindTablesAndColumnsIgnoringCase) {
  auto tables = conn_.OpenSchema(schema::kTables);
  bool found = false;
  for (; !tables->Eof(); tables->MoveNext())
    if (text::EqualsNoCase(tables->Fields("TABLE_NAME").Value().ToText(), "MA_Clientes")) found = true;
  EXPECT_TRUE(found);

  auto columns = conn_.OpenSchema(schema::kColumns, {Variant(conn_.CatalogName()), Variant(""), Variant("MA_Clientes"), Variant("")});
  std::vector<std::string> names;
  for (; !columns->Eof(); columns->MoveNext()) names.push_back(columns->Fields("COLUMN_NAME").Value().ToText());
  EXPECT_EQ(names, (std::vector<std::string>{"codigo", "nombre", "saldo", "alta", "activo", "visitas", "nivel", "ratio"}));

  auto one = conn_.OpenSchema(schema::kColumns, {Variant(), Variant(), Variant("ma_clientes"), Variant("NOMBRE")});
  ASSERT_FALSE(one->Eof());
  const int32_t dataType = one->Fields("DATA_TYPE").Value().ToLong();
  EXPECT_TRUE(dataType == type::kVarChar || dataType == type::kVarWChar) << dataType;
  EXPECT_EQ(one->Fields("CHARACTER_MAXIMUM_LENGTH").Value().ToLong(), 50);
  EXPECT_EQ(one->Fields("IS_NULLABLE").Value(), Variant(true));

  auto none = conn_.OpenSchema(schema::kColumns, {Variant(), Variant(), Variant("no_such_table"), Variant()});
  EXPECT_TRUE(none->Eof());
  EXPECT_EQ(conn_.GetEngine().PrimaryKey("MA_CLIENTES"), (std::vector<std::string>{"codigo"}));
}

TEST_P(OdbcEngineTest, UpdatableRecordsetBindsEveryValueType) {
  conn_.Execute("INSERT INTO ma_clientes (codigo, nombre, visitas) VALUES ('C1', 'Ana', 1)");
  Recordset rs;
  rs.Open("SELECT codigo, nombre, visitas, alta, activo, saldo, nivel, ratio FROM ma_clientes WHERE codigo = 'C1'",
          conn_, cursor::kStatic, lock::kOptimistic);
  ASSERT_FALSE(rs.Eof());
  rs["nombre"] = Variant("Ana María");
  rs["alta"] = Variant(Date::FromParts(2023, 12, 31, 8, 30, 0));
  rs["activo"] = Variant(true);
  rs["saldo"] = Variant(Currency{-12345});
  rs["nivel"] = Variant(int16_t{-3});
  rs["ratio"] = Variant(2.5);
  rs["visitas"] = Variant::Null();
  rs.Update();
  EXPECT_EQ(rs.LastUpdate(), UpdateKind::Updated);
  const auto row = Rows("SELECT nombre, alta, activo, saldo, nivel, ratio, visitas FROM ma_clientes WHERE codigo = 'C1'").at(0);
  EXPECT_EQ(row[0], Variant("Ana María"));
  EXPECT_EQ(row[1].ToDate(), Date::FromParts(2023, 12, 31, 8, 30, 0));
  EXPECT_EQ(row[2], Variant(true));
  EXPECT_EQ(row[3].ToCurrency().scaled, -12345);
  EXPECT_EQ(row[4], Variant(int16_t{-3}));
  EXPECT_EQ(row[5], Variant(2.5));
  EXPECT_TRUE(row[6].IsNull());
}

// The batched writes (parameter arrays; on PostgreSQL one statement that takes each
// column's values as an array) store what the row writes store, value for value, and an
// update whose record no longer holds what was read changes nothing.
TEST_P(OdbcEngineTest, BatchedWritesStoreWhatRowWritesStore) {
  for (const char* t : {"por_fila", "por_lote"})
    conn_.Execute(fmt(std::string("CREATE TABLE ") + t +
                      " (id integer PRIMARY KEY, nombre varchar(50), saldo {cur}, alta {date}, activo {bool}, "
                      "marca smallint, ratio float)"));
  const std::vector<std::string> columns = {"id", "nombre", "saldo", "alta", "activo", "marca", "ratio"};
  const Variant null = Variant::Null();
  const std::vector<std::vector<Variant>> rows = {
      {Variant(1), Variant("Ana \"la\" {1,2} \\ fin"), Variant(Currency{-5000}), Variant(Date::FromParts(2023, 12, 31, 8, 30, 5)),
       Variant(true), Variant(true), Variant(0.1)},
      {Variant(2), Variant("NULL"), Variant(Currency{123456789}), Variant(Date::FromParts(1999, 1, 2, 0, 0, 0)),
       Variant(false), Variant(false), Variant(1.0 / 3)},
      {Variant(3), Variant(""), null, null, null, null, null},
      {Variant(4), Variant("  Ñandú, 'comillas'  "), Variant(Currency{0}), Variant(Date::FromParts(2024, 2, 29, 23, 59, 59)),
       Variant(true), Variant(false), Variant(-2.5e10)},
  };
  Engine& engine = conn_.GetEngine();
  BatchWrite inserts;
  inserts.table = "por_lote";
  inserts.setColumns = columns;
  inserts.types.assign(columns.size(), 0);
  inserts.rows = rows;
  engine.InsertRows(inserts);
  for (const std::vector<Variant>& r : rows) {
    RowWrite w;
    w.table = "por_fila";
    w.setColumns = columns;
    w.setValues = r;
    engine.InsertRow(w);
  }
  const std::string read = "SELECT id, nombre, saldo, alta, activo, marca, ratio FROM ";
  EXPECT_EQ(Rows(read + "por_lote ORDER BY id"), Rows(read + "por_fila ORDER BY id"));

  // Updates: new values, the key, then what each record must still hold.
  BatchWrite updates;
  updates.table = "por_lote";
  updates.setColumns = {"nombre", "saldo", "activo", "marca"};
  updates.keyColumns = {"id"};
  updates.checkColumns = {"nombre"};
  updates.types.assign(6, 0);
  updates.rows = {{Variant("Uno \"nuevo\""), Variant(Currency{10000}), null, Variant(false), Variant(1), rows[0][1]},
                  {null, null, Variant(true), Variant(true), Variant(3), Variant("")}};
  EXPECT_EQ(engine.UpdateRows(updates), (std::vector<int64_t>{1, 1}));
  for (const std::vector<Variant>& u : updates.rows) {
    RowWrite w;
    w.table = "por_fila";
    w.setColumns = updates.setColumns;
    w.setValues.assign(u.begin(), u.begin() + 4);
    w.whereColumns = {"id"};
    w.whereValues = {u[4]};
    w.whereIsKey = true;
    EXPECT_EQ(engine.UpdateRow(w), 1);
  }
  EXPECT_EQ(Rows(read + "por_lote ORDER BY id"), Rows(read + "por_fila ORDER BY id"));

  // Record 4 no longer holds the name read: nothing of the batch is taken as written.
  updates.rows = {{Variant("x"), null, null, null, Variant(2), Variant("NULL")},
                  {Variant("y"), null, null, null, Variant(4), Variant("otro")}};
  const std::vector<int64_t> changed = engine.UpdateRows(updates);
  EXPECT_NE(std::find(changed.begin(), changed.end(), int64_t{0}), changed.end());
  EXPECT_EQ(One("SELECT nombre FROM por_lote WHERE id = 4"), Variant("  Ñandú, 'comillas'  "));

  // No record holds the name read: none is taken as written (a driver may answer that no
  // row changed at all, rather than with a count).
  updates.rows = {{Variant("z1"), null, null, null, Variant(2), Variant("otro")},
                  {Variant("z2"), null, null, null, Variant(4), Variant("otro")}};
  EXPECT_EQ(engine.UpdateRows(updates), (std::vector<int64_t>{0, 0}));
  updates.rows.pop_back();
  EXPECT_EQ(engine.UpdateRows(updates), (std::vector<int64_t>{0}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM por_lote WHERE nombre IN ('z1', 'z2')").ToLong(), 0);
}

// A batch's writes as one statement (where the engine can): all of them, or, when an
// update's record no longer holds what was read, none, the inserts included.
TEST_P(OdbcEngineTest, ABatchWrittenAtOnceIsAllOrNothing) {
  conn_.Execute("INSERT INTO ma_clientes (codigo, nombre, visitas) VALUES ('C1', 'Ana', 1), ('C2', 'Luis', 2)");
  Engine& engine = conn_.GetEngine();
  BatchWrite insert;
  insert.table = "ma_clientes";
  insert.setColumns = {"codigo", "nombre", "activo"};
  insert.types.assign(3, 0);
  insert.rows = {{Variant("C3"), Variant("Eva"), Variant(true)}, {Variant("C4"), Variant("Juan \"J\""), Variant::Null()}};
  BatchWrite update;
  update.table = "ma_clientes";
  update.setColumns = {"nombre"};
  update.keyColumns = {"codigo"};
  update.checkColumns = {"nombre"};
  update.types.assign(3, 0);
  update.rows = {{Variant("Ana María"), Variant("C1"), Variant("Ana")}, {Variant("Luis A."), Variant("C2"), Variant("Otro")}};
  const std::string all = "SELECT codigo, nombre, activo FROM ma_clientes ORDER BY codigo";
  const auto before = Rows(all);
  if (GetParam().dialect != Dialect::PostgreSQL) {
    // The batch goes in a transaction instead: nothing is run here.
    EXPECT_FALSE(engine.WriteBatchAtOnce({insert}, {update}));
    EXPECT_EQ(Rows(all), before);
    return;
  }
  try {
    engine.WriteBatchAtOnce({insert}, {update});
    ADD_FAILURE() << "an update whose record changed was written";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kRowChanged) << e.Description();
  }
  EXPECT_EQ(Rows(all), before);

  update.rows[1][2] = Variant("Luis");
  ASSERT_TRUE(engine.WriteBatchAtOnce({insert}, {update}));
  const auto after = Rows(all);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0][1], Variant("Ana María"));
  EXPECT_EQ(after[1][1], Variant("Luis A."));
  EXPECT_EQ(after[2][1], Variant("Eva"));
  EXPECT_EQ(after[2][2], Variant(true));
  EXPECT_EQ(after[3][1], Variant("Juan \"J\""));
  EXPECT_TRUE(after[3][2].IsNull());
}

TEST_P(OdbcEngineTest, AddNewReturnsTheGeneratedKey) {
  conn_.Execute(fmt("CREATE TABLE ma_proveedores (id {auto}, nombre varchar(20))"));
  Recordset rs;
  rs.Open("SELECT id, nombre FROM ma_proveedores", conn_, cursor::kStatic, lock::kOptimistic);
  for (const char* name : {"Uno", "Dos"}) {
    rs.AddNew();
    rs["nombre"] = Variant(name);
    rs.Update();
    EXPECT_EQ(rs.LastUpdate(), UpdateKind::Inserted);
  }
  EXPECT_EQ(rs["id"].Value(), One("SELECT id FROM ma_proveedores WHERE nombre = 'Dos'"));
  EXPECT_FALSE(rs["id"].Value().IsNull());
}

TEST_P(OdbcEngineTest, StreamingCursorSurvivesWritesOnTheSameConnection) {
  for (int i = 1; i <= 5; ++i) conn_.Execute("INSERT INTO ma_clientes (codigo, visitas) VALUES ('C" + std::to_string(i) + "', 0)");
  Recordset rs;
  rs.Open("SELECT codigo FROM ma_clientes ORDER BY codigo", conn_);
  int seen = 0;
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::string code = rs["codigo"].Value().ToText();
    conn_.Execute("UPDATE ma_clientes SET visitas = visitas + 1 WHERE codigo = '" + code + "'");
    EXPECT_EQ(One("SELECT visitas FROM ma_clientes WHERE codigo = '" + code + "'"), Variant(1));
    ++seen;
  }
  EXPECT_EQ(seen, 5);
}

TEST_P(OdbcEngineTest, OneActiveStatementDriversSpillTheOpenCursor) {
  for (int i = 1; i <= 3; ++i) conn_.Execute("INSERT INTO ma_clientes (codigo) VALUES ('C" + std::to_string(i) + "')");
  OdbcEngineOptions options;
  options.maxActiveStatements = 1;
  std::string catalog;
  auto engine = OpenOdbcEngine(cs_, "", "", catalog, options);
  auto cursor = engine->Execute("SELECT codigo FROM ma_clientes ORDER BY codigo", nullptr);
  std::vector<Variant> row;
  ASSERT_TRUE(cursor->Next(row));
  EXPECT_EQ(row[0], Variant("C1"));
  int64_t affected = 0;
  engine->Execute("UPDATE ma_clientes SET visitas = 1", &affected);
  EXPECT_EQ(affected, 3);
  std::vector<std::string> rest;
  while (cursor->Next(row)) rest.push_back(row[0].ToText());
  EXPECT_EQ(rest, (std::vector<std::string>{"C2", "C3"}));
}

// The heap in use, as the allocator counts it.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// A driver that allows one active statement (SQL Server without MARS): the queries that
// come while a cursor streams run on a reading connection, so the cursor is not read into
// memory: the heap stays flat however many rows are left. Session settings follow.
TEST_P(OdbcEngineTest, OneActiveStatementDriversKeepReadsStreaming) {
  constexpr int kRows = 600;
  const std::string text(20000, 'x');  // 12 MB in all
  conn_.Execute("CREATE TABLE notas (id integer PRIMARY KEY, texto varchar(30000))");
  conn_.BeginTrans();
  for (int i = 1; i <= kRows; ++i)
    conn_.Execute("INSERT INTO notas (id, texto) VALUES (" + std::to_string(i) + ", '" + text + "')");
  conn_.CommitTrans();
  OdbcEngineOptions options;
  options.maxActiveStatements = 1;
  std::string catalog;
  auto engine = OpenOdbcEngine(cs_, "", "", catalog, options);
  if (GetParam().dialect == Dialect::PostgreSQL) engine->Execute("SET application_name = 'vz-lectura'", nullptr);
  auto cursor = engine->Execute("SELECT id, texto FROM notas ORDER BY id", nullptr);
  std::vector<Variant> row;
  ASSERT_TRUE(cursor->Next(row));
  const std::size_t before = HeapInUse();
  int seen = 1;
  std::size_t peak = before;
  while (cursor->Next(row)) {
    ++seen;
    // The row read again by its key, as a transfer does, while the cursor streams.
    auto again = engine->Execute("SELECT texto FROM notas WHERE id = " + row[0].ToText(), nullptr);
    std::vector<Variant> one;
    ASSERT_TRUE(again && again->Next(one));
    EXPECT_EQ(one[0].AsString().size(), text.size());
    peak = std::max(peak, HeapInUse());
  }
  EXPECT_EQ(seen, kRows);
  EXPECT_LT(peak - before, std::size_t{4} << 20) << "the open cursor was read into memory";
  if (GetParam().dialect == Dialect::PostgreSQL) {
    auto outer = engine->Execute("SELECT id FROM notas ORDER BY id", nullptr);
    ASSERT_TRUE(outer->Next(row));
    auto setting = engine->Execute("SELECT current_setting('application_name')", nullptr);
    ASSERT_TRUE(setting->Next(row));
    EXPECT_EQ(row[0], Variant("vz-lectura"));
  }
}

// Switching autocommit back on after a transaction fails: the end of the transaction says
// so, and later statements are refused (nothing runs in a transaction nobody commits)
// until switching it on works again.
TEST_P(OdbcEngineTest, AFailedReturnToAutocommitRefusesLaterStatements) {
  OdbcEngineOptions options;
  options.failAutocommitRestores = 2;
  std::string catalog;
  auto engine = OpenOdbcEngine(cs_, "", "", catalog, options);
  int64_t n = 0;
  engine->BeginTrans();
  engine->Execute("INSERT INTO ma_clientes (codigo) VALUES ('C1')", &n);
  EXPECT_THROW(engine->CommitTrans(), Error);
  EXPECT_EQ(fixture_.queryOne(cs_, "SELECT COUNT(*) FROM ma_clientes"), "1");  // committed all the same
  try {
    engine->Execute("INSERT INTO ma_clientes (codigo) VALUES ('C2')", &n);
    ADD_FAILURE() << "a statement ran without autocommit";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("autocommit"), std::string::npos) << e.Description();
  }
  engine->Execute("INSERT INTO ma_clientes (codigo) VALUES ('C3')", &n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(fixture_.queryOne(cs_, "SELECT COUNT(*) FROM ma_clientes"), "2");
  EXPECT_EQ(fixture_.queryOne(cs_, "SELECT COUNT(*) FROM ma_clientes WHERE codigo = 'C3'"), "1");
}

// A rollback that fails leaves the transaction's writes where the return to autocommit
// would commit them: the rollback is done before anything else runs, and while it fails
// nothing runs.
TEST_P(OdbcEngineTest, AFailedRollbackIsDoneBeforeAnythingElseRuns) {
  OdbcEngineOptions options;
  options.failRollbacks = 2;
  std::string catalog;
  auto engine = OpenOdbcEngine(cs_, "", "", catalog, options);
  int64_t n = 0;
  engine->BeginTrans();
  engine->Execute("INSERT INTO ma_clientes (codigo) VALUES ('C1')", &n);
  EXPECT_THROW(engine->RollbackTrans(), Error);
  try {
    engine->Execute("INSERT INTO ma_clientes (codigo) VALUES ('C2')", &n);
    ADD_FAILURE() << "a statement ran inside a transaction nobody ends";
  } catch (const Error& e) {
    EXPECT_NE(e.Description().find("could not be undone"), std::string::npos) << e.Description();
  }
  engine->Execute("INSERT INTO ma_clientes (codigo) VALUES ('C3')", &n);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(engine->InTransaction());
  EXPECT_EQ(fixture_.queryOne(cs_, "SELECT COUNT(*) FROM ma_clientes"), "1");
  EXPECT_EQ(fixture_.queryOne(cs_, "SELECT COUNT(*) FROM ma_clientes WHERE codigo = 'C3'"), "1");
}

TEST_P(OdbcEngineTest, CommandTimeoutEndsAWaitForALock) {
  conn_.Execute("INSERT INTO ma_clientes (codigo, visitas) VALUES ('C1', 0)");
  Connection holder;
  holder.Open(cs_);
  holder.BeginTrans();
  holder.Execute("UPDATE ma_clientes SET visitas = 1 WHERE codigo = 'C1'");
  conn_.SetCommandTimeout(1);
  try {
    conn_.Execute("UPDATE ma_clientes SET visitas = 2 WHERE codigo = 'C1'");
    ADD_FAILURE() << "no timeout";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kTimeout) << e.SqlState() << " " << e.Description();
  }
  holder.RollbackTrans();
}

// On PostgreSQL the command timeout is the session's statement_timeout; a rollback that
// undoes one set inside the transaction does not leave the statements after it without.
TEST(OdbcPostgres, CommandTimeoutHoldsAfterARollback) {
  test::EngineFixture pg = test::PostgresEngineFixture();
  const std::string why = pg.unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  const std::string cs = pg.createDatabase(dir.Path());
  ASSERT_FALSE(cs.empty());
  {
    Connection conn;
    conn.Open(cs);
    auto timeout = [&] {
      Recordset rs;
      rs.Open("SHOW statement_timeout", conn);
      return rs.Fields(0).Value().ToText();
    };
    conn.SetCommandTimeout(30);
    EXPECT_EQ(timeout(), "30s");
    conn.BeginTrans();
    conn.SetCommandTimeout(7);
    EXPECT_EQ(timeout(), "7s");
    conn.RollbackTrans();
    EXPECT_EQ(timeout(), "7s");
    conn.SetCommandTimeout(0);
    EXPECT_EQ(timeout(), "0");
  }
  pg.dropDatabase(cs);
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcEngineTest, ::testing::Values(kSqlite, kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& i) { return std::string(i.param.name); });

// Driver route without a data source: the SQL Server format with a driver named by the
// environment reaches the SQLite driver, whose Database item is the file.
TEST(OdbcOpen, DriverFromTheEnvironmentWhenNoDataSourceIsNamed) {
  TempDir dir;
  const std::string path = dir.File("plain.db");
  test::RunSqlite(path, "CREATE TABLE t (a integer); INSERT INTO t VALUES (42);");
  std::string why;
  if (test::SqliteOdbcConnString(path, &why).empty()) GTEST_SKIP() << why;
  ::setenv("VELK2ZOT_SQLSERVER_DRIVER", "SQLite3", 1);
  Connection conn;
  conn.Open("PROVIDER=SQLOLEDB;Server=SRVX;Database =" + path + ";UId=ana;Pwd=x;");
  ::unsetenv("VELK2ZOT_SQLSERVER_DRIVER");
  auto rs = conn.Execute("SELECT a FROM t");
  EXPECT_EQ(rs->Fields("a").Value(), Variant(42));
  EXPECT_EQ(conn.CatalogName(), path);
}

TEST(OdbcOpen, WrongPostgresPasswordFillsErrorsWithoutThePassword) {
  std::string why;
  const std::string cs = test::PgOdbcConnString(&why);
  if (cs.empty()) GTEST_SKIP() << why;
  Connection conn;
  const std::string wrong = "Mal{clave};99";
  EXPECT_THROW(conn.Open(cs, "", wrong), Error);
  ASSERT_EQ(conn.GetErrors().Count(), 1);
  const ErrorItem& e = conn.GetErrors().Item(0);
  EXPECT_EQ(e.SQLState.substr(0, 2), "08") << e.Description;
  EXPECT_NE(e.Description.find("password authentication failed"), std::string::npos) << e.Description;
  EXPECT_EQ(e.Description.find("Mal{clave}"), std::string::npos) << e.Description;
  EXPECT_EQ(e.Description.find(test::PgPassword()), std::string::npos) << e.Description;
  EXPECT_EQ(conn.State(), state::kClosed);
}

// Provider warnings of a call that succeeded are in Errors until the next call (the SQLite
// driver reports none).
TEST(OdbcPostgres, WarningsOfASuccessfulCallAreInErrors) {
  const test::EngineFixture pg = test::PostgresEngineFixture();
  const std::string why = pg.unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  const std::string cs = pg.createDatabase(dir.Path());
  {
    Connection conn;
    conn.Open(cs);
    conn.Execute("DO $$ BEGIN RAISE WARNING 'aviso de prueba'; END $$");
    ASSERT_EQ(conn.GetErrors().Count(), 1);
    EXPECT_EQ(conn.GetErrors().Item(0).Number, 0);
    EXPECT_NE(conn.GetErrors().Item(0).Description.find("aviso de prueba"), std::string::npos);
    conn.Execute("SELECT 1");
    EXPECT_EQ(conn.GetErrors().Count(), 0);
  }
  pg.dropDatabase(cs);
}

// FreeTDS with no server behind it: the open fails at once with a connection SQLSTATE.
TEST(OdbcOpen, FreeTdsWithoutAServerFailsCleanly) {
  test::UseOdbcConfig();
  if (test::OdbcDriverPath("libtdsodbc.so").empty()) GTEST_SKIP() << "FreeTDS (package tdsodbc) is not installed";
  const std::string password = "S3cr3t0-Largo";
  for (const std::string server : {"127.0.0.1", "no-such-host.invalid"}) {
    Connection conn;
    try {
      conn.Open("PROVIDER=SQLOLEDB;Server=" + server + ";Database =Gestion;UId=sa;Pwd=" + password +
                ";;Connect Timeout=3;Port=1");
      ADD_FAILURE() << "opened " << server;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), err::kUnspecified);
    }
    ASSERT_EQ(conn.GetErrors().Count(), 1);
    const ErrorItem& item = conn.GetErrors().Item(0);
    EXPECT_TRUE(item.SQLState == "08001" || item.SQLState == "08S01") << item.SQLState;
    EXPECT_NE(item.Description.find("FreeTDS"), std::string::npos) << item.Description;
    EXPECT_EQ(item.Description.find(password), std::string::npos) << item.Description;
  }
}

}  // namespace
}  // namespace vz::ado
