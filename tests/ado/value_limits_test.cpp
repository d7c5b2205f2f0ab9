// Values that do not fit their column, and values over the connection's value limit, on
// every engine: refused with -2147217833 naming the column, nothing stored; a value too
// large to read fails only where it is read, and the rows around it read as usual.
#include <sys/resource.h>

#include <string>
#include <vector>

#include "contract.h"

namespace vz::ado {
namespace {

class ValueLimits : public AdoContract {};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_P(ValueLimits, AWriteThatDoesNotFitItsColumnIsRefusedNamingIt) {
  Setup("CREATE TABLE fichas (codigo VARCHAR(10) PRIMARY KEY, obs VARCHAR(20), nivel SMALLINT);"
        "INSERT INTO fichas (codigo, obs, nivel) VALUES ('C1', 'antes', 1);");
  Connection c;
  Open(c);
  struct Case {
    const char* name;
    const char* column;
    Variant value;
    const char* sqlState;  // empty: it fits
  };
  const Case cases[] = {
      {"twenty letters fit", "obs", Variant(Repeat("x", 20)), ""},
      {"twenty two-byte letters fit", "obs", Variant(Repeat("\xC3\xB1", 20)), ""},
      {"twenty-one letters do not", "obs", Variant(Repeat("x", 21)), "22001"},
      {"a smallint out of range", "nivel", Variant(int64_t{40000}), "22003"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (const bool adding : {true, false}) {
      Setup("DELETE FROM fichas WHERE codigo <> 'C1'; UPDATE fichas SET obs = 'antes', nivel = 1;");
      auto rs = OpenRs(c, "SELECT codigo, obs, nivel FROM fichas WHERE codigo = 'C1'", cursor::kDynamic, lock::kOptimistic);
      if (adding) {
        rs->AddNew();
        rs->Fields("codigo") = Variant("C2");
      }
      rs->Fields(k.column) = k.value;
      if (std::string(k.sqlState).empty()) {
        rs->Update();
        continue;
      }
      const Error e = ErrorOf([&] { rs->Update(); });
      EXPECT_EQ(e.Number(), err::kTruncation) << adding << " " << e.Description();
      EXPECT_EQ(e.SqlState(), k.sqlState) << adding;
      EXPECT_NE(e.Description().find("\"fichas\""), std::string::npos) << e.Description();
      EXPECT_NE(e.Description().find(std::string("\"") + k.column + "\""), std::string::npos) << e.Description();
      EXPECT_EQ(Query("SELECT COUNT(*) FROM fichas"), "1") << adding;
      EXPECT_EQ(Query("SELECT obs FROM fichas WHERE codigo = 'C1'"), "antes") << adding;
      EXPECT_EQ(Query("SELECT nivel FROM fichas WHERE codigo = 'C1'"), "1") << adding;
      rs->CancelUpdate();
    }
  }
}

TEST_P(ValueLimits, AValueOverTheLimitFailsWhereItIsReadAndTheRowsGoOn) {
  Setup("CREATE TABLE notas (codigo VARCHAR(10), texto TEXT, otro VARCHAR(10));"
        "INSERT INTO notas VALUES ('A', 'corto', 'a');"
        "INSERT INTO notas VALUES ('B', '" + Repeat("0123456789", 300) + "', 'b');"
        "INSERT INTO notas VALUES ('C', 'corto', 'c');"
        "INSERT INTO notas VALUES ('D', '" + Repeat("\xC3\xB1", 1500) + "', 'd');");
  Connection c;
  c.MaxValueBytes = 1000;
  Open(c);
  for (const int cursorType : {cursor::kForwardOnly, cursor::kStatic}) {
    SCOPED_TRACE(cursorType);
    auto rs = OpenRs(c, "SELECT codigo, texto, otro FROM notas", cursorType);
    std::string seen;
    for (; !rs->Eof(); rs->MoveNext()) {
      const std::string code = rs->Fields("codigo").Value().ToText();
      seen += code + rs->Fields("otro").Value().ToText();
      if (code == "B" || code == "D") {
        const Error e = ErrorOf([&] { rs->Fields("texto").Value(); });
        EXPECT_EQ(e.Number(), err::kTruncation) << code;
        EXPECT_NE(e.Description().find("\"texto\""), std::string::npos) << e.Description();
        EXPECT_NE(e.Description().find("1000 bytes"), std::string::npos) << e.Description();
      } else {
        EXPECT_EQ(rs->Fields("texto").Value(), Variant("corto"));
      }
    }
    EXPECT_EQ(seen, "AaBbCcDd");
  }
  // Writing one is refused as well.
  auto rs = OpenRs(c, "SELECT codigo, texto FROM notas WHERE codigo = 'A'", cursor::kDynamic, lock::kOptimistic);
  rs->Fields("texto") = Variant(Repeat("x", 1001));
  EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), err::kTruncation);
  EXPECT_EQ(Query("SELECT texto FROM notas WHERE codigo = 'A'"), "corto");
}

// The limit is a size a value may have: a value of exactly the limit is written (row by
// row and in a batch) and read back; one byte more is refused.
TEST_P(ValueLimits, AValueOfExactlyTheLimitIsWrittenAndOneByteMoreIsNot) {
  Setup("CREATE TABLE notas (codigo VARCHAR(10), texto TEXT);");
  Connection c;
  c.MaxValueBytes = 1000;
  Open(c);
  for (const int bytes : {1000, 1001}) {
    SCOPED_TRACE(bytes);
    const bool fits = bytes <= 1000;
    Setup("DELETE FROM notas;");
    const std::string text = Repeat("x", bytes);
    auto rs = OpenRs(c, "SELECT codigo, texto FROM notas", cursor::kDynamic, lock::kOptimistic);
    rs->AddNew();
    rs->Fields("codigo") = Variant("A");
    rs->Fields("texto") = Variant(text);
    BatchWrite batch;
    batch.table = "notas";
    batch.setColumns = {"codigo", "texto"};
    batch.types = {type::kVarChar, type::kLongVarChar};
    batch.rows = {{Variant("B"), Variant(text)}};
    if (fits) {
      rs->Update();
      c.GetEngine().InsertRows(batch);
      auto read = OpenRs(c, "SELECT texto FROM notas ORDER BY codigo");
      for (; !read->Eof(); read->MoveNext()) EXPECT_EQ(read->Fields("texto").Value(), Variant(text));
      EXPECT_EQ(Query("SELECT COUNT(*) FROM notas"), "2");
    } else {
      EXPECT_EQ(ErrorOf([&] { rs->Update(); }).Number(), err::kTruncation);
      EXPECT_EQ(ErrorOf([&] { c.GetEngine().InsertRows(batch); }).Number(), err::kTruncation);
      EXPECT_EQ(Query("SELECT COUNT(*) FROM notas"), "0");
      rs->CancelUpdate();
    }
  }
}

VZ_ON_EVERY_ENGINE(ValueLimits);

// The embedded engine never brings a value over the limit into memory: the process's peak
// stays far below the value's size. (A fresh process per test: the peak is this test's.)
TEST(ValueLimitsMemory, TheEmbeddedEngineReadsAroundAValueWithoutHoldingIt) {
  test::TempDir dir;
  const std::string path = dir.File("grande.db");
  constexpr int64_t kBig = 96 * 1024 * 1024;
  // zeroblob() stores the value without building it in memory.
  test::RunSqlite(path, "CREATE TABLE notas (codigo TEXT, texto BLOB);"
                        "INSERT INTO notas VALUES ('A', 'corto');"
                        "INSERT INTO notas VALUES ('B', zeroblob(" + std::to_string(kBig) + "));"
                        "INSERT INTO notas VALUES ('C', 'corto');");
  auto peakMb = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
  };
  const long before = peakMb();
  Connection c;
  c.MaxValueBytes = 1024 * 1024;
  c.Open("Server=(sqlite);Database=" + path + ";");
  Recordset rs;
  rs.Open("SELECT codigo, texto FROM notas", c);
  std::string codes;
  for (; !rs.Eof(); rs.MoveNext()) codes += rs.Fields("codigo").Value().ToText();
  EXPECT_EQ(codes, "ABC");
  EXPECT_LT(peakMb() - before, 24) << "peak grew from " << before << " MB to " << peakMb() << " MB";
}

}  // namespace
}  // namespace vz::ado
