#include "dbbackup/restore_form.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dbbackup/restore.h"
#include "dealer/settings.h"

namespace dbbackup {

namespace {
const QString kCaption = QStringLiteral("Sorvane软件");
// The default dealership database, proposed whether it exists or not.
const QString kDefaultDatabase = QStringLiteral("dezez4i");

void Tell(QWidget* parent, const QString& text) {
  vcl::MsgBox(text, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, parent, kCaption);
}
}  // namespace

TForm_backup::TForm_backup(dealer::ConnectionSettings settings, QWidget* parent)
    : vcl::Form(parent), settings_(std::move(settings)) {
  setObjectName("Form_backup");
  setWindowTitle("数据还原工具(Sorvane汽车4SV12)");
  resize(560, 230);
  auto* v = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  auto* page = new QWidget(PageControl1);
  PageControl1->addTab(page, "数据还原");
  auto* grid = new QGridLayout(page);

  restore_data = new QComboBox(page);
  restore_data->setObjectName("restore_data");
  restore_data->setEditable(true);
  restore_data->setInsertPolicy(QComboBox::NoInsert);
  restore_data->setEditText(kDefaultDatabase);
  grid->addWidget(new QLabel("还原数据库名:", page), 0, 0);
  grid->addWidget(restore_data, 0, 1, 1, 2);

  restore_path = new QLineEdit(page);
  restore_path->setObjectName("restore_path");
  restore_path->setReadOnly(true);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(restore_path, 1);
  But_res_open = vcl::NewButton(page, "But_res_open", "打开(&O)", pathRow);
  grid->addWidget(new QLabel("选择还原文件名:", page), 1, 0);
  grid->addLayout(pathRow, 1, 1, 1, 2);

  restore_name = new QLineEdit(page);
  restore_name->setObjectName("restore_name");
  restore_name->setReadOnly(true);
  grid->addWidget(new QLabel("还原文件名:", page), 2, 0);
  grid->addWidget(restore_name, 2, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  v->addWidget(PageControl1, 1);

  auto* bar = new QHBoxLayout;
  bar->addStretch();
  Btn_restore = AddBarButton(bar, "Btn_restore", "开始还原数据[F1]", Qt::Key_F1);
  v->addLayout(bar);

  pickFile = [this] {
    // Where dealerdesk put the backups of the database named; a folder not made yet gives
    // the nearest one above it that is there.
    QString folder = BackupFolderFor(settings_, restore_data->currentText().trimmed());
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).path() != folder) folder = QFileInfo(folder).path();
    return QFileDialog::getOpenFileName(this, QString(), folder);
  };
  connect(But_res_open, &QPushButton::clicked, this, [this] { But_res_openClick(); });
  connect(Btn_restore, &QPushButton::clicked, this, [this] { Btn_restoreClick(); });
}

void TForm_backup::showEvent(QShowEvent* event) {
  vcl::Form::showEvent(event);
  if (listed_) return;
  listed_ = true;
  FormShow();
}

void TForm_backup::FormShow() {
  restore_data->clear();
  try {
    restore_data->addItems(ListDatabases(settings_));
  } catch (const vcl::DbError& e) {
    // The window opens all the same; a restore then fails with its own message.
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  }
  if (restore_data->count() > 0) restore_data->setCurrentIndex(0);
  restore_data->setEditText(kDefaultDatabase);
}

void TForm_backup::But_res_openClick() {
  if (!pickFile) return;
  const QString chosen = pickFile();
  if (chosen.isEmpty() || !QFileInfo(chosen).isFile()) return;
  restore_path->setText(QFileInfo(chosen).absoluteFilePath());
  restore_name->setText(QFileInfo(chosen).fileName());
}

bool TForm_backup::Btn_restoreClick() {
  const struct {
    QWidget* field;
    QString value, message;
  } required[] = {
      {restore_data, restore_data->currentText(), "请选择您要还原的数据库名！"},
      {restore_path, restore_path->text(), "请选择您要还原的数据库文件名！"},
      {restore_name, restore_name->text(), "请选择您要还原的文件名！"},
  };
  for (const auto& r : required) {
    if (!r.value.isEmpty()) continue;
    Tell(this, r.message);
    r.field->setFocus();
    return false;
  }
  const QString database = restore_data->currentText().trimmed();
  const QString failed = QStringLiteral("数据库还原失败，请检查您选择的文件是否正确？");
  if (dealer::IsPlainDatabaseName(database)) {
    // A file that is no backup is refused before anything is asked.
    const RestoreResult checked = CheckBackupFile(settings_.engine(), restore_path->text());
    if (!checked.ok()) {
      qWarning("dbbackup: restore refused: %s", qPrintable(checked.detail));
      Tell(this, failed);
      return false;
    }
    // Whether the database is there decides the question: one that is there is replaced,
    // its data lost, and the user says so first; a name that is no database of this
    // installation makes a new database that no one uses. A server that cannot be asked
    // gets the question for a replacement.
    bool exists = true;
    try {
      exists = dealer::DatabaseExists(settings_, database);
    } catch (const vcl::DbError&) {
      exists = true;  // asked as a replacement; the restore itself then reports the server
    }
    const QString question =
        exists ? "还原将用备份文件替换数据库【" + database + "】，其中现有的数据将全部丢失：\n" +
                     RestoreTarget(settings_, database) + "\n\n确定要替换该数据库吗？"
               : "数据库【" + database + "】不是已有的帐套数据库，还原将新建该数据库：\n" +
                     RestoreTarget(settings_, database) + "\n\n确定要还原为新的数据库吗？";
    if (vcl::MsgBox(question, vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this, kCaption) != vcl::MsgResult::Yes)
      return false;
  }
  const RestoreResult result = Restore(settings_, database, restore_path->text());
  if (!result.ok()) {
    qWarning("dbbackup: restore refused: %s", qPrintable(result.detail));
    // A database still open is the one refusal the user can end: the backup is sound, the
    // program on the database has to go first.
    Tell(this, result.error == RestoreError::InUse
                   ? failed + "\r\r失败原因：数据库【" + database +
                         "】正在使用中，请先退出使用它的程序（dealerdesk、smsgate 等）再还原。"
                   : failed);
    return false;
  }
  Tell(this, "恭喜您，数据库还原成功！\n\n已还原的数据库【" + database + "】：\n" + RestoreTarget(settings_, database));
  return true;
}

}  // namespace dbbackup
