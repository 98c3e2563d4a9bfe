#include <gtest/gtest.h>

#include "dealer/testing/core_fixture.h"
#include "dealer/print_layout.h"
#include "vcl/testing/stations.h"

namespace dealer {
namespace {

class PrintLayoutTest : public testing::AccountSetTest {
 protected:
  static QVector<PrintColumn> Offered() {
    return {{"pjbm", "配件编码"}, {"pjmc", "配件名称"}, {"rksl", "数量"}, {"jhje", "进货金额"}};
  }
};

TEST_P(PrintLayoutTest, SavedLayoutReloadsByCaptionAndReplacesTheOldOne) {
  PrintLayout fresh = LoadPrintLayout(*conn_, "打印库存", "库存清单", Offered());
  EXPECT_EQ(fresh.title, "库存清单");
  ASSERT_EQ(fresh.columns.size(), 4);
  EXPECT_EQ(fresh.columns[1].left, "120");
  for (const PrintColumn& c : fresh.columns) EXPECT_FALSE(c.ticked);

  fresh.title = "库存'清单";
  fresh.columns[0].ticked = fresh.columns[3].ticked = true;
  fresh.columns[3].left = "500";
  fresh.columns[3].mask = "0.00";
  SavePrintLayout(*conn_, "打印库存", fresh);
  fresh.columns[0].ticked = false;
  SavePrintLayout(*conn_, "打印库存", fresh);  // replaces, does not add
  EXPECT_EQ(conn_->Scalar("select count(*) from PrintEstablish where bm = '打印库存'").toInt(), 1);

  // The list now offers the columns in another order and one stored caption is gone.
  QVector<PrintColumn> offered = {{"jhje", "进货金额"}, {"pjbm", "配件编码"}};
  const PrintLayout back = LoadPrintLayout(*conn_, "打印库存", "库存清单", offered);
  EXPECT_EQ(back.title, "库存'清单");
  EXPECT_TRUE(back.columns[0].ticked);
  EXPECT_EQ(back.columns[0].left, "500");
  EXPECT_EQ(back.columns[0].mask, "0.00");
  EXPECT_FALSE(back.columns[1].ticked);
  EXPECT_EQ(back.columns[1].left, "120");
  // Other keys are separate layouts.
  EXPECT_EQ(LoadPrintLayout(*conn_, "打印库存删除日志", "t", Offered()).title, "t");
}

// Workstations saving one list's layout at once: the layout stored is one station's whole,
// never a mixture of the columns they ticked.
TEST_P(PrintLayoutTest, StationsSavingOneLayoutAtOnceLeaveOneOfThem) {
  constexpr int kStations = 4;
  for (int round = 0; round < 5; ++round) {
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), kStations, [&](vcl::Connection& c, int s) {
      PrintLayout mine{QStringLiteral("station %1").arg(s), Offered()};
      mine.columns[s % mine.columns.size()].ticked = true;
      SavePrintLayout(c, "打印库存", mine);
    });
    for (const std::string& f : failures) EXPECT_EQ(f, "");
    EXPECT_EQ(conn_->Scalar("select count(*) from PrintEstablish where bm = '打印库存'").toInt(), 1) << round;
    EXPECT_EQ(conn_->Scalar("select count(distinct title) from PrintEstablish where bm = '打印库存'").toInt(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintLayoutTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer
