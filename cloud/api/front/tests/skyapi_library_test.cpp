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
#include <thread>
#include <utility>

#include <sqlite3.h>

#include "api_client.h"
#include "cloud_server_fixture.h"
#include "front/callback.h"
#include "front/view.h"
#include "front/zeroze.h"
#include "front_support.h"
#include "public/public_dll.h"
#include "win/folders.h"
#include "win/module.h"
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
    }
    if ((code == CLOUDMSG_VIEW_UPDATE || code == CLOUDMSG_VIEW_DELETE) && size == sizeof(ViewItemRecord)) {
      const auto* view = static_cast<const ViewItemRecord*>(data);
      self->views_.push_back({view->viewPath, view->matchedWords,
                              std::vector<FileItemRecord>(view->items, view->items + view->count)});
      self->api->FreeBuffer(view->items);
    }
    if (code == CLOUDMSG_TASK_INFO) ++self->taskInfos_;
    if (code == 403) self->lastDiskCheckSize_ = size;
    if (code == 2000 || code == 2001) {
      const auto* bytes = static_cast<const unsigned char*>(data);
      self->fileOps_.push_back({code, std::vector<unsigned char>(bytes, bytes + size)});
    }
    self->codes_.push_back(code);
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
  // The move (2000) and copy (2001) records.
  std::vector<std::pair<uint32_t, std::vector<unsigned char>>> FileOps() {
    std::lock_guard<std::mutex> hold(lock_);
    return fileOps_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<uint32_t> displays_;
  std::vector<uint32_t> codes_;
  std::vector<View> views_;
  std::vector<std::pair<uint32_t, std::vector<unsigned char>>> fileOps_;
  size_t taskInfos_ = 0;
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

// Polls (bounded) until the test holds.
bool Eventually(const std::function<bool()>& test, int rounds = 1200) {
  for (int round = 0; round < rounds; ++round) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The item turns synced in a version the service gave it.
bool Synced(ZEroze* api, const std::wstring& path) {
  return Eventually([&] {
    FileItemRecord row{};
    return api->GetFileInfo(path.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemSynced) &&
           row.version > 0;
  });
}

// The account's present nodes on the service, as "/a/b" paths with their sizes, read from
// the stand-in's own database.
std::map<std::string, int64_t> CloudTree(const cs::CloudServer& server) {
  std::map<std::string, int64_t> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((server.dataDir() + "/data/meta.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return out;
  }
  sqlite3_busy_timeout(db, 5000);
  struct Row {
    int64_t pid;
    std::string name;
    int64_t size;
  };
  std::map<int64_t, Row> rows;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT nid, pid, name, size FROM nodes WHERE status=0", -1, &s, nullptr);
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    rows[sqlite3_column_int64(s, 0)] = {sqlite3_column_int64(s, 1), name ? name : "", sqlite3_column_int64(s, 3)};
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
    if (!path.empty()) out[path] = row.size;
  }
  return out;
}

bool CloudHas(const cs::CloudServer& server, const std::string& path, int64_t size = -1) {
  return Eventually([&] {
    const auto tree = CloudTree(server);
    auto it = tree.find(path);
    return it != tree.end() && (size < 0 || it->second == size);
  });
}

bool CloudLacks(const cs::CloudServer& server, const std::string& path) {
  return Eventually([&] { return CloudTree(server).count(path) == 0; });
}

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

TEST(SkyapiLibrary, SignsInAndKeepsTheSyncFolderInStepWithTheStandIn) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  ASSERT_FALSE(account.q.empty() || account.t.empty()) << "the stand-in made no account";
  skyapi::testing::TempTree tree;
  {
    std::ofstream ini(win::WideToUtf8(win::ProgramDir() + L"/sync.ini"));
    ini << "[server]\nlogin=" << server.hostPort() << "\n[log]\napi=1\n";
  }
  Library lib;
  ASSERT_TRUE(lib.Load());
  ZEroze* api = lib.init(L"UI");
  ASSERT_NE(api, nullptr);
  Client client;
  // A failed assertion that ends the test early still stops the library's threads before
  // the client goes and the process exits (the leak check at exit deadlocked with an engine
  // thread still running).
  struct UninitAtEnd {
    Library& lib;
    ZEroze*& api;
    ~UninitAtEnd() {
      if (api) lib.uninit(api);
    }
  } uninitAtEnd{lib, api};
  client.api = api;
  api->SetCallback(&Client::Callback, &client);
  api->SetDevId(L"dev-1");
  api->SetUser(L"10001", 0, win::Utf8ToWide(account.LoginText()).c_str());
  const std::wstring root = tree.Path("sync");
  api->SetDiskRoot(root.c_str(), L"/");
  api->Login();
  ASSERT_TRUE(client.WaitDisplay(1)) << "never signed in";
  ASSERT_TRUE(client.WaitSpace());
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

  // A folder from outside the sync folder is uploaded into it; its row in the root view
  // shows the transfer and then its end.
  const std::string big(3 * 524288 + 5, 'b');
  const std::wstring report = tree.Write("outside/资料/测试报告.doc", big);
  const std::wstring notes = tree.Write("outside/资料/notes.txt", "some notes");
  const std::wstring folder = root + L"/资料";
  EXPECT_EQ(api->UploadOutside((folder + L"/测试报告.doc").c_str(), report.c_str()), 1);
  EXPECT_EQ(api->UploadOutside((folder + L"/notes.txt").c_str(), notes.c_str()), 1);
  auto folderRow = [&](uint32_t state) {
    return [&, state](const Client::View& v, const FileItemRecord& r) {
      return v.path == root && std::wstring(r.localPath) == folder && r.state == state;
    };
  };
  EXPECT_TRUE(client.WaitView(folderRow(kItemUploading))) << "no progress row";
  ASSERT_TRUE(client.WaitView(folderRow(kItemNotDown))) << "no completion row";
  FileItemRecord info;
  ASSERT_EQ(api->GetFileInfo((folder + L"/测试报告.doc").c_str(), &info), 1);
  EXPECT_EQ(info.state, static_cast<uint32_t>(kItemNotDown));
  EXPECT_EQ(info.size, static_cast<int64_t>(big.size()));

  // The finished list of the task list holds both uploads once the engine has let go of
  // their tasks (at its next step).
  int finishedCount = 0;
  for (int round = 0; round < 600 && finishedCount < 2; ++round) {
    TaskListRecord finished{};
    EXPECT_EQ(api->GetTaskList(1, &finished), 1);
    finishedCount = finished.count;
    api->FreeBuffer(finished.items);
    if (finishedCount < 2) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(finishedCount, 2);

  // Both files are listed below the folder, now as items of the cloud.
  uint32_t count = 0;
  FileItemRecord* below = api->GetPathInfo(folder.c_str(), 0, &count);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(count, 2u);
  api->FreeBuffer(below);
  // A file that lies only in the cloud comes down when the client asks for it.
  const std::wstring notesLocal = folder + L"/notes.txt";
  EXPECT_EQ(api->DownloadFile(notesLocal.c_str(), L""), 1);
  std::string fetched;
  for (int round = 0; round < 1200 && fetched != "some notes"; ++round) {
    std::ifstream in(win::WideToUtf8(notesLocal), std::ios::binary);
    fetched.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (fetched != "some notes") std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(fetched, "some notes");
  // A file saved in a new folder of the sync folder reaches the service: the folder is made
  // there and the file stored in a version the service gave it; both rows turn synced.
  const std::wstring saved = tree.Write("sync/新文件夹/saved.txt", "saved here");
  EXPECT_TRUE(Synced(api, saved)) << "the saved file never reached the service";
  EXPECT_TRUE(Synced(api, root + L"/新文件夹")) << "the new folder never reached the service";
  // Local file operations stay inside the sync folder.
  EXPECT_EQ(api->RemoveItem(L"/../outside", 0), 2);

  // Each run that ends with nothing pending sends 403, then 404 once.
  ASSERT_TRUE(client.WaitCode(404)) << "no run ended";
  {
    const std::vector<uint32_t> codes = client.Codes();
    const auto idle = std::find(codes.begin(), codes.end(), 404u);
    EXPECT_NE(std::find(codes.begin(), idle, 403u), idle) << "403 did not come before 404";
    EXPECT_EQ(client.LastDiskCheckSize(), 1044u);
  }

  // An edit of a synced file reaches the service.
  ASSERT_TRUE(CloudHas(server, "/新文件夹/saved.txt", 10));
  tree.Write("sync/新文件夹/saved.txt", "saved here, and edited");
  EXPECT_TRUE(CloudHas(server, "/新文件夹/saved.txt", 22)) << "the edit never reached the service";

  // A rename through the interface renames on the service.
  const std::wstring renamed = root + L"/新文件夹/renamed.txt";
  ASSERT_EQ(api->RenameFile(saved.c_str(), renamed.c_str()), 0);
  EXPECT_TRUE(CloudHas(server, "/新文件夹/renamed.txt", 22));
  EXPECT_TRUE(CloudLacks(server, "/新文件夹/saved.txt"));
  EXPECT_TRUE(Synced(api, renamed));

  // A move into another folder: the client hears callback 2000 with both local paths.
  const std::wstring archive = root + L"/archive";
  std::filesystem::create_directories(win::WideToUtf8(archive));
  ASSERT_TRUE(Synced(api, archive)) << "the new folder never reached the service";
  ASSERT_EQ(api->MoveItem(renamed.c_str(), archive.c_str()), 0);
  EXPECT_TRUE(CloudHas(server, "/archive/renamed.txt", 22));
  EXPECT_TRUE(CloudLacks(server, "/新文件夹/renamed.txt"));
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
  EXPECT_TRUE(CloudHas(server, "/新文件夹/copy.txt", 22));
  {
    const auto ops = client.FileOps();
    ASSERT_EQ(ops.size(), 2u);
    FileOpRecordView copy(ops[1].second);
    EXPECT_EQ(ops[1].first, 2001u);
    EXPECT_EQ(copy.U32(0), 0u);
    EXPECT_EQ(copy.Text(1032), archive + L"/renamed.txt");
    EXPECT_EQ(copy.Text(3592), copied);
  }
  EXPECT_TRUE(Eventually([&] {
    FileItemRecord row{};
    return api->GetFileInfo(copied.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemNotDown);
  }));
  // A copy the service refuses (the name is taken) still reaches the client, with the error.
  ASSERT_EQ(api->CopyItem((archive + L"/renamed.txt").c_str(), copied.c_str()), 0);
  ASSERT_TRUE(Eventually([&] { return client.FileOps().size() == 3u; }));
  EXPECT_EQ(FileOpRecordView(client.FileOps()[2].second).U32(4), 3005u);

  // A file deleted through the interface leaves the service.
  ASSERT_EQ(api->RemoveItem((archive + L"/renamed.txt").c_str(), 0), 0);
  EXPECT_TRUE(CloudLacks(server, "/archive/renamed.txt"));
  // A synced file deleted on the disk stays in the cloud and shows as not downloaded.
  const std::wstring kept = tree.Write("sync/archive/kept.txt", "keep me");
  ASSERT_TRUE(Synced(api, kept));
  std::filesystem::remove(win::WideToUtf8(kept));
  EXPECT_TRUE(Eventually([&] {
    FileItemRecord row{};
    return api->GetFileInfo(kept.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemNotDown);
  }));
  EXPECT_TRUE(CloudHas(server, "/archive/kept.txt", 7));

  // A cloud folder copied out to a folder outside the sync folder: every file comes down.
  const std::wstring out = tree.Path("out");
  std::filesystem::create_directories(win::WideToUtf8(out));
  EXPECT_EQ(api->DownloadFile(folder.c_str(), out.c_str()), 1);
  EXPECT_TRUE(Eventually([&] { return tree.Read("out/资料/测试报告.doc") == big && tree.Read("out/资料/notes.txt") == "some notes"; }))
      << "the folder was not copied out";

  // A download cancelled while its block is on the way: the file shows as not downloaded
  // again and nothing of it stays in the sync folder.
  const std::wstring cancelled = folder + L"/测试报告.doc";
  std::filesystem::remove_all(win::WideToUtf8(out));  // else the copy out would serve as a local copy
  ASSERT_TRUE(server.SetFault({.method = "Download.downloadBlock", .count = 1, .delayMs = 3000}));
  EXPECT_EQ(api->DownloadFile(cancelled.c_str(), L""), 1);
  EXPECT_TRUE(Eventually([&] {
    FileItemRecord row{};
    return api->GetFileInfo(cancelled.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemDownloading);
  })) << "the download never started";
  api->CancelDownload(cancelled.c_str(), 0);
  EXPECT_TRUE(Eventually([&] {
    FileItemRecord row{};
    return api->GetFileInfo(cancelled.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemNotDown);
  })) << "the cancelled download did not return to not downloaded";
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // the delayed block has come and gone
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(cancelled)));
  server.ClearFaults();

  // An edit made while the engine was stopped is found by the offline compare at the start.
  const std::wstring offline = tree.Write("sync/archive/offline.txt", "before");
  ASSERT_TRUE(Synced(api, offline));
  api->UserRequest(3);  // stop
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tree.Write("sync/archive/offline.txt", "after the stop, longer");
  api->UserRequest(2);  // start
  EXPECT_TRUE(CloudHas(server, "/archive/offline.txt", 22)) << "the offline edit never reached the service";
  const std::string log = win::WideToUtf8(ReadUtf16(tree.Path("data") + L"/VexaCloudUI/sync.log"));
  EXPECT_NE(log.find("[CompareOffline] modify filesize: \\archive\\offline.txt"), std::string::npos);
  ASSERT_TRUE(Synced(api, offline));

  // A second client stores other content under the same name: the unchanged local copy is
  // replaced by the cloud's.
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  ASSERT_TRUE(other.StoreKnownContent("/archive/offline.txt", "some notes"));
  EXPECT_TRUE(Eventually([&] { return tree.Read("sync/archive/offline.txt") == "some notes"; }))
      << "the second client's change never came down";
  ASSERT_TRUE(Synced(api, offline));

  // Changed on both sides while the engine was stopped: the local version is kept aside under
  // a conflict backup name, the cloud's takes the path (in the cloud, not downloaded), and
  // both end in the cloud.
  api->UserRequest(3);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tree.Write("sync/archive/offline.txt", "the local edit of both");
  ASSERT_TRUE(other.StoreKnownContent("/archive/offline.txt", "saved here"));
  api->UserRequest(2);
  EXPECT_TRUE(Eventually([&] {
    FileItemRecord row{};
    return api->GetFileInfo(offline.c_str(), &row) == 1 && row.state == static_cast<uint32_t>(kItemNotDown) &&
           row.size == 10;
  })) << "the cloud's version does not hold the path";
  bool backupOnDisk = false;
  for (const auto& entry : std::filesystem::directory_iterator(win::WideToUtf8(archive)))
    if (entry.path().filename().string().starts_with("offline(冲突时的文件备份"))
      backupOnDisk = tree.Read("sync/archive/" + entry.path().filename().string()) == "the local edit of both";
  EXPECT_TRUE(backupOnDisk) << "no conflict backup with the local edit";
  EXPECT_TRUE(Eventually([&] {
    for (const auto& [path, size] : CloudTree(server))
      if (path.starts_with("/archive/offline(冲突时的文件备份") && size == 22) return true;
    return false;
  })) << "the local version never reached the cloud under its backup name";
  EXPECT_TRUE(CloudHas(server, "/archive/offline.txt", 10));
  EXPECT_EQ(lib.uninit(std::exchange(api, nullptr)), 1);
  std::remove(win::WideToUtf8(win::ProgramDir() + L"/sync.ini").c_str());
}
