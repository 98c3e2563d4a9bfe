/*
 * Drives the password windows as a user would: the modal box that asks for a password, the form
 * that changes one and the lock screen. A modal box blocks its caller, so the action on it is
 * queued before it is opened. The form tests run per engine on an account set, catch the message
 * boxes with ScopedMessageAnswers, and compare texts, focus, dialog results and the stored hash.
 * Who is logged in comes from the shared login data that SetUp and the tests fill.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dealer/testing/core_fixture.h"
#include "dealer/password.h"
#include "dealer/password_dialogs.h"
#include "vcl/testing/app.h"
#include "vcl/testing/click.h"

using namespace dealer;

namespace {

// Runs `act` on the password box once it is shown modally.
void OnPasswordBox(std::function<void(PasswordQueryDialog*)> act) {
  // Must be called before the box opens: the timer fires in the event loop the box runs while its
  // caller waits. act is copied into the lambda because this function has returned by then.
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<PasswordQueryDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(d);
  });
}

}  // namespace

TEST(InputQueryPwdTest, OkReturnsTheTextAndCancelKeepsTheValue) {
  QString value = "old";
  OnPasswordBox([](PasswordQueryDialog* d) {
    EXPECT_EQ(d->windowTitle(), "密码验证");
    EXPECT_EQ(d->Prompt->text(), "请输入您的开单密码：");
    EXPECT_EQ(d->Edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d->Edit->selectedText(), "old");
    EXPECT_EQ(d->CancelButton->geometry().right(), d->Edit->geometry().right());
    // right() is the last pixel inside the button, so adding 1 gives the first one past it; 5 more
    // pixels are the gap between the buttons.
    EXPECT_EQ(d->OkButton->geometry().right() + 1 + 5, d->CancelButton->x());
    QTest::keyClicks(d->Edit, "n'ew");  // replaces the selected value
    QTest::keyClick(d->Edit, Qt::Key_Return);
  });
  EXPECT_TRUE(InputQueryPwd("密码验证", "请输入您的开单密码：", value));
  EXPECT_EQ(value, "n'ew");

  OnPasswordBox([](PasswordQueryDialog* d) {
    QTest::keyClicks(d->Edit, "typed");
    QTest::keyClick(d->Edit, Qt::Key_Escape);
  });
  // Escape gives false and leaves value alone, although other text stood in the box.
  EXPECT_FALSE(InputQueryPwd("密码验证", "请输入登录密码：", value));
  EXPECT_EQ(value, "n'ew");

  OnPasswordBox([](PasswordQueryDialog* d) {
    d->Edit->clear();
    vcl::testing::Click(d->OkButton);
  });
  // Empty text confirmed with OK is an answer too, so the return value, not the text, tells it
  // from a cancel.
  EXPECT_TRUE(InputQueryPwd("密码验证", "请输入查看成本价密码：", value));
  EXPECT_EQ(value, "");
}

TEST(InputQueryPwdTest, AverageCharacterSize) {
  QFontMetrics fm(QApplication::font());
  QSize s = GetAveCharSize(fm);
  // The 52 letters are measured as one string and divided as integers, so the average is rounded
  // down.
  EXPECT_EQ(s.width(), fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52);
  EXPECT_EQ(s.height(), fm.height());
}

class PasswordFormsTest : public dealer::testing::AccountSetTest {
 protected:
  void SetUp() override {
    AccountSetTest::SetUp();
    vcl::SetMsgTitle("Sorvane软件");
    MutableLogin().CurMakerName = "admin";
    MutableLogin().CurUserName = "admin";
  }
  // Looks up by name alone, so it suits tests with one row per name; the test with two users
  // called admin adds SYXT_YESNO to its query.
  QString StoredPassword(const QString& name) {
    return conn_->Scalar("select MM from TableUsers where MC = :n", {{"n", name}}).toString();
  }
};

TEST_P(PasswordFormsTest, ChangePasswordChecksInOrderAndStoresAHash) {
  TForm_sjwh_xgmm f(*conn_);
  f.show();
  EXPECT_EQ(f.windowTitle(), "修改密码");
  EXPECT_EQ(f.Edit_name->text(), "admin");
  EXPECT_EQ(f.focusWidget(), f.Edit_old);
  // Has to exist before the first message, as it answers the boxes that would otherwise wait for a
  // user, and records them.
  vcl::ScopedMessageAnswers answers;
  // Each step passes the checks before its own and fails the next. The fourth has a wrong old
  // password as well, yet the mismatch is reported, so the two new entries are compared before the
  // old password is looked up.
  struct Step {
    const char *oldPw, *newPw, *confirm, *message;
    QLineEdit* focus;
  } steps[] = {
      {"", "a", "a", "原密码不能为空！", f.Edit_old},
      {"x", "", "a", "新密码不能为空！", f.Edit_new},
      {"x", "a", "", "确认密码不能为空！", f.Edit_confirm},
      {"x", "a", "b", "您两次输入的密码不一致，请重新输入！", f.Edit_new},
      {"wrong", "n'1", "n'1", "您输入的原密码不正确，请重新输入！", f.Edit_old},
  };
  const QString before = StoredPassword("admin");
  for (const Step& s : steps) {
    f.Edit_old->setText(s.oldPw);
    f.Edit_new->setText(s.newPw);
    f.Edit_confirm->setText(s.confirm);
    f.Modify();
    // back() needs at least one message, so the test stops here if none was shown.
    ASSERT_FALSE(answers.Shown().empty());
    EXPECT_EQ(answers.Shown().back().text, s.message);
    EXPECT_EQ(answers.Shown().back().caption, "Sorvane软件");
    EXPECT_EQ(f.focusWidget(), s.focus) << s.message;
    EXPECT_TRUE(f.isVisible());
  }
  EXPECT_TRUE(f.Edit_old->text().isEmpty());  // the wrong old password was emptied
  EXPECT_EQ(StoredPassword("admin"), before);

  f.Edit_old->setText("secret");
  f.Edit_new->setText("n'1");
  f.Edit_confirm->setText("n'1");
  // The key goes to whichever box has the focus, here Edit_old after the last failed step, and
  // still starts the change.
  QTest::keyClick(f.focusWidget(), Qt::Key_F1);
  EXPECT_EQ(answers.Texts().last(), "密码修改成功，请您记住您的新密码！");
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(IsPasswordHash(StoredPassword("admin")));
  EXPECT_FALSE(StoredPassword("admin").contains("n'1"));
  EXPECT_TRUE(CheckUserPassword(*conn_, "admin", "n'1", true).has_value());
  EXPECT_FALSE(CheckUserPassword(*conn_, "admin", "secret", true).has_value());
}

// A barred user bearing the logged-in user's name: its password is no old password of the
// user's, and a change leaves its row alone.
TEST_P(PasswordFormsTest, ChangePasswordIsTheLoggedInUsersOwn) {
  conn_->Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO) values ('2', 'admin', :mm, 'NO')",
              {{"mm", HashPassword("old")}});
  // Kept to compare at the end: the barred row must hold exactly the same hash after the change.
  const QString barred = conn_->Scalar("select MM from TableUsers where MC = 'admin' and SYXT_YESNO = 'NO'").toString();
  TForm_sjwh_xgmm f(*conn_);
  f.show();
  vcl::ScopedMessageAnswers answers;
  // Fills the three boxes by mouse and keys, presses F1 and returns the latest message. If none
  // was shown the index is -1, for which value() gives an empty string.
  auto change = [&](const char* oldPw, const char* newPw) {
    for (auto [box, text] : {std::pair{f.Edit_old, oldPw}, {f.Edit_new, newPw}, {f.Edit_confirm, newPw}}) {
      QTest::mouseClick(box, Qt::LeftButton);
      // The form stays open after a refusal, so text from the attempt before may still be there.
      box->clear();
      QTest::keyClicks(box, text);
    }
    QTest::keyClick(f.Edit_confirm, Qt::Key_F1);
    return answers.Texts().value(answers.Texts().size() - 1);
  };
  // "old" is right for the barred row only, so it must not count as the old password of the admin
  // who is logged in.
  EXPECT_EQ(change("old", "n1"), "您输入的原密码不正确，请重新输入！");
  EXPECT_FALSE(CheckUserPassword(*conn_, "admin", "n1", false).has_value());
  EXPECT_EQ(change("secret", "n2"), "密码修改成功，请您记住您的新密码！");
  EXPECT_TRUE(CheckUserPassword(*conn_, "admin", "n2", true).has_value());
  EXPECT_EQ(conn_->Scalar("select MM from TableUsers where MC = 'admin' and SYXT_YESNO = 'NO'").toString(), barred);
}

TEST_P(PasswordFormsTest, LockScreenOpensOnlyForTheRightPassword) {
  conn_->Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO) values ('2', 'bob', :mm, 'YES')",
              {{"mm", HashPassword("pw")}});
  // Only CurMakerName changes and CurUserName stays admin, so the refusal of admin's password
  // below shows which of the two the lock goes by.
  MutableLogin().CurMakerName = "bob";
  TForm_sjwh_lock lock(*conn_);
  int exits = 0;
  lock.OnExit = [&] { ++exits; };
  lock.L_lock->setText("bob");
  lock.show();
  EXPECT_EQ(lock.focusWidget(), lock.Edit_pwd);
  vcl::ScopedMessageAnswers answers;

  QTest::keyClick(lock.Edit_pwd, Qt::Key_Return);
  EXPECT_EQ(answers.Texts().last(), "请输入您的解锁【密码】！");
  lock.Edit_pwd->setText("secret");  // another user's password does not unlock
  vcl::testing::Click(lock.Btn_unlock);
  EXPECT_EQ(answers.Texts().last(), "您输入的解锁【密码】不正确！");
  EXPECT_TRUE(lock.Edit_pwd->text().isEmpty());

  // QDialog normally turns Escape into a reject, and close() would hide the window. The lock has
  // to withstand both.
  QTest::keyClick(lock.Edit_pwd, Qt::Key_Escape);
  lock.close();
  EXPECT_TRUE(lock.isVisible());

  // Barred after logging in: the right password no longer unlocks.
  conn_->Exec("update TableUsers set SYXT_YESNO = 'NO' where MC = 'bob'");
  // The lock was opened while bob was still allowed in, so this refusal shows that each attempt
  // asks the table anew.
  lock.Edit_pwd->setText("pw");
  vcl::testing::Click(lock.Btn_unlock);
  EXPECT_EQ(answers.Texts().last(), "您输入的解锁【密码】不正确！");
  EXPECT_TRUE(lock.isVisible());

  conn_->Exec("update TableUsers set SYXT_YESNO = 'YES' where MC = 'bob'");
  // The refused attempt emptied the box, so the keys typed here make up the whole password.
  QTest::keyClicks(lock.Edit_pwd, "pw");
  QTest::keyClick(lock.Edit_pwd, Qt::Key_Return);
  EXPECT_FALSE(lock.isVisible());
  EXPECT_EQ(lock.result(), QDialog::Accepted);
  // Unlocking must not run the exit callback; that belongs to the exit button alone.
  EXPECT_EQ(exits, 0);

  // A second window, as the first is already finished. Its exit button needs no password, calls
  // OnExit once and closes with a result of its own, by which a caller can recognise the exit.
  TForm_sjwh_lock again(*conn_);
  again.OnExit = [&] { ++exits; };
  again.show();
  vcl::testing::Click(again.Btn_exit);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(again.result(), TForm_sjwh_lock::ExitResult);
  EXPECT_FALSE(again.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Engines, PasswordFormsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
