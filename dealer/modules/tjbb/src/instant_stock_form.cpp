// "即时库存": the window, the breakdown that follows the current item, print and export.
#include "dealer/tjbb/instant_stock_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "../../repair/src/grid_columns.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/params.h"
#include "dealer/rights.h"

namespace dealer::tjbb {

// Lists stock summed by item, with a second grid that splits the current item by warehouse.
// ItemColumns says which columns make up an item; FormShow sets it from a parameter, and the
// search, the breakdown and the print all rely on it, so FormShow must run first. A search keeps
// its statement in StockList and opens Query_kc, whose observer then refreshes Query_ck. Printing
// passes the kept statement and its parameters to another form.
TForm_boss_jskc::TForm_boss_jskc(QWidget* parent) : vcl::Form(parent), Query_kc(Data().Conn), Query_ck(Data().Conn) {
  setObjectName("Form_boss_jskc");
  setWindowTitle("即时库存");
  auto* root = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  root->addLayout(top);
  vcl::LabelledGrid g(top, this, 4);
  pjbm = AddLabelledEdit(this, g, "pjbm", "配件编码:");
  pjmc = AddLabelledEdit(this, g, "pjmc", "配件名称:");
  cx = repair::AddLabelledCombo(this, g, "cx", "车型:");
  cd = repair::AddLabelledCombo(this, g, "cd", "产地:");
  auto* bar = new QHBoxLayout;
  root->addLayout(bar);
  const MatchModeButtons mm = AddMatchModeButtons(this, bar);
  R_jq = mm.exact, R_mh = mm.fuzzy;
  R_jq->setObjectName("R_jq"), R_mh->setObjectName("R_mh");
  Btn_search = AddBarButton(bar, "Btn_search", "查询[F1]", QKeySequence(Qt::Key_F1));
  Btn_qx = AddBarButton(bar, "Btn_qx", "清空[F4]", QKeySequence(Qt::Key_F4));
  But_dckc = AddBarButton(bar, "But_dckc", "导出库存[F8]", QKeySequence(Qt::Key_F8));
  But_dykc = AddBarButton(bar, "But_dykc", "打印库存[F9]", QKeySequence(Qt::Key_F9));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", QKeySequence(Qt::Key_F12));
  bar->addStretch();
  auto* lists = new QHBoxLayout;
  root->addLayout(lists, 1);
  GridEh_kc = vcl::NewDataGrid(this, "GridEh_kc", &Query_kc,
                               repair::ColumnsOf({"pjbm|配件编码|c", "pjmc|配件名称", "cx|车型", "cd|产地", "dw|单位",
                                                  "rksl|数量|n", "jhje|金额|s"}));
  GridEh_ck = vcl::NewDataGrid(this, "GridEh_ck", &Query_ck, repair::ColumnsOf({"ck|仓库名称|c", "sl|数量|n"}));
  for (auto* grid : {GridEh_kc, GridEh_ck}) grid->SetFooterVisible(true);
  lists->addWidget(GridEh_kc, 3);
  lists->addWidget(GridEh_ck, 1);
  Keys().AddGrid(GridEh_kc);
  SortByTitle(GridEh_kc, "Stock", "order by pjmc asc");
  // The breakdown follows the item query's current row.
  observer_ = Query_kc.AddObserver([this] { car_ck_fresh(); });
  // The observer reports changes of the query, this signal a move within the grid; both lead to
  // the same refresh.
  connect(GridEh_kc->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { car_ck_fresh(); });
  connect(Btn_search, &QPushButton::clicked, this, &TForm_boss_jskc::Btn_searchClick);
  connect(Btn_qx, &QPushButton::clicked, this, [this] {
    // Only the filters are emptied; the lists keep their last result until the next search.
    pjbm->clear(), pjmc->clear();
    cx->setEditText(QString()), cd->setEditText(QString());
  });
  connect(But_dykc, &QPushButton::clicked, this, &TForm_boss_jskc::But_dykcClick);
  connect(But_dckc, &QPushButton::clicked, this, [this] {
    if (Query_kc.Active() && !Query_kc.IsEmpty()) forms::ExportList(GridEh_kc, this);
  });
  // The tag names the form and the grid, and is the same key under which FormShow restores the
  // grid's layout. The two strings must stay equal.
  connect(Btn_xssz, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_boss_jskc$GridEh_kc", .owner = this}); });
  resize(1100, 640);
}

TForm_boss_jskc::~TForm_boss_jskc() {
  // The observer's lambda captures this, so it goes first. The grids are then detached because, as
  // child widgets, they outlive the two query members.
  Query_kc.RemoveObserver(observer_);
  GridEh_kc->SetQuery(nullptr);
  GridEh_ck->SetQuery(nullptr);
}

void TForm_boss_jskc::FormShow() {
  SetBitBtnRight(But_dckc, nullptr, "qx193");
  SetBitBtnRight(But_dykc, nullptr, "qx194");
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  DisableUntilBuilt(But_dykc, "TForm_kc_dysz");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  GridEh_kc->RestoreLayout(vcl::GridLayoutFile(), "TForm_boss_jskc$GridEh_kc");
  FillDictComboByName(cx, "车型", "0");
  FillDictComboByName(cd, "产地", "0");
  // Adding items to an empty combo box makes the first one current, and its text would then narrow
  // the first search.
  cx->setEditText(QString()), cd->setEditText(QString());
  // Read once per opening, so a changed rule applies from the next time the window is opened.
  ItemColumns = StockItemColumns(Params().cs_rkppbz);
  pjbm->setFocus();
}

void TForm_boss_jskc::Btn_searchClick() {
  // The filter is filled by position: code, name, model, origin, then the exact flag.
  StockList = InstantStockSearch({pjbm->text(), pjmc->text(), cx->currentText(), cd->currentText(), R_jq->isChecked()},
                                 ItemColumns);
  // Text and order are kept apart in StockList because the print takes the text alone.
  Query_kc.SetSQL(StockList.sql + " " + StockList.order);
  // Which parameters exist depends on the filters filled in, so those of the previous search are
  // dropped before binding.
  Query_kc.ClearParams();
  Query_kc.Bind(StockList.params).Open();
}

void TForm_boss_jskc::car_ck_fresh() {
  // Without a current record the breakdown is closed, or it would go on showing the warehouses of
  // an earlier item.
  if (!Query_kc.Active() || Query_kc.IsEmpty() || Query_kc.RecNo() < 1) {
    Query_ck.Close();
    return;
  }
  QMap<QString, QString> item;
  // Collects the current item's key. With the columns pjbm and cd, the breakdown selects on pjbm =
  // :k_pjbm and cd = :k_cd.
  for (const QString& c : ItemColumns) item.insert(c, Query_kc.FieldByName(c).AsString());
  const ListStatement s = StockBreakdown(item, ItemColumns);
  Query_ck.SetSQL(s.sql + " " + s.order);
  Query_ck.ClearParams();
  Query_ck.Bind(s.params).Open();
}

void TForm_boss_jskc::But_dykcClick() {
  if (!Query_kc.Active() || Query_kc.IsEmpty() || !But_dykc->isEnabled()) return;
  Decimal total;
  const int col = Query_kc.FieldIndex("jhje");
  // Adds up all rows of the open result, whichever one is selected, so the printed total matches
  // the list on screen.
  for (int i = 0; i < Query_kc.RecordCount(); ++i) total += Decimal::FromVariant(Query_kc.Value(i, col));
  forms::ListPrint t;
  t.sql = StockList.sql;
  t.params = StockList.params;
  t.rows = Query_kc.RecordCount();
  t.layoutKey = "打印即时库存";
  t.title = "即时库存清单";
  t.total = "金额合计:" + total.ToGroupedString(2) + " 元";
  // The item columns the rule names, then the unit and the sums.
  for (const char* f : {"pjbm=配件编码", "pjmc=配件名称", "cx=车型", "cd=产地"})
    if (ItemColumns.contains(QString(f).section('=', 0, 0))) t.fields << f;
  // These three are in the statement whatever the rule names, so they are added without a test.
  t.fields << "dw=单位" << "rksl=数量" << "jhje=金额";
  OpenForm({.formClass = "TForm_kc_dysz", .extra = forms::ListPrintExtra(t), .owner = this});
}

void RegisterInstantStock() {
  RegisterForm("TForm_boss_jskc", [](const OpenRequest& r) {
    TForm_boss_jskc f(r.owner);
    // Has to come before the window is shown: a search with no item columns would have nothing to
    // group or sort by.
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::tjbb
