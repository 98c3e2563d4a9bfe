// Saving an edited phrase, user, gateway account or recipient source while another station
// deletes that row or holds its table: the clerk is told, nothing is written, and the window
// keeps what was typed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "dealer/data_module.h"
#include "dealer/session.h"
#include "smsdesk/forms.h"
#include "vcl/testing/app.h"
#include "vcl/testing/click.h"
#include "vcl/testing/pg_cluster.h"
#include "vcl/testing/stations.h"

namespace {

enum class Window { Phrase, User, Account, RecipientSource };
enum class Meanwhile { Nothing, DeletedElsewhere, HeldElsewhere };

struct Case {
  const char* name;
  Window window;
  Meanwhile meanwhile;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Messages as one readable text for the failure output.
std::string Said(const QStringList& texts) { return texts.join(" | ").toStdString(); }

// What the clerk saw on the first click of the save button, and what the window then held.
struct Outcome {
  QStringList told;
  bool stillOpen = false;
  QString typed;
  QStringList toldOnSecondClick;  // after the other station let go (held case only)
};

// Types `value` over the box's text as the clerk does.
void Retype(QLineEdit* edit, const QString& value) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, value);
}

// A local database holding a phrase, an ordinary user "张三" (code "02"), a gateway account
// and a recipient source, with the super user logged in.
// Enter on row `row` of the shown list window's grid opens the edit window, on which `edit`
// then runs.
template <class Editor, class List>
void EditRow(List& list, QTableWidget* grid, int row, const std::function<void(Editor&)>& edit) {
  list.runForm = [&](QDialog& d) {
    d.show();
    edit(static_cast<Editor&>(d));
  };
  grid->selectRow(row);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Return);
}

class SmsdeskSavesBase : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::SetBusyErrorText(dealer::kBusyErrorText);  // as the program does when it starts
    db_.emplace(vcl::Engine::SQLite, "smsdesk");
    smsdesk::UseSettings(settings_);
    smsdesk::OpenLocalDatabase(conn_, db_->Params().database, settings_);
    ASSERT_TRUE(smsdesk::LogIn(conn_, "admin", "admin"));
    dealer::MutableLogin().CurSuperFlag = "*Y*";
    smsdesk::AddPhrase(conn_, "保养提醒", "您的爱车该保养了");
    smsdesk::AddUser(conn_, {"02", "张三", "pw", "YES", "否", ""});
    ASSERT_TRUE(smsdesk::SaveAccount(conn_, {0, "8001", "shop", "pw"}));
    smsdesk::RecipientConfig source;
    source.fwqmc = "(local)";
    source.dlyhm = "sa";
    source.sjkmc = "dezez4i";
    source.bdmc = "CustomerMember";
    source.bdzd = "lxdh";
    ASSERT_TRUE(smsdesk::SaveRecipientConfig(conn_, source));
  }
  void TearDown() override { vcl::SetBusyErrorText({}); }

  static QString Table(Window w) {
    switch (w) {
      case Window::Phrase: return "infoCommonly";
      case Window::User: return "TableUsers";
      case Window::Account: return "InformationNum";
      case Window::RecipientSource: return "InfoConfig";
    }
    return {};
  }
  // The edited value as stored: the typed one once saved.
  QString Stored(Window w) {
    switch (w) {
      case Window::Phrase: return conn_.Scalar("select bt from infoCommonly").toString();
      case Window::User: return conn_.Scalar("select MC from TableUsers where DM = '02'").toString();
      case Window::Account: return conn_.Scalar("select zchm from InformationNum").toString();
      case Window::RecipientSource: return conn_.Scalar("select fwqmc from InfoConfig").toString();
    }
    return {};
  }

  // Opens the window of `w` on the stored row as the clerk does, types "newer" over the edited
  // box, lets `meanwhile` happen and clicks the save button; when the table was held, the
  // other station then lets go and the save button is clicked again.
  Outcome Edit(Window w, Meanwhile meanwhile) {
    Outcome out;
    std::optional<vcl::testing::TableHeldElsewhere> held;
    auto save = [&](QWidget* window, QPushButton* button, QLineEdit* edit) {
      if (meanwhile == Meanwhile::DeletedElsewhere) {
        vcl::Connection other;
        other.Open(db_->Params());
        other.Exec("delete from " + Table(w) + (w == Window::User ? " where DM = '02'" : QString()));
      }
      if (meanwhile == Meanwhile::HeldElsewhere) held.emplace(*db_, conn_, Table(w));
      {
        vcl::ScopedMessageAnswers answers;
        vcl::testing::Click(button);
        out.told = answers.Texts();
      }
      out.stillOpen = window->isVisible();
      out.typed = edit->text();
      if (held) {
        held.reset();
        vcl::ScopedMessageAnswers answers;
        vcl::testing::Click(button);
        out.toldOnSecondClick = answers.Texts();
      }
    };
    switch (w) {
      case Window::Phrase: {
        smsdesk::TForm_info_commonly list(conn_);
        list.show();
        vcl::testing::Click(list.Btn_search);
        EditRow<smsdesk::TForm_info_commonly_ae>(list, list.grid, 0, [&](auto& f) {
          Retype(f.bt, "newer");
          save(&f, f.BitBtn1, f.bt);
        });
        break;
      }
      case Window::User: {
        smsdesk::TForm_sjwh_xtyh users(conn_);
        users.show();
        EditRow<smsdesk::TForm_sjwh_xtyh_addedit>(users, users.GridEh_user, 1, [&](auto& f) {
          Retype(f.MC, "newer");
          save(&f, f.Btn_save, f.MC);
        });
        break;
      }
      case Window::Account: {
        smsdesk::TForm_info_zc settings(conn_);
        settings.show();
        Retype(settings.panel->EditAccount, "newer");
        save(&settings, settings.panel->BtnSave, settings.panel->EditAccount);
        break;
      }
      case Window::RecipientSource: {
        smsdesk::TForm_info_send send(conn_);
        smsdesk::TForm_info_select_mob picker(conn_, &send);
        picker.show();
        Retype(picker.fwqmc, "newer");
        save(&picker, picker.Btn_sz, picker.fwqmc);
        break;
      }
    }
    return out;
  }

  std::optional<vcl::testing::TestDatabase> db_;
  smsdesk::Settings settings_;
  vcl::Connection conn_;
};

class SmsdeskSaves : public SmsdeskSavesBase, public ::testing::WithParamInterface<Case> {};

// The message of a save that went through: the users window says so and closes, the phrase
// window closes, the account and source say so and stay.
QStringList SavedText(Window w) {
  switch (w) {
    case Window::Phrase: return {};
    case Window::User: return {"用户修改成功"};
    case Window::Account:
    case Window::RecipientSource: return {"     保存成功     "};
  }
  return {};
}
QString DeletedText(Window w) {
  switch (w) {
    case Window::Phrase: return "此短信用语已在其他工作站删除，本次修改未保存！";
    case Window::User: return "此用户已在其他工作站删除，本次修改未保存！";
    case Window::Account: return "此短信账户已在其他工作站删除，本次修改未保存！";
    case Window::RecipientSource: return "此号码来源设置已在其他工作站删除，本次修改未保存！";
  }
  return {};
}
bool ClosesOnSave(Window w) { return w == Window::Phrase || w == Window::User; }

TEST_P(SmsdeskSaves, ASaveIsToldAsItWent) {
  const Case c = GetParam();
  const Outcome out = Edit(c.window, c.meanwhile);
  switch (c.meanwhile) {
    case Meanwhile::Nothing:
      EXPECT_EQ(Said(out.told), Said(SavedText(c.window)));
      EXPECT_EQ(out.stillOpen, !ClosesOnSave(c.window));
      EXPECT_EQ(Stored(c.window).toStdString(), "newer");
      break;
    case Meanwhile::DeletedElsewhere:
      EXPECT_EQ(Said(out.told), Said({DeletedText(c.window)}));
      EXPECT_TRUE(out.stillOpen);
      EXPECT_EQ(out.typed.toStdString(), "newer");
      EXPECT_EQ(conn_.Scalar("select count(*) from " + Table(c.window) + " where " +
                             (c.window == Window::User ? "DM = '02'" : "1 = 1"))
                    .toInt(),
                0)
          << "nothing written in its place";
      break;
    case Meanwhile::HeldElsewhere:
      EXPECT_EQ(Said(out.told), Said({dealer::kBusyErrorText}));
      EXPECT_TRUE(out.stillOpen);
      EXPECT_EQ(out.typed.toStdString(), "newer");
      // The typed values were kept: once the other station let go, the same click saves them.
      EXPECT_EQ(Said(out.toldOnSecondClick), Said(SavedText(c.window)));
      EXPECT_EQ(Stored(c.window).toStdString(), "newer");
      break;
  }
}

const Case kCases[] = {
    {"PhraseSaved", Window::Phrase, Meanwhile::Nothing},
    {"PhraseDeletedElsewhere", Window::Phrase, Meanwhile::DeletedElsewhere},
    {"PhraseHeldElsewhere", Window::Phrase, Meanwhile::HeldElsewhere},
    {"UserSaved", Window::User, Meanwhile::Nothing},
    {"UserDeletedElsewhere", Window::User, Meanwhile::DeletedElsewhere},
    {"UserHeldElsewhere", Window::User, Meanwhile::HeldElsewhere},
    {"AccountSaved", Window::Account, Meanwhile::Nothing},
    {"AccountDeletedElsewhere", Window::Account, Meanwhile::DeletedElsewhere},
    {"AccountHeldElsewhere", Window::Account, Meanwhile::HeldElsewhere},
    {"SourceSaved", Window::RecipientSource, Meanwhile::Nothing},
    {"SourceDeletedElsewhere", Window::RecipientSource, Meanwhile::DeletedElsewhere},
    {"SourceHeldElsewhere", Window::RecipientSource, Meanwhile::HeldElsewhere},
};
INSTANTIATE_TEST_SUITE_P(Windows, SmsdeskSaves, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The clerk adds a user under the name of a disabled one and agrees to enable that one
// again, while another station deletes it: the clerk is told and the window stays, and the
// next click adds the name as a new user.
TEST_F(SmsdeskSavesBase, ReenablingAUserDeletedMeanwhileSaysSoAndTheNextClickAddsIt) {
  smsdesk::AddUser(conn_, {"03", "lisi", "old", "NO", "否", ""});
  QStringList told;
  const vcl::MessageAnswerProvider before = vcl::SetMessageAnswerProvider([&](const vcl::MessageRecord& m) {
    told << m.text;
    if (m.buttons == vcl::MsgButtons::YesNo) {  // whether to enable "lisi" again
      vcl::Connection other;
      other.Open(db_->Params());
      other.Exec("delete from TableUsers where MC = 'lisi'");
    }
    return m.buttons == vcl::MsgButtons::YesNo ? vcl::MsgResult::Yes : vcl::MsgResult::Ok;
  });
  smsdesk::TForm_sjwh_xtyh users(conn_);
  users.show();
  bool stillOpen = false;
  QString typed;
  QStringList firstClick, secondClick;
  users.runForm = [&](QDialog& d) {
    auto& f = static_cast<smsdesk::TForm_sjwh_xtyh_addedit&>(d);
    f.show();
    Retype(f.DM, "04");
    Retype(f.MC, "lisi");
    f.MM->setFocus();
    QTest::keyClicks(f.MM, "new");
    vcl::testing::Click(f.Btn_save);
    stillOpen = f.isVisible();
    typed = f.MC->text();
    firstClick = std::exchange(told, {});
    vcl::testing::Click(f.Btn_save);
    secondClick = std::exchange(told, {});
  };
  vcl::testing::Click(users.Btn_add);
  vcl::SetMessageAnswerProvider(before);
  EXPECT_EQ(Said(firstClick), Said({"姓名[lisi]以前被用过，是否重新启用此用户？", "此用户已在其他工作站删除，本次修改未保存！"}));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(typed.toStdString(), "lisi");
  EXPECT_EQ(Said(secondClick), "") << "the second click adds the name without a question";
  EXPECT_EQ(conn_.Scalar("select DM from TableUsers where MC = 'lisi' and SYXT_YESNO = 'YES'").toString().toStdString(),
            "04");
}

}  // namespace
