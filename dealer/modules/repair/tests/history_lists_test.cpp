// The lists around the repair history: title-click sorting that reads the rows again, the
// column settings of each grid, the plate type-ahead and the advanced filter's model
// type-ahead, on both engines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "dealer/col_select.h"
#include "dealer/form_registry.h"
#include "dealer/list_tools.h"
#include "dealer/repair/history_forms.h"
#include "repair_fixture.h"

namespace dealer::repair {
namespace {
using testing::StandInOrder;

class HistoryListsTest : public testing::RepairTest {
 protected:
  void TearDown() override {
    SetHistoryDialogRunner({});
    SetLineQueryRunner({});
    UnregisterForm("TFrm_ColSelect");
    RepairTest::TearDown();
  }
  QString Settled(const QString& plate, int labourLines = 1) {
    StandInOrder o = Order();
    for (int i = 0; i < labourLines; ++i) Labour(o, 1 + i, 100);
    Material(o, oil, 1, 25);
    SettleOrder(conn(), Request(o, Head(plate)), actor);
    return o.code;
  }
  static QStringList Shown(vcl::DataGrid* g, const char* field) {
    QStringList out;
    for (int r = 0; r < g->Model()->rowCount(); ++r) out << g->Model()->FieldValue(r, field).toString();
    return out;
  }
  static void ClickTitle(vcl::DataGrid* g, const char* field) {
    emit g->horizontalHeader()->sectionClicked(g->FindColumn(field));
  }
  // The opener of the column settings, standing in for the dialog: the sections asked for.
  QStringList* CaptureColumnSettings() {
    static QStringList opened;
    opened.clear();
    RegisterForm("TFrm_ColSelect", [](const OpenRequest& r) { opened << r.callerTag; });
    return &opened;
  }
};

TEST_P(HistoryListsTest, ATitleClickReadsTheListAgainSortsItAndReloadsThePanes) {
  const QString b = Settled("沪B00001");
  const QString a = Settled("京A12345", 2);
  TForm_wx_wxd_lscx f;
  f.Mode = HistoryModeFor("settled");
  f.FormShow();
  f.Btn_cxClick();
  ASSERT_EQ(f.Query_dh.RecordCount(), 2);
  // Settled elsewhere after the query: the sort lists it too.
  const QString late = Settled("津C55555");
  QStringList up{a, b, late};
  std::sort(up.begin(), up.end());
  ClickTitle(f.GridEh_dh, "car_code");
  EXPECT_EQ(Shown(f.GridEh_dh, "car_code"), up);
  ClickTitle(f.GridEh_dh, "car_code");
  std::reverse(up.begin(), up.end());
  EXPECT_EQ(Shown(f.GridEh_dh, "car_code"), up);
  // The panes follow the row that is current after the sort.
  for (int r = 0; r < 3; ++r) {
    f.GridEh_dh->SetCurrentSourceRow(f.GridEh_dh->Model()->SourceRow(r));
    ClickTitle(f.GridEh_dh, "cphm");
    ASSERT_FALSE(f.detail.items.IsEmpty());
    EXPECT_EQ(f.detail.items.FieldByName("car_code").AsString(), f.Current("car_code"));
  }
  // The line grids sort their own rows: the labour lines of order a by hours.
  for (int r = 0; r < f.Query_dh.RecordCount() && f.Current("car_code") != a; ++r) f.GridEh_dh->SetCurrentSourceRow(r);
  ASSERT_EQ(f.detail.items.RecordCount(), 2);
  ClickTitle(f.detail.DBGridEh_wxxm, "bzgs");
  EXPECT_EQ(Shown(f.detail.DBGridEh_wxxm, "bzgs"), (QStringList{"1", "2"}));
  ClickTitle(f.detail.DBGridEh_wxxm, "bzgs");
  EXPECT_EQ(Shown(f.detail.DBGridEh_wxxm, "bzgs"), (QStringList{"2", "1"}));
}

TEST_P(HistoryListsTest, SortingDropsTheDefaultOrderKeepsTheBoundValuesAndReadsAClosedListAsEmpty) {
  Settled("沪B00001");
  Settled("京A12345");
  vcl::Form form;
  vcl::Query q(conn());
  auto* g = vcl::NewDataGrid(&form, "GridEh_x", &q, {{.fieldName = "cphm", .title = "车牌号码"}});
  q.SetSQL("select cphm from Repair where cphm <> :p ORDER BY id desc").Bind("p", "沪B00001").Open();
  SortQueryByColumn("Repair", q, g, 0, "order by id desc");
  EXPECT_FALSE(q.SQL().contains("order by", Qt::CaseInsensitive));
  EXPECT_EQ(Shown(g, "cphm"), QStringList{"京A12345"});
  // A list never searched: every column of the table, no row.
  vcl::Query closed(conn());
  g->SetQuery(&closed);
  SortQueryByColumn("Repair", closed, g, 0, "order by id desc");
  ASSERT_TRUE(closed.Active());
  EXPECT_EQ(closed.RecordCount(), 0);
  EXPECT_GE(closed.FieldIndex("W_sqje"), 0);
  vcl::Query other(conn());
  EXPECT_THROW(SortQueryByColumn("Repair; delete from Repair", other, g, 0, {}), std::invalid_argument);
  g->SetQuery(nullptr);
}

TEST_P(HistoryListsTest, EachGridsSettingsOpenUnderItsOwnSectionAndNeedTheRight) {
  QStringList* opened = CaptureColumnSettings();
  {
    TForm_wx_wxd_lscx f;
    f.Mode = HistoryModeFor("all");
    f.FormShow();
    ASSERT_TRUE(f.Btn_xssz->isEnabled());
    for (QAction* a : {f.N_xssz1, f.N_xssz2, f.N_xssz3}) a->trigger();
    EXPECT_EQ(*opened, (QStringList{"TForm_wx_wxd_lscx$GridEh_dh", "TForm_wx_wxd_lscx$DBGridEh_wxxm",
                                    "TForm_wx_wxd_lscx$DBGridEh_wxll"}));
    // The dialog itself lists the material grid's columns.
    QTemporaryDir dir;
    TFrm_ColSelect dlg(f.detail.DBGridEh_wxll, "TForm_wx_wxd_lscx$DBGridEh_wxll", dir.filePath("SaveGrid.ini"), &f);
    EXPECT_EQ(dlg.CLB->count(), f.detail.DBGridEh_wxll->ColumnCount());
    if (const QByteArray shots = qgetenv("REPAIR_SHOT_DIR"); !shots.isEmpty()) {
      f.resize(1200, 760);
      f.show();
      dlg.show();
      QApplication::processEvents();
      dlg.grab().save(QString::fromUtf8(shots) + "/col_select.png");
    }
  }
  {
    // The void log keeps its layouts apart.
    opened->clear();
    TForm_wx_wxd_lscx f;
    f.setObjectName("Form_wx_wxd_lscx_log");
    f.Mode = HistoryModeFor("void_log");
    f.FormShow();
    f.N_xssz3->trigger();
    EXPECT_EQ(*opened, QStringList{"TForm_wx_wxd_lscx_log$DBGridEh_wxll"});
  }
  {
    // Line query: F12 acts on the page shown; the ranking's F12 on its grid.
    opened->clear();
    TForm_wx_tc_lscx q;
    q.FormShow();
    q.show();
    QTest::keyClick(q.car_code1, Qt::Key_F12);
    q.PageControl1->setCurrentIndex(1);
    QTest::keyClick(q.car_code2, Qt::Key_F12);
    TForm_wx_tjbb_wxpjphb r;
    r.FormShow();
    r.show();
    QTest::keyClick(r.pjbm, Qt::Key_F12);
    TForm_wx_wxd_xgjd old;  // the repair order's old-bill picker
    old.FormShow();
    old.show();
    QTest::keyClick(old.car_code, Qt::Key_F12);
    TForm_wx_tj_tjcx stats;  // F12 on each statistics page
    stats.FormShow();
    stats.show();
    for (int page : {0, 3}) {
      stats.PageControl1->setCurrentIndex(page);
      QTest::keyClick(stats.pages[page].inputs.first(), Qt::Key_F12);
    }
    EXPECT_EQ(*opened, (QStringList{"TForm_wx_tc_lscx$DBGridEh_wxxm", "TForm_wx_tc_lscx$DBGridEh_wxll",
                                    "TForm_wx_tjbb_wxpjphb$GridEh_pjph", "TForm_wx_wxd_xgjd$GridEh_xsjd",
                                    "TForm_wx_tj_tjcx$GridEh_dh", "TForm_wx_tj_tjcx$DBGridEh_wxtc"}));
  }
  {
    // Without the right the settings stay shut, the drop-down's entries too.
    opened->clear();
    MutableLogin().CurUserRights = QString(AllRightsText()).remove("*qx274@");
    TForm_wx_wxd_lscx f;
    f.Mode = HistoryModeFor("all");
    f.FormShow();
    EXPECT_FALSE(f.Btn_xssz->isEnabled());
    f.N_xssz1->trigger();
    TForm_wx_tc_lscx q;
    q.FormShow();
    EXPECT_FALSE(q.Btn_xssz->isEnabled());
    TForm_wx_tj_tjcx stats;
    stats.FormShow();
    EXPECT_FALSE(stats.pages[2].Btn_xssz->isEnabled());
    EXPECT_TRUE(opened->isEmpty());
  }
}

// The lists of repair orders show a whole bill number in their 单号 column, the repair
// order's old-bill picker among them.
TEST_P(HistoryListsTest, BillNumberColumnsShowWholeNumbers) {
  TForm_wx_wxd_xgjd old;
  old.FormShow();
  TForm_wx_wxd_lscx history;
  history.Mode = HistoryModeFor("all");
  history.FormShow();
  TForm_wx_tc_lscx lines;
  lines.FormShow();
  TForm_wx_tj_tjcx stats;
  stats.FormShow();
  const std::pair<const char*, vcl::DataGrid*> grids[] = {
      {"old bills", old.GridEh_xsjd},       {"history", history.GridEh_dh},     {"item lines", lines.DBGridEh_wxxm},
      {"material lines", lines.DBGridEh_wxll}, {"statistics", stats.pages[0].grid}, {"commission", stats.pages[3].grid}};
  for (auto [name, grid] : grids) {
    const int column = grid->FindColumn("car_code");
    ASSERT_GE(column, 0) << name;
    EXPECT_GT(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance("WX-20270101-0001") + 8) << name;
  }
}

TEST_P(HistoryListsTest, ThePlateTypeAheadListsStoredPlatesAsTypedAndHandsThePickOver) {
  conn().Exec("insert into RepairCustomer (cphm, cphm_jm) values ('粤%_01', 'Y%_01'), ('粤X901', 'YX901'), "
              "('O''K-1', 'OK1')");
  TForm_wx_wxd_lscx f;
  f.Mode = HistoryModeFor("all");
  f.FormShow();
  f.show();
  LookupList& list = *f.cphmList;
  struct Case {
    const char* typed;
    QStringList listed;
  } cases[] = {
      {"A123", {"京A12345"}},   // the plate
      {"HB0", {"沪B00001"}},    // its initials
      {"%_", {"粤%_01"}},       // wildcards as typed
      {"_0", {"粤%_01"}},
      {"'K", {"O'K-1"}},        // a quote is a character
      {"ZZZ", {}},              // no match: hidden
  };
  for (const Case& c : cases) {
    f.cphm->clear();
    QTest::keyClicks(f.cphm, QString::fromUtf8(c.typed));
    QStringList got;
    if (list.IsVisible())
      for (int r = 0; r < list.Query_info.RecordCount(); ++r) got << list.Query_info.Value(r, 0).toString();
    EXPECT_EQ(got, c.listed) << c.typed;
  }
  // Down enters the list, Enter takes the plate; Esc hides the list and leaves the form open.
  f.cphm->clear();
  QTest::keyClicks(f.cphm, "A12");
  ASSERT_TRUE(list.IsVisible());
  if (const QByteArray shots = qgetenv("REPAIR_SHOT_DIR"); !shots.isEmpty()) {
    QApplication::processEvents();
    f.grab().save(QString::fromUtf8(shots) + "/plate_type_ahead.png");
  }
  QTest::keyClick(f.cphm, Qt::Key_Down);
  EXPECT_EQ(f.focusWidget(), list.GridEh_info);
  QTest::keyClick(list.GridEh_info, Qt::Key_Return);
  EXPECT_EQ(f.cphm->text(), "京A12345");
  EXPECT_FALSE(list.IsVisible());
  f.cphm->clear();
  QTest::keyClicks(f.cphm, "A12");
  ASSERT_TRUE(list.IsVisible());
  QTest::keyClick(f.cphm, Qt::Key_Escape);
  EXPECT_FALSE(list.IsVisible());
  EXPECT_TRUE(f.isVisible());
  // Opened by the receivables: the first edit only drops that mark.
  f.FromReceivables = "wxlscx";
  f.cphm->clear();
  QTest::keyClicks(f.cphm, "A");
  EXPECT_FALSE(list.IsVisible());
  EXPECT_TRUE(f.FromReceivables.isEmpty());
  QTest::keyClicks(f.cphm, "1");
  EXPECT_TRUE(list.IsVisible());
}

TEST_P(HistoryListsTest, TheAdvancedFiltersModelTypeAheadOffersTheDictionarysModels) {
  conn().Exec("insert into DataDictionary (lb, mc, mc_jm) values ('车型', '凯美瑞', 'KMR'), ('车型', '雅阁', 'YG'), "
              "('车型', '10%款', '10%K'), ('品牌', '凯美瑞X', 'KMRX')");
  Settled("京A12345");
  conn().Exec("update Repair set cx = '凯美瑞', sxr = '李'");
  TForm_wx_wxd_lscx h;
  h.Mode = HistoryModeFor("all");
  h.FormShow();
  TForm_wx_wxd_gjcx d(h);
  d.show();
  QLineEdit* cx = d.inputs["cx"];
  QTest::keyClicks(cx, "KMR");
  ASSERT_TRUE(d.GridEh_chexi->IsVisible());
  EXPECT_EQ(d.GridEh_chexi->Query_info.RecordCount(), 1);  // not the other category's name
  QTest::keyClick(cx, Qt::Key_Down);
  QTest::keyClick(d.GridEh_chexi->GridEh_info, Qt::Key_Return);
  EXPECT_EQ(cx->text(), "凯美瑞");
  EXPECT_EQ(d.focusWidget(), d.inputs["sxr"]);
  cx->clear();
  QTest::keyClicks(cx, "0%");
  ASSERT_TRUE(d.GridEh_chexi->IsVisible());
  EXPECT_EQ(d.GridEh_chexi->Query_info.Value(0, 0).toString(), "10%款");
  // The keypad's 0 in the list goes back to the box.
  QTest::keyClick(cx, Qt::Key_Down);
  QTest::keyClick(d.GridEh_chexi->GridEh_info, Qt::Key_0, Qt::KeypadModifier);
  EXPECT_EQ(d.focusWidget(), cx);
  cx->setText("凯美瑞");
  d.Search();
  EXPECT_EQ(h.Query_dh.RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryListsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
