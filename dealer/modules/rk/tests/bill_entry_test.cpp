// The receiving bill's entry operations: a new line with the part and names it teaches,
// the two holds and dropping an unsaved bill, each all or nothing; and the pick list's
// look-up, which matches as sales' does on both engines.
#include <gtest/gtest.h>

#include "dealer/rk/forms.h"
#include "dealer/rk/receiving.h"
#include "rk_fixture.h"
#include "vcl/testing/faults.h"

namespace dealer::rk {
namespace {

using testing::Part;

// The four values are taken as pjbm, pjmc, cx and cd. The warehouse ck is not given, so it stays
// at the default of Part, which is why a test that wants another warehouse sets the column itself.
const Part kFilter{"F-100", "机油滤清器", "越野车", "台湾"};

class BillEntryTest : public testing::ReceivingTest {
 protected:
  // Builds a line that is complete and valid as it stands; a test copies it and overwrites just
  // the column it is about, as the second-warehouse case does with ck.
  NewLine Line(const QString& code, const Part& p) {
    NewLine l;
    // Every column the line entry gives.
    l.columns = {{"car_code", code}, {"C_sl", Decimal(0)}, {"pjbm", p.pjbm},     {"pjmc", p.pjmc},
                 {"pjmc_jm", "JYLQQ"}, {"pjmc_wbjm", ""},  {"ycbm", "Y-1"},      {"hhm", ""},
                 {"pjfl", "电器"},     {"cx", p.cx},       {"cx_jm", "YYC"},     {"tycx", ""},
                 {"tycx_jm", ""},      {"cd", p.cd},       {"dw", "个"},         {"ck", p.ck},
                 {"hw", "A01"},        {"kcsx", Decimal(50)}, {"kcxx", Decimal(1)}, {"bz", "线上"},
                 {"car_name", "tester"}, {"oper_name", "tester"}, {"oper_time", "2026-01-05 10:00:00"}};
    // The other prices all get 9, so a jhdj of 5.25 read back later cannot have come from one of
    // these columns by mistake.
    for (const char* f : {"ycdj", "lsdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4", "pfdj", "dbdj", "wbdj"})
      l.columns.Set(f, Decimal(9));
    // The cost is parsed from text, so the 5.25 compared later is the same decimal and not a
    // rounded double.
    l.columns.Set("rksl", Decimal(3)).Set("jhdj", Decimal::ParseOr0("5.25"));
    // Differs on purpose from the line's own bz, "线上": the part master must receive this remark
    // and not the line's.
    l.masterRemark = "常备";
    return l;
  }
  QString Text(const QString& sql) { return conn_->Scalar(sql).toString(); }
  // TablesText compares just these tables. If an entry operation starts writing another one, add
  // it here, or a change left behind in it goes unnoticed.
  const QStringList tables_{"Storage", "StorageList", "Attributes", "DataDictionary"};
};

TEST_P(BillEntryTest, ANewLineComesOnceAndTeachesItsPartAndNamesOnceAllOrNothing) {
  Reserve("RK-1");
  const NewLine line = Line("RK-1", kFilter);
  // The run makes the statements of the operation fail in turn. The counts below expect exactly
  // one line afterwards, so failed attempts must leave no rows and the last attempt must go
  // through.
  const auto run = vcl::testing::FailEachStatement(*conn_, tables_, [&] { AddBillLine(*conn_, line); });
  EXPECT_TRUE(run.faults.empty()) << vcl::testing::Describe(run);
  // Guards against an empty success: a run that met hardly any statements would report no faults
  // either.
  EXPECT_GT(run.statements, 5);
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'RK-1' and car_bs = '0' and rksl = 3"), 1);
  EXPECT_EQ(Decimal::FromVariant(conn_->Scalar("select jhdj from StorageList where car_code = 'RK-1'")),
            Decimal::ParseOr0("5.25"));
  // The part master row is looked up by pjbm together with cx, and its bz comes from masterRemark.
  EXPECT_EQ(Text("select bz from Attributes where pjbm = 'F-100' and cx = '越野车'"), "常备");
  EXPECT_EQ(Text("select mc_jm from DataDictionary where lb = '车型' and mc = '越野车'"), "YYC");
  // These names come from the line's pjfl, cd, dw and hw. The first element spells out std::pair
  // because the type of the list is deduced from it; the bare braces after it cannot supply one.
  for (const auto& [lb, mc] : {std::pair{"配件分类", "电器"}, {"产地", "台湾"}, {"单位", "个"}, {"货位", "A01"}})
    EXPECT_EQ(Count(QString("select count(*) from DataDictionary where lb = '%1' and mc = '%2'").arg(lb, mc)), 1)
        << lb;
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '通用车型' and mc = ''"), 0);  // no name

  // The same part in the same warehouse again: refused, nothing written.
  const QString before = vcl::testing::TablesText(*conn_, tables_);
  EXPECT_EQ(AddBillLine(*conn_, line), AddLineResult::AlreadyOnBill);
  // Comparing whole table texts catches more than a row count would, for example the refused
  // quantity of 3 being added to the existing line to make 6.
  EXPECT_EQ(vcl::testing::TablesText(*conn_, tables_), before);

  // Another warehouse on the bill, and the part on another bill: lines, but the master and
  // the dictionary know the part and the names already.
  NewLine other = Line("RK-1", kFilter);
  // Only ck changes, so being accepted shows that the warehouse counts when deciding whether a
  // part is already on the bill.
  other.columns.Set("ck", "二号库");
  EXPECT_EQ(AddBillLine(*conn_, other), AddLineResult::Added);
  Reserve("RK-2");
  NewLine pictured = Line("RK-2", kFilter);
  // The bytes are not a real picture. They must come back unchanged, and isbmp must be 1 for the
  // ".bmp" extension.
  pictured.photo = QByteArray("BMbitmap");
  pictured.photoExt = ".bmp";
  EXPECT_EQ(AddBillLine(*conn_, pictured), AddLineResult::Added);
  // Three lines are RK-1 in two warehouses plus RK-2. They share pjbm and cx, so Attributes still
  // has one row.
  EXPECT_EQ(Count("select count(*) from StorageList"), 3);
  EXPECT_EQ(Count("select count(*) from Attributes"), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '车型' and mc = '越野车'"), 1);
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '货位' and mc = 'A01'"), 1);
  EXPECT_EQ(Count("select isbmp from StorageList where car_code = 'RK-2'"), 1);
  EXPECT_EQ(conn_->Scalar("select photo from StorageList where car_code = 'RK-2'").toByteArray(), "BMbitmap");
}

TEST_P(BillEntryTest, HoldsSaveTheHeadAndParkTheLinesAllOrNothing) {
  // Expected values per kind of hold. Plain keeps the rate 0.95 and records no debt, while Leaving
  // sets the rate to 0 and records 30 owed.
  struct Case {
    HoldKind kind;
    const char* code;
    const char* rate;     // C_yhl after the hold
    const char* holder;   // car_name
    const char* owed;     // C_qk
    const char* lineDay;  // the lines' rkrq
  } cases[] = {
      {HoldKind::Plain, "RK-P", "0.95", "tester", "0", ""},
      {HoldKind::Leaving, "RK-L", "0", "", "30", "2026-01-06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Reserve(c.code);
    // Two pieces at 15 make the 30 that the head values below carry as C_pjje and C_yfje.
    AddLine(c.code, kFilter, 2, 15);
    HeadValues h;
    h.rkrq = "2026-01-06";
    h.gys = "华北配件";
    h.jsfs = "挂账";
    h.C_pjje = h.C_yfje = 30;
    // The 10 paid does not lower the debt of a Leaving hold: C_qk is expected to be the full 30,
    // not 20.
    h.C_sfje = 10;
    const auto run = vcl::testing::FailEachStatement(*conn_, tables_, [&] {
      HoldBill(*conn_, c.code, c.kind, h, Decimal::ParseOr0("0.95"), actor_);
    });
    EXPECT_TRUE(run.faults.empty()) << vcl::testing::Describe(run);
    // At least one statement for the head in Storage and one for the lines in StorageList.
    EXPECT_GE(run.statements, 2);
    const QString head = QString(" from Storage where car_code = '%1'").arg(c.code);
    EXPECT_EQ(Text("select car_bs" + head), "1");
    EXPECT_EQ(Text("select gys" + head), "华北配件");
    EXPECT_EQ(Decimal::FromVariant(conn_->Scalar("select coalesce(C_yhl, 0)" + head)), Decimal::ParseOr0(c.rate));
    EXPECT_EQ(Decimal::FromVariant(conn_->Scalar("select coalesce(C_qk, 0)" + head)), Decimal::ParseOr0(c.owed));
    EXPECT_EQ(Text("select coalesce(car_name, '')" + head), c.holder);
    const QString lines = QString(" from StorageList where car_code = '%1'").arg(c.code);
    // Head and lines must carry the same state; a hold that moved just one of them would split the
    // bill.
    EXPECT_EQ(Text("select car_bs" + lines), "1");
    EXPECT_EQ(Text("select coalesce(rkrq, '')" + lines), c.lineDay);
  }
  // Dropping an unsaved bill leaves a held one alone.
  Reserve("RK-0");
  AddLine("RK-0", kFilter, 1, 15);
  DropUnsavedBill(*conn_, "RK-0");
  // RK-P was held by the loop above, so this call must pass over it although it names the bill
  // directly.
  DropUnsavedBill(*conn_, "RK-P");
  EXPECT_EQ(Count("select count(*) from Storage where car_code = 'RK-0'"), 0);
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'RK-0'"), 0);
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'RK-P'"), 1);
}

// The pick list matches without regard to case on both engines, the part term and then the
// model term, as sales' look-up does.
TEST_P(BillEntryTest, PickListMatchesWithoutRegardToCaseOnBothEngines) {
  // The insertion order matters, since the expected lists run from the last row back to the first.
  // Two codes differ in the case of their prefix, and the third contains both LIKE wildcards.
  conn_->Exec("insert into Stock (pjbm, pjmc, pjmc_jm, cx, cx_jm, ck, rksl) values "
              "('AB-100', '机油滤清器', 'JYLQQ', '轿车', 'JC', '总仓库', 5), "
              "('ab-200', '空气滤清器', 'KQLQQ', '客车', 'KC', '总仓库', 3), "
              "('C_1%', '火花塞', 'HHS', '轿车', 'JC', '总仓库', 1)");
  // Some rows carry more than they show. "lqq,kc" finds "lqq" in both JYLQQ and KQLQQ, and the
  // model term "kc" then leaves ab-200. "_1%" must be taken literally, since as a pattern it would
  // also match the "-1" in AB-100. Setting "0" lists the whole stock although no code contains an
  // x.
  struct Case {
    const char* text;
    bool byCode;
    const char* setting;
    QStringList codes;  // newest first
  } cases[] = {
      {"ab-", true, "1", {"ab-200", "AB-100"}}, {"Ab-", true, "3", {"ab-200", "AB-100"}},
      {"b-1", true, "3", {"AB-100"}},           {"00", true, "2", {"ab-200", "AB-100"}},
      {"jylq", false, "3", {"AB-100"}},         {"lqq,kc", false, "2", {"ab-200"}},
      {"_1%", true, "3", {"C_1%"}},             {"x", true, "0", {"C_1%", "ab-200", "AB-100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // PartLookupSql fills the parameters that belong to its statement, so each case starts with a
    // fresh set.
    vcl::Params p;
    const QString sql = PartLookupSql(c.text, c.byCode, c.setting, false, conn_->engine(), &p);
    ASSERT_FALSE(sql.isEmpty());
    QStringList got;
    // The part code is read by position as the second column of the look-up; reordering its select
    // list breaks this.
    for (const QStringList& row : conn_->TextRows(sql, p)) got << row[1];
    EXPECT_EQ(got, c.codes);
  }
  vcl::Params p;
  // A lone comma leaves neither a part term nor a model term. The result is then no statement at
  // all, so a caller has to check for that before running it.
  EXPECT_TRUE(PartLookupSql(",", true, "3", false, conn_->engine(), &p).isEmpty());
}

// Without this instantiation the TEST_P bodies above would not run; with it they run once per
// engine.
INSTANTIATE_TEST_SUITE_P(Engines, BillEntryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
