// The share-link dialog driven headless over a recording engine: creating a link (or
// showing an existing one), the password added and removed, copying (and a copy that
// fails), cancelling, the social sites, the mail page and its remark, and sending.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "sharing/share_link_dialog.h"
#include "sharing_ui_support.h"
#include "ui/edit_ctrl.h"
#include "ui/page_sheet.h"
#include "win/testing/wait.h"
#include "win/window.h"

using namespace skydesk;
using sharingtest::FakeEngine;
using sharingtest::FromEngineThread;
using sharingtest::Link;

namespace {

// The dialog under test, with the posting to a social site replaced. Copying, opening links and
// asking questions come back through Recording, which the tests read as copied, opened and asked
// and steer with copyWorks and answer.
class TestDialog : public sharingtest::Recording<CDlgShareLink> {
 public:
  using Recording::Recording;
  // Keeps the finished address instead of the button and the post, so a test can look for the
  // encoded link and the password in it. Returning true tells the dialog that the post went out.
  bool PostToSite(int button, const SocialPost& post) override {
    posts.push_back(SocialShareAddress(button, post));
    return true;
  }
  std::vector<std::string> posts;
};

struct ShareLinkDialogTest : ::testing::Test {
  void SetUp() override { dlgtest::UseDefaultSkin(); }
  // Several tests destroy the window themselves or let the dialog close it, hence the IsWindow
  // check. The pump then handles whatever the destruction left in the queue while the engine and
  // the dialog object still exist.
  void TearDown() override {
    if (dlg && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    Pump();
  }
  // Builds a dialog over the shared engine and shows it without activating it. A second call in
  // one test replaces the dialog object, so the window of the one before should be gone by then.
  // Share info and hooks are set before Create, so nothing the dialog does while opening escapes
  // the recorders. Creation is checked with EXPECT because ASSERT needs a function returning void.
  TestDialog& Open(std::vector<std::wstring> paths, int policy = kKeepPassword) {
    dlg = std::make_unique<TestDialog>(nullptr);
    dlg->SetShareInfo(&engine, paths, policy);
    ShareLinkHooks hooks;
    hooks.userFolder = folder.Wide();
    hooks.openServicePage = [this](const std::wstring& key) { pagesOpened.push_back(key); };
    hooks.recordStat = [this](int event) { stats.push_back(event); };
    hooks.writeLog = [this](const std::wstring& line) { logLines.push_back(line); };
    hooks.linkCreated = [this] { ++linksMade; };
    dlg->SetHooks(hooks);
    EXPECT_NE(dlg->Create(nullptr, L"share", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    ShowWindow(dlg->GetHWND(), SW_SHOWNOACTIVATE);
    Pump();
    return *dlg;
  }
  // A click on a page's tab through the window, as a person picks the page.
  void ClickTab(int page) {
    // A failed ASSERT in this helper ends the helper and not the test. Callers whose next steps
    // depend on the page wrap the call in ASSERT_NO_FATAL_FAILURE.
    auto* sheet = dynamic_cast<CUIPageSheet*>(dlg->GetControl(CDlgShareLink::kPages));
    ASSERT_NE(sheet, nullptr);
    // Pages are named by control id while the tabs are ordered by position, so the id is first
    // turned into an index. It stays -1 when no item carries the id, and the check below stops
    // there before the tabs are indexed.
    int index = -1;
    for (int i = 0; i < sheet->GetCount(); ++i)
      if (static_cast<int>(sheet->GetItemAt(i)->GetID()) == page) index = i;
    ASSERT_GE(index, 0) << page;
    const std::vector<RECT>& tabs = sheet->LayoutTabs();
    ASSERT_LT(index, static_cast<int>(tabs.size()));
    const RECT tab = tabs[static_cast<size_t>(index)];
    const POINT at{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    // Selecting the page by id would succeed even with another control lying over the tab. The hit
    // test at the tab's middle proves that a person could reach it.
    ASSERT_EQ(dlg->GetPaintManager().FindControlAt(at), sheet) << "the tab of page " << page << " is covered";
    ASSERT_TRUE(ClickThroughTheWindow(dlg->GetHWND(), at.x, at.y));
    ASSERT_EQ(sheet->GetCurSelId(), page);
  }
  // Plays the engine's answer to a create request: the record is encoded to bytes and handed to
  // the sink on the engine's thread. The buffer dies when the lambda ends, so the dialog cannot
  // keep a pointer into it. The tests read the dialog straight after this call and so rely on the
  // result being handled by the time it returns. It needs an open dialog, since the sink is the
  // dialog itself.
  void Created(int kind, int code, const ShareLinkInfo& info) {
    FromEngineThread([&] {
      const auto bytes = EncodeShareCreated(kind, code, info);
      engine.sink->OnShareCreated(bytes.data(), static_cast<uint32_t>(bytes.size()));
    });
  }
  // An ok result with an empty password means the password was removed, one with text means it was
  // set. Another kind, such as 3, plays a failed request.
  void Password(const std::wstring& shortUrl, const std::wstring& password, int kind = kShareKindOk) {
    FromEngineThread([&] {
      SharePasswordState s;
      s.shortUrl = shortUrl;
      s.password = password;
      const auto bytes = EncodeSharePassword(kind, 0, s);
      engine.sink->OnSharePasswordSet(bytes.data(), static_cast<uint32_t>(bytes.size()));
    });
  }
  // The target travels in the shortUrl field even when the share was cancelled by path, so a test
  // may pass "/a.txt" here.
  void Cancelled(int kind, const std::wstring& target) {
    FromEngineThread([&] {
      ShareCancelState s;
      s.shortUrl = target;
      const auto bytes = EncodeShareCancelled(kind, 0, s);
      engine.sink->OnShareCancelled(bytes.data(), static_cast<uint32_t>(bytes.size()));
    });
  }
  // A send has two verdicts: kind tells whether the request itself worked, status whether the
  // service accepted the message. An ok kind with status 1 is therefore still a failed send.
  void Sent(int kind, int status, const std::wstring& message) {
    FromEngineThread([&] {
      const auto bytes = EncodeLinkSent(kind, 0, status, message);
      engine.sink->OnLinkSent(bytes.data(), static_cast<uint32_t>(bytes.size()));
    });
  }
  // Sets the text of the native edit window in one go, as a paste does, so the recipient list gets
  // the separators and all entries at once instead of key by key.
  void Paste(const std::wstring& text) {
    SetWindowTextW(dlg->Recipients().Edit().GetSafeHwnd(), text.c_str());
    Pump();
  }
  std::wstring Text(int id) { return dlg->ControlText(id); }
  // Typing into a framework edit: its text, and its window's while it is open.
  void Type(int id, const std::wstring& text) {
    auto* edit = dynamic_cast<CUIEdit*>(dlg->GetControl(id));
    ASSERT_NE(edit, nullptr);
    edit->SetText(text.c_str(), true, true);
  }

  // The order of these members matters: they are destroyed in reverse, so the dialog goes before
  // the engine it points to and before the folder. The recorders below it are plain storage that
  // the hooks reach through the fixture.
  sharingtest::ScratchFolder folder;
  FakeEngine engine;
  std::unique_ptr<TestDialog> dlg;
  std::vector<std::wstring> pagesOpened, logLines;
  std::vector<int> stats;
  int linksMade = 0;
};

TEST_F(ShareLinkDialogTest, CreatesTheLinkAndShowsItWithItsPasswordThenRemovesAndAddsThePassword) {
  TestDialog& d = Open({L"/mirror/docs/report.txt"});
  ASSERT_EQ(engine.created.size(), 1u);
  // Create requests are recorded in engine.created, apart from engine.calls, which holds the
  // password, cancel and send requests as text.
  EXPECT_EQ(engine.created[0], std::vector<std::wstring>{L"/mirror/docs/report.txt"});
  EXPECT_EQ(engine.sink, &d);
  EXPECT_EQ(d.GetViewState(), CDlgShareLink::kViewCreating);
  EXPECT_EQ(Text(CDlgShareLink::kStatus), kCreatingText);
  EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kLoading));
  EXPECT_FALSE(d.ControlEnabled(CDlgShareLink::kCopy));

  EXPECT_EQ(linksMade, 0);
  // In these tests the short url of a Link is the start of its name: "report.txt" gives "rep",
  // "a.txt" gives "a.t". The later request strings are built on that.
  Created(kShareKindOk, 0, Link(L"report.txt", L"ab12"));
  EXPECT_EQ(d.GetViewState(), CDlgShareLink::kViewCreated);
  EXPECT_EQ(linksMade, 1) << "the opener hears of the link once it is made";
  EXPECT_EQ(Text(CDlgShareLink::kStatus), kSharedText);
  EXPECT_EQ(Text(CDlgShareLink::kFrameTitle), L"分享: report.txt");
  EXPECT_EQ(Text(CDlgShareLink::kLinkEdit), L"http://share.example/l/rep  访问密码 ab12");
  EXPECT_EQ(Text(CDlgShareLink::kPasswordLabel), L"(访问密码：ab12)");
  EXPECT_EQ(Text(CDlgShareLink::kPasswordButton), kRemovePasswordText);
  EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kHint));
  // A mark is the local path followed by 1 for shared or 0 for no longer shared. It is set once
  // the link exists, and a refused link leaves no mark.
  EXPECT_EQ(engine.marks, std::vector<std::wstring>{L"/mirror/docs/report.txt=1"});

  // Removing the password: the request goes out, the result settles the texts.
  dlgtest::Click(d, CDlgShareLink::kPasswordButton);
  // The request names the link by its short url, and the last digit is the wanted state: 0 removes
  // the password, 1 adds one.
  EXPECT_EQ(engine.calls.back(), L"password rep 0");
  // The button already offers the opposite action while the request is under way. The link text
  // and the label wait for the result.
  EXPECT_EQ(Text(CDlgShareLink::kPasswordButton), kAddPasswordText);
  Password(L"rep", L"");
  EXPECT_EQ(Text(CDlgShareLink::kLinkEdit), L"http://share.example/l/rep");
  EXPECT_EQ(Text(CDlgShareLink::kPasswordLabel), L"");
  EXPECT_EQ(Text(CDlgShareLink::kMessagePreview),
            L"<c #404040>发送内容：</c>我通过Vexa云盘给您分享了report.txt，查看地址 http://share.example/l/rep");

  // And adding it again.
  dlgtest::Click(d, CDlgShareLink::kPasswordButton);
  EXPECT_EQ(engine.calls.back(), L"password rep 1");
  Password(L"rep", L"x9y8");
  EXPECT_EQ(Text(CDlgShareLink::kLinkEdit), L"http://share.example/l/rep  访问密码 x9y8");
  EXPECT_EQ(d.Session().Created().password, L"x9y8");

  // A failed password request leaves the display and says why.
  Password(L"rep", L"", 3);
  EXPECT_EQ(Text(CDlgShareLink::kPasswordLabel), kSharePasswordFailedText);
  // After a failure the label carries the error text and the button is taken away, while the link
  // text keeps x9y8, the last password that was confirmed.
  EXPECT_FALSE(d.ControlVisible(CDlgShareLink::kPasswordButton));
  EXPECT_EQ(Text(CDlgShareLink::kLinkEdit), L"http://share.example/l/rep  访问密码 x9y8");
}

// The link comes back without a password although the policy demands one, so the dialog asks for
// it by itself. A second created result arriving before the password does must not ask again.
TEST_F(ShareLinkDialogTest, RequiredPasswordIsAskedForOnceAcrossRepeatedCreatedResults) {
  Open({L"/mirror/a.txt"}, kRequirePassword);
  Created(kShareKindOk, 0, Link(L"a.txt"));
  Created(kShareKindOk, 0, Link(L"a.txt"));
  EXPECT_EQ(engine.Count(L"password "), 1);
  EXPECT_EQ(engine.calls.front(), L"password a.t 1");
}

TEST_F(ShareLinkDialogTest, FailuresShowTheirTexts) {
  {
    // A negative answer means that the engine did not take the request at all. No result will
    // follow, so the dialog has to show the failure as soon as it opens.
    engine.createAnswer = -1;
    TestDialog& d = Open({L"/mirror/a.txt"});
    EXPECT_EQ(d.GetViewState(), CDlgShareLink::kViewFailed);
    EXPECT_EQ(Text(CDlgShareLink::kStatus), kCreateFailedText);
    DestroyWindow(d.GetHWND());
    Pump();
  }
  // The engine is shared by the three dialogs of this test, so its answer is put back before the
  // next one opens.
  engine.createAnswer = 1;
  {
    TestDialog& d = Open({L"/mirror/a.txt"});
    ShareLinkInfo refused;
    refused.message = L"服务说不行";
    // With this kind the service's own message is shown word for word, the code goes to the log,
    // and the password button turns into the verification button.
    Created(kShareKindServiceMessage, 28120, refused);
    EXPECT_EQ(d.GetViewState(), CDlgShareLink::kViewFailed);
    EXPECT_EQ(Text(CDlgShareLink::kStatus), L"服务说不行");
    EXPECT_EQ(Text(CDlgShareLink::kPasswordButton), kVerifyText);
    EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kPasswordButton));
    EXPECT_TRUE(d.ControlEnabled(CDlgShareLink::kPasswordButton));
    EXPECT_TRUE(engine.marks.empty());
    EXPECT_EQ(logLines, std::vector<std::wstring>{L"分享错误码：28120"});
    // The button opens the service's verification page and asks nothing of the engine.
    const size_t calls = engine.calls.size();
    dlgtest::Click(d, CDlgShareLink::kPasswordButton);
    EXPECT_EQ(pagesOpened, std::vector<std::wstring>{L"userauth"});
    EXPECT_EQ(engine.calls.size(), calls);
    // The social and mail pages wait for a link, and a refused page counts nothing.
    if (auto* pages = dynamic_cast<CUIPageSheet*>(d.GetControl(CDlgShareLink::kPages))) pages->SelectById(CDlgShareLink::kMailPage);
    Pump();
    // The recipient editor is a window of its own, so its visibility is checked apart from that of
    // the controls the dialog draws.
    EXPECT_FALSE(IsWindowVisible(d.Recipients().GetSafeHwnd()));
    EXPECT_TRUE(stats.empty());
    DestroyWindow(d.GetHWND());
    Pump();
  }
  {
    TestDialog& d = Open({L"/mirror/a.txt"});
    // Any text of the service is absent here, so the general one appears. It is a different
    // constant from the one shown when the engine turns the request down at once, and there is
    // neither a password nor a share to act on, so both buttons are hidden.
    Created(7, 31, ShareLinkInfo{});
    EXPECT_EQ(Text(CDlgShareLink::kStatus), kShareCreateFailedText);
    EXPECT_FALSE(d.ControlVisible(CDlgShareLink::kPasswordButton));
    EXPECT_FALSE(d.ControlVisible(CDlgShareLink::kCancelShare));
  }
  EXPECT_EQ(linksMade, 0) << "no failure counts as a link made";
}

TEST_F(ShareLinkDialogTest, WithoutTheServicesPagesTheVerificationButtonIsDisabled) {
  // Set up by hand because Open installs all hooks. Without openServicePage there is nothing for
  // the verification button to open, so it keeps its text but cannot be clicked.
  dlg = std::make_unique<TestDialog>(nullptr);
  dlg->SetShareInfo(&engine, {L"/mirror/a.txt"}, kKeepPassword);
  ASSERT_NE(dlg->Create(nullptr, L"share", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  Pump();
  ShareLinkInfo refused;
  refused.message = L"请先认证";
  Created(kShareKindServiceMessage, 28120, refused);
  EXPECT_EQ(Text(CDlgShareLink::kPasswordButton), kVerifyText);
  EXPECT_FALSE(dlg->ControlEnabled(CDlgShareLink::kPasswordButton));
}

TEST_F(ShareLinkDialogTest, UsageEventsCountTheCopyThePagesAndTheTwoMicroBlogs) {
  TestDialog& d = Open({L"/mirror/a.txt"});
  Created(kShareKindOk, 0, Link(L"a.txt"));
  auto* pages = dynamic_cast<CUIPageSheet*>(d.GetControl(CDlgShareLink::kPages));
  ASSERT_NE(pages, nullptr);
  const auto select = [&](int page) {
    pages->SelectById(page);
    Pump();
  };
  dlgtest::Click(d, CDlgShareLink::kCopy);
  d.copyWorks = false;  // a copy that fails was asked for all the same
  dlgtest::Click(d, CDlgShareLink::kCopy);
  select(CDlgShareLink::kSocialPage);
  dlgtest::Click(d, kSiteWeibo);
  dlgtest::Click(d, kSiteQqWeibo);
  dlgtest::Click(d, kSiteDouban);  // the other sites count nothing
  select(CDlgShareLink::kMailPage);
  select(CDlgShareLink::kCopyPage);  // nor does the copy page
  // In the order of the steps above: 70 for the copy, 70 for the copy that failed, 72 for the
  // social page, 73 and 74 for the two micro-blogs, nothing for the third site, 71 for the mail
  // page and nothing for the copy page.
  EXPECT_EQ(stats, (std::vector<int>{70, 70, 72, 73, 74, 71}));
  // The site that counts no event is still posted to, so there are three posts for two site
  // events.
  EXPECT_EQ(d.posts.size(), 3u);
}

TEST_F(ShareLinkDialogTest, WithoutAnEngineTheDialogStaysCreatingAndAsksNothing) {
  // Open passes the fixture's engine, so the null engine has to be given by hand. The dialog must
  // neither crash on it nor report a failure.
  dlg = std::make_unique<TestDialog>(nullptr);
  dlg->SetShareInfo(nullptr, {L"/mirror/a.txt"}, kKeepPassword);
  ASSERT_NE(dlg->Create(nullptr, L"share", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  Pump();
  EXPECT_EQ(dlg->GetViewState(), CDlgShareLink::kViewCreating);
  EXPECT_EQ(Text(CDlgShareLink::kStatus), kCreatingText);
}

TEST_F(ShareLinkDialogTest, CopiesTheLinkTextAndReportsACopyThatFailed) {
  TestDialog& d = Open({L"/mirror/a.txt"});
  Created(kShareKindOk, 0, Link(L"a.txt", L"pw"));
  dlgtest::Click(d, CDlgShareLink::kCopy);
  EXPECT_EQ(d.copied, std::vector<std::wstring>{L"http://share.example/l/a.t  访问密码 pw"});
  EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kCopiedTip));
  EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kCopiedText));
  // Success and failure share this control, so its being visible is not enough to tell them apart;
  // the text has to be compared too.
  EXPECT_NE(Text(CDlgShareLink::kCopiedText), kCopyFailedText);

  d.copyWorks = false;
  dlgtest::Click(d, CDlgShareLink::kCopy);
  EXPECT_EQ(Text(CDlgShareLink::kCopiedText), kCopyFailedText);
  EXPECT_FALSE(d.ControlVisible(CDlgShareLink::kCopiedTip));

  // The real clipboard: the copied text arrives as Unicode text.
  d.copyWorks = true;
  ASSERT_TRUE(CopyTextToClipboard(d.GetHWND(), L"http://x/1  访问密码 ab"));
  ASSERT_TRUE(OpenClipboard(d.GetHWND()));
  // The handle belongs to the clipboard. The test locks it to read, copies the text into a string
  // before unlocking, and does not free it.
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(data))), L"http://x/1  访问密码 ab");
  GlobalUnlock(data);
  CloseClipboard();
}

TEST_F(ShareLinkDialogTest, CancelsByPathForOneItemAndByShortUrlForSeveralThenCloses) {
  {
    TestDialog& d = Open({L"/mirror/a.txt"});
    Created(kShareKindOk, 0, Link(L"a.txt"));
    // The dialog asks before it cancels a share, and this answer stands for the person declining.
    // No request may reach the engine then.
    d.answer = IDCANCEL;
    dlgtest::Click(d, CDlgShareLink::kCancelShare);
    EXPECT_EQ(engine.Count(L"cancel"), 0);
    d.answer = IDOK;
    dlgtest::Click(d, CDlgShareLink::kCancelShare);
    EXPECT_EQ(d.asked.back(), CancelShareQuestion(false));
    EXPECT_EQ(engine.calls.back(), L"cancelpath /mirror/a.txt");
    // The button stays disabled until the result arrives, so a second click cannot send the
    // request twice. A failure enables it again for another try.
    EXPECT_FALSE(d.ControlEnabled(CDlgShareLink::kCancelShare));
    // A failure keeps the dialog and the button.
    Cancelled(3, L"");
    EXPECT_EQ(d.asked.back(), kCancelFailedText);
    EXPECT_TRUE(d.ControlEnabled(CDlgShareLink::kCancelShare));
    dlgtest::Click(d, CDlgShareLink::kCancelShare);
    Cancelled(kShareKindOk, L"/a.txt");
    EXPECT_EQ(d.asked.back(), kCancelledText);
    EXPECT_EQ(engine.marks.back(), L"/mirror/a.txt=0");
    EXPECT_TRUE(dlgtest::PumpUntilGone(d.GetHWND()));
    // A closed dialog must withdraw itself from the engine, which would otherwise call into an
    // object that is about to be deleted.
    EXPECT_EQ(engine.sink, nullptr);
  }
  // The new dialog's answer is left alone, and the request below goes out, so the recording dialog
  // accepts questions unless told otherwise. Two paths have no single path to cancel by, hence the
  // short url "two" in the request.
  TestDialog& d = Open({L"/mirror/a.txt", L"/mirror/b.txt"});
  Created(kShareKindOk, 0, Link(L"two"));
  dlgtest::Click(d, CDlgShareLink::kCancelShare);
  EXPECT_EQ(d.asked.back(), CancelShareQuestion(true));
  EXPECT_EQ(engine.calls.back(), L"cancel two");
}

TEST_F(ShareLinkDialogTest, AnExistingShareShowsAtOnceWithItsPasswordAndShortUrl) {
  dlg = std::make_unique<TestDialog>(nullptr);
  const ExistingShare share{L"/photos/sea.jpg", L"http://share.example/l/Qx7", L"k3m9", 1};
  ASSERT_EQ(dlg->SetExistingShare(&engine, &share, kKeepPassword), 1);
  // The refused call without an engine must leave the first setup as it was: the cancel request
  // further down still reaches the engine.
  EXPECT_EQ(dlg->SetExistingShare(nullptr, &share, kKeepPassword), 0);
  ASSERT_NE(dlg->Create(nullptr, L"share", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  ShowWindow(dlg->GetHWND(), SW_SHOWNOACTIVATE);
  Pump();
  EXPECT_TRUE(engine.created.empty());
  EXPECT_EQ(dlg->GetViewState(), CDlgShareLink::kViewCreated);
  EXPECT_EQ(dlg->Session().Created().shortUrl, L"Qx7");
  EXPECT_EQ(Text(CDlgShareLink::kLinkEdit), L"http://share.example/l/Qx7  访问密码 k3m9");
  EXPECT_EQ(Text(CDlgShareLink::kFrameTitle), L"分享: sea.jpg");
  dlgtest::Click(*dlg, CDlgShareLink::kCancelShare);
  // The share was given by its cloud path /photos/sea.jpg, and the request carries the local one,
  // with the mirror's root in front. No result is played, so the dialog stays open for the steps
  // below.
  EXPECT_EQ(engine.calls.back(), L"cancelpath /mirror/photos/sea.jpg");
  // The social sites, on their page: an existing share has no picture; the password is in
  // the message.
  ASSERT_NO_FATAL_FAILURE(ClickTab(CDlgShareLink::kSocialPage));
  dlgtest::Click(*dlg, kSiteRenren);
  ASSERT_EQ(dlg->posts.size(), 1u);
  // The link is percent-encoded as a query value: ":" becomes %3A and "/" becomes %2F. Unencoded,
  // it could be taken for part of the site's own address.
  EXPECT_NE(dlg->posts[0].find("resourceUrl=http%3A%2F%2Fshare.example%2Fl%2FQx7"), std::string::npos) << dlg->posts[0];
  EXPECT_NE(dlg->posts[0].find("k3m9"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ClickTab(CDlgShareLink::kCopyPage));
  dlgtest::Click(*dlg, CDlgShareLink::kPreview);
  // The preview opens the bare link, without the password text that the copy button adds.
  EXPECT_EQ(dlg->opened, std::vector<std::wstring>{L"http://share.example/l/Qx7"});
}

TEST_F(ShareLinkDialogTest, MailPageTurnsAPastedListIntoItemsAndOnlyTheSendButtonSends) {
  TestDialog& d = Open({L"/mirror/a.txt"});
  Created(kShareKindOk, 0, Link(L"a.txt"));
  auto* pages = dynamic_cast<CUIPageSheet*>(d.GetControl(CDlgShareLink::kPages));
  ASSERT_NE(pages, nullptr);
  pages->SelectById(CDlgShareLink::kMailPage);
  Pump();
  EXPECT_TRUE(IsWindowVisible(d.Recipients().GetSafeHwnd()));
  EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kSend));
  EXPECT_FALSE(d.ControlVisible(CDlgShareLink::kCopy));

  Paste(L"a@b.com; 13800138000, x");
  const auto& items = d.Recipients().Items();
  // Both ";" and "," separate entries, and an entry that is neither a mail address nor a mobile
  // number is kept as an invalid item instead of being dropped, so the person can see it.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->Kind(), kRecipientMail);
  EXPECT_EQ(items[1]->Kind(), kRecipientMobile);
  EXPECT_EQ(items[2]->Kind(), kRecipientInvalid);
  EXPECT_EQ(items[0]->Id(), 100);
  // The text has moved into the items. Left in the edit as well, it could be turned into
  // recipients a second time.
  EXPECT_TRUE(d.Recipients().Edit().GetWindowText().empty());

  // Selecting the page again with recipients present sends nothing.
  pages->SelectById(CDlgShareLink::kCopyPage);
  Pump();
  EXPECT_FALSE(IsWindowVisible(d.Recipients().GetSafeHwnd()));
  pages->SelectById(CDlgShareLink::kMailPage);
  Pump();
  EXPECT_EQ(engine.Count(L"send"), 0);

  // A remark committed with the OK icon is trimmed.
  dlgtest::Click(d, CDlgShareLink::kAddRemark);
  EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kRemarkEdit));
  Type(CDlgShareLink::kRemarkEdit, L"  看看这个  ");
  dlgtest::Click(d, CDlgShareLink::kRemarkOk);
  EXPECT_EQ(d.CommittedRemark(), L"看看这个");
  EXPECT_EQ(Text(CDlgShareLink::kRemarkLabel), L"<c #404040>附言：</c>看看这个");
  EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kEditRemark));
  EXPECT_FALSE(d.ControlVisible(CDlgShareLink::kAddRemark));

  dlgtest::Click(d, CDlgShareLink::kSend);
  // The request holds the short url, the remark in brackets and the recipients. The invalid "x" is
  // left out although it is still in the list.
  EXPECT_EQ(engine.calls.back(), L"send a.t [看看这个] a@b.com 13800138000");
  EXPECT_FALSE(d.ControlEnabled(CDlgShareLink::kSend));
  // A failed send keeps the recipients.
  Sent(kShareKindOk, 1, L"短信通道忙");
  EXPECT_EQ(d.asked.back(), L"短信通道忙");
  // All three items stay, the invalid one included, so the same list can be sent again. Only the
  // status 0 result below empties it.
  EXPECT_EQ(d.Recipients().Items().size(), 3u);
  EXPECT_TRUE(d.ControlEnabled(CDlgShareLink::kSend));
  dlgtest::Click(d, CDlgShareLink::kSend);
  Sent(kShareKindOk, 0, L"发送成功");
  EXPECT_EQ(d.asked.back(), L"发送成功");
  EXPECT_TRUE(d.Recipients().Items().empty());
  EXPECT_TRUE(d.ControlEnabled(CDlgShareLink::kSend));
  // Without recipients the button sends nothing.
  const int sends = engine.Count(L"send");
  dlgtest::Click(d, CDlgShareLink::kSend);
  EXPECT_EQ(engine.Count(L"send"), sends);
}

// The mail page as the screen shows it before anything is typed: the recipient editor lies
// over its frame, white, with the whole cue in its edit, and the frame shows its normal
// state only (not its strip of four states squeezed in).
TEST_F(ShareLinkDialogTest, TheMailPageShowsTheEmptyEditorWithItsWholeCueOnItsFrame) {
  TestDialog& d = Open({L"/mirror/a.txt"});
  Created(kShareKindOk, 0, Link(L"a.txt"));
  // Reached by a real click on the tab, so the page is laid out and shown the way a person gets
  // it.
  ClickTab(CDlgShareLink::kMailPage);
  Pump();
  const HWND editor = d.Recipients().GetSafeHwnd();
  ASSERT_TRUE(IsWindowVisible(editor));
  const RECT frame = dlgtest::PosOf(d, CDlgShareLink::kEditorFrame);
  RECT shown{};
  GetWindowRect(editor, &shown);
  // GetWindowRect gives screen coordinates, while the frame's position is relative to the dialog.
  // A RECT is two points in a row, so the count of 2 converts both corners in one call.
  MapWindowPoints(nullptr, d.GetHWND(), reinterpret_cast<POINT*>(&shown), 2);
  EXPECT_EQ(shown.left, frame.left);
  EXPECT_EQ(shown.right, frame.right);
  EXPECT_EQ(shown.top, frame.top);
  RECT edit{};
  GetWindowRect(d.Recipients().Edit().GetSafeHwnd(), &edit);
  MapWindowPoints(nullptr, d.GetHWND(), reinterpret_cast<POINT*>(&edit), 2);
  EXPECT_GT(edit.right - edit.left, (frame.right - frame.left) * 3 / 4) << "the edit is wide enough for its cue";

  // The pixels mean nothing before the window has been painted, so the picture is taken only after
  // that.
  ASSERT_TRUE(win::testing::PumpUntil([&] { return win::testing::Painted(d.GetHWND()); }));
  const QImage surface = win::SurfaceOf(d.GetHWND());
  int blue = 0, white = 0;
  for (int y = frame.top; y < frame.bottom; ++y)
    for (int x = frame.left; x < frame.right; ++x) {
      const QRgb c = surface.pixel(x, y);
      // Each comparison adds 0 or 1. A pixel counts as blue when its blue exceeds its red by more
      // than 40: white gives 255 - 255 = 0 and does not count, while red 200 with blue 255 gives
      // 55 and does.
      blue += qBlue(c) - qRed(c) > 40;
      white += qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255;
    }
  EXPECT_EQ(blue, 0) << "a state of the frame other than its normal one shows";
  // More than half of the frame's area must be pure white, which leaves room for the border and
  // the letters of the cue.
  EXPECT_GT(white, (frame.right - frame.left) * (frame.bottom - frame.top) / 2);
}

TEST_F(ShareLinkDialogTest, EscInTheRemarkEditCancelsThatEditOnly) {
  TestDialog& d = Open({L"/mirror/a.txt"});
  Created(kShareKindOk, 0, Link(L"a.txt"));
  dynamic_cast<CUIPageSheet*>(d.GetControl(CDlgShareLink::kPages))->SelectById(CDlgShareLink::kMailPage);
  Pump();
  dlgtest::Click(d, CDlgShareLink::kAddRemark);
  Type(CDlgShareLink::kRemarkEdit, L"first");
  dlgtest::Click(d, CDlgShareLink::kRemarkOk);

  dlgtest::Click(d, CDlgShareLink::kEditRemark);
  EXPECT_EQ(Text(CDlgShareLink::kRemarkEdit), L"first");
  Type(CDlgShareLink::kRemarkEdit, L"second");
  // The key message is built by hand and given to the dialog's filter directly. True means the
  // dialog has used the key up, so it goes no further and cannot close the window.
  MSG esc{d.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(d.PreTranslateMessage(&esc));
  EXPECT_EQ(d.CommittedRemark(), L"first");
  EXPECT_EQ(Text(CDlgShareLink::kRemarkEdit), L"first");
  EXPECT_FALSE(d.ControlVisible(CDlgShareLink::kRemarkEdit));
  Pump();
  EXPECT_TRUE(IsWindow(d.GetHWND())) << "Esc closed the dialog";

  // The cancel is used up: the next edit that loses the focus commits what was typed.
  dlgtest::Click(d, CDlgShareLink::kEditRemark);
  Type(CDlgShareLink::kRemarkEdit, L"third ");
  TNotifyUI lost;  // the edit's window closed by losing the focus
  lost.Type = NotifyEditClosed;
  lost.pSender = d.GetControl(CDlgShareLink::kRemarkEdit);
  lost.wParam = lost.lParam = 0;
  d.Notify(lost);
  // The trailing blank stays: a remark committed by losing the focus is taken as typed, while the
  // OK icon trims it.
  EXPECT_EQ(d.CommittedRemark(), L"third ");
  // An all-blank remark committed with the OK icon shows "添加附言" again.
  dlgtest::Click(d, CDlgShareLink::kEditRemark);
  Type(CDlgShareLink::kRemarkEdit, L"   ");
  dlgtest::Click(d, CDlgShareLink::kRemarkOk);
  EXPECT_EQ(d.CommittedRemark(), L"");
  EXPECT_TRUE(d.ControlVisible(CDlgShareLink::kAddRemark));
  EXPECT_FALSE(d.ControlVisible(CDlgShareLink::kRemarkLabel));
}

// Enter and Esc pressed in the remark edit during the dialog's modal run: Enter commits the
// remark trimmed, Esc puts back the one before; either ends the edit only, the dialog stays.
TEST_F(ShareLinkDialogTest, EnterAndEscInTheRemarkEditEndThatEditInTheModalRun) {
  // One row per key: the name shown when the row fails, the key pressed, and the remark that must
  // stand committed afterwards.
  struct Case {
    const char* what;
    Qt::Key key;
    std::wstring remark;
  };
  for (const Case& c : {Case{"Enter commits the remark", Qt::Key_Return, L"second"},
                        Case{"Esc keeps the remark before", Qt::Key_Escape, L"first"}}) {
    SCOPED_TRACE(c.what);
    TestDialog& d = Open({L"/mirror/a.txt"});
    Created(kShareKindOk, 0, Link(L"a.txt"));
    ClickTab(CDlgShareLink::kMailPage);
    dlgtest::Click(d, CDlgShareLink::kAddRemark);
    Type(CDlgShareLink::kRemarkEdit, L"first");
    dlgtest::Click(d, CDlgShareLink::kRemarkOk);
    auto* edit = dynamic_cast<CUIEdit*>(d.GetControl(CDlgShareLink::kRemarkEdit));
    ASSERT_NE(edit, nullptr);
    // Once the run shows the dialog: a click on the remark's edit icon, then the new text.
    bool clicked = false;
    // A condition meant to be asked again and again during the modal run, with false meaning not
    // yet. The clicked flag keeps the icon from being clicked on every round, since the edit needs
    // time to open and take the focus.
    const auto editing = [&] {
      if (!IsWindowVisible(d.GetHWND())) return false;
      if (!clicked) {
        clicked = true;
        dlgtest::ClickForTheModalRun(d, CDlgShareLink::kEditRemark);
        return false;
      }
      // The keys go to the edit's own window.
      if (d.GetPaintManager().GetFocus() != edit || GetFocus() != edit->GetEditWindow()) return false;
      // The text is typed only while the edit still holds the old remark, so later rounds do not
      // type it again. The blanks around it show whether Enter trims.
      if (Text(CDlgShareLink::kRemarkEdit) == L"first") Type(CDlgShareLink::kRemarkEdit, L"  second  ");
      return Text(CDlgShareLink::kRemarkEdit) == L"  second  ";
    };
    dlgtest::ModalKeys person;
    person.Press([&] { return d.GetHWND(); }, editing,
                 {{c.what, c.key,
                   [&] {
                     // The key has done its work when the remark is the expected one, the edit is
                     // closed again and the label shows the result. The click on the close button
                     // then ends the run.
                     return d.CommittedRemark() == c.remark && !d.ControlVisible(CDlgShareLink::kRemarkEdit) &&
                            d.ControlVisible(CDlgShareLink::kEditRemark) &&
                            Text(CDlgShareLink::kRemarkLabel) == L"<c #404040>附言：</c>" + c.remark;
                   }}},
                 [&] { dlgtest::ClickForTheModalRun(d, CDlgShareLink::kClose); });
    // DoModal does not return until the dialog closes, so the key presses had to be arranged
    // beforehand. The result is IDCANCEL in both rows because the close button ends the run, not
    // the key.
    EXPECT_EQ(d.DoModal(nullptr), IDCANCEL);
    EXPECT_EQ(d.CommittedRemark(), c.remark);
  }
}

// Results arrive by numbers the dialog handed out: made-up numbers, or the address of a real
// link record of this process (as another process of the user could post), create, cancel
// and free nothing; the engine's own answer still makes the link.
TEST_F(ShareLinkDialogTest, ResultsByNumbersTheDialogDidNotHandOutAreNothing) {
  TestDialog& d = Open({L"/mirror/docs/report.txt"});
  // This record stays owned by the test. If the dialog took the posted number for a pointer, it
  // would show "forged.txt" or free the record, which would then be freed a second time here.
  auto real = std::make_unique<ShareLinkInfo>(Link(L"forged.txt", L"zz99"));
  // Two numbers times four messages makes eight posts, so each kind of result is tried with a
  // number that points nowhere and with one that points to a genuine record.
  for (LPARAM forged : {LPARAM{0x5eed1234}, reinterpret_cast<LPARAM>(real.get())})
    for (UINT message : {WM_SHARE_CREATED, WM_SHARE_CANCELLED, WM_SHARE_PASSWORD, WM_SHARE_SENT})
      ASSERT_TRUE(PostMessageW(d.GetHWND(), message, 0, forged));
  Pump();
  EXPECT_EQ(d.GetViewState(), CDlgShareLink::kViewCreating);
  EXPECT_EQ(linksMade, 0);
  EXPECT_TRUE(IsWindow(d.GetHWND()));
  Created(kShareKindOk, 0, Link(L"report.txt", L"ab12"));
  EXPECT_EQ(d.GetViewState(), CDlgShareLink::kViewCreated);
  EXPECT_EQ(linksMade, 1);
}

TEST_F(ShareLinkDialogTest, ResultsLeftInTheQueueAtDestructionAreFreedAndLateOnesAreNotDelivered) {
  TestDialog& d = Open({L"/mirror/a.txt"});
  const HWND hwnd = d.GetHWND();
  // Created is not used because its result is already handled when it returns. Here the thread is
  // joined without pumping, so the result is still waiting when the window is destroyed.
  std::thread([&] {
    const auto bytes = EncodeShareCreated(kShareKindOk, 0, Link(L"a.txt"));
    engine.sink->OnShareCreated(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }).join();
  DestroyWindow(hwnd);  // the posted copy is still queued: the window frees it
  EXPECT_EQ(engine.sink, nullptr);
  Pump();
}

}  // namespace

TEST(PendingShare, OnlyPathsInTheCloudAreSharedAndThoseOnTheirWayUpStayQueued) {
  // The lookup below reads this map by reference, so changing an entry later plays an upload that
  // moves on between two rounds.
  std::map<std::wstring, uint32_t> states = {
      {L"/m/done.txt", skyapi::kItemSynced},     {L"/m/cloud-only.txt", skyapi::kItemNotDown},
      {L"/m/up.txt", skyapi::kItemUploading},    {L"/m/queued.txt", skyapi::kItemWaitUp},
      {L"/m/skipped.tmp", skyapi::kItemIgnore},  {L"/m/failed.txt", skyapi::kItemError},
  };
  const auto stateOf = [&](const std::wstring& path) -> std::optional<uint32_t> {
    const auto found = states.find(path);
    if (found == states.end()) return std::nullopt;
    return found->second;
  };
  const PendingShareSplit split = SplitPendingShares(
      {L"/m/done.txt", L"/m/up.txt", L"/m/unknown.txt", L"/m/skipped.tmp", L"/m/queued.txt", L"/m/cloud-only.txt",
       L"/m/failed.txt"},
      stateOf);
  // The order of the input is kept. An item in the error state counts as ready, as does one that
  // is not downloaded. Of the seven paths three are ready, two waiting and one unknown; the
  // ignored one is in no list.
  EXPECT_EQ(split.ready, (std::vector<std::wstring>{L"/m/done.txt", L"/m/cloud-only.txt", L"/m/failed.txt"}));
  EXPECT_EQ(split.waiting, (std::vector<std::wstring>{L"/m/up.txt", L"/m/queued.txt"}));
  EXPECT_EQ(split.unknown, std::vector<std::wstring>{L"/m/unknown.txt"});
  EXPECT_TRUE(SplitPendingShares({}, stateOf).ready.empty());

  // The queue over rounds: the paths the shell shared, their uploads going on meanwhile.
  PendingShareQueue queue;
  queue.Add({L"/m/up.txt", L"/m/queued.txt", L"/m/skipped.tmp", L"/m/later.txt", L"/m/never.txt", L"/m/up.txt", L""});
  // Seven paths go in and five stay: the second up.txt and the empty path are dropped, the rest
  // keep their order.
  EXPECT_EQ(queue.Paths(), (std::vector<std::wstring>{L"/m/up.txt", L"/m/queued.txt", L"/m/skipped.tmp",
                                                      L"/m/later.txt", L"/m/never.txt"}));
  EXPECT_TRUE(queue.TakeReady(stateOf).empty());
  // The first round hands out nothing, but it removes the ignored file, which will never be
  // uploaded. The two paths without a state stay, as the engine may still meet them.
  EXPECT_EQ(queue.Paths(), (std::vector<std::wstring>{L"/m/up.txt", L"/m/queued.txt", L"/m/later.txt", L"/m/never.txt"}));
  states[L"/m/up.txt"] = skyapi::kItemSynced;
  states[L"/m/later.txt"] = skyapi::kItemWaitUp;  // the engine meets the upload a round late
  EXPECT_EQ(queue.TakeReady(stateOf), std::vector<std::wstring>{L"/m/up.txt"});
  states[L"/m/queued.txt"] = skyapi::kItemSynced;
  states[L"/m/later.txt"] = skyapi::kItemSynced;
  EXPECT_EQ(queue.TakeReady(stateOf), (std::vector<std::wstring>{L"/m/queued.txt", L"/m/later.txt"}));
  // A path the engine never meets is given up after its rounds; the queue ends empty.
  EXPECT_EQ(queue.Paths(), std::vector<std::wstring>{L"/m/never.txt"});
  // While files are still being copied into the mirror its rounds are not counted.
  for (int i = 0; i < 2 * PendingShareQueue::kUnknownRounds; ++i) EXPECT_TRUE(queue.TakeReady(stateOf, false).empty());
  EXPECT_EQ(queue.Paths(), std::vector<std::wstring>{L"/m/never.txt"});
  // Starts at 3 for the three counted TakeReady calls above, in which never.txt was already
  // unknown. If the limit were 10, seven more calls would empty the queue. The bound of 1000 ends
  // the loop should the path never be dropped.
  int rounds = 3;
  while (!queue.Empty() && rounds < 1000) {
    // A path that is given up just disappears; it is not handed out as ready.
    EXPECT_TRUE(queue.TakeReady(stateOf).empty());
    ++rounds;
  }
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(rounds, PendingShareQueue::kUnknownRounds);
}

TEST(PendingShare, TheShellsItemsLandInTheShareFolderUnderTheirOwnNames) {
  // Each item lands under its last path part, whether "/" or "\" separates the parts, and a
  // closing slash is ignored: /home/u/photos/ gives photos. The empty path and "/" have no name
  // and are dropped, so five items give three paths. The slash ending the share folder is not
  // doubled.
  EXPECT_EQ(MirrorPathsOfShellShare(L"/m/来自-电脑右键分享文件/", {L"/home/u/report.doc", L"/home/u/photos/", L"C:\\docs\\a.txt",
                                                                 L"", L"/"}),
            (std::vector<std::wstring>{L"/m/来自-电脑右键分享文件/report.doc", L"/m/来自-电脑右键分享文件/photos",
                                       L"/m/来自-电脑右键分享文件/a.txt"}));
  EXPECT_TRUE(MirrorPathsOfShellShare(L"/m", {}).empty());
}
