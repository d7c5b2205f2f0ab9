// The run's budget of waits: rows with a time-out shorten every wait, and a few in a row
// stop the run.
#include "app/run_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_engine.h"

namespace vz {
namespace {

TEST(RunBudget, ShortensTheWaitsAfterOneTimeOutAndStopsAfterThreeInARow) {
  ado::Connection zot, velk;
  auto zotEngine = test::RecordingEngine::Attach(zot, "zot");
  test::RecordingEngine::Attach(velk, "velk");
  zot.SetCommandTimeout(60);
  velk.SetCommandTimeout(60);
  // Rows 2, 4, 5 and 6 time out on the target; row 3 goes through.
  for (int call : {2, 4, 5, 6}) zotEngine->FailCall(call, err::kTimeout, "Query timeout expired");
  std::vector<std::string> stops;
  RunBudget budget({{&zot, "la base del ZOT"}, {&velk, "la base del VELK"}}, 5, 3,
                   [&stops](const std::string& reason) { stops.push_back(reason); });
  std::vector<int> waits;
  for (int row = 1; row <= 7; ++row) {
    try {
      zot.Execute("UPDATE x");
    } catch (const Error&) {
    }
    budget.OnRow("clientes", std::to_string(row), TransferResult{});
    waits.push_back(zot.CommandTimeout());
  }
  EXPECT_EQ(waits, std::vector<int>({60, 5, 5, 5, 5, 5, 5}));
  EXPECT_EQ(velk.CommandTimeout(), 5);
  EXPECT_EQ(budget.RowsTimedOut(), 4);
  EXPECT_TRUE(budget.Spent());
  EXPECT_EQ(stops, std::vector<std::string>(
                       {"ejecución detenida: la base del ZOT no respondió a tiempo en 3 filas seguidas (bloqueo o espera "
                        "agotada)"}));
}

// Only rows one after the other spend the budget: a good row between two time-outs
// starts the count again.
TEST(RunBudget, OnlyTimeOutsInARowSpendIt) {
  const struct {
    const char* rows;  // t: the row timed out; o: it went through
    int spentAt;       // the row after which the run is told to stop (0: never)
  } cases[] = {
      {"tototo", 0}, {"tottot", 0}, {"ttottt", 6}, {"ottt", 4}, {"ttt", 3}, {"tttt", 3},
  };
  for (const auto& c : cases) {
    ado::Connection zot;
    auto engine = test::RecordingEngine::Attach(zot, "zot");
    const std::string rows = c.rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == 't') engine->FailCall(static_cast<int>(i) + 1, err::kTimeout, "Query timeout expired");
    }
    int stops = 0, spentAt = 0;
    RunBudget budget({{&zot, "la base del ZOT"}}, 5, 3, [&stops](const std::string&) { ++stops; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
      try {
        zot.Execute("UPDATE x");
      } catch (const Error&) {
      }
      budget.OnRow("clientes", std::to_string(i + 1), TransferResult{});
      if (budget.Spent() && spentAt == 0) spentAt = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(spentAt, c.spentAt) << c.rows;
    EXPECT_EQ(stops, c.spentAt == 0 ? 0 : 1) << c.rows;
  }
}

TEST(RunBudget, AShorterWaitThanTheShortOneStays) {
  ado::Connection zot;
  auto engine = test::RecordingEngine::Attach(zot, "zot");
  zot.SetCommandTimeout(2);
  engine->FailCall(1, err::kTimeout, "Query timeout expired");
  RunBudget budget({{&zot, "la base del ZOT"}}, 5, 3, nullptr);
  EXPECT_THROW(zot.Execute("UPDATE x"), Error);
  budget.OnRow("clientes", "1", TransferResult{});
  EXPECT_EQ(zot.CommandTimeout(), 2);
  EXPECT_FALSE(budget.Spent());
}

}  // namespace
}  // namespace vz
