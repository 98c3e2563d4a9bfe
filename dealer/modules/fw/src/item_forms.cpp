// The service-item catalogue windows: the list, the entry of one item and a package's contents.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "dealer/list_tools.h"
#include "dealer/data_module.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/fw/history_forms.h"
#include "dealer/rights.h"
#include "form_parts.h"
#include "report/grid_print.h"

namespace dealer::fw {

namespace {

// The entry window looks the list up by this same text after a save, to run its car_fresh. The
// list's own object name and that lookup have to agree, so both read this one constant.
const char kItemList[] = "Form_fw_fwxm";

// The class and subclass boxes: the subclasses follow the class chosen.
void FillClassBoxes(QComboBox* cls, QComboBox* sub) {
  // Both boxes are filled before the handler below is connected, so building the lists and moving
  // the index do not run its query. The blank row put first in the class box lets the user return
  // to no class, and index -1 starts both boxes with nothing chosen.
  FillDictComboByName(cls, kClassCategory, QString());
  cls->insertItem(0, QString());
  cls->setCurrentIndex(-1);
  FillDictComboByName(sub, kSubclassCategory, QString());
  sub->setCurrentIndex(-1);
  // The subclass box is also the context object, so Qt drops the connection when that box is
  // destroyed and the lambda cannot run on a dead pointer. The text is read before clear(), which
  // would empty it.
  QObject::connect(cls, &QComboBox::currentTextChanged, sub, [sub](const QString& c) {
    const QString keep = sub->currentText();
    sub->clear();
    vcl::Query q(Data().Conn);
    // With a blank class the subclasses of all classes are listed; otherwise mc2 narrows them to
    // the class named. The parameter :c stands in the second text alone, so it is bound just for
    // that one.
    q.SetSQL(c.isEmpty() ? "select mc from DataDictionary where lb = :lb and Del = '0' order by mc"
                         : "select mc from DataDictionary where lb = :lb and Del = '0' and mc2 = :c order by mc")
        .Bind("lb", kSubclassCategory);
    if (!c.isEmpty()) q.Bind("c", c);
    q.Open();
    for (; !q.Eof(); q.Next()) sub->addItem(q.FieldByName("mc").AsString());
    // findText gives -1 when the kept subclass is not listed under the new class, and the box is
    // then left without a choice. A subclass that is in the new list stays chosen.
    sub->setCurrentIndex(sub->findText(keep));
  });
}

vcl::GridColumn Money(const char* f, const char* t) {
  vcl::GridColumn c = forms::Col(f, t);
  // Sets how the number is shown and leaves the field's value alone: 12.5 reads 12.50.
  c.displayFormat = "0.00";
  return c;
}

}  // namespace

// ================================================================== list

ServiceItemListForm::ServiceItemListForm(QWidget* parent) : vcl::Form(parent), Query_khda(Data().Conn) {
  setObjectName(kItemList);
  setWindowTitle("服务项目");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  Btn_xz = AddBarButton(bar, "Btn_xz", "新增");
  Btn_xg = AddBarButton(bar, "Btn_xg", "修改");
  Btn_sc = AddBarButton(bar, "Btn_sc", "删除");
  Btn_tcmx = AddBarButton(bar, "Btn_tcmx", "套餐明细");
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印");
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出");
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出");
  bar->addStretch();
  lay->addLayout(bar);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 3);
  K_xmmc = parts::Box(this, "K_xmmc");
  K_xmbm = parts::Box(this, "K_xmbm");
  K_xmfl = parts::Combo(this, "K_xmfl", true);
  K_xmfl2 = parts::Combo(this, "K_xmfl2", true);
  for (QComboBox* c : {K_xmfl, K_xmfl2}) vcl::KeepRoomFor(c, 8);  // a class name shows whole
  K_taocan = parts::Combo(this, "K_taocan");
  // The blank entry at index 0 means no package filter. Search compares the box with these very
  // texts, so a changed caption here needs the same change there.
  K_taocan->addItems({QString(), "是", "否"});
  g.Add("项目名称", K_xmmc);
  g.Add("项目编码", K_xmbm);
  g.Add("项目大类", K_xmfl);
  g.Add("项目小类", K_xmfl2);
  g.Add("套餐", K_taocan);
  const forms::MatchMode mode = forms::MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  g.Add(R_mh, R_jq);
  // The boxes share the width: the class box, last in its row, is not left the remainder.
  for (int column : {1, 3, 5}) grid->setColumnStretch(column, 1);
  lay->addLayout(grid);
  auto* row = new QHBoxLayout;
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", row);
  Btn_qk = vcl::NewButton(this, "Btn_qk", "清空(F4)", row);
  row->addStretch();
  lay->addLayout(row);
  const vcl::GridColumn number = forms::Col("xmbm", "项目编码");
  GridEh_khda = vcl::NewDataGrid(
      this, "GridEh_khda", &Query_khda,
      {vcl::Ticked(forms::Col("sel_taocan", "套餐")), forms::Col("xmfl", "项目大类"), forms::Col("xmfl2", "项目小类"), number,
       forms::Col("xmmc", "项目名称", 140), Money("je", "单价"), forms::Col("zl", "打折折率"),
       vcl::Ticked(forms::Col("sel_bdz", "不打折")), Money("tcje", "提成金额"), forms::Col("fwsj", "服务时间(分)"),
       vcl::Ticked(forms::Col("sel_ts", "提醒")), forms::Col("txts", "提醒天数"), vcl::Ticked(forms::Col("sel_qx", "期限")),
       forms::Col("yxqx", "有效期限"), forms::Col("bz", "备注")});
  SortByTitle(GridEh_khda, "ServiceItems", "order by id desc");
  lay->addWidget(GridEh_khda);
  resize(1100, 600);
  FillClassBoxes(K_xmfl, K_xmfl2);
  AddShortcut(Qt::Key_Insert, Btn_search);
  AddShortcut(Qt::Key_F4, Btn_qk);
  connect(Btn_search, &QPushButton::clicked, this, &ServiceItemListForm::Search);
  // Clears the criteria without searching, so the rows on screen stay until the next Search.
  // Emptying the class box also refills the subclass box through the handler in FillClassBoxes.
  // The package box goes to index 0, its blank entry, and not to -1.
  connect(Btn_qk, &QPushButton::clicked, this, [this] {
    K_xmmc->clear();
    K_xmbm->clear();
    K_xmfl->setCurrentIndex(-1);
    K_xmfl2->setCurrentIndex(-1);
    K_taocan->setCurrentIndex(0);
    K_xmmc->setFocus();
  });
  connect(Btn_xz, &QPushButton::clicked, this, [this] { Edit(true); });
  connect(Btn_xg, &QPushButton::clicked, this, [this] { Edit(false); });
  // The double click does not pass through Btn_xg, which is why Edit tests the button's enabled
  // state itself.
  connect(GridEh_khda, &QAbstractItemView::doubleClicked, this, [this] { Edit(false); });
  connect(Btn_sc, &QPushButton::clicked, this, &ServiceItemListForm::Delete);
  connect(Btn_tcmx, &QPushButton::clicked, this, &ServiceItemListForm::OpenContents);
  connect(Btn_dy, &QPushButton::clicked, this, [this] {
    if (HasRows()) report::PreviewGrid(*GridEh_khda, windowTitle(), this);
  });
  connect(Btn_dc, &QPushButton::clicked, this, [this] { forms::ExportList(GridEh_khda, this); });
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  // The rights act on the buttons. Edit and Delete read isEnabled() back, so the state these calls
  // leave on a button also governs the routes that do not click it.
  SetXpBitBtnRight(Btn_search, nullptr, "qx2711");
  SetSpeedButtonRight(Btn_xz, nullptr, "qx2712");
  SetSpeedButtonRight(Btn_xg, nullptr, "qx2713");
  SetSpeedButtonRight(Btn_sc, nullptr, "qx2714");
  SetSpeedButtonRight(Btn_dy, nullptr, "qx2715");
  SetSpeedButtonRight(Btn_dc, nullptr, "qx2716");
  Search();
  K_xmmc->setFocus();
}

// Collects SQL conditions in a list and their values in p. The list starts with the Del condition,
// so the join is never empty, and each AddMatch call has its own tag (bm, mc, fl, fl2) to keep the
// parameters of the boxes apart.
void ServiceItemListForm::Search() {
  QStringList where{"Del = '0'"};
  vcl::Params p;
  const bool x = R_jq->isChecked();
  forms::AddMatch(where, p, {"xmbm"}, K_xmbm->text().trimmed(), x, "bm");
  // A fuzzy search looks in the initials column as well, so an item can be found by its short
  // code; an exact search compares the name alone.
  forms::AddMatch(where, p, x ? QStringList{"xmmc"} : QStringList{"xmmc", "xmmc_jm"}, K_xmmc->text().trimmed(), x, "mc");
  forms::AddMatch(where, p, {"xmfl"}, K_xmfl->currentText().trimmed(), x, "fl");
  forms::AddMatch(where, p, {"xmfl2"}, K_xmfl2->currentText().trimmed(), x, "fl2");
  // The blank entry matches neither test and adds no condition. With 是 chosen and the other boxes
  // empty, the filter holds Del = '0' and sel_taocan = '1'.
  if (K_taocan->currentText() == "是") where << "sel_taocan = '1'";
  if (K_taocan->currentText() == "否") where << "sel_taocan = '0'";
  Query_khda.SetSQL("select * from ServiceItems where " + where.join(" and ") + " order by id desc");
  Query_khda.Bind(p);
  Query_khda.Open();
}

// Run by name from the entry window's Save and directly after a delete. When ReopenKeepingRow
// reports that it has done the work, the filter in use stays; otherwise the list falls back to all
// items not marked deleted.
void ServiceItemListForm::car_fresh() {
  if (forms::ReopenKeepingRow(Query_khda, GridEh_khda)) return;
  Query_khda.SetSQL("select * from ServiceItems where Del = '0' order by id desc");
  Query_khda.Open();
}

// One window serves both cases. For a new item it is shown as its constructor built it; for a
// change the current row is copied in first. The list is not reloaded here, because the entry
// window does that itself after a successful save.
void ServiceItemListForm::Edit(bool isNew) {
  if (!(isNew ? Btn_xz : Btn_xg)->isEnabled()) return;
  ServiceItemEntryForm f(this);
  if (!isNew) {
    if (!HasRows()) return;
    // With no current row the grid can report a negative index. std::max turns -1 into row 0,
    // which exists because HasRows was checked just before.
    Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
    auto v = [this](const char* c) { return Query_khda.FieldByName(c).AsString(); };
    f.EditId = v("id").toLongLong();
    // The class must come before the subclass: setting the class rebuilds the subclass list, which
    // would drop a subclass set earlier. A stored value that is no longer in the dictionary is
    // added to the box, so saving an old item does not lose its class.
    for (auto [box, col] : {std::pair{f.xmfl, "xmfl"}, std::pair{f.xmfl2, "xmfl2"}}) {
      if (box->findText(v(col)) < 0) box->addItem(v(col));
      box->setCurrentText(v(col));
    }
    f.xmbm->setText(v("xmbm"));
    f.xmmc->setText(v("xmmc"));
    // Setting the name has just made the text handler write generated initials here. The stored
    // initials are put in afterwards, so a short code changed by hand survives opening the item.
    f.xmmc_jm->setText(v("xmmc_jm"));
    f.zl->setText(Decimal::FromField(Query_khda.FieldByName("zl")).ToString(2));
    f.je->setText(Decimal::FromField(Query_khda.FieldByName("je")).ToString(2));
    f.tcje->setText(Decimal::FromField(Query_khda.FieldByName("tcje")).ToString(2));
    f.fwsj->setText(v("fwsj"));
    f.txts->setText(v("txts"));
    // The box starts unticked, so a stored "1" fires toggled, which enables yxqx for the days set
    // next. Any other value changes nothing and yxqx stays disabled.
    f.C_qx->setChecked(v("sel_qx") == "1");
    f.yxqx->setText(v("yxqx"));
    f.bz->setText(v("bz"));
    f.C_ts->setChecked(v("sel_ts") == "1");
    f.C_taocan->setChecked(v("sel_taocan") == "1");
    f.C_bdz->setChecked(v("sel_bdz") == "1");
    f.setWindowTitle("服务项目[修改]");
  }
  f.ShowModal();
}

// Refuses an item that has been sold, then asks, then deletes, and reloads the list only after
// success. A refusal from DeleteServiceItem is shown and leaves the list as it is.
void ServiceItemListForm::Delete() {
  if (!Btn_sc->isEnabled() || !HasRows()) return;
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  const qlonglong id = Query_khda.FieldByName("id").AsString().toLongLong();
  // Two keys are in play: sales lines point to an item by up_dm, stored there as updm_xmid, while
  // the delete itself goes by the row's id.
  const QString code = Query_khda.FieldByName("up_dm").AsString();
  if (Data().Conn.Scalar("select count(*) from SalesServiceItem where updm_xmid = :c", {{"c", code}}).toInt() > 0) {
    vcl::MsgBox("本服务项目已发生业务，不能删除！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    return;
  }
  // A package takes its contents with it when deleted, so the question says so.
  const QString ask = Query_khda.FieldByName("sel_taocan").AsString() == "1"
                          ? "本服务项目是套餐项目,删除后将会和套餐明细一起删除，您确定要删除此条记录吗？"
                          : "您确定要删除此条记录吗？";
  if (vcl::MsgBox(ask, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return;
  if (Refusal r = DeleteServiceItem(Data().Conn, id)) {
    vcl::MsgBox(r.message, vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
    return;
  }
  car_fresh();
}

void ServiceItemListForm::OpenContents() {
  if (!HasRows()) return;
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  // The flag is read from the list row, that is from the saved item. A package therefore has to be
  // saved as one before its contents can be entered.
  if (Query_khda.FieldByName("sel_taocan").AsString() != "1") {
    vcl::MsgBox("本服务项目不是套餐项目,请修改为套餐后再录入套餐明细！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning,
                this);
    return;
  }
  PackageContentsForm f(this);
  // The code must be set before car_fresh, which binds it as the package whose contents are read.
  f.PackageCode = Query_khda.FieldByName("up_dm").AsString();
  f.L_tcmc->setText(Query_khda.FieldByName("xmmc").AsString());
  f.car_fresh();
  f.ShowModal();
}

// ================================================================== entry

ServiceItemEntryForm::ServiceItemEntryForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_fw_fwxm_add");
  setWindowTitle("服务项目[新增]");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 2);
  C_taocan = new QCheckBox("是否套餐", this);
  C_taocan->setObjectName("C_taocan");
  g.Add(C_taocan, new QLabel("(套餐保存后,请点击套餐明细按钮录入明细的服务项目)", this));
  xmfl = parts::Combo(this, "xmfl");
  xmfl2 = parts::Combo(this, "xmfl2");
  g.Add("项目大类:", xmfl);
  g.Add("项目小类:", xmfl2);
  // The number is for display: Save does not pass it on in ServiceItemEntry. For a change, Edit
  // replaces it with the item's stored code.
  xmbm = parts::Box(this, "xmbm", NextItemNumber(Data().Conn), true);
  xmmc = parts::Box(this, "xmmc");
  xmmc_jm = parts::Box(this, "xmmc_jm");
  je = parts::Box(this, "je", "0.00");
  zl = parts::Box(this, "zl", "1.00");
  tcje = parts::Box(this, "tcje", "0.00");
  fwsj = parts::Box(this, "fwsj");
  txts = parts::Box(this, "txts");
  yxqx = parts::Box(this, "yxqx");
  bz = parts::Box(this, "bz");
  // The pattern takes digits or nothing, so 30 can be typed while -5 and 1.5 cannot. A validator
  // restrains typing, not setText, so values loaded by Edit are not checked by it.
  for (QLineEdit* whole : {fwsj, txts, yxqx})
    whole->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), whole));
  C_bdz = new QCheckBox("是否不参与打折", this);
  C_ts = new QCheckBox("是否提醒(回访)", this);
  C_qx = new QCheckBox("是否有期限", this);
  C_bdz->setObjectName("C_bdz");
  C_ts->setObjectName("C_ts");
  C_qx->setObjectName("C_qx");
  // Matches the unticked C_qx at the start, since the toggled handler below does not run until the
  // tick changes.
  yxqx->setEnabled(false);
  g.Add("项目编码:", xmbm);
  g.Add("项目名称:", xmmc);
  g.Add("简码:", xmmc_jm);
  g.Add("单价:", je);
  g.Add("打折折率:", zl);
  g.Add(C_bdz, new QWidget(this));
  g.Add("提成金额:", tcje);
  g.Add("服务时间(分):", fwsj);
  g.Add(C_ts, new QWidget(this));
  g.Add("提醒天数(天):", txts);
  g.Add(C_qx, new QWidget(this));
  g.Add("有效期限(天):", yxqx);
  g.Add("备注:", bz);
  lay->addLayout(grid);
  khgl::AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  FillClassBoxes(xmfl, xmfl2);
  connect(Btn_save, &QPushButton::clicked, this, &ServiceItemEntryForm::Save);
  connect(xmmc, &QLineEdit::textChanged, this, [this](const QString& name) {
    // ', [ and ] would break the names other windows match on: they are taken out.
    QString clean = name;
    clean.remove('\'').remove('[').remove(']');
    if (clean != name) {
      vcl::MsgBox("非法字符，不能输入！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
      // Without the blocker, setText would enter this same handler again. The initials are
      // therefore made after the block, from the cleaned text: A[1] becomes A1, and A1 is what the
      // initials are built from.
      const QSignalBlocker block(xmmc);
      xmmc->setText(clean);
    }
    xmmc_jm->setText(GetPinyinInitials(clean));
  });
  connect(C_qx, &QCheckBox::toggled, this, [this](bool on) {
    yxqx->setEnabled(on);
    // Removing the tick empties the days as well, so Save does not send a validity period for an
    // item without one.
    if (!on) yxqx->clear();
  });
  typing_ = new vcl::TypingWatch(this);
}

void ServiceItemEntryForm::reject() {
  // A changed form asks first, and saving is offered through Save(). When the answer does not
  // allow leaving, the window stays open.
  if (typing_->Dirty() && !vcl::AskLeaveUnsaved(this, [this] { return Save(); })) return;
  // Saving a changed item from the question above already closes the window through accept(). It
  // is then no longer visible, and rejecting it now would overwrite the accepted result. After
  // saving a new item the window is still open and is closed here.
  if (isVisible()) vcl::Form::reject();
}

bool ServiceItemEntryForm::Save() {
  // Prices, rate and day counts go on as typed text. SaveServiceItem judges them, and its refusal
  // comes back as a message with the window left open.
  const ServiceItemEntry e{.editId = EditId,
                           .className = xmfl->currentText(),
                           .subclassName = xmfl2->currentText(),
                           .name = xmmc->text(),
                           .initials = xmmc_jm->text(),
                           .priceText = je->text(),
                           .rateText = zl->text(),
                           .commissionText = tcje->text(),
                           .minutesText = fwsj->text(),
                           .reminderDaysText = txts->text(),
                           .validityDaysText = yxqx->text(),
                           .remark = bz->text(),
                           .reminder = C_ts->isChecked(),
                           .expires = C_qx->isChecked(),
                           .package = C_taocan->isChecked(),
                           .noDiscount = C_bdz->isChecked()};
  // A write error is shown, not swallowed: the form stays open with what was typed.
  if (Refusal r = SaveServiceItem(Data().Conn, e)) return parts::Refuse(this, r);
  if (e.package) vcl::MsgBox("本项目是套餐,请点击 [套餐明细] 添加套餐的明细！", vcl::MsgButtons::Ok,
                             vcl::MsgIcon::Information, this, " ");
  forms::RunHandler(forms::FindForm(kItemList), "car_fresh");
  // A changed item ends the window. A new one leaves it open for the next entry, with the class
  // and subclass still chosen because the resets below do not touch those two boxes.
  if (EditId != 0) {
    accept();
    return true;
  }
  for (QLineEdit* b : {xmmc, xmmc_jm, fwsj, txts, yxqx, bz}) b->clear();
  je->setText("0.00");
  tcje->setText("0.00");
  zl->setText("1.00");
  for (QCheckBox* c : {C_taocan, C_bdz, C_ts, C_qx}) c->setChecked(false);
  // Asked for again only after the save, so that the item just stored is taken into account.
  xmbm->setText(NextItemNumber(Data().Conn));
  xmmc->setFocus();
  // Comes after all the resets, so that emptying the boxes does not count as unsaved typing and
  // closing the window now raises no question.
  typing_->Reset();
  return true;
}

// ================================================================== package contents

PackageContentsForm::PackageContentsForm(QWidget* parent)
    : vcl::Form(parent), Query_list(Data().Conn), Query_khda(Data().Conn) {
  setObjectName("Form_fw_fwxm_taocan_add");
  setWindowTitle("服务项目套餐");
  auto* lay = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel("套餐名称:", this));
  L_tcmc = new QLabel(this);
  L_tcmc->setObjectName("L_tcmc");
  head->addWidget(L_tcmc);
  head->addStretch();
  lay->addLayout(head);
  vcl::GridColumn first = forms::Col("xmmc", "服务项目名称", 140);
  first.footerKind = vcl::FooterKind::Count;
  vcl::GridColumn amount = Money("xmje", "金额");
  amount.footerKind = vcl::FooterKind::Sum;
  GridEh_list = vcl::NewDataGrid(this, "GridEh_list", &Query_list,
                                 {first, forms::Col("czcs", "开卡次数"), forms::Col("zscs", "赠送次数"),
                                  forms::Col("zcs", "总次数"), Money("xmdj", "单价"), amount, forms::Col("bz", "备注")});
  GridEh_list->SetFooterVisible(true);
  lay->addWidget(new QLabel("[套餐明细]", this));
  lay->addWidget(GridEh_list);
  auto* delRow = new QHBoxLayout;
  Btn_del = vcl::NewButton(this, "Btn_del", "删除", delRow);
  delRow->addStretch();
  lay->addLayout(delRow);
  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel("服务项目:", this));
  xmmc2 = parts::Box(this, "xmmc2");
  search->addWidget(xmmc2);
  const forms::MatchMode mode = forms::MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  search->addWidget(R_mh);
  search->addWidget(R_jq);
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", search);
  lay->addLayout(search);
  vcl::GridColumn code = forms::Col("xmbm", "服务项目编码");
  code.footerKind = vcl::FooterKind::Count;
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda,
                                 {code, forms::Col("xmmc", "服务项目名称", 140), Money("je", "单价")});
  GridEh_khda->SetFooterVisible(true);
  lay->addWidget(GridEh_khda);
  auto* entry = new QGridLayout;
  vcl::LabelledGrid g(entry, this, 2);
  xmmc = parts::Box(this, "xmmc", QString(), true);
  czcs = parts::Box(this, "czcs", "0");
  zscs = parts::Box(this, "zscs", "0");
  bz = parts::Box(this, "bz");
  for (QLineEdit* whole : {czcs, zscs})
    whole->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), whole));
  g.Add("服务项目:", xmmc);
  g.Add("开卡次数:", czcs);
  g.Add("赠送次数:", zscs);
  g.Add("备注:", bz);
  lay->addLayout(entry);
  auto* bar = new QHBoxLayout;
  Btn_save = AddBarButton(bar, "Btn_save", "保存");
  bar->addWidget(new QLabel("[注] 定义套餐明细,单价和金额设置为0", this));
  bar->addStretch();
  lay->addLayout(bar);
  SetMainAction(Btn_save);
  resize(760, 680);
  AddShortcut(Qt::Key_Insert, Btn_search);
  connect(Btn_search, &QPushButton::clicked, this, &PackageContentsForm::Search);
  connect(Btn_save, &QPushButton::clicked, this, &PackageContentsForm::Save);
  connect(Btn_del, &QPushButton::clicked, this, &PackageContentsForm::Remove);
  // The chosen row gives both parts of the choice: the name is shown in xmmc and the code is kept
  // on the same box as a property. Save reads them together, so name and code come from one row.
  connect(GridEh_khda->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    const int row = GridEh_khda->CurrentSourceRow();
    // Reopening the query can move the current row when there is no matching record; such a row is
    // ignored.
    if (row < 0 || row >= Query_khda.RecordCount()) return;
    xmmc->setText(Query_khda.Value(row, Query_khda.FieldIndex("xmmc")).toString());
    xmmc->setProperty("code", Query_khda.Value(row, Query_khda.FieldIndex("up_dm")));
  });
  xmmc2->setFocus();
}

// Lists the contents in the order of their ids. PackageCode must be set before the first call,
// because it is bound when the query is first built.
void PackageContentsForm::car_fresh() {
  if (forms::ReopenKeepingRow(Query_list, GridEh_list)) return;
  Query_list.SetSQL("select * from V_ServiceItems_ServiceItems_TaoCan where Del = '0' and updm_glid = :g order by id")
      .Bind("g", PackageCode);
  Query_list.Open();
}

void PackageContentsForm::Search() {
  // Packages are never offered: a package does not contain a package.
  QStringList where{"Del = '0'", "sel_taocan = '0'"};
  vcl::Params p;
  forms::AddMatch(where, p, {"xmmc", "xmmc_jm"}, xmmc2->text().trimmed(), R_jq->isChecked(), "mc");
  Query_khda.SetSQL("select * from ServiceItems where " + where.join(" and ") + " order by xmmc");
  Query_khda.Bind(p);
  Query_khda.Open();
  // Making the first hit current runs the row handler, so its name and code are ready to save
  // without a click.
  if (!Query_khda.IsEmpty()) GridEh_khda->SetCurrentSourceRow(0);
  xmmc2->setFocus();
}

bool PackageContentsForm::Save() {
  // An empty name sends an empty code, even if the box still carries the property of an earlier
  // choice. The two counts go on as typed text.
  const PackageContent c{.packageCode = PackageCode,
                         .itemCode = xmmc->text().isEmpty() ? QString() : xmmc->property("code").toString(),
                         .opensText = czcs->text(),
                         .bonusText = zscs->text(),
                         .remark = bz->text()};
  if (Refusal r = AddPackageContent(Data().Conn, c)) return parts::Refuse(this, r);
  vcl::ShowInfo("保存成功  ", this);
  // The counts and the remark start afresh while the chosen item stays in xmmc.
  czcs->setText("0");
  zscs->setText("0");
  bz->clear();
  xmmc2->setFocus();
  Query_list.Close();
  car_fresh();
  return true;
}

void PackageContentsForm::Remove() {
  if (!Query_list.Active() || Query_list.IsEmpty()) return;
  // The row is fixed before the question is asked, and the id is read from that row once the
  // answer is yes.
  Query_list.MoveTo(std::max(0, GridEh_list->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除此条记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  RemovePackageContent(Data().Conn, Query_list.FieldByName("id").AsString().toLongLong());
  Query_list.Close();
  car_fresh();
}

// ================================================================== registration

void RegisterItemForms() {
  // The window lives on the stack of this function: ShowModal returns when it closes, and it is
  // destroyed right after. The same holds for its query.
  RegisterForm("TForm_fw_fwxm", [](const OpenRequest& r) {
    ServiceItemListForm f(r.owner);
    f.ShowModal();
  });
}

}  // namespace dealer::fw
