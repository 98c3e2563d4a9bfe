#include "commands/cloud_cmd_json.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "command_test_support.h"
#include "commands/protocol_log.h"
#include "foundation/log_writer.h"
#include "suite_roots.h"
#include "win/time.h"

using namespace skydesk;
using commands_test::RecordingTask;

namespace {

// The album manager's side: tasks, command names, the dump and the queue.
class Host : public IJsonCmdHost {
 public:
  IHttpTask* CreateHttpTask() override { return library ? library->CreateTask() : &task; }
  CString GetCmdName(int id) override { return id == 99 ? L"User.getUserDetail" : L"Xiangce.create"; }
  void DumpProtocol(int id, const char*, uint32_t length) override { dumps.emplace_back(id, length); }
  void Post(UINT event, WPARAM, LPARAM lParam) override {
    std::lock_guard<std::mutex> hold(lock);
    posted.emplace_back(event, static_cast<int>(lParam));
    cv.notify_all();
  }
  bool GetLibraryValue(const char*, int* value) override {
    *value = networkConnect;
    return true;
  }
  bool WaitPosted(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    return cv.wait_for(hold, std::chrono::seconds(60), [&] { return posted.size() >= count; });
  }

  RecordingTask task;
  IHttpLibrary* library = nullptr;
  int networkConnect = 1;
  std::vector<std::pair<int, uint32_t>> dumps;
  std::mutex lock;
  std::condition_variable cv;
  std::vector<std::pair<UINT, int>> posted;
};

class RecordingApiLink : public ICloudApiLink {
 public:
  IHttpTask* CreateHttpTask() override { return nullptr; }
  std::wstring GetHost(int) override { return L""; }
  std::wstring GetHostList(int) override { return L""; }
  std::wstring GetSignedApiUrl(const std::wstring& host, const std::wstring& method) override {
    return L"http://" + host + L"/intf.php?method=" + method + L"&sign=s";
  }
  void FillUserToken(CUserToken& record) override {
    std::snprintf(record.token, sizeof record.token, "tk");
    std::snprintf(record.q, sizeof record.q, "q=1");
    std::snprintf(record.t, sizeof record.t, "t 2");
  }
  void WriteLog(int, const std::wstring& text) override { log.push_back(win::WideToUtf8(text)); }
  void RefreshUserInfo() override {}
  std::vector<std::string> log;
};

}  // namespace

TEST(CloudCmdJson, SendSignedBuildsTheJsonAddressCookiesAndHostHeaders) {
  auto link = std::make_unique<RecordingApiLink>();
  RecordingApiLink* log = link.get();
  LinkCloudApi(std::move(link));
  Host host;
  CCloudCmdJson command(&host);
  CSignRequest cookies, parameters;
  cookies.AddParam("sid", "a b");
  parameters.AddParam("name", "album 1");
  command.SendSigned(30, L"p.example", 5000, cookies, parameters);
  EXPECT_EQ(host.task.headers["Cookie"], "sid=a+b; token=tk; Q=q=1; T=t 2; ");
  EXPECT_EQ(host.task.headers["Host"], "p.example");
  EXPECT_EQ(host.task.headers["X-DRAVIK-HOST"], "p.example");
  EXPECT_EQ(host.task.intOptions["retry"], -1);
  EXPECT_EQ(command.GetRequestParam(L"xid"), L"");  // "0" reads as none
  command.StartWithQuery();
  EXPECT_EQ(host.task.startMode, 0);
  EXPECT_EQ(host.task.startUrl,
            "http://p.example/intf.php?method=Xiangce.create&sign=s&ofmt=json&name=album+1&xid=0&open_app_id=photo");
  EXPECT_EQ(log->log, std::vector<std::string>{"[CloudCmd] [req] Xiangce.create"});

  // The picture transfers go without host headers and without a log line.
  CCloudCmdJson quiet(&host);
  host.task.headers.clear();
  quiet.SendSigned(53, L"p.example", 5000, CSignRequest(), CSignRequest());
  EXPECT_EQ(host.task.headers.count("Host"), 0u);
  EXPECT_EQ(log->log.size(), 1u);
  CSignRequest fields;
  fields.AddParam("desc", "x&y");
  quiet.SendForm(fields);
  EXPECT_EQ(host.task.startMode, 1);
  EXPECT_EQ(host.task.form.back(), (std::pair<std::string, std::string>{"desc", "x&y"}));
  EXPECT_EQ(quiet.GetFormParam(L"desc"), L"x&y");
  quiet.SendFileData("abc", 3);
  EXPECT_EQ(host.task.fileField, "file:file.dat:3");
  UnlinkCloudApi();
}

TEST(CloudCmdJson, RepliesBecomeErrnoAndMessage) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    int errnoValue;
    std::string errmsg;
    bool object;
  } cases[] = {
      {"ok", 200, "{\"errno\":0,\"data\":{\"id\":\"7\"}}", 0, "", true},
      {"string errno", 200, "{\"errno\":\"3005\",\"errmsg\":\"已存在\"}", 3005, "已存在", true},
      {"400 is read", 400, "{\"errno\":1000,\"errmsg\":\"bad\"}", 1000, "bad", true},
      {"401 is a network error", 401, "{\"errno\":0}", 50001, "网络错误", false},
      {"514 is a network error", 514, "", 50001, "网络错误", false},
      {"array root", 200, "[1,2]", 0, "", false},
      {"not json", 200, "<response errno=\"0\"/>", 60001, "服务器返回内容无法解析，请检查您的网络", false},
      {"cut", 200, "{\"errno\":0,\"da", 60001, "服务器返回内容无法解析，请检查您的网络", true},  // the partial value
  };
  Host host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCloudCmdJson command(&host);
    command.SendPlain(1, L"http://x/y", 1, CSignRequest());
    host.task.Finish(2, c.status, c.body);
    const Json::Value root = command.ParseReply();
    EXPECT_EQ(command.Errno(), c.errnoValue);
    EXPECT_EQ(win::WideToUtf8(command.ErrorMessage().view()), c.errmsg);
    EXPECT_EQ(root.isObject(), c.object);
  }
  EXPECT_EQ(host.posted.size(), std::size(cases));
  EXPECT_EQ(host.posted.front(), (std::pair<UINT, int>{kJsonCmdFinishedEvent, 77}));
}

// A young command's transient error is left to the library while it still has a connection.
TEST(CloudCmdJson, TransientErrorsBeforeTheEndAreDroppedAndEveryEndReachesTheHost) {
  SuiteRoots roots;
  CLogWriter log;
  const CString logFile = CString(win::Utf8ToWide(roots.Root("SUITE_DATA_HOME").string())) + L"/log.txt";
  log.Open(logFile.GetString(), 0, 0, 1, 1);
  SetCommandLog(&log);
  Host host;
  CCloudCmdJson command(&host);
  command.SendPlain(1, L"http://x/y", 1, CSignRequest());
  host.task.Finish(1, 200, "", 997);  // an event before the end, with an error: young and connected
  EXPECT_TRUE(host.posted.empty());
  EXPECT_EQ(command.Info().transportError, 0);
  // The task's end reaches the host even while the command is young.
  host.task.Finish(2, 200, "", 997);
  ASSERT_EQ(host.posted.size(), 1u);
  EXPECT_EQ(command.Info().transportError, kReportedConnectionAborted);
  host.task.Finish(3, 0, "", kHttpErrorCancelled);  // a cancel is no event at all
  EXPECT_EQ(host.posted.size(), 1u);
  SetCommandLog(nullptr);
  std::ifstream in(win::WideToUtf8(logFile.view()));
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find(win::WideToUtf16Le(L"] [NetErr] [httpcode:200] [ErrCode:12030]\r\n")), std::string::npos);
}

// Against the stand-in: a signed JSON command with "ofmt=json" comes back as JSON.
TEST(CloudCmdJsonStandIn, JsonReplyRoundTrip) {
  SuiteRoots roots;
  commands_test::SignedInStandIn standIn("50001");
  ASSERT_TRUE(standIn.signedIn);
  Host host;
  host.library = standIn.library->get();
  CCloudCmdJson command(&host);
  command.SendSigned(99, win::Utf8ToWide(standIn.server.hostPort()), 1, CSignRequest(), CSignRequest());
  command.StartWithQuery();
  ASSERT_TRUE(host.WaitPosted(1));
  const Json::Value root = command.ParseReply();
  EXPECT_EQ(command.Errno(), 0);
  ASSERT_TRUE(root.isObject());
  EXPECT_EQ(root["errno"].asInt(), 0);
  EXPECT_EQ(root["used_size"].asString(), "0");
  command.ReleaseTask();
}
