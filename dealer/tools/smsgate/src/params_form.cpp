/*
 * Shows and edits the gateway account stored in the database. The constructor builds four boxes
 * and two buttons, the first show fills the boxes from the newest stored account, and a save
 * checks them, writes the row and then passes the same values to the callback. CurrentId ties
 * loading to saving: it carries the id of the loaded row into SaveAccount.
 */
#include "smsgate/params_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "smsgate/gateway_params.h"

namespace dealer::smsgate {

TForm_sms_cssz::TForm_sms_cssz(vcl::Connection& conn, SavedHandler onSaved, QWidget* parent)
    : vcl::Form(parent), conn_(conn), onSaved_(std::move(onSaved)) {
  setObjectName("Form_sms_cssz");
  setWindowTitle("参数设置");
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  outer->addLayout(grid);
  vcl::LabelledGrid fields(grid, this);
  auto box = [&](const char* name, const QString& label, QLineEdit* edit) {
    edit->setObjectName(name);
    vcl::KeepRoomFor(edit, 24);
    fields.Add(label, edit);
    return edit;
  };
  zcdk = box("zcdk", "用户ID:", new QLineEdit(this));
  zchm = box("zchm", "账号名称:", new QLineEdit(this));
  zcmm = box("zcmm", "账号密码:", new vcl::PasswordEdit(this));
  zcfwq = box("zcfwq", "公司名称(简称):", new QLineEdit(this));
  auto* row = new QHBoxLayout();
  outer->addLayout(row);
  row->addStretch();
  Btn_save = AddBarButton(row, "Btn_save", "保存[F1]");
  Btn_close = AddBarButton(row, "Btn_close", "关闭[Esc]");
  SetMainAction(Btn_save);
  connect(Btn_save, &QPushButton::clicked, this, [this] { Btn_saveClick(); });
  connect(Btn_close, &QPushButton::clicked, this, [this] { reject(); });
}

void TForm_sms_cssz::showEvent(QShowEvent* event) {
  vcl::Form::showEvent(event);
  // Qt sends a show event at every showing; without this flag a later one would reload the stored
  // values over unsaved typing.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TForm_sms_cssz::FormShow() {
  // Stays empty when no account is stored or the read throws, and the save then inserts a row
  // instead of updating one.
  CurrentId.clear();
  try {
    if (auto stored = ReadNewestAccount(conn_)) {
      zcdk->setText(stored->account.userId);
      zchm->setText(stored->account.account);
      zcmm->setText(stored->account.password);
      zcfwq->setText(stored->account.company);
      CurrentId = stored->id;
    }
  } catch (const vcl::DbError& e) {
    vcl::MsgBox(e.what(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this);
  }
  // Also reached after a failed read, so the user can still type an account.
  zcdk->setFocus();
}

void TForm_sms_cssz::Btn_saveClick() {
  // A box of spaces counts as filled: only an empty box stops the save.
  const std::pair<QLineEdit*, const char*> required[] = {
      {zcdk, "【用户ID】不能为空！"}, {zchm, "【账号名称】不能为空！"}, {zcmm, "【账号密码】不能为空！"}, {zcfwq, "【公司名称】不能为空！"}};
  // Goes in screen order and stops at the first gap: with zchm and zcmm both empty, only the
  // message for zchm appears and zchm gets the focus.
  for (const auto& [edit, message] : required) {
    if (!edit->text().isEmpty()) continue;
    vcl::MsgBox(message, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
    edit->setFocus();
    return;
  }
  const GatewayAccount account{zcdk->text(), zchm->text(), zcmm->text(), zcfwq->text()};
  try {
    // CurrentId is left as it was, so two saves in a showing that began empty insert two rows.
    SaveAccount(conn_, CurrentId, account, QDateTime::currentDateTime());
  } catch (const vcl::DbError& e) {
    // Nothing saved: said so; the main window keeps what it had and the form stays open for
    // another try.
    vcl::MsgBox("保存失败：" + e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, "提示");
    return;
  }
  // Runs only once the row is stored, so the receiver does not get an account the database
  // refused.
  if (onSaved_) onSaved_(account);
  vcl::MsgBox("   保存成功   ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
}

bool TForm_sms_cssz::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  // The form's hidden menu holds F8 and Ctrl+A without a use: they are taken and do nothing.
  if (event->key() == Qt::Key_F8 || (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier)) return true;
  return vcl::Form::KeyPreview(receiver, event);
}

}  // namespace dealer::smsgate
