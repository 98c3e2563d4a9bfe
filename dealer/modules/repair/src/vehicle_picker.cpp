// "车辆档案": the vehicle file picker.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMap>
#include <QVBoxLayout>

#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/repair/forms.h"
#include "dealer/rights.h"

namespace dealer::repair {

namespace {

// The same tag registers the hand-back in the constructor and goes out as callerTag in NewVehicle.
// The two uses must stay equal, or the vehicle form's result does not find its way back to
// car_fresh.
const QString kTag = QStringLiteral("Form_clda_search");

// A function-local static is built on first use, so a hand-back may be registered from another
// file's static initialiser without depending on initialisation order.
QMap<QString, VehiclePick>& Picks() {
  static QMap<QString, VehiclePick> table;
  return table;
}

vcl::GridColumn Column(const char* field, const char* title) {
  vcl::GridColumn c;
  c.fieldName = field;
  c.title = title;
  c.width = 90;
  return c;
}

}  // namespace

// Returns null for a null opener or one without such a box; Select then closes without handing
// over a plate.
QLineEdit* OpenerPlateBox(QWidget* opener) {
  if (!opener) return nullptr;
  // The opener's own box, not one of a dialog it holds open (the vehicle form has a "khmc").
  for (QLineEdit* box : opener->findChildren<QLineEdit*>("khmc"))
    if (box->window() == opener->window()) return box;
  return nullptr;
}

// An entry outlives the picker, and a second call for the same tag replaces it. A caller whose
// function captures a form has to pass an empty one before that form goes away.
void SetVehiclePickHandBack(const QString& callerTag, VehiclePick pick) {
  if (pick) Picks().insert(callerTag, std::move(pick));
  else Picks().remove(callerTag);
}

TForm_clda_search::TForm_clda_search(QWidget* parent) : vcl::Form(parent), Query_khda(Data().Conn) {
  setObjectName("Form_clda_search");
  setWindowTitle("车辆档案");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  lay->addLayout(crit);
  vcl::LabelledGrid g(crit, this, 5);
  cphm = AddLabelledEdit(this, g, "cphm", "车牌号码:");
  khmc = AddLabelledEdit(this, g, "khmc", "客户名称:");
  khdm = AddLabelledEdit(this, g, "khdm", "代码:");
  lxdh = AddLabelledEdit(this, g, "lxdh", "电话:");
  lxr = AddLabelledEdit(this, g, "lxr", "联系人:");
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  const MatchModeButtons mode = AddMatchModeButtons(this, bar);
  R_jq = mode.exact;
  R_mh = mode.fuzzy;
  Btn_search = AddBarButton(bar, "Btn_search", "查询[F1]");
  SetMainAction(Btn_search);
  Btn_clear = AddBarButton(bar, "Btn_clear", "清空[F4]", QKeySequence(Qt::Key_F4));
  Btn_xz = AddBarButton(bar, "Btn_xz", "新增", QKeySequence(Qt::Key_F2));
  Btn_sel = AddBarButton(bar, "Btn_sel", "选择", QKeySequence(Qt::Key_F3));
  AddShortcut(QKeySequence(Qt::Key_F5), Btn_sel);
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出");
  bar->addStretch();
  QVector<vcl::GridColumn> cols;
  for (const auto& [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
           {"cphm", "车牌号码"}, {"khmc", "客户名称"}, {"lxr", "联系人"},     {"lxdh", "联系电话"},
           {"khdm", "客户代码"}, {"dz", "地址"},       {"yb", "邮编"},         {"khzh", "开户帐号"},
           {"khyh", "开户银行"}, {"sh", "税号"},       {"yck", "预存款"},      {"cx", "车型"},
           {"syxz", "使用性质"}, {"cxfl", "车型分类"}, {"csys", "车身颜色"},   {"fdjh", "发动机号"},
           {"dph", "底盘号"},    {"cp", "厂牌"},       {"bdh", "保单号"},      {"txrq", "保单提醒日期"},
           {"tbdw", "投保单位"}, {"tbrq", "投保日期"}, {"tbfs", "投保方式"},   {"nsrq", "年审日期"},
           {"ccbh", "出厂编号"}, {"ccrq", "出厂日期"}, {"gmrq", "购买日期"},   {"bz", "备注"}})
    cols << Column(f, t);
  // Footer and format settings address columns by position in the list above: 0 is cphm and 10 is
  // yck. A column inserted before them shifts both numbers.
  cols[0].footerKind = vcl::FooterKind::Count;
  cols[10].visible = false;
  cols[10].displayFormat = "0.00";
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  lay->addWidget(GridEh_khda, 1);
  Keys().AddGrid(GridEh_khda);
  resize(1000, 560);

  for (QLineEdit* e : {cphm, khmc, khdm, lxdh, lxr}) connect(e, &QLineEdit::textChanged, this, [this] { Search(); });
  connect(Btn_search, &QPushButton::clicked, this, &TForm_clda_search::Search);
  connect(Btn_clear, &QPushButton::clicked, this, [this] {
    ClearFormInputs(this);
    R_mh->setChecked(true);
    cphm->setFocus();
  });
  connect(Btn_xz, &QPushButton::clicked, this, &TForm_clda_search::NewVehicle);
  connect(Btn_sel, &QPushButton::clicked, this, [this] { Select(); });
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  connect(GridEh_khda, &QAbstractItemView::doubleClicked, this, [this] { Select(); });
  // The registered function holds this, so it has to be withdrawn when the picker is destroyed.
  SetVehicleHandBack(kTag, [this](const TForm_wx_clda_add&) { car_fresh(); });
}

TForm_clda_search::~TForm_clda_search() {
  SetVehicleHandBack(kTag, {});
  // Query_khda is a member and dies before the base class deletes the child widgets. The grid is
  // detached first so that it does not outlive the query it points to.
  GridEh_khda->SetQuery(nullptr);
}

void TForm_clda_search::FormShow() {
  SetSpeedButtonRight(Btn_xz, nullptr, "qx350");
  cphm->setFocus();
}

void TForm_clda_search::Search() {
  VehicleFilter f;
  f.cphm = cphm->text(), f.khmc = khmc->text(), f.khdm = khdm->text(), f.lxr = lxr->text(), f.lxdh = lxdh->text();
  f.exact = R_jq->isChecked();
  const VehicleSearchSql s = VehicleSearch(f);
  Query_khda.SetSQL(s.sql).Bind(s.params).Open();
}

// False means nothing was listed and the dialog stays open. Otherwise the query is moved to the
// grid's row; with no current row (-1) the first record is taken.
bool TForm_clda_search::Select() {
  if (!Query_khda.Active() || Query_khda.IsEmpty()) return false;
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  // A hand-back registered for CallerTag takes precedence, and the opener's plate box is filled
  // just when there is none. The function receives the live query, so it must read its fields
  // before the picker is destroyed.
  if (const VehiclePick pick = Picks().value(CallerTag))
    pick(Query_khda);
  else if (auto* plate = OpenerPlateBox(parentWidget()))
    plate->setText(Query_khda.FieldByName("cphm").AsString());
  accept();
  return true;
}

// Runs the same search again after the vehicle form reports back and keeps the row position. With
// row 4 current and three records left, the cursor lands on row 2.
void TForm_clda_search::car_fresh() {
  if (Query_khda.Active() && !Query_khda.IsEmpty()) {
    const int row = std::max(0, GridEh_khda->CurrentSourceRow());
    Query_khda.Close();
    Query_khda.Open();
    if (!Query_khda.IsEmpty()) GridEh_khda->SetCurrentSourceRow(std::min(row, Query_khda.RecordCount() - 1));
    return;
  }
  // With no search open or an empty result, the whole file is listed, so a vehicle just added
  // shows up even if it does not match the criteria boxes.
  Query_khda.SetSQL(VehicleSearch({}).sql).Open();
}

void TForm_clda_search::NewVehicle() {
  // F2 and the button share this entry; testing the button's state refuses a direct call too while
  // the button is disabled.
  if (!Btn_xz->isEnabled()) return;
  OpenForm({.formClass = "TForm_wx_clda_add", .callerTag = kTag, .owner = this});
}

bool TForm_clda_search::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && forms::InGrid(receiver, GridEh_khda)) {
    Select();
    return true;
  }
  // Enter in a criteria box: the one vehicle listed is chosen; with more the list takes the keys.
  const bool criteria = receiver == cphm || receiver == khmc || receiver == khdm || receiver == lxdh || receiver == lxr;
  if (enter && criteria && event->modifiers() == Qt::NoModifier && Query_khda.Active() && !Query_khda.IsEmpty()) {
    if (Query_khda.RecordCount() == 1) {
      // Select reads the grid's row and falls back to the first, which is the single record here.
      Select();
    } else {
      GridEh_khda->setFocus();
      // The grid needs a current row, so that the next Enter chooses a vehicle the user can see
      // marked.
      if (GridEh_khda->CurrentSourceRow() < 0) GridEh_khda->SetCurrentSourceRow(0);
    }
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

}  // namespace dealer::repair
