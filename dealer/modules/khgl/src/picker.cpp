/*
 * Lets the user search the customer or supplier file and hands the chosen row to the form that
 * opened the search. Two static tables map a caller tag to the opener's form variable and to the
 * controls that take each column. One dialog class serves both kinds: typing in a criteria box
 * runs the query again, and choosing a row moves the query's cursor there, passes it to
 * DeliverPick and closes the dialog. CallerTag has to be set before a row is chosen, since it
 * alone tells DeliverPick which opener to write to.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/forms.h"
#include "dealer/rights.h"

namespace dealer::khgl {

using namespace forms;

namespace {

// One entry per place a pick can go, not per form, so a form may appear twice: XS_LSCX_1 fills
// khmc and XS_LSCX_2 fills khmc_mx, both on Form_xs_xsd_lscx.
struct Target {
  const char* tag;
  const char* form;  // global form variable of the opener
  // The control comes first and the column second. In WX_CLDA_ADD_1 the pair sh, gssh writes
  // column gssh into control sh; swapped, it would look for a control named gssh.
  std::vector<std::pair<const char*, const char*>> fields;  // opener control := column
};

// Built once, on the first call, and returned by reference. Tags are compared exactly, case
// included, so the lower-case yybb tags must be passed as they are spelled here.
const std::vector<Target>& CustomerTargets() {
  static const std::vector<Target> t = {
      {"XS_XSD_1", "Form_xs_xsd", {{"khmc", "khmc"}, {"lxdh", "lxdh"}}},
      {"XS_XSD_XGJD_1", "Form_xs_xsd_xgjd", {{"khmc", "khmc"}}},
      {"XS_XSD_XGJD_BJZR", "Form_xs_xsd_xgjd_bjzr", {{"khmc", "khmc"}}},
      {"XS_LSCX_1", "Form_xs_xsd_lscx", {{"khmc", "khmc"}}},
      {"XS_LSCX_2", "Form_xs_xsd_lscx", {{"khmc_mx", "khmc"}}},
      {"XS_LSCX_LOG_1", "Form_xs_xsd_lscx_log", {{"khmc", "khmc"}}},
      {"XS_LSCX_ZH_1", "Form_xs_xsd_lscx_zh", {{"khmc", "khmc"}}},
      {"XS_LSCX_ZH_2", "Form_xs_xsd_lscx_zh", {{"khmc_mx", "khmc"}}},
      {"TJBB_CKTJ_1", "Form_tjbb_cktj", {{"khmc", "khmc"}}},
      {"TJBB_CKTJ_2", "Form_tjbb_cktj", {{"khmc_mx", "khmc"}}},
      {"CWGL_CKYSK_1", "Form_cwgl_ckysk", {{"khmc", "khmc"}}},
      {"CWGL_CKYSK_HZ_1", "Form_cwgl_ckysk_hz", {{"khmc", "khmc"}}},
      {"CWGL_YSKLS_1", "Form_cwgl_yskls", {{"khmc", "khmc"}}},
      {"YSK_OLD_1", "Form_ysk_old", {{"khmc", "khmc"}}},
      {"YSK_OLD_LRXG_1", "Form_ysk_old_lrxg", {{"khmc", "khmc"}}},
      {"CWGL_WX_CKYSK_1", "Form_cwgl_wx_ysk", {{"khmc", "khmc"}}},
      {"CWGL_WX_YSK_HZ_1", "Form_cwgl_wx_ysk_hz", {{"khmc", "khmc"}}},
      {"CWGL_WX_YSK_LS_1", "Form_cwgl_wx_ysk_ls", {{"khmc", "khmc"}}},
      {"WXYSK_OLD_1", "Form_wxysk_old", {{"khmc", "khmc"}}},
      {"WXYSK_OLD_LRXG_1", "Form_wxysk_old_lrxg", {{"khmc", "khmc"}}},
      {"WX_CLDA_ADD_1",
       "Form_wx_clda_add",
       {{"khmc", "khmc"}, {"lxr", "lxr"}, {"lxdh", "lxdh"}, {"sh", "gssh"}, {"khzh", "gszh"}, {"khyh", "khyh"}}},
      {"WX_CLDA_1", "Form_wx_clda", {{"khmc", "khmc"}}},
      {"WX_WXD_XGJD_1", "Form_wx_wxd_xgjd", {{"khmc", "khmc"}}},
      {"WX_WXD_LSCX_1", "Form_wx_wxd_lscx", {{"khmc", "khmc"}}},
      {"WX_WXD_LSCX_LOG_1", "Form_wx_wxd_lscx_log", {{"khmc", "khmc"}}},
      {"WX_WXD_LSCX_LSCX_1", "Form_wx_wxd_lscx_lscx", {{"khmc", "khmc"}}},
      {"WX_TJ_TJCX_1", "Form_wx_tj_tjcx", {{"khmc3", "khmc"}}},
      {"yybb_wxsrcb_mxb", "Form_yybb_wxsrcb_mxb", {{"khmc", "khmc"}}},
      {"yybb_wxsrcb_hzb", "Form_yybb_wxsrcb_hzb", {{"khmc", "khmc"}}},
  };
  return t;
}

// The supplier file keeps its name in khmc as the customer file does, so the openers' gys controls
// are filled from column khmc.
const std::vector<Target>& SupplierTargets() {
  static const std::vector<Target> t = {
      {"RK_RKD_1", "Form_rk_rkd", {{"gys", "khmc"}, {"lxdh", "lxdh"}}},
      {"RK_RKD_JDZR", "Form_rk_rkd_jdzr", {{"gys0", "khmc"}}},
      {"RK_LSCX_1", "Form_rk_rkd_lscx", {{"gys", "khmc"}}},
      {"RK_LSCX_2", "Form_rk_rkd_lscx", {{"gys_mx", "khmc"}}},
      {"RK_LSCX_ZH_1", "Form_rk_rkd_lscx_zh", {{"gys", "khmc"}}},
      {"RK_LSCX_ZH_2", "Form_rk_rkd_lscx_zh", {{"gys_mx", "khmc"}}},
      {"XS_XSD_JJ_CX_1", "Form_xs_xsd_jj_cx", {{"ghdw", "khmc"}}},
      {"TJBB_RKTJ_1", "Form_tjbb_rktj", {{"gys", "khmc"}}},
      {"TJBB_RKTJ_2", "Form_tjbb_rktj", {{"gys_mx", "khmc"}}},
      {"CWGL_RKYFK_1", "Form_cwgl_rkyfk", {{"gys", "khmc"}}},
      {"CWGL_RKYFK_HZ_1", "Form_cwgl_rkyfk_hz", {{"khmc", "khmc"}}},
      {"CWGL_YFKLS_1", "Form_cwgl_yfkls", {{"gys", "khmc"}}},
      {"YFK_OLD_1", "Form_yfk_old", {{"gys", "khmc"}}},
      {"YFK_OLD_LRXG_1", "Form_yfk_old_lrxg", {{"gys", "khmc"}}},
  };
  return t;
}

void Focus(QWidget* form, const char* control) {
  if (QWidget* w = form->findChild<QWidget*>(control)) w->setFocus();
}

// Selecting the whole text lets the next typed character replace the picked name. The box may be a
// line edit or a combo box; a combo box that is not editable has no line edit and is left alone.
void HideAndSelect(QWidget* form, const char* list, const char* box) {
  if (QWidget* g = form->findChild<QWidget*>(list)) g->hide();
  QWidget* w = form->findChild<QWidget*>(box);
  // qobject_cast gives null for a null pointer, so a form without this box passes through both
  // branches with nothing done.
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->selectAll();
}

}  // namespace

// Reads the row at the query's cursor and does not move it, so the caller positions the query
// first. True means the tag is known for this kind, even if its form has closed; false means the
// tag is not in that kind's table, and nothing was written.
bool DeliverPick(PartnerKind kind, const QString& callerTag, const vcl::Query& row) {
  const auto& targets = kind == PartnerKind::Customer ? CustomerTargets() : SupplierTargets();
  for (const Target& t : targets) {
    if (callerTag != QLatin1String(t.tag)) continue;
    QWidget* form = FindForm(t.form);
    if (!form) return true;  // the opener is gone: nothing to write into
    // The fields are written before the steps for single tags below, so that selecting the text of
    // a box works on the new name and not on the old one.
    for (const auto& [control, column] : t.fields)
      SetControlText(form, control, row.FieldByName(column).AsString());
    if (callerTag == "XS_XSD_1") {
      // The customer's level picks the bill's price level; other values leave it.
      const QString level = row.FieldByName("khlb").AsString();
      // A customer with no level has the key "" and runs XSJClick; level "B" runs XSJ_BClick. A
      // level such as "E" or a lower-case "b" is not in the map, so no handler runs. The contains
      // test also keeps a null handler name from reaching RunHandler.
      static const QMap<QString, const char*> handlers = {
          {"", "XSJClick"}, {"A", "XSJ_AClick"}, {"B", "XSJ_BClick"}, {"C", "XSJ_CClick"}, {"D", "XSJ_DClick"}};
      if (handlers.contains(level)) RunHandler(form, handlers.value(level));
      HideAndSelect(form, "GridEh_khmc", "khmc");
    } else if (callerTag == "RK_RKD_1") {
      HideAndSelect(form, "GridEh_gys", "gys");
    } else if (callerTag == "YSK_OLD_LRXG_1" || callerTag == "YFK_OLD_LRXG_1") {
      Focus(form, "jd_ysje");
    } else if (callerTag == "WXYSK_OLD_LRXG_1") {
      Focus(form, "cphm");
    }
    return true;
  }
  return false;
}

PartnerPicker::PartnerPicker(PartnerKind kind, QWidget* parent)
    : vcl::Form(parent), Query_khda(Data().Conn), kind_(kind) {
  const bool cust = kind == PartnerKind::Customer;
  setObjectName(cust ? "Form_khda_search" : "Form_gysda_search");
  setWindowTitle(cust ? "客户档案" : "供应商档案");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  // Each criterion takes two grid columns: number 3 puts its label in column 6 and its box in 7,
  // which is why the two mode buttons start at 8.
  auto edit = [&](const char* name, const char* label, int col) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    crit->addWidget(new QLabel(label, this), 0, col * 2);
    crit->addWidget(e, 0, col * 2 + 1);
    // textChanged fires for changes made by code as well as by typing. Clear sets clearing_ so
    // that emptying the boxes does not start a query for each one.
    connect(e, &QLineEdit::textChanged, this, [this] {
      if (!clearing_) Search();
    });
    return e;
  };
  khmc = edit("khmc", cust ? "客户名称:" : "供应商:", 0);
  lxr = edit("lxr", "联系人:", 1);
  lxdh = edit("lxdh", "电话:", 2);
  khdm = edit("khdm", "代码:", 3);
  R_jq = new QRadioButton("精确", this);
  R_jq->setObjectName("R_jq");
  R_mh = new QRadioButton("模糊", this);
  R_mh->setObjectName("R_mh");
  // The two buttons share a parent, so Qt keeps just one of them checked. Switching them runs no
  // query by itself; Search reads the mode when it next runs.
  R_mh->setChecked(true);
  crit->addWidget(R_jq, 0, 8);
  crit->addWidget(R_mh, 0, 9);
  lay->addLayout(crit);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* text) { return AddButton(this, buttons, name, text); };
  Btn_search = button("Btn_search", "查询[F1]");
  Btn_clear = button("Btn_clear", "清空[F4]");
  Btn_xz = button("Btn_xz", "新增");
  Btn_sel = button("Btn_sel", "选择");
  Btn_tc = button("Btn_tc", "退出");
  buttons->addStretch();
  lay->addLayout(buttons);
  QVector<vcl::GridColumn> cols = {Col("khdm", "代码"), Col("khmc", cust ? "客户名称" : "供应商名称", 160), Col("lxr", "联系人"),
                                   Col("lxdh", "联系电话", 100)};
  cols[0].footerKind = vcl::FooterKind::Count;
  // EntryColumns has khlb for customers only, so the supplier list leaves this column out.
  if (cust) cols.append(Col("khlb", "客户级别"));
  for (auto [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
           {"gscz", "公司传真"}, {"gsdz", "公司地址"}, {"yzbm", "邮政编码"}, {"dzyx", "电子邮箱"},
           {"khyh", "开户银行"}, {"gszh", "公司帐号"}, {"gssh", "公司税号"}, {"gabz", "备注"}})
    cols.append(Col(f, t));
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  GridEh_khda->SetFooterVisible(true);
  // Installed after the form's key navigation, so this filter sees the keys first.
  qApp->installEventFilter(this);
  lay->addWidget(GridEh_khda);
  resize(900, 520);

  connect(Btn_search, &QPushButton::clicked, this, &PartnerPicker::Search);
  connect(Btn_clear, &QPushButton::clicked, this, &PartnerPicker::Clear);
  connect(Btn_xz, &QPushButton::clicked, this, &PartnerPicker::AddPartner);
  connect(Btn_sel, &QPushButton::clicked, this, &PartnerPicker::Select);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  // The clicked index is dropped because Select asks the grid for its current row itself.
  connect(GridEh_khda, &QAbstractItemView::doubleClicked, this, [this] { Select(); });
  AddShortcut(Qt::Key_F1, Btn_search);
  AddShortcut(Qt::Key_F2, Btn_xz);
  AddShortcut(Qt::Key_F3, Btn_sel);
  AddShortcut(Qt::Key_F5, Btn_sel);
  AddShortcut(Qt::Key_F4, Btn_clear);
}

void PartnerPicker::Prepare() {
  SetSpeedButtonRight(Btn_xz, nullptr, kind_ == PartnerKind::Customer ? "qx252" : "qx258");
  khmc->setFocus();
}

// The filter sits on the application and sees events of all its widgets, so the first test lets
// through only key presses inside this window. Keys typed in the entry form opened by AddPartner
// belong to another window and go to the base class. Returning true stops a key from reaching its
// widget.
bool PartnerPicker::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() != QEvent::KeyPress || !obj->isWidgetType() || static_cast<QWidget*>(obj)->window() != this)
    return vcl::Form::eventFilter(obj, ev);
  auto* k = static_cast<QKeyEvent*>(ev);
  if (obj == GridEh_khda) {
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      Select();
      return true;
    }
    if (forms::IsCtrlDelete(k)) return true;
  } else if (obj == khmc || obj == lxr || obj == lxdh || obj == khdm) {
    if (k->key() == Qt::Key_Down) {
      GridEh_khda->setFocus();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) Search();  // and moves on
  }
  // These two keys are taken for each widget in the window, the grid included: they jump between
  // the name box and the list and do not scroll it.
  if (k->key() == Qt::Key_PageUp) {
    khmc->setFocus();
    return true;
  }
  if (k->key() == Qt::Key_PageDown) {
    GridEh_khda->setFocus();
    return true;
  }
  return vcl::Form::eventFilter(obj, ev);
}

// The conditions and their parameters are collected side by side, so each AddMatch call gets both.
// The name box is matched against the name and its initials in khmc_jm. Rows whose Del is not '0'
// are left out.
void PartnerPicker::Search() {
  const bool exact = R_jq->isChecked();
  QStringList where{"Del = '0'"};
  vcl::Params p;
  AddMatch(where, p, {"khmc", "khmc_jm"}, khmc->text(), exact, "khmc");
  AddMatch(where, p, {"khdm"}, khdm->text(), exact, "khdm");
  AddMatch(where, p, {"lxr"}, lxr->text(), exact, "lxr");
  AddMatch(where, p, {"lxdh"}, lxdh->text(), exact, "lxdh");
  Query_khda.SetSQL("select * from " + PartnerTable(kind_) + " where " + where.join(" and ") + " order by id asc");
  Query_khda.Bind(p);
  Query_khda.Open();
}

// Ignores the criteria boxes and sorts by descending id, so a partner just added stands at the top
// even if it would not match what was typed.
void PartnerPicker::car_fresh_px() {
  Query_khda.SetSQL("select * from " + PartnerTable(kind_) + " where Del = '0' order by id desc");
  Query_khda.Open();
}

void PartnerPicker::Clear() {
  bool hadText = false;
  // Asked before the boxes are emptied, since afterwards the answer would be lost. With three
  // boxes filled, one Search runs at the end rather than three; with none filled, no query runs.
  for (QLineEdit* e : {khmc, lxr, lxdh, khdm}) hadText = hadText || !e->text().isEmpty();
  clearing_ = true;
  ClearFormInputs(this);
  clearing_ = false;
  if (hadText) Search();  // emptying a box counts as a change of the criteria
  khmc->setFocus();
}

// With no open query or no rows it returns false and leaves the dialog open. A negative current
// row means none is selected, and the first row is taken instead.
bool PartnerPicker::Select() {
  if (!Query_khda.Active() || Query_khda.IsEmpty()) return false;
  const int row = GridEh_khda->CurrentSourceRow();
  // DeliverPick reads the fields at the query's cursor, so the cursor has to follow the grid
  // before the call.
  Query_khda.MoveTo(row < 0 ? 0 : row);
  DeliverPick(kind_, CallerTag, Query_khda);
  accept();
  return true;
}

void PartnerPicker::AddPartner() {
  PartnerEntryForm entry(kind_, this);
  // The same text as this dialog's object name for the kind, so the two have to be changed
  // together.
  entry.CallerTag = kind_ == PartnerKind::Customer ? "Form_khda_search" : "Form_gysda_search";
  entry.Prepare();
  entry.ShowModal();
}

}  // namespace dealer::khgl
