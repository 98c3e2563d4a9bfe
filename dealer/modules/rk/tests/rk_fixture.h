// A seeded account set on each engine with helpers that put stock rows, bills and lines
// in place for the receiving tests.
#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>
#include <string>
#include <vector>

#include "dealer/cwgl/settlement.h"
#include "dealer/modules/testing/ledger_support.h"
#include "dealer/params.h"
#include "dealer/rk/receiving.h"
#include "dealer/session.h"
#include "dealer/testing/core_fixture.h"
#include "vcl/data.h"
#include "vcl/testing/stations.h"

namespace dealer::rk::testing {

using dealer::testing::SetWindowReceivingParams;

// The receipt `code` completed at `head` by two stations at once, each on a connection of
// its own: the one that comes second is told the bill was completed elsewhere, which is no
// failure. The stations' failures ("" for each that had none).
inline std::vector<std::string> CompleteOnTwoStations(const vcl::testing::TestDatabase& db, vcl::Engine engine,
                                                      const QString& code, const HeadValues& head) {
  return vcl::testing::RunStations(db, engine, 2, [&](vcl::Connection& own, int) {
    try {
      CompleteBill(own, code, BillType::Receipt, StockRules::FromParams(), head, Actor::Current());
    } catch (const vcl::DbError& e) {
      if (e.Message() != kCompletedElsewhereMessage.arg(code)) throw;
    }
  });
}

struct Part {
  QString pjbm, pjmc, cx = "轿车", cd = "原厂", ck = "总仓库";
};

class ReceivingTest : public dealer::testing::AccountSetTest {
 protected:
  ReceivingTest() { adminPassword_ = "x"; }
  void SetUp() override {
    AccountSetTest::SetUp();
    MutableLogin().CurMakerName = "tester";
    MutableParams().BillPeriod = "20260105";
    MutableParams().cs_qt_dh = "1";
    MutableParams().cs_rkppbz = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";
    MutableParams().cs_rkbz = "FJJRK";
    actor_ = {"tester", "2026-01-05 10:00:00", "20260105"};
  }
  void TearDown() override {
    SetApplyHook({});
    AccountSetTest::TearDown();
  }

  qlonglong AddStock(const Part& p, double qty, double cost, double retail = 0) {
    conn_->Exec(
        "insert into Stock (pjbm, pjmc, cx, cd, ck, rksl, rksl_tm, jhdj, lsdj) values (:a, :b, :c, :d, :e, :q, :q, :j, :l)",
        {{"a", p.pjbm}, {"b", p.pjmc}, {"c", p.cx}, {"d", p.cd}, {"e", p.ck}, {"q", qty}, {"j", cost}, {"l", retail}});
    return conn_->LastInsertId();
  }
  void Reserve(const QString& code) {
    conn_->Exec("insert into Storage (car_code, car_bs) values (:c, '0')", {{"c", code}});
  }
  qlonglong AddLine(const QString& code, const Part& p, double qty, double cost, double retail = 0) {
    conn_->Exec(
        "insert into StorageList (car_code, car_bs, pjbm, pjmc, cx, cd, ck, rksl, jhdj, lsdj, pjfl) "
        "values (:code, '0', :a, :b, :c, :d, :e, :q, :j, :l, '电器')",
        {{"code", code}, {"a", p.pjbm}, {"b", p.pjmc}, {"c", p.cx}, {"d", p.cd}, {"e", p.ck}, {"q", qty},
         {"j", cost}, {"l", retail}});
    return conn_->LastInsertId();
  }
  CompletionResult Complete(const QString& code, BillType type, const StockRules& rules, Decimal paid = 0,
                            const QString& gys = "华北配件") {
    HeadValues h;
    h.rkrq = "2026-01-05";
    h.gys = gys;
    h.jsfs = !paid.IsZero() ? "现金" : "挂账";
    h.ywy = "tester";
    h.C_pjje = Decimal::FromVariant(
        conn_->Scalar("select coalesce(sum(jhje), 0) from StorageList where car_code = :c", {{"c", code}}));
    h.C_yfje = h.C_pjje;
    h.C_sfje = paid;
    return CompleteBill(*conn_, code, type, rules, h, actor_);
  }

  // A receipt `code` of one filter at `cost`, completed on account with the supplier 华北配件.
  void ReceiptOnAccount(const QString& code, int cost) {
    Reserve(code);
    AddLine(code, {"F-100", "机油滤清器"}, 1, cost);
    Complete(code, BillType::Receipt, {});
    EXPECT_EQ(Decimal::FromVariant(conn_->Scalar("select C_qk from Storage where car_code = :c", {{"c", code}})),
              Decimal(cost));
  }
  // What finance's payment window hands over to pay `bills` of 华北配件, owing `owed`, with
  // `paid` paid.
  static cwgl::SettleInput Payment(const QStringList& bills, Decimal owed, Decimal paid) {
    return dealer::testing::SettlementInput(cwgl::Ledger::Payables, "华北配件", bills, owed, paid, "2026-01-05",
                                            "tester");
  }

  double Num(const QString& sql, const QVariant& v = {}) {
    vcl::Params p;
    if (v.isValid()) p.Set("c", v);
    return conn_->Scalar(sql, p).toDouble();
  }
  int Count(const QString& sql, const QVariant& v = {}) { return int(Num(sql, v)); }
  double Qty(qlonglong stockId) { return Num("select rksl from Stock where id = :c", stockId); }
  double Cost(qlonglong stockId) { return Num("select jhdj from Stock where id = :c", stockId); }

  Actor actor_;
};

}  // namespace dealer::rk::testing
