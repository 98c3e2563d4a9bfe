#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include <QSet>

#include "dealer/repair/history.h"
#include "dealer/rk/stock_edit.h"
#include "repair_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::repair {
namespace {

using testing::RepairTest;
using testing::StandInOrder;

// ---------------------------------------------------------------- totals (no database)

TEST(RepairTotals, DiscountsFeeAndTaxFollowTheirBases) {
  LineSums s;
  s.labour = s.labourBilled = 100;
  s.material = s.materialBilled = 200;
  struct Case {
    Decimal labourDiscount, feePercent, taxPercent;
    bool materialsOnly;
    Decimal gsyh, glf, sj, yfje;
  } cases[] = {
      {8, 0, 0, false, 80, 0, 0, 280},   // 8 tenths of the labour
      {0, 0, 0, false, 100, 0, 0, 300},  // no discount
      {0, 10, 0, true, 100, 20, 0, 320}, // fee on the materials only
      {0, 10, 0, false, 100, 30, 0, 330},
      {0, 10, 5, false, 100, 30, 15, 345},  // the fee is not taxed
  };
  for (const Case& c : cases) {
    MoneyInputs in;
    in.labourDiscount = c.labourDiscount;
    in.feePercent = c.feePercent;
    in.taxPercent = c.taxPercent;
    in.feeOnMaterialsOnly = c.materialsOnly;
    const Totals t = ComputeTotals(s, in);
    EXPECT_EQ(t.W_gsyh, c.gsyh);
    EXPECT_EQ(t.W_glf, c.glf);
    EXPECT_EQ(t.W_sj, c.sj);
    EXPECT_EQ(t.W_yfje, c.yfje);
    EXPECT_EQ(t.billingTotal, c.yfje);
  }
}

TEST(RepairTotals, PaidNowOrOnAccountLessWhatWasCollectedBefore) {
  LineSums s;
  s.labour = 150;
  MoneyInputs in;
  in.collectedBefore = 100;
  in.extra = 10;
  in.discountAmount = 5;
  Totals t = ComputeTotals(s, in);
  EXPECT_EQ(t.W_yfje, Decimal(155));
  EXPECT_EQ(t.W_sfje, Decimal(55));
  EXPECT_EQ(t.W_sqje, Decimal(0));
  in.settleFlag = "0";
  t = ComputeTotals(s, in);
  EXPECT_EQ(t.W_sfje, Decimal(0));
  EXPECT_EQ(t.W_sqje, Decimal(55));
  EXPECT_EQ(OwedAfter(t, in.collectedBefore, 20), Decimal(35));
}

TEST(RepairTotals, AmountBoxesRefuseWhatIsNoNumber) {
  EXPECT_EQ(ParseAmount(""), Decimal(0));
  EXPECT_EQ(ParseAmount("-"), Decimal(0));
  EXPECT_EQ(ParseAmount(" 12.5 "), Decimal::Parse(QString("12.5")));
  EXPECT_FALSE(ParseAmount("12a").has_value());
  EXPECT_FALSE(ParseAmount("八").has_value());
}

// ---------------------------------------------------------------- lines and their sums

TEST_P(RepairTest, TheDatabaseDerivesLineAmountsAndTheSumsCountByKind) {
  StandInOrder o = Order();
  Labour(o, 2, 50);                                         // 100 counted
  Labour(o, 1, 40, "公司结算");                              // 40 counted, the company's
  Labour(o, 1, 30, "客户结算", /*kdd=*/true);                // virtual: billed, not counted
  Labour(o, 1, 20, "客户结算", false, /*zs=*/true);          // free
  Material(o, oil, 2, 25);                                  // 50 counted
  Material(o, pads, 1, 300, false, true);                   // free
  EXPECT_EQ(Dec("select sum(bzgs_zje) from RepairItemList where car_code = :c", o.code), Decimal(190));
  EXPECT_EQ(Dec("select nbgs_zje from RepairItemList where car_code = :c and bzgs = 2", o.code), Decimal(50));
  EXPECT_EQ(Dec("select xsje from RepairSalesList where car_glid = :c", QString::number(oil)), Decimal(50));
  EXPECT_EQ(Dec("select jhje from RepairSalesList where car_glid = :c", QString::number(oil)), Decimal(24));
  const LineSums s = ReadLineSums(conn(), o.code);
  EXPECT_EQ(s.labour, Decimal(140));
  EXPECT_EQ(s.labourBilled, Decimal(170));
  EXPECT_EQ(s.material, Decimal(50));
  EXPECT_EQ(s.materialCost, Decimal(24));
  EXPECT_EQ(s.free, Decimal(320));
  EXPECT_EQ(s.company, Decimal(40));
  const Totals t = ComputeTotals(s, {});
  EXPECT_EQ(t.W_yfje, Decimal(190));
  EXPECT_EQ(t.billingTotal, Decimal(220));  // the virtual line raises only the billing amount
  EXPECT_EQ(t.customerPart, Decimal(150));
}

TEST_P(RepairTest, MaterialDeleteAndApprovalMoveStockOnlyForRealIssues) {
  StandInOrder o = Order();
  Material(o, oil, 3, 25);
  Material(o, oil, 2, 25, /*kdd=*/true);
  EXPECT_EQ(Qty(oil), Decimal(7));  // the virtual line took nothing
  const qlonglong real = Dec("select min(id) from RepairSalesList where car_code = :c", o.code).ToDouble();
  const qlonglong virt = Dec("select max(id) from RepairSalesList where car_code = :c", o.code).ToDouble();
  EXPECT_EQ(DeleteMaterialLine(conn(), virt, "WX", false), MaterialChange::Done);
  EXPECT_EQ(Qty(oil), Decimal(7));
  EXPECT_EQ(DeleteMaterialLine(conn(), real, "WX", false), MaterialChange::Done);
  EXPECT_EQ(Qty(oil), Decimal(10));

  // Issue on approval: stock moves with the approval, an approved line stays.
  Material(o, pads, 2, 300, false, false, /*approveLater=*/true);
  const qlonglong line = Dec("select max(id) from RepairSalesList where car_code = :c", o.code).ToDouble();
  EXPECT_EQ(Qty(pads), Decimal(5));
  SetIssueApproved(conn(), line, "WX", true);
  SetIssueApproved(conn(), line, "WX", true);  // a second click moves nothing more
  EXPECT_EQ(Qty(pads), Decimal(3));
  EXPECT_EQ(DeleteMaterialLine(conn(), line, "WX", true), MaterialChange::Approved);
  SetIssueApproved(conn(), line, "WX", false);
  EXPECT_EQ(Qty(pads), Decimal(5));
  EXPECT_EQ(DeleteMaterialLine(conn(), line, "WX", true), MaterialChange::Done);
  EXPECT_EQ(Qty(pads), Decimal(5));

  // Estimates never move stock.
  StandInOrder e = Order("WGJ");
  Material(e, oil, 4, 25);
  EXPECT_EQ(Qty(oil), Decimal(10));
}

// A material line deleted, or its issue approved or taken back, on two workstations at once
// (the order open on each): the stock moves once, as on one station.
TEST_P(RepairTest, AMaterialLineDeletedOrApprovedOnTwoStationsAtOnceMovesItsStockOnce) {
  struct Case {
    const char* name;
    bool approveLater;
    std::function<void(vcl::Connection&, qlonglong)> act;
    int moved;  // what the two together take from stock (negative: give back)
  } const cases[] = {
      {"delete", false, [](vcl::Connection& c, qlonglong l) { DeleteMaterialLine(c, l, "WX", false); }, -3},
      {"approve", true, [](vcl::Connection& c, qlonglong l) { SetIssueApproved(c, l, "WX", true); }, 3},
  };
  for (const Case& k : cases) {
    for (int round = 0; round < 3; ++round) {
      StandInOrder o = Order();
      Material(o, oil, 3, 25, false, false, k.approveLater);
      const qlonglong line = Dec("select max(id) from RepairSalesList where car_code = :c", o.code).ToDouble();
      const Decimal before = Qty(oil);
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
        k.act(own, line);
      });
      ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << k.name << " round " << round;
      EXPECT_EQ(Qty(oil), before - Decimal(k.moved)) << k.name << " round " << round;
    }
    // The approved lines are taken back on two stations at once: each gives its stock back once.
    if (k.approveLater) {
      const Decimal before = Qty(oil);
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
        vcl::Query q(own);
        q.SetSQL("select id from RepairSalesList where sel_shck = '1' order by id").Open();
        std::vector<qlonglong> ids;
        for (; !q.Eof(); q.Next()) ids.push_back(q.FieldByName("id").AsLargeInt());
        for (qlonglong id : ids) SetIssueApproved(own, id, "WX", false);
      });
      ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
      EXPECT_EQ(Qty(oil), before + Decimal(9));
    }
  }
}

TEST_P(RepairTest, LineEditorsSplitByCategoryAndCorrectStockByTheDifference) {
  StandInOrder o = Order();
  Labour(o, 1, 10);
  LabourEdit le;
  le.lineId = Dec("select max(id) from RepairItemList").ToDouble();
  le.bzgs = 3;
  le.bzgs_dj = 40;
  le.bzgs_kddj = 50;
  le.splb = "公司客户对半结算";
  SaveLabourEdit(conn(), le);
  EXPECT_EQ(Rows("select count(*) from RepairItemList where bzgs_zje = 120 and bzgs_kddj_zje = 150 and bzgs_khjs = 60 "
                 "and bzgs_gsjs = 60 and bzgs_cjjs = 0 and bzgs_khjs_kd = 75 and splb_bs = '▲'"),
            1);

  Material(o, oil, 5, 25);
  MaterialEdit me = OilOf5EditedTo3(o);
  me.splb = "厂家结算";
  ASSERT_FALSE(CheckMaterialEdit(me));
  SaveMaterialEdit(conn(), me, false);
  EXPECT_EQ(Qty(oil), Decimal(7));  // 10 - 5 + 2
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where xsje_cjjs = 75 and xsje_khjs = 0 and car_date = "
                 "'2011-01-06'"),
            1);
  // With approval the date stays and stock is not touched.
  me.oldQty = 3;
  me.xssl = 1;
  me.llrq = "2011-02-01";
  SaveMaterialEdit(conn(), me, true);
  EXPECT_EQ(Qty(oil), Decimal(7));
  EXPECT_EQ(Text("select car_date from RepairSalesList where id = :c", me.lineId), "2011-01-06");
  // Approved on another workstation after the editor opened: the save is refused, so the
  // withdrawal gives back what the approval took.
  ASSERT_TRUE(SetIssueApproved(conn(), me.lineId, "WX", true));
  EXPECT_EQ(Qty(oil), Decimal(6));
  me.xssl = 4;
  EXPECT_EQ(SaveMaterialEdit(conn(), me, true), LineEditSave::Approved);
  EXPECT_EQ(Dec("select xssl from RepairSalesList where id = :c", me.lineId), Decimal(1));
  ASSERT_TRUE(SetIssueApproved(conn(), me.lineId, "WX", false));
  EXPECT_EQ(Qty(oil), Decimal(7));

  // The checks, by slip kind.
  struct Case {
    QString slip;
    int qty;
    bool bdy;
    int kddj;
    QString message;
  } cases[] = {{"TL-000001", 1, false, 0, "退料修改，数量只能为负数！"},
               {"TL-000001", 0, false, 0, "退料修改，数量只能为负数！"},
               {"LL-000001", -1, false, 0, "领料修改，数量不能为负数！"},
               {"LL-000001", 1, true, 5, "只有开单单价为0，才能设置不打印！"},
               {"tl-000002", -2, true, 0, ""}};
  for (const Case& c : cases) {
    MaterialEdit m = me;
    m.slipCode = c.slip;
    m.xssl = c.qty;
    m.bdy = c.bdy;
    m.kddj = c.kddj;
    const auto r = CheckMaterialEdit(m);
    EXPECT_EQ(r ? r->message : QString(), c.message) << c.slip.toStdString();
  }
}

// A material line of 5 is deleted on one station while another station's editor, which
// loaded it, saves it as 3: the stock ends as the delete leaves it and no line comes back.
// Round 0 is the editor's save after the delete; the others run both at once.
TEST_P(RepairTest, AMaterialEditOfALineDeletedMeanwhileMovesNoStock) {
  for (int round = 0; round < 4; ++round) {
    StandInOrder o = Order();
    const Decimal before = Qty(oil);
    Material(o, oil, 5, 25);
    const MaterialEdit me = OilOf5EditedTo3(o);
    std::atomic<int> saved{0};
    auto edit = [&](vcl::Connection& c) { saved += SaveMaterialEdit(c, me, false) == LineEditSave::Saved ? 1 : 0; };
    auto remove = [&](vcl::Connection& c) { DeleteMaterialLine(c, me.lineId, "WX", false); };
    if (round == 0) {
      remove(conn());
      edit(conn());
      EXPECT_EQ(saved, 0);
    } else {
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        s == 0 ? remove(own) : edit(own);
      });
      ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    }
    EXPECT_EQ(Qty(oil), before) << "round " << round << ", saved " << saved;
    EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", o.code), 0) << "round " << round;
  }
}

// A window still open on an order that another station settles or voids adds a material
// line. Added first, the line is settled and charged with the order, or given back with it;
// added after, it is refused, so that no stock is taken for an order that neither charges
// nor gives it back. Round 0 adds after the close; the others run both at once.
TEST_P(RepairTest, AMaterialLineForAnOrderSettledOrVoidedMeanwhileIsChargedOrRefused) {
  for (const bool voiding : {false, true}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(voiding ? "void" : "settle") + ", round " + std::to_string(round));
      const Decimal start = Qty(oil);
      StandInOrder o = Order();
      Material(o, oil, 1, 25);
      const SettleRequest settle = Request(o, Head());
      const MaterialLine m = Line(oil, 2, 25);
      std::atomic<bool> added{false}, refused{false};
      auto add = [&](vcl::Connection& c) {
        added = SaveMaterialLine(c, o, m, false, "admin", actor.now) == MaterialSave::Saved;
      };
      auto close = [&](vcl::Connection& c) {
        if (voiding)
          VoidOrder(c, o.code, "WX", false, actor);
        else
          refused = SettleOrder(c, settle, actor).refused.has_value();
      };
      if (round == 0) {
        close(conn());
        add(conn());
        EXPECT_FALSE(added);
      } else {
        const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
          s == 0 ? close(own) : add(own);
        });
        ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
      }
      if (voiding) {
        EXPECT_EQ(Qty(oil), start);
        EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", o.code), 0);
        continue;
      }
      ASSERT_FALSE(refused);
      EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "2");
      EXPECT_EQ(Qty(oil), start - Decimal(added ? 3 : 1));
      EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", o.code), added ? 2 : 1);
      EXPECT_EQ(Dec("select W_clf from Repair where car_code = :c", o.code),
                Dec("select sum(xsje) from RepairSalesList where car_code = :c", o.code));
    }
  }
}

// Material lines saved on four stations at once, two of them for orders settled meanwhile:
// the two lines written take two different slip numbers, the first two, and the refused
// saves take none.
TEST_P(RepairTest, MaterialSavesOnStationsAtOnceNumberTheirSlipsWithoutGapsOrTwins) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    conn().Exec("delete from RepairSalesList_Take");
    std::vector<StandInOrder> orders;
    for (int s = 0; s < 4; ++s) orders.push_back(Order());
    for (int s : {1, 3}) conn().Exec("update Repair set car_bs = '2' where car_code = :c", {{"c", orders[s].code}});
    std::vector<MaterialSave> outcomes(4);
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 4, [&](vcl::Connection& own, int s) {
      outcomes[s] = SaveMaterialLine(own, orders[s], Line(oil, 1, 25), false, "admin", actor.now);
    });
    ASSERT_EQ(failures, (std::vector<std::string>(4, "")));
    EXPECT_EQ(outcomes, (std::vector<MaterialSave>{MaterialSave::Saved, MaterialSave::OrderClosed, MaterialSave::Saved,
                                                   MaterialSave::OrderClosed}));
    EXPECT_TRUE(orders[1].slip.isEmpty());
    EXPECT_TRUE(orders[3].slip.isEmpty());
    EXPECT_EQ((QSet<QString>{orders[0].slip, orders[2].slip}), (QSet<QString>{"LL-000001", "LL-000002"}));
    EXPECT_EQ(Rows("select count(*) from RepairSalesList_Take where car_code like :c", "LL-%"), 2);
    for (int s : {0, 2})
      EXPECT_EQ(Text("select ll_code from RepairSalesList where car_code = :c", orders[s].code), orders[s].slip);
  }
}
// A part put on an order at one station while another deletes its stock row: either the
// delete comes first and the line is not written, or the line does and the delete is
// refused for the business the part has now. Never a line on a stock row that is gone. On
// PostgreSQL the first rounds hold the delete at the stock table after it has checked the
// part's business, and the line is saved meanwhile.
TEST_P(RepairTest, AMaterialLineAddedWhileItsStockRowIsDeletedIsWrittenOnlyIfTheRowStays) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const qlonglong row = AddStock(QString("DS-%1").arg(round), "空气滤芯", 5, 20, 35);
    StandInOrder o = Order();
    // The first rounds take stock, the others (approved later) only refer to the row.
    const bool approveLater = round % 2 == 1;
    MaterialSave saved{};
    const auto deleted =
        dealer::testing::DeleteStockRowBeside(*db_, GetParam(), row, round < 2, [&](vcl::Connection& own) {
          saved = SaveMaterialLine(own, o, Line(row, 1, 35), approveLater, "admin", actor.now);
        });
    ASSERT_TRUE(deleted);
    const rk::DeleteOutcome outcome = *deleted;
    const int lines = Rows("select count(*) from RepairSalesList where car_code = :c", o.code);
    if (saved == MaterialSave::Saved) {
      EXPECT_EQ(outcome, rk::DeleteOutcome::HasBusiness);
      EXPECT_EQ(lines, 1);
      EXPECT_EQ(Qty(row), Decimal(approveLater ? 5 : 4));
    } else {
      EXPECT_EQ(saved, MaterialSave::NoPart);
      EXPECT_EQ(outcome, rk::DeleteOutcome::Deleted);
      EXPECT_EQ(lines, 0);
    }
    EXPECT_TRUE(lines == 0 || Rows("select count(*) from Stock where id = :c", row) == 1);
  }
}


// ---------------------------------------------------------------- hold and settle

TEST_P(RepairTest, HoldWritesTheHeadAndReopenedOrdersHoldAsChanged) {
  StandInOrder o = Order();
  Labour(o, 1, 100);
  OrderHead h = Head();
  h.gzzy = "异响'; drop table Repair; --";
  MoneyInputs in;
  in.labourDiscount = 8;
  EXPECT_EQ(HoldOrder(conn(), o.code, h, ReadLineSums(conn(), o.code), in, "0", actor).state, "1");
  EXPECT_EQ(Text("select gzzy from Repair where car_code = :c", o.code), h.gzzy);
  EXPECT_EQ(Dec("select W_gsyh from Repair where car_code = :c", o.code), Decimal(80));
  EXPECT_EQ(Text("select card_skkh from Repair where car_code = :c", o.code), "K001");
  EXPECT_EQ(Rows("select count(*) from RepairItemList where car_code = :c and car_bs = '1'", o.code), 1);
  EXPECT_EQ(HoldOrder(conn(), o.code, h, ReadLineSums(conn(), o.code), in, "2", actor).state, "3");
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "3");

  MarkChanged(conn(), o.code, "RepairItemList", Dec("select max(id) from RepairItemList").ToDouble());
  EXPECT_EQ(Text("select edit_bs from RepairItemList where car_code = :c", o.code), "！");
}

TEST_P(RepairTest, CashSettlementTakesAWysNumberAndResettlingAddsOnlyTheNewMoney) {
  StandInOrder o = Order();
  Labour(o, 2, 50);
  Material(o, oil, 2, 25);
  SettleRequest r = Request(o, Head());
  ASSERT_FALSE(CheckSettlement(conn(), r, true, true));
  SettleResult s = SettleOrder(conn(), r, actor);
  ASSERT_FALSE(s.refused);
  EXPECT_EQ(s.settlementCode, "WYS-20110105-001");
  EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(150));
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c and car_bs = '2' and sxsl = 2", o.code), 1);
  EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c and C_bcjk_hj = 150 and C_xsje_hj = 150",
                 o.code),
            1);
  EXPECT_EQ(Text("select fkfs from Repair_M_History_Mx where car_code = :c", o.code), "现金");

  // Reopened: 20.00 more work, 150.00 collected before.
  o.mark = "！";  // a settled order open for change
  Labour(o, 1, 20);
  r = Request(o, Head(), 150);
  EXPECT_EQ(r.collectedNow, Decimal(20));
  s = SettleOrder(conn(), r, actor);
  EXPECT_EQ(s.settlementCode, "WYS-20110105-002");
  EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(170));
  EXPECT_EQ(Dec("select max(C_bcjk_hj) from Repair_M_History where billcode = 'WYS-20110105-002'"), Decimal(20));

  // On account: nothing collected, no settlement row.
  StandInOrder a = Order();
  Labour(a, 1, 60);
  s = SettleOrder(conn(), Request(a, Head("京A12345", "挂账")), actor);
  EXPECT_TRUE(s.settlementCode.isEmpty());
  EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", a.code), Decimal(60));
  EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", a.code), 0);

  // An estimate settles to "2" without money or sxsl.
  StandInOrder e = Order("WGJ");
  Material(e, oil, 1, 25);
  s = SettleOrder(conn(), Request(e, Head()), actor);
  EXPECT_TRUE(s.settlementCode.isEmpty());
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", e.code), "2");
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c and sxsl = 0", e.code), 1);
}

TEST_P(RepairTest, AClaimRecordsTheSharesAsCollected) {
  StandInOrder o = Order();
  Labour(o, 1, 220);
  Labour(o, 1, 50, "公司结算");
  Labour(o, 1, 30, "厂家结算");
  OrderHead h = Head();
  h.claim = true;
  SettleRequest r = Request(o, h);
  EXPECT_EQ(ComputeTotals(ReadLineSums(conn(), o.code), r.money).customerPart, Decimal(220));
  r.collectedNow = 220;
  SettleOrder(conn(), r, actor);
  EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(300));
  EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", o.code), Decimal(0));
  EXPECT_EQ(Dec("select W_sfje_sp from Repair where car_code = :c", o.code), Decimal(80));
  EXPECT_EQ(Dec("select C_bcjk_hj from Repair_M_History where car_code = :c", o.code), Decimal(220));
}

TEST_P(RepairTest, CardSettlementChecksTheCardAndDeductsOnceWhileTheBalanceCovers) {
  StandInOrder o = Order();
  Labour(o, 2, 100);
  OrderHead h = Head("京A12345", "充值卡");
  SettleRequest r = Request(o, h);
  struct Case {
    QString card, password;
    int collected;
    QString message, focus;
  } cases[] = {
      {"", "1234", 200, "【会员卡号】不能为空！", "card_kbh"},
      {"K999", "1234", 200, "【会员卡号】K999不存在，请重新输入！", "card_kbh"},
      {"K002", "1234", 20, "【会员卡号】K002已停用或禁用，请重新输入！", "card_kbh"},
      {"K001", "4321", 200, "密码不正确，请重新输入", "mm"},
      {"K001", "1234", 600, "卡余额不足，请充值后重新结算", "W_sfje"},
  };
  for (const Case& c : cases) {
    r.cardNo = c.card;
    r.password = c.password;
    r.collectedNow = c.collected;
    const auto refused = CheckSettlement(conn(), r, true, true);
    ASSERT_TRUE(refused) << c.message.toStdString();
    EXPECT_EQ(refused->message, c.message);
    EXPECT_EQ(refused->focus, c.focus);
  }
  r.cardNo = "K001";
  r.password = "1234";
  r.collectedNow = 200;
  ASSERT_FALSE(CheckSettlement(conn(), r, true, true));
  // Another station spends the card between the check and the settlement: refused, and
  // nothing of the settlement is written.
  conn().Exec("update CustomerMember set yck = 150 where kh = 'K001'");
  SettleResult s = SettleOrder(conn(), r, actor);
  ASSERT_TRUE(s.refused);
  EXPECT_EQ(s.refused->message, "卡余额不足，请充值后重新结算");
  EXPECT_EQ(Text("select car_bs from Repair where car_code = :c", o.code), "0");
  EXPECT_EQ(Rows("select count(*) from Repair_M_History"), 0);
  EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), Decimal(150));

  conn().Exec("update CustomerMember set yck = 500 where kh = 'K001'");
  s = SettleOrder(conn(), r, actor);
  ASSERT_FALSE(s.refused);
  EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), Decimal(300));
  EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K002'"), Decimal(80));
  EXPECT_EQ(Text("select card_kbh || '/' || card_khmc || '/' || card_scye || '/' || card_bcye from Repair where "
                 "car_code = :c",
                 o.code),
            "K001/李师傅/500/300");
  EXPECT_EQ(Text("select fkfs from Repair_M_History_Mx where car_code = :c", o.code), "充值卡");
}

TEST_P(RepairTest, SettlementChecksNameTheFieldToFix) {
  StandInOrder o = Order();
  SettleRequest r = Request(o, Head("粤Z99999"));
  EXPECT_EQ(CheckSettlement(conn(), r, true, true)->message, "该车牌号码不存在！");
  r.head.cphm = "";
  EXPECT_EQ(CheckSettlement(conn(), r, true, true)->message, "【车牌号码】不能为空！");
  r.head.cphm = "京A12345";
  EXPECT_EQ(CheckSettlement(conn(), r, false, true)->message, "【完工日期】不能为空！");
  EXPECT_EQ(CheckSettlement(conn(), r, true, false)->message, "【结算日期】不能为空！");
  r.head.discountCard = "K002";
  const auto card = CheckSettlement(conn(), r, true, true);
  EXPECT_EQ(card->message, "【打折卡号】K002已停用或禁用，请重新输入！");
  EXPECT_TRUE(card->clearDiscounts);
  r.head.discountCard = "";
  EXPECT_EQ(CheckSettlement(conn(), r, true, true)->message, " 请先添加/维修项目/维修领料，再进行结算！");
  r.head.jsfs = "";
  EXPECT_EQ(CheckSettlement(conn(), r, true, true)->message, "【结算方式】不能为空！");
  r.prefix = "WGJ";  // estimates need neither method nor dates
  EXPECT_EQ(CheckSettlement(conn(), r, false, false)->message, " 请先添加/维修项目/维修领料，再进行结算！");
}

// ---------------------------------------------------------------- void

TEST_P(RepairTest, VoidingANewOrderReturnsStockWithoutLog) {
  StandInOrder o = Order();
  Material(o, oil, 3, 25);
  Material(o, oil, 1, 25, /*kdd=*/true);
  VoidOrder(conn(), o.code, "WX", false, actor);
  EXPECT_EQ(Qty(oil), Decimal(10));
  EXPECT_EQ(Rows("select count(*) from Repair_Log"), 0);
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", o.code), 0);
  EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", o.code), 0);
}

TEST_P(RepairTest, VoidingASettledOrderLogsItAndTakesItOutOfItsSettlements) {
  StandInOrder o = Order();
  Labour(o, 1, 100);
  Material(o, oil, 2, 25);
  conn().Exec("insert into RepairComplaint (car_code, ts_tsnr) values (:c, '漏油')", {{"c", o.code}});
  conn().Exec("insert into RepairAccesory (car_code, car_bs, E_1, E_34) values (:c, '0', '√', '×')", {{"c", o.code}});
  SettleOrder(conn(), Request(o, Head()), actor);
  // A settlement of the ledger that covered this order and another one.
  conn().Exec("insert into Repair_M_History (billcode, car_code, C_bcjk_hj) values ('WYS-20110105-009', :c, 180)",
              {{"c", "WX-9," + o.code}});
  const qlonglong shared = conn().LastInsertId();
  conn().Exec("insert into Repair_M_History_Mx (glid, car_code, je) values (:g, :c, 30)", {{"g", shared}, {"c", o.code}});

  VoidOrder(conn(), o.code, "WX", false, actor);
  EXPECT_EQ(Qty(oil), Decimal(10));
  const qlonglong log = Dec("select id from Repair_Log where car_code = :c", o.code).ToDouble();
  ASSERT_GT(log, 0);
  EXPECT_EQ(Text("select zf_name || ' ' || zf_time from Repair_Log where id = :c", log), "admin 2011-01-05 10:00:00");
  EXPECT_EQ(Dec("select W_sfje from Repair_Log where id = :c", log), Decimal(150));
  for (const char* t : {"RepairSalesList_Log", "RepairItemList_Log", "RepairComplaint_Log", "RepairAccesory_Log"})
    EXPECT_EQ(Rows(QString("select count(*) from %1 where zf_glid = :c").arg(t), log), 1) << t;
  EXPECT_EQ(Text("select E_1 || E_34 from RepairAccesory_Log where zf_glid = :c", log), "√×");
  for (const char* t : {"Repair", "RepairItemList", "RepairSalesList", "RepairComplaint", "RepairAccesory",
                        "Repair_M_History_Mx"})
    EXPECT_EQ(Rows(QString("select count(*) from %1 where car_code = :c").arg(t), o.code), 0) << t;
  EXPECT_EQ(Text("select car_code from Repair_M_History where id = :c", shared), "WX-9");
  EXPECT_EQ(Dec("select C_bcjk_hj from Repair_M_History where id = :c", shared), Decimal(150));
  EXPECT_EQ(Rows("select count(*) from Repair_M_History"), 1);
}

// A voided order leaves the number list of a settlement it shared with other orders clean,
// wherever it stood in it, also when two workstations void two of its orders at once.
TEST_P(RepairTest, VoidLeavesTheOrderListOfASharedSettlementClean) {
  const auto newOrder = [&] {
    StandInOrder o = Order();
    Labour(o, 1, 50);
    EXPECT_FALSE(SettleOrder(conn(), Request(o, Head("京A12345", "挂账")), actor).refused);
    return o.code;
  };
  const auto voidOrder = [&](vcl::Connection& own, const QString& code) {
    if (VoidOrder(own, code, "WX", false, actor)) throw std::runtime_error("void refused");
  };
  dealer::testing::ExpectVoidsLeaveCleanLists(conn(), cwgl::Ledger::Repair, newOrder, voidOrder);
  dealer::testing::ExpectTwoVoidsAtOnceLeaveTheThird(*db_, GetParam(), conn(), cwgl::Ledger::Repair, newOrder,
                                                     voidOrder);
}

TEST_P(RepairTest, VoidWithApprovalReturnsOnlyApprovedLinesAndEstimatesLeaveNoTrace) {
  StandInOrder o = Order();
  Material(o, oil, 3, 25, false, false, true);
  Material(o, pads, 2, 300, false, false, true);
  SetIssueApproved(conn(), Dec("select min(id) from RepairSalesList").ToDouble(), "WX", true);
  HoldOrder(conn(), o.code, Head(), ReadLineSums(conn(), o.code), {}, "0", actor);
  EXPECT_EQ(Qty(oil), Decimal(7));
  VoidOrder(conn(), o.code, "WX", true, actor);
  EXPECT_EQ(Qty(oil), Decimal(10));
  EXPECT_EQ(Qty(pads), Decimal(5));
  EXPECT_EQ(Rows("select count(*) from RepairSalesList_Log"), 2);

  StandInOrder e = Order("WGJ");
  Labour(e, 1, 10);
  HoldOrder(conn(), e.code, Head(), ReadLineSums(conn(), e.code), {}, "0", actor);
  VoidOrder(conn(), e.code, "WGJ", false, actor);
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", e.code), 0);
  EXPECT_EQ(Rows("select count(*) from Repair_Log where car_code = :c", e.code), 0);
}

// What a member card paid for an order goes back to the card when the order is voided:
// the whole of a settlement of the order alone (at the counter, in full or in part, or later
// in finance), the order's share of a finance settlement of several orders. The card's
// other money (30.00 topped up since) stays, and the log keeps the order as it was paid.
TEST_P(RepairTest, VoidingAnOrderGivesTheCardWhatItPaidForIt) {
  struct Case {
    const char* what;
    std::function<void(const StandInOrder&, const StandInOrder&)> pay;
    Decimal paid;  // what the card paid for the voided order
    Decimal kept;  // what it paid for the other order, which stays
  } cases[] = {
      {"in full at the counter", [&](auto& o, auto&) { SettleFromCard(conn(), o, 150); }, 150, 0},
      {"in part at the counter", [&](auto& o, auto&) { SettleFromCard(conn(), o, Decimal::Parse(QString("60.5")).value()); },
       Decimal::Parse(QString("60.5")).value(), 0},
      {"at the counter, reopened and the rest",
       [&](auto& o, auto&) {
         SettleFromCard(conn(), o, 100);
         MarkChanged(conn(), o.code, "RepairItemList", std::nullopt);
         SettleFromCard(conn(), o, 50, 100);
       },
       150, 0},
      {"on account, in part in finance",
       [&](auto& o, auto&) {
         ASSERT_FALSE(SettleOrder(conn(), Request(o, Head("京A12345", "挂账")), actor).refused);
         ASSERT_NE(PayInFinance(conn(), {o.code}, 150, 70).headId, 0);
       },
       70, 0},
      {"on account, in finance with another order",
       [&](auto& o, auto& other) {
         for (const StandInOrder* x : {&o, &other})
           ASSERT_FALSE(SettleOrder(conn(), Request(*x, Head("京A12345", "挂账")), actor).refused);
         ASSERT_NE(PayInFinance(conn(), {o.code, other.code}, 250, 250).headId, 0);
       },
       150, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    conn().Exec("update CustomerMember set yck = 500 where kh = 'K001'");
    StandInOrder o = Order(), other = Order();
    Labour(o, 1, 100);
    Material(o, oil, 2, 25);
    Labour(other, 1, 100);
    c.pay(o, other);
    ASSERT_EQ(Card(), Decimal(500) - c.paid - c.kept);
    conn().Exec("update CustomerMember set yck = yck + 30 where kh = 'K001'");
    const QString logged = Text("select card_kbh || '|' || W_sfje from Repair where car_code = :c", o.code);

    EXPECT_FALSE(VoidOrder(conn(), o.code, "WX", false, actor, "2"));
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(Card(), Decimal(530) - c.kept);
    for (const char* t : {"Repair", "Repair_M_History_Mx"})
      EXPECT_EQ(Rows(QString("select count(*) from %1 where car_code = :c").arg(t), o.code), 0) << t;
    EXPECT_EQ(Rows("select count(*) from Repair_M_History where ',' || car_code || ',' like :c", "%," + o.code + ",%"), 0);
    // The newest log row: a voided number is drawn again.
    EXPECT_EQ(Text("select card_kbh || '|' || W_sfje from Repair_Log where car_code = :c order by id desc limit 1",
                   o.code),
              logged);
    // The other order's payment stays in its settlement, which the card can still cancel.
    EXPECT_EQ(Dec("select coalesce(sum(C_bcjk_hj), 0) from Repair_M_History where card_kbh = 'K001'"), c.kept);
  }
}

// A finance settlement of several orders with a discount, paid from a card or in cash: it
// was paid less than the orders' shares together. Voiding the orders one by one, in any
// order, and cancelling what is left in finance, keeps the head's paid amount and discount
// from going below nothing and their sum equal to what the orders still in it lost, never
// takes more off the head than it was paid, gives the card back exactly what left the head,
// and ends with the card where it was and the head holding nothing.
namespace {
Decimal Money(const char* text) { return Decimal::Parse(QString(text)).value(); }
constexpr int kCancelRest = -1;
}  // namespace

TEST_P(RepairTest, VoidingOrdersOfADiscountedSettlementKeepsItsHeadWholeAndGivesBackNoMoreThanWasPaid) {
  struct Case {
    const char* what;
    std::vector<int> prices;  // one labour line per order
    Decimal paid, discount;
    std::vector<int> steps;   // orders voided in turn; kCancelRest cancels what is left in finance
  } cases[] = {
      {"discount beyond what was paid, in order", {100, 100}, 50, 150, {0, 1}},
      {"discount beyond what was paid, the last first", {100, 100}, 50, 150, {1, 0}},
      {"three orders, the middle one, then the rest cancelled", {100, 50, 30}, 150, 30, {1, kCancelRest}},
      {"three orders in another order", {100, 100, 100}, 200, 100, {2, 0, 1}},
      {"thirds to the cent, the rest cancelled", {100, 100, 100}, Money("299.99"), Money("0.01"), {0, kCancelRest}},
      {"thirds to the cent, all voided", {100, 100, 100}, Money("299.99"), Money("0.01"), {1, 2, 0}},
      {"paid in part: the walk stops at the second order", {100, 100}, 100, 20, {0, 1}},
      {"paid in part, the last first", {100, 100}, 100, 20, {1, 0}},
      {"no discount", {100, 60}, 160, 0, {0, 1}},
      {"no discount, the rest cancelled", {100, 60, 40}, 200, 0, {1, kCancelRest}},
  };
  for (const QString card : {"K001", ""}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((card.isEmpty() ? "cash: " : "card: ") + std::string(c.what));
      conn().Exec("update CustomerMember set yck = 500 where kh = 'K001'");
      std::vector<StandInOrder> orders(c.prices.size());
      QStringList codes;
      Decimal owed;
      for (size_t i = 0; i < orders.size(); ++i) {
        orders[i] = Order();
        Labour(orders[i], 1, c.prices[i]);
        ASSERT_FALSE(SettleOrder(conn(), Request(orders[i], Head("京A12345", "挂账")), actor).refused);
        codes << orders[i].code;
        owed += c.prices[i];
      }
      const qlonglong head = PayInFinance(conn(), codes, owed, c.paid, c.discount, card).headId;
      ASSERT_NE(head, 0);
      ASSERT_EQ(Card(), card.isEmpty() ? Decimal(500) : Decimal(500) - c.paid);
      Decimal paidBefore = c.paid;
      for (const int step : c.steps) {
        SCOPED_TRACE(step == kCancelRest ? QString("cancel").toStdString() : orders[step].code.toStdString());
        if (step == kCancelRest) {
          ASSERT_TRUE(cwgl::CancelSettlement(conn(), cwgl::Ledger::Repair, head).cancelled);
          // The orders still in it owe again what the settlement applied to them.
          for (size_t i = 0; i < orders.size(); ++i)
            if (std::find(c.steps.begin(), c.steps.end(), int(i)) == c.steps.end()) {
              EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", orders[i].code), Decimal(c.prices[i]));
            }
          break;
        }
        ASSERT_FALSE(VoidOrder(conn(), orders[step].code, "WX", false, actor, "2"));
        EXPECT_LE(Card(), Decimal(500));
        const Decimal left = Dec("select C_bcjk_hj from Repair_M_History where id = :c", head);
        const Decimal discount = Dec("select C_yh_je from Repair_M_History where id = :c", head);
        EXPECT_GE(left, Decimal(0));
        EXPECT_LE(left, paidBefore);
        EXPECT_GE(discount, Decimal(0));
        EXPECT_EQ(left + discount, Dec("select coalesce(sum(je), 0) from Repair_M_History_Mx where glid = :c", head));
        if (!card.isEmpty()) {
          EXPECT_EQ(Card() + left, Decimal(500));  // what went back left the head
        }
        if (c.discount.IsZero()) {
          EXPECT_EQ(paidBefore - left, Decimal(c.prices[step]));  // what was paid for it
        }
        paidBefore = left;
      }
      EXPECT_EQ(Card(), Decimal(500));
      // A head whose orders were all voided keeps nothing: the last one took it along as its
      // own, as a cancel of the rest does.
      EXPECT_EQ(Rows("select count(*) from Repair_M_History where id = :c", head), 0);
      EXPECT_EQ(
          Dec("select coalesce(sum(C_bcjk_hj), 0) + coalesce(sum(C_yh_je), 0) from Repair_M_History where id = :c",
              head),
          Decimal(0));
      EXPECT_EQ(Rows("select count(*) from Repair_M_History_Mx where glid = :c", head), 0);
    }
  }
}

// Two stations void two orders of one discounted settlement at once: between them they take
// their parts of what was paid off the head once, the card getting back just those, and
// voiding or cancelling the rest takes (and gives back) the rest.
TEST_P(RepairTest, TwoStationsVoidingOrdersOfOneSettlementTakeTheirPartsOfWhatWasPaidOnce) {
  for (const QString card : {"K001", ""}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE((card.isEmpty() ? "cash, round " : "card, round ") + std::to_string(round));
      conn().Exec("update CustomerMember set yck = 500 where kh = 'K001'");
      std::vector<StandInOrder> orders(3);
      QStringList codes;
      for (StandInOrder& o : orders) {
        o = Order();
        Labour(o, 1, 100);
        ASSERT_FALSE(SettleOrder(conn(), Request(o, Head("京A12345", "挂账")), actor).refused);
        codes << o.code;
      }
      const qlonglong head = PayInFinance(conn(), codes, 300, 90, 210, card).headId;
      ASSERT_NE(head, 0);
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        if (VoidOrder(own, orders[s].code, "WX", false, actor, "2")) throw std::runtime_error("void refused");
      });
      ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
      EXPECT_EQ(Card(), card.isEmpty() ? Decimal(500) : Decimal(470));  // two thirds of the 90 back
      EXPECT_EQ(Dec("select C_bcjk_hj from Repair_M_History where id = :c", head), Decimal(30));
      EXPECT_EQ(Dec("select C_yh_je from Repair_M_History where id = :c", head), Decimal(70));
      EXPECT_EQ(Text("select car_code from Repair_M_History where id = :c", head), orders[2].code);
      if (round % 2) {
        ASSERT_TRUE(cwgl::CancelSettlement(conn(), cwgl::Ledger::Repair, head).cancelled);
        EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", orders[2].code), Decimal(100));
      } else {
        ASSERT_FALSE(VoidOrder(conn(), orders[2].code, "WX", false, actor, "2"));
        EXPECT_EQ(Dec("select C_bcjk_hj + C_yh_je from Repair_M_History where id = :c", head), Decimal(0));
      }
      EXPECT_EQ(Card(), Decimal(500));
    }
  }
}

// The card that paid was replaced since (its number no member's any more): the void is
// refused with nothing written, so the order, its settlement and its stock stay as they
// were, rather than the money go back to no card. From the history, too.
TEST_P(RepairTest, AVoidWhoseCardIsGoneWritesNothing) {
  for (const bool finance : {false, true}) {
    SCOPED_TRACE(finance ? "paid in finance, voided from the history" : "paid at the counter");
    conn().Exec("update CustomerMember set kh = 'K001', yck = 500 where up_dm = '' and khmc = '京A12345'");
    StandInOrder o = Order();
    Labour(o, 1, 100);
    Material(o, oil, 2, 25);
    const Decimal stock = Qty(oil);
    if (finance) {
      ASSERT_FALSE(SettleOrder(conn(), Request(o, Head("京A12345", "挂账")), actor).refused);
      ASSERT_NE(PayInFinance(conn(), {o.code}, 150, 150).headId, 0);
    } else {
      SettleFromCard(conn(), o, 150);
    }
    conn().Exec("update CustomerMember set kh = 'K009' where kh = 'K001'");
    const QString before = Text("select car_bs || '|' || W_sfje || '|' || W_sqje from Repair where car_code = :c", o.code);
    const QString refusal = VoidCardGoneText(o.code, "K001");
    if (finance) {
      EXPECT_EQ(VoidFromHistory(conn(), Dec("select id from Repair where car_code = :c", o.code).ToDouble(), "WX",
                                false, actor),
                refusal);
    } else {
      const auto refused = VoidOrder(conn(), o.code, "WX", false, actor, "2");
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->message, refusal);
    }
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(Text("select car_bs || '|' || W_sfje || '|' || W_sqje from Repair where car_code = :c", o.code), before);
    EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 1);
    EXPECT_EQ(Rows("select count(*) from RepairSalesList where car_code = :c", o.code), 1);
    EXPECT_EQ(Rows("select count(*) from Repair_Log where car_code = :c", o.code), 0);
    EXPECT_EQ(Qty(oil), stock);
    EXPECT_EQ(Card("K009"), Decimal(350));
  }
}

TEST_P(RepairTest, DeleteUntouchedLeavesHeldRows) {
  StandInOrder o = Order();
  Labour(o, 1, 10);
  HoldOrder(conn(), o.code, Head(), ReadLineSums(conn(), o.code), {}, "0", actor);
  Labour(o, 1, 20);
  DeleteUntouched(conn(), o.code);
  EXPECT_EQ(Rows("select count(*) from RepairItemList where car_code = :c", o.code), 1);
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", o.code), 1);
  StandInOrder fresh = Order();
  DeleteUntouched(conn(), fresh.code);
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", fresh.code), 0);
}

// ---------------------------------------------------------------- two stations

const QString kChanged = QStringLiteral("已在其他工作站结算或修改，本次未记录任何款项，请重新打开该单据！");
const QString kVoided = QStringLiteral("已在其他工作站作废，本次未记录任何款项！");

// One order of 100.00 paid from the card (balance 500.00), settled by stations that all
// loaded it unsettled: one settlement charges the card, the others are told it changed
// and write nothing.
TEST_P(RepairTest, AnOrderSettledFromStationsAtOnceChargesTheCardOnce) {
  for (int round = 0; round < 3; ++round) {
    StandInOrder o = Order();
    Labour(o, 1, 100);
    SettleRequest r = Request(o, Head("京A12345", "充值卡"));
    r.cardNo = "K001";
    r.password = "1234";
    ASSERT_EQ(r.collectedNow, Decimal(100));
    const Decimal before = Dec("select yck from CustomerMember where kh = 'K001'");
    std::atomic<int> settled{0}, changed{0};
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 4, [&](vcl::Connection& own, int) {
      const SettleResult s = SettleOrder(own, r, actor);
      if (!s.refused) ++settled;
      else if (s.refused->message.endsWith(kChanged)) ++changed;
      else throw std::runtime_error(s.refused->message.toStdString());
    });
    ASSERT_EQ(failures, std::vector<std::string>(4, ""));
    EXPECT_EQ(settled, 1) << "round " << round;
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), before - Decimal(100));
    EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 1);
    EXPECT_EQ(Dec("select sum(je) from Repair_M_History_Mx where car_code = :c", o.code), Decimal(100));
    EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(100));
  }
}

// A second window still shows the order unsettled (or shows what was collected before a
// later payment): its settlement is refused whole. A window that opens the order afresh
// settles only what is still owed.
TEST_P(RepairTest, ASettlementFromAStaleWindowIsRefusedAndWritesNothing) {
  StandInOrder o = Order();
  Labour(o, 1, 100);
  SettleRequest stale = Request(o, Head("京A12345", "充值卡"));
  stale.cardNo = "K001";
  stale.password = "1234";
  SettleRequest first = stale;
  ASSERT_FALSE(SettleOrder(conn(), first, actor).refused);
  const SettleResult again = SettleOrder(conn(), stale, actor);
  ASSERT_TRUE(again.refused);
  EXPECT_EQ(again.refused->message, "单号：[" + o.code + "]" + kChanged);
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), Decimal(400));
  EXPECT_EQ(Rows("select count(*) from Repair_M_History"), 1);

  // Both windows reopen it for 20.00 more work; one settles, the other still holds 100.00
  // as collected before the first one's 20.00.
  o.mark = "！";  // open for change
  Labour(o, 1, 20);
  MarkChanged(conn(), o.code, "RepairItemList", std::nullopt);
  SettleRequest a = Request(o, Head("京A12345", "充值卡"), 100);
  a.cardNo = "K001";
  a.password = "1234";
  ASSERT_EQ(a.collectedNow, Decimal(20));
  SettleRequest b = a;
  ASSERT_FALSE(SettleOrder(conn(), a, actor).refused);
  ASSERT_TRUE(SettleOrder(conn(), b, actor).refused);
  EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), Decimal(380));
  EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(120));
  EXPECT_EQ(Rows("select count(*) from Repair_M_History"), 2);
}

// A voids while B settles, both from windows that loaded the order (125.00) unsettled:
// whichever comes first, no settlement row stays for the gone order, and the card ends as it
// was: charged and given back, or never charged. A card charged is in the void log.
TEST_P(RepairTest, AVoidMeetingASettlementLeavesNoMoneyForAGoneOrder) {
  for (int round = 0; round < 6; ++round) {
    StandInOrder o = Order();
    Labour(o, 1, 100);
    Material(o, oil, 1, 25);
    if (round % 2) HoldOrder(conn(), o.code, Head(), ReadLineSums(conn(), o.code), {}, "0", actor);
    SettleRequest r = Request(o, Head("京A12345", "充值卡"));
    r.cardNo = "K001";
    r.password = "1234";
    conn().Exec("update CustomerMember set yck = 500 where kh = 'K001'");  // enough for every round
    const Decimal before = Dec("select yck from CustomerMember where kh = 'K001'");
    const int logged = Rows("select coalesce(max(id), 0) from Repair_Log");  // a freed number comes again
    std::atomic<bool> settled{false};
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0) {
        VoidOrder(own, o.code, "WX", false, actor);
        return;
      }
      const SettleResult res = SettleOrder(own, r, actor);
      if (!res.refused) settled = true;
      else if (!res.refused->message.endsWith(kVoided)) throw std::runtime_error(res.refused->message.toStdString());
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    for (const char* t : {"Repair", "RepairItemList", "RepairSalesList", "Repair_M_History", "Repair_M_History_Mx"})
      EXPECT_EQ(Rows(QString("select count(*) from %1 where car_code = :c").arg(t), o.code), 0) << t;
    EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), before) << "round " << round;
    const QString newLog = QString("select count(*) from Repair_Log where id > %1 and car_code = :c").arg(logged);
    EXPECT_EQ(Rows(newLog + " and W_sfje = 125 and card_kbh = 'K001'", o.code), settled ? 1 : 0);
    EXPECT_EQ(Rows(newLog, o.code), settled || round % 2 ? 1 : 0);
    EXPECT_EQ(Qty(oil), Decimal(10));
  }
  // The settlement after the void, in turn: refused, nothing written.
  StandInOrder o = Order();
  Labour(o, 1, 100);
  SettleRequest r = Request(o, Head("京A12345", "充值卡"));
  r.cardNo = "K001";
  r.password = "1234";
  const Decimal before = Dec("select yck from CustomerMember where kh = 'K001'");
  VoidOrder(conn(), o.code, "WX", false, actor);
  const SettleResult late = SettleOrder(conn(), r, actor);
  ASSERT_TRUE(late.refused);
  EXPECT_EQ(late.refused->message, "单号：[" + o.code + "]" + kVoided);
  EXPECT_EQ(Dec("select yck from CustomerMember where kh = 'K001'"), before);
  EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 0);
  EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", o.code), 0);
}

// A card-paid order voided on several stations at once, each from a window that loaded it
// settled: the card gets its money back once, and one log row keeps the order.
TEST_P(RepairTest, AnOrderVoidedOnStationsAtOnceGivesTheCardItsMoneyOnce) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    StandInOrder o = Order();
    Labour(o, 1, 100);
    const Decimal before = Card();
    SettleFromCard(conn(), o, 80);
    ASSERT_FALSE(PayInFinance(conn(), {o.code}, 20, 20).changed);  // the rest later, in finance
    ASSERT_EQ(Card(), before - Decimal(100));
    const int logged = Rows("select coalesce(max(id), 0) from Repair_Log");  // a voided number is drawn again
    std::atomic<int> refused{0};
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 4, [&](vcl::Connection& own, int) {
      if (VoidOrder(own, o.code, "WX", false, actor, "2")) ++refused;
    });
    ASSERT_EQ(failures, std::vector<std::string>(4, ""));
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(Card(), before);
    EXPECT_EQ(Rows(QString("select count(*) from Repair_Log where id > %1 and car_code = :c").arg(logged), o.code), 1);
    EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 0);
  }
}

// Finance takes the rest of an order (on account, 100.00) from the card while another
// station voids the order: either the payment comes first and the void gives it back, or
// the void does and the payment finds no bill. The card ends as it was.
TEST_P(RepairTest, AFinancePaymentMeetingAVoidLeavesTheCardWhole) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    StandInOrder o = Order();
    Labour(o, 1, 100);
    ASSERT_FALSE(SettleOrder(conn(), Request(o, Head("京A12345", "挂账")), actor).refused);
    const Decimal before = Card();
    std::atomic<bool> paid{false};
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0) {
        if (VoidOrder(own, o.code, "WX", false, actor, "2")) throw std::runtime_error("void refused");
      } else {
        paid = PayInFinance(own, {o.code}, 100, 100).headId != 0;
      }
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Card(), before) << (paid ? "paid first" : "voided first");
    EXPECT_EQ(Rows("select count(*) from Repair where car_code = :c", o.code), 0);
    EXPECT_EQ(Rows("select count(*) from Repair_M_History where car_code = :c", o.code), 0);
    EXPECT_EQ(Rows("select count(*) from Repair_M_History_Mx where car_code = :c", o.code), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RepairTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
