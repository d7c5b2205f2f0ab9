// The target records of a batch, on a SQLite file: recordsets opened on them write into
// the batch, and the batch's write stores what the same updates row by row would store.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/batch_targets.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "support/fixtures.h"

namespace vz::ado {
namespace {

class BatchTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("t.db");
    test::RunSqlite(path_,
                    "CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, codigo VARCHAR(10), a VARCHAR(10), "
                    "b INTEGER DEFAULT 7);"
                    "INSERT INTO T (codigo, a, b) VALUES ('x', 'keep', NULL);");
    cs_ = test::SqliteConnString(path_);
    db_.Open(cs_);
    batch_ = std::make_shared<BatchTargets>(db_.SharedEngine(), "T", "codigo");
  }

  // One source row's transfer: the record of `code` (a new one when there is none) takes
  // `a`, and `b` when given. Returns what the update did.
  UpdateKind Transfer(const std::string& code, const std::string& a, bool assignB) {
    Recordset rs;
    rs.OpenOnRows(batch_->Layout(), batch_->RowsFor(code), onBatch_, lock::kOptimistic);
    if (rs.Bof()) {
      rs.AddNew();
      rs.Fields("codigo").SetValue(Variant(code));
    }
    rs.Fields("a").SetValue(Variant(a));
    if (assignB) rs.Fields("b").SetValue(Variant::Null());
    rs.Update();
    return rs.LastUpdate();
  }

  void Write() {
    db_.BeginTrans();
    batch_->Flush(db_);
    db_.CommitTrans();
  }

  std::string Stored(const std::string& code) {
    return test::QueryOne(path_, "SELECT a || '/' || ifnull(b, 'null') FROM T WHERE codigo = '" + code + "'");
  }

  test::TempDir dir_;
  std::string path_;
  std::string cs_;
  Connection db_;
  std::shared_ptr<BatchTargets> batch_;
  Connection onBatch_;
};

TEST_F(BatchTargetsTest, ARecordThatHoldsEveryValueIsNotWritten) {
  batch_->Read(db_, {"x"}, {"codigo", "a", "b"});
  onBatch_.OpenWithEngine(cs_, batch_, db_.CatalogName());
  EXPECT_EQ(Transfer("x", "keep", true), UpdateKind::Unchanged);
  EXPECT_EQ(batch_->PendingUpdates(), 0u);
  EXPECT_EQ(Transfer("x", "new", true), UpdateKind::Updated);
  EXPECT_EQ(batch_->PendingUpdates(), 1u);
  Write();
  EXPECT_EQ(Stored("x"), "new/null");
}

// Two source rows meet one new record: the first inserts it without `b` (the table's
// default), the second assigns `b` a null, the value the new record seems to hold. Row by
// row that second update stores the null; the batch's insert must too.
TEST_F(BatchTargetsTest, AnUnchangedUpdateOfANewRecordStillCounts) {
  batch_->Read(db_, {"y"}, {"codigo", "a", "b"});
  onBatch_.OpenWithEngine(cs_, batch_, db_.CatalogName());
  EXPECT_EQ(Transfer("y", "n", false), UpdateKind::Inserted);
  EXPECT_EQ(Transfer("y", "n", true), UpdateKind::Unchanged);
  Write();
  EXPECT_EQ(Stored("y"), "n/null");

  // Without the second row the default stands.
  batch_->Read(db_, {"z"}, {"codigo", "a", "b"});
  EXPECT_EQ(Transfer("z", "n", false), UpdateKind::Inserted);
  Write();
  EXPECT_EQ(Stored("z"), "n/7");
}

}  // namespace
}  // namespace vz::ado
