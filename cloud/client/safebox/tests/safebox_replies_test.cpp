// Replies the service should never send, and what leaves the manager, through a task that
// only records: listings naming places outside their folder, replies without a root, unknown
// and repeated task ids, cookies that are not the key; the password never sent or logged.
#include <gtest/gtest.h>

#include "foundation/hash.h"
#include "safebox_test_support.h"

using namespace skydesk;
using commands_test::RecordingTask;
using commands_test::TaskLink;
using manager_test::Posted;
using manager_test::TakeHanded;
using safebox_test::FakeBinding;

namespace {

class SafeBoxRepliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto link = std::make_unique<TaskLink>(&task);
    log = link.get();
    LinkCloudApi(std::move(link));
    manager.SetBinding(&binding);
    manager.SetReplyWindow(owner.hwnd());
    manager.AddNotifyWindow(owner.hwnd());
  }
  void TearDown() override { UnlinkCloudApi(); }
  // Ends the one task in flight with a 200 reply of that body (and Set-Cookie) and hands it
  // to the manager.
  void Answer(const std::string& body, const std::string& cookie = {}) {
    task.replyHeaders.clear();
    if (!cookie.empty()) task.replyHeaders["Set-Cookie"] = cookie;
    task.Finish(2, 200, body);
    ASSERT_TRUE(owner.Drain(5));
  }
  void OpenWithKey(const std::string& key) {
    ASSERT_TRUE(manager.CheckPassword(L"pw"));
    Answer(R"(<response errno="0" expire="60"/>)", "safe_key=" + key + "; path=/");
    ASSERT_TRUE(owner.WaitFor(WM_SAFEBOX_PASSWORD_RESULT, nullptr, 0));
  }

  RecordingTask task;
  TaskLink* log = nullptr;
  FakeBinding binding;
  CCloudSafeBoxMgr manager;
  manager_test::ReplyPump owner{WM_SAFEBOX_CMD_REPLY, [this](int id) { manager.OnCommandReply(id); },
                                [this] { return manager.PendingCount(); }};
};

}  // namespace

TEST_F(SafeBoxRepliesTest, OnlyTheDigestOfThePasswordBytesLeavesAndNothingOfItIsLogged) {
  ASSERT_TRUE(manager.CheckPassword(L"密码pw"));
  const std::string cookie = task.headers["Cookie"];
  const std::string bytes = "\xe5\xaf\x86\xe7\xa0\x81pw";  // the ANSI (UTF-8) bytes
  const std::string digest = win::WideToUtf8(Md5Text(bytes.data(), bytes.size(), 0).GetString());
  EXPECT_NE(cookie.find("pass=" + digest), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find("safe_key"), std::string::npos);  // the password check carries no key
  Answer(R"(<response errno="0" expire="600"/>)", "a=1; safe_key=K1; path=/");
  EXPECT_EQ(manager.GetSafeKey(), L"K1");
  EXPECT_EQ(manager.KeepAliveMs(), 600000);
  ASSERT_FALSE(log->log.empty());  // the request and the reply were logged
  for (const auto& line : log->log) {
    EXPECT_EQ(line.find("pw"), std::string::npos) << line;
    EXPECT_EQ(line.find(digest), std::string::npos) << line;
  }

  // Later replies: a cookie that is not the key keeps the held one; a new key replaces it.
  ASSERT_TRUE(manager.SaveSafeKey());
  EXPECT_NE(task.headers["Cookie"].find("safe_key=K1"), std::string::npos);
  Answer(R"(<response errno="0"/>)", "xsafe_key=evil; path=/");
  EXPECT_EQ(manager.GetSafeKey(), L"K1");
  ASSERT_TRUE(manager.SaveSafeKey());
  Answer(R"(<response errno="0"/>)", "safe_key=K2");
  EXPECT_EQ(manager.GetSafeKey(), L"K2");
  // An accepted password whose reply has no key leaves the box locked.
  ASSERT_TRUE(manager.CheckPassword(L"pw"));
  Answer(R"(<response errno="0" expire="600"/>)");
  EXPECT_TRUE(manager.GetSafeKey().empty());
}

TEST_F(SafeBoxRepliesTest, ListedEntriesOutsideTheFolderAreLeftOutAndARootlessReplyFails) {
  OpenWithKey("K");
  ASSERT_TRUE(manager.ListFolder(L"/", true));
  Answer(R"(<response errno="0">
      <node_list name="/ok.txt" nid="5" count_size="3" type="0"/>
      <node_list name="/sub/" nid="6" type="1"/>
      <node_list name="/../../etc/passwd" nid="7"/>
      <node_list name="/./x" nid="8"/>
      <node_list name="//x" nid="9"/>
      <node_list name="/sub/deeper.txt" nid="10"/>
      <node_list name="relative.txt" nid="11"/>
      <node_list name="" nid="12"/>
      <node_list nid="13"/>
      <node_list name="/back\slash" nid="14"/>
      <node_list name="/a&lt;b&gt;.txt" nid="15" count_size="99999999999999999999999"/>
    </response>)");
  Posted listed;
  ASSERT_TRUE(owner.WaitFor(WM_SAFEBOX_LISTING, &listed, 0));
  TakeHanded<std::wstring>(listed.lParam);
  std::vector<CloudFileInfo> children;
  ASSERT_TRUE(manager.GetCachedChildren(L"/", children));
  std::vector<std::wstring> paths;
  for (const auto& child : children) paths.push_back(child.path);
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/ok.txt", L"/sub", L"/a<b>.txt"}));
  EXPECT_TRUE(children[1].folder);

  // No root element: the listing fails and the cache stays.
  ASSERT_TRUE(manager.ListFolder(L"/", true));
  Answer("<html>busy</html>");
  Posted failed;
  ASSERT_TRUE(owner.WaitFor(WM_SAFEBOX_LISTING_FAILED, &failed, 0));
  TakeHanded<std::wstring>(failed.lParam);
  EXPECT_EQ(failed.wParam, 60000u);
  ASSERT_TRUE(manager.GetCachedChildren(L"/", children));
  EXPECT_EQ(children.size(), 3u);

  // A task id nothing waits for, and a reply handed over twice, change nothing.
  EXPECT_EQ(manager.OnCommandReply(4242), 0);
  ASSERT_TRUE(manager.ListFolder(L"/", true));
  const int id = task.id;
  task.Finish(2, 200, R"(<response errno="0"/>)");
  EXPECT_EQ(manager.OnCommandReply(id), 1);
  EXPECT_EQ(manager.OnCommandReply(id), 0);
  ASSERT_TRUE(owner.WaitFor(WM_SAFEBOX_LISTING, &listed, 0));
  TakeHanded<std::wstring>(listed.lParam);
  owner.Drain(1);
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_LISTING));
}
