#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/appointment_forms.h"
#include "dealer/khgl/forms.h"
#include "dealer/khgl/opening_form.h"
#include "dealer/khgl/service_line_forms.h"
#include "dealer/khgl/summary_form.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "dealer/rights.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

namespace {

bool IsCustomer(PartnerKind k) { return k == PartnerKind::Customer; }

// The list grid's part of the layout file; the grid settings dialog saves into it.
QString LayoutSection(PartnerKind kind) {
  return IsCustomer(kind) ? "TForm_khgl_khda$GridEh_khda" : "TForm_khgl_gysda$GridEh_khda";
}

// The customer level: A to D, or a text of the shop's own. An editable box asks for no room
// of its own for its text, so squeezed beside wide edits it showed none: it keeps room for
// a few characters besides its arrow.
QComboBox* NewLevelBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName("khlb");
  box->setEditable(true);
  box->addItems({"A", "B", "C", "D"});
  box->setCurrentIndex(-1);
  box->setMinimumContentsLength(4);
  return box;
}

}  // namespace

// ------------------------------------------------------------------ list

PartnerListForm::PartnerListForm(PartnerKind kind, QWidget* parent)
    : vcl::Form(parent), Query_khda(Data().Conn), kind_(kind) {
  const bool cust = IsCustomer(kind);
  setObjectName(cust ? "Form_khgl_khda" : "Form_khgl_gysda");
  setWindowTitle(cust ? "客户档案" : "供应商档案");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  int col = 0;
  auto edit = [&](const char* name, const char* label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    crit->addWidget(new QLabel(label, this), 0, col++);
    crit->addWidget(e, 0, col++);
    return e;
  };
  khmc = edit("khmc", cust ? "客户名称:" : "供应商:");
  lxr = edit("lxr", "联系人:");
  lxdh = edit("lxdh", "联系电话:");
  if (cust) {
    khlb = NewLevelBox(this);
    crit->addWidget(new QLabel("客户级别:", this), 0, col++);
    crit->addWidget(khlb, 0, col++);
  }
  rq1 = MakeDatePick(this, "rq1");
  rq2 = MakeDatePick(this, "rq2");
  col = 0;
  crit->addWidget(new QLabel("登记日期:", this), 1, col++);
  crit->addWidget(DatePickBox(this, rq1), 1, col++);
  crit->addWidget(new QLabel("至", this), 1, col++);
  crit->addWidget(DatePickBox(this, rq2), 1, col++);
  R_jq = new QRadioButton("精确", this);
  R_jq->setObjectName("R_jq");
  R_mh = new QRadioButton("模糊", this);
  R_mh->setObjectName("R_mh");
  R_mh->setChecked(true);
  crit->addWidget(R_jq, 1, col++);
  crit->addWidget(R_mh, 1, col++);
  lay->addLayout(crit);

  auto* bl = new QHBoxLayout;
  Btn_search = AddBarButton(bl, "Btn_search", "查询[F1]", Qt::Key_F1);
  Btn_qx = AddBarButton(bl, "Btn_qx", "清空[F4]", Qt::Key_F4);
  Btn_add = AddBarButton(bl, "Btn_add", "新增[F2]", Qt::Key_F2);
  Btn_edit = AddBarButton(bl, "Btn_edit", "修改[F3]", Qt::Key_F3);
  Btn_del = AddBarButton(bl, "Btn_del", "删除[F5]", Qt::Key_F5);
  Btn_print = AddBarButton(bl, "Btn_print", "打印[F9]");
  Btn_out = AddBarButton(bl, "Btn_out", "导出[F10]", Qt::Key_F10);
  Btn_dr = AddBarButton(bl, "Btn_dr", "导入[F11]", Qt::Key_F11);
  Btn_drsc = AddBarButton(bl, "Btn_drsc", "导入删除[Ins]", Qt::Key_Insert);
  Btn_xssz = AddBarButton(bl, "Btn_xssz", "显示设置[12]", Qt::Key_F12);
  bl->addStretch();
  lay->addLayout(bl);

  QVector<vcl::GridColumn> cols;
  cols.append(Col("khmc", cust ? "客户名称" : "供应商名称", 160));
  cols[0].footerKind = vcl::FooterKind::Count;
  if (cust) {
    cols.append(Col("khlb", "客户级别"));
    cols.append(Col("khdm", "客户代码"));
    cols.append(Col("lxr", "联系人"));
    cols.append(Col("lxdh", "联系电话", 100));
    cols.append(Col("gsdz", "公司地址", 160));
    vcl::GridColumn xyed = Col("xyed", "信用额度");
    xyed.displayFormat = "0.00";
    vcl::GridColumn yck = Col("yck", "预存款");
    yck.displayFormat = "0.00";
    yck.footerKind = vcl::FooterKind::Sum;
    cols << xyed << yck;
    for (auto [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
             {"gscz", "公司传真"}, {"yzbm", "邮政编码"}, {"dzyx", "电子邮箱"}, {"gswz", "公司网址"},
             {"gszh", "公司帐号"}, {"gssh", "公司税号"}, {"khyh", "开户银行"}, {"drph", "导入批号"},
             {"gabz", "备注"}, {"car_date", "登记日期"}})
      cols.append(Col(f, t));
  } else {
    cols.append(Col("khdm", "代码"));
    cols.append(Col("lxr", "联系人"));
    cols.append(Col("lxdh", "联系电话", 100));  // as wide as the customers' list: a whole number
    for (auto [f, t] : std::initializer_list<std::pair<const char*, const char*>>{
             {"gsdz", "公司地址"}, {"gscz", "公司传真"}, {"yzbm", "邮政编码"}, {"dzyx", "电子邮箱"}, {"gswz", "公司网址"},
             {"gszh", "公司帐号"}, {"gssh", "公司税号"}, {"khyh", "开户银行"}, {"drph", "导入批号"},
             {"gabz", "备注"}, {"car_date", "登记日期"}})
      cols.append(Col(f, t));
  }
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  GridEh_khda->SetFooterVisible(true);
  qApp->installEventFilter(this);  // after the form's key navigation: sees PgUp/PgDn first
  lay->addWidget(GridEh_khda);
  resize(1000, 600);

  connect(Btn_search, &QPushButton::clicked, this, &PartnerListForm::Search);
  connect(Btn_qx, &QPushButton::clicked, this, &PartnerListForm::Clear);
  connect(Btn_add, &QPushButton::clicked, this, &PartnerListForm::Add);
  connect(Btn_edit, &QPushButton::clicked, this, &PartnerListForm::Edit);
  connect(Btn_del, &QPushButton::clicked, this, &PartnerListForm::Delete);
  connect(Btn_print, &QPushButton::clicked, this, &PartnerListForm::Print);
  connect(Btn_out, &QPushButton::clicked, this, &PartnerListForm::Export);
  connect(Btn_dr, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = IsCustomer(kind_) ? "TForm_khgl_khda_excel" : "TForm_khgl_gysda_excel", .owner = this});
  });
  connect(Btn_drsc, &QPushButton::clicked, this, [this] {
    BatchDeleteForm f(kind_, this);
    f.ShowModal();
  });
  connect(Btn_xssz, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TFrm_ColSelect", .callerTag = LayoutSection(kind_), .owner = this}); });
  connect(GridEh_khda, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_edit); });
  // Buttons whose forms are not built yet stay disabled, as their menu entries do.
  DisableUntilBuilt(Btn_dr, IsCustomer(kind_) ? "TForm_khgl_khda_excel" : "TForm_khgl_gysda_excel");
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
  DisableUntilBuilt(Btn_print, "TForm_kc_dysz");

  // On show: layout, rights, the current month unticked, focus on the name.
  GridEh_khda->RestoreLayout(vcl::GridLayoutFile(), LayoutSection(kind_));
  SetBitBtnRight(Btn_add, nullptr, cust ? "qx252" : "qx258");
  SetBitBtnRight(Btn_edit, nullptr, cust ? "qx253" : "qx259");
  SetBitBtnRight(Btn_del, nullptr, cust ? "qx254" : "qx260");
  // The print button follows the right the rights editor captions "打印", export "导出".
  SetBitBtnRight(Btn_print, nullptr, cust ? "qx256" : "qx262");
  SetBitBtnRight(Btn_out, nullptr, cust ? "qx255" : "qx261");
  SetBitBtnRight(Btn_dr, nullptr, cust ? "qx2521" : "qx2522");
  SetBitBtnRight(Btn_xssz, nullptr, "qx274");
  SetBitBtnRight(Btn_drsc, nullptr, cust ? "qx2523" : "qx2524");
  const QDate today = QDate::currentDate();
  const QDate first(today.year(), today.month(), 1);
  rq1.date->setDate(first);
  rq2.date->setDate(first.addMonths(1).addDays(-1));
  khmc->setFocus();
}

bool PartnerListForm::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() == QEvent::KeyPress && obj->isWidgetType() && static_cast<QWidget*>(obj)->window() == this) {
    auto* k = static_cast<QKeyEvent*>(ev);
    if (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown) {
      (k->key() == Qt::Key_PageUp ? static_cast<QWidget*>(khmc) : GridEh_khda)->setFocus();
      return true;
    }
    if (obj == GridEh_khda && forms::IsCtrlDelete(k)) return true;
  }
  return vcl::Form::eventFilter(obj, ev);
}

void PartnerListForm::Search() {
  const bool exact = R_jq->isChecked();
  QStringList where;
  vcl::Params p;
  QStringList marks;
  const QStringList internal = InternalPartnerNames(kind_);
  for (int i = 0; i < internal.size(); ++i) {
    marks << ":in" + QString::number(i);
    p.Set("in" + QString::number(i), internal[i]);
  }
  where << "khmc not in (" + marks.join(", ") + ")";
  AddMatch(where, p, {"khmc", "khmc_jm"}, khmc->text(), exact, "khmc");
  AddMatch(where, p, {"lxr"}, lxr->text(), exact, "lxr");
  AddMatch(where, p, {"lxdh"}, lxdh->text(), exact, "lxdh");
  if (khlb) AddMatch(where, p, {"khlb"}, khlb->currentText(), exact, "khlb");
  AddDateRange(where, p, "car_date", rq1, rq2);
  sql_ = "select * from " + PartnerTable(kind_) + " where " + where.join(" and ");
  params_ = p;
  Query_khda.SetSQL(sql_ + " order by id desc");
  Query_khda.Bind(p);
  Query_khda.Open();
  GridEh_khda->setFocus();
}

void PartnerListForm::RunBase() {
  QStringList marks;
  vcl::Params p;
  const QStringList internal = InternalPartnerNames(kind_);
  for (int i = 0; i < internal.size(); ++i) {
    marks << ":in" + QString::number(i);
    p.Set("in" + QString::number(i), internal[i]);
  }
  sql_ = "select * from " + PartnerTable(kind_) + " where khmc not in (" + marks.join(", ") + ")";
  params_ = p;
  Query_khda.SetSQL(sql_ + " order by id desc");
  Query_khda.Bind(p);
  Query_khda.Open();
}

void PartnerListForm::car_fresh() {
  if (HasRows()) {
    const int row = GridEh_khda->CurrentSourceRow();
    Query_khda.Close();
    Query_khda.Open();
    if (!Query_khda.IsEmpty()) GridEh_khda->SetCurrentSourceRow(std::min(std::max(row, 0), Query_khda.RecordCount() - 1));
  } else {
    RunBase();
  }
}

void PartnerListForm::Clear() {
  for (QLineEdit* e : {khmc, lxr, lxdh}) e->clear();
  if (khlb) khlb->setCurrentText("");
  khmc->setFocus();
}

void PartnerListForm::Add() {
  PartnerEntryForm entry(kind_, this);
  entry.Prepare();
  entry.ShowModal();
}

void PartnerListForm::Edit() {
  if (!HasRows()) return;
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  PartnerEntryForm entry(kind_, this);
  entry.EditId = Query_khda.FieldByName("id").AsString();
  entry.OldName = Query_khda.FieldByName("khmc").AsString();
  entry.setWindowTitle(IsCustomer(kind_) ? "客户档案[修改]" : "供应商档案[修改]");
  entry.FillFrom(Query_khda);
  entry.Prepare();
  entry.ShowModal();
}

void PartnerListForm::Delete() {
  if (!HasRows()) return;
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  const QString text = IsCustomer(kind_) ? "您确定要删除此条客户档案吗？" : "您确定要删除此条供应商档案吗？";
  if (vcl::MsgBox(text, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return;
  DeletePartner(Data().Conn, kind_, Query_khda.FieldByName("id").AsString());
  car_fresh();
}

void PartnerListForm::Export() { ExportList(GridEh_khda, this); }

void PartnerListForm::Print() {
  if (!HasRows()) return;
  const bool cust = IsCustomer(kind_);
  ListPrint p;
  p.sql = sql_;
  p.params = params_;
  p.rows = Query_khda.RecordCount();
  p.layoutKey = cust ? "打印客户档案" : "打印供应商档案";
  p.title = cust ? "客户档案" : "供应商档案";
  if (cust) {
    Decimal sum;
    for (int i = 0; i < Query_khda.RecordCount(); ++i)
      sum += Decimal::FromVariant(Query_khda.Value(i, Query_khda.FieldIndex("yck")));
    p.total = "预存款合计:" + sum.ToGroupedString(2) + " (元)";
    p.fields = QString("khmc=客户名称,lxr=联系人,lxdh=联系电话,gsdz=公司地址,yck=预存款,xyed=信用额度,khlb=级别,gabz=备注,"
                       "car_date=登记日期")
                   .split(',');
  } else {
    p.fields = QString("khmc=供应商名称,lxr=联系人,lxdh=联系电话,gsdz=公司地址,gabz=备注,car_date=登记日期").split(',');
  }
  OpenForm({.formClass = "TForm_kc_dysz", .extra = ListPrintExtra(p), .owner = this});
}

// ------------------------------------------------------------------ entry

PartnerEntryForm::PartnerEntryForm(PartnerKind kind, QWidget* parent) : vcl::Form(parent), kind_(kind) {
  const bool cust = IsCustomer(kind);
  setObjectName(cust ? "Form_khgl_khda_add" : "Form_khgl_gysda_add");
  setWindowTitle(cust ? "客户档案[新增]" : "供应商档案[新增]");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  int n = 0;
  auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    g->addWidget(new QLabel(label, this), n / 2, (n % 2) * 2);
    g->addWidget(e, n / 2, (n % 2) * 2 + 1);
    ++n;
    edits[name] = e;
    return e;
  };
  QLineEdit* name = edit("khmc", cust ? "客户名称:" : "供应商:");
  edit("khdm", cust ? "客户代码:" : "代码:");
  RefuseForbiddenChars(name);
  RefuseForbiddenChars(edit("lxr", "联系人:"));
  RefuseForbiddenChars(edit("lxdh", "联系电话:"));
  edit("gscz", "公司传真:");
  edit("yzbm", "邮政编码:");
  edit("dzyx", "电子邮箱:");
  edit("gswz", "公司网址:");
  if (cust) {
    // Money is kept to the fen: the limit typed with more decimals is taken rounded.
    RoundMoneyOnLeave(edit("xyed", "信用额度:"));
    edit("yck", "预 存 款:")->setReadOnly(true);
  }
  edit("gsdz", "公司地址:");
  edit("gssh", "公司税号:");
  edit("gszh", "公司帐号:");
  edit("khyh", "开户银行:");
  edit("gabz", "公司备注:");
  edit("khmc_jm", "拼音简码:");
  if (cust) {
    khlb = NewLevelBox(this);
    g->addWidget(new QLabel("客户级别:", this), n / 2, (n % 2) * 2);
    g->addWidget(khlb, n / 2, (n % 2) * 2 + 1);
    ++n;
  }
  edit("khmc_wbjm", "五笔简码:");
  rq = new QDateEdit(QDate::currentDate(), this);
  rq->setObjectName("rq");
  rq->setDisplayFormat("yyyy-MM-dd");
  g->addWidget(new QLabel("登记日期:", this), n / 2, (n % 2) * 2);
  g->addWidget(rq, n / 2, (n % 2) * 2 + 1);
  lay->addLayout(g);
  auto* bl = new QHBoxLayout;
  gys = new QCheckBox(cust ? "也是供应商" : "也是客户", this);
  gys->setObjectName("gys");
  bl->addWidget(gys);
  if (cust) {
    SB_add = AddButton(this, bl, "SB_add", "追加预存款");
    SB_add->setToolTip("追加预存款:F8");
  }
  bl->addStretch();
  Btn_save = AddButton(this, bl, "Btn_save", "保存[F1]");
  Btn_close = AddButton(this, bl, "Btn_close", "关闭[Esc]");
  lay->addLayout(bl);

  connect(name, &QLineEdit::textChanged, this, [this](const QString& t) {
    edits["khmc_jm"]->setText(GetPinyinInitials(t));
    edits["khmc_wbjm"]->setText(GetWubiCode(Data().Conn, t));
  });
  connect(Btn_save, &QPushButton::clicked, this, &PartnerEntryForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetMainAction(Btn_save);
  if (SB_add) {
    connect(SB_add, &QPushButton::clicked, this, &PartnerEntryForm::AddPrepayment);
    AddShortcut(Qt::Key_F8, SB_add);
  }
}

void PartnerEntryForm::Prepare() {
  const bool cust = IsCustomer(kind_);
  if (EditId.isEmpty()) rq->setDate(QDate::fromString(Params().TodayText, "yyyy-MM-dd").isValid()
                                        ? QDate::fromString(Params().TodayText, "yyyy-MM-dd")
                                        : QDate::currentDate());
  if (SB_add) SetSpeedButtonRight(SB_add, nullptr, "qx2520");
  Btn_save->setEnabled(UserHolds(cust ? "qx252" : "qx258"));
  const bool view = ViewTag == (cust ? "CKJK" : "RKFK");
  if (view) {
    Btn_save->setEnabled(false);
    gys->setEnabled(false);
    if (SB_add) SB_add->setEnabled(false);
    vcl::Query q(Data().Conn);
    q.SetSQL("select * from " + PartnerTable(kind_) + " where khmc = :n").Bind("n", edits["khmc"]->text());
    q.Open();
    if (!q.IsEmpty()) FillFrom(q);
  }
  edits["khmc"]->setFocus();
}

void PartnerEntryForm::FillFrom(const vcl::Query& row) {
  for (auto it = edits.begin(); it != edits.end(); ++it) {
    const int i = row.FieldIndex(it.key());
    if (i < 0) continue;
    const QString col = it.key();
    it.value()->setText(col == "xyed" || col == "yck" ? Money(Decimal::FromField(row.FieldByName(col)))
                                                      : row.FieldByName(col).AsString());
  }
  // The initials as stored (the name change above computed them afresh).
  if (row.FieldIndex("khmc_jm") >= 0) edits["khmc_jm"]->setText(row.FieldByName("khmc_jm").AsString());
  if (row.FieldIndex("khmc_wbjm") >= 0 && !row.FieldByName("khmc_wbjm").AsString().isEmpty())
    edits["khmc_wbjm"]->setText(row.FieldByName("khmc_wbjm").AsString());
  if (khlb) khlb->setCurrentText(row.FieldByName("khlb").AsString());
  const QDate d = QDate::fromString(row.FieldByName("car_date").AsString(), "yyyy-MM-dd");
  if (d.isValid()) rq->setDate(d);
}

PartnerValues PartnerEntryForm::Values() const {
  PartnerValues v;
  for (auto it = edits.begin(); it != edits.end(); ++it) {
    if (it.key() == "xyed") v[it.key()] = MoneyOf(it.value());
    else if (it.key() == "yck") v[it.key()] = Decimal::ParseOr0(it.value()->text());
    else v[it.key()] = it.value()->text();
  }
  if (khlb) v["khlb"] = khlb->currentText();
  v["car_date"] = rq->date().toString("yyyy-MM-dd");
  return v;
}

void PartnerEntryForm::ClearInputs() { ClearFormInputs(this); }

bool PartnerEntryForm::Save() {
  if (!Btn_save->isEnabled()) return false;
  const bool cust = IsCustomer(kind_);
  QLineEdit* name = edits["khmc"];
  const QString label = cust ? "【客户名称】" : "【供应商名称】";
  if (name->text().isEmpty()) {
    vcl::ShowInfo(label + "不能为空！", this);
    name->setFocus();
    return false;
  }
  vcl::Connection& conn = Data().Conn;
  const auto taken = [&] {
    vcl::ShowInfo(label + "己存在，请重新输入！", this);
    name->setFocus();
    return false;
  };
  if (PartnerNameTaken(conn, kind_, name->text(), EditId)) return taken();
  if (edits.contains("xyed") && !CheckTypedAmount(edits["xyed"], "信用额度", this)) return false;
  const PartnerValues v = Values();
  try {
    // Both files or neither: a customer kept without the supplier row the tick asked for
    // would then be refused as taken on the next save.
    vcl::Transaction t(conn);
    if (EditId.isEmpty()) InsertPartner(conn, kind_, v);
    else if (!UpdatePartner(conn, kind_, EditId, v, OldName)) return taken();
    if (gys->isChecked()) InsertIntoOtherFileIfMissing(conn, kind_, v);
    t.Commit();
  } catch (const vcl::DbError& e) {
    // Nothing was written: the clerk is told, and the entry stays open on the name.
    vcl::ShowInfo(e.Message(), this);
    name->setFocus();
    return false;
  }
  const QString openerTag = cust ? "CK" : "RK";
  if (CallerTag == openerTag) {
    QWidget* bill = FindForm(cust ? "Form_xs_xsd" : "Form_rk_rkd");
    SetControlText(bill, cust ? "khmc" : "gys", v.value("khmc").toString());
    SetControlText(bill, "lxdh", v.value("lxdh").toString());
    if (bill)
      if (QWidget* list = bill->findChild<QWidget*>(cust ? "GridEh_khmc" : "GridEh_gys")) list->hide();
    accept();
    return true;
  }
  ClearInputs();
  if (CallerTag == (cust ? "Form_khda_search" : "Form_gysda_search"))
    RunHandler(FindForm(CallerTag), "car_fresh_px");
  else
    RunHandler(FindForm(cust ? "Form_khgl_khda" : "Form_khgl_gysda"), "car_fresh");
  name->setFocus();
  if (!EditId.isEmpty()) accept();
  return true;
}

void PartnerEntryForm::AddPrepayment() {
  if (!SB_add || !SB_add->isEnabled()) return;
  QString answer;
  if (!vcl::InputQuery("追加预存款", "请输入本次追加的预存款金额：", answer, this) || answer.isEmpty()) return;
  const std::optional<Decimal> parsed = Decimal::Parse(answer);
  // Money is credited to the fen, as the box shows it: 50.555 is 50.56.
  const Decimal amount = parsed.value_or(Decimal()).Round(2);
  if (!parsed) {
    vcl::ShowInfo("输入格式不正确，只能输入数字！", this);
    return;
  }
  QLineEdit* yck = edits["yck"];
  if (EditId.isEmpty()) {
    // A new customer has left no money yet: the box holds the opening deposit the F8 before
    // put there, which a pay-back cannot be taken from.
    if (amount.IsNegative()) {
      vcl::ShowInfo(PrepaymentShortText(Decimal::ParseOr0(yck->text())), this);
      return;
    }
    yck->setText(Money(amount));
    return;
  }
  const PrepaymentResult r = khgl::AddPrepayment(Data().Conn, EditId, amount);
  if (r.outcome == PrepaymentResult::Gone) {
    vcl::ShowInfo("此客户档案已不存在（可能已在其他工作站删除），预存款未追加！", this);
    return;
  }
  // The amount now stored, also when a pay-back was refused: it may have changed elsewhere.
  yck->setText(Money(r.stored));
  if (r.outcome == PrepaymentResult::Short) {
    vcl::ShowInfo(PrepaymentShortText(r.stored), this);
    return;
  }
  RunHandler(FindForm("Form_khgl_khda"), "car_fresh");
}

// ------------------------------------------------------------------ batch delete

BatchDeleteForm::BatchDeleteForm(PartnerKind kind, QWidget* parent)
    : BatchDeleteForm(PartnerTable(kind), IsCustomer(kind) ? "Form_khgl_khda_phsc" : "Form_khgl_gysda_phsc",
                      IsCustomer(kind) ? "Form_khgl_khda" : "Form_khgl_gysda", parent) {}

BatchDeleteForm::BatchDeleteForm(const QString& table, const QString& formVariable, const QString& listVariable,
                                 QWidget* parent)
    : vcl::Form(parent), table_(table), list_(listVariable) {
  setObjectName(formVariable);
  setWindowTitle("导入删除");
  auto* lay = new QVBoxLayout(this);
  auto* l = new QLabel("输入要删除的导入批号:", this);
  l->setObjectName("L_bz");
  lay->addWidget(l);
  drph = new QLineEdit(this);
  drph->setObjectName("drph");
  lay->addWidget(drph);
  auto* bl = new QHBoxLayout;
  Btn_save = AddButton(this, bl, "Btn_save", "开始删除[F1]");
  Btn_close = AddButton(this, bl, "Btn_close", "关闭[Esc]");
  lay->addLayout(bl);
  connect(Btn_save, &QPushButton::clicked, this, &BatchDeleteForm::Run);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetMainAction(Btn_save);
  drph->setFocus();
}

bool BatchDeleteForm::Run() {
  if (drph->text().trimmed().isEmpty()) {
    vcl::ShowInfo("导入批号不能为空！", this);
    drph->setFocus();
    return false;
  }
  if (!vcl::AskYesNo("数据删除不能恢复，是否确认要删除该导入批号的全部数据？", this)) return false;
  if (!vcl::AskYesNo("再次确认是否要删除？", this)) return false;
  DeleteImportBatch(Data().Conn, table_, drph->text());
  vcl::MsgBox("     删除成功     ", vcl::MsgButtons::Ok, vcl::MsgIcon::None, this, "提示");
  RunHandler(FindForm(list_), "car_fresh");
  accept();
  return true;
}

// ------------------------------------------------------------------ registration

void RegisterForms() {
  auto list = [](PartnerKind k) {
    return [k](const OpenRequest& r) {
      PartnerListForm f(k, r.owner);
      if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
      f.ShowModal();
    };
  };
  RegisterForm("TForm_khgl_khda", list(PartnerKind::Customer));
  RegisterForm("TForm_khgl_gysda", list(PartnerKind::Supplier));
  auto entry = [](PartnerKind k) {
    return [k](const OpenRequest& r) {
      PartnerEntryForm f(k, r.owner);
      f.CallerTag = r.callerTag;
      f.ViewTag = r.extra.value("ViewTag");
      if (r.extra.contains("khmc")) f.edits["khmc"]->setText(r.extra.value("khmc"));
      if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
      f.Prepare();
      f.ShowModal();
    };
  };
  RegisterForm("TForm_khgl_khda_add", entry(PartnerKind::Customer));
  RegisterForm("TForm_khgl_gysda_add", entry(PartnerKind::Supplier));
  auto picker = [](PartnerKind k) {
    return [k](const OpenRequest& r) {
      PartnerPicker f(k, r.owner);
      f.CallerTag = r.callerTag;
      f.Prepare();
      f.ShowModal();
    };
  };
  RegisterForm("TForm_khda_search", picker(PartnerKind::Customer));
  RegisterForm("TForm_gysda_search", picker(PartnerKind::Supplier));
  RegisterMemberForms();
  RegisterAppointmentForms();
  RegisterOpeningForm();
  RegisterServiceLineForms();
  RegisterSummaryForms();
}

}  // namespace dealer::khgl
