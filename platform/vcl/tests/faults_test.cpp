// The statement fault seam and FailEachStatement: a run in one transaction passes, a run
// that writes outside one or swallows the failure is told apart.
#include <gtest/gtest.h>

#include "vcl/data.h"
#include "vcl/testing/faults.h"
#include "vcl/testing/pg_cluster.h"

namespace {

// EngineTest's instantiation at the end runs this fixture once for each engine that BothEngines
// yields. SetUp lets the base run first, because the table is made through conn_.
class FaultSeamTest : public vcl::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    conn_->Exec("create table stock (code text, qty integer)");
    conn_->Exec("insert into stock values ('A', 10), ('B', 5)");
  }
  // Issues three statements that take one from A and give one to B. When a statement throws with
  // inOneTransaction set, t is destroyed uncommitted before the handler runs, and the first case
  // expects no change to remain.
  void Move(bool inOneTransaction, bool swallow) {
    try {
      std::optional<vcl::Transaction> t;
      if (inOneTransaction) t.emplace(*conn_);
      conn_->Exec("update stock set qty = qty - 1 where code = :c", {{"c", "A"}});
      conn_->Scalar("select qty from stock where code = 'A'");
      conn_->Exec("update stock set qty = qty + 1 where code = :c", {{"c", "B"}});
      if (t) t->Commit();
    } catch (const vcl::DbError&) {
      if (!swallow) throw;
    }
  }
};

TEST_P(FaultSeamTest, EachStatementFailsInTurnAndHalfDoneOrSwallowedRunsAreNamed) {
  struct Case {
    bool transaction, swallow;
    std::vector<std::string> faults;
  } cases[] = {
      {true, false, {}},
      {false, false, {"statement 2: the failure left changes behind", "statement 3: the failure left changes behind"}},
      {true, true,
       {"statement 1: the failure was swallowed", "statement 2: the failure was swallowed",
        "statement 3: the failure was swallowed"}},
  };
  for (const Case& c : cases) {
    const auto run = vcl::testing::FailEachStatement(*conn_, {"stock"}, [&] { Move(c.transaction, c.swallow); });
    EXPECT_EQ(run.faults, c.faults) << vcl::testing::Describe(run);
    // The count is 3 with or without a transaction, so opening and committing one are not counted
    // as statements.
    EXPECT_EQ(run.statements, 3);
    // Puts A back to 10 and B to 5 whatever the runs left, so the next case starts from the same
    // rows.
    conn_->Exec("update stock set qty = case code when 'A' then 10 else 5 end");
  }
  // The seam fires once per arming and leaves other statements alone.
  conn_->FailStatement(2);
  conn_->Exec("select 1");
  EXPECT_THROW(conn_->Exec("select 2"), vcl::DbError);
  EXPECT_TRUE(conn_->InjectedFaultFired());
  EXPECT_NO_THROW(conn_->Exec("select 3"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FaultSeamTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
