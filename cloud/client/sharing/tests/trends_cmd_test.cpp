// The trends commands: reading replies given through a recording task, the list elements
// built from them, and the whole road against the cloud service stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "command_test_support.h"
#include "sharing/trends_cmd.h"

using namespace skydesk;
using commands_test::MessageWindow;
using commands_test::RecordingTask;
using commands_test::TaskLink;

namespace {

// Drives the trends commands first with replies written by the test and then against a local
// service that keeps a history of its own. A command sends a request, its reply arrives, and then
// the matching Parse method reads it. ParseTrendsList fills records and, keyed by tid, their
// extras, and BuildTrendItems joins the two into list elements. A failed list parse returns false
// and leaves the caller's outputs alone, which lets a view go on showing what it has. kReply is
// the window message that announces a reply.
constexpr UINT kReply = WM_USER + 77;

// Puts a RecordingTask behind the cloud API for one test. LinkCloudApi takes ownership of the
// TaskLink, and link is a plain pointer kept for reading its log, usable until TearDown unlinks
// the API. The task is a fixture member and so outlives the link that points to it.
class TrendsReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<TaskLink>(&task);
    link = owned.get();
    LinkCloudApi(std::move(owned));
  }
  void TearDown() override { UnlinkCloudApi(); }
  RecordingTask task;
  TaskLink* link = nullptr;
};

// Runs the list request and answers it with `body`.
bool ParseList(CCloudCmdTrends& command, RecordingTask& task, const std::string& body,
               std::vector<TrendRecord>& trends, TrendExtrasByTid& extras) {
  command.RequestTrendsList(nullptr, kReply);
  task.Finish(2, 200, body);
  return command.ParseTrendsList(trends, extras);
}

}  // namespace

TEST_F(TrendsReplyTest, TheListAsksForTwoHundredAndTheClearSendsOnlyTheToken) {
  CCloudCmdTrends command;
  command.RequestTrendsList(nullptr, kReply);
  EXPECT_EQ(task.headers["Cookie"], "token=tok; count=200; ");
  EXPECT_EQ(task.startUrl, "http://api.example/intf.php?method=Trends.getTrendsList");
  task.Finish(2, 200, "<response errno=\"0\"/>");
  std::vector<TrendRecord> trends;
  TrendExtrasByTid extras;
  EXPECT_TRUE(command.ParseTrendsList(trends, extras));
  // A reply without children is a valid empty list and not a failure.
  EXPECT_EQ(link->log.back(), "[CloudCmd] [resp] Trends.getTrendsList ok, trends:0, extra:0");
  command.RequestRemoveTrends(nullptr, kReply);
  // The same command object is used again, so a count left from the list request would show up
  // here.
  EXPECT_EQ(task.headers["Cookie"], "token=tok; ");
  EXPECT_EQ(task.startUrl, "http://api.example/intf.php?method=Trends.removeTrendsByQid");
  task.Finish(2, 200, "<response errno=\"0\"/>");
  EXPECT_TRUE(command.ParseRemoveTrends());
  command.RequestRemoveTrends(nullptr, kReply);
  // HTTP 200 is not enough: an errno other than 0 in the body fails the command. The next case has
  // no reply body at all.
  task.Finish(2, 200, "<response errno=\"31\" errmsg=\"no\"/>");
  EXPECT_FALSE(command.ParseRemoveTrends());
  command.RequestRemoveTrends(nullptr, kReply);
  task.Finish(3, 0, "", 50002);
  EXPECT_FALSE(command.ParseRemoveTrends());
}

TEST_F(TrendsReplyTest, RecordsAndExtrasAreReadInOrderAndGroupedByTid) {
  CCloudCmdTrends command;
  std::vector<TrendRecord> trends;
  TrendExtrasByTid extras;
  ASSERT_TRUE(ParseList(command, task,
                        "<response errno=\"0\">"
                        "<trends_list id=\"5\" action=\"share_add\" ftype=\"file\" ctime=\"1700000000\" count=\"2\" "
                        "target=\"/a/车.txt\" extra=\"x\" terminal=\"pc\"/>"
                        "<trends_list id=\"4\" action=\"file_add\" ctime=\"12abc\" count=\"x\"/>"
                        "<extra_list tid=\"5\" nid=\"1\" fname=\"/a/车.txt\" shorturl=\"http://s/1\" fsize=\"99\" mtime=\"7\"/>"
                        "<other/>"
                        "<extra_list tid=\"9\" nid=\"3\"/>"
                        "<extra_list tid=\"5\" nid=\"2\" fname=\"/a/b/c\"/>"
                        "</response>",
                        trends, extras));
  ASSERT_EQ(trends.size(), 2u);
  EXPECT_EQ(trends[0].id, CString(L"5"));
  EXPECT_EQ(trends[0].target, CString(L"/a/车.txt"));
  EXPECT_EQ(trends[0].time, 1700000000);
  EXPECT_EQ(trends[0].count, 2);
  EXPECT_EQ(trends[0].terminal, CString(L"pc"));
  EXPECT_EQ(trends[1].time, 12);  // trailing garbage ends the number
  EXPECT_EQ(trends[1].count, 0);
  EXPECT_TRUE(trends[1].target.IsEmpty());
  // The tids are 5 and 9. The group for 5 keeps reply order although the entry for 9 stands
  // between its two.
  ASSERT_EQ(extras.size(), 2u);
  ASSERT_EQ(extras[L"5"].size(), 2u);
  // File names in extras get backslashes, while the target of a record above keeps its slashes.
  EXPECT_EQ(extras[L"5"][0].fileName, CString(L"\\a\\车.txt"));
  EXPECT_EQ(extras[L"5"][0].shortLink, CString(L"http://s/1"));
  EXPECT_EQ(extras[L"5"][0].size, 99);
  EXPECT_EQ(extras[L"5"][1].nid, CString(L"2"));
  // extra:2 counts the tids, not the three entries read.
  EXPECT_EQ(link->log.back(), "[CloudCmd] [resp] Trends.getTrendsList ok, trends:2, extra:2");
}

TEST_F(TrendsReplyTest, AFailedListLeavesBothOutputsAsTheyWere) {
  // The service's own error, a page that is no response, and XML cut off in mid-tag.
  const std::string failures[] = {"<response errno=\"8\" errmsg=\"bad\"/>", "<html/>", "<response errno=\"0\"><trends_li"};
  for (const std::string& body : failures) {
    SCOPED_TRACE(body);
    CCloudCmdTrends command;
    // Both outputs start filled, so a parser that cleared or filled them before the whole reply
    // was checked would be caught.
    std::vector<TrendRecord> trends(1);
    trends[0].id = L"kept";
    TrendExtrasByTid extras{{L"kept", {TrendExtra{}}}};
    EXPECT_FALSE(ParseList(command, task, body, trends, extras));
    ASSERT_EQ(trends.size(), 1u);
    EXPECT_EQ(trends[0].id, CString(L"kept"));
    EXPECT_EQ(extras.count(L"kept"), 1u);
  }
}

TEST(TrendItems, ActionsAreMatchedExactlyExceptRenameAndMove) {
  struct Case {
    const wchar_t* action;
    // 0 means no known action. Rename and move match in any case, so FILE_Rename gives 4, whereas
    // FILE_ADD gives 0.
    int type;
  } cases[] = {
      {L"file_add", 1},    {L"file_update", 2}, {L"file_delete", 3},  {L"file_rename", 4}, {L"FILE_Rename", 4},
      {L"file_move", 5},   {L"File_MOVE", 5},   {L"share_add", 6},    {L"share_delete", 7}, {L"FILE_ADD", 0},
      {L"Share_add", 0},   {L"", 0},            {L"file_added", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetTrendActionType(c.action), c.type) << win::WideToUtf8(c.action);
}

TEST(TrendItems, NewSharesShowTheirShortLinkAndTheNameOfASingleFile) {
  // Each record has the same target, so an item that shows another one must have taken it from its
  // extras.
  auto record = [](const wchar_t* id, const wchar_t* action, int count) {
    TrendRecord r;
    r.id = id;
    r.action = action;
    r.count = count;
    r.target = L"/own/target";
    r.terminal = L"pc";
    return r;
  };
  auto extra = [](const wchar_t* name, const wchar_t* link) {
    TrendExtra e;
    e.fileName = name;
    e.shortLink = link;
    return e;
  };
  const std::vector<TrendRecord> trends = {record(L"1", L"share_add", 1), record(L"2", L"share_add", 3),
                                           record(L"3", L"share_add", 1), record(L"4", L"unknown", 1),
                                           record(L"5", L"file_delete", 1)};
  TrendExtrasByTid extras;
  extras[L"1"] = {extra(L"\\a.txt", L"http://s/a")};
  extras[L"2"] = {extra(L"\\x", L"http://s/x"), extra(L"\\y", L"http://s/y"), extra(L"\\z", L"http://s/z")};
  extras[L"5"] = {extra(L"\\gone", L"")};
  // No record has this id, so the entry must not turn into an item.
  extras[L"77"] = {extra(L"\\orphan", L"")};
  const std::vector<TrendItem> items = BuildTrendItems(trends, extras);
  // Five records give four items: the unknown action is skipped, which makes items[3] the record
  // with id 5.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].type, kTrendShareAdd);
  EXPECT_EQ(items[0].name, CString(L"\\a.txt"));
  EXPECT_EQ(items[0].target, CString(L"http://s/a"));
  // With a count of 3 no single name fits, so it stays empty; the target is the first of the three
  // links.
  EXPECT_TRUE(items[1].name.IsEmpty());
  EXPECT_EQ(items[1].target, CString(L"http://s/x"));
  EXPECT_EQ(items[1].extras.size(), 3u);
  EXPECT_EQ(items[2].target, CString(L"/own/target"));  // no extras: its own target
  EXPECT_TRUE(items[2].extras.empty());
  EXPECT_EQ(items[3].type, kTrendFileDelete);
  EXPECT_EQ(items[3].target, CString(L"/own/target"));
  // A delete has an extra too, but unlike a new share it takes neither name nor link from it.
  EXPECT_TRUE(items[3].name.IsEmpty());
  EXPECT_EQ(items[3].terminal, CString(L"pc"));
}

TEST(TrendItems, TimesAreLocalAndNegativeOnesStayEmpty) {
  const char* saved = std::getenv("TZ");
  // Copied at once, because the pointer from getenv may not survive setenv; saved itself is later
  // just tested for null.
  const std::string before = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(FormatTrendTime(0), CString(L"1970-01-01 00:00:00"));
  EXPECT_EQ(FormatTrendTime(1700000000), CString(L"2023-11-14 22:13:20"));
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  EXPECT_EQ(FormatTrendTime(0), CString(L"1970-01-01 08:00:00"));
  EXPECT_TRUE(FormatTrendTime(-1).IsEmpty());
  // An unset TZ is not the same as an empty one, so in that case it is removed and not set to
  // empty text.
  if (saved) setenv("TZ", before.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// The stand-in records what the account did, newest first, and forgets it when cleared.
TEST(TrendsStandIn, FileAndShareOperationsComeBackAsTrendsAndClearingEmptiesThem) {
  commands_test::SignedInStandIn standIn("42001");
  ASSERT_TRUE(standIn.signedIn);
  auto& api = *standIn.client;
  const cloudservice::testing::Pairs signIn = {{"q", standIn.account.q}, {"t", standIn.account.t}};
  auto withSignIn = [&](cloudservice::testing::Pairs pairs) {
    pairs.insert(pairs.end(), signIn.begin(), signIn.end());
    return pairs;
  };
  ASSERT_TRUE(api.StoreKnownContent("/a.txt", ""));
  // Storing the same path twice gives an add and then an update, types 1 and 2 at the end of the
  // list.
  ASSERT_TRUE(api.StoreKnownContent("/a.txt", ""));
  // Needed as the target of the move; creating a folder adds no trend of its own, so seven trends
  // are expected below.
  ASSERT_EQ(api.Call("File.createDir", {{"fname", "/dir"}}).Errno(), "0");
  ASSERT_EQ(api.Call("File.renameV2", {{"src_name", "/a.txt"}, {"new_name", "/b.txt"}}).Errno(), "0");
  ASSERT_EQ(api.Call("File.move", {{"src_name", "/b.txt"}, {"new_name", "/dir/b.txt"}}).Errno(), "0");
  EXPECT_NE(api.Call("File.delete", {{"fname", "/missing"}}).Errno(), "0");  // a failure leaves no trend
  // A share is created with the paths in a form field.
  const std::string path = "/intf.php?" + cloudservice::testing::ApiQuery("Link.createFile", api.qid,
                                                                          standIn.server.signSecret());
  auto created = api.http().Post(path, {{"Cookie", cloudservice::testing::CookieText(withSignIn({}))}},
                                 "name=%2Fdir%2Fb.txt", "application/x-www-form-urlencoded");
  ASSERT_TRUE(created);
  const std::string shortUrl = cloudservice::testing::XmlAttr(created->body, "response", "shorturl");
  ASSERT_FALSE(shortUrl.empty());
  ASSERT_EQ(api.Call("Link.cancelShareLink", withSignIn({{"shorturl", shortUrl}})).Errno(), "0");
  ASSERT_EQ(api.Call("File.delete", {{"fname", "/dir"}}).Errno(), "0");

  MessageWindow window;
  CCloudCmdTrends command;
  command.RequestTrendsList(window.hwnd, kReply);
  // The reply comes in its own time; the window message says it can now be parsed.
  ASSERT_TRUE(window.WaitFor(kReply, nullptr));
  std::vector<TrendRecord> trends;
  TrendExtrasByTid extras;
  ASSERT_TRUE(command.ParseTrendsList(trends, extras));
  const std::vector<TrendItem> items = BuildTrendItems(trends, extras);
  std::vector<int> types;
  for (const TrendItem& item : items) types.push_back(item.type);
  // Newest first: delete, share cancelled, share, move, rename, update, add.
  EXPECT_EQ(types, (std::vector<int>{3, 7, 6, 5, 4, 2, 1}));
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(win::WideToUtf8(items[2].target.GetString()), shortUrl);
  EXPECT_EQ(items[2].name, CString(L"\\dir\\b.txt"));
  EXPECT_EQ(items[3].target, CString(L"/dir/b.txt"));
  // The oldest trend keeps the path of its time; the later rename and move do not rewrite it.
  EXPECT_EQ(items[6].target, CString(L"/a.txt"));
  for (const TrendItem& item : items) {
    EXPECT_EQ(item.extras.size(), 1u);
    EXPECT_FALSE(item.timeText.IsEmpty());
  }

  command.RequestRemoveTrends(window.hwnd, kReply);
  ASSERT_TRUE(window.WaitFor(kReply, nullptr));
  EXPECT_TRUE(command.ParseRemoveTrends());
  command.RequestTrendsList(window.hwnd, kReply);
  ASSERT_TRUE(window.WaitFor(kReply, nullptr));
  EXPECT_TRUE(command.ParseTrendsList(trends, extras));
  // Both still held the seven trends and their extras, so a successful parse replaces what is
  // there.
  EXPECT_TRUE(trends.empty());
  EXPECT_TRUE(extras.empty());
}

// Every way the service can fail each trends method ends the command with a failure, and a
// failed list keeps what the view already shows.
TEST(TrendsStandIn, EveryMethodFailsCleanlyOnEveryFault) {
  commands_test::SignedInStandIn standIn("42002");
  ASSERT_TRUE(standIn.signedIn);
  ASSERT_TRUE(standIn.client->StoreKnownContent("/kept.txt", ""));
  const cloudservice::testing::FaultSpec faults[] = {
      {.errnoValue = 31}, {.httpStatus = 503}, {.truncate = true}, {.drop = true}};
  MessageWindow window;
  for (const char* method : {"Trends.getTrendsList", "Trends.removeTrendsByQid"}) {
    for (cloudservice::testing::FaultSpec fault : faults) {
      SCOPED_TRACE(std::string(method) + " errno " + std::to_string(fault.errnoValue) + " http " +
                   std::to_string(fault.httpStatus) + (fault.truncate ? " truncate" : "") + (fault.cut ? " cut" : "") +
                   (fault.drop ? " drop" : ""));
      fault.method = method;
      fault.count = 5;  // the HTTP library retries a dropped connection: every try fails
      ASSERT_TRUE(standIn.server.SetFault(fault));
      CCloudCmdTrends command;
      std::vector<TrendRecord> trends(1);
      TrendExtrasByTid extras;
      if (std::string(method) == "Trends.getTrendsList") {
        command.RequestTrendsList(window.hwnd, kReply);
        ASSERT_TRUE(window.WaitFor(kReply, nullptr));
        EXPECT_FALSE(command.ParseTrendsList(trends, extras));
        EXPECT_EQ(trends.size(), 1u);
      } else {
        command.RequestRemoveTrends(window.hwnd, kReply);
        ASSERT_TRUE(window.WaitFor(kReply, nullptr));
        EXPECT_FALSE(command.ParseRemoveTrends());
      }
      // A fault set for 5 requests may have some left, and these would spoil the next round.
      ASSERT_TRUE(standIn.server.ClearFaults());
    }
  }
  // The commands work again once the service does (a cut reply may still have cleared the
  // history: the service did the work, only its answer was lost).
  CCloudCmdTrends command;
  command.RequestRemoveTrends(window.hwnd, kReply);
  ASSERT_TRUE(window.WaitFor(kReply, nullptr));
  EXPECT_TRUE(command.ParseRemoveTrends());
  command.RequestTrendsList(window.hwnd, kReply);
  ASSERT_TRUE(window.WaitFor(kReply, nullptr));
  std::vector<TrendRecord> trends(1);
  TrendExtrasByTid extras;
  EXPECT_TRUE(command.ParseTrendsList(trends, extras));
  EXPECT_TRUE(trends.empty());
}
