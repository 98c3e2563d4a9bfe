// smsdesk's gateway account panel, sent-log query, pickers and send form.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "forms_common.h"
#include "smsdesk/forms.h"

namespace smsdesk {

namespace {
void Notice(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent, QStringLiteral("提示"));
}
void ErrorBox(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Error, parent, QStringLiteral("错误"));
}
// The state line of a reply; a failed one is followed by the gateway's reason.
QString StateText(const dealer::sms::CommonReturn& r, const char* ok, const char* failed) {
  if (r.RetCode == dealer::sms::RetType::Sucess) return QString("状态:") + ok;
  const QString reason = QString::fromStdString(r.Msg).trimmed();
  return QString("状态:") + failed + (reason.isEmpty() ? QString() : "\n原因:" + reason);
}
QLineEdit* NamedEdit(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}
}  // namespace

// ================================================================ account panel

AccountPanel::AccountPanel(vcl::Connection& conn, QWidget* parent) : QWidget(parent), conn_(conn) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  G_login = new QGroupBox("账户登录", this);
  auto* f = new QFormLayout(G_login);
  EditUserID = NamedEdit(G_login, "EditUserID");
  EditAccount = NamedEdit(G_login, "EditAccount");
  EditPassword = new vcl::PasswordEdit(G_login);
  EditPassword->setObjectName("EditPassword");
  f->addRow("ID号：", EditUserID);
  f->addRow("账号：", EditAccount);
  f->addRow("密码：", EditPassword);
  auto* bar = new QHBoxLayout;
  BtnLogin = vcl::NewButton(G_login, "BtnLogin", "测试连接", bar);
  BtnLoginOff = vcl::NewButton(G_login, "BtnLoginOff", "断开", bar);
  BtnSave = vcl::NewButton(G_login, "BtnSave", "保存", bar);
  f->addRow(bar);
  v->addWidget(G_login);
  G_manage = new QGroupBox("账户管理", this);
  auto* m = new QHBoxLayout(G_manage);
  BtnLocate = vcl::NewButton(G_manage, "BtnLocate", "查询余额(剩余条数)", m);
  v->addWidget(G_manage);
  G_reply = new QGroupBox("提示信息", this);
  auto* r = new QVBoxLayout(G_reply);
  MemoLoginReturn = new QPlainTextEdit(G_reply);
  MemoLoginReturn->setObjectName("MemoLoginReturn");
  MemoLoginReturn->setReadOnly(true);
  r->addWidget(MemoLoginReturn);
  v->addWidget(G_reply, 1);
  connect(BtnLogin, &QPushButton::clicked, this, &AccountPanel::BtnLoginClick);
  connect(BtnLoginOff, &QPushButton::clicked, this, &AccountPanel::BtnLoginOffClick);
  connect(BtnSave, &QPushButton::clicked, this, &AccountPanel::BtnSaveClick);
  connect(BtnLocate, &QPushButton::clicked, this, &AccountPanel::BtnLocateClick);
}

void AccountPanel::Load() {
  const GatewayAccount a = LoadAccount(conn_);
  id_ = a.id;
  EditUserID->setText(a.userId);
  EditAccount->setText(a.account);
  EditPassword->setText(a.password);
}

GatewayAccount AccountPanel::Trimmed() const {
  return {id_, EditUserID->text().trimmed(), EditAccount->text().trimmed(), EditPassword->text().trimmed()};
}

void AccountPanel::BtnSaveClick() {
  if (!Saved(this, [this] {
        return SaveAccount(conn_, {id_, EditUserID->text(), EditAccount->text(), EditPassword->text()})
                   ? QString()
                   : DeletedElsewhereText("此短信账户");
      }))
    return;
  Notice(this, "     保存成功     ");
}

void AccountPanel::BtnLoginClick() {
  MemoLoginReturn->clear();
  const GatewayAccount a = Trimmed();
  if (a.userId.isEmpty() || a.account.isEmpty() || a.password.isEmpty()) {
    ErrorBox(this, "请输入完整的帐号和密码信息！");
    return;
  }
  const dealer::sms::RetLoginInfo r =
      Env().proxy()->UserLogin(a.userId.toStdString(), a.account.toStdString(), a.password.toStdString());
  if (r.RetCode == dealer::sms::RetType::Sucess) {
    token_ = r.Token;
    BtnLogin->setEnabled(false);
    BtnLoginOff->setEnabled(true);
    BtnLocate->setEnabled(true);
  }
  MemoLoginReturn->setPlainText(StateText(r, "连接成功", "连接失败"));
}

void AccountPanel::BtnLoginOffClick() {
  MemoLoginReturn->clear();
  if (token_.empty()) return;
  const dealer::sms::CommonReturn r = Env().proxy()->UserLogOff(token_);
  if (r.RetCode == dealer::sms::RetType::Sucess) {
    token_.clear();
    BtnLogin->setEnabled(true);
    BtnLoginOff->setEnabled(false);
    BtnLocate->setEnabled(false);
  }
  MemoLoginReturn->setPlainText(StateText(r, "断开成功", "断开失败"));
}

void AccountPanel::BtnLocateClick() {
  BtnLoginClick();
  if (token_.empty()) return;
  const dealer::sms::DetailsReturn d = Env().proxy()->GetStockDetails(token_);
  MemoLoginReturn->setPlainText(StateText(d, "连接成功", "连接失败") + "\n剩余条数:" +
                                QString::number(d.StockRemain));
}

TForm_info_zc::TForm_info_zc(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_info_zc");
  setWindowTitle("短信设置");
  auto* v = new QVBoxLayout(this);
  panel = new AccountPanel(conn, this);
  v->addWidget(panel);
  setFixedSize(380, 420);
  panel->Load();
}

// ================================================================ sent log

TForm_info_search::TForm_info_search(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_info_search");
  setWindowTitle("己发短信查询");
  resize(900, 560);
  auto* v = new QVBoxLayout(this);
  const ListHead head = NewListHead(this, v, {{"But_1", "明细"}, {"But_3", "删除"}, {"But_2", "退出"}});
  But_1 = head.buttons[0];
  But_3 = head.buttons[1];
  But_2 = head.buttons[2];
  N_exact = head.exact;
  QHBoxLayout* filters = head.filters;
  auto date = [this](QCheckBox*& on, QDateEdit*& edit, const QString& label, const QDate& day) {
    on = new QCheckBox(label, this);
    on->setChecked(true);
    edit = new QDateEdit(day, this);
    edit->setDisplayFormat("yyyy-MM-dd");
    edit->setCalendarPopup(true);
  };
  const QDate today = QDate::currentDate();
  date(rq1_on, rq1, "日期从:", today.addMonths(-1));
  date(rq2_on, rq2, "至:", today);
  mob = NamedEdit(this, "mob");
  info = NamedEdit(this, "info");
  for (QWidget* w : std::initializer_list<QWidget*>{rq1_on, rq1, rq2_on, rq2}) filters->addWidget(w);
  filters->addWidget(new QLabel("手机:", this));
  filters->addWidget(mob);
  filters->addWidget(new QLabel("内容:", this));
  filters->addWidget(info);
  Btn_search = AddBarButton(filters, "Btn_search", "查询(F1)", Qt::Key_F1);
  grid = NewGrid(this, "grid", {"手机", "发送时间", "发送人", "发送内容"});
  grid->setWordWrap(false);  // the long texts stand on one line
  v->addWidget(grid);
  Keys().AddGrid(grid);
  connect(But_1, &QPushButton::clicked, this, &TForm_info_search::But_1Click);
  connect(But_3, &QPushButton::clicked, this, &TForm_info_search::But_3Click);
  connect(But_2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_info_search::Btn_searchClick);
}

void TForm_info_search::Fill() {
  LogFilter f;
  f.mob = mob->text();
  f.info = info->text();
  f.exact = N_exact->isChecked();
  if (rq1_on->isChecked()) f.from = rq1->date();
  if (rq2_on->isChecked()) f.to = rq2->date();
  rows_ = QueryLog(conn_, f);
}

void TForm_info_search::Btn_searchClick() {
  Fill();
  std::vector<QStringList> cells;
  for (const LogRow& r : rows_) cells.push_back({r.mob, r.oper_time, r.oper_name, r.info});
  cells.push_back({"合计"});
  FillGrid(grid, cells, 0);
  for (int c = 0; c < 3; ++c) grid->resizeColumnToContents(c);  // numbers, time and sender whole
}

void TForm_info_search::But_1Click() {
  const int row = grid->currentRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  TForm_info_showinfo f(rows_[row], this);
  runForm(f);
}

void TForm_info_search::But_3Click() {
  const int row = grid->currentRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  if (!Ask(this, "您确定要删除该记录吗？", vcl::MsgIcon::Question, vcl::MsgTitle())) return;
  DeleteLog(conn_, rows_[row].id);
  Btn_searchClick();
  if (!rows_.empty()) grid->selectRow(std::min(row, static_cast<int>(rows_.size()) - 1));
}

TForm_info_showinfo::TForm_info_showinfo(const LogRow& row, QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_info_showinfo");
  setWindowTitle("短信内容(明细)");
  auto* f = new QFormLayout(this);
  mob = new QPlainTextEdit(row.mob, this);
  xm = new QLineEdit(row.xm, this);
  dw = new QLineEdit(row.dw, this);
  info = new QPlainTextEdit(row.info, this);
  oper_name = new QLineEdit(row.oper_name, this);
  const QDateTime at = QDateTime::fromString(row.oper_time, "yyyy-MM-dd hh:mm:ss");
  oper_time = new QLineEdit(at.isValid() ? at.toString("yyyy-MM-dd H:mm:ss") : row.oper_time, this);
  for (QPlainTextEdit* e : {mob, info}) e->setReadOnly(true);
  for (QLineEdit* e : {xm, dw, oper_name, oper_time}) e->setReadOnly(true);
  f->addRow("手机号码：", mob);
  f->addRow("客户姓名：", xm);
  f->addRow("单位名称:", dw);
  f->addRow("信息内容：", info);
  f->addRow("发 送 人：", oper_name);
  f->addRow("发送时间:", oper_time);
}

// ================================================================ recipient picker

TForm_info_select_mob::TForm_info_select_mob(vcl::Connection& conn, TForm_info_send* send)
    : vcl::Form(send), conn_(conn), send_(send) {
  setObjectName("Form_info_select_mob");
  setWindowTitle("选择发送短信的手机号码");
  auto* h = new QHBoxLayout(this);
  auto* source = new QGroupBox("数据源设置", this);
  auto* f = new QFormLayout(source);
  fwqmc = NamedEdit(source, "fwqmc");
  dlyhm = NamedEdit(source, "dlyhm");
  dlmm = new vcl::PasswordEdit(source);
  rjfl_1 = new QRadioButton(kMakerName, source);
  rjfl_0 = new QRadioButton("其他软件", source);
  rjfl_1->setChecked(true);
  rjbb = new QComboBox(source);
  rjbb->setEditable(true);
  for (const ProductPreset& p : ProductPresets()) rjbb->addItem(p.edition);
  rjbb->setEditText(QString());
  sjkmc = NamedEdit(source, "sjkmc");
  bdmc = NamedEdit(source, "bdmc");
  bdzd = NamedEdit(source, "bdzd");
  bdzd2 = NamedEdit(source, "bdzd2");
  auto* kind = new QHBoxLayout;
  kind->addWidget(rjfl_1);
  kind->addWidget(rjfl_0);
  f->addRow("服务器名称：", fwqmc);
  f->addRow("登录用户名：", dlyhm);
  f->addRow("登录密码：", dlmm);
  f->addRow(kind);
  f->addRow("软件版本：", rjbb);
  f->addRow("数据库名称：", sjkmc);
  f->addRow("表单名称：", bdmc);
  f->addRow("号码字段：", bdzd);
  f->addRow("名称字段：", bdzd2);
  auto* sbar = new QHBoxLayout;
  Btn_sz = AddBarButton(sbar, "Btn_sz", "保存设置");
  Btn_lj = AddBarButton(sbar, "Btn_lj", "连接测试并获取号码");
  f->addRow(sbar);
  f->addRow(new QLabel("操作说明:\n1.设置固定的数据来源\n2.每次获取号码，点击[连接测试并获取号码]", source));
  h->addWidget(source);

  auto* right = new QVBoxLayout;
  auto* filter = new QHBoxLayout;
  lxdh = NamedEdit(this, "lxdh");
  R_exact = new QRadioButton("精", this);
  R_like = new QRadioButton("模", this);
  R_like->setChecked(true);
  filter->addWidget(new QLabel("手机号码：", this));
  filter->addWidget(lxdh);
  filter->addWidget(R_exact);
  filter->addWidget(R_like);
  Btn_search = AddBarButton(filter, "Btn_search", "查询");
  Btn_qk = AddBarButton(filter, "Btn_qk", "清空");
  right->addLayout(filter);
  auto* caption = new QHBoxLayout;
  caption->addWidget(new QLabel("选择发送短信的手机号码:", this));
  L_num = new QLabel(this);
  caption->addWidget(L_num);
  caption->addStretch();
  right->addLayout(caption);
  mobname = new QListWidget(this);
  mobname->setObjectName("mobname");
  right->addWidget(mobname);
  auto* pick = new QHBoxLayout;
  Btn_all = AddBarButton(pick, "Btn_all", "全选");
  Btn_select = AddBarButton(pick, "Btn_select", "选择");
  right->addLayout(pick);
  h->addLayout(right, 1);
  Keys().AddGrid(mobname);

  connect(rjbb, &QComboBox::textActivated, this, [this](const QString& edition) {
    if (const ProductPreset* p = FindPreset(edition)) {
      sjkmc->setText(p->sjkmc);
      bdmc->setText(p->bdmc);
      bdzd->setText(p->bdzd);
      bdzd2->setText(p->bdzd2);
    }
  });
  connect(Btn_sz, &QPushButton::clicked, this, &TForm_info_select_mob::Btn_szClick);
  connect(Btn_lj, &QPushButton::clicked, this, &TForm_info_select_mob::Btn_ljClick);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_info_select_mob::Btn_searchClick);
  connect(Btn_qk, &QPushButton::clicked, lxdh, &QLineEdit::clear);
  connect(Btn_all, &QPushButton::clicked, this, &TForm_info_select_mob::Btn_allClick);
  connect(Btn_select, &QPushButton::clicked, this, &TForm_info_select_mob::Btn_selectClick);
}

void TForm_info_select_mob::showEvent(QShowEvent* e) {
  vcl::Form::showEvent(e);
  shown_ = LoadRecipientConfig(conn_);
  fwqmc->setText(shown_.fwqmc);
  dlyhm->setText(shown_.dlyhm);
  dlmm->setText(shown_.dlmm);
  (shown_.rjfl == "1" || shown_.id == 0 ? rjfl_1 : rjfl_0)->setChecked(true);
  rjbb->setEditText(shown_.rjbb);
  sjkmc->setText(shown_.sjkmc);
  bdmc->setText(shown_.bdmc);
  bdzd->setText(shown_.bdzd);
  bdzd2->setText(shown_.bdzd2);
}

RecipientConfig TForm_info_select_mob::Fields() const {
  RecipientConfig c;
  c.id = shown_.id;
  c.fwqmc = fwqmc->text();
  c.dlyhm = dlyhm->text();
  c.dlmm = dlmm->text();
  c.rjfl = rjfl_1->isChecked() ? "1" : "0";
  c.rjbb = rjbb->currentText();
  c.sjkmc = sjkmc->text();
  c.bdmc = bdmc->text();
  c.bdzd = bdzd->text();
  c.bdzd2 = bdzd2->text();
  return c;
}

void TForm_info_select_mob::Btn_szClick() {
  const std::pair<QLineEdit*, const char*> required[] = {{fwqmc, "服务器名称不能为空！"},
                                                         {dlyhm, "登录用户名不能为空！"},
                                                         {sjkmc, "数据库名称不能为空！"},
                                                         {bdmc, "表单名称不能为空！"},
                                                         {bdzd, "号码字段不能为空！"}};
  for (const auto& [edit, message] : required) {
    if (edit->text().trimmed().isEmpty()) {
      Info(this, QString::fromUtf8(message));
      edit->setFocus();
      return;
    }
  }
  if (!Saved(this, [this] {
        return SaveRecipientConfig(conn_, Fields()) ? QString() : DeletedElsewhereText("此号码来源设置");
      }))
    return;
  Notice(this, "     保存成功     ");
}

bool TForm_info_select_mob::ChoiceComplete() {
  const QString missing = MissingRecipientChoice(Fields());
  if (missing.isEmpty()) return true;
  Info(this, missing);
  (sjkmc->text().trimmed().isEmpty() || bdmc->text().trimmed().isEmpty() ? static_cast<QWidget*>(rjbb) : bdzd)
      ->setFocus();
  return false;
}

void TForm_info_select_mob::Btn_ljClick() {
  connected_ = false;
  Conn_tel.Close();
  if (!ChoiceComplete()) return;
  const RecipientConfig c = Fields();
  try {
    OpenRecipientSource(Conn_tel, c, Env().settings);
  } catch (const vcl::DbError& e) {
    // What was tried, then the driver's words on which of it is wrong.
    Notice(this, "连接失败，请核对填写资料是否正确\n\n" +
                     QString("服务器【%1】，用户【%2】，数据库【%3】：").arg(c.fwqmc, c.dlyhm, c.sjkmc) + "\n" +
                     e.Message().trimmed());
    return;
  }
  Notice(this, "     连接成功     ");
  connected_ = true;
  Btn_searchClick();
}

void TForm_info_select_mob::Btn_searchClick() {
  if (!connected_) {
    Info(this, "连接测试并获取号码后，再查询");
    return;
  }
  if (!ChoiceComplete()) return;
  const RecipientConfig c = Fields();
  QStringList entries;
  try {
    entries = QueryRecipients(Conn_tel, c, lxdh->text(), R_exact->isChecked());
  } catch (const vcl::DbError& e) {
    ErrorBox(this, QString("无法从数据库【%1】的表单【%2】获取号码，请核对【软件版本】、【表单名称】、【号码字段】和【名称字段】。")
                           .arg(c.sjkmc, c.bdmc) +
                       "\n\n" + e.Message().trimmed());
    return;
  }
  mobname->clear();
  L_num->setText("[" + QString::number(entries.size()) + "]个");
  for (const QString& e : entries) {
    auto* item = new QListWidgetItem(e, mobname);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

void TForm_info_select_mob::Btn_allClick() {
  const bool tick = Btn_all->text() == "全选";
  for (int i = 0; i < mobname->count(); ++i) mobname->item(i)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
  Btn_all->setText(tick ? "全清" : "全选");
}

void TForm_info_select_mob::Btn_selectClick() {
  QStringList ticked;
  for (int i = 0; i < mobname->count(); ++i)
    if (mobname->item(i)->checkState() == Qt::Checked) ticked << mobname->item(i)->text();
  send_->mob->setPlainText(JoinPicked(ticked, !bdzd2->text().isEmpty()));
  accept();
}

// ================================================================ Excel import

TForm_sjwh_info_excel::TForm_sjwh_info_excel(TForm_info_send* send) : vcl::Form(send), send_(send) {
  setObjectName("Form_sjwh_info_excel");
  setWindowTitle("Excel导入");
  auto* v = new QVBoxLayout(this);
  auto* note = new QLabel("[注] 导入Excel数据之前，先将Excel文档的数据格式设置为文本格式", this);
  note->setStyleSheet("color: red");
  v->addWidget(note);
  auto* sample = new QGroupBox("Excel文件格式样本", this);
  auto* sv = new QVBoxLayout(sample);
  sv->addWidget(new QLabel("Sheet1:\n手机号码\n13900000001\n13900000002", sample));
  v->addWidget(sample);
  auto* row = new QHBoxLayout;
  excel_name = NamedEdit(this, "excel_name");
  excel_name->setReadOnly(true);
  row->addWidget(excel_name, 1);
  Btn_choose = AddBarButton(row, "Btn_choose", "选择");
  v->addLayout(row);
  auto* bar = ToolBar(v);
  bar->addStretch();
  BitBtn3 = AddBarButton(bar, "BitBtn3", "开始导入Excel");
  chooseFile = [this] {
    return QFileDialog::getOpenFileName(this, "选择", QString(), "Excel (*.xls *.xlsx);;* (*)");
  };
  connect(Btn_choose, &QPushButton::clicked, this, &TForm_sjwh_info_excel::Btn_chooseClick);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm_sjwh_info_excel::BitBtn3Click);
}

void TForm_sjwh_info_excel::Btn_chooseClick() {
  const QString file = chooseFile();
  if (!file.isEmpty() && QFileInfo::exists(file)) excel_name->setText(QFileInfo(file).absoluteFilePath());
}

void TForm_sjwh_info_excel::BitBtn3Click() {
  if (!Ask(this, "确认要导入Excel吗？", vcl::MsgIcon::Question, QString())) return;
  QString numbers;
  try {
    numbers = ImportExcelNumbers(excel_name->text());
  } catch (const std::runtime_error& e) {
    ErrorBox(this, "无法读取Excel文件：" + QString::fromUtf8(e.what()));
    return;
  }
  send_->mob->setPlainText(numbers);
  Notice(this, "导入成功     ");
  accept();
}

// ================================================================ phrase picker

TForm_info_select_commonly::TForm_info_select_commonly(vcl::Connection& conn, TForm_info_send* send)
    : vcl::Form(send), conn_(conn), send_(send) {
  setObjectName("Form_info_select_commonly");
  setWindowTitle("选择(预设短信内容)");
  resize(420, 420);
  auto* v = new QVBoxLayout(this);
  auto* top = ToolBar(v);
  bt = NamedEdit(this, "bt");
  top->addWidget(new QLabel("标题:", this));
  top->addWidget(bt);
  grid = NewGrid(this, "grid", {"标题/名称"});
  grid->setStyleSheet("QTableWidget::item:selected { background: rgb(49, 106, 197); color: white; }");
  v->addWidget(grid);
  auto* bar = ToolBar(v);
  bar->addStretch();
  Btn_select = AddBarButton(bar, "Btn_select", "选择");
  Btn_search = AddBarButton(bar, "Btn_search", "查询");
  Keys().AddGrid(grid);
  connect(bt, &QLineEdit::textEdited, this, &TForm_info_select_commonly::Typed);
  connect(Btn_select, &QPushButton::clicked, this, &TForm_info_select_commonly::Btn_selectClick);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_info_select_commonly::Btn_searchClick);
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { Btn_selectClick(); });
}

void TForm_info_select_commonly::Fill(int current) {
  std::vector<QStringList> cells;
  for (const Phrase& p : rows_) cells.push_back({p.bt});
  FillGrid(grid, cells, current);
}

void TForm_info_select_commonly::Typed(const QString& text) {
  if (text.isEmpty()) {
    rows_.clear();
    Fill(0);
    return;
  }
  rows_ = FindPhrases(conn_, text);
  Fill(LocateByInitials(rows_, text));
}

void TForm_info_select_commonly::Btn_searchClick() {
  rows_ = FindPhrases(conn_, bt->text());
  Fill(0);
  if (!rows_.empty()) grid->setFocus();
}

void TForm_info_select_commonly::Btn_selectClick() {
  const int row = grid->currentRow();
  if (rows_.empty() || row < 0) return;
  send_->info->setPlainText(rows_[row].nr);
  send_->info->setFocus();
  accept();
}

bool TForm_info_select_commonly::KeyPreview(QWidget* receiver, QKeyEvent* k) {
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  if (receiver == grid && enter) {
    Btn_selectClick();
    return true;
  }
  if (receiver != bt) return false;
  switch (k->key()) {
    case Qt::Key_Space:
      return true;  // titles are searched without blanks
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Btn_selectClick();
      return true;
    case Qt::Key_Down:
    case Qt::Key_Up: {
      const int step = k->key() == Qt::Key_Down ? 1 : -1;
      const int row = grid->currentRow() + step;
      if (row >= 0 && row < static_cast<int>(rows_.size())) grid->selectRow(row);
      return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
      return true;
    default:
      return false;
  }
}

TForm_process::TForm_process(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("Form_process");
  setWindowTitle("提示");
  auto* v = new QVBoxLayout(this);
  auto* l = new QLabel("正在发送，请稍候......", this);
  l->setStyleSheet("font-size: 16px; padding: 20px");
  v->addWidget(l);
}

// ================================================================ send

TForm_info_send::TForm_info_send(vcl::Connection& conn, QWidget* parent) : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_info_send");
  setWindowTitle("发送短信_" + kAppTitle);
  auto* h = new QHBoxLayout(this);
  panel = new AccountPanel(conn, this);
  panel->setFixedWidth(330);
  h->addWidget(panel);
  auto* g = new QGroupBox("发送短信", this);
  auto* grid = new QGridLayout(g);
  grid->addWidget(new QLabel("手机号码：", g), 0, 0);
  mob = new QPlainTextEdit(g);
  mob->setObjectName("mob");
  grid->addWidget(mob, 0, 1, 1, 3);
  Btn_getmob = vcl::NewButton(g, "Btn_getmob", "系统中获取");
  Btn_excel = vcl::NewButton(g, "Btn_excel", "Excel导入");
  grid->addWidget(Btn_getmob, 1, 1);
  grid->addWidget(Btn_excel, 1, 2);
  grid->addWidget(new QLabel("注:多手机号码时用分号隔开 >> 如:139****8888;139****9999", g), 2, 1, 1, 3);
  grid->addWidget(new QLabel("信息内容：", g), 3, 0);
  L_num = new QLabel("字数:0", g);
  L_num->setStyleSheet("color: blue");
  grid->addWidget(L_num, 4, 0);
  info = new QPlainTextEdit(g);
  info->setObjectName("info");
  grid->addWidget(info, 3, 1, 2, 3);
  Btn_phrase = vcl::NewButton(g, "Btn_phrase", "选择常用短信");
  grid->addWidget(Btn_phrase, 5, 1);
  grid->addWidget(new QLabel("注:发送短信字数为70字符算一条，如是长短信第2条是66字符算一条；实名也在字数之内！", g), 6, 1,
                  1, 3);
  auto* bar = new QHBoxLayout;
  bar->addStretch();
  Btn_send = AddBarButton(bar, "Btn_send", "发送");
  Btn_resetsend = AddBarButton(bar, "Btn_resetsend", "重新发送");
  Btn_cancel = AddBarButton(bar, "Btn_cancel", "取消");
  Btn_resetsend->setEnabled(false);
  grid->addLayout(bar, 7, 1, 1, 3);
  h->addWidget(g, 1);
  setFixedSize(940, 520);

  connect(info, &QPlainTextEdit::textChanged, this,
          [this] { L_num->setText("字数:" + QString::number(info->toPlainText().size())); });
  connect(Btn_send, &QPushButton::clicked, this, &TForm_info_send::Btn_sendClick);
  connect(Btn_resetsend, &QPushButton::clicked, this, &TForm_info_send::Btn_resetsendClick);
  connect(Btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_getmob, &QPushButton::clicked, this, &TForm_info_send::Btn_getmobClick);
  connect(Btn_excel, &QPushButton::clicked, this, &TForm_info_send::Btn_excelClick);
  connect(Btn_phrase, &QPushButton::clicked, this, &TForm_info_send::Btn_phraseClick);
  panel->Load();
}

void TForm_info_send::Btn_resetsendClick() {
  Btn_send->setEnabled(true);
  Btn_resetsend->setEnabled(false);
}

void TForm_info_send::EndProgress() {
  delete progress_;
  progress_ = nullptr;
}

void TForm_info_send::Btn_sendClick() {
  const QString numbers = mob->toPlainText();
  const QString text = info->toPlainText();
  if (IsDemoAccount(Env().settings, panel->EditUserID->text(), panel->EditAccount->text()) && numbers.size() > 11) {
    Info(this, "本帐号为测试帐号，每次只能发送一个手机号码");
    mob->setFocus();
    return;
  }
  if (!Ask(this, "确认要发送短信吗？", vcl::MsgIcon::Question, QString())) return;
  if (numbers.trimmed().isEmpty()) {
    Info(this, "手机号码不能为空！");
    mob->setFocus();
    return;
  }
  if (text.size() > 136) {
    Info(this, "信息内容超过136个字，不能发送！");
    info->setFocus();
    return;
  }
  if (text.size() > 70 &&
      !Ask(this, "信息内容超过70个字，短信数量按2条扣减，是否继续发送？", vcl::MsgIcon::Information, vcl::MsgTitle())) {
    info->setFocus();
    return;
  }
  progress_ = new TForm_process(this);
  progress_->show();
  progress_->repaint();
  Btn_send->setEnabled(false);
  Btn_resetsend->setEnabled(true);
  const GatewayAccount account = panel->Trimmed();
  if (account.userId.isEmpty() || account.account.isEmpty() || account.password.isEmpty()) {
    EndProgress();
    ErrorBox(this, "请输入完整的帐号和密码信息！");
    return;
  }
  SendResult result;
  try {
    if (beforeCall) beforeCall();
    result = SendAndLog(conn_, *Env().proxy(), account, numbers, text, QDateTime::currentDateTime());
  } catch (...) {
    EndProgress();  // the error itself goes to the program's error box
    throw;
  }
  EndProgress();
  if (!result.accepted) {
    // Nothing went out: the boxes stay for another try and nothing is logged.
    ErrorBox(this, "短信发送失败：" + result.message);
    return;
  }
  mob->clear();
  info->clear();
  if (!result.logError.isEmpty()) {
    // Sent: what is to be done is to note it, not to send it again.
    vcl::MsgBox("短信已发送，但发送记录未能保存：" + result.logError, vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this);
  } else {
    Info(this, "短信发送成功");
  }
  Btn_resetsendClick();
}

void TForm_info_send::Btn_getmobClick() {
  TForm_info_select_mob f(conn_, this);
  f.move(pos());
  runForm(f);
}

void TForm_info_send::Btn_excelClick() {
  TForm_sjwh_info_excel f(this);
  runForm(f);
}

void TForm_info_send::Btn_phraseClick() {
  TForm_info_select_commonly f(conn_, this);
  runForm(f);
}

}  // namespace smsdesk
