// The share-link dialog's decisions against a recording engine, its texts, and the copy.
#include <gtest/gtest.h>

#include "sharing/share_link_session.h"
#include "win/clipboard.h"
#include "win/text.h"

using namespace skydesk;

namespace {

// Records engine requests as lines of text, so the tests can compare which requests a
// ShareLinkSession makes and in what order. A session gets its engine and paths from SetShareInfo,
// or a known link from SetExistingShare, and is then started; the tests hand it the engine's
// answers through OnCreated, OnPassword and OnCancelled. The short url in a created result is what
// later password, send and link cancel requests name. The last test leaves the session aside and
// copies text to the system clipboard.
class RecordingEngine : public IShareEngine {
 public:
  int CreateShare(const std::vector<std::wstring>& paths) override {
    calls.push_back(L"create " + std::to_wstring(paths.size()));
    return createResult;
  }
  int CancelShare(const std::wstring& shortUrl) override {
    calls.push_back(L"cancel " + shortUrl);
    return 1;
  }
  int CancelShareByPath(const std::wstring& path) override {
    calls.push_back(L"cancel path " + path);
    return cancelByPathResult;
  }
  int SetSharePassword(const std::wstring& shortUrl, int enable) override {
    calls.push_back(L"password " + shortUrl + L" " + std::to_wstring(enable));
    return 1;
  }
  int SendShareLink(const std::wstring& shortUrl, const std::wstring& remark,
                    const std::vector<std::wstring>& recipients) override {
    calls.push_back(L"send " + shortUrl + L" " + remark + L" " + std::to_wstring(recipients.size()));
    return 1;
  }
  void SetShareMark(const std::wstring& path, int shared) override {
    calls.push_back(L"mark " + path + L" " + std::to_wstring(shared));
  }
  std::vector<std::wstring> calls;
  int createResult = 1;
  // With 0 here the session falls back from the path to the short url when cancelling.
  int cancelByPathResult = 1;
};

ShareLinkInfo Created(const std::wstring& password) {
  ShareLinkInfo info;
  info.state = kShareSucceeded;
  info.title = L"a.txt";
  info.url = L"http://s.example/s/k9";
  info.shortUrl = L"http://s.example/s/k9";
  info.password = password;
  return info;
}

}  // namespace

TEST(ShareLinkSession, TheRequiredPasswordIsAskedForOnceAndThePathsAreMarked) {
  RecordingEngine engine;
  ShareLinkSession session;
  session.SetShareInfo(&engine, {L"/m/a.txt"}, kRequirePassword);
  ASSERT_TRUE(session.Start());
  session.OnCreated(Created(L""));
  session.OnCreated(Created(L""));  // a second created result does not ask again
  // The password is asked for before the path is marked. The second result repeats the mark but
  // not the request, hence two marks and one password line.
  EXPECT_EQ(engine.calls, (std::vector<std::wstring>{L"create 1", L"password http://s.example/s/k9 1", L"mark /m/a.txt 1",
                                                      L"mark /m/a.txt 1"}));
  SharePasswordState set;
  set.state = kShareSucceeded;
  set.shortUrl = L"http://s.example/s/k9";
  set.password = L"ab12";
  session.OnPassword(set);
  // A successful answer updates the password in Created() too, so the copied text below carries
  // it.
  EXPECT_EQ(session.CurrentPassword(), L"ab12");
  EXPECT_EQ(ShareLinkText(session.Created().url, session.Created().password), L"http://s.example/s/k9  访问密码 ab12");
  // The button now removes it.
  engine.calls.clear();
  // The direction comes from the password in force: ab12 is set, so the request ends in 0.
  EXPECT_TRUE(session.TogglePassword());
  EXPECT_EQ(engine.calls, (std::vector<std::wstring>{L"password http://s.example/s/k9 0"}));
  // A failed password request keeps the link's password in force.
  SharePasswordState failed;
  failed.state = kShareFailed;
  failed.message = kSharePasswordFailedText;
  session.OnPassword(failed);
  EXPECT_EQ(session.Created().password, L"ab12");
  // CurrentPassword() goes empty after a failed answer while Created() still holds ab12, so the
  // two are not interchangeable.
  EXPECT_TRUE(session.CurrentPassword().empty());
}

TEST(ShareLinkSession, PoliciesAskOnlyWhenThePasswordDiffersFromWhatTheyWant) {
  struct Case {
    int policy;
    const wchar_t* password;
    // Removing asks only when there is a password, requiring only when there is none, and keeping
    // in neither case.
    bool asks;
  } cases[] = {{kKeepPassword, L"", false},     {kKeepPassword, L"p", false},   {kRemovePassword, L"p", true},
               {kRemovePassword, L"", false},   {kRequirePassword, L"p", false}, {kRequirePassword, L"", true}};
  for (const Case& c : cases) {
    RecordingEngine engine;
    ShareLinkSession session;
    session.SetShareInfo(&engine, {L"/m/a"}, c.policy);
    session.Start();
    ShareLinkInfo failed;
    failed.state = kShareFailed;
    session.OnCreated(failed);  // a failure uses up the policy, marks nothing
    session.OnCreated(Created(c.password));
    int asked = 0;
    // rfind with position 0 can match only at the start, so this counts lines that begin with the
    // word; the comparison adds 0 or 1.
    for (const auto& call : engine.calls) asked += call.rfind(L"password", 0) == 0;
    EXPECT_EQ(asked, 0) << c.policy;  // applied only to the first created result
    // The failed result spent the first session's policy, so the plain case needs a new session
    // and its own engine.
    ShareLinkSession fresh;
    RecordingEngine second;
    fresh.SetShareInfo(&second, {L"/m/a"}, c.policy);
    fresh.Start();
    fresh.OnCreated(Created(c.password));
    asked = 0;
    for (const auto& call : second.calls) asked += call.rfind(L"password", 0) == 0;
    EXPECT_EQ(asked, c.asks ? 1 : 0) << c.policy << win::WideToUtf8(c.password);
  }
}

TEST(ShareLinkSession, StartingWithoutPathsFailsWithoutEngineWaitsAndARefusalFails) {
  ShareLinkSession empty;
  RecordingEngine engine;
  empty.SetShareInfo(&engine, {}, 0);
  EXPECT_FALSE(empty.Start());
  ShareLinkSession unbound;
  unbound.SetShareInfo(nullptr, {L"/m/a"}, 0);
  // A missing engine is no failure: the session starts and waits, unlike a missing path above.
  EXPECT_TRUE(unbound.Start());
  engine.createResult = -1;
  ShareLinkSession refused;
  refused.SetShareInfo(&engine, {L"/m/a"}, 0);
  EXPECT_FALSE(refused.Start());
}

TEST(ShareLinkSession, AnExistingShareIsShownAtOnceWithItsPasswordAndShortUrl) {
  RecordingEngine engine;
  ShareLinkSession session;
  // The last number is the count of items in the share: 1 here leads to a cancel by path, 3
  // further down to a cancel by link.
  const ExistingShare share{L"/docs/报告.doc", L"http://s.example/s/zz8", L"q1w2", 1};
  EXPECT_FALSE(session.SetExistingShare(nullptr, share, 0, nullptr));
  // The function turns the share's path into the one used for a cancel: /docs/报告.doc becomes
  // /mirror/docs/报告.doc.
  ASSERT_TRUE(session.SetExistingShare(&engine, share, 0, [](const std::wstring& p) { return L"/mirror" + p; }));
  ASSERT_TRUE(session.Start());
  EXPECT_TRUE(engine.calls.empty());  // not created again
  EXPECT_EQ(session.Created().state, kShareSucceeded);
  EXPECT_EQ(session.Created().title, L"报告.doc");
  // Title and short url are both the part after the last slash, so requests for a known share name
  // zz8 and not the full address.
  EXPECT_EQ(session.Created().shortUrl, L"zz8");
  EXPECT_EQ(session.CurrentPassword(), L"q1w2");
  EXPECT_EQ(session.Paths(), (std::vector<std::wstring>{L"/mirror/docs/报告.doc"}));
  // One item: cancelled by its path.
  EXPECT_TRUE(session.RequestCancel());
  EXPECT_EQ(engine.calls.back(), L"cancel path /mirror/docs/报告.doc");
  EXPECT_FALSE(session.SeveralItems());

  ShareLinkSession several;
  RecordingEngine second;
  ASSERT_TRUE(several.SetExistingShare(&second, {L"/d", L"http://s/s/m", L"", 3}, 0, [](const auto& p) { return p; }));
  several.Start();
  // One path cannot stand for three items, so none is kept and the cancel names the link.
  EXPECT_TRUE(several.Paths().empty());
  EXPECT_TRUE(several.SeveralItems());
  EXPECT_TRUE(several.RequestCancel());
  EXPECT_EQ(second.calls.back(), L"cancel m");
}

TEST(ShareLinkSession, CancellingTwoPathsGoesByShortUrlAndUnmarksOnSuccess) {
  RecordingEngine engine;
  ShareLinkSession session;
  session.SetShareInfo(&engine, {L"/m/a", L"/m/b"}, 0);
  EXPECT_FALSE(session.RequestCancel());  // no link yet
  session.Start();
  session.OnCreated(Created(L""));
  engine.calls.clear();
  EXPECT_TRUE(session.SeveralItems());
  EXPECT_NE(CancelShareQuestion(session.SeveralItems()).find(L"您选择的文件"), std::wstring::npos);
  EXPECT_TRUE(session.RequestCancel());
  ShareCancelState failed;
  failed.state = kShareFailed;
  // A failed cancel must leave the marks alone; the expected calls show both unmarked once, after
  // the successful answer.
  session.OnCancelled(failed);
  ShareCancelState done;
  done.state = kShareSucceeded;
  session.OnCancelled(done);
  EXPECT_EQ(engine.calls, (std::vector<std::wstring>{L"cancel http://s.example/s/k9", L"mark /m/a 0", L"mark /m/b 0"}));
  // A cancel by path the engine did not make (it no longer knows the item) goes by the link.
  RecordingEngine refusing;
  refusing.cancelByPathResult = 0;
  ShareLinkSession one;
  one.SetShareInfo(&refusing, {L"/m/a"}, 0);
  one.Start();
  one.OnCreated(Created(L""));
  refusing.calls.clear();
  EXPECT_TRUE(one.RequestCancel());
  EXPECT_EQ(refusing.calls, (std::vector<std::wstring>{L"cancel path /m/a", L"cancel http://s.example/s/k9"}));
}

TEST(ShareLinkSession, SendingNeedsRecipientsAndCutsTheRemark) {
  RecordingEngine engine;
  ShareLinkSession session;
  session.SetShareInfo(&engine, {L"/m/a"}, 0);
  session.Start();
  session.OnCreated(Created(L""));
  engine.calls.clear();
  EXPECT_FALSE(session.Send({}, L"hi"));
  EXPECT_TRUE(session.Send({L"a@b.com", L"13800138000"}, std::wstring(100, L'r')));
  // The refused send left no line. The 100-character remark arrives as 64, and the 2 counts the
  // recipients.
  EXPECT_EQ(engine.calls, (std::vector<std::wstring>{L"send http://s.example/s/k9 " + std::wstring(64, L'r') + L" 2"}));
}

TEST(ShareLinkTexts, TitlesPreviewsAndLabels) {
  EXPECT_EQ(ShortenShareTitle(L"abcdefghijklmnopqrst"), L"abcdefghijklmnopqrst");
  // Twenty characters fit. At 21 the first ten and last ten are kept around the dots, so just the
  // k is lost.
  EXPECT_EQ(ShortenShareTitle(L"abcdefghijklmnopqrstu"), L"abcdefghij...lmnopqrstu");
  EXPECT_EQ(SharePreviewText(L"a.txt", L"http://u", L""),
            L"<c #404040>发送内容：</c>我通过Vexa云盘给您分享了a.txt，查看地址 http://u");
  EXPECT_EQ(SharePreviewText(L"a.txt", L"http://u", L"p1"),
            L"<c #404040>发送内容：</c>我通过Vexa云盘给您分享了a.txt，查看地址 http://u , 访问密码：p1");
  EXPECT_EQ(PasswordLabelText(L"p1"), L"(访问密码：p1)");
  EXPECT_TRUE(PasswordLabelText(L"").empty());
  EXPECT_EQ(ShareLinkText(L"http://u", L""), L"http://u");
}

TEST(ShareLinkCopy, TheTextReachesTheClipboardAndAFailedAllocationLeavesItAsItWas) {
  ASSERT_TRUE(CopyTextToClipboard(nullptr, L"before"));
  // This allocator returns null. The copy has to get its memory before it empties the clipboard,
  // or the earlier text would be gone when the allocation fails.
  EXPECT_FALSE(CopyTextToClipboard(nullptr, L"http://u  访问密码 p1", [](UINT, SIZE_T) { return HGLOBAL(nullptr); }));
  auto read = [] {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) text = static_cast<const wchar_t*>(GlobalLock(data));
    CloseClipboard();
    return text;
  };
  EXPECT_EQ(read(), L"before");
  ASSERT_TRUE(CopyTextToClipboard(nullptr, L"http://u  访问密码 p1"));
  EXPECT_EQ(read(), L"http://u  访问密码 p1");
}
