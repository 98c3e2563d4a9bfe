// "添加[维修材料]": the repair material picker of the repair order form.
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/forms/kit.h"
#include "dealer/list_tools.h"
#include "dealer/controls.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/main_window.h"
#include "dealer/params.h"
#include "dealer/password.h"
#include "dealer/repair/base_data.h"
#include "dealer/repair/pickers.h"
#include "dealer/session.h"
#include "grid_columns.h"

namespace dealer::repair {

namespace {

// Looks up stock parts while the user types, lets one be picked from the result grid and writes it
// to the open repair order as a material line. A change in a search box goes to Search, which
// fills Query_wxll through StockPickSearch. Pick copies the current row into the line's boxes and
// keeps its stock id in picked_; Save builds a MaterialLine from those boxes and hands it to
// SaveMaterialLine. Save needs a pick first, and ClearLine drops that pick once a line is saved.
// KeyPreview drives the same steps from the keyboard, and the start-box setting decides where the
// focus returns.
const QStringList kCostColumns = {"jhdj", "ycdj", "pfdj", "dbdj", "wbdj"};

// Start box values: name, code; anything else the barcode box.
const QString kStartName = QStringLiteral("0"), kStartCode = QStringLiteral("1"), kStartBarcode = QStringLiteral("2");

}  // namespace

TForm_wx_wxll_add::TForm_wx_wxll_add(IRepairOrder& order, QWidget* parent)
    : vcl::Form(parent), Query_wxll(Data().Conn), order_(order) {
  setObjectName("Form_wx_wxll_add");
  setWindowTitle("添加[维修材料]");
  // Read once, when the form is built. Save does not use these copies: it passes order_, and
  // SaveMaterialLine asks that for the code and prefix again.
  BillCode = order.BillCode();
  OrderPrefix = order.OrderPrefix();
  auto* lay = new QVBoxLayout(this);
  auto* search = new QGridLayout;
  lay->addLayout(search);
  auto radio = [&](const char* name, const char* text, int row, int col) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(name);
    search->addWidget(r, row, col);
    return r;
  };
  auto edit = [&](const char* name, int row, int col) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    search->addWidget(e, row, col);
    return e;
  };
  auto combo = [&](const char* name, bool editable = true) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(editable);
    return c;
  };
  R_pjbm = radio("R_pjbm", "配件编码[&X]", 0, 0);
  pjbm_cx = edit("pjbm_cx", 0, 1);
  R_pjmc = radio("R_pjmc", "配件名称[&C]", 0, 2);
  pjmc_cx = edit("pjmc_cx", 0, 3);
  R_pjbm_tm = radio("R_pjbm_tm", "配件编码[&T]", 0, 4);
  pjbm_tm = edit("pjbm_tm", 0, 5);
  pjbm_tm->setPlaceholderText("(←条码扫描)");
  search->addWidget(new QLabel("车型", this), 1, 0);
  cx_search = combo("cx_search");
  search->addWidget(cx_search, 1, 1);
  search->addWidget(new QLabel("仓库", this), 1, 2);
  ck = combo("ck");
  search->addWidget(ck, 1, 3);
  // The two stock radios need a parent of their own: Qt makes radio buttons with the same parent
  // exclusive, so on the form itself they would switch off the three start-box radios.
  auto* stockGroup = new QWidget(this);
  auto* sg = new QHBoxLayout(stockGroup);
  sg->setContentsMargins(0, 0, 0, 0);
  R_1 = new QRadioButton("库存大于0", stockGroup);
  R_1->setObjectName("R_1");
  R_2 = new QRadioButton("全部库存", stockGroup);
  R_2->setObjectName("R_2");
  R_2->setChecked(true);
  sg->addWidget(R_1);
  sg->addWidget(R_2);
  search->addWidget(stockGroup, 1, 4, 1, 2);
  lay->addWidget(new QLabel("(在查询条件文本框中输入关键字或拼音简码查找  PgUp/F5-上框  ↓-查询全部  查询库存领取材料)", this));

  Panel_wxll = new QWidget(this);
  Panel_wxll->setObjectName("Panel_wxll");
  auto* pv = new QVBoxLayout(Panel_wxll);
  auto* ptop = new QHBoxLayout;
  pv->addLayout(ptop);
  Panel_scxsdj = new QLabel(Panel_wxll);
  Panel_scxsdj->setObjectName("Panel_scxsdj");
  ptop->addWidget(Panel_scxsdj, 1);
  SB_close = vcl::NewButton(this, "SB_close", "关闭", ptop);
  // The columns given false here are those of kCostColumns, which ToggleCost shows and hides. A
  // cost column added here has to be added to that list as well.
  DBGridEh_wxll = vcl::NewDataGrid(
      this, "DBGridEh_wxll", &Query_wxll,
      {Col("pjbm", "配件编码", 100), Col("pjmc", "配件名称", 140), Col("cx", "车型"), Col("cd", "产地"),
       Col("dw", "单位", 50), Col("rksl", "数量", 60), Col("lsdj", "销售单价", 80, "0.00"),
       Col("jhdj", "进货单价", 80, "0.00", false), Col("ycdj", "原厂单价", 80, "0.00", false),
       Col("pfdj", "批发单价", 80, "0.00", false), Col("dbdj", "调拨单价", 80, "0.00", false),
       Col("wbdj", "外币单价", 80, "0.00", false), Col("ck", "仓库"), Col("hw", "货位"), Col("tycx", "通用车型"),
       Col("pjfl", "配件分类"), Col("ycbm", "原厂编码"), Col("hhm", "互换码")});
  DBGridEh_wxll->setParent(Panel_wxll);
  SortByTitle(DBGridEh_wxll, "Stock", "order by pjmc asc");
  pv->addWidget(DBGridEh_wxll, 1);
  lay->addWidget(Panel_wxll, 1);
  Panel_wxll->hide();

  auto* lineGrid = new QGridLayout;
  lay->addLayout(lineGrid);
  vcl::LabelledGrid g(lineGrid, this, 4);
  pjbm = AddLabelledEdit(this, g, "pjbm", "配件编码(打印):");
  pjmc = AddLabelledEdit(this, g, "pjmc", "配件名称(打印):");
  cx = combo("cx");
  g.Add("车型(打印):", cx);
  cd = combo("cd");
  g.Add("产地(打印):", cd);
  pjbm_old = AddLabelledEdit(this, g, "pjbm_old", "配件编码:");
  pjmc_old = AddLabelledEdit(this, g, "pjmc_old", "配件名称:");
  cx_old = AddLabelledEdit(this, g, "cx_old", "车型:");
  cd_old = AddLabelledEdit(this, g, "cd_old", "产地:");
  // The printed code and name stay locked until Pick unlocks them for a chosen part; the boxes
  // ending in _old keep showing the stock row's own values.
  for (QLineEdit* e : {pjbm, pjmc, pjbm_old, pjmc_old, cx_old, cd_old}) e->setReadOnly(true);
  xssl = AddLabelledEdit(this, g, "xssl", "销售数量:");
  xssl->setPlaceholderText("(退料输入负数)");
  xsdj = AddLabelledEdit(this, g, "xsdj", "销售单价:");
  kddj = AddLabelledEdit(this, g, "kddj", "开单单价:");
  splb = combo("splb", false);
  splb->addItems(SettlementKinds());
  g.Add("索赔类别:", splb);
  lly = combo("lly");
  g.Add("领料人:", lly);
  llrq = new QDateEdit(QDate::currentDate(), this);
  llrq->setObjectName("llrq");
  llrq->setDisplayFormat("yyyy-MM-dd");
  g.Add("领料日期:", llrq);
  car_kdd = new QCheckBox("是否虚开", this);
  car_kdd->setObjectName("car_kdd");
  car_kdd->setToolTip("(虚开不增减库存)");
  car_zs = new QCheckBox("是否赠送", this);
  car_zs->setObjectName("car_zs");
  g.Add(car_kdd, car_zs);
  car_bdy = new QCheckBox("不打印", this);
  car_bdy->setObjectName("car_bdy");
  car_bdy->setToolTip("(开单单价为0的配件,可以设置在结算单中不打印)");
  L_scxsdj = new QLabel("上次销售单价:", this);
  L_scxsdj->setObjectName("L_scxsdj");
  L_scxsdj_je = new QLabel(this);
  L_scxsdj_je->setObjectName("L_scxsdj_je");
  g.Add(car_bdy, L_scxsdj);
  g.Add(new QWidget(this), L_scxsdj_je);
  L_scxsdj->hide();
  L_scxsdj_je->hide();

  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  BitBtn1 = AddBarButton(bar, "BitBtn1", "保存材料[F1]", QKeySequence(Qt::Key_F1));
  BitBtn2 = AddBarButton(bar, "BitBtn2", "保存返回[F2]", QKeySequence(Qt::Key_F2));
  BitBtn3 = AddBarButton(bar, "BitBtn3", "急件[F3]", QKeySequence(Qt::Key_F3));
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置[F12]", QKeySequence(Qt::Key_F12));
  bar->addStretch();
  Keys().AddGrid(DBGridEh_wxll);
  resize(1100, 640);

  // These boxes search at each change of text. The barcode box is left out on purpose of its
  // handling: its search waits for Enter in KeyPreview.
  connect(pjbm_cx, &QLineEdit::textChanged, this, [this] { Search(StockBox::Code); });
  connect(pjmc_cx, &QLineEdit::textChanged, this, [this] { Search(StockBox::Name); });
  connect(cx_search, &QComboBox::editTextChanged, this, [this] { Search(StockBox::Model); });
  connect(ck, &QComboBox::editTextChanged, this, [this] { Search(StockBox::Warehouse); });
  for (QRadioButton* r : {R_pjbm, R_pjmc, R_pjbm_tm})
    connect(r, &QRadioButton::clicked, this, [this, r] { ChooseStartBox(r); });
  // The billing price follows the sales price, not the reverse: typing 80 in xsdj puts 80 in kddj,
  // and changing kddj to 95 afterwards leaves xsdj at 80. Code that sets both must therefore set
  // kddj last.
  connect(xsdj, &QLineEdit::textChanged, this, [this](const QString& t) { kddj->setText(t); });
  auto gift = [this] {
    if (!car_zs->isChecked()) return;
    // Both are set because a box that already holds "0" sends no textChanged, so a differing kddj
    // would otherwise stay as it was.
    xsdj->setText("0");
    kddj->setText("0");
  };
  // clicked comes from the user's action and not from setChecked, so ticks changed by code do not
  // run these handlers.
  connect(car_zs, &QCheckBox::clicked, this, gift);
  connect(car_bdy, &QCheckBox::clicked, this, gift);
  connect(car_kdd, &QCheckBox::clicked, this, [this](bool on) {
    if (on) {
      // The billing price is kept before xsdj is zeroed, since that zero is copied into kddj. With
      // sales 100 and billing 120, xsdj becomes 0, kddj briefly 0 and then 120 again.
      keptBill_ = kddj->text();
      keptSales_ = xsdj->text();
      xsdj->setText("0");
      kddj->setText(keptBill_);
    } else {
      kddj->setText(keptBill_);
      xsdj->setText(keptSales_);
    }
  });
  connect(SB_close, &QPushButton::clicked, Panel_wxll, &QWidget::hide);
  connect(DBGridEh_wxll, &QAbstractItemView::doubleClicked, this, [this] { Pick(); });
  // This is tied to the selection model the grid has now. Qt's setModel installs a new one, so
  // giving the grid another model later would leave the price display unconnected.
  connect(DBGridEh_wxll->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TForm_wx_wxll_add::ShowRowPrice);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Save(); });
  connect(BitBtn2, &QPushButton::clicked, this, &TForm_wx_wxll_add::SaveAndReturn);
  connect(Btn_xssz, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_wx_wxll_add$DBGridEh_wxll", .owner = this});
  });
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  // The urgent-parts form of the sales module, in its repair mode.
  DisableUntilBuilt(BitBtn3, "TForm_xs_xsd_jj");
  connect(BitBtn3, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_xs_xsd_jj", .callerTag = "wx_jj", .owner = this});
  });
}

// Query_wxll is a member and is destroyed before the base class deletes the child widgets, so the
// grid must let go of it here or it would outlive its query.
TForm_wx_wxll_add::~TForm_wx_wxll_add() { DBGridEh_wxll->SetQuery(nullptr); }

void TForm_wx_wxll_add::FormShow() {
  CostShown = "0";
  FillRepairStaffCombo(lly);
  FillDictComboByName(ck, "仓库", "0");
  FillDictComboByName(cx_search, "车型", "0");
  FillDictComboByName(cx, "车型", "0");
  FillDictComboByName(cd, "产地", "0");
  for (QComboBox* c : {lly, ck, cx_search, cx, cd}) {
    // Blocked because a text change in cx_search or ck would start a search while the form is
    // still being set up.
    const QSignalBlocker b(c);
    c->setCurrentIndex(-1);
    c->setEditText({});
  }
  llrq->setDate(QDate::currentDate());
  DBGridEh_wxll->RestoreLayout(vcl::GridLayoutFile(), "TForm_wx_wxll_add$DBGridEh_wxll");
  // "0" selects the name box, "1" the code box, and any other value, an empty one included, the
  // barcode box. setChecked sends no clicked, so showing the form does not write the setting back.
  const QString jd = Params().cs_wxll_jd;
  (jd == kStartName ? R_pjmc : jd == kStartCode ? R_pjbm : R_pjbm_tm)->setChecked(true);
  FocusStartBox();
}

void TForm_wx_wxll_add::FocusStartBox() {
  const QString jd = Params().cs_wxll_jd;
  (jd == kStartName ? pjmc_cx : jd == kStartCode ? pjbm_cx : pjbm_tm)->setFocus();
}

// Stores the choice through SetStartBox and in the parameters held in memory. FocusStartBox reads
// the latter, so they must be updated before it is called.
void TForm_wx_wxll_add::ChooseStartBox(QRadioButton* r) {
  const QString value = r == R_pjmc ? kStartName : r == R_pjbm ? kStartCode : kStartBarcode;
  SetStartBox(Data().Conn, "wxll_jd", value);
  MutableParams().cs_wxll_jd = value;
  FocusStartBox();
}

// Passes the contents of all the boxes, while `box` names the one that started the search;
// StockPickSearch decides which of the others narrow the result. A name search, for instance, also
// uses the code, model and warehouse, but a model search does not.
void TForm_wx_wxll_add::Search(StockBox box) {
  StockPickFilter f;
  f.code = pjbm_cx->text();
  f.name = pjmc_cx->text();
  f.model = cx_search->currentText();
  f.warehouse = ck->currentText();
  f.barcode = pjbm_tm->text();
  f.inStockOnly = R_1->isChecked();
  f.nameMatch = Params().cs_qt_mccx;
  // Only the starting box is tested for being empty. StockBox::All has no box, so it gets a fixed
  // non-empty text that lets it pass the test below.
  const QString text = box == StockBox::Code      ? f.code
                       : box == StockBox::Name    ? f.name
                       : box == StockBox::Model   ? f.model
                       : box == StockBox::Barcode ? f.barcode
                       : box == StockBox::Warehouse ? f.warehouse
                                                    : QStringLiteral("all");
  if (text.isEmpty()) {
    Panel_wxll->hide();
    return;
  }
  const StockPickSql s = StockPickSearch(box, f);
  Query_wxll.SetSQL(s.sql).Bind(s.params).Open();
  Panel_wxll->setVisible(!Query_wxll.IsEmpty());
  if (!Query_wxll.IsEmpty()) DBGridEh_wxll->SetCurrentSourceRow(0);
  // Called here as well as on a row change, so that an empty result also clears the price of the
  // previous one.
  ShowRowPrice();
}

void TForm_wx_wxll_add::ShowRowPrice() {
  Panel_scxsdj->clear();
  if (!Query_wxll.Active() || Query_wxll.IsEmpty()) return;
  // std::clamp needs its upper bound not below the lower, which the test for an empty result
  // guarantees. With 5 rows, a current row of -1 gives 0 and one of 9 gives 4.
  const int row = std::clamp(DBGridEh_wxll->CurrentSourceRow(), 0, Query_wxll.RecordCount() - 1);
  const qlonglong id = Query_wxll.Value(row, Query_wxll.FieldIndex("id")).toLongLong();
  if (const auto price = LastMaterialPrice(Data().Conn, id, order_.Plate()))
    Panel_scxsdj->setText("上次销售单价：￥" + price->ToString(2));
}

// Returns false, changing nothing, when there is no row to take. Unlike ShowRowPrice it moves the
// query's cursor, because FieldByName reads from the current record.
bool TForm_wx_wxll_add::Pick() {
  if (!Query_wxll.Active() || Query_wxll.IsEmpty()) return false;
  Query_wxll.MoveTo(std::clamp(DBGridEh_wxll->CurrentSourceRow(), 0, Query_wxll.RecordCount() - 1));
  auto field = [&](const char* f) { return Query_wxll.FieldByName(f).AsString(); };
  // The id is kept apart from the query, so later searches can replace the result without changing
  // which part the line is for.
  picked_ = field("id").toLongLong();
  pjbm_old->setText(field("pjbm"));
  pjmc_old->setText(field("pjmc"));
  cx_old->setText(field("cx"));
  cd_old->setText(field("cd"));
  pjbm->setText(field("pjbm"));
  pjmc->setText(field("pjmc"));
  cx->setEditText(field("cx"));
  cd->setEditText(field("cd"));
  pjbm->setReadOnly(false);
  pjmc->setReadOnly(false);
  xssl->setText("1");
  xsdj->setText(Decimal::FromField(Query_wxll.FieldByName("lsdj")).ToString(2));  // and so 开单单价
  Panel_wxll->hide();
  {
    // Emptying these boxes would otherwise call Search again through their textChanged.
    const QSignalBlocker b1(pjbm_cx), b2(pjmc_cx);
    pjbm_cx->clear();
    pjmc_cx->clear();
  }
  xssl->setFocus();
  const auto price = LastMaterialPrice(Data().Conn, *picked_, order_.Plate());
  L_scxsdj->setVisible(price.has_value());
  L_scxsdj_je->setVisible(price.has_value());
  L_scxsdj_je->setText(price ? "￥" + price->ToString(2) : QString());
  return true;
}

// Returns true only when the line was written. On a refusal the boxes and the pick are kept, so
// the user can correct the line and save again.
bool TForm_wx_wxll_add::Save() {
  MaterialLine line;
  // Without a pick the id is 0, which SaveMaterialLine answers with NoPart.
  line.stockId = picked_.value_or(0);
  line.pjbm_dy = pjbm->text();
  line.pjmc_dy = pjmc->text();
  line.cx_dy = cx->currentText();
  line.cd_dy = cd->currentText();
  line.splb = splb->currentText();
  line.lly = lly->currentText();
  line.llrq = llrq->date().toString("yyyy-MM-dd");
  line.kdd = car_kdd->isChecked();
  line.zs = car_zs->isChecked();
  line.bdy = car_bdy->isChecked();
  // With no printed name the numbers are not checked: SaveMaterialLine returns NoPart before it
  // reads them, and that message is the one the user needs first.
  if (!line.pjmc_dy.isEmpty()) {
    struct Box {
      QLineEdit* edit;
      const char* label;
      Decimal* value;
    };
    for (const Box& b : {Box{xssl, "销售数量", &line.xssl}, Box{xsdj, "销售单价", &line.xsdj},
                         Box{kddj, "开单单价", &line.kddj}}) {
      // Commas are dropped first, so "1,200" is read as 1200. The first box that fails stops the
      // save and takes the focus.
      const auto n = BoxNumber(b.edit->text().remove(','));
      if (!n) {
        vcl::ShowInfo(QStringLiteral("【%1】必须是数字！").arg(QString::fromUtf8(b.label)), this);
        b.edit->setFocus();
        return false;
      }
      *b.value = *n;
    }
  }
  // With cs_wxd_shck at "1" the line is written but SaveMaterialLine leaves the stock quantity
  // alone.
  const MaterialSave outcome = SaveMaterialLine(Data().Conn, order_, line, Params().cs_wxd_shck == "1",
                                                Login().CurUserName,
                                                QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
  if (outcome != MaterialSave::Saved) {
    vcl::ShowInfo(MaterialSaveMessage(outcome), this);
    if (outcome == MaterialSave::OrderClosed) order_.wxll_fresh();  // the lines as they are now
    (outcome == MaterialSave::NoPart ? static_cast<QWidget*>(pjmc_cx) : kddj)->setFocus();
    return false;
  }
  // The focus is set last, after the boxes are cleared, so that the next part can be entered
  // straight away.
  order_.wxll_fresh();
  ClearLine();
  order_.DisableStartButtons();
  FocusStartBox();
  return true;
}

void TForm_wx_wxll_add::ClearLine() {
  {
    // Blocked so that changes ClearFormInputs makes to the search boxes start no query.
    const QSignalBlocker b1(pjbm_cx), b2(pjmc_cx), b3(pjbm_tm), b4(cx_search), b5(ck);
    ClearFormInputs(this);
  }
  // The next line starts from a new pick.
  picked_.reset();
  // Index 0 is the first of SettlementKinds, the category SaveMaterialLine also falls back to.
  splb->setCurrentIndex(0);
  pjbm->setReadOnly(true);
  pjmc->setReadOnly(true);
  L_scxsdj->hide();
  L_scxsdj_je->hide();
  Panel_wxll->hide();
}

void TForm_wx_wxll_add::SaveAndReturn() {
  Save();
  accept();
}

// Hiding the cost columns needs no password; showing them asks for one each time unless cs_cbjbs
// is "0". A cancelled or wrong password leaves CostShown and the columns unchanged.
void TForm_wx_wxll_add::ToggleCost() {
  auto show = [this](bool on) {
    for (const QString& c : kCostColumns)
      if (int i = DBGridEh_wxll->FindColumn(c); i >= 0) DBGridEh_wxll->setColumnHidden(i, !on);
  };
  if (CostShown == "1") {
    show(false);
    CostShown = "0";
    return;
  }
  if (Params().cs_cbjbs != "0") {
    QString typed;
    if (!AskPassword("密码验证", "请输入查看成本价密码：", typed)) return;
    if (!VerifyPassword(Params().cs_cbjmm, typed)) return;  // the setting holds a hash (or older clear text)
  }
  show(true);
  CostShown = "1";
}

// Returning true means the key is used up here. What is not handled goes on to the base form.
bool TForm_wx_wxll_add::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (receiver == DBGridEh_wxll) {
    if (enter) {
      Pick();
      return true;
    }
    if (key == Qt::Key_Space) {
      ToggleCost();
      return true;
    }
    if (forms::IsCtrlDelete(event)) return true;
  }
  // A single match is picked at once, so a scan ended by Enter fills the line without touching the
  // grid. With several matches the list stays open for the user to choose.
  if (receiver == pjbm_tm && enter) {
    Search(StockBox::Barcode);
    if (Query_wxll.Active() && Query_wxll.RecordCount() == 1) Pick();
    else pjbm_tm->setFocus();
    return true;
  }
  // With the list open, Down moves into it. With it closed, Down in the code or name box lists the
  // whole stock, while in the barcode box it does nothing.
  if (key == Qt::Key_Down && (receiver == pjbm_cx || receiver == pjmc_cx || receiver == pjbm_tm)) {
    if (Panel_wxll->isVisible()) {
      DBGridEh_wxll->setFocus();
    } else if (receiver != pjbm_tm) {
      Search(StockBox::All);
      pjmc_cx->setFocus();
    }
    return true;
  }
  // These keys are not tied to a receiver, so in the grid too they move the focus instead of
  // paging through the list.
  if (key == Qt::Key_PageUp || key == Qt::Key_F5) {
    FocusStartBox();
    return true;
  }
  if (key == Qt::Key_PageDown) {
    xssl->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, event);
}

}  // namespace dealer::repair
