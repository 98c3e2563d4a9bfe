/*
 * Checks the searches over completed receiving bills and their lines, and the deleting and editing
 * of such bills, against a small fixed set of bills. The fixture makes each bill by the normal
 * reserve, add line and complete steps, then sets its date, so stock and amounts come from real
 * completions. Searches are built as SQL with bound parameters, run with an order appended, and
 * compared as lists of bill numbers. The expected lists depend on the whole set, so a bill added
 * to the fixture can change the results of many cases.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dealer/rk/forms.h"
#include "dealer/rk/receiving_history.h"
#include "rk_fixture.h"

namespace dealer::rk {
namespace {

class ReceivingHistoryTest : public testing::ReceivingTest {
 protected:
  void SetUp() override {
    ReceivingTest::SetUp();
    ParamValues& p = MutableParams();
    // The numbers of the bills below begin with these prefixes.
    p.PrefixRK = "RK";
    p.PrefixDH = "DH";
    p.PrefixRD = "RD";
    p.PrefixRT = "RT";
    p.PrefixRJ = "RJ";
    // Receipts from two suppliers, a return, an order, a transfer, an urgent receipt,
    // one receipt left open and one archived.
    Bill("RK0001", BillType::Receipt, "华北配件", "2026-01-03", {{"F-100", "机油滤清器"}, 2});
    // Paid in full: 4 at 2.50 is 10. The other bills pay nothing and stay owing, which is what the
    // settled and owing cases tell apart.
    Bill("RK0002", BillType::Receipt, "东方汽配", "2026-01-05", {{"B-200", "刹车片"}, 4}, 10);
    Bill("RT0001", BillType::Return, "华北配件", "2026-01-06", {{"F-100", "机油滤清器"}, 1});
    Bill("DH0001", BillType::Order, "华北配件", "2026-01-06", {{"F-100", "机油滤清器"}, 7});
    Bill("RD0001", BillType::TransferIn, "华北配件", "2026-01-07", {{"F-100", "机油滤清器"}, 3});
    Bill("RJ0001", BillType::Receipt, "华北配件", "2026-01-08", {{"F-100", "机油滤清器"}, 5});
    // This is the only bill marked urgent, so 是 must find it alone and 否 must leave it out.
    conn_->Exec("update Storage set jjrk = '1', gys_jm = 'HBPJ' where car_code = 'RJ0001'");
    // Reserved and given a line but not completed, so no search may list it and
    // DeleteCompletedBill must refuse it.
    Reserve("RK0003");
    AddLine("RK0003", {"F-100", "机油滤清器"}, 9, 2);
    Bill("RK0000", BillType::Receipt, "华北配件", "2025-12-20", {{"F-100", "机油滤清器"}, 6});
    // Moves the bill to the archive: copied first, then deleted from the live tables. "select *"
    // needs each _bak table to have the same columns in the same order. The stock its completion
    // raised stays raised.
    for (const char* t : {"Storage", "StorageList"}) {
      conn_->Exec(QString("insert into %1_bak select * from %1 where car_code = 'RK0000'").arg(t));
      conn_->Exec(QString("delete from %1 where car_code = 'RK0000'").arg(t));
    }
  }
  struct Line {
    testing::Part part;
    double qty;
  };
  // Every line costs 2.50 and retails at 4, so expected amounts follow from the quantity. The date
  // is set after completion and on the head only; the newest-first order expected of the line
  // search therefore rests on the head's date.
  void Bill(const QString& code, BillType type, const QString& gys, const QString& day, const Line& l,
            double paid = 0) {
    Reserve(code);
    AddLine(code, l.part, l.qty, 2.5, 4);
    Complete(code, type, StockRules::FromParams(), Decimal::FromDouble(paid), gys);
    conn_->Exec("update Storage set rkrq = :d where car_code = :c", {{"d", day}, {"c", code}});
  }
  // Appends the order to the statement as text, so the builders must return SQL that an "order by"
  // can follow. A bill appears once for each row found, so a doubled row would show up as a
  // repeated number.
  QStringList Codes(const BoundStatement& s, const QString& order) {
    vcl::Query q(*conn_);
    q.SetSQL(s.sql + order).Bind(s.params).Open();
    QStringList codes;
    for (; !q.Eof(); q.Next()) codes << q.FieldByName("car_code").AsString();
    return codes;
  }
  QStringList BillCodes(const BillFilter& f) { return Codes(BuildBillSearch(f), " order by car_code"); }
  QStringList LineCodes(const LineFilter& f) { return Codes(BuildLineSearch(f), " order by rkrq desc, car_code"); }
};

TEST_P(ReceivingHistoryTest, BillSearchByKindSupplierPaidStateAndDates) {
  // RJ0001 was completed as a Receipt, yet "RK" leaves it out; "RKLS" takes it in along with
  // returns, but not orders or transfers.
  const HistoryKinds rk = HistoryKinds::ForMode("RK"), rkls = HistoryKinds::ForMode("RKLS");
  struct Case {
    const char* what;
    BillFilter f;
    QStringList codes;
  };
  // RK0000 is in none of these lists, as the bill search reads live bills only. A start date alone
  // means that single day: 2026-01-05 finds RK0002 but not RT0001 of the day after. An end date
  // alone has no lower limit.
  const QList<Case> cases = {
      {"one kind, completed only", {.kinds = rk}, {"RK0001", "RK0002"}},
      {"receipts, returns and urgent receipts", {.kinds = rkls}, {"RJ0001", "RK0001", "RK0002", "RT0001"}},
      {"orders alone", {.kinds = HistoryKinds::ForMode("DH")}, {"DH0001"}},
      {"no kind lists nothing", {.kinds = {}}, {}},
      {"supplier contained", {.kinds = rkls, .gys = "华北"}, {"RJ0001", "RK0001", "RT0001"}},
      {"supplier exact by initials", {.kinds = rkls, .gys = "HBPJ", .exact = true}, {"RJ0001", "RK0001", "RT0001"}},
      {"supplier exact misses a part", {.kinds = rkls, .gys = "华北", .exact = true}, {}},
      {"urgent yes", {.kinds = rkls, .jjrk = "是"}, {"RJ0001"}},
      {"urgent no", {.kinds = rkls, .jjrk = "否"}, {"RK0001", "RK0002", "RT0001"}},
      {"settled", {.kinds = rk, .paid = PaidState::Settled}, {"RK0002"}},
      {"owing", {.kinds = rk, .paid = PaidState::Owing}, {"RK0001"}},
      {"from..to", {.kinds = rkls, .period = {"2026-01-05", "2026-01-06"}}, {"RK0002", "RT0001"}},
      {"only from: that day", {.kinds = rkls, .period = {"2026-01-05", ""}}, {"RK0002"}},
      {"only to: up to it", {.kinds = rkls, .period = {"", "2026-01-05"}}, {"RK0001", "RK0002"}},
      {"a quote is plain text", {.kinds = rkls, .gys = "'"}, {}},
      {"a wildcard is plain text", {.kinds = rkls, .car_code = "%"}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(BillCodes(c.f), c.codes) << c.what;
  EXPECT_EQ(Period({"2026-01-01", "2026-01-31"}).Caption(), "时间从:2026.01.01  至:2026.01.31");
  EXPECT_EQ(Period({"2026-01-05", ""}).Caption(), "时间:2026.01.05");
  EXPECT_EQ(Period({"", "2026-01-31"}).Caption(), "时间至:2026.01.31");
  EXPECT_EQ(Period{}.Caption(), "");
}

TEST_P(ReceivingHistoryTest, LineSearchFindsPartsOfCompletedBillsWithArchive) {
  const HistoryKinds rkls = HistoryKinds::ForMode("RKLS");
  struct Case {
    const char* what;
    LineFilter f;
    QStringList codes;
  };
  // In the "urgent no" case it is the date that empties the list: RK0001 and RT0001 are not urgent
  // and hold F-100, but a start date alone means 2026-01-01 itself, when there was no bill.
  const QList<Case> cases = {
      {"part by code exact, newest first, archive too",
       {.kinds = rkls, .pjbm = "F-100", .exact = true},
       {"RJ0001", "RT0001", "RK0001", "RK0000"}},
      {"part and supplier", {.kinds = rkls, .pjbm = "F-1", .gys = "东方"}, {}},
      {"other part and supplier", {.kinds = rkls, .pjmc = "刹车", .gys = "东方"}, {"RK0002"}},
      {"transfers by their kind", {.kinds = HistoryKinds::ForMode("RD")}, {"RD0001"}},
      {"urgent no", {.kinds = rkls, .pjbm = "F-100", .jjrk = "否", .period = {"2026-01-01", ""}}, {}},
      {"with picture", {.kinds = rkls, .isbmp = "是"}, {"RK0002"}},
  };
  // Must run before the cases: an isbmp of 0 counts as having a picture, and only this line has
  // it.
  conn_->Exec("update StorageList set isbmp = 0 where car_code = 'RK0002'");
  for (const Case& c : cases) EXPECT_EQ(LineCodes(c.f), c.codes) << c.what;

  vcl::Query q(*conn_);
  const BoundStatement s = BuildLineSearch({.kinds = rkls, .pjbm = "B-200"});
  q.SetSQL(s.sql).Bind(s.params).Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("isbmpN").AsString(), "√");
  // 4 at cost 2.50 is 10, and 4 at retail 4 is 16.
  EXPECT_EQ(Decimal::FromField(q.FieldByName("jhje")), Decimal(10));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("lsje")), Decimal(16));
  EXPECT_EQ(q.FieldByName("gys").AsString(), "东方汽配");
}

TEST_P(ReceivingHistoryTest, BillLinesReadLiveAndArchivedLinesWithAmounts) {
  vcl::Query q(*conn_);
  // The line of this bill exists only in StorageList_bak, so finding it proves that the archive is
  // read.
  const BoundStatement s = BillLinesWithArchive("RK0000");
  q.SetSQL(s.sql + " order by id").Bind(s.params).Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(Decimal::FromField(q.FieldByName("ycje")), Decimal(0));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("lsje")), Decimal(24));
  const BoundStatement live = BillLines("RK0001");
  q.Close();
  // The query is used again, so the first statement's parameters are dropped before the new ones
  // are bound.
  q.SetSQL(live.sql).ClearParams();
  q.Bind(live.params).Open();
  EXPECT_EQ(q.RecordCount(), 1);
}

TEST_P(ReceivingHistoryTest, DeleteRemovesBillAndArchiveCopyLeavingStock) {
  // The same number in the archive (a tidy that copied the bill) goes too.
  for (const char* t : {"Storage", "StorageList"})
    conn_->Exec(QString("insert into %1_bak select * from %1 where car_code = 'RK0001'").arg(t));
  // Deleting history is not voiding: the goods were received, so the stock total must be the same
  // afterwards.
  const double stock = Num("select sum(rksl) from Stock");
  // The result counts the live and the archived copy of the bill, not the four rows removed from
  // the four tables.
  EXPECT_EQ(DeleteCompletedBill(*conn_, "RK0001"), 2);
  for (const char* t : {"Storage", "StorageList", "Storage_bak", "StorageList_bak"})
    EXPECT_EQ(Count(QString("select count(*) from %1 where car_code = 'RK0001'").arg(t)), 0) << t;
  EXPECT_EQ(Num("select sum(rksl) from Stock"), stock);
  // An open bill is no history row: nothing of it is deleted.
  EXPECT_EQ(DeleteCompletedBill(*conn_, "RK0003"), 0);
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'RK0003'"), 1);
}

TEST_P(ReceivingHistoryTest, DeleteIsAllOrNothing) {
  // A failing statement after the live deletes: the live bill must still be there.
  conn_->Exec(conn_->engine() == vcl::Engine::SQLite
                  ? "create trigger t_fail before delete on StorageList_bak begin select raise(abort, 'x'); end"
                  : "create function f_fail() returns trigger as $$ begin raise exception 'x'; end $$ "
                    "language plpgsql");
  // PostgreSQL needs the function made above before a trigger can call it; SQLite holds the
  // failing statement in the trigger itself.
  if (conn_->engine() == vcl::Engine::PostgreSQL)
    conn_->Exec("create trigger t_fail before delete on StorageList_bak for each row execute function f_fail()");
  // The trigger fires for each row deleted, so without an archived line of RK0001 nothing would
  // fail and the test would prove nothing.
  for (const char* t : {"Storage", "StorageList"})
    conn_->Exec(QString("insert into %1_bak select * from %1 where car_code = 'RK0001'").arg(t));
  EXPECT_THROW(DeleteCompletedBill(*conn_, "RK0001"), vcl::DbError);
  // Head and line are back only if the live and archive deletes share one transaction.
  EXPECT_EQ(Count("select count(*) from Storage where car_code = 'RK0001'"), 1);
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'RK0001'"), 1);
}

TEST_P(ReceivingHistoryTest, EditSetsDateAndRemarkOnly) {
  const qlonglong id = conn_->Scalar("select id from Storage where car_code = 'RK0001'").toLongLong();
  // The quote in the remark would break the statement if the text were pasted into the SQL instead
  // of bound.
  EditBillDateAndRemark(*conn_, id, "2026-02-01", "改'日期");
  EXPECT_EQ(conn_->Scalar("select rkrq from Storage where id = :i", {{"i", id}}).toString(), "2026-02-01");
  EXPECT_EQ(conn_->Scalar("select bz from Storage where id = :i", {{"i", id}}).toString(), "改'日期");
  // The search finds the bill under its new date, and a start date alone lists that day only.
  EXPECT_EQ(BillCodes({.kinds = HistoryKinds::ForMode("RK"), .period = {"2026-02-01", ""}}), QStringList{"RK0001"});
}

TEST_P(ReceivingHistoryTest, CodeNameFollowsTheMode) {
  EXPECT_EQ(HistoryCodeName("DH"), "入库订货单");
  EXPECT_EQ(HistoryCodeName("RD"), "入库调拨单");
  EXPECT_EQ(HistoryCodeName("RT"), "入库退货单");
  EXPECT_EQ(HistoryCodeName("RK"), "入库单");
  EXPECT_EQ(HistoryCodeName("RKLS"), "入库单");  // also for a listed return
}

// Each test runs on both engines, so SQL written here must be valid on SQLite and PostgreSQL or
// branch on the engine.
INSTANTIATE_TEST_SUITE_P(Engines, ReceivingHistoryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
