// The HTTP library against the cloud service stand-in.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "cloud_server_fixture.h"
#include "netul/netul.h"

namespace {

using cloudservice::testing::ApiQuery;
using cloudservice::testing::CloudServer;
using cloudservice::testing::ContentHash;
using cloudservice::testing::FileSum;
using cloudservice::testing::XmlAttr;

class Recorder : public IHttpTaskCallback {
 public:
  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* r) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events.push_back(*r);
    thread = std::this_thread::get_id();
    if (r->state == 2 || r->state == 3) {
      ++finals;
      body.assign(r->body, r->bodyLength);
      if (releaseOnFinal) task->Release();
      cv_.notify_all();
    }
  }
  bool WaitFinal(int seconds = 30) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(seconds), [&] { return finals > 0; });
  }
  HttpTaskResult Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events.back();
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events.size();
  }

  std::vector<HttpTaskResult> events;
  int finals = 0;
  std::string body;
  std::thread::id thread;
  bool releaseOnFinal = false;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

class NetulTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    account = server.CreateAccount("500", "pw");
    library = HttpInit();
    ASSERT_NE(library, nullptr);
    // Log in through the library itself.
    Recorder login;
    IHttpTask* task = Configured(&login, "User.login", "q=" + account.q + "; t=" + account.t + "; sv=1; token=; ");
    ASSERT_TRUE(task->StartA(0, Url("User.login", "").c_str()));
    ASSERT_TRUE(login.WaitFinal());
    token = XmlAttr(login.body, "response", "token");
    ASSERT_FALSE(token.empty()) << login.body;
    task->Release();
  }
  void TearDown() override { HttpUninit(library); }

  std::string Url(const std::string& method, const std::string& qid) {
    return server.baseUrl() + "/intf.php?" + ApiQuery(method, qid, server.signSecret());
  }
  IHttpTask* Configured(Recorder* recorder, const std::string& method, const std::string& cookie) {
    IHttpTask* task = library->CreateTask();
    task->SetCallback(recorder);
    task->SetHeaderA("User-Agent", "linux/1.0");
    task->SetHeader(L"Cookie", std::wstring(cookie.begin(), cookie.end()).c_str());
    task->SetOptionInt("timeout", 20);
    task->SetOptionInt("retry_delay_next", 0);
    (void)method;
    return task;
  }
  std::string TokenCookie(const std::string& extra = "") { return extra + "token=" + token + "; "; }

  CloudServer server{cloudservice::testing::ServerOptions{.pollTimeoutSeconds = 60}};
  cloudservice::testing::AccountCookies account;
  IHttpLibrary* library = nullptr;
  std::string token;
};

TEST_F(NetulTest, PlainRequestDeliversBodyHeadersAndOneFinalEventOnItsOwnThread) {
  Recorder r;
  IHttpTask* task = Configured(&r, "File.getVersion", TokenCookie());
  std::string url = Url("File.getVersion", "500");
  ASSERT_TRUE(task->StartA(0, url.c_str()));
  EXPECT_FALSE(task->StartA(0, url.c_str())) << "a task starts once";
  ASSERT_TRUE(r.WaitFinal());
  HttpTaskResult last = r.Last();
  EXPECT_EQ(last.state, 2);
  EXPECT_EQ(last.httpStatus, 200);
  EXPECT_EQ(last.transportError, 0);
  EXPECT_EQ(last.attempts, 1);
  EXPECT_STREQ(last.serverIp, "127.0.0.1");
  EXPECT_EQ(std::string(last.url), url);
  EXPECT_EQ(XmlAttr(r.body, "response", "errno"), "0");
  EXPECT_NE(r.thread, std::this_thread::get_id());
  EXPECT_EQ(r.finals, 1);

  char narrow[64];
  int length = sizeof(narrow);
  ASSERT_TRUE(task->GetHeaderA("content-type", narrow, &length));
  EXPECT_EQ(std::string(narrow).rfind("text/xml", 0), 0u);
  wchar_t wide[64];
  length = 64;
  ASSERT_TRUE(task->GetHeader(L"Date", wide, &length));
  EXPECT_GT(length, 20);
  length = 64;
  EXPECT_FALSE(task->GetHeaderA("X-Missing", narrow, &length));
  HttpTaskResult copy;
  ASSERT_TRUE(task->GetResult(&copy));
  EXPECT_EQ(std::string(copy.body, copy.bodyLength), r.body) << "the body stays valid until the release";
  task->Release();
}

TEST_F(NetulTest, TheHostTableSendsANamedHostToItsAddress) {
  const std::string port = std::to_string(server.port());
  EXPECT_FALSE(library->SetStringOption("resolve", "no-port-or-address"));
  ASSERT_TRUE(library->SetStringOption("resolve", ("cluster9.test:" + port + ":127.0.0.1").c_str()));
  const std::string query = Url("File.getVersion", "500").substr(server.baseUrl().size());
  auto fetch = [&](const std::string& host) {
    Recorder r;
    IHttpTask* task = Configured(&r, "File.getVersion", TokenCookie());
    task->SetOptionInt("retry", 0);
    task->SetOptionInt("timeout", 5);
    EXPECT_TRUE(task->StartA(0, ("http://" + host + ":" + port + query).c_str()));
    EXPECT_TRUE(r.WaitFinal());
    HttpTaskResult last = r.Last();
    task->Release();
    return last.httpStatus == 200 ? std::string(last.serverIp) : std::string();
  };
  EXPECT_EQ(fetch("cluster9.test"), "127.0.0.1");
  EXPECT_EQ(fetch("cluster8.test"), "");  // a name the table does not hold means nothing here
  EXPECT_TRUE(library->SetStringOption("resolve_clear", ""));
}

TEST_F(NetulTest, ManyTasksAtOnceEachEndOnce) {
  // More tasks than transfers run at once: the first ones are held up by the server, so the
  // last ones still wait in the library when they are cancelled.
  constexpr int kTasks = 200;
  constexpr int kCancelled = 10;
  ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .count = 64, .delayMs = 300}));
  std::vector<Recorder> recorders(kTasks);
  std::vector<IHttpTask*> tasks;
  std::set<int> ids;
  for (auto& r : recorders) {
    IHttpTask* task = Configured(&r, "", TokenCookie());
    ids.insert(task->GetTaskId());
    ASSERT_TRUE(task->StartA(0, Url("File.getVersion", "500").c_str()));
    tasks.push_back(task);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kTasks)) << "task ids are unique";
  std::string cancel;
  for (int i = kTasks - kCancelled; i < kTasks; ++i) cancel += std::to_string(tasks[i]->GetTaskId()) + " ";
  ASSERT_TRUE(library->SetStringOption("cancel_task", cancel.c_str()));
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(recorders[i].WaitFinal());
    if (i < kTasks - kCancelled) {
      EXPECT_EQ(recorders[i].Last().httpStatus, 200) << i;
    } else {
      EXPECT_EQ(recorders[i].Last().transportError, kHttpErrorCancelled) << i;
    }
  }
  for (IHttpTask* t : tasks) t->Release();
  for (auto& r : recorders) EXPECT_EQ(r.finals, 1);
}

TEST_F(NetulTest, FormFieldsAndFileParts) {
  // Mode 1: url-encoded form fields (the password sign-in).
  Recorder form;
  IHttpTask* task = Configured(&form, "", "");
  task->AddFormFieldA("qid", "500");
  task->AddFormField(L"password", L"pw");
  ASSERT_TRUE(task->StartA(1, (server.baseUrl() + "/passport/login").c_str()));
  ASSERT_TRUE(form.WaitFinal());
  EXPECT_EQ(XmlAttr(form.body, "response", "q"), account.q);
  task->Release();

  // Mode 2: a file part copied from memory, one handed over and one from disk, as
  // whole-file uploads.
  enum class Source { kCopied, kHandedOver, kDisk };
  for (Source source : {Source::kCopied, Source::kHandedOver, Source::kDisk}) {
    const bool fromDisk = source == Source::kDisk;
    std::string data = fromDisk ? std::string(300000, 'd') : std::string("small file");
    std::string fname = fromDisk ? "/disk.bin" : "/mem.txt";
    std::string fhash = ContentHash(data), fsize = std::to_string(data.size());
    Recorder addr;
    IHttpTask* a = Configured(&addr, "", TokenCookie("fname=" + fname + "; fsize=" + fsize + "; fhash=" + fhash +
                                                     "; fctime=1; fmtime=2; fattr=0; fsum=" +
                                                     FileSum("500", fhash, fname, fsize, server.signSecret()) + "; "));
    ASSERT_TRUE(a->StartA(0, Url("Sync.getAddrV4", "500").c_str()));
    ASSERT_TRUE(addr.WaitFinal());
    a->Release();
    std::string tk = XmlAttr(addr.body, "response", "tk");
    ASSERT_FALSE(tk.empty()) << addr.body;

    Recorder up;
    IHttpTask* u = Configured(&up, "", TokenCookie("tk=" + tk + "; "));
    std::string path = server.dataDir() + "/part.bin";
    if (fromDisk) {
      std::ofstream(path, std::ios::binary) << data;
      ASSERT_TRUE(u->AddFilePath("file", path.c_str(), "file.dat", ""));
    } else if (source == Source::kCopied) {
      u->AddFileData("file", data.data(), data.size(), "file.dat", "");
      data.assign(data.size(), 'x');  // the library keeps its own copy
      data = "small file";
    } else {
      std::string handed = data;
      ASSERT_TRUE(u->TakeFileData("file", &handed, "file.dat", ""));
      EXPECT_TRUE(handed.empty()) << "the bytes were copied, not taken over";
    }
    ASSERT_TRUE(u->StartA(2, Url("Upload.uploadFile", "500").c_str()));
    ASSERT_TRUE(up.WaitFinal());
    EXPECT_EQ(XmlAttr(up.body, "response", "errno"), "0") << up.body;
    EXPECT_EQ(up.Last().sentBytes, up.Last().totalUpload);
    EXPECT_GT(up.Last().totalUpload, data.size());
    u->Release();
  }
  IHttpTask* missing = library->CreateTask();
  EXPECT_FALSE(missing->AddFilePath("file", "/no/such/file", "", ""));
  missing->Release();
}

TEST_F(NetulTest, RetriesServerErrorsAndMovesToRetryUrls) {
  struct Case {
    int retry;
    int expectState;
    int expectStatus;
    int expectAttempts;
  };
  for (const Case c : {Case{2, 2, 200, 3}, Case{1, 3, 503, 2}, Case{0, 3, 503, 1}}) {
    ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .count = 2, .httpStatus = 503}));
    Recorder r;
    IHttpTask* task = Configured(&r, "", TokenCookie());
    task->SetOptionInt("retry", c.retry);
    ASSERT_TRUE(task->StartA(0, Url("File.getVersion", "500").c_str()));
    ASSERT_TRUE(r.WaitFinal());
    EXPECT_EQ(r.Last().state, c.expectState) << c.retry;
    EXPECT_EQ(r.Last().httpStatus, c.expectStatus) << c.retry;
    EXPECT_EQ(r.Last().attempts, c.expectAttempts) << c.retry;
    task->Release();
    server.ClearFaults();
  }

  // 514 is an answer of the service, not a failure to retry.
  ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .errnoValue = 2007, .httpStatus = 514}));
  Recorder logic;
  IHttpTask* task = Configured(&logic, "", TokenCookie());
  task->SetOptionInt("retry", 3);
  ASSERT_TRUE(task->StartA(0, Url("File.getVersion", "500").c_str()));
  ASSERT_TRUE(logic.WaitFinal());
  EXPECT_EQ(logic.Last().httpStatus, 514);
  EXPECT_EQ(logic.Last().attempts, 1);
  char value[16];
  int length = sizeof(value);
  ASSERT_TRUE(task->GetHeaderA("errno", value, &length));
  EXPECT_STREQ(value, "2007");
  task->Release();

  // A dead address first, then the retry URL.
  Recorder moved;
  task = Configured(&moved, "", TokenCookie());
  std::string query = ApiQuery("File.getVersion", "500", server.signSecret());
  std::string retryUrl = server.baseUrl() + "/intf.php?" + query;
  task->SetOption("retry_url", retryUrl.c_str());
  ASSERT_TRUE(task->StartA(0, ("http://127.0.0.1:1/intf.php?" + query).c_str()));
  ASSERT_TRUE(moved.WaitFinal());
  EXPECT_EQ(moved.Last().state, 2);
  EXPECT_EQ(moved.Last().attempts, 2);
  EXPECT_EQ(std::string(moved.Last().url), retryUrl);
  task->Release();

  // No retries left: a transport failure.
  Recorder dead;
  task = Configured(&dead, "", "");
  task->SetOptionInt("retry", 0);
  ASSERT_TRUE(task->StartA(0, "http://127.0.0.1:1/"));
  ASSERT_TRUE(dead.WaitFinal());
  EXPECT_EQ(dead.Last().state, 3);
  EXPECT_EQ(dead.Last().httpStatus, 0);
  EXPECT_NE(dead.Last().transportError, 0);
  EXPECT_NE(std::string(dead.Last().diagnostic), "");
  task->Release();
}

TEST_F(NetulTest, CancelEndsTasksWithTheCancelCode) {
  auto startPoll = [&](Recorder* r) {
    IHttpTask* task = Configured(r, "", TokenCookie());
    task->SetOptionInt("timeout", 360);
    task->SetOptionInt("retry", 0);
    EXPECT_TRUE(task->StartA(0, (server.baseUrl() + "/ClientPush/poll?qid=500&devid=D&ver=" + "1" + "&rtick=1&").c_str()));
    return task;
  };
  // The account is at version 1 right after its creation, so the poll waits.
  Recorder one, two, three;
  IHttpTask* a = startPoll(&one);
  IHttpTask* b = startPoll(&two);
  IHttpTask* c = startPoll(&three);
  ASSERT_TRUE(library->SetStringOption("cancel_task", (std::to_string(a->GetTaskId()) + " ").c_str()));
  ASSERT_TRUE(one.WaitFinal());
  EXPECT_EQ(one.Last().state, 3);
  EXPECT_EQ(one.Last().transportError, kHttpErrorCancelled);
  EXPECT_NE(one.Last().noResend, 0);
  EXPECT_EQ(two.finals + three.finals, 0);
  ASSERT_TRUE(library->SetIntOption("cancel_all_task", 1));
  ASSERT_TRUE(two.WaitFinal());
  ASSERT_TRUE(three.WaitFinal());
  EXPECT_EQ(two.Last().transportError, kHttpErrorCancelled);
  EXPECT_EQ(three.Last().transportError, kHttpErrorCancelled);
  for (IHttpTask* t : {a, b, c}) t->Release();
}

// Holds the library's worker inside its final event until the test lets it go, so that the
// test can queue calls behind it.
class Gate : public IHttpTaskCallback {
 public:
  void OnHttpTaskEvent(IHttpTask*, const HttpTaskResult* r) override {
    if (r->state != 2 && r->state != 3) return;
    std::unique_lock<std::mutex> lock(mutex_);
    entered_ = true;
    cv_.notify_all();
    if (!cv_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; })) leftOnTimeout_ = true;
    left_ = true;
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return entered_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  // The worker is still held in the event (neither let go nor timed out).
  bool Holding() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entered_ && !open_ && !leftOnTimeout_;
  }
  // The event has been let go and is returning.
  bool Left() {
    std::lock_guard<std::mutex> lock(mutex_);
    return left_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool open_ = false;
  bool leftOnTimeout_ = false;
  bool left_ = false;
};

// Starts a request whose final event holds the worker at the gate.
void HoldWorker(IHttpLibrary* library, const std::string& url, Gate* gate, IHttpTask** busy) {
  *busy = library->CreateTask();
  (*busy)->SetCallback(gate);
  ASSERT_TRUE((*busy)->StartA(0, url.c_str()));
  ASSERT_TRUE(gate->WaitEntered());
}

TEST_F(NetulTest, CancelAllCancelsOnlyTheTasksStartedBeforeIt) {
  // The worker is busy while the caller cancels everything and sends its next request at
  // once, as a sign-in does: the cancel must not reach the request sent after it.
  Gate gate;
  IHttpTask* busy = nullptr;
  ASSERT_NO_FATAL_FAILURE(HoldWorker(library, Url("File.getVersion", "500"), &gate, &busy));

  Recorder before, after;
  IHttpTask* old = Configured(&before, "", TokenCookie());
  ASSERT_TRUE(old->StartA(0, Url("File.getVersion", "500").c_str()));
  IHttpTask* idle = Configured(&after, "", TokenCookie());  // made before the cancel, started after it
  ASSERT_TRUE(library->SetIntOption("cancel_all_task", 1));
  Recorder next;
  IHttpTask* fresh = Configured(&next, "", TokenCookie());
  ASSERT_TRUE(fresh->StartA(0, Url("File.getVersion", "500").c_str()));
  ASSERT_TRUE(idle->StartA(0, Url("File.getVersion", "500").c_str()));
  gate.Open();

  ASSERT_TRUE(before.WaitFinal());
  EXPECT_EQ(before.Last().transportError, kHttpErrorCancelled);
  for (Recorder* r : {&next, &after}) {
    ASSERT_TRUE(r->WaitFinal());
    EXPECT_EQ(r->Last().state, 2);
    EXPECT_EQ(r->Last().transportError, 0);
  }
  for (IHttpTask* t : {busy, old, idle, fresh}) t->Release();
}

TEST_F(NetulTest, NoEventAfterReleaseReturns) {
  // Released while its request is held by the server.
  auto held = std::make_unique<Recorder>();
  IHttpTask* task = Configured(held.get(), "", TokenCookie());
  task->SetOptionInt("timeout", 360);
  ASSERT_TRUE(task->StartA(0, (server.baseUrl() + "/ClientPush/poll?qid=500&devid=D&ver=1&rtick=1&").c_str()));
  task->Release();
  size_t seen = held->Count();

  // Released from inside its own final event.
  Recorder self;
  self.releaseOnFinal = true;
  IHttpTask* other = Configured(&self, "", TokenCookie());
  ASSERT_TRUE(other->StartA(0, Url("File.getVersion", "500").c_str()));
  ASSERT_TRUE(self.WaitFinal());

  // A change answers every poll; a later request on the same worker proves the queue moved on.
  Recorder change;
  IHttpTask* mk = Configured(&change, "", TokenCookie("fname=/after-release/; "));
  ASSERT_TRUE(mk->StartA(0, Url("File.createDir", "500").c_str()));
  ASSERT_TRUE(change.WaitFinal());
  mk->Release();
  Recorder later;
  IHttpTask* again = Configured(&later, "", TokenCookie());
  ASSERT_TRUE(again->StartA(0, Url("File.getVersion", "500").c_str()));
  ASSERT_TRUE(later.WaitFinal());
  again->Release();
  EXPECT_EQ(held->Count(), seen) << "no event after the release";
  EXPECT_EQ(held->finals, 0);
  EXPECT_EQ(self.finals, 1);
  int count = -1;
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 0) << "every task was released";
}

TEST_F(NetulTest, AReleaseFromAnotherThreadDoesNotWaitForTheWorker) {
  // The worker is held inside another task's event; releasing tasks meanwhile (one running,
  // one never started) returns at once, and the released ones get no event afterwards.
  Gate gate;
  IHttpTask* busy = nullptr;
  ASSERT_NO_FATAL_FAILURE(HoldWorker(library, Url("File.getVersion", "500"), &gate, &busy));
  Recorder running, unstarted;
  IHttpTask* sent = Configured(&running, "", TokenCookie());
  ASSERT_TRUE(sent->StartA(0, Url("File.getVersion", "500").c_str()));
  IHttpTask* idle = Configured(&unstarted, "", TokenCookie());
  sent->Release();
  idle->Release();
  EXPECT_TRUE(gate.Holding()) << "a release waited for the worker";
  int count = -1;
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 1) << "only the held task is left to its caller";
  gate.Open();

  // A request after them ends on the same worker, so the released ones had their turn.
  Recorder later;
  IHttpTask* again = Configured(&later, "", TokenCookie());
  ASSERT_TRUE(again->StartA(0, Url("File.getVersion", "500").c_str()));
  ASSERT_TRUE(later.WaitFinal());
  again->Release();
  busy->Release();
  EXPECT_EQ(running.Count(), 0u);
  EXPECT_EQ(unstarted.Count(), 0u);
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 0);
}

// The caller's thread drives the library (taken over after the sign-in, with the worker's
// state as it left it).
class CallerDrivenTest : public NetulTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(NetulTest::SetUp());
    ASSERT_TRUE(library->SetIntOption("caller_drives", 1));
  }
  // Pumps until `done` holds (at most 30 s); the calls that ran out of time are counted.
  template <typename Done>
  bool PumpUntil(Done done, int timeoutMs = 100, int fd = -1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      const int r = HttpLibraryPump(library, fd, timeoutMs);
      if (r < 0) return false;
      if (r == 0) ++timedOut;
    }
    return true;
  }
  IHttpTask* StartVersion(Recorder* r) {
    IHttpTask* task = Configured(r, "", TokenCookie());
    EXPECT_TRUE(task->StartA(0, Url("File.getVersion", "500").c_str()));
    return task;
  }
  IHttpTask* StartHeldPoll(Recorder* r) {
    IHttpTask* task = Configured(r, "", TokenCookie());
    task->SetOptionInt("timeout", 360);
    task->SetOptionInt("retry", 0);
    EXPECT_TRUE(task->StartA(0, (server.baseUrl() + "/ClientPush/poll?qid=500&devid=D&ver=1&rtick=1&").c_str()));
    return task;
  }
  // A request of a chain, started from any thread, a callback's included.
  IHttpTask* StartLink(IHttpTaskCallback* callback) {
    IHttpTask* t = library->CreateTask();
    t->SetCallback(callback);
    t->SetHeader(L"Cookie", std::wstring(token.begin(), token.end()).insert(0, L"token=").c_str());
    EXPECT_TRUE(t->StartA(0, Url("File.getVersion", "500").c_str()));
    return t;
  }
  int timedOut = 0;
};

// Starts the next request of a chain from inside the final event of the one before.
class Chain : public IHttpTaskCallback {
 public:
  explicit Chain(std::function<IHttpTask*(IHttpTaskCallback*)> start) : start_(std::move(start)) {}
  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* r) override {
    if (r->state != 2 && r->state != 3) return;
    threads.insert(std::this_thread::get_id());
    if (r->httpStatus == 200) ++succeeded;
    ++ended;
    task->Release();
    if (ended < kLinks) start_(this);
  }
  static constexpr int kLinks = 12;
  int ended = 0;
  int succeeded = 0;
  std::set<std::thread::id> threads;

 private:
  std::function<IHttpTask*(IHttpTaskCallback*)> start_;
};

TEST_F(CallerDrivenTest, EventsComeInTheDrivingThreadAndAStartFromACallbackGoesOutAtOnce) {
  EXPECT_GE(HttpLibraryPump(library, -1, 0), 0);
  // Another thread neither pumps nor takes the library over while this one drives it.
  int fromOther = 0;
  bool takenByOther = true;
  std::thread([&] {
    fromOther = HttpLibraryPump(library, -1, 0);
    takenByOther = library->SetIntOption("caller_drives", 1);
  }).join();
  EXPECT_EQ(fromOther, -1);
  EXPECT_FALSE(takenByOther);

  Recorder r;
  IHttpTask* task = StartVersion(&r);
  ASSERT_TRUE(PumpUntil([&] { return r.finals > 0; }));
  EXPECT_EQ(r.thread, std::this_thread::get_id());
  EXPECT_EQ(r.Last().state, 2);
  EXPECT_EQ(XmlAttr(r.body, "response", "errno"), "0");
  task->Release();

  // Each request of the chain starts from the callback of the one before; with a long bound
  // on every wait, a start left waiting for the bound would show as a call that ran out.
  Chain chain([&](IHttpTaskCallback* next) { return StartLink(next); });
  StartLink(&chain);
  timedOut = 0;
  ASSERT_TRUE(PumpUntil([&] { return chain.ended == Chain::kLinks; }, 20000));
  EXPECT_EQ(chain.succeeded, Chain::kLinks);
  EXPECT_EQ(timedOut, 0) << "a request started from a callback waited for the bound";
  EXPECT_EQ(chain.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  int count = -1;
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 0);
}

TEST_F(CallerDrivenTest, TheCallersDescriptorAndAnotherThreadsRequestEndTheWait) {
  // A descriptor readable before the call ends the wait at once and is left unread.
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  const uint64_t one = 1;
  ASSERT_EQ(write(fd, &one, sizeof(one)), static_cast<ssize_t>(sizeof(one)));
  EXPECT_EQ(HttpLibraryPump(library, fd, 20000), 1);
  uint64_t count = 0;
  EXPECT_EQ(read(fd, &count, sizeof(count)), static_cast<ssize_t>(sizeof(count)));
  EXPECT_EQ(count, 1u);
  close(fd);

  // A request another thread starts while this one waits goes out without waiting for the
  // bound, and its event comes here.
  Recorder r;
  IHttpTask* task = nullptr;
  std::thread starter([&] { task = StartVersion(&r); });
  timedOut = 0;
  ASSERT_TRUE(PumpUntil([&] { return r.finals > 0; }, 20000));
  starter.join();
  EXPECT_EQ(timedOut, 0);
  EXPECT_EQ(r.thread, std::this_thread::get_id());
  task->Release();
}

// A wait that looks without sleeping does so only while transfers are under way and the
// waits are short (an idle client, or one whose only transfer is a held poll, spends no
// processor time waiting), and neither outlasts the call's bound nor misses the caller's
// descriptor.
TEST_F(CallerDrivenTest, AWaitLooksWithoutSleepingOnlyWhileShortWaitsFollowEachOther) {
  EXPECT_FALSE(library->SetIntOption("wait_spin_us", -1));
  ASSERT_TRUE(library->SetIntOption("wait_spin_us", 1000000));
  int spin = 0;
  ASSERT_TRUE(library->GetIntOption("wait_spin_us", &spin));
  EXPECT_EQ(spin, 1000000);
  struct Spent {
    double wallMs, cpuMs;
    int result;
  };
  auto pump = [&](int fd, int timeoutMs) {
    auto cpu = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpu();
    const int result = HttpLibraryPump(library, fd, timeoutMs);
    return Spent{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                 cpu() - cpuStart, result};
  };
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  const uint64_t one = 1;
  uint64_t count = 0;
  // A wait that ends at once: the descriptor is readable before the call (and read after it).
  auto shortWait = [&] {
    ASSERT_EQ(write(fd, &one, sizeof(one)), static_cast<ssize_t>(sizeof(one)));
    EXPECT_EQ(pump(fd, 200).result, 1);
    ASSERT_EQ(read(fd, &count, sizeof(count)), static_cast<ssize_t>(sizeof(count)));
  };

  shortWait();
  const Spent idle = pump(-1, 300);
  EXPECT_EQ(idle.result, 0);
  EXPECT_GE(idle.wallMs, 250);
  EXPECT_LT(idle.cpuMs, 60) << "an idle library looked without sleeping";

  Recorder held;
  IHttpTask* polling = StartHeldPoll(&held);
  shortWait();  // the poll goes out and stays
  shortWait();
  const Spent looked = pump(-1, 200);
  EXPECT_EQ(looked.result, 0);
  EXPECT_LT(looked.wallMs, 700) << "the look outlasted the call's bound";
  EXPECT_GT(looked.cpuMs, 10) << "the wait slept at once though a transfer was under way after short waits";
  const Spent after = pump(-1, 200);
  EXPECT_EQ(after.result, 0);
  EXPECT_LT(after.cpuMs, 60) << "the wait looked again after a wait that ran long";
  // The look above found nothing: the next chance to look is skipped, the one after it is
  // taken, and after a second look that finds nothing the next three are skipped.
  shortWait();
  const Spent skipped = pump(-1, 200);
  EXPECT_EQ(skipped.result, 0);
  EXPECT_LT(skipped.cpuMs, 60) << "the wait looked at the next chance after a look that found nothing";
  shortWait();
  EXPECT_GT(pump(-1, 200).cpuMs, 10) << "a chance to look was skipped beyond the one after a look that found nothing";
  for (int i = 0; i < 3; ++i) {
    shortWait();
    EXPECT_LT(pump(-1, 100).cpuMs, 40) << "chance " << i << " after two looks in a row that found nothing";
  }

  shortWait();
  shortWait();  // this one looks, and finds the descriptor at once
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the look
    EXPECT_EQ(write(fd, &one, sizeof(one)), static_cast<ssize_t>(sizeof(one)));
  });
  const Spent woken = pump(fd, 20000);
  poster.join();
  EXPECT_EQ(woken.result, 1);
  EXPECT_LT(woken.wallMs, 900) << "the caller's descriptor did not end the look";
  close(fd);
  EXPECT_EQ(held.finals, 0);
  polling->Release();
}

TEST_F(CallerDrivenTest, ReleaseAndCancelKeepTheirRules) {
  Recorder held, cancelled, self, later;
  IHttpTask* gone = StartHeldPoll(&held);
  IHttpTask* victim = StartHeldPoll(&cancelled);
  self.releaseOnFinal = true;
  StartVersion(&self);
  ASSERT_TRUE(PumpUntil([&] { return self.finals > 0; }));
  gone->Release();  // from the driving thread, its request still held by the server
  // A cancel from another thread reaches the wait; the task ends once, cancelled.
  std::thread([&] {
    EXPECT_TRUE(library->SetStringOption("cancel_task", std::to_string(victim->GetTaskId()).c_str()));
  }).join();
  ASSERT_TRUE(PumpUntil([&] { return cancelled.finals > 0; }));
  EXPECT_EQ(cancelled.Last().transportError, kHttpErrorCancelled);
  EXPECT_EQ(cancelled.thread, std::this_thread::get_id());
  // A release from inside a callback of this thread and a nested call: no second event.
  IHttpTask* again = StartVersion(&later);
  ASSERT_TRUE(PumpUntil([&] { return later.finals > 0; }));
  again->Release();
  victim->Release();
  EXPECT_EQ(held.Count(), 0u) << "no event after the release";
  EXPECT_EQ(self.finals, 1);
  EXPECT_EQ(cancelled.finals, 1);
  int count = -1;
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 0);
}

// Pumps from inside its own event: refused, the caller is already inside the call.
class NestedPump : public IHttpTaskCallback {
 public:
  explicit NestedPump(IHttpLibrary* library) : library_(library) {}
  void OnHttpTaskEvent(IHttpTask*, const HttpTaskResult* r) override {
    if (r->state != 2 && r->state != 3) return;
    nested = HttpLibraryPump(library_, -1, 0);
    handedBack = library_->SetIntOption("caller_drives", 0);
    ++finals;
  }
  IHttpLibrary* library_;
  int nested = 0;
  bool handedBack = true;
  int finals = 0;
};

TEST_F(CallerDrivenTest, HandingBackGivesTheWorkerTheTransfersAgain) {
  NestedPump nested(library);
  IHttpTask* task = library->CreateTask();
  task->SetCallback(&nested);
  ASSERT_TRUE(task->StartA(0, Url("File.getVersion", "500").c_str()));
  ASSERT_TRUE(PumpUntil([&] { return nested.finals > 0; }));
  EXPECT_EQ(nested.nested, -1);
  EXPECT_FALSE(nested.handedBack) << "handed back from inside the call";
  task->Release();

  // A request still running when the worker takes over again ends on the worker.
  Recorder running;
  IHttpTask* open = StartVersion(&running);
  ASSERT_TRUE(library->SetIntOption("caller_drives", 0));
  EXPECT_EQ(HttpLibraryPump(library, -1, 0), -1);
  ASSERT_TRUE(running.WaitFinal());
  EXPECT_NE(running.thread, std::this_thread::get_id());
  EXPECT_EQ(running.Last().state, 2);
  open->Release();
}

TEST_F(CallerDrivenTest, UninitWithTasksRunningGivesNoMoreEvents) {
  Recorder a, b;
  IHttpTask* polling = StartHeldPoll(&a);
  IHttpTask* version = StartVersion(&b);
  HttpLibraryPump(library, -1, 0);  // the requests went out
  HttpUninit(library);
  library = nullptr;
  EXPECT_FALSE(version->StartA(0, "http://127.0.0.1:1/"));
  polling->Release();
  version->Release();
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(b.finals, 0);
}

// While the caller's thread stays out of the pump (here blocked on the event it waits for),
// the worker drives in its stead: the request ends well within its time-out, on the worker.
// The next pump waits for the worker's turn to end and drives on in the caller's thread.
TEST_F(CallerDrivenTest, ACallerAwayFromThePumpHasTheWorkerDriveUntilItPumpsAgain) {
  ASSERT_GE(HttpLibraryPump(library, -1, 0), 0);
  Recorder away;
  IHttpTask* task = Configured(&away, "", TokenCookie());
  task->SetOptionInt("timeout", 60);
  ASSERT_TRUE(task->StartA(0, Url("File.getVersion", "500").c_str()));
  ASSERT_TRUE(away.WaitFinal(10)) << "the request stood still while the caller was away";
  EXPECT_NE(away.thread, std::this_thread::get_id());
  EXPECT_EQ(away.Last().state, 2);
  EXPECT_EQ(XmlAttr(away.body, "response", "errno"), "0");
  int drives = -1;
  ASSERT_TRUE(library->GetIntOption("caller_drives", &drives));
  EXPECT_EQ(drives, 1) << "the caller keeps the library while the worker stands in";
  task->Release();

  // The worker is held inside an event of its turn when the caller pumps: the pump returns
  // only after that event did (the gate opens once the caller is on its way into the pump).
  Gate gate;
  IHttpTask* busy = nullptr;
  ASSERT_NO_FATAL_FAILURE(HoldWorker(library, Url("File.getVersion", "500"), &gate, &busy));
  std::mutex m;
  std::condition_variable cv;
  bool pumping = false;
  std::thread opener([&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return pumping; });
    gate.Open();
  });
  {
    std::lock_guard<std::mutex> lock(m);
    pumping = true;
    cv.notify_all();
  }
  EXPECT_GE(HttpLibraryPump(library, -1, 0), 0);
  EXPECT_TRUE(gate.Left()) << "the pump drove while the worker was inside its turn";
  opener.join();

  Recorder back;
  IHttpTask* next = StartVersion(&back);
  ASSERT_TRUE(PumpUntil([&] { return back.finals > 0; }));
  EXPECT_EQ(back.thread, std::this_thread::get_id());
  EXPECT_EQ(back.Last().state, 2);
  next->Release();
  busy->Release();
  int count = -1;
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 0);
}

TEST_F(CallerDrivenTest, ALaneStartedByACallerAwayFromThePumpGoesOutWithoutWaitingForTheLane) {
  // The caller's starts on a lane wait for the root's next turn; a caller that stays away
  // has them sent by the worker, when it begins to stand in and in each turn it stands in.
  // An idle lane would otherwise look at them only at the end of its own wait, a second.
  ASSERT_TRUE(library->SetIntOption("transfer_threads", 2));
  ASSERT_GE(HttpLibraryPump(library, -1, 0), 0);
  Recorder held;
  IHttpTask* poll = StartHeldPoll(&held);  // the root's (a tie goes to it): its transfers stay live
  constexpr auto kPromptly = std::chrono::milliseconds(600);
  for (const char* which : {"as the worker begins to stand in", "while it stands in"}) {
    Recorder r;
    const auto start = std::chrono::steady_clock::now();
    IHttpTask* task = StartVersion(&r);  // the lane's: it has fewer under way
    ASSERT_TRUE(r.WaitFinal(10)) << which;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPromptly) << "the lane's start waited " << which;
    EXPECT_EQ(r.Last().state, 2) << which;
    EXPECT_NE(r.thread, std::this_thread::get_id()) << which;
    task->Release();
  }
  EXPECT_EQ(held.finals, 0);
  poll->Release();
}

// The caller's thread, away from the pump while the worker drives, releases and cancels;
// a callback on the worker releases its own task. Each task ends at most once, none after
// its release, and the library frees them all.
TEST_F(CallerDrivenTest, ReleaseAndCancelWhileTheWorkerStandsInKeepTheirRules) {
  Recorder held, cancelled, probe, self;
  IHttpTask* gone = StartHeldPoll(&held);
  IHttpTask* victim = StartHeldPoll(&cancelled);
  ASSERT_GE(HttpLibraryPump(library, -1, 0), 0);
  IHttpTask* first = StartVersion(&probe);
  ASSERT_TRUE(probe.WaitFinal(10));
  ASSERT_NE(probe.thread, std::this_thread::get_id()) << "the worker drives";
  first->Release();

  gone->Release();
  ASSERT_TRUE(library->SetStringOption("cancel_task", std::to_string(victim->GetTaskId()).c_str()));
  ASSERT_TRUE(cancelled.WaitFinal(10));
  EXPECT_EQ(cancelled.Last().state, 3);
  EXPECT_EQ(cancelled.Last().transportError, kHttpErrorCancelled);
  EXPECT_NE(cancelled.thread, std::this_thread::get_id());
  self.releaseOnFinal = true;
  StartVersion(&self);
  ASSERT_TRUE(self.WaitFinal(10));
  EXPECT_NE(self.thread, std::this_thread::get_id());

  // A change answers every poll still held; the released one must not hear of it. Then the
  // caller pumps again: its next request ends in its own thread.
  Recorder change;
  IHttpTask* mk = Configured(&change, "", TokenCookie("fname=/stand-in-release/; "));
  ASSERT_TRUE(mk->StartA(0, Url("File.createDir", "500").c_str()));
  ASSERT_TRUE(change.WaitFinal(10));
  mk->Release();
  victim->Release();
  ASSERT_GE(HttpLibraryPump(library, -1, 0), 0);  // takes the transfers back
  Recorder later;
  IHttpTask* again = StartVersion(&later);
  ASSERT_TRUE(PumpUntil([&] { return later.finals > 0; }));
  EXPECT_EQ(later.thread, std::this_thread::get_id());
  again->Release();
  ASSERT_GE(HttpLibraryPump(library, -1, 0), 0);
  EXPECT_EQ(held.Count(), 0u) << "no event after the release";
  EXPECT_EQ(cancelled.finals, 1);
  EXPECT_EQ(self.finals, 1);
  int count = -1;
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 0);
}

// A retry the caller's turns scheduled (the first attempt, to a closed port, fails within
// the pump's wait) is made by the worker once the caller stays away.
TEST_F(CallerDrivenTest, ARetryDueWhileTheCallerIsAwayIsMadeByTheWorker) {
  Recorder moved;
  IHttpTask* task = Configured(&moved, "", TokenCookie());
  const std::string query = ApiQuery("File.getVersion", "500", server.signSecret());
  const std::string retryUrl = server.baseUrl() + "/intf.php?" + query;
  task->SetOption("retry_url", retryUrl.c_str());
  task->SetOptionInt("retry_delay_next", 300);
  ASSERT_TRUE(task->StartA(0, ("http://127.0.0.1:1/intf.php?" + query).c_str()));
  ASSERT_GE(HttpLibraryPump(library, -1, 100), 0);
  ASSERT_TRUE(moved.WaitFinal(10));
  EXPECT_NE(moved.thread, std::this_thread::get_id());
  EXPECT_EQ(moved.Last().state, 2);
  EXPECT_EQ(moved.Last().attempts, 2);
  EXPECT_EQ(std::string(moved.Last().url), retryUrl);
  EXPECT_EQ(moved.finals, 1);
  task->Release();
}

TEST_F(CallerDrivenTest, UninitWhileTheWorkerStandsInGivesNoMoreEvents) {
  Recorder polled, probe, late;
  IHttpTask* polling = StartHeldPoll(&polled);
  IHttpTask* first = StartVersion(&probe);
  ASSERT_TRUE(probe.WaitFinal(10));
  ASSERT_NE(probe.thread, std::this_thread::get_id());
  IHttpTask* last = StartVersion(&late);  // on its way out when the library goes
  HttpUninit(library);
  library = nullptr;
  const size_t lateEvents = late.Count();
  EXPECT_FALSE(polling->StartA(0, "http://127.0.0.1:1/"));
  HttpTaskResult r{};
  EXPECT_TRUE(last->GetResult(&r));
  for (IHttpTask* t : {polling, first, last}) t->Release();
  EXPECT_EQ(polled.Count(), 0u);
  EXPECT_EQ(late.Count(), lateEvents);
  EXPECT_LE(late.finals, 1);
}

// Starts the next request of a chain from inside the final event of the one before, from
// whichever thread drives; notes the threads and whether two callbacks ever overlapped.
class HandsChain : public IHttpTaskCallback {
 public:
  explicit HandsChain(std::function<IHttpTask*(IHttpTaskCallback*)> start) : start_(std::move(start)) {}
  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* r) override {
    if (inside_.exchange(true)) overlapped_ = true;
    if (r->state == 2 || r->state == 3) {
      int ended = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        if (r->httpStatus == 200) ++succeeded_;
        ended = ++ended_;
        cv_.notify_all();
      }
      task->Release();
      if (ended < kLinks) start_(this);
    }
    inside_ = false;
  }
  int Ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_;
  }
  bool WaitEnded(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return ended_ >= n; });
  }
  static constexpr int kLinks = 16;
  std::atomic<bool> overlapped_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  std::set<std::thread::id> threads_;
  int ended_ = 0;
  int succeeded_ = 0;

 private:
  std::atomic<bool> inside_{false};
  std::function<IHttpTask*(IHttpTaskCallback*)> start_;
};

// The caller alternately pumps and stays away while a chain of requests runs: the transfers
// change hands back and forth, every request ends once and no two threads drive at once.
TEST_F(CallerDrivenTest, TheTransfersChangeHandsAsTheCallerComesAndGoes) {
  HandsChain chain([&](IHttpTaskCallback* next) { return StartLink(next); });
  StartLink(&chain);
  for (int round = 0; chain.Ended() < HandsChain::kLinks; ++round) {
    const int target = std::min(chain.Ended() + 3, HandsChain::kLinks);
    if (round % 2 == 0) ASSERT_TRUE(PumpUntil([&] { return chain.Ended() >= target; }));
    else ASSERT_TRUE(chain.WaitEnded(target)) << "round " << round << ": the chain stood still";
  }
  ASSERT_GE(HttpLibraryPump(library, -1, 0), 0);
  std::lock_guard<std::mutex> lock(chain.mutex_);
  EXPECT_EQ(chain.ended_, HandsChain::kLinks);
  EXPECT_EQ(chain.succeeded_, HandsChain::kLinks);
  EXPECT_FALSE(chain.overlapped_) << "two threads delivered at once";
  EXPECT_EQ(chain.threads_.size(), 2u) << "both the caller and the worker drove";
  int count = -1;
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 0);
}

TEST_F(NetulTest, TimeoutGzipAndLibraryFigures) {
  // A reply that does not come within the time-out fails the attempt.
  ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .delayMs = 2500}));
  Recorder slow;
  IHttpTask* task = Configured(&slow, "", TokenCookie());
  task->SetOptionInt("timeout", 1);
  task->SetOptionInt("retry", 0);
  ASSERT_TRUE(task->StartA(0, Url("File.getVersion", "500").c_str()));
  ASSERT_TRUE(slow.WaitFinal());
  EXPECT_EQ(slow.Last().state, 3);
  EXPECT_EQ(slow.Last().transportError, 10000 + 28);
  task->Release();

  // Gzip: the library decodes by default and hands the raw body over with "ungzip" 0. The
  // service compresses only large replies: a long error text makes one.
  for (bool ungzip : {true, false}) {
    ASSERT_TRUE(server.SetFault({.method = "User.getUserDetail", .errnoValue = 1000, .errmsg = std::string(8000, 'x')}));
    Recorder r;
    IHttpTask* t = Configured(&r, "", TokenCookie());
    if (!ungzip) t->SetOption("ungzip", "0");
    t->SetHeaderA("Accept-Encoding", "gzip");
    ASSERT_TRUE(t->StartA(0, Url("User.getUserDetail", "500").c_str()));
    ASSERT_TRUE(r.WaitFinal());
    bool plain = r.body.rfind("<?xml", 0) == 0;
    EXPECT_EQ(plain, ungzip) << r.body.size();
    t->Release();
  }

  int value = -1;
  for (const char* name : {"speed_up", "speed_down", "network_connect"}) {
    EXPECT_TRUE(library->GetIntOption(name, &value)) << name;
    EXPECT_GE(value, 0) << name;
  }
  EXPECT_FALSE(library->GetIntOption("no_such_figure", &value));
  for (const char* name : {"speed_limit_up", "speed_limit_down", "direct_noproxy", "speed_avg_clean"}) {
    EXPECT_TRUE(library->SetIntOption(name, 0)) << name;
  }
  EXPECT_FALSE(library->SetIntOption("no_such_option", 1));

  unsigned char packed[256];
  unsigned long packedLen = sizeof(packed);
  const unsigned char text[] = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  ASSERT_EQ(zlib_compress(packed, &packedLen, text, sizeof(text)), 0);
  unsigned char back[256];
  unsigned long backLen = sizeof(back);
  ASSERT_EQ(zlib_uncompress(back, &backLen, packed, packedLen), 0);
  EXPECT_EQ(backLen, sizeof(text));
  EXPECT_GE(zlib_compressBound(1000), 1000u);
}

TEST_F(NetulTest, ASaveFileTakesTheBodyOfTheLastAttemptOnly) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("netul_save_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string url = server.baseUrl() + "/speedtest/download?size=300001";

  // The first attempt is cut after its first chunk; the retry writes the file anew.
  ASSERT_TRUE(server.SetFault({.method = "speedtest", .cut = true}));
  Recorder r;
  IHttpTask* task = Configured(&r, "", "");
  EXPECT_FALSE(task->SetSaveFile(L""));
  ASSERT_TRUE(task->SetSaveFile((dir / "1.zip").wstring().c_str()));
  ASSERT_TRUE(task->StartA(0, url.c_str()));
  EXPECT_FALSE(task->SetSaveFile((dir / "other.zip").wstring().c_str())) << "only before the start";
  ASSERT_TRUE(r.WaitFinal());
  HttpTaskResult last = r.Last();
  EXPECT_EQ(last.state, 2);
  EXPECT_EQ(last.attempts, 2);
  EXPECT_EQ(last.bodyLength, 0u);
  EXPECT_EQ(r.body, "") << "the body went to the file, not to memory";
  EXPECT_EQ(last.wireBytes, 300001u);
  std::ifstream in(dir / "1.zip", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved.size(), 300001u) << "closed and complete at the final event";
  EXPECT_EQ(saved.find_first_not_of('x'), std::string::npos) << "nothing of the cut attempt before it";
  task->Release();

  // A file that cannot be made fails the task without a transfer.
  Recorder nowhere;
  task = Configured(&nowhere, "", "");
  ASSERT_TRUE(task->SetSaveFile((dir / "missing" / "2.zip").wstring().c_str()));
  ASSERT_TRUE(task->StartA(0, url.c_str()));
  ASSERT_TRUE(nowhere.WaitFinal());
  EXPECT_EQ(nowhere.Last().state, 3);
  EXPECT_EQ(nowhere.Last().transportError, kHttpErrorNoAttempt);
  EXPECT_EQ(nowhere.Last().attempts, 1);
  task->Release();
  fs::remove_all(dir);
}

TEST_F(NetulTest, SpeedLimitsCapTheRatesAndShowInTheFigures) {
  const int limit = 256;  // KB/s, shared by the running transfers
  ASSERT_TRUE(library->SetIntOption("speed_limit_down", limit));
  ASSERT_TRUE(library->SetIntOption("speed_limit_up", limit));
  for (bool upload : {false, true}) {
    Recorder r;
    IHttpTask* task = Configured(&r, "", TokenCookie("tk=none; "));
    std::string data(600 * 1024, 'u');
    if (upload) task->AddFileData("file", data.data(), data.size(), "file.dat", "");
    std::string url = upload ? Url("Upload.uploadFile", "500") : server.baseUrl() + "/speedtest.dat";
    ASSERT_TRUE(task->StartA(upload ? 2 : 0, url.c_str()));
    ASSERT_TRUE(r.WaitFinal());
    EXPECT_EQ(r.Last().state, 2) << upload;
    EXPECT_LE(r.Last().speed, limit * 1024 * 5 / 4) << (upload ? "upload" : "download") << " bytes per second";
    EXPECT_GE(r.Count(), 3u) << "progress events while it ran";
    int figure = 0;
    ASSERT_TRUE(library->GetIntOption(upload ? "speed_up" : "speed_down", &figure));
    EXPECT_GT(figure, 0) << upload;
    EXPECT_LE(figure, limit * 5 / 4) << upload;
    task->Release();
  }
}

TEST_F(NetulTest, LanesShareTheStartsUnderTheLibrarysCancelsAndCounts) {
  int threads = 0;
  ASSERT_TRUE(library->GetIntOption("transfer_threads", &threads));
  EXPECT_EQ(threads, 1);
  EXPECT_FALSE(library->SetIntOption("transfer_threads", 0));
  ASSERT_TRUE(library->SetIntOption("transfer_threads", 3));
  EXPECT_TRUE(library->SetIntOption("transfer_threads", 3));
  EXPECT_FALSE(library->SetIntOption("transfer_threads", 2)) << "the lanes are made once";
  ASSERT_TRUE(library->GetIntOption("transfer_threads", &threads));
  EXPECT_EQ(threads, 3);

  // Slow answers keep every lane busy at once; the polls below wait on the server until cancelled.
  constexpr int kTasks = 30;
  ASSERT_TRUE(server.SetFault({.method = "File.getVersion", .count = kTasks, .delayMs = 200}));
  std::vector<Recorder> recorders(kTasks);
  std::vector<IHttpTask*> tasks;
  for (auto& r : recorders) {
    IHttpTask* task = Configured(&r, "", TokenCookie());
    ASSERT_TRUE(task->StartA(0, Url("File.getVersion", "500").c_str()));
    tasks.push_back(task);
  }
  auto startPoll = [&](Recorder* r) {
    IHttpTask* task = Configured(r, "", TokenCookie());
    task->SetOptionInt("timeout", 360);
    task->SetOptionInt("retry", 0);
    EXPECT_TRUE(task->StartA(0, (server.baseUrl() + "/ClientPush/poll?qid=500&devid=D&ver=1&rtick=1&").c_str()));
    return task;
  };
  std::vector<Recorder> polls(6);
  std::vector<IHttpTask*> pollTasks;
  for (auto& r : polls) pollTasks.push_back(startPoll(&r));
  int count = 0;
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, kTasks + 6);

  std::set<std::thread::id> threadsSeen;
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(recorders[i].WaitFinal()) << i;
    EXPECT_EQ(recorders[i].Last().httpStatus, 200) << i;
    threadsSeen.insert(recorders[i].thread);
  }
  EXPECT_EQ(threadsSeen.size(), 3u) << "the events come from each lane's thread";
  EXPECT_EQ(threadsSeen.count(std::this_thread::get_id()), 0u);

  // Cancels by id reach the lane a task went to, and a cancel of everything reaches all lanes.
  const std::string two = std::to_string(pollTasks[0]->GetTaskId()) + "," + std::to_string(pollTasks[1]->GetTaskId());
  ASSERT_TRUE(library->SetStringOption("cancel_task", two.c_str()));
  for (int i : {0, 1}) {
    ASSERT_TRUE(polls[i].WaitFinal()) << i;
    EXPECT_EQ(polls[i].Last().transportError, kHttpErrorCancelled) << i;
  }
  for (size_t i = 2; i < polls.size(); ++i) EXPECT_EQ(polls[i].finals, 0) << i;
  ASSERT_TRUE(library->SetIntOption("cancel_all_task", 1));
  std::set<std::thread::id> pollThreads;
  for (size_t i = 0; i < polls.size(); ++i) {
    ASSERT_TRUE(polls[i].WaitFinal()) << i;
    EXPECT_EQ(polls[i].Last().transportError, kHttpErrorCancelled) << i;
    pollThreads.insert(polls[i].thread);
  }
  EXPECT_EQ(pollThreads.size(), 3u) << "the polls were spread over the lanes";
  for (IHttpTask* t : tasks) t->Release();
  for (IHttpTask* t : pollTasks) t->Release();
  ASSERT_TRUE(library->GetIntOption("task_count", &count));
  EXPECT_EQ(count, 0);
  for (auto& r : recorders) EXPECT_EQ(r.finals, 1);
  for (auto& r : polls) EXPECT_EQ(r.finals, 1);

  // Tasks still running on the lanes when the library goes give no more events; the caller's
  // Release frees them afterwards.
  std::vector<Recorder> late(3);
  std::vector<IHttpTask*> lateTasks;
  for (auto& r : late) lateTasks.push_back(startPoll(&r));
  HttpUninit(library);
  library = HttpInit();
  for (IHttpTask* t : lateTasks) t->Release();
  for (auto& r : late) EXPECT_EQ(r.finals, 0);
}

TEST_F(NetulTest, OneSpeedLimitHoldsForAllLanesTogether) {
  // Three uploads at once, one on each lane: together they keep to the one limit. Had each
  // lane a bucket of its own, they would take about a third of the time.
  ASSERT_TRUE(library->SetIntOption("transfer_threads", 3));
  const int limit = 256;  // KB/s
  ASSERT_TRUE(library->SetIntOption("speed_limit_up", limit));
  constexpr size_t kBytes = 300 * 1024;
  std::vector<Recorder> recorders(3);
  std::vector<IHttpTask*> tasks;
  const auto start = std::chrono::steady_clock::now();
  for (auto& r : recorders) {
    IHttpTask* task = Configured(&r, "", TokenCookie("tk=none; "));
    std::string data(kBytes, 'u');
    task->AddFileData("file", data.data(), data.size(), "file.dat", "");
    ASSERT_TRUE(task->StartA(2, Url("Upload.uploadFile", "500").c_str()));
    tasks.push_back(task);
  }
  std::set<std::thread::id> threadsSeen;
  for (auto& r : recorders) {
    ASSERT_TRUE(r.WaitFinal());
    EXPECT_EQ(r.Last().state, 2);
    threadsSeen.insert(r.thread);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(threadsSeen.size(), 3u);
  // 900 KiB at 256 KiB/s, less the bucket's quarter second of burst: above three seconds.
  EXPECT_GE(seconds, 3 * kBytes / 1024.0 / limit - 0.5) << "the lanes took more than the limit together";
  for (IHttpTask* t : tasks) t->Release();
}

// A listening socket on loopback with a thread that serves it until the object goes; a
// serving loop ends when `stop_[0]` becomes readable.
class LoopbackPeer {
 public:
  LoopbackPeer() = default;
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;
  virtual ~LoopbackPeer() {
    Stop();
    for (int fd : {listen_, stop_[0], stop_[1]})
      if (fd >= 0) close(fd);
  }
  int Port() const { return port_; }

 protected:
  // Opens the socket and starts `serve` on a thread of its own; a failure leaves Port() 0.
  void Open(int backlog, std::function<void()> serve) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(a);
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        ::listen(listen_, backlog) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
        pipe2(stop_, O_CLOEXEC) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread(std::move(serve));
  }
  // Each subclass stops the thread in its own destructor, before the members it serves with go.
  void Stop() {
    if (!thread_.joinable()) return;
    (void)!write(stop_[1], "x", 1);
    thread_.join();
  }

  int listen_ = -1;
  int stop_[2] = {-1, -1};

 private:
  int port_ = 0;
  std::thread thread_;
};

// A bare HTTP/1.1 peer on loopback that keeps its connections alive, counts the connections
// it accepts and holds its answers until `gate` requests are waiting, so that a burst of
// requests is sure to need that many connections at once.
class CountingPeer : public LoopbackPeer {
 public:
  CountingPeer() { Open(64, [this] { Serve(); }); }
  ~CountingPeer() override { Stop(); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port()) + "/"; }
  int Accepted() const { return accepted_; }
  std::atomic<int> gate{1};

 private:
  void Serve() {
    std::map<int, std::string> in;  // open connections and the bytes they sent
    std::vector<int> held;          // connections with a whole request waiting for its answer
    for (;;) {
      std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
      for (auto& [fd, bytes] : in) fds.push_back({fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) break;
      if (fds[1].revents) {
        const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          in[fd];
          ++accepted_;
        }
      }
      for (size_t i = 2; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        const int fd = fds[i].fd;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fd);
          in.erase(fd);
          continue;
        }
        std::string& bytes = in[fd];
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.find("\r\n\r\n") == std::string::npos) continue;
        bytes.clear();
        held.push_back(fd);
      }
      if (static_cast<int>(held.size()) < gate) continue;
      static const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
      for (int fd : held)
        if (in.count(fd)) (void)!write(fd, kReply, sizeof kReply - 1);
      held.clear();
    }
    for (auto& [fd, bytes] : in) close(fd);
  }

  std::atomic<int> accepted_{0};
};

TEST(NetulKeepAliveTest, ALullBetweenBurstsKeepsTheConnectionsOfTheLastBurst) {
  CountingPeer peer;
  ASSERT_NE(peer.Port(), 0);
  IHttpLibrary* library = HttpInit();
  constexpr int kBurst = 10;
  auto run = [&](int count) {
    peer.gate = count;
    std::vector<Recorder> recorders(static_cast<size_t>(count));
    std::vector<IHttpTask*> tasks;
    for (auto& r : recorders) {
      IHttpTask* task = library->CreateTask();
      task->SetCallback(&r);
      task->SetOptionInt("retry", 0);
      EXPECT_TRUE(task->StartA(0, peer.Url().c_str()));
      tasks.push_back(task);
    }
    for (auto& r : recorders) {
      EXPECT_TRUE(r.WaitFinal());
      EXPECT_EQ(r.Last().httpStatus, 200);
    }
    for (IHttpTask* t : tasks) t->Release();
  };
  run(kBurst);
  EXPECT_EQ(peer.Accepted(), kBurst) << "each request of a burst on a connection of its own";
  for (int i = 0; i < 3; ++i) run(1);
  run(kBurst);
  EXPECT_EQ(peer.Accepted(), kBurst) << "the lull and the next burst reuse the connections already open";
  HttpUninit(library);
}

// A bare HTTP/1.1 peer on loopback that answers each request with `answer(request head)`,
// one connection at a time, and keeps the heads it was sent (a request's body, as its
// Content-Length tells, is read and left out).
class ScriptedPeer : public LoopbackPeer {
 public:
  explicit ScriptedPeer(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer)) {
    Open(8, [this] { Serve(); });
  }
  ~ScriptedPeer() override { Stop(); }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }
  std::vector<std::string> Heads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
  }

 private:
  void Serve() {
    int fd = -1;
    std::string bytes;
    for (;;) {
      std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {fd >= 0 ? fd : listen_, POLLIN, 0}};
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) break;
      if (fd < 0) {
        fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fd);
        fd = -1;
        bytes.clear();
        continue;
      }
      bytes.append(buffer, static_cast<size_t>(n));
      const size_t end = bytes.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      const std::string head = bytes.substr(0, end + 4);
      const size_t length = BodyLength(head);
      if (bytes.size() < end + 4 + length) continue;
      bytes.erase(0, end + 4 + length);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        heads_.push_back(head);
      }
      const std::string reply = answer_(head);
      (void)!write(fd, reply.data(), reply.size());
    }
    if (fd >= 0) close(fd);
  }

  static size_t BodyLength(const std::string& head) {
    const std::string name = "\r\ncontent-length:";
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find(name);
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + name.size()));
  }

  std::function<std::string(const std::string&)> answer_;
  std::mutex mutex_;
  std::vector<std::string> heads_;
};

TEST(NetulScriptedPeerTest, AFollowedRedirectLeavesTheLastResponsesHeadersAndTheWholeBody) {
  // The reply's header text starts again at each response; a body far longer than the room a
  // reply first gets arrives whole; the request carries its header lines as they were set
  // (a header set twice once, with its last value; an empty one as a bare name).
  const std::string body = [] {
    std::string text;
    for (int i = 0; text.size() < 5000; ++i) text += "<item n=\"" + std::to_string(i) + "\"/>";
    return text;
  }();
  ScriptedPeer peer([&](const std::string& head) -> std::string {
    if (head.rfind("GET /first ", 0) == 0)
      return "HTTP/1.1 302 Found\r\nLocation: /second\r\nerrno: 1\r\nX-First: yes\r\nContent-Length: 0\r\n\r\n";
    return "HTTP/1.1 200 OK\r\nerrno: 7\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  });
  IHttpLibrary* library = HttpInit();
  Recorder recorder;
  IHttpTask* task = library->CreateTask();
  task->SetCallback(&recorder);
  task->SetOptionInt("retry", 0);
  task->SetOptionInt("redirect_mode", 1);
  task->SetHeaderA("X-Twice", "first");
  task->SetHeaderA("x-twice", "second");
  task->SetHeaderA("X-Empty", "");
  task->SetHeaderA("X-Long", std::string(600, 'v').c_str());
  ASSERT_TRUE(task->StartA(0, peer.Url("/first").c_str()));
  ASSERT_TRUE(recorder.WaitFinal());
  const HttpTaskResult last = recorder.Last();
  EXPECT_EQ(last.state, 2);
  EXPECT_EQ(last.httpStatus, 200);
  EXPECT_EQ(recorder.body, body);
  EXPECT_EQ(std::string(last.headerText).rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << last.headerText;
  char value[16];
  int length = sizeof value;
  ASSERT_TRUE(task->GetHeaderA("errno", value, &length));
  EXPECT_STREQ(value, "7");
  length = sizeof value;
  EXPECT_FALSE(task->GetHeaderA("X-First", value, &length)) << "a header of the redirect itself";
  task->Release();

  const std::vector<std::string> heads = peer.Heads();
  ASSERT_EQ(heads.size(), 2u);
  for (const std::string& head : heads) {
    EXPECT_NE(head.find("\r\nX-Twice: second\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("first\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Empty:\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Long: " + std::string(600, 'v') + "\r\n"), std::string::npos);
  }
  EXPECT_EQ(heads[1].rfind("GET /second ", 0), 0u) << heads[1];
  HttpUninit(library);
}

TEST(NetulScriptedPeerTest, EachAttemptSendsTheRequestsOwnHeaderLines) {
  // Two requests on one library, each with a first attempt the peer refuses: every attempt
  // carries its own request's lines (the last value set for a name, an empty one as "Name:"),
  // no "Expect" before a body, and nothing of the other request.
  int answered = 0;
  ScriptedPeer peer([&](const std::string&) {
    return std::string(++answered % 2 == 1 ? "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n"
                                           : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ASSERT_NE(peer.Port(), 0);
  IHttpLibrary* library = HttpInit();
  struct Case {
    const char* path;
    std::vector<std::pair<const char*, const char*>> set;
    std::vector<std::string> lines, absent;
  } cases[] = {
      {"/one",
       {{"Cookie", "a=1"}, {"X-Empty", ""}, {"cookie", "a=2; b=3"}, {"X-Long", "0123456789abcdef0123456789"}},
       {"\r\nCookie: a=2; b=3\r\n", "\r\nX-Empty:\r\n", "\r\nX-Long: 0123456789abcdef0123456789\r\n"},
       {"a=1", "Expect", "X-Other"}},
      {"/two", {{"X-Other", "z"}}, {"\r\nX-Other: z\r\n"}, {"Cookie", "X-Empty", "X-Long", "Expect"}},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Recorder recorder;
    IHttpTask* task = library->CreateTask();
    task->SetCallback(&recorder);
    task->SetOptionInt("retry", 1);
    task->SetOptionInt("retry_delay_next", 0);
    for (const auto& [name, value] : c.set) task->SetHeaderA(name, value);
    task->AddFormFieldA("name", "value");
    ASSERT_TRUE(task->StartA(1, peer.Url(c.path).c_str()));
    ASSERT_TRUE(recorder.WaitFinal());
    EXPECT_EQ(recorder.Last().httpStatus, 200);
    EXPECT_EQ(recorder.Last().attempts, 2);
    task->Release();
    const std::vector<std::string> heads = peer.Heads();
    ASSERT_EQ(heads.size(), seen + 2);
    for (size_t i = seen; i < heads.size(); ++i) {
      for (const std::string& line : c.lines) EXPECT_NE(heads[i].find(line), std::string::npos) << line << heads[i];
      for (const std::string& text : c.absent) EXPECT_EQ(heads[i].find(text), std::string::npos) << text << heads[i];
    }
    EXPECT_EQ(heads[seen], heads[seen + 1]);
    seen = heads.size();
  }
  HttpUninit(library);
}

TEST(NetulScriptedPeerTest, ARequestSendsOnlyItsOwnSettingsAfterOthersOnTheSameConnection) {
  // One connection carries requests of every kind in turn, each on the handle an earlier
  // one ended with: a request's head is the same as when it is the library's first, and
  // nothing of the requests before it (their method, body, header lines, encodings) shows.
  ScriptedPeer peer([](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"); });
  ASSERT_NE(peer.Port(), 0);
  enum class Kind { kGet, kForm, kMultipart };
  auto run = [&](IHttpLibrary* library, Kind kind) {
    Recorder recorder;
    IHttpTask* task = library->CreateTask();
    task->SetCallback(&recorder);
    task->SetOptionInt("retry", 0);
    switch (kind) {
      case Kind::kGet:
        task->SetOption("ungzip", "0");
        task->SetOptionInt("redirect_mode", 0);
        break;
      case Kind::kForm:
        task->SetHeaderA("X-Form", "1");
        task->AddFormFieldA("name", "value");
        break;
      case Kind::kMultipart:
        task->SetHeaderA("X-Part", "2");
        task->SetHeaderA("Cookie", "a=b");
        task->AddFileData("file", "12345", 5, "f.dat", "");
        break;
    }
    const char* path = kind == Kind::kGet ? "/get" : kind == Kind::kForm ? "/form" : "/part";
    EXPECT_TRUE(task->StartA(kind == Kind::kGet ? 0 : kind == Kind::kForm ? 1 : 2, peer.Url(path).c_str()));
    EXPECT_TRUE(recorder.WaitFinal());
    EXPECT_EQ(recorder.Last().httpStatus, 200);
    EXPECT_EQ(recorder.body, "ok");
    task->Release();
  };
  auto withoutBoundary = [](std::string head) {  // a multipart body's boundary is drawn anew each time
    const size_t at = head.find("boundary=");
    if (at != std::string::npos) head.erase(at, head.find("\r\n", at) - at);
    return head;
  };
  // Each kind as a fresh library's first request, then all of them after one another.
  const std::vector<Kind> order = {Kind::kMultipart, Kind::kGet, Kind::kForm, Kind::kGet, Kind::kMultipart,
                                   Kind::kForm, Kind::kMultipart, Kind::kGet};
  std::map<Kind, std::string> first;
  for (Kind kind : {Kind::kGet, Kind::kForm, Kind::kMultipart}) {
    IHttpLibrary* fresh = HttpInit();
    run(fresh, kind);
    HttpUninit(fresh);
    first[kind] = withoutBoundary(peer.Heads().back());
  }
  EXPECT_NE(first[Kind::kGet].find("GET /get "), std::string::npos) << first[Kind::kGet];
  EXPECT_EQ(first[Kind::kGet].find("Accept-Encoding"), std::string::npos) << first[Kind::kGet];
  IHttpLibrary* library = HttpInit();
  const size_t before = peer.Heads().size();
  for (Kind kind : order) run(library, kind);
  HttpUninit(library);
  const std::vector<std::string> heads = peer.Heads();
  ASSERT_EQ(heads.size(), before + order.size());
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(withoutBoundary(heads[before + i]), first[order[i]]) << "request " << i;
}

TEST(NetulModuleTest, LoadableModuleExportsTheEntryPoints) {
  void* module = dlopen(NETUL_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  for (const char* name :
       {"HttpInit", "HttpUninit", "HttpLibraryPump", "zlib_compress", "zlib_uncompress", "zlib_compressBound"}) {
    EXPECT_NE(dlsym(module, name), nullptr) << name;
  }
  auto init = reinterpret_cast<IHttpLibrary* (*)()>(dlsym(module, "HttpInit"));
  auto uninit = reinterpret_cast<void (*)(IHttpLibrary*)>(dlsym(module, "HttpUninit"));
  IHttpLibrary* library = init();
  ASSERT_NE(library, nullptr);
  IHttpTask* task = library->CreateTask();
  ASSERT_NE(task, nullptr);
  EXPECT_GT(task->GetTaskId(), 0);
  task->Release();
  // A task still held when the library goes: no events any more, and its release is still safe.
  IHttpLibrary* second = init();
  Recorder late;
  IHttpTask* held = second->CreateTask();
  held->SetCallback(&late);
  uninit(second);
  EXPECT_FALSE(held->StartA(0, "http://127.0.0.1:1/"));
  held->Release();
  EXPECT_EQ(late.Count(), 0u);
  uninit(library);
  dlclose(module);
}

TEST(NetulTlsTest, HttpsWithTheServersCertificate) {
  CloudServer server(cloudservice::testing::ServerOptions{.tls = true});
  ASSERT_TRUE(server.running());
  auto account = server.CreateAccount("600", "pw");
  IHttpLibrary* library = HttpInit();
  std::string url = server.baseUrl() + "/intf.php?" + ApiQuery("User.getConfigV4", "", server.signSecret());
  std::string cookie = "q=" + account.q + "; t=" + account.t + "; ";
  auto fetch = [&](Recorder* r) {
    IHttpTask* task = library->CreateTask();
    task->SetCallback(r);
    task->SetHeaderA("Cookie", cookie.c_str());
    task->SetOptionInt("retry", 0);
    EXPECT_TRUE(task->StartA(0, url.c_str()));
    EXPECT_TRUE(r->WaitFinal());
    task->Release();
  };
  Recorder unknown;
  fetch(&unknown);
  EXPECT_EQ(unknown.Last().state, 3) << "the certificate is not trusted yet";
  EXPECT_EQ(unknown.Last().httpStatus, 0);
  ASSERT_TRUE(library->SetStringOption("ca_file", server.certificatePath().c_str()));
  Recorder trusted;
  fetch(&trusted);
  EXPECT_EQ(trusted.Last().state, 2);
  EXPECT_EQ(XmlAttr(trusted.body, "api", "http"), server.hostPort());
  HttpUninit(library);
}

}  // namespace
