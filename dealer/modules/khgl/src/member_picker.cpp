// The member picker "选择会员" and what it writes into each of its openers.
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/member_forms.h"

namespace dealer::khgl {

using namespace forms;

namespace {

// Each value is its own bit, so that a row can combine them with |: kVehicleList | kEnableSave |
// kCardRadio is 1 + 2 + 4 = 7, and testing & kEnableSave on it gives 2.
enum Extra : unsigned {
  kNone = 0,
  kVehicleList = 1,   // the opener's combo box khmc gets the member's plates
  kEnableSave = 2,    // Btn_save and the F1 item F11 enabled
  kCardRadio = 4,     // C_kh off, C_kbh on, kbh and khmc enabled
  kCountedCard = 8,   // the quick checkout's counted-service look-up
};

// One opener: the tag it passes to the picker, the form to find, and which member column goes into
// which control. The tag and the form name can differ, as in the first row of the table.
struct Target {
  const char* tag;
  const char* form;  // global form variable of the opener
  std::vector<std::pair<const char*, const char*>> fields;  // opener control or field := column
  unsigned extra = kNone;
};

// Built once, on the first call. A new opener needs a row here, or DeliverMemberPick returns false
// for its tag and writes nothing.
const std::vector<Target>& Targets() {
  static const std::vector<Target> t = {
      // The beauty bill windows take the member's GuestId and price level as well, so that the
      // bill offers the member's further plates and prices products at the member's level.
      {"Form_xs_xsd_pos", "Form_xs_xsd_pos_kd",
       {{"MemberCode", "up_dm"}, {"MemberGuestId", "GuestId"}, {"MemberPriceLevel", "khlb_xs"}, {"khmc", "khmc"},
        {"kbh", "kh"}},
       kVehicleList | kEnableSave | kCardRadio},
      {"Form_xs_xsd_pos_zhyk", "Form_xs_xsd_pos_zhyk",
       {{"MemberCode", "up_dm"}, {"MemberGuestId", "GuestId"}, {"MemberPriceLevel", "khlb_xs"}, {"khmc", "khmc"},
        {"kbh", "kh"}},
       kVehicleList},
      {"Form_khgl_khda_cz_lr", "Form_khgl_khda_cz_lr", {{"MemberCode", "up_dm"}, {"cphm", "khmc"}, {"kbh", "kh"}},
       kEnableSave},
      {"Form_khgl_khda_jf", "Form_khgl_khda_jf",
       {{"MemberCode", "up_dm"}, {"cphm", "khmc"}, {"kbh", "kh"}, {"kyjf", "kyjf"}}, kEnableSave},
      {"Form_xs_xsd_pos_kd_sk", "Form_xs_xsd_pos_kd_sk", {}, kCountedCard},
      {"Form_khgl_khda_fw_kccx", "Form_khgl_khda_fw_kccx", {{"MemberCode", "up_dm"}, {"K_xm", "khmc"}, {"K_kbh", "kh"}}},
      {"Form_khgl_khda_cz_kccx", "Form_khgl_khda_cz_kccx", {{"MemberCode", "up_dm"}, {"K_xm", "khmc"}, {"K_kbh", "kh"}}},
      {"Form_khgl_khda_reserve", "Form_khgl_khda_reserve", {{"khmc", "khmc"}}},
      {"Form_khgl_khda_reserve_tx", "Form_khgl_khda_reserve_tx", {{"khmc", "khmc"}}},
      {"Form_khgl_khda_reserve_add", "Form_khgl_khda_reserve_add",
       {{"MemberCard", "kh"}, {"MemberCode", "up_dm"}, {"khmc", "khmc"}, {"lxdh", "lxdh"}}},
  };
  return t;
}

// A control of the form by that name gets the text; otherwise the form's field (a property).
void Write(QWidget* form, const QString& name, const QString& value) {
  // A misspelt control name raises no error: the text lands in a dynamic property of that name,
  // which the opener has to read for itself.
  if (!SetControlText(form, name, value)) form->setProperty(name.toUtf8().constData(), value);
}

// Buttons are widgets and shortcut items are actions, so the name is looked up as both. A name the
// form does not have is passed over, which lets one call serve different openers.
void Enable(QWidget* form, const char* name) {
  if (auto* w = form->findChild<QWidget*>(name)) w->setEnabled(true);
  if (auto* a = form->findChild<QAction*>(name)) a->setEnabled(true);
}

// The member's own plate first, then its further vehicles by plate.
void FillVehicleList(vcl::Connection& conn, QWidget* form, const vcl::Query& row) {
  // The name and the type must both fit: an opener whose khmc is a plain edit box is left alone.
  auto* box = form->findChild<QComboBox*>("khmc");
  if (!box) return;
  // Plates of the member picked before must go first. Adding to an emptied box also makes the
  // first item, the member's own plate, the current one.
  box->clear();
  box->addItem(row.FieldByName("khmc").AsString());
  vcl::Query q(conn);
  q.SetSQL("select cphm from V_RepairCustomer_Mx where GuestId = :id and cphm <> '' order by cphm")
      .Bind("id", row.FieldByName("GuestId").AsString().toLongLong());
  q.Open();
  for (; !q.Eof(); q.Next()) box->addItem(q.FieldByName("cphm").AsString());
}

// Finds the picked card's newest counted-service row for the item the form is working on. That
// item comes from the form's ServiceItemId property, so the opener must have set it before the
// picker delivers.
void CountedCardLookUp(vcl::Connection& conn, QWidget* form, const vcl::Query& row) {
  const QString kh = row.FieldByName("kh").AsString();
  vcl::Query q(conn);
  q.SetSQL(
       "select sycs, up_dm, yxrq, xmmc, czcs, taocan_mc from V_CustomerMember_ServiceList_ServiceItems "
       "where Del = '0' and kh = :kh and updm_xmid = :item and sycs <> 0 order by id desc")
      .Bind("kh", kh)
      .Bind("item", form->property("ServiceItemId").toString());
  q.Open();
  // No row for this card and item: the message names both, the fields of an earlier pick are
  // emptied and the counts go back to 0 and 1. Returning here also means that Btn_save and F11 are
  // not enabled by this pick.
  if (q.Eof()) {
    if (auto* w = form->findChild<QWidget*>("kbh")) w->setFocus();
    Write(form, "L_sm", "[会员卡号]" + kh + "的次数项目[" + ControlText(form, "xmmc") + "]不存在！");
    for (const char* c : {"kbh", "khmc", "xmmc_cs", "yxrq"}) Write(form, c, QString());
    Write(form, "cs", "0");
    Write(form, "zcs", "1");
    return;
  }
  // Must come before khmc is written, because filling the list clears the box and would wipe the
  // text.
  FillVehicleList(conn, form, row);
  Write(form, "MemberCode", row.FieldByName("up_dm").AsString());
  Write(form, "khmc", row.FieldByName("khmc").AsString());
  Write(form, "kbh", kh);
  Enable(form, "Btn_save");
  Enable(form, "F11");
  Write(form, "L_sm", QString());
  const QString package = q.FieldByName("taocan_mc").AsString();
  // With xmmc 洗车, czcs 10 and package A the text is "洗车/10次 (A)"; with an empty package it ends
  // after 次.
  Write(form, "xmmc_cs",
        q.FieldByName("xmmc").AsString() + "/" + Decimal::FromField(q.FieldByName("czcs")).ToPlainString() + "次" +
            (package.isEmpty() ? QString() : " (" + package + ")"));
  Write(form, "yxrq", q.FieldByName("yxrq").AsString());
  Write(form, "cs", Decimal::FromField(q.FieldByName("sycs")).ToPlainString());
  // This up_dm comes from the service row in q, while MemberCode above took the one from the
  // member row. The two must not be swapped.
  Write(form, "ServiceListCode", q.FieldByName("up_dm").AsString());
  if (auto* w = form->findChild<QWidget*>("zcs")) w->setFocus();
}

}  // namespace

// Expects row to stand on the picked member already. The result says whether the tag is known, not
// whether something was written: a known tag whose form is closed still gives true.
bool DeliverMemberPick(vcl::Connection& conn, const QString& callerTag, const vcl::Query& row) {
  for (const Target& t : Targets()) {
    // The whole tag must be equal. Form_khgl_khda_reserve is also the beginning of two longer
    // tags, so a prefix test would pick the wrong row.
    if (callerTag != QLatin1String(t.tag)) continue;
    QWidget* form = FindForm(t.form);
    if (!form) return true;  // the opener is gone: nothing to write into
    // This opener has an empty field list; the look-up does all the writing, so the generic steps
    // below are skipped.
    if (t.extra & kCountedCard) {
      CountedCardLookUp(conn, form, row);
      return true;
    }
    // Comes before the field loop, since it clears khmc and the loop then writes the member's
    // plate into it.
    if (t.extra & kVehicleList) FillVehicleList(conn, form, row);
    for (const auto& [control, column] : t.fields) {
      // kyjf is a number and goes through Decimal, so that it is shown in plain notation; the
      // other columns are copied as text.
      const QString value = QString(column) == "kyjf" ? Decimal::FromField(row.FieldByName(column)).ToPlainString()
                                                      : row.FieldByName(column).AsString();
      Write(form, control, value);
    }
    if (t.extra & kCardRadio) {
      // Qt ignores unchecking the checked button of an exclusive group. If the two share one, it
      // is the setChecked(true) on C_kbh that makes the switch.
      if (auto* r = form->findChild<QAbstractButton*>("C_kh")) r->setChecked(false);
      if (auto* r = form->findChild<QAbstractButton*>("C_kbh")) r->setChecked(true);
      Enable(form, "kbh");
      Enable(form, "khmc");
    }
    if (t.extra & kEnableSave) {
      Enable(form, "Btn_save");
      Enable(form, "F11");
    }
    return true;
  }
  return false;
}

// The query uses the data module's shared connection, and the grid shows that same query, so
// moving or reopening Query_khda changes what the grid displays.
MemberPicker::MemberPicker(QWidget* parent) : vcl::Form(parent), Query_khda(Data().Conn) {
  setObjectName("Form_khgl_khda_search");
  setWindowTitle("选择会员");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QHBoxLayout;
  // Builds one search box. The object name matters beyond styling, since findChild looks controls
  // up by it.
  auto edit = [&](const char* name, const char* label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    crit->addWidget(new QLabel(label, this));
    crit->addWidget(e);
    // Searches on each change of text, typed or set by code. ClearList raises clearing_ to keep
    // its own clearing from starting searches.
    connect(e, &QLineEdit::textChanged, this, [this] {
      if (!clearing_) Search();
    });
    connect(e, &QLineEdit::returnPressed, this, &MemberPicker::Search);
    return e;
  };
  khmc = edit("khmc", "车牌号码:");
  kh = edit("kh", "会员卡号:");
  lxdh = edit("lxdh", "联系电话:");
  // The two buttons form one choice, and Search reads R_jq alone: checked means exact, otherwise
  // fuzzy.
  const MatchMode mode = MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  crit->addWidget(R_mh);
  crit->addWidget(R_jq);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", crit);
  Btn_qk = vcl::NewButton(this, "Btn_qk", "清空(F4)", crit);
  Btn_add = vcl::NewButton(this, "Btn_add", "新增[F1]", crit);
  lay->addLayout(crit);
  QVector<vcl::GridColumn> cols;
  for (auto [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
           {"khdm", "会员编号"}, {"kh", "会员卡号"}, {"khmc", "车牌号码"}, {"lxr", "联系人"}, {"lxdh", "联系电话"},
           {"lxdz", "联系地址"}, {"bz", "备注"}, {"oper_name", "操作员"}, {"oper_time", "操作时间"}})
    cols << Col(f, t);
  cols[0].footerKind = vcl::FooterKind::Count;
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  GridEh_khda->SetFooterVisible(true);
  lay->addWidget(GridEh_khda);
  StatusBar1 = new QLabel("双击或按回车键选择", this);
  StatusBar1->setObjectName("StatusBar1");
  lay->addWidget(StatusBar1);
  resize(900, 520);
  connect(Btn_search, &QPushButton::clicked, this, &MemberPicker::Search);
  connect(Btn_qk, &QPushButton::clicked, this, &MemberPicker::ClearList);
  connect(Btn_add, &QPushButton::clicked, this, &MemberPicker::AddMember);
  connect(GridEh_khda, &QAbstractItemView::doubleClicked, this, [this] { Select(); });
  AddShortcut(Qt::Key_Insert, Btn_search);
  AddShortcut(Qt::Key_F1, Btn_add);
  khmc->setFocus();
}

// Returning true means the key is used up and the focused control does not get it. What is not
// handled here goes on to the base form.
bool MemberPicker::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const bool box = receiver == khmc || receiver == kh || receiver == lxdh;
  if (receiver == GridEh_khda && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    Select();
    return true;
  }
  // Swallowed, so that the key combination does not reach the grid.
  if (receiver == GridEh_khda && forms::IsCtrlDelete(e)) return true;
  // Down moves to the list from the three boxes alone; inside the grid it must keep moving between
  // rows. PageDown jumps there from anywhere in the form.
  if (e->key() == Qt::Key_PageDown || (box && e->key() == Qt::Key_Down)) {
    GridEh_khda->setFocus();
    return true;
  }
  if (e->key() == Qt::Key_PageUp) {
    khmc->setFocus();
    return true;
  }
  if (e->key() == Qt::Key_F4) {  // empties the boxes; an emptied box lists every member
    // clearing_ stays false here, unlike in ClearList, so each box that held text runs Search as
    // it empties. With two filled boxes that is two searches, the last one without criteria.
    for (QLineEdit* b : {khmc, kh, lxdh}) b->clear();
    khmc->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

void MemberPicker::Search() {
  vcl::Params p;
  // MemberPickerSql fills p while it builds the text, so the binding has to follow and both must
  // come from the same call.
  Query_khda.SetSQL(MemberPickerSql(khmc->text(), kh->text(), lxdh->text(), R_jq->isChecked(), &p));
  Query_khda.Bind(p);
  Query_khda.Open();
}

// Reloads the list after a change elsewhere. If the current query can be reopened its criteria and
// row are kept; otherwise the plain list is loaded.
void MemberPicker::car_fresh() {
  if (ReopenKeepingRow(Query_khda, GridEh_khda)) return;
  Query_khda.SetSQL("select * from V_RepairCustomer_Mx where Del = '0' order by GuestId");
  Query_khda.Open();
}

// Leaves the list empty, where F4 leaves it full.
void MemberPicker::ClearList() {
  clearing_ = true;
  for (QLineEdit* b : {khmc, kh, lxdh}) b->clear();
  clearing_ = false;
  // A condition that is never true gives no rows but still all the columns, so the grid keeps its
  // layout.
  Query_khda.SetSQL("select * from V_RepairCustomer_Mx where 1 = 0");
  Query_khda.Open();
}

bool MemberPicker::Select() {
  if (!Query_khda.Active() || Query_khda.IsEmpty()) return false;
  // Delivery reads the query's current record, which need not be the row marked in the grid, so
  // the query is moved first. With no current row the index is negative, and max turns it into 0,
  // the first row.
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  DeliverMemberPick(Data().Conn, CallerTag, Query_khda);
  accept();
  return true;
}

// The entry form lives on the stack and is destroyed when this method returns, so nothing may keep
// a pointer to it after ShowModal.
void MemberPicker::AddMember() {
  MemberEntryForm entry(this);
  entry.CallerTag = "Form_khgl_khda_search";
  entry.Prepare();
  entry.ShowModal();
}

}  // namespace dealer::khgl
