// What the tests of sales, receiving, repair and the reports share about the ledgers their
// bills are settled in: the receiving window's parameters and a new receipt in it, finance's
// settlement input, settlements shared by several bills with the checks a void of one of
// their bills must pass, and a stock row deleted on a second workstation while the first
// writes a line on it.
#pragma once
#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dealer/cwgl/settlement.h"
#include "dealer/decimal.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/rk/forms.h"
#include "dealer/rk/stock_edit.h"
#include "vcl/data.h"
#include "vcl/testing/stations.h"

namespace dealer::testing {

// The receiving parameters the window tests share: numbering, the five-column match,
// the averaged cost and the default warehouse.
inline void SetWindowReceivingParams(ParamValues& p) {
  p.BillPeriod = "20260105";
  p.cs_qt_dh = "1";
  p.cs_rkppbz = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";
  p.cs_rkbz = "JJRK";
  p.cs_qt_ckmc = "总仓库";
}

// A new receipt in the receiving window: numbered, opened, shown and active (false when the
// window did not become active).
inline bool ShowNewReceipt(rk::TForm_rk_rkd& f) {
  f.setWindowTitle("入库单");
  f.BillPrefix = "RK";
  f.car_code->setText(NewBillCode("Storage", "RK"));
  f.FormShow();
  f.show();
  f.activateWindow();
  return QTest::qWaitForWindowActive(&f);
}

// What finance's settlement window hands over to settle `bills` of `party` on `ledger`,
// owing `owed`, with `paid` paid in cash on `date` ("yyyy-MM-dd", its period the same day)
// by `maker`.
inline cwgl::SettleInput SettlementInput(cwgl::Ledger ledger, const QString& party, const QStringList& bills,
                                         Decimal owed, Decimal paid, const QString& date, const QString& maker) {
  cwgl::SettleInput in;
  in.ledger = ledger;
  in.partyName = party;
  in.bills = bills;
  in.D = owed;
  in.P = paid;
  in.date = date;
  in.method = "现金";
  in.payee = in.maker = maker;
  in.period = QString(date).remove('-');
  return in;
}

// The heads of `ledger` whose paid amount is not what their details still account for.
inline int HeadsOffTheirDetails(vcl::Connection& conn, cwgl::Ledger ledger) {
  const cwgl::LedgerInfo& info = cwgl::Info(ledger);
  return conn
      .Scalar("select count(*) from " + info.headTable + " h where h.C_bcjk_hj <> (select coalesce(sum(d.je), 0) from " +
              info.detailTable + " d where d.glid = h.id)")
      .toInt();
}

// A settlement `head` of `ledger` left holding `bill` alone, after the void of another bill
// in it: its list is that bill's number, and it, its details and the bill all count `paid`.
inline void ExpectKeptForBill(vcl::Connection& conn, cwgl::Ledger ledger, qlonglong head, const QString& bill,
                              Decimal paid) {
  const cwgl::LedgerInfo& info = cwgl::Info(ledger);
  SCOPED_TRACE(bill.toStdString());
  const auto money = [&](const QString& sql, const QVariant& v) {
    return Decimal::FromVariant(conn.Scalar(sql, {{"c", v}}));
  };
  EXPECT_EQ(conn.Scalar("select car_code from " + info.headTable + " where id = :c", {{"c", head}}).toString(), bill);
  EXPECT_EQ(money("select C_bcjk_hj from " + info.headTable + " where id = :c", head), paid);
  EXPECT_EQ(money("select sum(je) from " + info.detailTable + " where car_code = :c", bill), paid);
  EXPECT_EQ(money("select " + info.paidCol + " from " + info.billTable + " where car_code = :c", bill), paid);
}

// A list of a settlement that holds the voided bill ("@") and others, with what the list
// keeps after the void; no list when the settlement was the bill's alone and goes with it.
struct SharedList {
  const char* what;
  const char* list;
  const char* left;
};
inline constexpr SharedList kSharedLists[] = {
    {"first", "@,O-1,O-2", "O-1,O-2"},
    {"in the middle", "O-1,@,O-2", "O-1,O-2"},
    {"last", "O-1,O-2,@", "O-1,O-2"},
    {"before one other", "@,O-1", "O-1"},
    {"after one other", "O-1,@", "O-1"},
    {"before a number that begins with its own", "@,@2", "@2"},
    {"after a number that begins with its own", "@2,@", "@2"},
    {"alone", "@", nullptr},
};

// A settlement of `ledger` over `codes`: 30 paid for `bill` and 10 for each other bill.
// Its id.
inline qlonglong AddSharedHead(vcl::Connection& conn, cwgl::Ledger ledger, const QStringList& codes,
                               const QString& bill) {
  const cwgl::LedgerInfo& info = cwgl::Info(ledger);
  const QString number = "S-" + conn.Scalar("select coalesce(max(id), 0) + 1 from " + info.headTable).toString();
  conn.Exec("insert into " + info.headTable + " (billcode, car_code, C_bcjk_hj) values (:n, :l, :p)",
            {{"n", number}, {"l", codes.join(',')}, {"p", Decimal(30 + 10 * (int(codes.size()) - 1))}});
  const qlonglong head = conn.LastInsertId();
  for (const QString& code : codes)
    conn.Exec("insert into " + info.detailTable + " (glid, car_code, je) values (:g, :c, :je)",
              {{"g", head}, {"c", code}, {"je", code == bill ? Decimal(30) : Decimal(10)}});
  return head;
}

// For each of kSharedLists: a bill from `newBill`, in a settlement over the list, voided by
// `voidBill`. The settlement keeps the other bills' numbers, as a clean list, and their 10
// each, or goes when it held the bill alone.
inline void ExpectVoidsLeaveCleanLists(vcl::Connection& conn, cwgl::Ledger ledger,
                                       const std::function<QString()>& newBill,
                                       const std::function<void(vcl::Connection&, const QString&)>& voidBill) {
  const cwgl::LedgerInfo& info = cwgl::Info(ledger);
  for (const SharedList& c : kSharedLists) {
    SCOPED_TRACE(info.headTable.toStdString() + ", the bill " + c.what);
    const QString bill = newBill();
    const qlonglong head = AddSharedHead(conn, ledger, QString(c.list).replace("@", bill).split(','), bill);
    voidBill(conn, bill);
    const vcl::Params byId{{"h", head}};
    if (!c.left) {
      EXPECT_EQ(conn.Scalar("select count(*) from " + info.headTable + " where id = :h", byId).toInt(), 0);
      continue;
    }
    const QString left = QString(c.left).replace("@", bill);
    EXPECT_EQ(conn.Scalar("select car_code from " + info.headTable + " where id = :h", byId).toString(), left);
    EXPECT_EQ(Decimal::FromVariant(conn.Scalar("select C_bcjk_hj from " + info.headTable + " where id = :h", byId)),
              Decimal(10 * int(left.split(',').size())));
    EXPECT_EQ(conn.Scalar("select count(*) from " + info.detailTable + " where glid = :h and car_code = :c",
                          {{"h", head}, {"c", bill}})
                  .toInt(),
              0);
  }
}

// Two workstations void two of three bills from `newBill` out of one settlement of them at
// once: it keeps the third bill alone, with the 30 it was paid, whether that stood first, in
// the middle or last.
inline void ExpectTwoVoidsAtOnceLeaveTheThird(const vcl::testing::TestDatabase& db, vcl::Engine engine,
                                              vcl::Connection& conn, cwgl::Ledger ledger,
                                              const std::function<QString()>& newBill,
                                              const std::function<void(vcl::Connection&, const QString&)>& voidBill) {
  const cwgl::LedgerInfo& info = cwgl::Info(ledger);
  for (int place = 0; place < 3; ++place) {
    SCOPED_TRACE(info.headTable.toStdString() + ", the bill kept at " + std::to_string(place));
    const QString a = newBill(), b = newBill(), kept = newBill();
    QStringList codes{a, b};
    codes.insert(place, kept);
    const qlonglong head = AddSharedHead(conn, ledger, codes, kept);
    const auto failures =
        vcl::testing::RunStations(db, engine, 2, [&](vcl::Connection& own, int s) { voidBill(own, s == 0 ? a : b); });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    const vcl::Params byId{{"h", head}};
    EXPECT_EQ(conn.Scalar("select car_code from " + info.headTable + " where id = :h", byId).toString(), kept);
    EXPECT_EQ(Decimal::FromVariant(conn.Scalar("select C_bcjk_hj from " + info.headTable + " where id = :h", byId)),
              Decimal(30));
  }
}

// `voiding` and `settling` on two workstations at once, or, with `staged` (PostgreSQL
// only), made to meet at the settlement heads' table of `ledger`, granted first to
// `voiding` when `voidFirst`, else to `settling`. Whether every station finished.
inline bool RunVoidBesideSettlement(const vcl::testing::TestDatabase& db, vcl::Engine engine, cwgl::Ledger ledger,
                                    bool staged, bool voidFirst, const std::function<void(vcl::Connection&)>& voiding,
                                    const std::function<void(vcl::Connection&)>& settling) {
  const QString heads = cwgl::Info(ledger).headTable;
  const auto failures = !staged    ? vcl::testing::RunTwoStations(db, engine, voiding, settling)
                        : voidFirst ? vcl::testing::RunStationsMeetingAt(db, heads, voiding, settling)
                                    : vcl::testing::RunStationsMeetingAt(db, heads, settling, voiding);
  EXPECT_EQ(failures, std::vector<std::string>(staged ? 3 : 2));
  return failures == std::vector<std::string>(staged ? 3 : 2);
}

// `adding` on one workstation while another deletes stock row `row` (with its business
// check): on PostgreSQL with `staged` the delete is held at the stock table after its check
// and `adding` runs meanwhile. What the delete answered; none when a station failed.
inline std::optional<rk::DeleteOutcome> DeleteStockRowBeside(const vcl::testing::TestDatabase& db, vcl::Engine engine,
                                                             qlonglong row, bool staged,
                                                             const std::function<void(vcl::Connection&)>& adding) {
  rk::DeleteOutcome outcome{};
  const auto deleting = [&](vcl::Connection& own) {
    outcome = rk::DeleteStockRow(own, row, {"pjbm", "pjmc", "cx", "cd"}, false, {"王五", "2011-01-05 10:00:00"});
  };
  staged = staged && engine == vcl::Engine::PostgreSQL;
  const auto failures = staged ? vcl::testing::RunStationsMeetingAt(db, "Stock", deleting, adding)
                               : vcl::testing::RunTwoStations(db, engine, adding, deleting);
  EXPECT_EQ(failures, std::vector<std::string>(staged ? 3 : 2));
  if (failures != std::vector<std::string>(staged ? 3 : 2)) return std::nullopt;
  return outcome;
}

}  // namespace dealer::testing
