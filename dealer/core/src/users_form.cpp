#include "dealer/users_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/main_window.h"
#include "dealer/params.h"
#include "dealer/password.h"
#include "dealer/rights.h"
#include "dealer/session.h"

namespace dealer {

namespace {
// The rights of the user of a name as the user boxes list them: the enabled one, where a
// barred user bears the same name.
const char kRightsOfName[] =
    "select ID, QX, CJGLY_BS from TableUsers where MC = :mc order by case when SYXT_YESNO = 'YES' then 0 else 1 end, ID";

// A name typed into a user box that names no user whose rights the logged-in user may set:
// none at all, or the super user, whom only a super user sees.
bool RightsOutOfReach(const vcl::Query& q) {
  return q.IsEmpty() || (q.FieldByName("CJGLY_BS").AsString() == "*Y*" && Login().CurSuperFlag != "*Y*");
}

void Info(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent, Params().MsgTitle);
}
QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
  return vcl::NewButton(parent, name, text);
}
}  // namespace

TForm_sjwh_xtyh::TForm_sjwh_xtyh(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_sjwh_xtyh");
  setWindowTitle("系统用户");
  resize(900, 600);
  auto* outer = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  outer->addWidget(PageControl1);

  // Page 1: the users.
  auto* p1 = new QWidget;
  auto* v1 = new QVBoxLayout(p1);
  auto* bar = new QHBoxLayout;
  Btn_add = Button("新增[F1]", "Btn_add", p1);
  Btn_edit = Button("修改[F2]", "Btn_edit", p1);
  Btn_del = Button("删除[F3]", "Btn_del", p1);
  Btn_copy = Button("复制权限[F8]", "Btn_copy", p1);
  for (QPushButton* b : {Btn_add, Btn_edit, Btn_del, Btn_copy}) bar->addWidget(b);
  bar->addStretch();
  v1->addLayout(bar);
  GridEh_user = new QTableWidget(0, 5, p1);
  GridEh_user->setObjectName("GridEh_user");
  GridEh_user->setHorizontalHeaderLabels({"代码", "姓名", "禁止使用", "是否管理员", "备注"});
  GridEh_user->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridEh_user->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridEh_user->setSelectionMode(QAbstractItemView::SingleSelection);
  GridEh_user->verticalHeader()->hide();
  GridEh_user->horizontalHeader()->setStretchLastSection(true);
  v1->addWidget(GridEh_user);
  L_count = new QLabel(p1);
  v1->addWidget(L_count);
  PageControl1->addTab(p1, "新增用户");

  // Page 2: the rights.
  auto* p2 = new QWidget;
  auto* v2 = new QVBoxLayout(p2);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("请选择设置权限的用户", p2));
  xm = new QComboBox(p2);
  xm->setObjectName("xm");
  xm->setEditable(true);
  xm->setMinimumWidth(160);
  top->addWidget(xm);
  Btn_all = Button("全选", "Btn_all", p2);
  Btn_save = Button("保存权限", "Btn_save", p2);
  top->addWidget(Btn_all);
  top->addWidget(Btn_save);
  top->addStretch();
  v2->addLayout(top);
  auto* modules = new QTabWidget(p2);
  modules->setObjectName("xpPageControl");
  v2->addWidget(modules);
  QGridLayout* grid = nullptr;
  int row = 0, col = 0;
  for (const RightBox& b : RightsCatalogue()) {
    if (b.kind == RightBox::Page) {
      auto* scroll = new QScrollArea;
      auto* inner = new QWidget;
      grid = new QGridLayout(inner);
      grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
      scroll->setWidget(inner);
      scroll->setWidgetResizable(true);
      modules->addTab(scroll, b.pageCaption);
      row = 0;
      col = 0;
    }
    if (!grid) continue;
    if (b.kind == RightBox::Group) {
      auto* l = new QLabel(b.caption);
      l->setStyleSheet("font-weight: bold; color: #2050a0");
      grid->addWidget(l, ++row, 0);
      col = 1;
      continue;
    }
    auto* cb = new QCheckBox(b.caption);
    cb->setObjectName(QString("qx%1").arg(b.number));
    boxes[b.number] = cb;
    if (b.kind == RightBox::Hidden) {
      cb->setParent(p2);
      cb->hide();
      continue;
    }
    if (b.kind == RightBox::Page || b.kind == RightBox::Function) {
      QFont f = cb->font();
      f.setBold(true);
      cb->setFont(f);
      grid->addWidget(cb, ++row, 0);
      col = 1;
    } else {
      if (col > 8) {
        ++row;
        col = 1;
      }
      grid->addWidget(cb, row, col++);
    }
  }
  PageControl1->addTab(p2, "用户权限");

  AddShortcut(Qt::Key_F1, Btn_add);
  AddShortcut(Qt::Key_F2, Btn_edit);
  AddShortcut(Qt::Key_F3, Btn_del);
  AddShortcut(Qt::Key_F8, Btn_copy);
  AddShortcut(Qt::Key_F5, Btn_all);
  AddShortcut(Qt::Key_F6, Btn_save);
  Keys().AddGrid(GridEh_user);
  connect(Btn_add, &QPushButton::clicked, this, &TForm_sjwh_xtyh::AddUser);
  connect(Btn_edit, &QPushButton::clicked, this, &TForm_sjwh_xtyh::EditUser);
  connect(Btn_del, &QPushButton::clicked, this, &TForm_sjwh_xtyh::DeleteUser);
  connect(Btn_copy, &QPushButton::clicked, this, &TForm_sjwh_xtyh::CopyRights);
  connect(Btn_all, &QPushButton::clicked, this, &TForm_sjwh_xtyh::ToggleAll);
  connect(Btn_save, &QPushButton::clicked, this, &TForm_sjwh_xtyh::SaveRights);
  // A double click edits as 修改 does, so only with its right.
  connect(GridEh_user, &QTableWidget::cellDoubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_edit); });
  connect(xm, &QComboBox::currentTextChanged, this, &TForm_sjwh_xtyh::LoadRightsOf);
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 1) ShowRightsPage();
    else LoadList(true);
  });

  SetBitBtnRight(Btn_add, nullptr, "qx20");
  SetBitBtnRight(Btn_edit, nullptr, "qx21");
  SetBitBtnRight(Btn_del, nullptr, "qx22");
  SetBitBtnRight(Btn_save, nullptr, "qx23");
  // Copying rights sets the rights of a user as 保存权限 does.
  SetBitBtnRight(Btn_copy, nullptr, "qx23");
  LoadList(true);
}

void TForm_sjwh_xtyh::LoadList(bool allOfThem) {
  if (allOfThem) {
    listSql_ = "select ID, DM, MC, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, BZ from TableUsers";
    if (Login().CurSuperFlag != "*Y*") listSql_ += " where CJGLY_BS = '*N*'";
  } else {
    listSql_ = "select ID, DM, MC, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, BZ from TableUsers "
               "where SYXT_YESNO = 'YES' and CJGLY_BS = '*N*'";
  }
  listSql_ += " order by ID";
  vcl::Query q(Data().Conn);
  q.SetSQL(listSql_);
  q.Open();
  rows_.clear();
  for (q.First(); !q.Eof(); q.Next())
    rows_.push_back({q.FieldByName("ID").AsLargeInt(), q.FieldByName("DM").AsString(), q.FieldByName("MC").AsString(),
                     q.FieldByName("MM").AsString(), q.FieldByName("SYXT_YESNO").AsString(),
                     q.FieldByName("GLY_YESNO").AsString(), q.FieldByName("CJGLY_BS").AsString(),
                     q.FieldByName("BZ").AsString()});
  GridEh_user->setRowCount(static_cast<int>(rows_.size()));
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const Row& r = rows_[i];
    const QString cells[5] = {r.DM, r.MC, r.SYXT_YESNO == "NO" ? "√" : "", r.GLY_YESNO, r.BZ};
    for (int c = 0; c < 5; ++c) GridEh_user->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
  L_count->setText(QString("共 %1 个用户").arg(rows_.size()));
  if (!rows_.empty() && GridEh_user->currentRow() < 0) GridEh_user->selectRow(0);
}

int TForm_sjwh_xtyh::CurrentRow() const { return GridEh_user->currentRow(); }
void TForm_sjwh_xtyh::SetCurrentRow(int row) { GridEh_user->selectRow(row); }

void TForm_sjwh_xtyh::car_fresh() {
  const int row = CurrentRow();
  if (rows_.empty()) {
    LoadList(false);
    return;
  }
  LoadList(!listSql_.contains("SYXT_YESNO = 'YES'"));
  if (rows_.empty()) return;
  SetCurrentRow(std::min(row < 0 ? 0 : row, static_cast<int>(rows_.size()) - 1));
}

void TForm_sjwh_xtyh::ShowRightsPage() {
  PageControl1->setCurrentIndex(1);
  const QString keep = xm->currentText();
  FillUserCombo(xm);
  xm->setEditText(keep);
}

void TForm_sjwh_xtyh::LoadRightsOf(const QString& name) {
  vcl::Query& q = Data().Query_cx;
  q.SetSQL(kRightsOfName);
  q.Bind("mc", name);
  q.Open();
  if (!RightsOutOfReach(q)) {
    const QString rights = q.FieldByName("QX").AsString();
    loadedFor_ = name;
    loaded_.clear();
    for (auto& [n, box] : boxes) {
      box->setChecked(HoldsRight(rights, QString::number(n)));
      if (box->isChecked()) loaded_.insert(n);
    }
  }
  q.Close();
}

void TForm_sjwh_xtyh::ToggleAll() {
  const bool tick = Btn_all->text() == "全选";
  for (auto& [n, box] : boxes) box->setChecked(tick);
  Btn_all->setText(tick ? "全清" : "全选");
}

void TForm_sjwh_xtyh::SaveRights() {
  const QString name = xm->currentText();
  if (name.isEmpty()) {
    Info(this, "请选择您要设定权限的[用户名]！");
    xm->setFocus();
    return;
  }
  // The boxes of the user loaded here: another workstation may have changed the user's
  // rights since; only the boxes changed here change them, the others stay as stored. The
  // rights are read and written under the users table's lock, on the row the boxes show (the
  // enabled one of the name), so that neither another station's save in between nor a barred
  // user of the same name takes them.
  vcl::Connection& conn = Data().Conn;
  vcl::Transaction tx(conn);
  vcl::LockTableForWrite(conn, "TableUsers");
  vcl::Query r(conn);
  r.SetSQL(kRightsOfName);
  r.Bind("mc", name);
  r.Open();
  if (RightsOutOfReach(r)) {
    r.Close();
    tx.Rollback();
    Info(this, "用户名[" + name + "]不存在，权限未保存！");
    xm->setFocus();
    return;
  }
  const qlonglong id = r.FieldByName("ID").AsLargeInt();
  const QString stored = r.FieldByName("QX").AsString();
  r.Close();
  const bool merge = name == loadedFor_;
  std::vector<int> ticked;
  for (auto& [n, box] : boxes) {
    const bool changedHere = box->isChecked() != loaded_.contains(n);
    if (merge && !changedHere ? HoldsRight(stored, QString::number(n)) : box->isChecked()) ticked.push_back(n);
  }
  conn.Exec("update TableUsers set QX = :qx where ID = :id", {{"qx", RightsText(ticked)}, {"id", id}});
  tx.Commit();
  if (merge) LoadRightsOf(name);  // the boxes show what is stored now
  if (Form_windows) Form_windows->car_qx_fresh();
  Info(this, "用户名[" + name + "]权限设定成功！");
}

void TForm_sjwh_xtyh::AddUser() {
  TForm_sjwh_xtyh_addedit dlg(this, QString());
  dlg.exec();
}

void TForm_sjwh_xtyh::EditUser() {
  const int row = CurrentRow();
  if (row < 0 || rows_.empty()) return;
  TForm_sjwh_xtyh_addedit dlg(this, QString::number(rows_[row].id));
  dlg.setWindowTitle("修改用户");
  dlg.exec();
}

void TForm_sjwh_xtyh::DeleteUser() {
  const int row = CurrentRow();
  if (row < 0 || rows_.empty() || rows_[row].CJGLY_BS == "*Y*") return;
  if (vcl::MsgBox("您确定要删除系统中的此用户吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this,
                  Params().MsgTitle) != vcl::MsgResult::Yes)
    return;
  vcl::Query& q = Data().Query_del;
  q.SetSQL("delete from TableUsers where ID = :id");
  q.Bind("id", rows_[row].id);
  q.ExecSQL();
  car_fresh();
}

void TForm_sjwh_xtyh::CopyRights() {
  const int row = CurrentRow();
  if (row < 0 || rows_.empty()) return;
  TForm_sjwh_xtyh_fzqx dlg(this, QString::number(rows_[row].id));
  dlg.exec();
}

TForm_sjwh_xtyh_addedit::TForm_sjwh_xtyh_addedit(TForm_sjwh_xtyh* users, const QString& editId)
    : vcl::Form(users), EditId(editId), users_(users) {
  setObjectName("Form_sjwh_xtyh_addedit");
  setWindowTitle("新增用户");
  auto* form = new QFormLayout(this);
  dm = new QLineEdit(this);
  mc = new QLineEdit(this);
  mm = new vcl::PasswordEdit(this);
  gly = new QComboBox(this);
  gly->addItems({"否", "是"});
  bz = new QLineEdit(this);
  jzsy = new QCheckBox("禁止使用", this);
  form->addRow("代    码:", dm);
  form->addRow("姓    名:", mc);
  form->addRow("密    码:", mm);
  form->addRow("管 理 员:", gly);
  form->addRow("备    注:", bz);
  form->addRow(QString(), jzsy);
  auto* bar = new QHBoxLayout;
  Btn_save = Button("保存[F1]", "Btn_save", this);
  Btn_close = Button("关闭[Esc]", "Btn_close", this);
  bar->addWidget(Btn_save);
  bar->addWidget(Btn_close);
  form->addRow(bar);
  SetMainAction(Btn_save);
  connect(Btn_save, &QPushButton::clicked, this, [this] { Save(); });
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);

  if (!EditId.isEmpty()) {
    const int row = users_->CurrentRow();
    const auto& r = users_->Rows()[row];
    dm->setText(r.DM);
    mc->setText(r.MC);
    storedMM_ = r.MM;
    mm->setText(r.MM);
    bz->setText(r.BZ);
    gly->setCurrentIndex(r.GLY_YESNO == "是" ? 1 : 0);
    jzsy->setChecked(r.SYXT_YESNO == "NO");
    shown_ = {{"MC", mc->text()}, {"BZ", bz->text()}, {"GLY_YESNO", gly->currentText()},
              {"SYXT_YESNO", jzsy->isChecked() ? "NO" : "YES"}};
  } else {
    const QVariant maxId = Data().Conn.Scalar("select max(ID) from TableUsers");
    dm->setText(QString::number(maxId.isNull() ? 1 : maxId.toLongLong() + 1));
  }
  mc->setFocus();
}

bool TForm_sjwh_xtyh_addedit::Save() {
  if (!vcl::CheckRequired({{dm, "[代码]不能为空！"}, {mc, "[姓名]不能为空！"}, {mm, "[密码]不能为空！"}}, this))
    return false;
  const QString enabled = jzsy->isChecked() ? "NO" : "YES";
  auto refuseName = [this] {
    Info(this, "此姓名的用户己存在，请重新输入！");
    mc->setFocus();
    return false;
  };
  // The password box shows the stored value of an edited user; only a changed text is
  // a new password.
  const bool unchanged = !EditId.isEmpty() && mm->text() == storedMM_;
  if (!EditId.isEmpty()) {
    // The list may be older than the user's row (another workstation barred the user or
    // set a new password meanwhile): only what was changed here is written.
    vcl::Params p{{"id", EditId.toLongLong()}};
    QStringList sets;
    const std::pair<const char*, QString> now[] = {
        {"MC", mc->text()}, {"BZ", bz->text()}, {"GLY_YESNO", gly->currentText()}, {"SYXT_YESNO", enabled}};
    for (const auto& [column, value] : now) {
      if (shown_.value(column) == value) continue;
      sets << QStringLiteral("%1 = :%1").arg(column);
      p.Set(column, value);
    }
    if (shown_.value("MC") != mc->text()) {
      sets << "MC_JM = :MC_JM";
      p.Set("MC_JM", GetPinyinInitials(mc->text()));
    }
    if (!unchanged) {
      sets << "MM = :MM";
      p.Set("MM", HashPassword(mm->text()));
    }
    vcl::Connection& conn = Data().Conn;
    bool there = false;
    {
      vcl::Transaction tx(conn);
      vcl::LockTableForWrite(conn, "TableUsers");  // no other station takes the name meanwhile
      if (EnabledUserNamed(conn, mc->text(), EditId.toLongLong())) {
        tx.Rollback();
        return refuseName();
      }
      there = conn.Scalar("select ID from TableUsers where ID = :id", {{"id", EditId.toLongLong()}}).isValid();
      if (there && !sets.isEmpty()) conn.Exec("update TableUsers set " + sets.join(", ") + " where ID = :id", p);
      // An old clear-text password left as it was is stored hashed now.
      if (there && unchanged && !IsPasswordHash(storedMM_))
        conn.Exec("update TableUsers set MM = :mm where ID = :id and MM = :old",
                  {{"mm", HashPassword(storedMM_)}, {"id", EditId.toLongLong()}, {"old", storedMM_}});
      tx.Commit();
    }
    users_->car_fresh();
    if (!there) {
      Info(this, "此用户已被删除，不能修改！");
      reject();
      return false;
    }
    Info(this, "用户修改成功，请记住新的密码！");
    accept();
    return true;
  }
  UserRow row;
  row.DM = dm->text();
  row.MC = mc->text();
  row.SYXT_YESNO = enabled;
  row.GLY_YESNO = gly->currentText();
  row.BZ = bz->text();
  if (!AddUser(Data().Conn, row, GetPinyinInitials(mc->text()), mm->text())) return refuseName();
  const bool setRights = vcl::MsgBox("用户新增成功，请设定用户权限！", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning,
                                     this, Params().MsgTitle) == vcl::MsgResult::Yes;
  users_->car_fresh();
  accept();
  if (setRights) {
    users_->ShowRightsPage();
    users_->xm->setEditText(mc->text());
  }
  return true;
}

TForm_sjwh_xtyh_fzqx::TForm_sjwh_xtyh_fzqx(TForm_sjwh_xtyh* users, const QString& editId)
    : vcl::Form(users), EditId(editId), users_(users) {
  setObjectName("Form_sjwh_xtyh_fzqx");
  setWindowTitle("复制权限");
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel("选择复制的用户名:", this));
  oper_name = new QComboBox(this);
  oper_name->setObjectName("oper_name");
  oper_name->setEditable(true);
  v->addWidget(oper_name);
  auto* bar = new QHBoxLayout;
  Btn_save = Button("保存[F1]", "Btn_save", this);
  Btn_close = Button("关闭[Esc]", "Btn_close", this);
  bar->addWidget(Btn_save);
  bar->addWidget(Btn_close);
  v->addLayout(bar);
  SetMainAction(Btn_save);
  connect(Btn_save, &QPushButton::clicked, this, [this] { Save(); });
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  FillUserCombo(oper_name);
  oper_name->setEditText(QString());
}

bool TForm_sjwh_xtyh_fzqx::Save() {
  if (oper_name->currentText().isEmpty()) {
    vcl::MsgBox("用户名不能为空！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, Params().BeautyMsgTitle);
    oper_name->setFocus();
    return false;
  }
  if (!EditId.isEmpty()) {
    const QString from = oper_name->currentText();
    vcl::Query& q = Data().Query_cx;
    q.SetSQL(kRightsOfName);
    q.Bind("mc", from);
    q.Open();
    if (RightsOutOfReach(q)) {
      q.Close();
      Info(this, "用户名[" + from + "]不存在，权限未复制！");
      oper_name->setFocus();
      return false;
    }
    const QString rights = q.FieldByName("QX").AsString();
    q.Close();
    const int written =
        Data().Conn.Exec("update TableUsers set QX = :qx where ID = :id", {{"qx", rights}, {"id", EditId.toLongLong()}});
    if (written == 0) {
      Info(this, "此用户已被删除，权限未复制！");
      users_->car_fresh();
      reject();
      return false;
    }
    vcl::MsgBox("     复制成功!     ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
  }
  users_->car_fresh();
  accept();
  return true;
}

}  // namespace dealer
