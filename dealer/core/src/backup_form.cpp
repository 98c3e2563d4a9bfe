#include "dealer/backup_form.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "dealer/backup.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "report/preview.h"

namespace dealer {

namespace {
QString WithSlash(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}
// The form's messages tell and ask nothing: the information icon.
void Ask(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent, Params().MsgTitle);
}
}  // namespace

// ---------------------------------------------------------------- folder picker

TForm_xtgl_folder::TForm_xtgl_folder(const QString& start, QWidget* parent)
    : vcl::Form(parent), model_(new QFileSystemModel(this)) {
  setObjectName("Form_xtgl_folder");
  setWindowTitle("浏览文件夹");
  resize(420, 480);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath("/");
  auto* v = new QVBoxLayout(this);
  ShellTreeView1 = new QTreeView(this);
  ShellTreeView1->setObjectName("ShellTreeView1");
  ShellTreeView1->setModel(model_);
  for (int c = 1; c < model_->columnCount(); ++c) ShellTreeView1->hideColumn(c);
  ShellTreeView1->header()->hide();
  Keys().AddGrid(ShellTreeView1);
  v->addWidget(ShellTreeView1, 1);
  auto* bar = new QHBoxLayout;
  bar->addStretch();
  BitBtn1 = AddBarButton(bar, "BitBtn1", "选择", Qt::Key_F1);
  BitBtn1->setToolTip("选择：F1");
  BitBtn2 = vcl::NewButton(this, "BitBtn2", "取消", bar);
  BitBtn2->setToolTip("取消：Esc");
  v->addLayout(bar);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* pgdn = new QShortcut(Qt::Key_PageDown, this);
  connect(pgdn, &QShortcut::activated, this, [this] { ShellTreeView1->setFocus(); });
  SetPath(start);
}

void TForm_xtgl_folder::SetPath(const QString& folder) {
  QString f = folder;
  while (!f.isEmpty() && !QFileInfo(f).isDir()) f = QFileInfo(f).absolutePath() == f ? QString() : QFileInfo(f).absolutePath();
  if (f.isEmpty()) f = "/";
  const QModelIndex i = model_->index(QDir::cleanPath(f));
  ShellTreeView1->setCurrentIndex(i);
  ShellTreeView1->scrollTo(i);
}

QString TForm_xtgl_folder::SelectedPath() const {
  const QModelIndex i = ShellTreeView1->currentIndex();
  if (!i.isValid()) return {};
  return WithSlash(model_->filePath(i));
}

void TForm_xtgl_folder::BitBtn1Click() {
  chosen_ = SelectedPath();
  if (chosen_.isEmpty()) return;
  accept();
}

QString PickFolder(const QString& start, QWidget* parent) {
  TForm_xtgl_folder picker(start, parent);
  if (picker.exec() != QDialog::Accepted) return {};
  return picker.Chosen();
}

// ---------------------------------------------------------------- backup form

TForm_xtgl_backdata::TForm_xtgl_backdata(vcl::Connection& conn, const QDateTime& created, QWidget* parent)
    : vcl::Form(parent), conn_(conn) {
  setObjectName("Form_xtgl_backdata");
  setWindowTitle("备份数据");
  resize(520, 220);
  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* pathRow = new QHBoxLayout;
  datapath = new QLineEdit(WithSlash(Params().cs_bf_path.isEmpty() ? DefaultBackupFolder() : Params().cs_bf_path), this);
  datapath->setObjectName("datapath");
  Btn_datapath = vcl::NewButton(this, "Btn_datapath", "...", pathRow);
  pathRow->insertWidget(0, datapath, 1);
  form->addRow("选择备份路径：", pathRow);
  dataname = new QLineEdit(QFileInfo(BackupFilePath(QString(), Login().CurDbName, created, conn.engine())).fileName(),
                           this);
  dataname->setObjectName("dataname");
  dataname->setReadOnly(true);
  form->addRow("备份文件名称：", dataname);
  v->addLayout(form);
  auto* bar = new QHBoxLayout;
  Image4 = new QLabel("●", this);
  Image4->setObjectName("Image4");
  bar->addWidget(Image4);
  bar->addStretch();
  xpBitBtn1 = AddBarButton(bar, "xpBitBtn1", "开始备份", Qt::Key_F1);
  xpBitBtn1->setToolTip("开始备份：F1");
  xpBitBtn2 = vcl::NewButton(this, "xpBitBtn2", "关闭窗口", bar);
  xpBitBtn2->setToolTip("关闭窗口：Esc");
  v->addLayout(bar);
  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, [this] { Image4->setVisible(!Image4->isVisible()); });
  connect(xpBitBtn1, &QPushButton::clicked, this, [this] { xpBitBtn1Click(); });
  connect(xpBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_datapath, &QPushButton::clicked, this, [this] { datapathButtonClick(); });
  connect(datapath, &QLineEdit::editingFinished, this, [this] { datapathExit(); });
  new QShortcut(Qt::Key_Home, this, [this] { datapath->setFocus(); });
  new QShortcut(Qt::Key_End, this, [this] { dataname->setFocus(); });
  datapath->setFocus();
}

void TForm_xtgl_backdata::datapathExit() {
  if (datapath->text().isEmpty()) datapath->setText(DefaultBackupFolder());
  datapath->setText(WithSlash(datapath->text()));
}

void TForm_xtgl_backdata::datapathButtonClick() {
  if (!pickFolder) return;
  const QString chosen = pickFolder(datapath->text());
  if (!chosen.isEmpty()) datapath->setText(chosen);
}

bool TForm_xtgl_backdata::xpBitBtn1Click() {
  if (datapath->text().isEmpty()) {
    Ask(this, "请正确选择备份路径，此项不能为空！");
    datapath->setFocus();
    return false;
  }
  if (datapath->text().size() <= 2) {
    Ask(this, "您输入的备份路径不正确，请重新输入！");
    datapath->setText(WithSlash(DefaultBackupFolder()));
    datapath->setFocus();
    return false;
  }
  if (dataname->text().isEmpty()) {
    Ask(this, "请正确备份文件名，此项不能为空！");
    dataname->setFocus();
    return false;
  }
  // The set's own backup folder (the parameters', else the default one) is made on first
  // use, as the exit backup makes it: a fresh installation has none. A folder typed or
  // picked here must exist.
  const QString chosen = QDir::cleanPath(datapath->text());
  for (const QString& own : {Params().cs_bf_path, DefaultBackupFolder()})
    if (!own.isEmpty() && QDir::cleanPath(own) == chosen && !QFileInfo(chosen).isDir()) QDir().mkpath(chosen);
  Timer1->start();
  QString error, written;
  // Named after the moment of the backup, with a counter when that name is taken: a second
  // backup in the same second (or from another workstation) never collides.
  if (BackupDatabaseToFolder(conn_, datapath->text(), Login().CurDbName, now(), &written, &error)) {
    dataname->setText(QFileInfo(written).fileName());
    Ask(this, "数据库备份成功，请保管好备份的数据！\n\n备份文件：" + QDir::toNativeSeparators(written));
    Image4->show();
    Timer1->stop();
    return true;
  }
  Timer1->stop();
  Image4->show();
  Ask(this, "备份失败，请检查以下几个原因：\r\r    1.请检查您输入的路径是否正确。\r\r    2.请检查您备份到的文件夹是否存在。"
            "\r\r失败原因：" + error);
  datapath->setText(WithSlash(DefaultBackupFolder()));
  datapath->setFocus();
  return false;
}

void RegisterBackupForm() {
  RegisterForm("TForm_xtgl_backdata", [](const OpenRequest& r) {
    TForm_xtgl_backdata form(Data().Conn, QDateTime::currentDateTime(), r.owner);
    report::ExecDialog(form);
  });
}

}  // namespace dealer
