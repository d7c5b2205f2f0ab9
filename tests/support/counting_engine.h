// An engine that passes every call to a real engine and counts them by name ("Execute",
// "ExecuteParams", "InsertRow", "UpdateRow", "InsertRows", "UpdateRows", "BeginTrans",
// "CommitTrans", "RollbackTrans"), for tests of how many statements reach a database.
// Wrap() puts it between an open Connection and its engine.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/engine.h"

namespace vz::test {

class CountingEngine : public ado::Engine {
 public:
  explicit CountingEngine(std::shared_ptr<ado::Engine> real) : real_(std::move(real)) {}

  // Reopens the open `connection` on a counting engine over its own engine.
  static std::shared_ptr<CountingEngine> Wrap(ado::Connection& connection) {
    auto counting = std::make_shared<CountingEngine>(connection.SharedEngine());
    const std::string cs = connection.ConnectionString();
    const std::string catalog = connection.CatalogName();
    const int timeout = connection.CommandTimeout();
    connection.Close();
    connection.OpenWithEngine(cs, counting, catalog);
    connection.SetCommandTimeout(timeout);
    return counting;
  }

  int Count(const std::string& call) const {
    auto it = calls.find(call);
    return it == calls.end() ? 0 : it->second;
  }
  void Reset() { calls.clear(); }
  std::map<std::string, int> calls;

  ado::Dialect SqlDialect() const override { return real_->SqlDialect(); }
  std::string DbmsName() const override { return real_->DbmsName(); }
  std::unique_ptr<ado::Cursor> Execute(const std::string& sql, int64_t* affected) override {
    ++calls["Execute"];
    return real_->Execute(sql, affected);
  }
  std::unique_ptr<ado::Cursor> ExecuteParams(const std::string& sql, const std::vector<Variant>& params,
                                             int64_t* affected) override {
    ++calls["ExecuteParams"];
    return real_->ExecuteParams(sql, params, affected);
  }
  void BeginTrans() override {
    ++calls["BeginTrans"];
    real_->BeginTrans();
  }
  void CommitTrans() override {
    ++calls["CommitTrans"];
    real_->CommitTrans();
  }
  void RollbackTrans() override {
    ++calls["RollbackTrans"];
    real_->RollbackTrans();
  }
  bool InTransaction() const override { return real_->InTransaction(); }
  void SetCommandTimeout(int seconds) override { real_->SetCommandTimeout(seconds); }
  std::unique_ptr<ado::Cursor> Tables() override { return real_->Tables(); }
  std::unique_ptr<ado::Cursor> Columns(const std::string& catalog, const std::string& schema, const std::string& table,
                                       const std::string& column) override {
    return real_->Columns(catalog, schema, table, column);
  }
  std::vector<std::string> PrimaryKey(const std::string& table) override { return real_->PrimaryKey(table); }
  bool SameStoredValue(const Variant& value, const Variant& stored, const ado::ColumnInfo& column) override {
    return real_->SameStoredValue(value, stored, column);
  }
  Variant StoredForm(Variant value, const ado::ColumnInfo& column) override {
    return real_->StoredForm(std::move(value), column);
  }
  std::vector<Variant> InsertRow(ado::RowWrite row) override {
    ++calls["InsertRow"];
    return real_->InsertRow(std::move(row));
  }
  int64_t UpdateRow(ado::RowWrite row) override {
    ++calls["UpdateRow"];
    return real_->UpdateRow(std::move(row));
  }
  void InsertRows(const ado::BatchWrite& write) override {
    ++calls["InsertRows"];
    real_->InsertRows(write);
  }
  std::vector<int64_t> UpdateRows(const ado::BatchWrite& write) override {
    ++calls["UpdateRows"];
    return real_->UpdateRows(write);
  }
  std::vector<ErrorInfo> TakeWarnings() override { return real_->TakeWarnings(); }

 private:
  std::shared_ptr<ado::Engine> real_;
};

}  // namespace vz::test
