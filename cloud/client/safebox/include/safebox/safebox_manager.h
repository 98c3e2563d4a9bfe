// CCloudSafeBoxMgr: skydesk's one manager of the safe box, the password-protected part of the
// user's cloud space. It sends the safe-box commands, keeps the safe key the service hands out
// after a correct password, keeps a listing cache of every safe-box folder listed and knows
// the safe box's local cache folder. It shows nothing: the safe-box windows call it and react
// to the messages it posts.
//
//   CheckPassword(text) --MD5 hex "pass"--> Authority.checkPass --Set-Cookie safe_key--> key
//   ListFolder(...) --token, safe_key, nid--> SFile.getNodeListByNid
//        \--> CmdState {task id, kind, value, data, command}
//   service --task ends--> WM_SAFEBOX_CMD_REPLY (wParam task id) to the reply window
//   reply window --OnCommandReply(task id)--> the kind's parser --> result message to every
//                                             notify window
//
// The key: empty means locked. A successful reply with a "safe_key" cookie replaces it; an
// accepted password whose reply has none leaves the box locked; Lock and Reset empty it, and
// replies to commands sent before them change neither the key nor the caches.
// The password is never stored or logged: only its MD5 leaves the manager.
//
// A text or record carried by a result message is handed to PostedRecords, one copy per
// window, and the message carries its number: the receiver takes it back with
// PostedRecords<T>::Take (TakeSafeBoxResult in the views). A number posted by anyone else
// takes nothing. When a post fails the manager takes its copy back itself.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands/cloud_cmd.h"
#include "groups/group_manager.h"
#include "groups/group_records.h"
#include "groups/transfer_batch.h"
#include "win/message.h"
#include "win/types.h"

namespace skydesk {

// What the manager takes from the engine binding (skyapi's binding object adapts itself).
class ISafeBoxEngineBinding {
 public:
  virtual ~ISafeBoxEngineBinding() = default;
  // The mirror root under which ".Vexacache" lives.
  virtual std::wstring GetDiskRoot() = 0;
  // Deletes the safe box's thumbnail folder (the safe-box interface's clean operation).
  virtual void CleanSafeBoxThumbnails() = 0;
  virtual void SetThumbSize(const std::wstring& sizeText) = 0;
  virtual void AddThumbItems(const std::vector<GroupThumbItem>& items) = 0;
  // A local path of the sync folder as its personal-space cloud path.
  virtual std::wstring ToCloudPath(const std::wstring& localPath) = 0;
  // 1 for a folder of the sync folder, 0 for a file, -1 when the engine has no record of it.
  virtual int GetFolderFlag(const std::wstring& localPath) = 0;
  // The engine's safe-box transfer queue; its events come back through OnTransferEvent.
  virtual void SafeBoxAddDownload(const std::wstring& safeKey, const std::wstring& nid, const std::wstring& remotePath,
                                  const std::wstring& localFolder) = 0;
  virtual void SafeBoxCancelDownload(const std::wstring& nid, const std::wstring& remotePath, int deleteResume) = 0;
  virtual void SafeBoxAddUpload(const std::wstring& safeKey, const std::wstring& remotePath,
                                const std::wstring& localFile) = 0;
  virtual void SafeBoxCancelUpload(const std::wstring& remotePath) = 0;
};

// The engine's safe-box transfer event (callback 4501).
struct SafeBoxTransferEvent {
  std::wstring remotePath;
  std::wstring nid;
  int done = 0;
  int percent = 0;
  int errorCategory = 0;
  int errorCode = 0;
};

// Network or HTTP failure of a safe-box command.
constexpr int SAFEBOX_ERR_NETWORK = 50000001;
// The service's answers the views treat specially.
constexpr int SAFEBOX_ERR_KEY_INVALID = 1002;
constexpr int SAFEBOX_ERR_NOT_ENABLED = 31203;
constexpr int SAFEBOX_ERR_PATH_TOO_LONG = 3021;
constexpr int SAFEBOX_ERR_TOO_MANY = 3401;
// A transfer the box's lock ended before it was handed to the engine.
constexpr int SAFEBOX_ERR_LOCKED = 50000003;

// Messages (WM_USER + offset). WM_SAFEBOX_CMD_REPLY goes to the reply window only; the rest
// to every notify window.
enum : UINT {
  // The transfer messages share their numbers with the group manager's: the groups window
  // relays group results under them, this manager posts safe-box results.
  WM_SAFEBOX_TRANSFER_PROGRESS = WM_USER + 280,  // lParam: the number of a GroupTransferItem
  WM_SAFEBOX_TRANSFERS_DONE = WM_USER + 281,     // done count; failed count (upload batches)
  WM_SAFEBOX_NOTHING_TO_UPLOAD = WM_USER + 284,
  WM_SAFEBOX_WALK_FOLDER = WM_USER + 290,  // items found so far
  WM_SAFEBOX_WALK_STEP = WM_USER + 291,
  WM_SAFEBOX_WALK_DONE = WM_USER + 292,
  WM_SAFEBOX_CMD_REPLY = WM_USER + 313,
  WM_SAFEBOX_OPEN_STATE = WM_USER + 314,       // result code; 1 when no key is held after it
  WM_SAFEBOX_PASSWORD_RESULT = WM_USER + 315,  // result code
  WM_SAFEBOX_LISTING = WM_USER + 317,          // lParam: the number of a std::wstring folder
  WM_SAFEBOX_SUBFOLDERS = WM_USER + 318,       // wParam: caller's value; lParam: the number of a std::vector<std::wstring>
  WM_SAFEBOX_LISTING_FAILED = WM_USER + 319,   // result code; the number of a std::wstring folder
  // The service's listing of an upload's target folder came (code 0, the cache holds it) or
  // failed: result code; the number of a std::wstring folder.
  WM_SAFEBOX_UPLOAD_LISTED = WM_USER + 311,
  WM_SAFEBOX_THUMBS_LISTED = WM_USER + 320,
  WM_SAFEBOX_DELETE_RESULT = WM_USER + 321,     // result code; the number of a std::wstring, the parent of the first item
  WM_SAFEBOX_MKDIR_RESULT = WM_USER + 322,      // lParam: the number of a SafeBoxNameRequest
  WM_SAFEBOX_RENAME_RESULT = WM_USER + 323,     // lParam: the number of a SafeBoxNameRequest
  WM_SAFEBOX_TRANSPORT_RESULT = WM_USER + 324,  // result code; the number of a std::wstring target (out) or 0 (in)
  WM_SAFEBOX_MOVE_RESULT = WM_USER + 325,       // result code; the number of a std::wstring source folder
  // The box was locked (Lock, Reset): a window that shows its content closes, once it finds
  // the manager still locked (a stray post of the number closes nothing).
  WM_SAFEBOX_LOCKED = WM_USER + 326,
  WM_SAFEBOX_START_TIMER = WM_USER + 330,       // timer id; period in ms
  WM_SAFEBOX_STOP_TIMER = WM_USER + 331,        // timer id
};

// The safe-box window's keep-alive timer of the safe key.
constexpr UINT kSafeKeyTimerId = 1002;

enum SafeBoxCmdKind : int {
  kSafeCheckOpen = 31,
  kSafeCheckPassword = 32,
  kSafeSubfolders = 33,
  kSafeListing = 34,
  kSafeDownloadListing = 35,
  kSafeThumbnails = 36,
  kSafeRecycle = 37,
  kSafeCreateDir = 38,
  kSafeTransportOut = 39,
  kSafeTransportIn = 40,
  kSafeMove = 41,
  kSafeRename = 42,
  kSafeSaveKey = 43,
  kSafeUploadListing = 44,
};

// The record of a folder creation or a rename, handed to the windows with its result.
struct SafeBoxNameRequest {
  std::wstring unused;
  std::wstring path;     // of the new folder, or of the item renamed
  std::wstring newName;  // rename only, as the caller gave it
  int result = 0;
};

class CCloudSafeBoxMgr {
 public:
  // The process-wide manager, made on first call.
  static CCloudSafeBoxMgr& Instance();

  CCloudSafeBoxMgr();
  virtual ~CCloudSafeBoxMgr();
  CCloudSafeBoxMgr(const CCloudSafeBoxMgr&) = delete;
  CCloudSafeBoxMgr& operator=(const CCloudSafeBoxMgr&) = delete;

  // ---- windows and wiring ----
  void SetBinding(ISafeBoxEngineBinding* binding) { binding_ = binding; }
  void SetReplyWindow(HWND window) { replyWnd_ = window; }
  void AddNotifyWindow(HWND window);
  // With `stop`, the windows that remain are told to stop the keep-alive timer.
  void RemoveNotifyWindow(HWND window, bool stop);
  // Posts to every live notify window (dead ones are dropped); false when none took it.
  bool NotifyWindows(UINT message, WPARAM wParam, LPARAM lParam);
  // From the reply window's handler of WM_SAFEBOX_CMD_REPLY (wParam). 0 for a task id that
  // matches no pending command.
  int OnCommandReply(int taskId);

  // ---- the key ----
  bool CheckSafeBoxOpen();
  // Each call is a new attempt: only the answer to the latest one reaches the windows (and
  // only it can open the box).
  bool CheckPassword(const std::wstring& password);
  // The password prompt went away: the answer to its attempt opens nothing and tells nothing.
  // Lock and Reset drop it too.
  void DropPasswordCheck() { ++passwordAttempt_; }
  // The keep-alive: a new key or a renewed life (the window's timer 1002 calls it).
  bool SaveSafeKey();
  // Empties the key, cleans the thumbnails, ends the batch's files still waiting for the engine
  // (none goes with the empty key; each is reported failed with SAFEBOX_ERR_LOCKED, those in
  // the engine go on), drops the download walk, deletes the plain copies in the cache folder
  // (files opened, pictures viewed in full, items copied for another program) and posts
  // WM_SAFEBOX_LOCKED to every notify window.
  void Lock();
  bool IsLocked() const { return safeKey_.empty(); }
  // Counts the locks (Lock, Reset): a window whose wait spans a lock shows nothing of what
  // came during it.
  int LockCount() const { return lockGeneration_; }
  // True while the box is open and the service refused its key (1002) in a reply to a command
  // sent since the last lock, or the engine in a transfer of this opening: a refusal locks
  // only the opening its request went under, never one made after it.
  bool KeyRefusedInThisOpening() const { return !IsLocked() && refusedGeneration_ == lockGeneration_; }
  // Logout or account switch: locked, caches emptied; pending commands stay to be answered.
  void Reset();
  std::wstring GetSafeKey() const { return safeKey_; }
  int KeepAliveMs() const { return keepAliveMs_; }
  void CleanThumbnails();

  // ---- file commands (each true when sent or answered from the cache) ----
  // Without a key (locked) each of them sends nothing, answers nothing from the cache and is
  // false: a command that reaches the manager after a lock (a queued pick, a posted message,
  // another window) never goes to the service with an empty key.
  bool ListFolder(const std::wstring& path, bool force);
  bool ListFolderForDownload(const std::wstring& path);
  // Asks the service for the folder's listing before an upload into it, so that name clashes
  // are judged against what the box holds now (the cache may never have listed the folder,
  // or listed it before another client changed it); WM_SAFEBOX_UPLOAD_LISTED answers.
  bool ListFolderForUpload(const std::wstring& path);
  bool ListSubfolders(int value, const std::wstring& path);
  bool GetThumbnails(const std::wstring& folder, const std::wstring& sizeText);
  bool Recycle(const std::vector<std::wstring>& paths);
  bool CreateDir(const std::wstring& path);
  bool Rename(const std::wstring& path, const std::wstring& newName);
  bool Move(const std::vector<std::wstring>& paths, const std::wstring& destination);
  // The moves out of and into the box.
  bool TransportFromSafeBox(const std::wstring& destination, const std::vector<std::wstring>& paths);
  bool TransportToSafeBox(const std::wstring& destination, const std::vector<std::wstring>& localPaths);

  // ---- transfers ----
  // Like the file commands, none of these hands anything to the engine while the box is
  // locked (it would go with an empty key): each is false (0) then, whoever calls it.
  // A new download batch of the items (folders are walked first; `target` may be empty).
  bool DownloadFiles(const std::vector<CloudFileInfo>& items, const std::wstring& target);
  // Lists the next folder of the walk (the file list calls it on WM_SAFEBOX_WALK_STEP).
  // `walk` is the walk the step message named (its wParam; 0: whichever walk runs): a step of
  // a walk dropped since lists nothing and ends nothing of the one that runs now.
  void WalkNextFolder(intptr_t walk = 0);
  // Hands the walked files to the engine (the file list calls it on WM_SAFEBOX_WALK_DONE).
  // `walk` is the walk the end message named (its wParam; 0: whichever walk runs): the end of a
  // walk dropped since hands out nothing of the one that runs now.
  bool StartDownloads(intptr_t walk = 0);
  void GetDownloadItems(std::vector<CloudFileInfo>& out);
  // 1 when a batch was started (also an empty one); 0 for nothing selected, an abort, a
  // locked box, or a lock while the callback was asked (nothing goes to the engine then).
  int UploadFiles(const std::vector<std::wstring>& localPaths, const std::wstring& target,
                  IPreUploadCallback* callback);
  // From the engine binding's callback thread, for every event 4501.
  void OnTransferEvent(const SafeBoxTransferEvent& event);
  // The done flag, error code and percent of the batch's item of that path; a path of no
  // batch is done, except while a download's walk has not been handed out yet (nothing of it
  // is in the batch then): 0, no error and 0%.
  int GetTransferState(const std::wstring& remotePath, int* errorCode, int* percent) const;
  int GetProgress(uint64_t* total, uint64_t* done) const;
  // The files the current batch holds (none once a lock dropped the walk before
  // its hand-out, or after a reset).
  size_t TransferCount() const { return batch_.Size(); }
  // Cancels the batch's transfers and drops a download walk not handed out yet (its folders
  // are not listed, its files never go); 1 when there was either, else 0.
  int CancelTransfers(int deleteResume);
  void ResetTransfers();

  // ---- the listing cache ----
  bool GetCachedFileInfo(const std::wstring& path, CloudFileInfo& out) const;
  // Where a folder no longer cached at `path` was moved to (and is cached); "" when unknown.
  std::wstring MovedTo(const std::wstring& path) const;
  bool GetCachedChildren(const std::wstring& folder, std::vector<CloudFileInfo>& out) const;
  void MarkForRefresh(const std::wstring& folder);
  // Hands the engine the cached thumbnail addresses of the files to fetch into the cache
  // folder; false while the box is locked (nothing is fetched onto the disk then).
  bool RequestThumbnailFiles(const std::vector<std::wstring>& paths, const std::wstring& sizeText);
  void UpdateListingCache(const std::wstring& folder, const std::vector<CloudFileInfo>& entries);

  // ---- the cache folder ----
  std::wstring CacheFolder();
  // The cache folder under a mirror root (any thread).
  static std::wstring CacheFolderOf(const std::wstring& root);
  // Deletes everything inside the cache folder (the folder stays); false when something
  // could not be deleted.
  bool RemoveCachedCopies();
  // The local file of a safe-box path; "" when a part of the path is empty, "." or ".." or
  // holds a '\\' (such a path never becomes a local path).
  std::wstring RemoteToLocalPath(const std::wstring& path);
  bool LocalToRemotePath(const std::wstring& localPath, std::wstring& out);

  // The value of the cookie named "safe_key" in a Set-Cookie header's text (pieces split at
  // ';'); false when there is none.
  static bool SafeKeyFromCookieHeader(const std::string& header, std::wstring& key);

  // Read-outs for tests.
  size_t PendingCount() const { return pending_.size(); }
  // For tests of what runs over the manager without the service behind it: the box as an
  // accepted password leaves it, holding `key` (only the service can judge a key).
  void SetKeyForTests(const std::wstring& key) { StoreKey(key); }

 private:
  struct CmdState {
    int taskId = -1;
    int kind = 0;
    intptr_t value = 0;
    void* data = nullptr;
    std::unique_ptr<CloudCmd> command;
    int generation = 0;  // lockGeneration_ when sent
    uint64_t marksAt = 0;  // markClock_ when sent
  };
  // What travels with a move within the box: the folder the items leave (the windows are
  // handed a copy of it), the one they go to, and the moved folders' old paths.
  struct MoveRequest {
    std::wstring source, destination;
    std::vector<std::wstring> folders;
  };
  struct Send {
    const wchar_t* method;
    int kind;
    intptr_t value = 0;
    void* data = nullptr;
    bool post = false;
    std::vector<std::pair<const char*, std::wstring>> params{};  // after token (and safe_key)
    std::vector<std::pair<const char*, std::wstring>> formFields{};
    std::wstring logText{};
  };

  // Makes, registers and starts one command; false when nothing was sent (the data is then
  // the caller's to free).
  bool SendCommand(const Send& send);
  // The same with heap data that travels with the command: freed here when nothing was sent.
  template <class T>
  bool SendOwning(Send send, std::unique_ptr<T> data) {
    send.data = data.get();
    if (!SendCommand(send)) return false;
    data.release();  // the reply hands it on or frees it
    return true;
  }
  bool ReplyWindowAlive() const;
  // The one check of everything that needs the key, a command to the service or work handed
  // to the engine (transfers, thumbnails): false while the box is locked (the refusal is
  // logged with `what`), and the caller then sends or hands out nothing.
  bool KeyHeldFor(const std::wstring& what) const;
  int DispatchReply(CmdState& state);
  bool ParseResult(CloudCmd& command, int& code);
  // The code the windows hear for a file command's answer: the reply's own, or, for a command
  // sent before the last lock, a refusal of the old key (SAFEBOX_ERR_KEY_INVALID), which they
  // drop as they drop any refusal of an earlier opening; `folder`, when given, is listed anew
  // if that late command went through.
  int CommandResult(CloudCmd& command, const std::wstring* folder);
  // The failure code of a reply that did not parse; a refusal of the key (1002) to a command
  // of this opening is noted for KeyRefusedInThisOpening.
  int ReplyFailure(CloudCmd& command);
  // Lock's end of the transfers: the batch's waiting files and the walk.
  void EndTransfersAtLock();
  // Forgets the folder walk under way: its folders are not listed, its files not handed out.
  // Answers the walk dropped (0 when none ran).
  intptr_t DropWalk();
  // Drops the walk and, when one ran, tells whoever waits for its end (the copy helper's
  // waiting box) that it ended.
  void EndWalk();
  // `current`: the answer is to the attempt under way; only then is its key taken.
  bool ParsePasswordResult(CloudCmd& command, bool current, int& code);
  // The value of the reply's "safe_key" cookie; false when there is none.
  static bool ReadSafeKeyCookie(CloudCmd& command, std::wstring& key);
  void TakeKeyFrom(CloudCmd& command);
  void StoreKey(const std::wstring& key);
  // The plain children of `folder` among the reply's "node_list" elements.
  static std::vector<CloudFileInfo> ReadFolderEntries(const XmlNode* root, const std::wstring& folder);
  void ReadFolderList(CmdState& state, UINT listed, UINT failed);
  void ReadSubfolderList(CmdState& state);
  void ReadThumbnailList(CmdState& state);
  // A listing of `folder` asked when markClock_ was `sentAt` came: the cache takes it, and
  // it clears the folder's mark when it was asked after the mark was set.
  void ListingReceived(const std::wstring& folder, const std::vector<CloudFileInfo>& entries, uint64_t sentAt);
  // A move that went changed its source, its destination and whatever was listed under a
  // moved folder's old path: each is listed anew when it is next shown.
  // `moved`: the service answered that the move went; otherwise its answer was lost and the
  // folders may still be where they were.
  void MarkMovedForRefresh(const MoveRequest& move, bool moved);
  // The folder `from` is now at `to`: what the cache held at and below it is held there.
  void Relocate(const std::wstring& from, const std::wstring& to);
  // The folder a listing's entries sit in ("" for a listing without entries).
  static std::wstring ListedAt(const XmlNode* root);
  // A listing of `folder` whose entries sit under another path: the folder was moved there
  // (by a move whose answer was lost, or by another client); the cache follows it, and
  // `folder` names the new place. True when it moved.
  bool FollowListing(const XmlNode* root, std::wstring& folder);
  // The cached folder at `path`, or at the place it was moved to (then `path` names it).
  const CloudFileInfo* CachedFolderAt(std::wstring& path);
  // The path a file found by the download walk has in the tree the user chose: a folder the
  // walk found moved keeps its place in that tree. Under walkLock_.
  std::wstring WalkPathOf(const std::wstring& path) const;
  template <class T>
  void PostRecord(UINT message, WPARAM wParam, T* record);
  void FreeData(int kind, void* data, intptr_t value);
  // Node ids and paths of the cached items among `paths`, each list joined by '|'.
  void CachedIds(const std::vector<std::wstring>& paths, std::wstring& pathList, std::wstring& nidList) const;
  const CloudFileInfo* Cached(const std::wstring& path) const;
  void ReadDownloadList(CmdState& state);
  void HandOut(const GroupTransferItem& item, bool upload);
  TransferBatch::Hooks BatchHooks();
  // The safe key is kept alive from the hand-out of a batch until its last file has ended
  // (or the batch is cancelled): started before the first file goes, so that an end that comes
  // at once cannot precede the start.
  void StartKeepAlive();
  void StopKeepAliveWhenIdle();

  // Read on the engine's callback thread too; set on the user-interface thread.
  std::atomic<ISafeBoxEngineBinding*> binding_{nullptr};
  ISafeBoxEngineBinding* Binding() const { return binding_.load(); }
  HWND replyWnd_ = nullptr;
  std::recursive_mutex notifyLock_;  // the transfer messages are posted from the callback thread
  std::set<HWND> notifyWnds_;
  // The folders to list anew when next shown, each with markClock_ as it was marked.
  std::map<std::wstring, uint64_t> refreshMarks_;
  uint64_t markClock_ = 0;
  // Folders moved away, by old cache key: the path each was moved to.
  std::map<std::wstring, std::wstring> relocated_;
  std::list<CmdState> pending_;
  std::wstring safeKey_;
  std::wstring cacheDir_;
  std::map<std::wstring, CloudFileInfo> files_;
  std::map<std::wstring, std::vector<std::wstring>> children_;
  std::map<std::wstring, int64_t> subfolderNids_;
  int keepAliveMs_ = 0;
  std::atomic<bool> keepingAlive_{false};  // a start was posted and no stop since
  // Counts Lock and Reset. A reply to a command sent before the last of them neither brings
  // the key back nor fills the caches (its listing fails with 1002).
  // Read on the engine's callback thread too.
  std::atomic<int> lockGeneration_{0};
  // lockGeneration_ of the last refusal of the key (-1: none).
  std::atomic<int> refusedGeneration_{-1};
  bool replyStale_ = false;  // of the reply being dispatched
  // Counts the password attempts and their drops; a check carries the count it was sent with.
  intptr_t passwordAttempt_ = 0;

  // Transfers. The walk's members under walkLock_; the batch locks itself. The key a waiting
  // item is handed out with is read on the callback thread: keyLock_.
  mutable std::recursive_mutex walkLock_;
  std::wstring downloadTarget_, downloadParent_;
  std::deque<std::wstring> foldersToWalk_;
  // Folders the walk found moved, by the cache key of their new place: their path in the walk.
  std::map<std::wstring, std::wstring> walkMoved_;
  std::vector<CloudFileInfo> downloadItems_;
  // lockGeneration_ when the walk began: a walk belongs to the opening it started under, and
  // neither lists nor hands out anything after a lock.
  int walkGeneration_ = 0;
  // From DownloadFiles until its files are handed out (or a cancel, a lock or a reset drops
  // the walk).
  bool walkPending_ = false;
  // Counts the walks begun and dropped: a walk's listing and its messages carry it, and an
  // answer or a step that comes after its walk was dropped or replaced adds nothing and takes
  // no step.
  intptr_t walkId_ = 0;
  // lockGeneration_ when the batch began: a refusal of the key in its events counts against
  // that opening only.
  std::atomic<int> batchGeneration_{0};
  mutable std::mutex keyLock_;
  std::wstring transferKey_;  // the key the batch's items are handed out with
  TransferBatch batch_{BatchHooks()};
};

}  // namespace skydesk
