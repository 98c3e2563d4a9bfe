// A stand-in for skyapi's interface object: records what the binding asks, answers from
// fields the test sets, and holds a small table of known items. Calls come from the test
// thread and, for the callback, from whatever thread the test delivers events on.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "front/thumbs.h"
#include "front/zeroze.h"
#include "skyapi/group_manager.h"
#include "skyapi/safe_box.h"

namespace desk::testing {

using namespace skyapi;

// Implements the ZEroze interface in memory, so a test can drive the binding without a real
// engine. Calls the binding makes mostly pass through Record into one list, which Count and Last
// search afterwards; results come from preset answers, the settings maps or the items table. In
// the other direction, Deliver passes an event to the callback that SetCallback stored. The call
// list is shared between threads under lock_, while the preset fields and maps have no lock, so
// set them before another thread uses them. Blocks handed back are counted, which lets WaitFreed
// observe releases made on a worker.
class FakeEngine : public ZEroze {
 public:
  // One recorded call. Arguments the call lacks stay empty or 0, so Count(op, 0) also matches
  // calls recorded without a number.
  struct Call {
    std::string op;
    std::wstring a, b;
    int32_t n = 0;
  };
  // ---- what the test reads and sets ----
  std::vector<Call> calls;
  // Keys compare exactly, case included: an item known as "a.txt" is not found as "A.txt".
  std::map<std::wstring, FileItemRecord> items;  // by local path, as GetFileInfo answers
  // These are returned after the call is recorded, so a refused call still shows up in Count.
  int32_t renameAnswer = 0, removeAnswer = 0, moveAnswer = 0, copyAnswer = 0, downloadAnswer = 1;
  int32_t duplicateAnswer = 1;
  SyncStatusRecord status;
  CloudCallback callback = nullptr;
  void* context = nullptr;
  // Blocks given back, counted on whatever thread gives them back.
  std::atomic<size_t> freedCount{0};
  // Polls (bounded) until n blocks were given back.
  bool WaitFreed(size_t n) {
    // At most 2000 rounds of 5 ms, so about ten seconds at the least before giving up.
    for (int round = 0; round < 2000 && freedCount.load() < n; ++round)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Equality, not "at least": if three blocks come back while the test waits for two, this can
    // answer false, which exposes a block released too often.
    return freedCount.load() == n;
  }
  std::map<std::wstring, int32_t> userInts, globalInts;
  std::map<std::wstring, std::wstring> userStrings, globalStrings;
  // Handed out as they are by GetGroupManager and GetSafeBox and not deleted here: the test owns
  // the objects and keeps them alive while the binding may use them. Null until set.
  IGroupManagerNew* group = nullptr;
  ISafeBox* safeBox = nullptr;
  std::wstring dataDir = L"/data";
  // Runs inside Login, on the caller's thread, after the call is recorded.
  std::function<void()> onLogin;
  // Runs inside ViewDirectory with the folder, on the caller's thread, after the call is
  // recorded (set while no listing runs).
  std::function<void(const std::wstring&)> onViewDirectory;

  size_t Count(const std::string& op) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t n = 0;
    // The comparison adds 1 or 0, so n ends as the number of matching calls.
    for (const Call& c : calls) n += c.op == op;
    return n;
  }
  // The calls of `op` with the number `n`.
  size_t Count(const std::string& op, int32_t n) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t found = 0;
    for (const Call& c : calls) found += c.op == op && c.n == n;
    return found;
  }
  // A copy: the worker may record further calls meanwhile.
  std::optional<Call> Last(const std::string& op) {
    std::lock_guard<std::mutex> hold(lock_);
    // Newest first, so a repeated operation yields its latest arguments. An operation that was not
    // recorded gives nullopt, which a test must rule out before dereferencing.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->op == op) return *it;
    return std::nullopt;
  }
  void Deliver(uint32_t code, uint32_t size, const void* data) {
    // Runs the callback directly on the calling thread and without lock_, so the callback may call
    // back into the engine. Before SetCallback, an event is dropped.
    if (callback) callback(context, code, size, data);
  }
  // Adds a known item; folder items answer isFolder.
  FileItemRecord& Know(const std::wstring& path, uint32_t state = kItemSynced, bool folder = false) {
    FileItemRecord r;
    // Clears the fields not set below; size and modified, for example, stay 0 until the test fills
    // them in.
    Zero(r);
    r.state = state;
    r.isFolder = folder ? 1 : 0;
    CopyText(r.localPath, path);
    // Knowing the same path again replaces its record. The returned reference points into the map
    // and stays valid when further items are added, so a test can go on editing the record.
    return items[path] = r;
  }

  // ---- the interface ----
  int32_t SetUserInt(const wchar_t* key, int32_t value) override {
    userInts[key] = value;
    return 1;
  }
  int32_t SetUserString(const wchar_t* key, const wchar_t* text) override {
    userStrings[key] = text;
    return 1;
  }
  int32_t GetUserInt(const wchar_t* key, int32_t def) override {
    // A find instead of operator[], so asking for a missing key does not create it, and a stored 0
    // is told apart from the default.
    auto it = userInts.find(key);
    return it == userInts.end() ? def : it->second;
  }
  void GetUserString(const wchar_t* key, wchar_t* buffer, uint32_t chars, const wchar_t* def) override {
    auto it = userStrings.find(key);
    // def is turned into a string when the key is missing, so it must not be null then.
    CopyText(buffer, chars, it == userStrings.end() ? std::wstring(def) : it->second);
  }
  int32_t SetGlobalInt(const wchar_t* key, int32_t value) override {
    globalInts[key] = value;
    return 1;
  }
  int32_t SetGlobalString(const wchar_t* key, const wchar_t* text) override {
    globalStrings[key] = text;
    Record("SetGlobalString", key, text);
    return 1;
  }
  int32_t GetGlobalInt(const wchar_t* key, int32_t def) override {
    auto it = globalInts.find(key);
    return it == globalInts.end() ? def : it->second;
  }
  void GetGlobalString(const wchar_t*, wchar_t* buffer, uint32_t chars, const wchar_t* def) override {
    CopyText(buffer, chars, def);
  }
  void SendStat(const wchar_t* text) override { Record("SendStat", text); }
  int32_t GetLoginJumpUrl(wchar_t* buffer, uint32_t chars, const wchar_t* dest) override {
    CopyText(buffer, chars, std::wstring(L"jump:") + dest);
    return 1;
  }
  int32_t GetUserDataDir(wchar_t* buffer, uint32_t chars) override {
    CopyText(buffer, chars, dataDir);
    return 1;
  }
  void SetCallback(CloudCallback cb, void* ctx) override {
    // A later call replaces the earlier pair; ctx comes back unchanged as the first argument of
    // each delivered event.
    callback = cb;
    context = ctx;
  }
  SyncStatusRecord* GetSyncStatus(SyncStatusRecord* record) override {
    Record("GetSyncStatus");
    *record = status;
    return record;
  }
  void SetUser(const wchar_t* user, int32_t, const wchar_t* password) override { Record("SetUser", user, password); }
  void Login() override {
    Record("Login");
    // Record has released lock_ by now, so the hook may itself call Count, Last or Deliver without
    // deadlock.
    if (onLogin) onLogin();
  }
  void Logout() override { Record("Logout"); }
  void SetDiskRoot(const wchar_t* root, const wchar_t* cloudRoot) override { Record("SetDiskRoot", root, cloudRoot); }
  void CleanCache() override {}
  void ClearUserData(const wchar_t* user, int32_t, int32_t mode) override { Record("ClearUserData", user, L"", mode); }
  int32_t ViewDirectory(const wchar_t* folder, int32_t limit) override {
    Record("ViewDirectory", folder, L"", limit);
    if (onViewDirectory) onViewDirectory(folder);
    return 1;
  }
  int32_t DownloadFile(const wchar_t* cloudPath, const wchar_t* output) override {
    Record("DownloadFile", cloudPath, output);
    return downloadAnswer;
  }
  void CancelDownload(const wchar_t* path, int32_t flags) override { Record("CancelDownload", path, L"", flags); }
  void FreeBuffer(void* pointer) override {
    // Counts a null pointer too. Blocks have to come from malloc or calloc, since std::free
    // releases them; unlike FreeBuffer2, this leaves no entry in calls.
    Freed(pointer);
    std::free(pointer);
  }
  int32_t GetFileInfo(const wchar_t* path, FileItemRecord* out) override {
    auto it = items.find(path);
    // On a miss the caller's record is left untouched.
    if (it == items.end()) return 0;
    *out = it->second;
    return 1;
  }
  int32_t RestartSync() override { return Record("RestartSync"), 1; }
  // The comma operator records first and then yields the preset answer; the one-line methods below
  // use the same form.
  int32_t RenameFile(const wchar_t* o, const wchar_t* n) override { return Record("RenameFile", o, n), renameAnswer; }
  int32_t RemoveItem(const wchar_t* p, int32_t f) override { return Record("RemoveItem", p, L"", f), removeAnswer; }
  void UserRequest(int32_t code) override { Record("UserRequest", L"", L"", code); }
  int32_t RequestUserTask() override { return 0; }
  int32_t DoSign() override { return Record("DoSign"), 1; }
  FileItemRecord* GetPathInfo(const wchar_t*, int32_t, uint32_t* count) override {
    if (count) *count = 0;
    return nullptr;
  }
  int32_t MoveItem(const wchar_t* s, const wchar_t* d) override { return Record("MoveItem", s, d), moveAnswer; }
  int32_t GetTaskList(int32_t, TaskListRecord*) override { return 0; }
  void ClearFinishCount() override { Record("ClearFinishCount"); }
  IGroupManagerNew* GetGroupManager() override { return Record("GetGroupManager"), group; }
  int32_t ViewCategory(const wchar_t* text, int32_t limit) override {
    Record("ViewCategory", text, L"", limit);
    return 1;
  }
  void ThumbSetSize(const wchar_t* size) override { Record("ThumbSetSize", size); }
  int32_t IsThumbType(const wchar_t* path) override {
    const std::wstring p = path;
    // Needs at least one character before the extension and matches case: "a.jpg" passes, ".jpg"
    // and "a.JPG" do not.
    return p.size() > 4 && p.substr(p.size() - 4) == L".jpg";
  }
  int32_t IsImageType(const wchar_t* path) override { return IsThumbType(path); }
  int32_t PullThumbs(const wchar_t* paths) override {
    // A wstring cannot be built from a null pointer, so null is recorded as the text "(null)",
    // which tests can check for.
    Record("PullThumbs", paths ? paths : L"(null)");
    return 1;
  }
  // The local paths asked for, each followed by a line break.
  int32_t RequestThumb(const ThumbRequestRecord* records, int32_t count) override {
    std::wstring paths;
    // Null records give an empty text, while count is still recorded as passed.
    for (int32_t i = 0; records != nullptr && i < count; ++i) paths += std::wstring(records[i].localPath) + L"\n";
    return Record("RequestThumb", paths, L"", count), 1;
  }
  int32_t CreateShare(const wchar_t* const* paths, int32_t count) override {
    // Keeps just the first path and the count; with a count of 0, paths is not read.
    return Record("CreateShare", count ? paths[0] : L"", L"", count), 1;
  }
  int32_t CancelShare(const wchar_t* s) override { return Record("CancelShare", s), 1; }
  void CancelShareByPath(const wchar_t* p) override { Record("CancelShareByPath", p); }
  int32_t SetSharePassword(const wchar_t* s, int32_t e) override { return Record("SetSharePassword", s, L"", e), 1; }
  void SendShareLink(const wchar_t* url, const wchar_t*, const wchar_t* const*, int32_t count) override {
    Record("SendShareLink", url, L"", count);
  }
  int32_t GetCacheItem(const wchar_t* p, int32_t flag) override { return Record("GetCacheItem", p, L"", flag), 1; }
  IHttpTask* CreateHttpTask() override { return nullptr; }
  int32_t GetHost(int32_t, wchar_t*, uint32_t) override { return 0; }
  void GetSignedApiUrl(const wchar_t*, const wchar_t*, wchar_t*, uint32_t) override {}
  void GetQTCookie(CUserToken*) override {}
  int32_t DoClientTask(const wchar_t*, const wchar_t*) override { return 0; }
  int32_t RefreshUserInfo() override { return Record("RefreshUserInfo"), 1; }
  int32_t CopyItem(const wchar_t* s, const wchar_t* d) override { return Record("CopyItem", s, d), copyAnswer; }
  int32_t UploadOutside(const wchar_t* t, const wchar_t* s) override { return Record("UploadOutside", t, s), 1; }
  // Answers 0, and DownloadsTest expects the binding to report true for it.
  int32_t CancelOutUpload(const wchar_t* p) override { return Record("CancelOutUpload", p), 0; }
  int32_t AddCopyCache(const wchar_t*, FileItemRecord*) override { return 0; }
  void WriteLog(int32_t, const wchar_t*) override {}
  void GetVideoPlayUrl(const wchar_t* c, const wchar_t* a, const wchar_t*, const wchar_t*, const wchar_t*,
                       const wchar_t*) override {
    Record("GetVideoPlayUrl", c, a);
  }
  void SetDevId(const wchar_t*) override {}
  void SetQidToken(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override {}
  HostConfig* GetHostConfig(HostConfig* out) override { return out; }
  int32_t PrioritizeTask(const wchar_t* p) override { return Record("PrioritizeTask", p), 1; }
  int32_t AddStatCount(int32_t id) override { return Record("AddStatCount", L"", L"", id), 1; }
  ISafeBox* GetSafeBox() override { return Record("GetSafeBox"), safeBox; }
  PathInfoEntry* GetPathInfoList(const wchar_t* path, int32_t recursion, uint32_t* count) override;
  void FreePathInfoList(PathInfoEntry* block) override {
    Record("FreePathInfoList");
    Freed(block);
    // Entries and path texts share one allocation, so a single free releases both.
    std::free(block);
  }
  int32_t CancelAllOutUploads() override { return Record("CancelAllOutUploads"), 0; }
  int32_t PauseTask(const wchar_t* p) override { return Record("PauseTask", p), 1; }
  int32_t ResumeTask(const wchar_t* p) override { return Record("ResumeTask", p), 1; }
  int32_t GetTransKey(char*, uint32_t, char*, uint32_t) override { return 0; }
  int32_t ViewBrowserFolder(const wchar_t* f, int32_t limit) override {
    return Record("ViewBrowserFolder", f, L"", limit), 1;
  }
  int32_t FindDuplicateFiles(const wchar_t* f) override { return Record("FindDuplicateFiles", f), duplicateAnswer; }
  void StopFindDuplicate() override { Record("StopFindDuplicate"); }
  void FindDuplicateFilesAgain(const wchar_t*) override {}
  int32_t GetHostList(int32_t, wchar_t*, uint32_t) override { return 0; }
  void GetShareList() override { Record("GetShareList"); }
  void FreeBuffer2(void* pointer) override {
    Record("FreeBuffer2");
    Freed(pointer);
    std::free(pointer);
  }
  int32_t GetTransferItem(const wchar_t*, FileItemRecord*) override { return 0; }

  ~FakeEngine() = default;

 private:
  // Atomic, so WaitFreed can poll without taking lock_.
  void Freed(void*) { ++freedCount; }
  void Record(const std::string& op, const std::wstring& a = L"", const std::wstring& b = L"", int32_t n = 0) {
    // Held just for the append. The mutex is not recursive, so nothing that holds it may call
    // Record, Count or Last.
    std::lock_guard<std::mutex> hold(lock_);
    calls.push_back({op, a, b, n});
  }
  std::mutex lock_;
};

// The known items under a folder (all depths with recursion), as one engine block: the
// entries, then their path texts.
inline PathInfoEntry* FakeEngine::GetPathInfoList(const wchar_t* path, int32_t recursion, uint32_t* count) {
  // The trailing slash keeps siblings out: "/r/album/" does not match "/r/albums/x.jpg", nor the
  // folder's own entry "/r/album".
  const std::wstring folder = std::wstring(path) + L"/";
  std::vector<const FileItemRecord*> found;
  // Without recursion, a further slash after the prefix rules an item out: below "/r/album",
  // "/r/album/a.jpg" is listed and "/r/album/sub/b.jpg" is not. Results follow the map's path
  // order.
  for (const auto& [p, r] : items)
    if (p.compare(0, folder.size(), folder) == 0 && (recursion || p.find(L'/', folder.size()) == std::wstring::npos))
      found.push_back(&r);
  // Written before the early return, so an empty folder gives a count of 0 along with null.
  if (count) *count = static_cast<uint32_t>(found.size());
  if (found.empty()) return nullptr;
  const size_t textBytes = kPathChars * sizeof(wchar_t);
  auto* block = static_cast<unsigned char*>(std::calloc(found.size(), sizeof(PathInfoEntry) + textBytes));
  auto* entries = reinterpret_cast<PathInfoEntry*>(block);
  // Texts start behind the last entry: with three items found, the third text lies at 3 *
  // sizeof(PathInfoEntry) bytes plus 2 * kPathChars characters.
  auto* texts = reinterpret_cast<wchar_t*>(block + found.size() * sizeof(PathInfoEntry));
  for (size_t i = 0; i < found.size(); ++i) {
    std::memcpy(entries[i].head, found[i], sizeof entries[i].head);
    CopyText(texts + i * kPathChars, kPathChars, found[i]->localPath);
    // Points into the same block, so the path is valid only until the block is freed.
    entries[i].path = texts + i * kPathChars;
  }
  return entries;
}

}  // namespace desk::testing
