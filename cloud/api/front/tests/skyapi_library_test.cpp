// skyapi as the client meets it: loaded through the verified loader, its two exports, and
// the interface object signing in against the cloud service stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/imgcodecs.hpp>
#pragma GCC diagnostic pop

#include "api_client.h"
#include "../../../../platform/win/tests/child_process.h"
#include "cloud_server_fixture.h"
#include "front/callback.h"
#include "front/view.h"
#include "front/zeroze.h"
#include "front_support.h"
#include "gif_writer.h"
#include "public/public_dll.h"
#include "win/folders.h"
#include "win/module.h"
#include "win/testing/net_interfaces.h"
#include "win/text.h"

using namespace skyapi;
namespace cs = cloudservice::testing;

namespace {

using InitFn = ZEroze* (*)(const wchar_t*);
using UninitFn = int (*)(ZEroze*);

struct Library {
  HMODULE module = nullptr;
  InitFn init = nullptr;
  UninitFn uninit = nullptr;
  bool Load() {
    const std::wstring path = win::ProgramDir() + L"/../skyapi.so";
    if (!pub::IsModuleTrusted(path.c_str())) return false;  // the verified loader would end the process
    module = pub::LoadVerifiedLibrary(path.c_str());
    if (!module) return false;
    init = reinterpret_cast<InitFn>(GetProcAddress(module, "CloudApiInit"));
    uninit = reinterpret_cast<UninitFn>(GetProcAddress(module, "CloudApiUninit"));
    return init && uninit;
  }
};

// What the client hears through its callback.
class Client {
 public:
  static void Callback(void* context, uint32_t code, uint32_t size, const void* data) {
    auto* self = static_cast<Client*>(context);
    std::lock_guard<std::mutex> hold(self->lock_);
    if (code == CLOUDMSG_STATUS && size == SyncStatusRecord::kSize) {
      std::memcpy(self->status_.bytes, data, size);
      self->displays_.push_back(self->status_.U32(SyncStatusRecord::kDisplayStatus));
      self->statuses_.push_back(self->status_);
    }
    if ((code == CLOUDMSG_VIEW_UPDATE || code == CLOUDMSG_VIEW_DELETE) && size == sizeof(ViewItemRecord)) {
      const auto* view = static_cast<const ViewItemRecord*>(data);
      self->views_.push_back({view->viewPath, view->matchedWords,
                              std::vector<FileItemRecord>(view->items, view->items + view->count)});
      self->api->FreeBuffer(view->items);
    }
    if (code == CLOUDMSG_THUMB_READY && size == sizeof(ThumbReadyRecord)) {
      const auto* ready = static_cast<const ThumbReadyRecord*>(data);
      for (uint32_t i = 0; i < ready->count && i < std::size(ready->entries); ++i)
        self->thumbs_.emplace_back(ready->entries[i].localPath, ready->entries[i].thumbPath);
    }
    if (code == CLOUDMSG_TASK_INFO) ++self->taskInfos_;
    if (code == 403) self->lastDiskCheckSize_ = size;
    if (code == 2000 || code == 2001) {
      const auto* bytes = static_cast<const unsigned char*>(data);
      self->fileOps_.push_back({code, std::vector<unsigned char>(bytes, bytes + size)});
    }
    self->codes_.push_back(code);
    ++self->callbacks_;
    self->changed_.notify_all();
  }
  struct View {
    std::wstring path, words;
    std::vector<FileItemRecord> items;
  };
  // Waits for a view message that holds a record matching the test.
  bool WaitView(const std::function<bool(const View&, const FileItemRecord&)>& test,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] {
      for (const View& v : views_)
        for (const FileItemRecord& r : v.items)
          if (test(v, r)) return true;
      return false;
    });
  }
  // Checks the test at once and again after each callback the library makes (the test may
  // call the library, so it runs outside the lock), until it holds or the time is up.
  bool Until(const std::function<bool()>& test, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      size_t seen = 0;
      {
        std::lock_guard<std::mutex> hold(lock_);
        seen = callbacks_;
      }
      if (test()) return true;
      std::unique_lock<std::mutex> hold(lock_);
      // The engine reports at least once a second while it works; the bound keeps a
      // condition that turns true without a callback from waiting for the next one.
      changed_.wait_for(hold, std::chrono::seconds(1), [&] { return callbacks_ != seen; });
      if (std::chrono::steady_clock::now() >= end) return test();
    }
  }
  size_t StatusCount() {
    std::lock_guard<std::mutex> hold(lock_);
    return statuses_.size();
  }
  size_t TaskInfos() {
    std::lock_guard<std::mutex> hold(lock_);
    return taskInfos_;
  }
  ZEroze* api = nullptr;
  bool WaitDisplay(uint32_t display, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] {
      for (uint32_t d : displays_)
        if (d == display) return true;
      return false;
    });
  }
  // Waits until a status record shows the account's total space.
  bool WaitSpace(std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] { return status_.U64(SyncStatusRecord::kTotalSpace) != 0; });
  }
  SyncStatusRecord Status() {
    std::lock_guard<std::mutex> hold(lock_);
    return status_;
  }
  // Waits for a status record (counted from the `from`-th) that passes the test; its number.
  size_t WaitStatus(const std::function<bool(const SyncStatusRecord&)>& test, size_t from = 0,
                    std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(lock_);
    size_t found = 0;
    changed_.wait_for(hold, limit, [&] {
      for (size_t i = from; i < statuses_.size(); ++i)
        if (test(statuses_[i])) return (found = i + 1) != 0;
      return false;
    });
    return found;
  }
  uint32_t LastDiskCheckSize() {
    std::lock_guard<std::mutex> hold(lock_);
    return lastDiskCheckSize_;
  }
  std::vector<uint32_t> Codes() {
    std::lock_guard<std::mutex> hold(lock_);
    return codes_;
  }
  // Waits for the count-th callback of the code (counted from the start).
  bool WaitCode(uint32_t code, size_t count = 1, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [&] {
      return static_cast<size_t>(std::count(codes_.begin(), codes_.end(), code)) >= count;
    });
  }
  // Waits for the thumbnail reported for the file; its cache path ("" when none came).
  std::wstring WaitThumb(const std::wstring& localPath, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> hold(lock_);
    std::wstring found;
    changed_.wait_for(hold, limit, [&] {
      for (const auto& [path, thumb] : thumbs_)
        if (path == localPath && !thumb.empty()) return !(found = thumb).empty();
      return false;
    });
    return found;
  }
  // The move (2000) and copy (2001) records.
  std::vector<std::pair<uint32_t, std::vector<unsigned char>>> FileOps() {
    std::lock_guard<std::mutex> hold(lock_);
    return fileOps_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<uint32_t> displays_;
  std::vector<SyncStatusRecord> statuses_;
  std::vector<uint32_t> codes_;
  std::vector<View> views_;
  std::vector<std::pair<uint32_t, std::vector<unsigned char>>> fileOps_;
  std::vector<std::pair<std::wstring, std::wstring>> thumbs_;  // local path, thumbnail
  size_t taskInfos_ = 0;
  size_t callbacks_ = 0;
  uint32_t lastDiskCheckSize_ = 0;
  SyncStatusRecord status_;
};

// The fields of a move or copy record (callbacks 2000 and 2001).
struct FileOpRecordView {
  explicit FileOpRecordView(const std::vector<unsigned char>& bytes) : bytes(bytes) {}
  uint32_t U32(size_t at) const {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
  }
  std::wstring Text(size_t at) const {
    std::wstring text;
    for (size_t i = at; i + 1 < bytes.size(); i += 2) {
      const wchar_t c = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
      if (c == 0) break;
      text += c;
    }
    return text;
  }
  const std::vector<unsigned char>& bytes;
};

// A UTF-16LE text file (the engine log).
std::wstring ReadUtf16(const std::wstring& path) {
  std::ifstream in(win::WideToUtf8(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::wstring text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return text;
}

// Waits (bounded) until the test holds, looking again at each callback of the client.
bool Eventually(Client& client, const std::function<bool()>& test) { return client.Until(test); }

// The item turns synced in a version the service gave it.
bool Synced(Client& client, const std::wstring& path) {
  return Eventually(client, [&] {
    FileItemRecord row{};
    return client.api->GetFileInfo(path.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemSynced) &&
           row.version > 0;
  });
}

// A present file or folder of the account on the service.
struct CloudItem {
  int64_t size = 0;
  std::string hash;  // the content hash of a file
  int64_t nid = 0;   // the node: a rename keeps it, a new upload makes another
};

// The account's present nodes on the service, as "/a/b" paths, read from the stand-in's
// own database.
std::map<std::string, CloudItem> CloudTree(const cs::CloudServer& server) {
  std::map<std::string, CloudItem> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((server.dataDir() + "/data/meta.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return out;
  }
  sqlite3_busy_timeout(db, 5000);
  struct Row {
    int64_t pid;
    std::string name;
    CloudItem item;
  };
  std::map<int64_t, Row> rows;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT nid, pid, name, size, fhash FROM nodes WHERE status=0", -1, &s, nullptr);
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    const auto* hash = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
    rows[sqlite3_column_int64(s, 0)] = {sqlite3_column_int64(s, 1), name ? name : "",
                                        {sqlite3_column_int64(s, 3), hash ? hash : "", sqlite3_column_int64(s, 0)}};
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  for (const auto& [nid, row] : rows) {
    std::string path;
    int64_t at = nid;
    for (int depth = 0; at != 0 && depth < 64; ++depth) {
      auto it = rows.find(at);
      if (it == rows.end()) break;
      path = "/" + it->second.name + path;
      at = it->second.pid;
    }
    if (!path.empty()) out[path] = row.item;
  }
  return out;
}

bool CloudHas(Client& client, const cs::CloudServer& server, const std::string& path, int64_t size = -1) {
  return Eventually(client, [&] {
    const auto tree = CloudTree(server);
    auto it = tree.find(path);
    return it != tree.end() && (size < 0 || it->second.size == size);
  });
}

bool CloudLacks(Client& client, const cs::CloudServer& server, const std::string& path) {
  return Eventually(client, [&] { return CloudTree(server).count(path) == 0; });
}

// The user's stop of the sync, and the status record that shows it stopped.
bool StopAndWait(Client& client) {
  const size_t before = client.StatusCount();
  client.api->UserRequest(3);
  return client.WaitStatus([](const SyncStatusRecord& r) { return r.U32(SyncStatusRecord::kDisplayStatus) == 6; },
                           before) != 0;
}

// A "sync.ini" of the run's own naming the stand-in: runs at once must not sign in to each
// other's server.
void UseOwnSyncIni(const skyapi::testing::TempTree& tree, const cs::CloudServer& server) {
  const std::wstring ini = tree.Write("prog/sync.ini", "[server]\nlogin=" + server.hostPort() + "\n[log]\napi=1\n");
  setenv("SKYAPI_SYNC_INI", win::WideToUtf8(ini).c_str(), 1);
}

// The library loaded, its interface object made and signing in on the sync folder. A failed
// assertion that ends the test early still stops the library's threads before the client
// goes and the process exits (the leak check at exit deadlocked with an engine thread still
// running).
class Session {
 public:
  ~Session() { End(); }
  bool Start(const cs::AccountCookies& account, const std::wstring& root) {
    if (!lib.Load() || (api = lib.init(L"UI")) == nullptr) return false;
    client.api = api;
    api->SetCallback(&Client::Callback, &client);
    api->SetDevId(L"dev-1");
    api->SetUser(L"10001", 0, win::Utf8ToWide(account.LoginText()).c_str());
    api->SetDiskRoot(root.c_str(), L"/");
    api->Login();
    return true;
  }
  // CloudApiUninit's answer.
  int End() { return api ? lib.uninit(std::exchange(api, nullptr)) : 0; }

  Library lib;
  Client client;
  ZEroze* api = nullptr;
};

}  // namespace

TEST(SkyapiLibrary, LoadsThroughTheVerifiedLoaderAndServesItsSettings) {
  skyapi::testing::TempTree tree;
  Library lib;
  ASSERT_TRUE(lib.Load());
  EXPECT_EQ(lib.uninit(nullptr), 1);
  ZEroze* api = lib.init(L"UI");
  ASSERT_NE(api, nullptr);

  wchar_t dir[512] = {};
  EXPECT_EQ(api->GetUserDataDir(dir, 512), 1);
  EXPECT_EQ(std::wstring(dir), tree.Path("data") + L"/VexaCloudUI");
  wchar_t tiny[4] = {};
  api->GetUserDataDir(tiny, 4);
  EXPECT_EQ(std::wstring(tiny), std::wstring(dir).substr(0, 3));
  EXPECT_EQ(api->GetUserInt(L"x", 7), 0);  // no user yet
  EXPECT_NE(api->SetGlobalInt(L"explorer_bar", 3), 0);
  EXPECT_EQ(api->GetGlobalInt(L"explorer_bar", 0), 3);
  EXPECT_EQ(api->IsImageType(L"/a/B.JPG"), 1);
  EXPECT_EQ(api->IsImageType(L"/a/b.gif"), 0);
  EXPECT_EQ(api->IsThumbType(L"/a/b.gif"), 1);
  EXPECT_EQ(api->IsThumbType(L"/a/clip.3gpp"), 1);
  EXPECT_EQ(api->IsThumbType(L"/a/noext"), 0);
  EXPECT_EQ(api->PauseTask(nullptr), 0);
  EXPECT_EQ(api->ViewDirectory(nullptr, 0), 0);
  char key[8] = "unset", iv[8] = "unset";
  EXPECT_EQ(api->GetTransKey(key, 8, iv, 8), 0);
  EXPECT_STREQ(key, "unset");
  api->SetQidToken(L"10001", L"tok", L"0123456789abcdef", L"fedcba9876543210");
  EXPECT_EQ(api->GetTransKey(key, 8, iv, 8), 1);
  EXPECT_STREQ(key, "0123456");
  EXPECT_STREQ(iv, "fedcba9");
  EXPECT_EQ(lib.uninit(api), 1);
}

namespace {

// A client signed in on its sync folder against a stand-in of its own, the space known.
class SkyapiSyncFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    account = server.CreateAccount("10001", "pw");
    ASSERT_FALSE(account.q.empty() || account.t.empty()) << "the stand-in made no account";
    UseOwnSyncIni(tree, server);
    root = tree.Path("sync");
    folder = root + L"/资料";
    ASSERT_TRUE(session.Start(account, root));
    api = session.api;
    ASSERT_TRUE(client.WaitDisplay(1)) << "never signed in";
    ASSERT_TRUE(client.WaitSpace());
  }

  // The folder "资料" uploaded from outside the sync folder (a report of more than three
  // blocks and a note) while the root view is taken: its row there shows the transfer and
  // then its end.
  void UploadFolderFromOutside() {
    EXPECT_EQ(api->ViewDirectory(root.c_str(), 0), 1);
    const std::wstring report = tree.Write("outside/资料/测试报告.doc", big);
    const std::wstring notes = tree.Write("outside/资料/notes.txt", "some notes");
    EXPECT_EQ(api->UploadOutside((folder + L"/测试报告.doc").c_str(), report.c_str()), 1);
    EXPECT_EQ(api->UploadOutside((folder + L"/notes.txt").c_str(), notes.c_str()), 1);
    auto folderRow = [&](uint32_t state) {
      return [&, state](const Client::View& v, const FileItemRecord& r) {
        return v.path == root && std::wstring(r.localPath) == folder && r.state == state;
      };
    };
    EXPECT_TRUE(client.WaitView(folderRow(kItemUploading))) << "no progress row";
    ASSERT_TRUE(client.WaitView(folderRow(kItemNotDown))) << "no completion row";
  }

  // The count in the finished list of the task list once it holds both uploads, which is
  // when the engine has let go of their tasks (at its next step).
  int FinishedUploads() {
    int finishedCount = 0;
    EXPECT_TRUE(client.Until([&] {
      TaskListRecord finished{};
      EXPECT_EQ(api->GetTaskList(1, &finished), 1);
      finishedCount = finished.count;
      api->FreeBuffer(finished.items);
      return finishedCount >= 2;
    }));
    return finishedCount;
  }

  // The note of the uploaded folder, which lies only in the cloud, brought down.
  void DownloadTheNote() {
    EXPECT_EQ(api->DownloadFile(notesLocal().c_str(), L""), 1);
    EXPECT_TRUE(client.Until([&] { return tree.Read("sync/资料/notes.txt") == "some notes"; }));
  }

  std::wstring notesLocal() const { return folder + L"/notes.txt"; }

  // The item's row has this state, at last.
  bool EventuallyInState(const std::wstring& path, int state) {
    return Eventually(client, [&] {
      FileItemRecord row{};
      return api->GetFileInfo(path.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(state);
    });
  }

  const std::string big = std::string(3 * 524288 + 5, 'b');
  cs::CloudServer server;
  cs::AccountCookies account;
  skyapi::testing::TempTree tree;
  std::wstring root, folder;
  Session session;
  ZEroze* api = nullptr;
  Client& client = session.client;
};

}  // namespace

TEST_F(SkyapiSyncFolder, SignsInWithTheAccountsCredentialsAndViewsOnlyTheSyncFolder) {
  EXPECT_EQ(client.Status().U64(SyncStatusRecord::kTotalSpace), uint64_t(10) << 30);

  // The credentials record and the signed addresses carry the account.
  auto token = std::make_unique<CUserToken>();
  std::memset(token.get(), 0, sizeof *token);
  api->GetQTCookie(token.get());
  EXPECT_EQ(std::string(token->q), account.q);
  EXPECT_EQ(std::string(token->t), account.t);
  wchar_t host[256] = {};
  ASSERT_EQ(api->GetHost(0, host, 256), 1);
  EXPECT_EQ(std::wstring(host), win::Utf8ToWide(server.hostPort()));
  wchar_t url[2048] = {};
  api->GetSignedApiUrl(host, L"User.getInfo", url, 2048);
  EXPECT_EQ(std::wstring(url).find(L"http://" + std::wstring(host) + L"/intf.php?method=User.getInfo"), 0u);
  EXPECT_NE(std::wstring(url).find(L"&sign="), std::wstring::npos);

  // The root view is taken; a folder outside the sync folder is refused.
  EXPECT_EQ(api->ViewDirectory(root.c_str(), 0), 1);
  EXPECT_EQ(api->ViewDirectory((root + L"2").c_str(), 0), 0);
  EXPECT_EQ(session.End(), 1);
}

// The client ends one session and starts another in the same process, as a sign-out and a
// sign-in with another data folder do: it unloads the library and loads it again. The new
// interface object knows nothing of the first account's sign-in, the second session's task
// list holds none of the first's transfers, and its log is written in its own data folder,
// not in the first one's.
TEST(SkyapiLibrary, ASecondSessionInTheProcessHasItsOwnFinishedListAndLog) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  auto finishedCount = [](ZEroze* api) {
    TaskListRecord finished{};
    EXPECT_EQ(api->GetTaskList(1, &finished), 1);
    api->FreeBuffer(finished.items);
    return finished.count;
  };

  skyapi::testing::TempTree first;
  UseOwnSyncIni(first, server);
  const std::wstring firstLog = first.Path("data") + L"/VexaCloudUI/sync.log";
  {
    Session session;
    ASSERT_TRUE(session.Start(account, first.Path("sync")));
    ASSERT_TRUE(session.client.WaitDisplay(1)) << "the first session never signed in";
    ASSERT_TRUE(Synced(session.client, first.Write("sync/one.txt", "the first session's file")));
    ASSERT_TRUE(session.client.Until([&] { return finishedCount(session.api) >= 1; }));
    EXPECT_EQ(session.End(), 1);
    FreeLibrary(session.lib.module);
  }
  const size_t firstLogSize = ReadUtf16(firstLog).size();
  ASSERT_GT(firstLogSize, 0u) << "the first session wrote no log";

  skyapi::testing::TempTree second;  // the data folder of the second session
  UseOwnSyncIni(second, server);
  {
    // Before its sign-in the new interface object knows no account's token or key.
    Library lib;
    ASSERT_TRUE(lib.Load());
    ZEroze* api = lib.init(L"UI");
    ASSERT_NE(api, nullptr);
    char key[8] = "unset", iv[8] = "unset";
    EXPECT_EQ(api->GetTransKey(key, 8, iv, 8), 0) << "the first session's transport key: " << key;
    auto token = std::make_unique<CUserToken>();
    std::memset(token.get(), 0, sizeof *token);
    api->GetQTCookie(token.get());
    EXPECT_STREQ(token->q, "") << "the first session's cookie";
    EXPECT_STREQ(token->t, "") << "the first session's cookie";
    EXPECT_STREQ(token->token, "") << "the first session's token";
    EXPECT_EQ(api->GetUserInt(L"x", 7), 0) << "the first session's user";
    EXPECT_EQ(lib.uninit(api), 1);
  }
  Session session;
  ASSERT_TRUE(session.Start(account, second.Path("sync")));
  ASSERT_TRUE(session.client.WaitDisplay(1)) << "the second session never signed in";
  ASSERT_TRUE(session.client.WaitCode(404)) << "the second session's first run never ended";
  EXPECT_EQ(finishedCount(session.api), 0) << "the first session's upload is listed as this one's";
  EXPECT_NE(ReadUtf16(second.Path("data") + L"/VexaCloudUI/sync.log").find(L"thumb dir is ["), std::wstring::npos)
      << "the second session's sign-in is not in its own log";
  EXPECT_EQ(ReadUtf16(firstLog).size(), firstLogSize) << "the second session wrote into the first one's log";
  EXPECT_EQ(session.End(), 1);
}

namespace {

// The desktop names a proxy, and the machine's only link is a dial-up one.
struct DialUpWithProxy {
  DialUpWithProxy() {
    setenv("http_proxy", "http://127.0.0.1:9", 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
  }
  ~DialUpWithProxy() {
    unsetenv("http_proxy");
    unsetenv("no_proxy");
  }
  win::testing::FakeNetInterfaces interfaces{win::testing::FakeNetInterfaces::kLoopback,
                                             win::testing::FakeNetInterfaces::kPpp};
};

class SkyapiOnDialUp : public SkyapiSyncFolder {
 protected:
  void TearDown() override { session.End(); }
  DialUpWithProxy machine;  // made before SetUp signs in
};

}  // namespace

TEST_F(SkyapiOnDialUp, TheLibraryNamesTheDialUpConnectionAndTestsNoProxy) {
  const std::wstring logFile = tree.Path("data") + L"/VexaCloudUI/sync.log";
  ASSERT_TRUE(Eventually(client, [&] { return ReadUtf16(logFile).find(L"Dns Cross:") != std::wstring::npos; }));
  const std::wstring log = ReadUtf16(logFile);
  EXPECT_NE(log.find(L"上网方式：拨号上网"), std::wstring::npos) << win::WideToUtf8(log);
  EXPECT_EQ(log.find(L"上网方式：局域网"), std::wstring::npos);
  EXPECT_EQ(log.find(L"[req] DirectTest"), std::wstring::npos);
}

TEST_F(SkyapiSyncFolder, AGifInTheSyncFolderGetsAThumbnailOfItsFirstFrameMadeHere) {
  using skyapi::testing::Filled;
  // 256 x 128: the first frame red on the left half and transparent on the right, the
  // second all blue.
  skyapi::testing::GifFrame first = Filled(0, 0, 256, 128, 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 128; x < 256; ++x) first.indices[y * 256 + x] = 2;
  first.transparent = 2;
  const std::string gif = skyapi::testing::MakeGif(256, 128, {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}},
                                                   {first, Filled(0, 0, 256, 128, 1)});
  const std::wstring picture = tree.Write("sync/anim.gif", gif);
  ASSERT_TRUE(Synced(client, picture));
  EXPECT_EQ(api->PullThumbs(picture.c_str()), 1);
  const std::wstring thumb = client.WaitThumb(picture);
  ASSERT_FALSE(thumb.empty()) << "no thumbnail reported";
  // Made here: the service was never asked for one.
  const std::wstring log = ReadUtf16(tree.Path("data") + L"/VexaCloudUI/sync.log");
  EXPECT_NE(log.find(L"[thumb] LocalCreate ok: "), std::wstring::npos);
  EXPECT_EQ(log.find(L"[thumb] down"), std::wstring::npos);
  const cv::Mat jpeg = cv::imread(win::WideToUtf8(thumb), cv::IMREAD_COLOR);
  ASSERT_EQ(std::make_pair(jpeg.cols, jpeg.rows), std::make_pair(128, 64));  // the "UI" client's 128_128
  const cv::Vec3b left = jpeg.at<cv::Vec3b>(32, 30), right = jpeg.at<cv::Vec3b>(32, 100);
  EXPECT_TRUE(left[2] > 215 && left[1] < 40 && left[0] < 40) << "not the first frame's red";
  EXPECT_TRUE(right[0] > 215 && right[1] > 215 && right[2] > 215) << "not white where it is transparent";
}

TEST_F(SkyapiSyncFolder, UploadsFromOutsideDownloadsOnRequestAndSyncsWhatIsSavedInIt) {
  ASSERT_NO_FATAL_FAILURE(UploadFolderFromOutside());
  FileItemRecord info;
  ASSERT_EQ(api->GetFileInfo((folder + L"/测试报告.doc").c_str(), &info), 1);
  EXPECT_EQ(info.state, static_cast<uint32_t>(kItemNotDown));
  EXPECT_EQ(info.size, static_cast<int64_t>(big.size()));

  // The finished list of the task list holds both uploads.
  EXPECT_EQ(FinishedUploads(), 2);

  // Both files are listed below the folder, now as items of the cloud.
  uint32_t count = 0;
  FileItemRecord* below = api->GetPathInfo(folder.c_str(), 0, &count);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(count, 2u);
  api->FreeBuffer(below);
  // A file that lies only in the cloud comes down when the client asks for it.
  DownloadTheNote();
  // A file saved in a new folder of the sync folder reaches the service: the folder is made
  // there and the file stored in a version the service gave it; both rows turn synced.
  const std::wstring saved = tree.Write("sync/新文件夹/saved.txt", "saved here");
  EXPECT_TRUE(Synced(client, saved)) << "the saved file never reached the service";
  EXPECT_TRUE(Synced(client, root + L"/新文件夹")) << "the new folder never reached the service";
  // Local file operations stay inside the sync folder.
  EXPECT_EQ(api->RemoveItem(L"/../outside", 0), 2);

  // Each run that ends with nothing pending sends 403, then 404 once.
  ASSERT_TRUE(client.WaitCode(404)) << "no run ended";
  const std::vector<uint32_t> codes = client.Codes();
  const auto idle = std::find(codes.begin(), codes.end(), 404u);
  EXPECT_NE(std::find(codes.begin(), idle, 403u), idle) << "403 did not come before 404";
  EXPECT_EQ(client.LastDiskCheckSize(), 1044u);
  EXPECT_EQ(session.End(), 1);
}

TEST_F(SkyapiSyncFolder, EditsRenamesMovesCopiesAndDeletesReachTheService) {
  const std::wstring saved = tree.Write("sync/新文件夹/saved.txt", "saved here");
  ASSERT_TRUE(Synced(client, saved)) << "the saved file never reached the service";
  // An edit of a synced file reaches the service.
  ASSERT_TRUE(CloudHas(client, server, "/新文件夹/saved.txt", 10));
  tree.Write("sync/新文件夹/saved.txt", "saved here, and edited");
  EXPECT_TRUE(CloudHas(client, server, "/新文件夹/saved.txt", 22)) << "the edit never reached the service";

  // A rename through the interface renames on the service.
  const std::wstring renamed = root + L"/新文件夹/renamed.txt";
  ASSERT_EQ(api->RenameFile(saved.c_str(), renamed.c_str()), 0);
  EXPECT_TRUE(CloudHas(client, server, "/新文件夹/renamed.txt", 22));
  EXPECT_TRUE(CloudLacks(client, server, "/新文件夹/saved.txt"));
  EXPECT_TRUE(Synced(client, renamed));

  // A move into another folder: the client hears callback 2000 with both local paths.
  const std::wstring archive = root + L"/archive";
  std::filesystem::create_directories(win::WideToUtf8(archive));
  ASSERT_TRUE(Synced(client, archive)) << "the new folder never reached the service";
  ASSERT_EQ(api->MoveItem(renamed.c_str(), archive.c_str()), 0);
  EXPECT_TRUE(CloudHas(client, server, "/archive/renamed.txt", 22));
  EXPECT_TRUE(CloudLacks(client, server, "/新文件夹/renamed.txt"));
  ASSERT_TRUE(client.WaitCode(2000));
  {
    const auto ops = client.FileOps();
    ASSERT_EQ(ops.size(), 1u);
    ASSERT_EQ(ops[0].second.size(), 7176u);
    FileOpRecordView move(ops[0].second);
    EXPECT_EQ(move.U32(0), 0u);
    EXPECT_EQ(move.Text(1032), renamed);
    EXPECT_EQ(move.Text(3592), archive + L"/renamed.txt");
  }

  // A copy made on the service: callback 2001, and the copy shows as not downloaded.
  const std::wstring copied = root + L"/新文件夹/copy.txt";
  ASSERT_EQ(api->CopyItem((archive + L"/renamed.txt").c_str(), copied.c_str()), 0);
  ASSERT_TRUE(client.WaitCode(2001));
  EXPECT_TRUE(CloudHas(client, server, "/新文件夹/copy.txt", 22));
  {
    const auto ops = client.FileOps();
    ASSERT_EQ(ops.size(), 2u);
    FileOpRecordView copy(ops[1].second);
    EXPECT_EQ(ops[1].first, 2001u);
    EXPECT_EQ(copy.U32(0), 0u);
    EXPECT_EQ(copy.Text(1032), archive + L"/renamed.txt");
    EXPECT_EQ(copy.Text(3592), copied);
  }
  EXPECT_TRUE(EventuallyInState(copied, kItemNotDown));
  // A copy the service refuses (the name is taken) still reaches the client, with the error.
  ASSERT_EQ(api->CopyItem((archive + L"/renamed.txt").c_str(), copied.c_str()), 0);
  ASSERT_TRUE(Eventually(client, [&] { return client.FileOps().size() == 3u; }));
  EXPECT_EQ(FileOpRecordView(client.FileOps()[2].second).U32(4), 3005u);

  // A file deleted through the interface leaves the service.
  ASSERT_EQ(api->RemoveItem((archive + L"/renamed.txt").c_str(), 0), 0);
  EXPECT_TRUE(CloudLacks(client, server, "/archive/renamed.txt"));
  // A synced file deleted on the disk stays in the cloud and shows as not downloaded.
  const std::wstring kept = tree.Write("sync/archive/kept.txt", "keep me");
  ASSERT_TRUE(Synced(client, kept));
  std::filesystem::remove(win::WideToUtf8(kept));
  EXPECT_TRUE(EventuallyInState(kept, kItemNotDown));
  EXPECT_TRUE(CloudHas(client, server, "/archive/kept.txt", 7));
  EXPECT_EQ(session.End(), 1);
}

TEST_F(SkyapiSyncFolder, ACloudFolderCopiedOutComesDownWholeAndLeavesTheMirrorAsItWas) {
  ASSERT_NO_FATAL_FAILURE(UploadFolderFromOutside());
  ASSERT_EQ(FinishedUploads(), 2);
  DownloadTheNote();
  // A cloud folder copied out to a folder outside the sync folder: every file comes down.
  const std::wstring out = tree.Path("out");
  std::filesystem::create_directories(win::WideToUtf8(out));
  EXPECT_EQ(api->DownloadFile(folder.c_str(), out.c_str()), 1);
  EXPECT_TRUE(Eventually(client, [&] { return tree.Read("out/资料/测试报告.doc") == big && tree.Read("out/资料/notes.txt") == "some notes"; }))
      << "the folder was not copied out";
  // The copy out leaves the mirror as it was: the file only in the cloud shows as not
  // downloaded again (not as downloading for ever), the synced one stays synced.
  EXPECT_TRUE(EventuallyInState(folder + L"/测试报告.doc", kItemNotDown))
      << "the copied-out file stays marked as downloading";
  FileItemRecord row{};
  ASSERT_EQ(api->GetFileInfo(notesLocal().c_str(), &row), 1);
  EXPECT_EQ(row.state, static_cast<uint32_t>(kItemSynced));
  EXPECT_EQ(session.End(), 1);
}

TEST_F(SkyapiSyncFolder, ADownloadCancelledWhileItsBlockIsOnTheWayLeavesNothingInTheSyncFolder) {
  ASSERT_NO_FATAL_FAILURE(UploadFolderFromOutside());
  ASSERT_EQ(FinishedUploads(), 2);
  // A download cancelled while its block is on the way: the file shows as not downloaded
  // again and nothing of it stays in the sync folder. Every block is held back until the
  // end, so that none comes in time even for a download the engine made anew on the way.
  const std::wstring cancelled = folder + L"/测试报告.doc";
  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = 100000, .delayMs = 3000}));
  EXPECT_EQ(api->DownloadFile(cancelled.c_str(), L""), 1);
  EXPECT_TRUE(EventuallyInState(cancelled, kItemDownloading)) << "the download never started";
  api->CancelDownload(cancelled.c_str(), 0);
  EXPECT_TRUE(EventuallyInState(cancelled, kItemNotDown)) << "the cancelled download did not return to not downloaded";
  // The cancelled task is gone with its request: once the engine is idle again nothing of
  // the late block can reach the disk.
  const size_t atCancel = client.StatusCount();
  EXPECT_NE(client.WaitStatus([](const SyncStatusRecord& r) { return r.U32(SyncStatusRecord::kDisplayStatus) == 5; },
                              atCancel),
            0u);
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(cancelled)));
  server.ClearFaults();
  EXPECT_EQ(session.End(), 1);
}

TEST_F(SkyapiSyncFolder, OfflineEditsOtherClientsChangesAndConflictsAreSettledAtTheStart) {
  const std::wstring archive = root + L"/archive";
  // The contents the second client stores below are ones the service holds already.
  ASSERT_TRUE(Synced(client, tree.Write("sync/known/notes.txt", "some notes")));
  ASSERT_TRUE(Synced(client, tree.Write("sync/known/saved.txt", "saved here")));
  // An edit made while the engine was stopped is found by the offline compare at the start.
  const std::wstring offline = tree.Write("sync/archive/offline.txt", "before");
  ASSERT_TRUE(Synced(client, offline));
  ASSERT_TRUE(StopAndWait(client)) << "never stopped";
  tree.Write("sync/archive/offline.txt", "after the stop, longer");
  api->UserRequest(2);  // start
  EXPECT_TRUE(CloudHas(client, server, "/archive/offline.txt", 22)) << "the offline edit never reached the service";
  const std::string log = win::WideToUtf8(ReadUtf16(tree.Path("data") + L"/VexaCloudUI/sync.log"));
  EXPECT_NE(log.find("[CompareOffline] modify filesize: \\archive\\offline.txt"), std::string::npos);
  ASSERT_TRUE(Synced(client, offline));

  // A second client stores other content under the same name: the unchanged local copy is
  // replaced by the cloud's.
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  ASSERT_TRUE(other.StoreKnownContent("/archive/offline.txt", "some notes"));
  EXPECT_TRUE(Eventually(client, [&] { return tree.Read("sync/archive/offline.txt") == "some notes"; }))
      << "the second client's change never came down";
  ASSERT_TRUE(Synced(client, offline));

  // Changed on both sides while the engine was stopped: the local version is kept aside under
  // a conflict backup name, the cloud's takes the path (in the cloud, not downloaded), and
  // both end in the cloud.
  ASSERT_TRUE(StopAndWait(client)) << "never stopped";
  tree.Write("sync/archive/offline.txt", "the local edit of both");
  ASSERT_TRUE(other.StoreKnownContent("/archive/offline.txt", "saved here"));
  api->UserRequest(2);
  EXPECT_TRUE(Eventually(client, [&] {
    FileItemRecord row{};
    return api->GetFileInfo(offline.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemNotDown) &&
           row.size == 10;
  })) << "the cloud's version does not hold the path";
  bool backupOnDisk = false;
  for (const auto& entry : std::filesystem::directory_iterator(win::WideToUtf8(archive)))
    if (entry.path().filename().string().starts_with("offline(冲突时的文件备份"))
      backupOnDisk = tree.Read("sync/archive/" + entry.path().filename().string()) == "the local edit of both";
  EXPECT_TRUE(backupOnDisk) << "no conflict backup with the local edit";
  EXPECT_TRUE(Eventually(client, [&] {
    for (const auto& [path, item] : CloudTree(server))
      if (path.starts_with("/archive/offline(冲突时的文件备份") && item.size == 22) return true;
    return false;
  })) << "the local version never reached the cloud under its backup name";
  EXPECT_TRUE(CloudHas(client, server, "/archive/offline.txt", 10));
  EXPECT_EQ(session.End(), 1);
}

namespace {

// What the restarted client's child process tells its parent, one byte per event, through
// a pipe whose write end it inherits.
constexpr char kReportIdle = 'I';       // a status record shows the sync idle and in step
constexpr char kReportUploading = 'U';  // a status record shows bytes of an upload sent
constexpr char kReportSynced = 'S';     // a row turned synced
constexpr char kReportError = 'E';      // a status record shows an error

// A pipe between the test and its child process, which inherits both ends.
class ChildPipe {
 public:
  ChildPipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read_ = fds[0];
      write_ = fds[1];
    }
  }
  ChildPipe(const ChildPipe&) = delete;
  ChildPipe& operator=(const ChildPipe&) = delete;
  ~ChildPipe() {
    if (read_ >= 0) close(read_);
    if (write_ >= 0) close(write_);
  }
  int ReadEnd() const { return read_; }
  int WriteEnd() const { return write_; }

 protected:
  int read_ = -1;
  int write_ = -1;
};

// The parent's end of the report pipe.
class ChildReports : public ChildPipe {
 public:
  // Reads reports until `done` holds for one of them (true) or the time is up (false).
  bool Until(const std::function<bool(char)>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{read_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char byte = 0;
      if (read(read_, &byte, 1) != 1) return false;
      if (done(byte)) return true;
    }
  }
  // Waits until the test holds: it is checked once the reports that came meanwhile are read,
  // and again at each report of the kind. A condition that turns true comes with such a
  // report (the sync goes idle after its last change), so none is missed.
  bool Settles(char kind, const std::function<bool()>& test, std::chrono::seconds limit) {
    for (char byte = 0; ReadyByte(byte);) {
    }
    if (test()) return true;
    return Until([&](char c) { return c == kind && test(); }, limit);
  }

 private:
  bool ReadyByte(char& byte) {
    pollfd p{read_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && read(read_, &byte, 1) == 1;
  }
};

// Waits until the test holds while two children run: it is checked once, and again at each
// report of the kind from either of them (what makes it true is the last change of one).
bool BothSettle(ChildReports& one, ChildReports& other, char kind, const std::function<bool()>& test,
                std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (bool first = true;; first = false) {
    if (first && test()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p[2] = {{one.ReadEnd(), POLLIN, 0}, {other.ReadEnd(), POLLIN, 0}};
    if (poll(p, 2, static_cast<int>(left.count())) <= 0) continue;
    bool seen = false;
    for (const pollfd& q : p) {
      char byte = 0;
      if ((q.revents & POLLIN) && read(q.fd, &byte, 1) == 1 && byte == kind) seen = true;
    }
    if (seen && test()) return true;
  }
}

// The parent's end of a pipe of command lines to a child.
class ChildCommands : public ChildPipe {
 public:
  bool Send(const std::string& line) {
    const std::string text = line + "\n";
    return write(write_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
};

// The files of the sync folder under `root` with their content hashes, as cloud paths.
std::map<std::string, std::string> LocalFiles(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (relative.starts_with(".Vexa") || !entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out["/" + relative] = cs::ContentHash(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return out;
}

// The files present on the service with their content hashes.
std::map<std::string, std::string> CloudFiles(const cs::CloudServer& server) {
  std::map<std::string, std::string> out;
  for (const auto& [path, item] : CloudTree(server))
    if (!item.hash.empty()) out[path] = item.hash;
  return out;
}

std::string Filled(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

}  // namespace

// The client killed with SIGKILL in the middle of an upload and in the middle of a sync
// run, with changes made while it is down: each start takes the work up again, and in the
// end every file of the sync folder is on the service, byte for byte.
TEST(SkyapiLibrary, TakesTheSyncUpAgainAfterTheProcessIsKilled) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  ASSERT_FALSE(account.q.empty());
  skyapi::testing::TempTree tree;
  UseOwnSyncIni(tree, server);
  const std::filesystem::path root = win::WideToUtf8(tree.Path("sync"));
  const std::string big = Filled(40 * 524288 + 17, 1);
  tree.Write("sync/big.bin", big);
  for (int i = 0; i < 5; ++i) tree.Write("sync/docs/note" + std::to_string(i) + ".txt", Filled(100 + i, 10 + i));

  ChildReports reports;
  ASSERT_GE(reports.WriteEnd(), 0);
  const std::string brief = std::to_string(reports.WriteEnd()) + "\n" + account.LoginText() + "\n" + root.string();
  pid_t child = 0;
  testchild::Guard guard{child};
  auto startClient = [&] { child = testchild::Start("SkyapiLibraryChild.SyncsUntilKilled", "SKYAPI_KILLED_CLIENT", brief); };
  auto killClient = [&] {
    kill(child, SIGKILL);
    return testchild::Wait(child);
  };
  auto everythingArrived = [&] { return CloudFiles(server) == LocalFiles(root); };

  // 1. Killed while the big file's blocks go up (each block answered late).
  ASSERT_TRUE(server.SetFault({.method = "Upload.block", .count = 100000, .delayMs = 2500}));
  startClient();
  ASSERT_TRUE(reports.Until([](char c) { return c == kReportUploading; })) << "the big upload never started";
  ASSERT_EQ(killClient(), 100 + SIGKILL);
  ASSERT_TRUE(server.ClearFaults());
  ASSERT_EQ(CloudFiles(server).count("/big.bin"), 0u) << "the upload was not interrupted";

  // While the client is down: new files, an edit and a new folder.
  for (int i = 0; i < 20; ++i) tree.Write("sync/offline/f" + std::to_string(i) + ".txt", Filled(50 + i, 100 + i));
  tree.Write("sync/docs/note0.txt", "edited while the client was down");

  // 2. Started again: everything so far arrives; then a run of many changes is killed
  // half-way (after a few of its files turned synced).
  startClient();
  ASSERT_TRUE(reports.Until([&](char c) { return c == kReportIdle && everythingArrived(); }))
      << "what the first run left and the offline changes never arrived";
  EXPECT_EQ(CloudFiles(server).at("/big.bin"), cs::ContentHash(big));
  for (int i = 0; i < 150; ++i) tree.Write("sync/many/m" + std::to_string(i) + ".txt", Filled(30 + i, 1000 + i));
  int synced = 0;
  ASSERT_TRUE(reports.Until([&](char c) { return c == kReportSynced && ++synced == 10; })) << "the run never began";
  ASSERT_EQ(killClient(), 100 + SIGKILL);
  EXPECT_NE(CloudFiles(server), LocalFiles(root)) << "the run was not interrupted";
  // (A file of the killed run stored on the service before its journal entry was written
  // would be a conflict when edited now, so the edit is of a file synced before the run.)
  tree.Write("sync/docs/note1.txt", "changed after the second kill");

  // 3. The last start finishes the run.
  startClient();
  EXPECT_TRUE(reports.Until([&](char c) { return c == kReportIdle && everythingArrived(); }))
      << "the interrupted run never finished";
  killClient();
}

// The child of the restart tests: the client signed in on the sync folder, reporting to its
// parent until it is killed. Its brief: the report pipe, the login text, the sync folder and,
// optionally, its own data folder, its device id and a pipe of commands from the parent.
TEST(SkyapiLibraryChild, SyncsUntilKilled) {
  const char* briefText = std::getenv("SKYAPI_KILLED_CLIENT");
  if (briefText == nullptr) GTEST_SKIP() << "runs only as the child of a restart test";
  std::istringstream brief(briefText);
  std::string fdText, loginText, rootText, dataHome, devId, commandFdText;
  std::getline(brief, fdText);
  std::getline(brief, loginText);
  std::getline(brief, rootText);
  std::getline(brief, dataHome);
  std::getline(brief, devId);
  std::getline(brief, commandFdText);
  if (!dataHome.empty()) setenv("SUITE_DATA_HOME", dataHome.c_str(), 1);
  static int reportFd = std::stoi(fdText);
  static std::mutex idleLock;
  static std::condition_variable idleChanged;
  static uint64_t idles = 0;
  static bool fetching = false;
  static bool fetchingFolders = false;
  // A parent that reads later must not hold up the engine's callbacks: a full pipe drops.
  fcntl(reportFd, F_SETFL, fcntl(reportFd, F_GETFL) | O_NONBLOCK);
  static ZEroze* api = nullptr;
  Library lib;
  ASSERT_TRUE(lib.Load());
  api = lib.init(L"UI");
  ASSERT_NE(api, nullptr);
  auto callback = [](void*, uint32_t code, uint32_t size, const void* data) {
    auto report = [](char c) { [[maybe_unused]] ssize_t n = write(reportFd, &c, 1); };
    if ((code == CLOUDMSG_STATUS || code == CLOUDMSG_TASK_INFO) && size == SyncStatusRecord::kSize) {
      SyncStatusRecord status;
      std::memcpy(status.bytes, data, size);
      const uint32_t display = status.U32(SyncStatusRecord::kDisplayStatus);
      if (display == 5) {
        report(kReportIdle);
        std::lock_guard<std::mutex> hold(idleLock);
        ++idles;
        idleChanged.notify_all();
      }
      if (status.U32(SyncStatusRecord::kErrorKind) != 0) report(kReportError);
      // The upload tracker has bytes of a running upload.
      if (display == 4 && status.U32(SyncStatusRecord::kUploadItems) > 0 && status.U32(SyncStatusRecord::kPercent) > 0)
        report(kReportUploading);
    }
    if ((code == CLOUDMSG_VIEW_UPDATE || code == CLOUDMSG_VIEW_DELETE) && size == sizeof(ViewItemRecord)) {
      const auto* view = static_cast<const ViewItemRecord*>(data);
      for (uint32_t i = 0; i < view->count; ++i) {
        const FileItemRecord& row = view->items[i];
        if (row.state == kItemSynced && !row.isFolder) report(kReportSynced);
      }
      api->FreeBuffer(view->items);
    }
  };
  api->SetCallback(callback, nullptr);
  api->SetDevId(devId.empty() ? L"dev-1" : win::Utf8ToWide(devId).c_str());
  api->SetUser(L"10001", 0, win::Utf8ToWide(loginText).c_str());
  const std::wstring root = win::Utf8ToWide(rootText);
  api->SetDiskRoot(root.c_str(), L"/");
  api->Login();
  for (const wchar_t* folder : {L"", L"/many"}) {
    std::filesystem::create_directories(win::WideToUtf8(root + folder));
    api->ViewDirectory((root + folder).c_str(), 0);
  }
  if (commandFdText.empty()) {
    for (;;) pause();
  }
  // "F" from the parent: from then on, whenever the sync goes idle, every file the client
  // knows only in the cloud is asked for ("A": every folder too, empty ones included), so that its sync folder ends as complete as the
  // cloud. Nothing is asked for while nothing is missing, so the client keeps polling.
  std::thread commands([fd = std::stoi(commandFdText)] {
    for (char c; read(fd, &c, 1) == 1;)
      if (c == 'F' || c == 'A') {
        std::lock_guard<std::mutex> hold(idleLock);
        fetching = true;
        fetchingFolders = fetchingFolders || c == 'A';
        ++idles;
        idleChanged.notify_all();
      }
  });
  commands.detach();
  for (uint64_t seen = 0;;) {
    {
      std::unique_lock<std::mutex> hold(idleLock);
      idleChanged.wait(hold, [&] { return fetching && idles != seen; });
      seen = idles;
    }
    uint32_t count = 0;
    FileItemRecord* items = api->GetPathInfo(root.c_str(), 1, &count);
    for (uint32_t i = 0; i < count; ++i)
      if ((!items[i].isFolder || fetchingFolders) && items[i].state == static_cast<uint32_t>(kItemNotDown))
        api->DownloadFile(items[i].localPath, L"");
    if (items) api->FreeBuffer(items);
  }
}

namespace {

// One client of the driver below: its own process, sync folder and data folder, and the
// pipes to and from it.
struct ClientProcess {
  ClientProcess(const skyapi::testing::TempTree& tree, const std::string& name, const cs::AccountCookies& account)
      : root(win::WideToUtf8(tree.Path(name + "/sync"))) {
    std::filesystem::create_directories(root);
    brief = std::to_string(reports.WriteEnd()) + "\n" + account.LoginText() + "\n" + root.string() + "\n" +
            win::WideToUtf8(tree.Path(name + "/data")) + "\n" + "dev-" + name + "\n" +
            std::to_string(commands.ReadEnd());
  }
  ~ClientProcess() {
    if (pid > 0) Kill();
  }
  void Start() { pid = testchild::Start("SkyapiLibraryChild.SyncsUntilKilled", "SKYAPI_KILLED_CLIENT", brief); }
  int Kill() {
    kill(pid, SIGKILL);
    return testchild::Wait(pid);
  }
  // From now on the client fetches whatever it knows only in the cloud each time it is idle:
  // the files, or (`folders`) the folders as well.
  bool FetchEverything(bool folders = false) { return commands.Send(folders ? "A" : "F"); }

  ChildReports reports;
  ChildCommands commands;
  std::filesystem::path root;
  std::string brief;
  pid_t pid = 0;
};

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stand-in with one account and two client processes of it, A and B (not started).
struct TwoClients {
  TwoClients() : account(server.CreateAccount("10001", "pw")) { UseOwnSyncIni(tree, server); }
  bool Ready() const {
    return server.running() && !account.q.empty() && a.reports.WriteEnd() >= 0 && b.reports.WriteEnd() >= 0 &&
           a.commands.ReadEnd() >= 0 && b.commands.ReadEnd() >= 0;
  }

  cs::CloudServer server;
  const cs::AccountCookies account;
  skyapi::testing::TempTree tree;
  ClientProcess a{tree, "a", account}, b{tree, "b", account};
};

}  // namespace

// Two clients of one account, each its own process with its own sync and data folder. A is
// killed with SIGKILL in the middle of an upload and in the middle of a run of many changes,
// with edits made while it is down; a reply of the service comes back as garbage; a file is
// renamed and another moved on A's disk. In the end every file is on the service and on B,
// byte for byte, the renamed files kept their nodes, and B followed the renames without
// putting a copy under the old names back.
TEST(SkyapiLibrary, TwoClientsKeepEveryFileThroughKillsABadReplyAndRenames) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kChanges = 120, kBigBlocks = 12;
  constexpr std::chrono::seconds kLimit(400);
#else
  constexpr int kChanges = 500, kBigBlocks = 40;
  constexpr std::chrono::seconds kLimit(150);
#endif
  TwoClients bench;
  ASSERT_TRUE(bench.Ready());
  cs::CloudServer& server = bench.server;
  const cs::AccountCookies& account = bench.account;
  skyapi::testing::TempTree& tree = bench.tree;
  ClientProcess &a = bench.a, &b = bench.b;
  auto write = [&](const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories((a.root / relative).parent_path());
    std::ofstream(a.root / relative, std::ios::binary) << bytes;
  };
  const std::string big = Filled(kBigBlocks * 524288 + 17, 1);
  write("big.bin", big);
  for (int i = 0; i < 5; ++i) write("docs/note" + std::to_string(i) + ".txt", Filled(100 + i, 10 + i));
  auto aArrived = [&] { return CloudFiles(server) == LocalFiles(a.root); };

  // B signs in on the empty account; A is killed while the big file's blocks go up.
  b.Start();
  ASSERT_TRUE(b.reports.Until([](char c) { return c == kReportIdle; }, kLimit)) << "B never went idle";
  ASSERT_TRUE(server.SetFault({.method = "Upload.block", .count = 100000, .delayMs = 2500}));
  a.Start();
  ASSERT_TRUE(a.reports.Until([](char c) { return c == kReportUploading; }, kLimit)) << "the big upload never started";
  ASSERT_EQ(a.Kill(), 100 + SIGKILL);
  ASSERT_TRUE(server.ClearFaults());
  ASSERT_EQ(CloudFiles(server).count("/big.bin"), 0u) << "the upload was not interrupted";

  // While A is down a folder is made elsewhere, and B's listing of that change comes back as
  // garbage: B asks again and stays in step (the folder's files below reach it too).
  ASSERT_TRUE(server.SetFault({.method = "Incr.getIncrGlobal", .count = 1, .truncate = true}));
  cs::ApiClient elsewhere(server);
  ASSERT_TRUE(elsewhere.Login(account));
  ASSERT_EQ(elsewhere.Call("File.createDir", {{"fname", "/made-elsewhere/"}}).Errno(), "0");
  const std::wstring bLog = tree.Path("b/data") + L"/VexaCloudUI/sync.log";
  ASSERT_TRUE(b.reports.Settles(kReportIdle, [&] {
    return ReadUtf16(bLog).find(L"[XMLParse] cmd(Incr.getIncrGlobal), XML Corrupt") != std::wstring::npos;
  }, kLimit)) << "B never had the garbage listing";

  // Changes while A is down; its next start takes them and the interrupted upload up.
  for (int i = 0; i < 20; ++i) write("offline/f" + std::to_string(i) + ".txt", Filled(50 + i, 100 + i));
  write("docs/note0.txt", "edited while the client was down");
  write("made-elsewhere/inside.txt", "into the folder made elsewhere");
  a.Start();
  ASSERT_TRUE(a.reports.Settles(kReportIdle, aArrived, kLimit)) << "what A left and its offline changes never arrived";
  EXPECT_EQ(CloudFiles(server).at("/big.bin"), cs::ContentHash(big));

  // Many changes; A is killed when a few of them have gone up, edited while down, and
  // started again.
  for (int i = 0; i < kChanges; ++i) write("many/m" + std::to_string(i) + ".txt", Filled(30 + i % 200, 1000 + i));
  int synced = 0;
  ASSERT_TRUE(a.reports.Settles(kReportSynced, [&] { return ++synced > 10; }, kLimit)) << "the run never began";
  ASSERT_EQ(a.Kill(), 100 + SIGKILL);
  EXPECT_NE(CloudFiles(server), LocalFiles(a.root)) << "the run was not interrupted";
  write("docs/note1.txt", "changed after the second kill");
  a.Start();
  ASSERT_TRUE(a.reports.Settles(kReportIdle, aArrived, kLimit)) << "the interrupted run never finished";

  // B fetches everything and ends with the same files as A's, byte for byte.
  auto bInStep = [&] {
    const auto files = LocalFiles(a.root);
    return LocalFiles(b.root) == files && CloudFiles(server) == files;
  };
  ASSERT_TRUE(b.FetchEverything());
  ASSERT_TRUE(b.reports.Settles(kReportIdle, bInStep, kLimit)) << "B never had every file";
  for (const auto& [path, hash] : LocalFiles(a.root))
    EXPECT_EQ(FileBytes(b.root / path.substr(1)), FileBytes(a.root / path.substr(1))) << path;

  // With B quiet and in step, the download blocks of a file made afterwards come back cut in
  // half until B shows the error; then the service mends, the download is made again, and B
  // ends with the file too. The blocks stay cut until then: B may ask for the file twice, and a
  // download request made while the engine watches cancels the running download and starts it
  // anew, so that a single cut reply could go to the cancelled request, whose answer no
  // longer counts.
  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = 100000, .truncate = true}));
  write("docs/after-the-fault.bin", Filled(3 * 524288 + 5, 77));
  ASSERT_TRUE(a.reports.Settles(kReportIdle, aArrived, kLimit)) << "the file made after the fault never arrived";
  ASSERT_TRUE(b.reports.Until([](char c) { return c == kReportError; }, kLimit)) << "the cut block was not reported";
  ASSERT_TRUE(server.ClearFaults());
  ASSERT_TRUE(b.reports.Settles(kReportIdle, bInStep, kLimit)) << "B never had the file whose block was cut";
  for (const auto& [path, hash] : LocalFiles(a.root))
    EXPECT_EQ(FileBytes(b.root / path.substr(1)), FileBytes(a.root / path.substr(1))) << path;

  // A renames one file and moves another: the service keeps their nodes under the new
  // names, B's copies under the old names go, and no copy comes back under them.
  const auto before = CloudTree(server);
  std::filesystem::rename(a.root / "docs/note2.txt", a.root / "docs/renamed2.txt");
  std::filesystem::rename(a.root / "docs/note3.txt", a.root / "offline/note3.txt");
  ASSERT_TRUE(a.reports.Settles(kReportIdle, aArrived, kLimit)) << "the rename and the move never reached the service";
  {
    const auto after = CloudTree(server);
    ASSERT_TRUE(after.count("/docs/renamed2.txt") && after.count("/offline/note3.txt"));
    EXPECT_EQ(after.at("/docs/renamed2.txt").nid, before.at("/docs/note2.txt").nid) << "not renamed but stored anew";
    EXPECT_EQ(after.at("/offline/note3.txt").nid, before.at("/docs/note3.txt").nid) << "not moved but stored anew";
  }
  ASSERT_TRUE(b.reports.Settles(kReportIdle, bInStep, kLimit)) << "B did not follow the rename and the move";
  EXPECT_FALSE(std::filesystem::exists(b.root / "docs/note2.txt"));
  EXPECT_FALSE(std::filesystem::exists(b.root / "docs/note3.txt"));
  const auto last = CloudTree(server);
  EXPECT_EQ(last.count("/docs/note2.txt") + last.count("/docs/note3.txt"), 0u) << "an old name came back";
  for (const auto& [path, hash] : LocalFiles(a.root))
    EXPECT_EQ(FileBytes(b.root / path.substr(1)), FileBytes(a.root / path.substr(1))) << path;
}

// Two clients of one account, each its own process, edit the same file while the service
// stands still, and both uploads reach it together: the service answers neither until both
// have asked to add their version, each based on the version both had. Whichever comes
// first, both edits survive, one under the path and the other beside it as a conflict
// backup, in the cloud and on both disks. Several rounds, each from the version the last
// one left.
TEST(SkyapiLibrary, TwoClientsBackTogetherKeepBothEditsOfOneFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr std::chrono::seconds kLimit(300);
#else
  constexpr std::chrono::seconds kLimit(120);
#endif
  constexpr int kRounds = 3;
  TwoClients bench;
  ASSERT_TRUE(bench.Ready());
  cs::CloudServer& server = bench.server;
  ClientProcess &a = bench.a, &b = bench.b;
  std::ofstream(a.root / "new1.txt", std::ios::binary) << "the version both clients start from";
  auto inStep = [&] {
    const auto cloud = CloudFiles(server);
    return LocalFiles(a.root) == cloud && LocalFiles(b.root) == cloud;
  };
  a.Start();
  b.Start();
  ASSERT_TRUE(a.FetchEverything() && b.FetchEverything());
  ASSERT_TRUE(BothSettle(a.reports, b.reports, kReportIdle, inStep, kLimit)) << "the clients never had the first version";

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string fromA = "round " + std::to_string(round) + ": A's edit";
    const std::string fromB = "round " + std::to_string(round) + ": B's edit, a longer one";
    // The service holds the next two adds for a while; both edits' adds come meanwhile.
    ASSERT_TRUE(server.SetFault({.method = "Sync.addFile", .count = 2, .delayMs = 5000}));
    std::ofstream(a.root / "new1.txt", std::ios::binary | std::ios::trunc) << fromA;
    std::ofstream(b.root / "new1.txt", std::ios::binary | std::ios::trunc) << fromB;
    auto bothKept = [&] {
      if (!inStep()) return false;
      int kept = 0;
      for (const auto& [path, hash] : CloudFiles(server))
        if (hash == cs::ContentHash(fromA) || hash == cs::ContentHash(fromB)) ++kept;
      return kept == 2;
    };
    const bool settled = BothSettle(a.reports, b.reports, kReportIdle, bothKept, kLimit);
    ASSERT_TRUE(server.ClearFaults());
    auto listing = [&](const std::map<std::string, std::string>& files) {
      std::string text;
      for (const auto& [path, hash] : files)
        text += "  " + path + (hash == cs::ContentHash(fromA) ? " (A's)" : hash == cs::ContentHash(fromB) ? " (B's)" : "") + "\n";
      return text;
    };
    ASSERT_TRUE(settled) << "an edit was lost or did not reach both clients; the cloud:\n"
                         << listing(CloudFiles(server)) << "A:\n" << listing(LocalFiles(a.root)) << "B:\n"
                         << listing(LocalFiles(b.root));
    // One edit holds the path, the other is beside it under a conflict backup name.
    const std::string under = FileBytes(a.root / "new1.txt");
    EXPECT_TRUE(under == fromA || under == fromB) << under;
    bool backup = false;
    for (const auto& entry : std::filesystem::directory_iterator(a.root)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("new1(冲突时的文件备份") && FileBytes(entry.path()) == (under == fromA ? fromB : fromA))
        backup = true;
    }
    EXPECT_TRUE(backup) << "the other edit is not beside the file";
  }
}

// A file too big for the busy disk at the head of the queue (the rule made small by the
// client's sync.ini; the disk's rate is a figure the test sets): the folder made, the folder
// renamed and the folder deleted behind it reach the service while it waits, the transfer
// list shows why it waits, and putting it first sends it while the disk is still busy.
TEST(SkyapiLibrary, AFileWaitingForTheBusyDiskHoldsNoFolderWorkAndGoesWhenPutFirst) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  ASSERT_FALSE(account.q.empty());
  skyapi::testing::TempTree tree;
  // Files above 1 MiB wait while the disk moves more than 1 MiB a second; every change rests
  // 3 s, by which time the disk monitor has its first sample.
  const std::wstring ini = tree.Write("prog/sync.ini", "[server]\nlogin=" + server.hostPort() +
                                                           "\n[log]\napi=1\n[sync]\ndisk_busy_speed_mb=1\n"
                                                           "disk_busy_big_file_mb=1\nchange_execute_delay=3000\n"
                                                           "change_execute_delay_min=3000\n");
  setenv("SKYAPI_SYNC_INI", win::WideToUtf8(ini).c_str(), 1);
  const std::wstring figure = tree.Write("disk-rate", "0");
  setenv("SKY_DISK_RATE_FILE", win::WideToUtf8(figure).c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("SKY_DISK_RATE_FILE"); }
  } unset;
  const std::wstring root = tree.Path("sync");
  tree.Write("sync/old/a.txt", "in the folder to rename");
  tree.Write("sync/gone/b.txt", "in the folder to delete");
  tree.Write("sync/gone/c.txt", "also in the folder to delete");
  Session session;
  ASSERT_TRUE(session.Start(account, root));
  ZEroze* api = session.api;
  Client& client = session.client;
  ASSERT_TRUE(CloudHas(client, server, "/old/a.txt") && CloudHas(client, server, "/gone/b.txt"));
  ASSERT_TRUE(Synced(client, root + L"/old/a.txt") && Synced(client, root + L"/gone/b.txt"));

  // The disk turns busy; a big file arrives, and then the folder work behind it.
  tree.Write("disk-rate", std::to_string(200 * 1048576));
  const std::string big = Filled(2 * 1048576 + 3, 5);
  tree.Write("sync/big.bin", big);
  // The transfer list's running rows as the client reads them.
  auto bigRow = [&](FileItemRecord& row) {
    TaskListRecord list{};
    api->GetTaskList(0, &list);
    bool found = false;
    for (int32_t i = 0; i < list.count && !found; ++i)
      if (std::wstring(list.items[i].localPath).ends_with(L"/big.bin")) {
        row = list.items[i];
        found = true;
      }
    if (list.items) api->FreeBuffer(list.items);
    return found;
  };
  FileItemRecord row{};
  ASSERT_TRUE(Eventually(client, [&] { return bigRow(row) && row.waitReason == kWaitReasonDiskBusy; }))
      << "the transfer list never showed the file waiting for the disk";
  EXPECT_EQ(row.state, static_cast<uint32_t>(kItemWaitUp));
  std::filesystem::create_directory(win::WideToUtf8(root + L"/new"));
  std::filesystem::rename(win::WideToUtf8(root + L"/old"), win::WideToUtf8(root + L"/renamed"));
  // (A folder that only vanishes from the disk stays in the cloud; the user's delete is the
  // client's.)
  EXPECT_EQ(api->RemoveItem((root + L"/gone").c_str(), 0), 0);
  EXPECT_TRUE(CloudHas(client, server, "/new")) << "the new folder waited behind the big file";
  EXPECT_TRUE(CloudHas(client, server, "/renamed/a.txt")) << "the rename waited behind the big file";
  EXPECT_TRUE(CloudLacks(client, server, "/old"));
  EXPECT_TRUE(CloudLacks(client, server, "/gone")) << "the delete waited behind the big file";
  ASSERT_EQ(CloudTree(server).count("/big.bin"), 0u) << "the busy disk did not hold the big file";
  ASSERT_TRUE(bigRow(row));
  EXPECT_EQ(row.waitReason, static_cast<uint32_t>(kWaitReasonDiskBusy));

  // Put first, as the transfer list's row button does, with the row's path: it goes now.
  EXPECT_EQ(api->PrioritizeTask(row.localPath), 1);
  EXPECT_TRUE(CloudHas(client, server, "/big.bin", static_cast<int64_t>(big.size())))
      << "the file put first still waited for the disk";
  EXPECT_EQ(CloudFiles(server).at("/big.bin"), cs::ContentHash(big));
  EXPECT_TRUE(Eventually(client, [&] { return !bigRow(row) || row.waitReason == kWaitReasonNone; }))
      << "the row still says the file waits for the disk";
}

// One bad reply (a download block cut in half fails its download with a data error) is
// shown, and the sync goes on: a change made in the cloud afterwards comes down, a file
// saved in the sync folder goes up, and the error clears once a run gets through.
TEST(SkyapiLibrary, OneBadReplyIsShownAndTheSyncGoesOn) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  ASSERT_FALSE(account.q.empty());
  skyapi::testing::TempTree tree;
  UseOwnSyncIni(tree, server);
  // c.txt goes up and is deleted here (it stays in the cloud), so that its content has to
  // come down when the other client stores it under another name.
  const std::string a = "the first content", c = "the third content, longer";
  tree.Write("sync/a.txt", a);
  tree.Write("sync/c.txt", c);
  const std::wstring root = tree.Path("sync");
  Session session;
  ASSERT_TRUE(session.Start(account, root));
  ZEroze* api = session.api;
  Client& client = session.client;
  ASSERT_TRUE(Synced(client, root + L"/a.txt") && Synced(client, root + L"/c.txt")) << "the first files never went up";
  std::filesystem::remove(win::WideToUtf8(root + L"/c.txt"));
  ASSERT_TRUE(Eventually(client, [&] {
    FileItemRecord row{};
    return api->GetFileInfo((root + L"/c.txt").c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemNotDown);
  }));
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));

  // The other client replaces a.txt; its download here gets blocks cut in half until the
  // error shows (a download cancelled and made anew on the way must not take the only cut
  // reply), then the service mends.
  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = 100000, .truncate = true}));
  ASSERT_TRUE(other.StoreKnownContent("/a.txt", c));
  const size_t failed = client.WaitStatus([](const SyncStatusRecord& r) {
    return r.U32(SyncStatusRecord::kErrorKind) == 23u;  // the data check error
  });
  ASSERT_NE(failed, 0u) << "the bad block was not reported";
  ASSERT_TRUE(server.ClearFaults());

  // Changes after the error still arrive, and the failed download is made again.
  ASSERT_TRUE(other.StoreKnownContent("/second.txt", a));
  tree.Write("sync/saved.txt", "saved after the bad reply");
  auto clean = [](const SyncStatusRecord& r) {
    return r.U32(SyncStatusRecord::kDisplayStatus) == 5 && r.U32(SyncStatusRecord::kErrorKind) == 0;
  };
  ASSERT_NE(client.WaitStatus(clean, failed, std::chrono::seconds(120)), 0u) << "the sync stopped at the error";
  EXPECT_TRUE(CloudHas(client, server, "/saved.txt", 25)) << "the saved file never reached the service";
  EXPECT_TRUE(Eventually(client, [&] {
    FileItemRecord row{};
    return api->GetFileInfo((root + L"/second.txt").c_str(), &row) == 1;
  })) << "the cloud's new file never showed";
  EXPECT_TRUE(Eventually(client, [&] { return tree.Read("sync/a.txt") == c; })) << "the failed download never went again";
  EXPECT_EQ(session.End(), 1);
}

namespace {

// Every file (with its content hash) and folder (with none) below a local sync folder or in
// the cloud, as "/a/b" paths.
std::map<std::string, std::string> LocalNames(const std::filesystem::path& root) {
  std::map<std::string, std::string> out = LocalFiles(root);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (!relative.starts_with(".Vexa") && entry.is_directory()) out["/" + relative] = "";
  }
  return out;
}
std::map<std::string, std::string> CloudNames(const cs::CloudServer& server) {
  std::map<std::string, std::string> out;
  for (const auto& [path, item] : CloudTree(server)) out[path] = item.hash;
  return out;
}
// The names one side has and the other lacks (or holds with other content), for a failure.
std::string NamesApart(const std::map<std::string, std::string>& one, const std::map<std::string, std::string>& other) {
  std::string text;
  for (const auto& [path, hash] : one)
    if (auto it = other.find(path); it == other.end() || it->second != hash) text += " +" + path;
  for (const auto& [path, hash] : other)
    if (!one.count(path)) text += " -" + path;
  return text;
}

}  // namespace

// Two clients, each its own process, with names past ASCII (Chinese, emoji and both mixed)
// and folders renamed and moved on A, with files inside and empty, and a file deleted in the
// cloud: B, which fetched the folders, follows every rename and move, both drop the deleted
// file, and no old name comes back to the cloud,
// also after B is killed and started again.
TEST(SkyapiLibrary, TwoClientsFollowNamesPastAsciiAndFolderRenamesAndMoves) {
  constexpr std::chrono::seconds kLimit(60);
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  ASSERT_FALSE(account.q.empty());
  skyapi::testing::TempTree tree;
  UseOwnSyncIni(tree, server);
  ClientProcess a(tree, "a", account), b(tree, "b", account);
  auto write = [&](const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories((a.root / relative).parent_path());
    std::ofstream(a.root / relative, std::ios::binary) << bytes;
  };
  write("深 folder/inside 文件.txt", "inside");
  write("深 folder/sub 子/deep 🌊.txt", "deep");
  write("mover 🚚/m.txt", "moved with its folder");
  write("mixed 名字 🎉.txt", "mixed");
  write("子 dir/😀 smile.txt", "smile");
  std::filesystem::create_directories(a.root / "empty 空");
  std::filesystem::create_directories(a.root / "dest");
  auto aArrived = [&] { return CloudNames(server) == LocalNames(a.root); };
  auto bInStep = [&] {
    const auto names = LocalNames(a.root);
    return LocalNames(b.root) == names && CloudNames(server) == names;
  };
  a.Start();
  ASSERT_TRUE(a.reports.Settles(kReportIdle, aArrived, kLimit)) << "A's names never arrived";
  b.Start();
  ASSERT_TRUE(b.FetchEverything(true));
  ASSERT_TRUE(b.reports.Settles(kReportIdle, bInStep, kLimit)) << "B never had every name";

  // Folders renamed and moved and a file renamed on A; a file deleted in the cloud (a local
  // delete here only leaves the file in the cloud, not downloaded).
  const auto before = CloudTree(server);
  std::filesystem::rename(a.root / "深 folder", a.root / "深 folder2");
  std::filesystem::rename(a.root / "empty 空", a.root / "empty 空2");
  std::filesystem::rename(a.root / "mover 🚚", a.root / "dest/mover 🚚");
  std::filesystem::rename(a.root / "mixed 名字 🎉.txt", a.root / "改名 ✨.txt");
  cs::ApiClient elsewhere(server);
  ASSERT_TRUE(elsewhere.Login(account));
  ASSERT_EQ(elsewhere.Call("File.delete", {{"fname", "/子 dir/😀 smile.txt"}}).Errno(), "0");
  ASSERT_TRUE(a.reports.Settles(kReportIdle, aArrived, kLimit))
      << "A's renames never reached the service:" << NamesApart(LocalNames(a.root), CloudNames(server));
  {
    const auto after = CloudTree(server);
    ASSERT_TRUE(after.count("/深 folder2") && after.count("/dest/mover 🚚"));
    EXPECT_EQ(after.at("/深 folder2").nid, before.at("/深 folder").nid) << "not renamed but made anew";
    EXPECT_EQ(after.at("/dest/mover 🚚").nid, before.at("/mover 🚚").nid) << "not moved but made anew";
  }
  ASSERT_TRUE(b.reports.Settles(kReportIdle, bInStep, kLimit))
      << "B did not follow the folder renames and moves: B" << NamesApart(LocalNames(b.root), LocalNames(a.root))
      << "; cloud" << NamesApart(CloudNames(server), LocalNames(a.root));
  for (const char* old : {"深 folder", "empty 空", "mover 🚚", "mixed 名字 🎉.txt", "子 dir/😀 smile.txt"})
    EXPECT_FALSE(std::filesystem::exists(b.root / old) || std::filesystem::exists(a.root / old)) << old;

  // B killed and started again: nothing old comes back, from B's disk or its journal.
  ASSERT_EQ(b.Kill(), 100 + SIGKILL);
  b.Start();
  ASSERT_TRUE(b.FetchEverything(true));
  ASSERT_TRUE(b.reports.Until([](char c) { return c == kReportIdle; }, kLimit)) << "B never went idle again";
  ASSERT_TRUE(b.reports.Settles(kReportIdle, bInStep, kLimit))
      << "B's restart brought an old name back: B" << NamesApart(LocalNames(b.root), LocalNames(a.root)) << "; cloud"
      << NamesApart(CloudNames(server), LocalNames(a.root));
  ASSERT_TRUE(a.reports.Settles(kReportIdle, aArrived, kLimit));
  const auto last = CloudTree(server);
  for (const char* old : {"/深 folder", "/empty 空", "/mover 🚚", "/mixed 名字 🎉.txt", "/子 dir/😀 smile.txt"})
    EXPECT_EQ(last.count(old), 0u) << old << " came back to the cloud";
}
