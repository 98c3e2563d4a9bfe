// The user panel's nickname against the cloud service stand-in over the real HTTP library:
// read from the account service once the engine is ready, changed from the nickname editor,
// kept when the service refuses a change, and read again by the next sign-in's window.
#include <QBuffer>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "com/oleauto.h"
#include "command_test_support.h"
#include "commands/account_info.h"
#include "foundation/client_secrets.h"
#include "main_window_fixture.h"
#include "skydesk/dlg_theme.h"
#include "ui/edit_ctrl.h"
#include "win/text.h"
#include "win/time.h"

namespace desk {
namespace {

// Keeps the window's click reports.
struct ClickStats : IThemeHost {
  int CurrentThemeIndex() override { return 0; }
  void SetThemeIndex(int) override {}
  void SendClickStat(const std::wstring& action, int from, int fangshi) override {
    reports.push_back(action + L"/" + std::to_wstring(from) + L"/" + std::to_wstring(fangshi));
  }
  std::vector<std::wstring> reports;
};

class MainAccountTest : public MainWindowFixture {
 protected:
  std::wstring Text(int id) { return dlg->GetControl(id)->GetText().GetData(); }
  // The user ends an edit of the nickname editor with `typed` (Esc when escape).
  void CloseEditor(const std::wstring& typed, bool escape) {
    auto* edit = dynamic_cast<CUIEdit*>(dlg->GetControl(CTaveloDlg::kNickEdit));
    ASSERT_NE(edit, nullptr);
    edit->SetText(typed.c_str());
    TNotifyUI msg;
    msg.Type = NotifyEditClosed;
    msg.pSender = edit;
    msg.wParam = escape ? 0 : 1;
    msg.lParam = escape ? 1 : 0;
    dlg->Notify(msg);
  }
};

TEST_F(MainAccountTest, TheNicknameIsReadChangedAndKeptWhenTheServiceRefuses) {
  SetAccountSignSecret(L"vq7Lm2xK9");
  cloudservice::testing::CloudServer server({.tls = true});
  ASSERT_TRUE(server.running());
  const auto account = server.CreateAccount("60001");
  skydesk::SetAccountServiceHost(win::Utf8ToWide(server.hostPort()));
  commands_test::Library library(server);

  // The editor as the panel makes it.
  ClickStats stats;
  host.themes = &stats;
  CTaveloDlg& w = Open();
  auto* edit = dynamic_cast<CUIEdit*>(w.GetControl(CTaveloDlg::kNickEdit));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetLimitText(), CTaveloDlg::kNickMaxLength);
  EXPECT_EQ(std::wstring(edit->GetInvalidChars().GetData()), L"/\\?:<>*\"|';\r\n");

  // Without the user's cookies the window asks nothing (and asks at a later ready that has them).
  w.AccountInfo().AttachHttpLibrary(library.get());
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  host.cookies = win::Utf8ToWide(account.LoginText());
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.NickName() == L"60001"; }, std::chrono::seconds(30)));
  EXPECT_EQ(host.config.GetLastNickName(), L"60001");
  EXPECT_EQ(Text(CTaveloDlg::kNickLabel), L"60001");
  EXPECT_EQ(Text(CTaveloDlg::kNickEdit), L"60001");

  // A changed text goes to the service, and its answer is what stays.
  CloseEditor(L"车行 A+B", false);
  EXPECT_EQ(w.NickNameAsked(), L"车行 A+B");
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.NickName() == L"车行 A+B"; }, std::chrono::seconds(30)));
  EXPECT_TRUE(w.NickNameAsked().empty());
  EXPECT_EQ(host.config.GetLastNickName(), L"车行 A+B");
  EXPECT_EQ(Text(CTaveloDlg::kNickLabel), L"车行 A+B");
  EXPECT_EQ(stats.reports, (std::vector<std::wstring>{L"control/7/1"}));

  // Esc, an unchanged text and an empty one send nothing and show the current nickname.
  for (const auto& [typed, escape] : {std::pair<std::wstring, bool>{L"其他", true}, {L"车行 A+B", false}, {L"", false}}) {
    CloseEditor(typed, escape);
    EXPECT_TRUE(w.NickNameAsked().empty()) << win::WideToUtf8(typed);
    EXPECT_EQ(Text(CTaveloDlg::kNickEdit), L"车行 A+B") << win::WideToUtf8(typed);
  }
  EXPECT_EQ(stats.reports.size(), 1u) << "nothing asked, nothing counted";

  // Refused (too long for the service): the current nickname comes back and the user is told.
  CloseEditor(std::wstring(40, L'x'), false);
  ASSERT_FALSE(w.NickNameAsked().empty());
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return !host.messages.empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(host.messages[0].text.rfind(L"修改昵称失败", 0), 0u) << win::WideToUtf8(host.messages[0].text);
  EXPECT_TRUE(w.NickNameAsked().empty());
  EXPECT_EQ(w.NickName(), L"车行 A+B");
  EXPECT_EQ(Text(CTaveloDlg::kNickEdit), L"车行 A+B");
  EXPECT_EQ(host.config.GetLastNickName(), L"车行 A+B");

  // The next sign-in's window reads the changed nickname from the service.
  host.config.SetLastNickName(L"");
  CTaveloDlg& next = Open();
  next.AccountInfo().AttachHttpLibrary(library.get());
  SendMessageW(next.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return next.NickName() == L"车行 A+B"; }, std::chrono::seconds(30)));

  // A window that goes while its request is on the way lets go of the requests with it:
  // the answer reaches no one, and nothing more can be sent.
  ASSERT_TRUE(server.SetFault({.method = "CommonAccount.getUserInfo", .delayMs = 300}));
  Open().AccountInfo().AttachHttpLibrary(library.get());
  SendMessageW(dlg->GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  DestroyWindow(dlg->GetHWND());
  EXPECT_FALSE(dlg->AccountInfo().RequestUserInfo());
  dlg.reset();
}

// The account button names the account the user signed in with; the service's task tip is
// fetched, judged and shown after its delay in the pushed tips' pop-up, once: the next
// window's sign-in does not show it again, and a tip whose picture is no web address shows
// nothing.
TEST_F(MainAccountTest, TheBoundAccountIsShownAndATaskTipPopsUpOnce) {
  SetAccountSignSecret(L"vq7Lm2xK9");
  cloudservice::testing::CloudServer server({.tls = true});
  ASSERT_TRUE(server.running());
  const auto account = server.CreateAccount("60002");
  skydesk::SetAccountServiceHost(win::Utf8ToWide(server.hostPort()));
  commands_test::Library library(server);
  const std::string base = "https://" + server.hostPort() + "/Vexacloud/";
  skydesk::SetTaskTipUrl(win::Utf8ToWide(base + "skydesk_tip.ini"));
  QImage picture(320, 180, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
  ASSERT_TRUE(server.PublishUpdateFile("tip41.png", png.toStdString()));
  auto publishTip = [&](int id, const std::string& image) {
    ASSERT_TRUE(server.PublishUpdateFile("skydesk_tip.ini", "[skydesk_tip]\nid=" + std::to_string(id) +
                                                               "\nDevType=pc, ui\nWidth=320\nHeight=180\nShowDelay=3\n"
                                                               "Rate=100\nImage=" + image +
                                                               "\nURL=https://example.com/promo\n"));
  };
  publishTip(41, base + "tip41.png");
  win::ManualClock clock(1000);
  host.cookies = win::Utf8ToWide(account.LoginText());
  auto signIn = [&]() -> CTaveloDlg& {
    CTaveloDlg& w = Open();
    w.AccountInfo().AttachHttpLibrary(library.get());
    SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
    return w;
  };

  CTaveloDlg& w = signIn();
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.BindAccount() == L"60002"; }, std::chrono::seconds(30)));
  EXPECT_EQ(std::wstring(w.GetControl(CTaveloDlg::kNickButton)->GetToolTip().GetData()), L"帐号：60002");
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.QueuedRunTips() == 1; }, std::chrono::seconds(30)));
  clock.Advance(2999);
  dlgtest::PumpOnce();
  EXPECT_EQ(w.RunTipPopup(), nullptr) << "not before the tip's delay";
  EXPECT_FALSE(skydesk::CTipIni::IsTaskShown(41));
  clock.Advance(1);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return w.RunTipPopup() != nullptr && IsWindowVisible(w.RunTipPopup()->GetHWND()); }, std::chrono::seconds(30)));
  EXPECT_TRUE(w.RunTipPopup()->HasBackground()) << "the tip's picture";
  RECT placed{};
  GetWindowRect(w.RunTipPopup()->GetHWND(), &placed);
  EXPECT_EQ(placed.right - placed.left, 320);
  EXPECT_EQ(placed.bottom - placed.top, 180);
  EXPECT_TRUE(skydesk::CTipIni::IsTaskShown(41));
  const std::string folder = win::WideToUtf8(w.RunTipFolder());
  EXPECT_FALSE(std::filesystem::exists(folder + "/skydesk_tip.ini")) << "the tip file is read once";
  const HWND popup = w.RunTipPopup()->GetHWND();
  dlgtest::Click(*w.RunTipPopup(), CDlgPsRunTips::kClose);
  ASSERT_TRUE(dlgtest::PumpUntilGone(popup));
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "its picture goes with the pop-up";

  // The next sign-in reads the same tip and leaves it; then one whose picture is a local file.
  for (const std::string& image : {base + "tip41.png", std::string("file:///etc/hostname")}) {
    if (image.rfind("file:", 0) == 0) publishTip(42, image);
    CTaveloDlg& next = signIn();
    ASSERT_TRUE(dlgtest::PumpUntil([&] {
      const skydesk::AccountReply read = next.AccountInfo().IniCallback().Result();
      return !read.value.IsEmpty() && !std::filesystem::exists(win::WideToUtf8(read.value.GetString()));
    }, std::chrono::seconds(30))) << image;
    for (int i = 0; i < 20; ++i) dlgtest::PumpOnce();
    EXPECT_EQ(next.QueuedRunTips(), 0u) << image;
    EXPECT_EQ(next.RunTipPopup(), nullptr) << image;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << image;
  }
  EXPECT_FALSE(skydesk::CTipIni::IsTaskShown(42));
  dlg.reset();
}

// A library whose tasks only record; the test ends them in the order it wants.
class ScriptedLibrary : public IHttpLibrary {
 public:
  IHttpTask* CreateTask() override {
    tasks.push_back(std::make_unique<commands_test::RecordingTask>());
    tasks.back()->id = static_cast<int>(tasks.size());
    return tasks.back().get();
  }
  bool SetStringOption(const char*, const char*) override { return true; }
  bool SetIntOption(const char*, int) override { return true; }
  bool GetStringOption(const char*, char*, int*) override { return false; }
  bool GetIntOption(const char*, int*) override { return false; }
  std::vector<std::unique_ptr<commands_test::RecordingTask>> tasks;
};

// An answer to the first question that comes after a change the service took (or after a
// notice) is older than what the window shows, and is not taken.
TEST_F(MainAccountTest, AnAnswerOlderThanTheLastChangeIsNotTaken) {
  ScriptedLibrary library;
  host.cookies = L"Q=1;T=2;";
  CTaveloDlg& w = Open();
  w.AccountInfo().AttachHttpLibrary(&library);
  SendMessageW(w.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  // The nickname, the bound account (both with the user's cookies) and the task tip file.
  ASSERT_EQ(library.tasks.size(), 3u);
  EXPECT_NE(library.tasks[0]->startUrl.find("method=CommonAccount.getUserInfo"), std::string::npos);
  EXPECT_NE(library.tasks[0]->startUrl.find("fields=nickname"), std::string::npos);
  EXPECT_EQ(library.tasks[0]->headers["cookie"], "Q=1;T=2;");
  EXPECT_NE(library.tasks[1]->startUrl.find("fields=bind_account"), std::string::npos);
  EXPECT_EQ(library.tasks[1]->headers["cookie"], "Q=1;T=2;");
  EXPECT_EQ(library.tasks[2]->startUrl, win::WideToUtf8(skydesk::GetTaskTipUrl().GetString()));
  EXPECT_TRUE(library.tasks[2]->headers.empty()) << "the tip file is fetched without the user's cookies";

  CloseEditor(L"新的", false);
  ASSERT_EQ(library.tasks.size(), 4u);
  EXPECT_NE(library.tasks[3]->startUrl.find("method=UserIntf.modifyNickName"), std::string::npos);
  library.tasks[3]->Finish(2, 200, "<response errno=\"0\" nickname=\"新的\"/>");
  dlgtest::PumpOnce();
  ASSERT_EQ(w.NickName(), L"新的");
  library.tasks[0]->Finish(2, 200, "<response errno=\"0\"><user nickname=\"旧的\"/></response>");
  dlgtest::PumpOnce();
  EXPECT_EQ(w.NickName(), L"新的");
  EXPECT_EQ(host.config.GetLastNickName(), L"新的");

  // The next window's question is answered as it comes.
  CTaveloDlg& next = Open();
  next.AccountInfo().AttachHttpLibrary(&library);
  SendMessageW(next.GetHWND(), WM_UPDATE_TOP_BUTTONS, 0, 0);
  ASSERT_EQ(library.tasks.size(), 7u);
  library.tasks[4]->Finish(2, 200, "<response errno=\"0\"><user nickname=\"旧的\"/></response>");
  dlgtest::PumpOnce();
  EXPECT_EQ(next.NickName(), L"旧的");
  dlg.reset();  // its tasks are released before the library goes
}

// The nickname notice: the text handed over becomes the current nickname.
TEST_F(MainAccountTest, ANicknameNoticeIsStoredAndShown) {
  CTaveloDlg& w = Open();
  SendMessageW(w.GetHWND(), WM_NICKNAME_CHANGED, 0, MainWindowText<WM_NICKNAME_CHANGED>::Hand(L"新昵称"));
  EXPECT_EQ(w.NickName(), L"新昵称");
  EXPECT_EQ(host.config.GetLastNickName(), L"新昵称");
  EXPECT_EQ(Text(CTaveloDlg::kNickEdit), L"新昵称");
  // An empty one changes nothing.
  SendMessageW(w.GetHWND(), WM_NICKNAME_CHANGED, 0, MainWindowText<WM_NICKNAME_CHANGED>::Hand(L""));
  EXPECT_EQ(w.NickName(), L"新昵称");
  // One still queued when the window goes is freed with it (the leak check would tell).
  ASSERT_TRUE(PostMessageW(w.GetHWND(), WM_NICKNAME_CHANGED, 0, MainWindowText<WM_NICKNAME_CHANGED>::Hand(L"晚到")));
  dlg.reset();
}

}  // namespace
}  // namespace desk
