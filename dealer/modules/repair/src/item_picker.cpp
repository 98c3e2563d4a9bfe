// "添加[维修项目]": the repair item picker of the repair order form.
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/repair/base_data.h"
#include "dealer/repair/base_data_forms.h"
#include "dealer/repair/pickers.h"
#include "dealer/session.h"
#include "grid_columns.h"

namespace dealer::repair {

namespace {

// The start box values: name, code, model; anything else is the line's own code box.
const QString kStartName = QStringLiteral("0"), kStartCode = QStringLiteral("1"), kStartModel = QStringLiteral("2"),
              kStartHand = QStringLiteral("3");

// Text form with fixed-width parts, as in "2024-03-05 09:07:00", so that comparing two stamps as
// strings also compares them in time. Save passes it on as the moment of saving.
QString Now() { return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"); }

}  // namespace

// Builds the whole form first and connects the signals last, so that no handler runs while a
// widget it uses is still unset. BillCode and OrderPrefix are copies taken here; the plate is
// asked of order_ anew at each price lookup.
TForm_wx_wxxm_add::TForm_wx_wxxm_add(IRepairOrder& order, QWidget* parent)
    : vcl::Form(parent), Query_wxxm(Data().Conn), order_(order) {
  setObjectName("Form_wx_wxxm_add");
  setWindowTitle("添加[维修项目]");
  BillCode = order.BillCode();
  OrderPrefix = order.OrderPrefix();
  auto* lay = new QVBoxLayout(this);
  auto* search = new QGridLayout;
  lay->addLayout(search);
  auto radio = [&](const char* name, const char* text, int col) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(name);
    search->addWidget(r, 0, col);
    return r;
  };
  auto box = [&](const char* name, int row, int col) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    search->addWidget(e, row, col);
    return e;
  };
  R_wxxmbm = radio("R_wxxmbm", "项目编码[&X]", 0);
  xmbm = box("xmbm", 0, 1);
  R_wxxmmc = radio("R_wxxmmc", "项目名称[&C]", 2);
  xmmc = box("xmmc", 0, 3);
  R_cx = radio("R_cx", "车型[&S]", 4);
  cx = box("cx", 0, 5);
  auto* hint = new QLabel("(在查询条件文本框中输入关键字或拼音简码查找  PgUp-上框  ↓-查询全部)", this);
  lay->addWidget(hint);
  AddWhereKeptHint(this, lay, Data().Conn, "select count(*) from RepairItem",
                   "还没有维修项目：请在【基础资料 › 7.维修信息 › 维修项目】中添加。");

  Panel_wxxm = new QWidget(this);
  Panel_wxxm->setObjectName("Panel_wxxm");
  auto* pv = new QVBoxLayout(Panel_wxxm);
  auto* ptop = new QHBoxLayout;
  pv->addLayout(ptop);
  Panel_scxsdj = new QLabel(Panel_wxxm);
  Panel_scxsdj->setObjectName("Panel_scxsdj");
  ptop->addWidget(Panel_scxsdj, 1);
  SB_close = vcl::NewButton(this, "SB_close", "关闭", ptop);
  DBGridEh_wxxm = vcl::NewDataGrid(this, "DBGridEh_wxxm", &Query_wxxm,
                                   {Col("wxxmbm", "项目编码"), Col("wxxmmc", "项目名称", 160),
                                    Col("bzgs", "标准工时", 80, "0.00"), Col("bzgs_dj", "单价", 80, "0.00"),
                                    Col("nbgs", "内部工时", 80, "0.00"), Col("nbgs_dj", "单价", 80, "0.00"),
                                    Col("cx", "车型")});
  // The grid moves into the panel so that showing or hiding Panel_wxxm takes the result list, its
  // price label and the grid along in one step.
  DBGridEh_wxxm->setParent(Panel_wxxm);
  SortByTitle(DBGridEh_wxxm, "RepairItem", "order by wxxmmc asc");
  pv->addWidget(DBGridEh_wxxm, 1);
  lay->addWidget(Panel_wxxm, 1);
  Panel_wxxm->hide();

  auto* line = new QGridLayout;
  lay->addLayout(line);
  vcl::LabelledGrid g(line, this, 3);
  R_xmbm = new QRadioButton("项目编码:", this);
  R_xmbm->setObjectName("R_xmbm");
  wxxmbm = new QLineEdit(this);
  wxxmbm->setObjectName("wxxmbm");
  wxxmbm->setPlaceholderText("(手工录入)");
  g.Add(R_xmbm, wxxmbm);
  wxxmmc = AddLabelledEdit(this, g, "wxxmmc", "项目名称:");
  bzgs = AddLabelledEdit(this, g, "bzgs", "标准工时:");
  bzgs_dj = AddLabelledEdit(this, g, "bzgs_dj", "工时单价:");
  bzgs_kddj = AddLabelledEdit(this, g, "bzgs_kddj", "开单单价:");
  nbgs = AddLabelledEdit(this, g, "nbgs", "内部工时:");
  nbgs_dj = AddLabelledEdit(this, g, "nbgs_dj", "内部单价:");
  splb = new QComboBox(this);
  splb->setObjectName("splb");
  splb->addItems(SettlementKinds());
  g.Add("索赔类别:", splb);
  car_kdd = new QCheckBox("是否虚开", this);
  car_kdd->setObjectName("car_kdd");
  car_zs = new QCheckBox("是否赠送", this);
  car_zs->setObjectName("car_zs");
  g.Add(car_kdd, car_zs);
  L_scxsdj = new QLabel("上次工时单价:", this);
  L_scxsdj->setObjectName("L_scxsdj");
  L_scxsdj_je = new QLabel(this);
  L_scxsdj_je->setObjectName("L_scxsdj_je");
  g.Add(L_scxsdj, L_scxsdj_je);
  L_scxsdj->hide();
  L_scxsdj_je->hide();

  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  BitBtn1 = AddBarButton(bar, "BitBtn1", "保存项目[F1]", QKeySequence(Qt::Key_F1));
  BitBtn2 = AddBarButton(bar, "BitBtn2", "保存返回[F2]", QKeySequence(Qt::Key_F2));
  BitBtn3 = AddBarButton(bar, "BitBtn3", "新增项目[F3]", QKeySequence(Qt::Key_F3));
  bar->addStretch();
  Keys().AddGrid(DBGridEh_wxxm);
  resize(900, 560);

  // Each box searches by its own text alone as the user types; what stands in the other two boxes
  // does not narrow the result.
  connect(xmbm, &QLineEdit::textChanged, this, [this] { Search(ItemBox::Code); });
  connect(xmmc, &QLineEdit::textChanged, this, [this] { Search(ItemBox::Name); });
  connect(cx, &QLineEdit::textChanged, this, [this] { Search(ItemBox::Model); });
  // Uses clicked, which setChecked does not emit, so ticking a button in FormShow does not store
  // the start box again.
  for (QRadioButton* r : {R_wxxmbm, R_wxxmmc, R_cx, R_xmbm})
    connect(r, &QRadioButton::clicked, this, [this, r] { ChooseStartBox(r); });
  // The price in bzgs_kddj follows bzgs_dj on every change. Typing 80 in bzgs_dj puts 80 in both;
  // a bzgs_kddj then changed to 100 becomes 90 as soon as bzgs_dj is set to 90. A differing price
  // must therefore be entered last.
  connect(bzgs_dj, &QLineEdit::textChanged, this, [this](const QString& t) { bzgs_kddj->setText(t); });
  // Ticking sets the three prices to 0 once. Taking the tick away does not bring the former prices
  // back, and the boxes stay open for typing, so Save reads whatever they hold by then.
  connect(car_zs, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) return;
    for (QLineEdit* e : {bzgs_dj, bzgs_kddj, nbgs_dj}) e->setText("0");
  });
  connect(SB_close, &QPushButton::clicked, Panel_wxxm, &QWidget::hide);
  connect(DBGridEh_wxxm, &QAbstractItemView::doubleClicked, this, [this] { Pick(); });
  connect(DBGridEh_wxxm->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TForm_wx_wxxm_add::ShowRowPrice);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Save(); });
  connect(BitBtn2, &QPushButton::clicked, this, &TForm_wx_wxxm_add::SaveAndReturn);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm_wx_wxxm_add::PickFromBaseData);
}

// Query_wxxm is a member and is destroyed before the base class deletes the child widgets. The
// grid has to let go of it first, or it would outlive the query it points to.
TForm_wx_wxxm_add::~TForm_wx_wxxm_add() { DBGridEh_wxxm->SetQuery(nullptr); }

// An unknown or empty stored value falls through to R_xmbm, the line's own code box; FocusStartBox
// makes the same choice for the focus, so the two must be kept in step.
void TForm_wx_wxxm_add::FormShow() {
  const QString jd = Params().cs_wxxm_jd;
  (jd == kStartName ? R_wxxmmc : jd == kStartCode ? R_wxxmbm : jd == kStartModel ? R_cx : R_xmbm)->setChecked(true);
  FocusStartBox();
}

void TForm_wx_wxxm_add::FocusStartBox() {
  const QString jd = Params().cs_wxxm_jd;
  (jd == kStartName ? xmmc : jd == kStartCode ? xmbm : jd == kStartModel ? cx : wxxmbm)->setFocus();
}

// Passes the choice on under "wxxm_jd" and updates the parameters in memory. The update must come
// before FocusStartBox, which reads the parameters and not the radio buttons. For R_xmbm the focus
// stays where it is.
void TForm_wx_wxxm_add::ChooseStartBox(QRadioButton* r) {
  const QString value = r == R_wxxmmc ? kStartName : r == R_wxxmbm ? kStartCode : r == R_cx ? kStartModel : kStartHand;
  SetStartBox(Data().Conn, "wxxm_jd", value);
  MutableParams().cs_wxxm_jd = value;
  if (r != R_xmbm) FocusStartBox();
}

// Runs one search and shows the panel just when it finds rows. With all set, the text is ignored
// and an empty one is searched instead; without it, an empty box hides the panel and leaves the
// last result in the query. The focus is not moved, so typing can go on while the list changes.
void TForm_wx_wxxm_add::Search(ItemBox box, bool all) {
  const QString text = box == ItemBox::Code ? xmbm->text() : box == ItemBox::Name ? xmmc->text() : cx->text();
  if (text.isEmpty() && !all) {
    Panel_wxxm->hide();
    return;
  }
  const ItemPickSql s = ItemPickSearch(box, all ? QString() : text);
  Query_wxxm.SetSQL(s.sql).Bind(s.params).Open();
  Panel_wxxm->setVisible(!Query_wxxm.IsEmpty());
  // Starts on the first row, so that Pick has a definite row even if the user never moves in the
  // grid.
  if (!Query_wxxm.IsEmpty()) DBGridEh_wxxm->SetCurrentSourceRow(0);
  // Called directly because the grid need not report a change of row after a new search, and
  // because an empty result must clear the label.
  ShowRowPrice();
}

void TForm_wx_wxxm_add::ShowRowPrice() {
  Panel_scxsdj->clear();
  if (!Query_wxxm.Active() || Query_wxxm.IsEmpty()) return;
  // The empty check above has to come first: with no rows the upper bound would be -1, below the
  // lower one, which std::clamp does not allow. A current row of -1 becomes 0.
  const int row = std::clamp(DBGridEh_wxxm->CurrentSourceRow(), 0, Query_wxxm.RecordCount() - 1);
  const qlonglong id = Query_wxxm.Value(row, Query_wxxm.FieldIndex("id")).toLongLong();
  if (const auto price = LastLabourPrice(Data().Conn, id, order_.Plate()))
    Panel_scxsdj->setText("上次工时单价：￥" + price->ToString(2));
}

// Returns false when there is nothing to pick. PickFrom reads fields of the current record, so the
// query is first moved to the row marked in the grid.
bool TForm_wx_wxxm_add::Pick() {
  if (!Query_wxxm.Active() || Query_wxxm.IsEmpty()) return false;
  Query_wxxm.MoveTo(std::clamp(DBGridEh_wxxm->CurrentSourceRow(), 0, Query_wxxm.RecordCount() - 1));
  PickFrom(Query_wxxm);
  return true;
}

// Shared by the search list and the base data dialog; the query passed in must already stand on
// the chosen row. ItemId ties the line to the base item, and later edits in the boxes do not reset
// it.
void TForm_wx_wxxm_add::PickFrom(const vcl::Query& item) {
  ItemId = item.FieldByName("id").AsString().toLongLong();
  auto number = [&](const char* f) { return Decimal::FromField(item.FieldByName(f)).ToString(2); };
  wxxmbm->setText(item.FieldByName("wxxmbm").AsString());
  wxxmmc->setText(item.FieldByName("wxxmmc").AsString());
  bzgs->setText(number("bzgs"));
  bzgs_dj->setText(number("bzgs_dj"));  // and so 开单单价
  nbgs->setText(number("nbgs"));
  nbgs_dj->setText(number("nbgs_dj"));
  Panel_wxxm->hide();
  {
    // Without the blockers each clear would start Search through textChanged. The text in cx is
    // kept for the next search.
    const QSignalBlocker b1(xmbm), b2(xmmc);
    xmbm->clear();
    xmmc->clear();
  }
  bzgs->setFocus();
  const auto price = LastLabourPrice(Data().Conn, *ItemId, order_.Plate());
  // No earlier price means both labels are hidden and the amount emptied, so that the price of an
  // item picked before cannot linger.
  L_scxsdj->setVisible(price.has_value());
  L_scxsdj_je->setVisible(price.has_value());
  L_scxsdj_je->setText(price ? "￥" + price->ToString(2) : QString());
}

// The callback is set before the dialog runs and fills this form through PickFrom. Both the dialog
// and its callback end with this function.
void TForm_wx_wxxm_add::PickFromBaseData() {
  TForm_sjwh_jbxx_wx f(this);
  f.EnterPickMode();
  f.ItemPicked = [this](const vcl::Query& item) { PickFrom(item); };
  f.FormShow();
  RunBaseDataDialog(f);
}

// Checks all input before anything is written: the name first, then the five numbers in order,
// stopping at the first bad one with the focus in its box. Returns true just when the line was
// saved, and then the form is ready for the next one.
bool TForm_wx_wxxm_add::Save() {
  if (wxxmmc->text().isEmpty()) {
    vcl::ShowInfo("【项目名称】不能为空！", this);
    xmmc->setFocus();
    return false;
  }
  LabourLine line;
  // Ties each box to its label for the message and to the member of line that takes the number, so
  // a further number needs one more entry here.
  struct Box {
    QLineEdit* edit;
    const char* label;
    Decimal* value;
  };
  for (const Box& b : {Box{bzgs, "标准工时", &line.bzgs}, Box{bzgs_dj, "工时单价", &line.bzgs_dj},
                       Box{bzgs_kddj, "开单单价", &line.bzgs_kddj}, Box{nbgs, "内部工时", &line.nbgs},
                       Box{nbgs_dj, "内部单价", &line.nbgs_dj}}) {
    // Commas are dropped before the number is read, so "1,200.50" is read as 1200.50.
    const auto n = BoxNumber(b.edit->text().remove(','));
    if (!n) {
      vcl::ShowInfo(QStringLiteral("【%1】必须是数字！").arg(QString::fromUtf8(b.label)), this);
      b.edit->setFocus();
      return false;
    }
    *b.value = *n;
  }
  // Set by PickFrom and empty for a line typed by hand.
  line.itemId = ItemId;
  line.wxxmbm = wxxmbm->text();
  line.wxxmmc = wxxmmc->text();
  line.splb = splb->currentText();
  line.kdd = car_kdd->isChecked();
  line.zs = car_zs->isChecked();
  if (!SaveLabourLine(Data().Conn, order_, line, Login().CurUserName, Now())) {
    vcl::ShowInfo("该单据已在其他工作站结算或作废，本次维修项目未保存，请重新打开该单据！", this);
    // The boxes keep their contents on this path, so nothing typed is lost when the save is
    // refused.
    order_.wxxm_fresh();  // the lines as they are now
    bzgs_kddj->setFocus();
    return false;
  }
  order_.wxxm_fresh();
  // The next line starts afresh: one typed by hand carries no item picked before.
  ItemId.reset();
  {
    // Clearing the three search boxes must not start Search three times. As the signals are
    // blocked, Search cannot hide the panel either, which is why it is hidden separately below.
    const QSignalBlocker b1(xmbm), b2(xmmc), b3(cx);
    ClearFormInputs(this);
  }
  splb->setCurrentIndex(0);
  L_scxsdj->hide();
  L_scxsdj_je->hide();
  Panel_wxxm->hide();
  order_.DisableStartButtons();
  FocusStartBox();
  return true;
}

void TForm_wx_wxxm_add::SaveAndReturn() {
  Save();
  accept();
}

// Returning true ends the handling of a key here; whatever is not dealt with goes on to the base
// class.
bool TForm_wx_wxxm_add::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (receiver == DBGridEh_wxxm) {
    if (enter) {
      Pick();
      return true;
    }
    if (forms::IsCtrlDelete(event)) return true;
  }
  // Down enters the result list if it is open. Otherwise it lists all items and puts the focus in
  // xmmc, so that a second Down then enters the list.
  if (key == Qt::Key_Down && (receiver == xmbm || receiver == xmmc || receiver == cx)) {
    if (Panel_wxxm->isVisible()) {
      DBGridEh_wxxm->setFocus();
    } else {
      Search(ItemBox::Name, true);
      xmmc->setFocus();
    }
    return true;
  }
  // Goes to the name box if that is the start box, and to the code box for each other setting,
  // model and manual entry included.
  if (key == Qt::Key_PageUp) {
    (Params().cs_wxxm_jd != kStartName ? xmbm : xmmc)->setFocus();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    bzgs->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

}  // namespace dealer::repair
