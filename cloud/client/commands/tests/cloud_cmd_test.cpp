/*
 * Exercises the cloud commands from building a request to judging its reply, along with the
 * helpers for retry addresses, text splitting and cloud paths. Most tests link a fake API that
 * hands out one recording task: the command fills the task with options and headers, the test ends
 * it through Finish, and ParseResponse turns the outcome into a type and code. The link is shared
 * by the whole process, so the fixture sets it up and takes it down around each test. The last
 * test sends real requests to a local server instead.
 */
#include "commands/cloud_cmd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "command_test_support.h"
#include "commands/notice_cmd.h"
#include "commands/protocol_log.h"
#include "foundation/path_util.h"
#include "foundation/ui_config.h"
#include "suite_roots.h"

using namespace skydesk;
using commands_test::MessageWindow;
using commands_test::RecordingTask;

namespace {

constexpr UINT kReplyMessage = WM_USER + 700;

// A link whose every task is one recording task (the command under test gets it).
class RecordingLink : public ICloudApiLink {
 public:
  // The task is borrowed, not owned: it belongs to the fixture, and its `released` counter shows
  // how often it was given back.
  explicit RecordingLink(RecordingTask* task) : task_(task) {}
  IHttpTask* CreateHttpTask() override { return task_; }
  // Only kind 5 has a host, so the tests pass 5 to Request.
  std::wstring GetHost(int kind) override { return kind == 5 ? L"api.example" : L""; }
  // A comma-separated list, which may hold empty entries.
  std::wstring GetHostList(int) override { return alternates; }
  // The signature is a constant, so whole URLs can be compared. Main and alternate addresses are
  // built alike and differ only in their host.
  std::wstring GetSignedApiUrl(const std::wstring& host, const std::wstring& method) override {
    return scheme + host + L"/intf.php?method=" + method + L"&sign=s";
  }
  // The blank and the slash make a missing escape visible: in the cookie this token must read
  // "tok+en%2F1".
  void FillUserToken(CUserToken& record) override { std::snprintf(record.token, sizeof record.token, "tok en/1"); }
  void WriteLog(int, const std::wstring& text) override { log.push_back(win::WideToUtf8(text)); }
  void RefreshUserInfo() override {}
  // Plain http, so an https address among the retry URLs must have been derived by the code under
  // test.
  std::wstring scheme = L"http://";
  std::wstring alternates;
  std::vector<std::string> log;

 private:
  RecordingTask* task_;
};

class CloudCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto link = std::make_unique<RecordingLink>(&task);
    // The raw pointer is taken before ownership moves into LinkCloudApi, and is good only until
    // UnlinkCloudApi.
    this->link = link.get();
    LinkCloudApi(std::move(link));
  }
  // One test has already unlinked by the time this runs, so a second call must do no harm.
  void TearDown() override { UnlinkCloudApi(); }
  // Keeps order and duplicates, since both are part of what the tests compare.
  std::vector<std::string> RetryOptions() const {
    std::vector<std::string> urls;
    for (const auto& [name, value] : task.options)
      if (name == "retry_url") urls.push_back(value);
    return urls;
  }

  SuiteRoots roots;
  // Outlives the link, because TearDown unlinks before the fixture's members are destroyed; a task
  // still held can then be released into a living object.
  RecordingTask task;
  RecordingLink* link = nullptr;
};

}  // namespace

TEST(CloudCmdRetryUrls, AlternatesThenTheirHttpsFormThenTheMainUrlsHttpsForm) {
  struct Case {
    std::string main;
    std::vector<std::string> alternates;
    std::vector<std::string> expected;
  } cases[] = {
      {"http://a/intf.php?m=1", {}, {"https://a/intf.php?m=1"}},
      {"https://a/intf.php?m=1", {}, {"https://a/intf.php?m=1"}},
      {"http://a/x", {"http://b/x", "https://c/x"}, {"http://b/x", "https://b/x", "https://c/x", "https://a/x"}},
      // Once the main address is https the token never travels in clear: plain alternates
      // are given in their https form only.
      {"https://a/x", {"http://b/x"}, {"https://b/x", "https://a/x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CloudCmdRetryUrls(c.main, c.alternates), c.expected) << c.main;
}

TEST_F(CloudCmdTest, RequestSetsOptionsRetryAddressesAndTheEscapedCookie) {
  // The empty entry between the commas must be skipped, leaving two alternate hosts.
  link->alternates = L"b1.example,,b2.example";
  CloudCmd command;
  CSignRequest cookies;
  // One narrow and one wide parameter, to show that both end up as escaped UTF-8 in the same
  // header.
  cookies.AddParam("token", "a b/c");
  cookies.AddParamW(L"name", L"车");
  command.Request(L"Notice.getNoticeCount", 5, nullptr, kReplyMessage, cookies);
  EXPECT_EQ(task.intOptions["timeout"], 30);
  EXPECT_EQ(task.intOptions["retry"], 0);
  EXPECT_EQ(task.intOptions["redirect_mode"], 1);
  EXPECT_EQ(RetryOptions(), (std::vector<std::string>{
                                "http://b1.example/intf.php?method=Notice.getNoticeCount&sign=s",
                                "https://b1.example/intf.php?method=Notice.getNoticeCount&sign=s",
                                "http://b2.example/intf.php?method=Notice.getNoticeCount&sign=s",
                                "https://b2.example/intf.php?method=Notice.getNoticeCount&sign=s",
                                "https://api.example/intf.php?method=Notice.getNoticeCount&sign=s"}));
  // Blanks become '+', other reserved bytes are percent-encoded, and each pair ends in "; ", the
  // last one too.
  EXPECT_EQ(task.headers["Cookie"], "token=a+b%2Fc; name=%E8%BD%A6; ");
  EXPECT_EQ(task.callback, &command);
  // The recording task's own id, which the command keeps so that it can name the task in its
  // notification.
  EXPECT_EQ(command.Error().taskId, 77);
  // Request only prepares the task; nothing is sent before Start.
  command.Start();
  EXPECT_EQ(task.startMode, 0);
  EXPECT_EQ(task.startUrl, "http://api.example/intf.php?method=Notice.getNoticeCount&sign=s");
  // The count covers tasks that commands still hold. Reset takes this one out and gives it back
  // exactly once.
  EXPECT_EQ(CloudHttpTaskCount(), 1u);
  command.Reset();
  EXPECT_EQ(task.released, 1);
  EXPECT_EQ(CloudHttpTaskCount(), 0u);
}

TEST_F(CloudCmdTest, RequestSimpleGivesNoRetryAddressAndUnlinkReleasesHeldTasks) {
  CloudCmd command;
  // Takes the host itself where Request takes a kind, and adds not even the https form of its own
  // address.
  command.RequestSimple(L"Sys.getConfig", L"h.example", nullptr, kReplyMessage, CSignRequest());
  EXPECT_TRUE(RetryOptions().empty());
  // The command still holds its task here, so it is the unlinking that has to release it.
  UnlinkCloudApi();
  EXPECT_EQ(task.released, 1);
  EXPECT_FALSE(IsCloudApiBound());
  command.Reset();  // the registry no longer knows the task: not released twice
  EXPECT_EQ(task.released, 1);
  // Without skyapi nothing is prepared: Start does nothing.
  RecordingTask unused;
  CloudCmd later;
  // Request has to cope with the missing link by leaving the task null, and Start with the null
  // task.
  later.Request(L"Notice.getNoticeCount", 5, nullptr, kReplyMessage, CSignRequest());
  later.Start();
  EXPECT_EQ(later.Task(), nullptr);
}

// How the callback classifies an ended task and how ParseResponse judges the body.
TEST_F(CloudCmdTest, TransportAndDocumentResultsTakeTheirCategoriesAndCodes) {
  struct Case {
    const char* name;
    // States 2 and 3 both end a task; state 1, used further down, is only progress. In the rows
    // with state 3, status 302 stays a Network result with the transport code, whereas 303 and 514
    // become Server results.
    int state, status, transport;
    std::string body;
    std::map<std::string, std::string> headers;
    // An errno header replaces the status as the code only if it is a number: "31001" is taken,
    // while "x1" leaves 514. A body outweighs the status, so a 514 that carries a response with
    // errno 3 is a Logic result.
    int type, code;
    // Transport code 50002 is the one written as a word, "timeout"; 10007 appears as a number.
    std::string format;
  } cases[] = {
      {"empty 200", 2, 200, 0, "", {}, kCmdNetwork, 0, "err: Network, code: 0"},
      {"timeout", 3, 0, 50002, "", {}, kCmdNetwork, 50002, "err: Network, code: timeout"},
      {"failed 302", 3, 302, 10007, "", {}, kCmdNetwork, 10007, "err: Network, code: 10007"},
      {"failed 303", 3, 303, 0, "", {}, kCmdServer, 303, "err: Server, code: 303"},
      {"514 with errno", 3, 514, 0, "", {{"errno", "31001"}, {"errmsg", "满了"}, {"Content-Type", "text/plain; charset=UTF-8"}},
       kCmdServer, 31001, "err: Server, code: 31001:满了"},
      {"514 garbled errno", 3, 514, 0, "", {{"errno", "x1"}}, kCmdServer, 514, "err: Server, code: 514"},
      {"514 with a body", 2, 514, 0, "<response errno=\"3\"/>", {}, kCmdLogic, 3, "err: 3"},
      {"ok", 2, 200, 0, "<?xml version=\"1.0\"?><response errno=\"0\" unread_num=\"2\"/>", {}, kCmdOk, 0, "ok"},
      {"no errno", 2, 200, 0, "<response/>", {}, kCmdOk, 0, "ok"},
      {"logic", 2, 200, 0, "<response errno=\"31001\" errmsg=\"文件不存在\"/>", {}, kCmdLogic, 31001, "err: 31001:文件不存在"},
      {"404 page", 2, 404, 0, "<html>not found</html>", {}, kCmdServerProtocol, 60000, "err: ServerProtocol, code: 60000"},
      {"other root", 2, 200, 0, "<reply errno=\"0\"/>", {}, kCmdServerProtocol, 60000, "err: ServerProtocol, code: 60000"},
      {"not xml", 2, 200, 0, "{\"errno\":0}", {}, kCmdServerProtocol, 60000, "err: ServerProtocol, code: 60000"},
      {"cut response", 2, 200, 0, "<response errno=\"0\"><node na", {}, kCmdServerProtocol, 60001,
       "err: ServerProtocol, code: 60001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloudCmd command;
    command.Request(L"Notice.getNoticeCount", 5, nullptr, kReplyMessage, CSignRequest());
    // Must be in place before Finish, which runs the callback that classifies the ended task.
    task.replyHeaders = c.headers;
    task.Finish(c.state, c.status, c.body, c.transport);
    // Safe to call after a transport failure too: it returns null and leaves the category set by
    // the callback.
    const XmlNode* response = command.ParseResponse();
    EXPECT_EQ(command.Error().type, c.type);
    EXPECT_EQ(command.Error().code, c.code);
    EXPECT_EQ(win::WideToUtf8(command.Error().Format().view()), c.format);
    // A document is handed out only for an Ok result, so a caller needs just the null check before
    // reading it.
    EXPECT_EQ(response != nullptr, c.type == kCmdOk);
    // The one recording task is shared by the cases, so it is given back before the next command
    // takes it.
    command.Reset();
  }
}

TEST_F(CloudCmdTest, TheCallerIsNotifiedOnlyForEndsAndOnlyWhileItsWindowLives) {
  MessageWindow window;
  CloudCmd command;
  command.Request(L"Notice.getNoticeCount", 5, window.hwnd, kReplyMessage, CSignRequest());
  HttpTaskResult progress{};
  progress.state = 1;
  // Sent straight to the callback, since Finish stands for the end of a task.
  task.callback->OnHttpTaskEvent(&task, &progress);
  task.Finish(2, 200, "<response/>");
  MSG msg{};
  ASSERT_TRUE(window.WaitFor(kReplyMessage, &msg, 5));
  EXPECT_EQ(msg.wParam, 77u);
  // The message carries the command's address, so the command must still exist when the receiver
  // handles it.
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&command));
  EXPECT_FALSE(window.WaitFor(kReplyMessage, &msg, 0));  // the progress event posted nothing
  DestroyWindow(window.hwnd);
  task.Finish(2, 200, "<response/>");  // the window is gone: dropped, no crash
  // The result is recorded even though there is no window left to tell.
  EXPECT_EQ(command.Error().type, kCmdOk);
}

TEST_F(CloudCmdTest, ProtocolFileIsWrittenOnlyIntoAnExistingFolderOwnerOnlyAndMasked) {
  CloudCmd command;
  command.Request(L"User.login", 5, nullptr, kReplyMessage, CSignRequest());
  task.Finish(2, 200, "<response errno=\"0\" token=\"T0KEN\" q=\"QQ\" t=\"TT\" qid=\"7\"/>");
  // Parsing works as usual without the folder; only the file is left out.
  command.ParseResponse();
  const std::filesystem::path folder = win::WideToUtf8(ProtocolLogFolder().view());
  EXPECT_FALSE(std::filesystem::exists(folder));  // never made by the client
  // Creating the folder by hand is what turns the protocol files on.
  std::filesystem::create_directories(folder);
  command.Request(L"User.login", 5, nullptr, kReplyMessage, CSignRequest());
  task.Finish(2, 200, "<response errno=\"0\" token=\"T0KEN\" q=\"QQ\" t=\"TT\" qid=\"7\"/>");
  command.ParseResponse();
  // The same method a second time: its file is rewritten, so nothing of the previous reply may
  // remain in the text read below.
  command.Request(L"User.login", 5, nullptr, kReplyMessage, CSignRequest());
  task.Finish(2, 200, "<response errno=\"0\" token=\"SECOND\"><password>pw</password></response>");
  command.ParseResponse();
  std::ifstream in(folder / "User.login.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "<response errno=\"0\" token=\"******\"><password>******</password></response>");
  struct stat info {};
  ASSERT_EQ(::stat((folder / "User.login.txt").c_str(), &info), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Covers single quotes, the "_key" ending and an element name in capitals, while "qid" must stay
  // readable although it starts with "q".
  EXPECT_EQ(MaskProtocolText("<r q=\"1\" t='2' qid=\"3\" sess_key=\"k\"><Cookie>Q=1;T=2</Cookie></r>"),
            "<r q=\"******\" t='******' qid=\"3\" sess_key=\"******\"><Cookie>******</Cookie></r>");
}

TEST_F(CloudCmdTest, NoticeCountReplyIsTheNewestTimeOnlyWhenNewerThanTheLastRead) {
  CUIConfig config;
  config.SetUser(L"u1");
  struct Case {
    // A time is expected only when there are unread notices and the newest is later than the last
    // one read. An equal time, an unread count of 0 and a refused reply each give an empty string.
    std::string body, lastRead, expected;
  } cases[] = {
      {"<response errno=\"0\" unread_num=\"2\" new_notice_time=\"2026-12-01 10:00:00\"/>", "", "2026-12-01 10:00:00"},
      {"<response errno=\"0\" unread_num=\"2\" new_notice_time=\"2026-12-01 10:00:00\"/>", "2026-12-01 10:00:00", ""},
      {"<response errno=\"0\" unread_num=\"0\" new_notice_time=\"2026-12-01 10:00:00\"/>", "", ""},
      {"<response errno=\"2006\"/>", "", ""},
  };
  for (const Case& c : cases) {
    // Set on each turn, even to an empty time, so that the mark of an earlier case does not decide
    // this one.
    MarkNoticesRead(config, win::Utf8ToWide(c.lastRead));
    CloudCmd command;
    RequestNoticeCount(command, nullptr, kReplyMessage);
    // The cookie's token comes from the link's FillUserToken; the test passes none itself.
    EXPECT_EQ(task.headers["Cookie"], "token=tok+en%2F1; ");
    task.Finish(2, 200, c.body);
    EXPECT_EQ(win::WideToUtf8(OnNoticeCountReply(command, config).view()), c.expected) << c.body;
    // The reply handler resets the command, so nothing of the reply can be read from it
    // afterwards.
    EXPECT_EQ(command.Task(), nullptr);  // reset
  }
  EXPECT_EQ(link->log.front(), "[CloudCmd] [req] Notice.getNoticeCount");
  // The last case was refused, and its log line still has both fields: unread 0 and an empty time.
  EXPECT_EQ(link->log.back(), "[CloudCmd] [resp] Notice.getNoticeCount err: 2006, unread 0, time:");
}

TEST(CloudCmdHelpers, SplitToVectorCutsInPlaceAndSanitises) {
  // Must be a writable array, not a literal: the cuts and replacements are made in place, and the
  // pieces point into it.
  wchar_t text[] = L"a&b,<c>,,\"d\"";
  std::vector<wchar_t*> pieces{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // The empty piece between two commas counts, which makes four. Of the six slots the last two
  // stay unused, and the vector keeps its size.
  EXPECT_EQ(SplitToVector(text, L',', pieces, true), 4);
  // With the last argument true, the characters &, <, > and the double quote turn into
  // underscores.
  EXPECT_STREQ(pieces[0], L"a_b");
  EXPECT_STREQ(pieces[1], L"_c_");
  EXPECT_STREQ(pieces[2], L"");
  EXPECT_STREQ(pieces[3], L"_d_");
  EXPECT_EQ(pieces.size(), 6u);
  EXPECT_EQ(SplitToVector(nullptr, L',', pieces, false), 0);
  EXPECT_EQ(LowerCaseCopy(L"AbC"), L"abc");
  MessageWindow window;
  EXPECT_FALSE(IsWindowDisabledStyle(window.hwnd));
  // Sets the bit directly in the style, which is what the function reads. A null window counts as
  // not disabled.
  SetWindowLongW(window.hwnd, GWL_STYLE, GetWindowLongW(window.hwnd, GWL_STYLE) | WS_DISABLED);
  EXPECT_TRUE(IsWindowDisabledStyle(window.hwnd));
  EXPECT_FALSE(IsWindowDisabledStyle(nullptr));
}

// A cloud path becomes its folder below the mirror's root, whatever its separators; a path
// that climbs out of the mirror opens nothing. The text is emptied in every case, and the
// main window shows before the folder opens.
TEST(CloudCmdHelpers, OpenCloudPathOpensOnlyFoldersInsideTheMirror) {
  struct Case {
    const wchar_t* root;
    const wchar_t* path;
    // A lone separator stands for the mirror's root and opens it, whereas an empty path or an
    // empty root opens nothing. "/a/../../etc" goes one level down and two up, so it leaves the
    // mirror and is refused.
    const wchar_t* local;  // empty: nothing opened
  } cases[] = {
      {L"/d/Cache/u", L"\\我的备份\\2026", L"/d/Cache/u/我的备份/2026"},
      {L"/d/Cache/u/", L"/a//b/./c/", L"/d/Cache/u/a/b/c"},
      {L"/d/Cache/u", L"\\", L"/d/Cache/u"},
      {L"/d/Cache/u", L"/a/../../etc", L""},
      {L"/d/Cache/u", L"..", L""},
      {L"", L"/a", L""},
      {L"/d/Cache/u", L"", L""},
  };
  // Records both calls in one list, so that their order can be checked as well as their arguments.
  struct Host : ICloudPathHost {
    std::wstring DiskRoot() override { return root; }
    void ShowMainWindow() override { calls.push_back(L"show"); }
    bool OpenCloudFolder(const std::wstring& localPath) override {
      calls.push_back(localPath);
      return opens;
    }
    std::wstring root;
    bool opens = true;
    std::vector<std::wstring> calls;
  };
  for (const Case& c : cases) {
    Host host;
    host.root = c.root;
    // A copy, because OpenCloudPath empties the text it is given.
    std::wstring text = c.path;
    const bool opened = OpenCloudPath(text, host);
    EXPECT_TRUE(text.empty()) << win::WideToUtf8(c.path);
    const std::wstring local = c.local;
    EXPECT_EQ(opened, !local.empty()) << win::WideToUtf8(c.path);
    // A refused path must leave the list empty: the main window is not brought up for nothing.
    const std::vector<std::wstring> expected =
        local.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"show", local};
    EXPECT_EQ(host.calls, expected) << win::WideToUtf8(c.path);
  }
  // The view's refusal is the answer.
  Host host;
  host.root = L"/d";
  host.opens = false;
  std::wstring text = L"/a";
  // The path itself is valid here, so the false can come only from OpenCloudFolder.
  EXPECT_FALSE(OpenCloudPath(text, host));
}

// Against the stand-in: the notice count of a signed-in account travels there and back.
TEST(CloudCmdStandIn, NoticeCountRoundTrip) {
  SuiteRoots roots;
  commands_test::SignedInStandIn standIn("30001");
  ASSERT_TRUE(standIn.signedIn);
  ASSERT_TRUE(standIn.server.AddNotice("30001", "2026-12-01 09:00:00"));
  // The later of the two notices, and the one whose time the reply must carry.
  ASSERT_TRUE(standIn.server.AddNotice("30001", "2026-12-02 08:30:00"));
  CUIConfig config;
  config.SetUser(L"30001");
  MessageWindow window;
  CloudCmd command;
  // Sends the request itself; no Start follows, unlike after RequestSimple below.
  RequestNoticeCount(command, window.hwnd, kReplyMessage);
  MSG msg{};
  ASSERT_TRUE(window.WaitFor(kReplyMessage, &msg));
  // A receiver finds its command through lParam, as the client's window would.
  auto* replied = reinterpret_cast<CloudCmd*>(msg.lParam);
  ASSERT_EQ(replied, &command);
  EXPECT_EQ(OnNoticeCountReply(*replied, config), L"2026-12-02 08:30:00");
  // A host that does not answer ends as a Network result.
  command.RequestSimple(L"Notice.getNoticeCount", L"127.0.0.1:1", window.hwnd, kReplyMessage, CSignRequest());
  // The reply handler has already reset the command, so the same object can carry a second
  // request.
  command.Start();
  ASSERT_TRUE(window.WaitFor(kReplyMessage, &msg));
  // An unreachable host still produces a message, so a waiting caller is not left hanging; the
  // failure shows in the null document and the error type.
  EXPECT_EQ(command.ParseResponse(), nullptr);
  EXPECT_EQ(command.Error().type, kCmdNetwork);
  command.Reset();
}
