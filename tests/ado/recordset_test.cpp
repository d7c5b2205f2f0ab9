// Recordset contract on every engine: BOF/EOF and the runtime errors around them,
// streaming forward-only reads, re-running on MoveFirst, the value types read back, and
// updatable recordsets (AddNew, Update by key or by original values, the optimistic
// conflict, read-only refusals).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ado/contract.h"
#include "platform/ado/field.h"
#include "platform/ado/recordset.h"

namespace vz::ado {
namespace {

// A cursor type and lock type pair, labelled for SCOPED_TRACE so a failure names the mode it
// happened in.
struct Mode {
  const char* what;
  int cursorType;
  int lockType;
};
// Two read-only modes and one updatable mode; ReadOnlyRecordsetsRefuseWrites takes the first two
// by index, so the read-only ones must stay first.
const std::vector<Mode> kModes = {
    {"forward-only read-only", cursor::kForwardOnly, lock::kReadOnly},
    {"static read-only", cursor::kStatic, lock::kReadOnly},
    {"dynamic optimistic", cursor::kDynamic, lock::kOptimistic},
};

class RecordsetContract : public AdoContract {
 protected:
  // Table t with rows 1 'uno' and 2 'dos', written through the engine's own client so the rows
  // exist before any Connection under test opens.
  void TwoRows() {
    Setup("CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(20));"
          "INSERT INTO t VALUES (1, 'uno'); INSERT INTO t VALUES (2, 'dos')");
  }
};
// Each test in the suite runs once per registered engine, each time on the fresh database the
// fixture makes.
VZ_ON_EVERY_ENGINE(RecordsetContract);

// An empty result still opens: both Bof and Eof are true and the two fields are still described,
// but reading a value or moving raises kNoCurrentRecord.
TEST_P(RecordsetContract, EmptyResultIsBofAndEof) {
  TwoRows();
  Connection c;
  Open(c);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.what);
    auto rs = OpenRs(c, "SELECT id, nombre FROM t WHERE id > 5", m.cursorType, m.lockType);
    EXPECT_EQ(rs->State(), state::kOpen);
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->FieldCount(), 2);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("nombre").Value(); }).Number(), err::kNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }).Number(), err::kNoCurrentRecord);
    // RecordCount is checked only on scrollable cursors; a forward-only one reports -1 even when
    // empty.
    if (m.cursorType != cursor::kForwardOnly) {
      EXPECT_EQ(rs->RecordCount(), 0);
    }
  }
}

TEST_P(RecordsetContract, MovingThroughRowsToEof) {
  TwoRows();
  Connection c;
  Open(c);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.what);
    auto rs = OpenRs(c, "SELECT id, nombre FROM t ORDER BY id", m.cursorType, m.lockType);
    // Forward-only cursors report -1 before reading; static and dynamic ones know the count, 2, at
    // once.
    EXPECT_EQ(rs->RecordCount(), m.cursorType == cursor::kForwardOnly ? -1 : 2);
    EXPECT_FALSE(rs->Bof());
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields("ID").Value(), Variant(1));
    EXPECT_EQ((*rs)["Nombre"].Value(), Variant("uno"));
    EXPECT_EQ(rs->Fields(1).Name(), "nombre");
    rs->MoveNext();
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->Fields("nombre").Value(), Variant("dos"));
    rs->MoveNext();
    // Moving past the last row sets Eof but never Bof; a further MoveNext or value read then
    // raises kNoCurrentRecord.
    EXPECT_TRUE(rs->Eof());
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }).Number(), err::kNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("nombre").Value(); }).Number(), err::kNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("no_such_field"); }).Number(), err::kItemNotFound);
    EXPECT_EQ(ErrorOf([&] { rs->Fields(2); }).Number(), err::kItemNotFound);
    EXPECT_EQ(ErrorOf([&] { rs->Fields(-1); }).Number(), err::kItemNotFound);
    EXPECT_EQ(rs->FieldIndex("NOMBRE"), 1);
    EXPECT_EQ(rs->FieldIndex("nada"), -1);
    // MoveFirst returns to row 1 in every mode, forward-only included.
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("id").Value(), Variant(1));
  }
}

// A recordset never opened and one opened then closed both raise kObjectClosed from every
// accessor, and so does a second Close.
TEST_P(RecordsetContract, ClosedRecordsetIs3704) {
  TwoRows();
  Connection c;
  Open(c);
  Recordset never;
  EXPECT_EQ(never.State(), state::kClosed);
  EXPECT_EQ(ErrorOf([&] { never.Eof(); }).Number(), err::kObjectClosed);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.what);
    auto rs = OpenRs(c, "SELECT id FROM t", m.cursorType, m.lockType);
    // A Field taken while open is kept across Close to show it follows its recordset's state:
    // Value, Name and Type all raise kObjectClosed afterwards.
    Field id = rs->Fields("id");
    rs->Close();
    EXPECT_EQ(rs->State(), state::kClosed);
    EXPECT_EQ(ErrorOf([&] { rs->Bof(); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs->Eof(); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs->MoveFirst(); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs->RecordCount(); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("id"); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { id.Value(); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { id.Name(); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { id.Type(); }).Number(), err::kObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs->Close(); }).Number(), err::kObjectClosed);
    // A closed recordset opens again.
    rs->Open("SELECT id FROM t ORDER BY id", c, m.cursorType, m.lockType);
    // Reopening the same closed object gives a working recordset again, with the first row
    // current.
    EXPECT_EQ(rs->Fields("id").Value(), Variant(1));
  }
}

// A statement with no rows carries out its change and leaves the recordset closed, not open and
// empty; Query confirms the change through the engine's own client.
TEST_P(RecordsetContract, StatementWithoutRowsLeavesRecordsetClosed) {
  TwoRows();
  Connection c;
  Open(c);
  Recordset rs;
  rs.Open("UPDATE t SET nombre = 'x' WHERE id = 1", c);
  EXPECT_EQ(rs.State(), state::kClosed);
  EXPECT_EQ(Query("SELECT nombre FROM t WHERE id = 1"), "x");
}

TEST_P(RecordsetContract, ForwardOnlyMoveFirstRunsTheQueryAgain) {
  TwoRows();
  Connection c;
  Open(c);
  auto rs = OpenRs(c, "SELECT id FROM t ORDER BY id");
  rs->MoveFirst();  // not moved yet: stays on the first row
  EXPECT_EQ(rs->Fields("id").Value(), Variant(1));
  rs->MoveNext();
  rs->MoveNext();
  ASSERT_TRUE(rs->Eof());
  // Row 3 is added from outside after the first pass reached Eof, so it can only show up if the
  // next MoveFirst runs the query again.
  Setup("INSERT INTO t VALUES (3, 'tres')");
  // After moving, MoveFirst on a forward-only cursor runs the query again: the second pass reads
  // 1, 2, 3, not the old two rows.
  rs->MoveFirst();
  std::vector<int32_t> ids;
  while (!rs->Eof()) {
    ids.push_back(rs->Fields("id").Value().ToLong());
    rs->MoveNext();
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
}

TEST_P(RecordsetContract, MoveLastAndGetRows) {
  TwoRows();
  Setup("INSERT INTO t VALUES (3, 'tres')");
  Connection c;
  Open(c);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.what);
    auto rs = OpenRs(c, "SELECT id, nombre FROM t ORDER BY id", m.cursorType, m.lockType);
    // MoveLast reaches row 3 in every mode, forward-only included, and leaves a current row rather
    // than Eof.
    rs->MoveLast();
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields("nombre").Value(), Variant("tres"));
    rs->MoveFirst();
    rs->MoveNext();
    // GetRows reads from the current row to the end: after MoveFirst and MoveNext that is rows 2
    // and 3, each a vector of values in column order, so rows[0][1] is 'dos' and rows[1][0] is 3,
    // and the recordset ends at Eof.
    const auto rows = rs->GetRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], Variant("dos"));
    EXPECT_EQ(rows[1][0], Variant(3));
    EXPECT_TRUE(rs->Eof());
  }
}

// The filter f.d < 2 keeps f at 0 or 1, so 10^5 × 2 = 200,000 rows whose n covers 0..199,999 once
// each; read forward-only, they must stream rather than be counted up front.
TEST_P(RecordsetContract, StreamsManyRowsForwardOnly) {
  // 200,000 rows from a cross join of ten digits: nothing stored but the digits.
  Setup("CREATE TABLE digitos (d INTEGER);"
        "INSERT INTO digitos VALUES (0); INSERT INTO digitos VALUES (1); INSERT INTO digitos VALUES (2);"
        "INSERT INTO digitos VALUES (3); INSERT INTO digitos VALUES (4); INSERT INTO digitos VALUES (5);"
        "INSERT INTO digitos VALUES (6); INSERT INTO digitos VALUES (7); INSERT INTO digitos VALUES (8);"
        "INSERT INTO digitos VALUES (9)");
  Connection c;
  Open(c);
  auto rs = OpenRs(c,
                   "SELECT a.d + 10 * b.d + 100 * c.d + 1000 * d.d + 10000 * e.d + 100000 * f.d AS n "
                   "FROM digitos a, digitos b, digitos c, digitos d, digitos e, digitos f WHERE f.d < 2");
  EXPECT_EQ(rs->RecordCount(), -1);
  int64_t rows = 0;
  int64_t sum = 0;
  // The Field is taken once, before the loop, and follows the current row as MoveNext advances, so
  // the loop never looks up the name again.
  Field n = rs->Fields("n");
  while (!rs->Eof()) {
    ++rows;
    sum += n.Value().ToLong();
    rs->MoveNext();
  }
  EXPECT_EQ(rows, 200000);
  // The sum of 0..199,999 is 199,999 × 200,000 / 2 = 19,999,900,000, beyond int32, hence the int64
  // total and product.
  EXPECT_EQ(sum, int64_t{199999} * 200000 / 2);
  // RecordCount stays -1 even after the whole result has been read.
  EXPECT_EQ(rs->RecordCount(), -1);
}

// One typed row: what goes in through AddNew, what must come back.
struct TypedRow {
  // The id is plain int32, since it is the key; every other member is a Variant, so row 3 can hold
  // Null in each column.
  int32_t id;
  Variant texto, corto, entero, fecha, importe, activo, doble;
};

class TypesContract : public AdoContract {
 protected:
  // The date, money and boolean column types are spelled per engine through Types(); the rest are
  // common SQL.
  void MakeTable() {
    Setup("CREATE TABLE tipos (id INTEGER PRIMARY KEY, texto VARCHAR(20), corto SMALLINT, entero INTEGER, fecha " +
          Types().dateTime + ", importe " + Types().money + ", activo " + Types().boolean + ", doble FLOAT)");
  }
};
VZ_ON_EVERY_ENGINE(TypesContract);

TEST_P(TypesContract, AddNewRoundTripsEveryType) {
  MakeTable();
  // Row 1 has non-ASCII text and a date with time, row 2 has SMALLINT's 32767 and a date with no
  // time, and row 3 is Null in every column but id.
  const std::vector<TypedRow> rows = {
      {1, Variant("Ñandú árbol"), Variant(int16_t{-123}), Variant(int32_t{2000000000}),
       Variant(Date::FromParts(2005, 10, 7, 13, 45, 30)), Variant(Currency{12345678}), Variant(true), Variant(2.5)},
      {2, Variant("plain"), Variant(int16_t{32767}), Variant(int32_t{-7}), Variant(Date::FromParts(2005, 10, 7)),
       Variant(Currency{-5000}), Variant(false), Variant(-0.125)},
      {3, Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null()},
  };
  Connection c;
  Open(c);
  {
    // An empty table opens at Eof on a dynamic optimistic cursor, and AddNew works from there.
    auto rs = OpenRs(c, "SELECT * FROM tipos", cursor::kDynamic, lock::kOptimistic);
    EXPECT_TRUE(rs->Eof());
    for (const TypedRow& r : rows) {
      rs->AddNew();
      rs->Fields("id") = Variant(r.id);
      rs->Fields("texto") = r.texto;
      rs->Fields("corto") = r.corto;
      rs->Fields("entero") = r.entero;
      rs->Fields("fecha") = r.fecha;
      rs->Fields("importe") = r.importe;
      rs->Fields("activo") = r.activo;
      rs->Fields("doble") = r.doble;
      EXPECT_EQ(rs->Fields("texto").Value().Type(), r.texto.Type());  // the pending value reads back
      // Update inserts the pending row, reports Inserted and leaves the new row current, so its id
      // reads back at once.
      rs->Update();
      EXPECT_EQ(rs->LastUpdate(), UpdateKind::Inserted);
      EXPECT_EQ(rs->Fields("id").Value(), Variant(r.id));
    }
    // The count on this scrollable cursor includes the three rows inserted through it.
    EXPECT_EQ(rs->RecordCount(), 3);
  }
  EXPECT_EQ(Query("SELECT texto FROM tipos WHERE id = 1"), "Ñandú árbol");
  // Only row 3 is null in texto, fecha and activo, so a count of 1 shows Null was written as NULL
  // and nothing else came back null.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM tipos WHERE texto IS NULL AND fecha IS NULL AND activo IS NULL"), "1");

  // A separate forward-only read checks what was stored: each column must return the same Variant
  // type and an equal value, so a SMALLINT comes back as int16.
  auto rs = OpenRs(c, "SELECT * FROM tipos ORDER BY id");
  for (const TypedRow& r : rows) {
    SCOPED_TRACE(r.id);
    ASSERT_FALSE(rs->Eof());
    const std::vector<std::pair<const char*, const Variant*>> want = {
        {"texto", &r.texto},   {"corto", &r.corto},     {"entero", &r.entero}, {"fecha", &r.fecha},
        {"importe", &r.importe}, {"activo", &r.activo}, {"doble", &r.doble}};
    for (const auto& [name, v] : want) {
      const Variant& got = rs->Fields(name).Value();
      // Describe on both sides puts each value with its type into the failure message, for the
      // type check here and the value check below.
      EXPECT_EQ(got.Type(), v->Type()) << name << ": " << got.Describe() << " for " << v->Describe();
      EXPECT_TRUE(got.Equals(*v)) << name << ": " << got.Describe() << " for " << v->Describe();
    }
    rs->MoveNext();
  }
  EXPECT_TRUE(rs->Eof());
}

// Engines may report any of several ADO codes for text and dates, so those two are checked against
// sets; every other column must report one exact code, and VARCHAR(20) a DefinedSize of 20.
TEST_P(TypesContract, ColumnsReportAdoTypeCodesAndSizes) {
  MakeTable();
  Connection c;
  Open(c);
  auto rs = OpenRs(c, "SELECT * FROM tipos");
  const std::set<int> text = {type::kBSTR, type::kVarChar, type::kVarWChar, type::kLongVarChar, type::kLongVarWChar,
                              type::kWChar};
  const std::set<int> date = {type::kDate, type::kDBDate, type::kDBTimeStamp};
  EXPECT_EQ(rs->Fields("id").Type(), type::kInteger);
  EXPECT_TRUE(text.count(rs->Fields("texto").Type())) << rs->Fields("texto").Type();
  EXPECT_EQ(rs->Fields("texto").DefinedSize(), 20);
  EXPECT_EQ(rs->Fields("corto").Type(), type::kSmallInt);
  EXPECT_EQ(rs->Fields("entero").Type(), type::kInteger);
  EXPECT_TRUE(date.count(rs->Fields("fecha").Type())) << rs->Fields("fecha").Type();
  EXPECT_EQ(rs->Fields("importe").Type(), type::kCurrency);
  EXPECT_EQ(rs->Fields("activo").Type(), type::kBoolean);
  EXPECT_EQ(rs->Fields("doble").Type(), type::kDouble);
}

class UpdateContract : public AdoContract {
 protected:
  // Two clients keyed by text codes '0001' and '0002', with saldo 10 and 20.
  void Clients() {
    Setup("CREATE TABLE clientes (codigo VARCHAR(10) PRIMARY KEY, nombre VARCHAR(40), saldo INTEGER);"
          "INSERT INTO clientes VALUES ('0001', 'Ana', 10);"
          "INSERT INTO clientes VALUES ('0002', 'Luis', 20)");
  }
  std::unique_ptr<Recordset> Client(Connection& c, const std::string& code) {
    // The code is spliced into the SQL as a quoted literal; an unknown code such as '0003' opens
    // an empty, still updatable recordset.
    return OpenRs(c, "Select * from clientes where codigo = '" + code + "'", cursor::kDynamic, lock::kOptimistic);
  }
};
VZ_ON_EVERY_ENGINE(UpdateContract);

// Before Update, Value shows the pending assignment while OriginalValue keeps what was read; the
// write then lands on row '0002' alone.
TEST_P(UpdateContract, UpdateByPrimaryKeyChangesThatRowOnly) {
  Clients();
  Connection c;
  Open(c);
  auto rs = Client(c, "0002");
  ASSERT_FALSE(rs->Eof());
  rs->Fields("nombre") = Variant("Luis Peña");
  rs->Fields("saldo") = Variant(int32_t{25});
  EXPECT_EQ(rs->Fields("nombre").Value(), Variant("Luis Peña"));
  EXPECT_EQ(rs->Fields("nombre").OriginalValue(), Variant("Luis"));
  rs->Update();
  EXPECT_EQ(rs->LastUpdate(), UpdateKind::Updated);
  EXPECT_EQ(rs->Fields("nombre").Value(), Variant("Luis Peña"));
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0002'"), "Luis Peña");
  EXPECT_EQ(Query("SELECT saldo FROM clientes WHERE codigo = '0002'"), "25");
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0001'"), "Ana");
  // A second edit of the same row starts from what was written.
  rs->Fields("saldo") = Variant(int32_t{30});
  // This second edit assigns only saldo; nombre must keep the value the first Update wrote.
  rs->Update();
  EXPECT_EQ(Query("SELECT saldo FROM clientes WHERE codigo = '0002'"), "30");
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0002'"), "Luis Peña");
}

TEST_P(UpdateContract, AddNewOfAnExistingKeyIsAnIntegrityError) {
  Clients();
  Connection c;
  Open(c);
  auto rs = Client(c, "0001");
  rs->AddNew();
  rs->Fields("codigo") = Variant("0002");
  // The duplicate key fails as kIntegrity, the connection's Errors hold exactly one entry for it,
  // and the existing row keeps its name.
  EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), err::kIntegrity);
  EXPECT_EQ(c.GetErrors().Count(), 1);
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0002'"), "Luis");
}

// After AddNew and Update the new row is current; saldo, never assigned, reads back Null, and a
// second Update on that row reports Updated while the count of 3 shows it inserted nothing more.
TEST_P(UpdateContract, AddNewThenUpdateInTheSameRecordset) {
  Clients();
  Connection c;
  Open(c);
  auto rs = Client(c, "0003");
  ASSERT_TRUE(rs->Eof());
  rs->AddNew();
  rs->Fields("codigo") = Variant("0003");
  rs->Fields("nombre") = Variant("Marta");
  rs->Update();
  EXPECT_FALSE(rs->Eof());
  EXPECT_TRUE(rs->Fields("saldo").Value().IsNull());  // not assigned: the column's default
  rs->Fields("saldo") = Variant(int32_t{5});
  rs->Update();
  EXPECT_EQ(rs->LastUpdate(), UpdateKind::Updated);
  EXPECT_EQ(Query("SELECT saldo FROM clientes WHERE codigo = '0003'"), "5");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM clientes"), "3");
}

// The row is changed from outside after it was read; Update raises kRowChanged with one entry in
// Errors and leaves the other change in place.
TEST_P(UpdateContract, RowChangedByAnotherConnectionIsAConflict) {
  Clients();
  Connection c;
  Open(c);
  auto rs = Client(c, "0001");
  Setup("UPDATE clientes SET nombre = 'Otra' WHERE codigo = '0001'");
  rs->Fields("nombre") = Variant("Nueva");
  const Error e = ErrorOf([&] { rs->Update(); });
  EXPECT_EQ(e.Number(), err::kRowChanged);
  EXPECT_EQ(c.GetErrors().Count(), 1);
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0001'"), "Otra");
}

// A row deleted after it was read is the same conflict; no row with saldo 99 appears and the count
// stays 1.
TEST_P(UpdateContract, RowDeletedByAnotherConnectionIsAConflict) {
  Clients();
  Connection c;
  Open(c);
  auto rs = Client(c, "0001");
  Setup("DELETE FROM clientes WHERE codigo = '0001'");
  rs->Fields("saldo") = Variant(int32_t{99});
  EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), err::kRowChanged);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM clientes"), "1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM clientes WHERE saldo = 99"), "0");
}

// With nothing assigned, Update on the deleted row raises nothing and reports Unchanged, so it
// sent nothing; assigning an equal value, however, is written, since the same Update on the
// deleted row then raises kRowChanged.
TEST_P(UpdateContract, NothingAssignedWritesNothingButEqualValuesAreWritten) {
  Clients();
  Connection c;
  Open(c);
  auto rs = Client(c, "0001");
  // The row vanishes: any write is now a conflict, so no error proves no write.
  Setup("DELETE FROM clientes WHERE codigo = '0001'");
  rs->Update();
  EXPECT_EQ(rs->LastUpdate(), UpdateKind::Unchanged);
  // Assigned values are written even when equal (as ADO does), and reported unchanged.
  auto again = Client(c, "0002");
  again->Fields("saldo") = again->Fields("saldo").Value();
  again->Update();
  EXPECT_EQ(again->LastUpdate(), UpdateKind::Unchanged);
  rs->Fields("nombre") = Variant("Ana");
  try {
    rs->Update();
    ADD_FAILURE() << "an equal value must still be written";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), err::kRowChanged);
  }
}

// What the transfers write often comes in another type than the column's: the update is
// "unchanged" when every column would keep its value, whatever the text forms.
TEST_P(UpdateContract, ValuesOfAnotherTypeThatTheColumnAlreadyHoldsAreUnchanged) {
  // The literal for true depends on whether the engine's boolean type is spelled BOOLEAN.
  const std::string yes = Types().boolean == "BOOLEAN" ? "true" : "1";
  // The reset runs after every case, since the changing values must not carry into the next one.
  const std::string reset = "UPDATE fichas SET corto = 1, activo = " + yes +
                            ", dto = 5.00, importe = 1234.5, fijo = 'ab', nombre = 'Ana' WHERE id = 1";
  Setup("CREATE TABLE fichas (id INTEGER PRIMARY KEY, corto SMALLINT, activo " + Types().boolean +
        ", dto DECIMAL(5,2), importe " + Types().money + ", fijo CHAR(5), nombre VARCHAR(10));"
        "INSERT INTO fichas (id) VALUES (1);" + reset);
  Connection c;
  Open(c);
  struct Case {
    const char* column;
    Variant same;   // the value the column holds, in another type or form
    Variant other;  // a value that changes it
  };
  // Each column gets a value of another type or form equal to what it holds, and one that changes
  // it: true against SMALLINT 1, int16 5 against DECIMAL 5.00, 'ab' against CHAR(5); 'ana' differs
  // from 'Ana' only in case and still counts as a change.
  const std::vector<Case> cases = {
      {"corto", Variant(true), Variant(false)},
      {"corto", Variant(1.0), Variant(2.0)},
      {"activo", Variant(true), Variant(false)},
      {"dto", Variant(int16_t{5}), Variant(5.01)},
      {"dto", Variant(Currency{50000}), Variant(Currency{50100})},
      {"importe", Variant(1234.5), Variant(1234.25)},
      {"importe", Variant(Currency{12345000}), Variant(int32_t{1234})},
      {"fijo", Variant("ab"), Variant("ab c")},
      {"nombre", Variant("Ana"), Variant("ana")},
  };
  // Each case runs twice, equal value first, each time on a fresh recordset so the original values
  // are read after the last reset.
  for (const Case& k : cases) {
    for (const bool same : {true, false}) {
      const Variant& v = same ? k.same : k.other;
      SCOPED_TRACE(std::string(k.column) + " = " + v.Describe());
      auto rs = OpenRs(c, "Select * from fichas where id = 1", cursor::kDynamic, lock::kOptimistic);
      rs->Fields(k.column) = v;
      rs->Update();
      EXPECT_EQ(rs->LastUpdate(), same ? UpdateKind::Unchanged : UpdateKind::Updated);
      Setup(reset);
    }
  }
}

// Without a key Update finds its row by the original values: two identical ('a', 1) rows exist and
// exactly one of them changes, as the counts of 1 and 1 show.
TEST_P(UpdateContract, TableWithoutKeyUpdatesOneRowByItsValues) {
  Setup("CREATE TABLE notas (texto VARCHAR(10), n INTEGER);"
        "INSERT INTO notas VALUES ('a', 1); INSERT INTO notas VALUES ('a', 1); INSERT INTO notas VALUES ('b', 1);"
        "INSERT INTO notas VALUES (NULL, 1)");
  Connection c;
  Open(c);
  {
    // A keyset cursor, which is not among kModes, is used for each of the three steps.
    auto rs = OpenRs(c, "SELECT texto, n FROM notas WHERE texto = 'a'", cursor::kKeyset, lock::kOptimistic);
    rs->Fields("n") = Variant(int32_t{2});
    rs->Update();
  }
  EXPECT_EQ(Query("SELECT COUNT(*) FROM notas WHERE texto = 'a' AND n = 2"), "1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM notas WHERE texto = 'a' AND n = 1"), "1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM notas WHERE texto = 'b' AND n = 1"), "1");
  {
    // A null original value finds its row too.
    auto rs = OpenRs(c, "SELECT texto, n FROM notas WHERE texto IS NULL", cursor::kKeyset, lock::kOptimistic);
    rs->Fields("texto") = Variant("c");
    rs->Update();
  }
  // The row whose texto was NULL is found and changed to 'c' while its n stays 1.
  EXPECT_EQ(Query("SELECT n FROM notas WHERE texto = 'c'"), "1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM notas WHERE texto IS NULL"), "0");
  {
    // The row changed since it was read: a conflict.
    auto rs = OpenRs(c, "SELECT texto, n FROM notas WHERE texto = 'b'", cursor::kKeyset, lock::kOptimistic);
    Setup("UPDATE notas SET n = 7 WHERE texto = 'b'");
    rs->Fields("texto") = Variant("z");
    // Here n changed from outside after the read, so the original values match no row:
    // kRowChanged, and nothing becomes 'z'.
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), err::kRowChanged);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM notas WHERE texto = 'z'"), "0");
  }
}

// Both read-only modes, and the recordset Execute returns, refuse assignment, AddNew and Update
// with the same number 3251, and leave the current value 'Ana' in place.
TEST_P(UpdateContract, ReadOnlyRecordsetsRefuseWrites) {
  Clients();
  Connection c;
  Open(c);
  for (const Mode& m : {kModes[0], kModes[1]}) {
    SCOPED_TRACE(m.what);
    auto rs = OpenRs(c, "SELECT * FROM clientes", m.cursorType, m.lockType);
    EXPECT_EQ(ErrorOf([&] { rs->Fields("nombre") = Variant("x"); }).Number(), 3251);
    EXPECT_EQ(ErrorOf([&] { rs->AddNew(); }).Number(), 3251);
    EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), 3251);
    EXPECT_EQ(rs->Fields("nombre").Value(), Variant("Ana"));
  }
  auto executed = c.Execute("SELECT * FROM clientes");
  EXPECT_EQ(ErrorOf([&] { executed->Fields("nombre") = Variant("x"); }).Number(), 3251);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM clientes WHERE nombre = 'x'"), "0");
}

// A join of two tables accepts the assignment but fails on Update; only a non-zero error number is
// required, and the client's name stays 'Ana'.
TEST_P(UpdateContract, UpdatableRecordsetNeedsOneBaseTable) {
  Clients();
  Setup("CREATE TABLE saldos (codigo VARCHAR(10), extra INTEGER); INSERT INTO saldos VALUES ('0001', 1)");
  Connection c;
  Open(c);
  auto rs = OpenRs(c, "SELECT c.codigo, c.nombre, s.extra FROM clientes c, saldos s WHERE c.codigo = s.codigo",
                   cursor::kDynamic, lock::kOptimistic);
  rs->Fields("nombre") = Variant("x");
  EXPECT_NE(ErrorOf([&] { rs->Update(); }).Number(), 0);
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0001'"), "Ana");
}

// On a compare-only connection (a dry run) Update tells what it would have done, raises
// what it raises without a database, and sends nothing: every table stays as it was and
// no transaction is opened.
TEST_P(UpdateContract, CompareOnlyUpdatesTellWithoutWriting) {
  Clients();
  Setup("CREATE TABLE saldos (codigo VARCHAR(10), extra INTEGER); INSERT INTO saldos VALUES ('0001', 1)");
  Connection c;
  Open(c);
  c.SetRowUpdate(RowUpdate::kCompareOnly);

  auto added = Client(c, "0003");
  ASSERT_TRUE(added->Bof());
  added->AddNew();
  EXPECT_EQ(added->EditMode(), edit::kAdd);
  added->Fields("codigo") = Variant("0001");  // an existing key: only a write could tell
  added->Fields("nombre") = Variant("Eva");
  // An existing key still reports Inserted, since only a write could find the clash; EditMode goes
  // from kAdd to kNone and the assigned value stays visible.
  added->Update();
  EXPECT_EQ(added->LastUpdate(), UpdateKind::Inserted);
  EXPECT_EQ(added->EditMode(), edit::kNone);
  EXPECT_EQ(added->Fields("nombre").Value(), Variant("Eva"));

  auto changed = Client(c, "0001");
  changed->Fields("nombre") = Variant("Ana María");
  // Assigning a field alone, with no AddNew, starts an edit in progress.
  EXPECT_EQ(changed->EditMode(), edit::kInProgress);
  changed->Update();
  EXPECT_EQ(changed->LastUpdate(), UpdateKind::Updated);
  auto same = Client(c, "0002");
  same->Fields("nombre") = Variant("Luis");
  same->Fields("saldo") = Variant(int32_t{20});
  // Both values equal those read, so the comparison reports Unchanged.
  same->Update();
  EXPECT_EQ(same->LastUpdate(), UpdateKind::Unchanged);

  auto joined = OpenRs(c, "SELECT c.codigo, c.nombre, s.extra FROM clientes c, saldos s WHERE c.codigo = s.codigo",
                       cursor::kDynamic, lock::kOptimistic);
  joined->Fields("nombre") = Variant("x");
  // The join is refused here too, without the database; CancelUpdate then discards its pending
  // assignment.
  EXPECT_NE(ErrorOf([&] { joined->Update(); }).Number(), 0);
  joined->CancelUpdate();

  // No transaction was opened and every row is as the setup left it.
  EXPECT_FALSE(c.GetEngine().InTransaction());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM clientes"), "2");
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0001'"), "Ana");
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0002'"), "Luis");

  // Back to writing, the same recordset writes.
  c.SetRowUpdate(RowUpdate::kWrite);
  // Back on kWrite, the same recordset that only reported before now writes 'Ana María'.
  changed->Fields("nombre") = Variant("Ana María");
  changed->Update();
  EXPECT_EQ(Query("SELECT nombre FROM clientes WHERE codigo = '0001'"), "Ana María");
}

}  // namespace
}  // namespace vz::ado
