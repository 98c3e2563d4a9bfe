// CCloudCmdGroup: skydesk's one manager of shared groups. It issues the group API's
// commands, reads their XML replies, keeps the user's groups, the hot groups and a cache of
// folder listings per group, and computes the local cache paths of group files.
//
// Every command is one call on the user-interface thread:
//
//   RequestGroupList(...) --CloudCmd (token in the Cookie header)--> service
//        \--> PendingGroupCommand {task id, kind, sub-kind, payload, command}
//   service --task ends--> WM_GROUP_COMMAND_REPLY (wParam task id) to the owner window
//   owner window --OnCommandReply(task id)--> DispatchReply by kind --> result message(s)
//
// A result message that carries a record hands it to PostedRecords and posts the number it
// gets back; the receiver takes the record by that number (TakeGroupResult, or the texts'
// GroupResultText), so a number posted by another process gives nothing. When the owner
// window is gone the message is not posted and the manager takes the record back itself.
//
// Commands on one group's files or members go to the group's cluster host
// (GetHostForGroup); the others to the group API's host kind.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commands/cloud_cmd.h"
#include "foundation/posted_records.h"
#include "groups/group_engine.h"
#include "groups/group_records.h"
#include "groups/transfer_batch.h"
#include "win/message.h"
#include "win/types.h"
#include "win/user.h"

namespace skydesk {

// The result of a group sign-in (WM_GROUP_SIGNIN_RESULT: lParam its number).
struct GroupSignInResult {
  uint64_t size = 0;  // bytes of space the sign-in added to the group
  int people = 0;     // how many signed in today
};

// A fresh folder listing (WM_GROUP_FOLDER_LISTED: lParam its number).
struct GroupFolderListing {
  GroupFolderRequest request;
  std::vector<CloudFileInfo> listing;
};

// Result messages (WM_USER + offset).
enum : UINT {
  WM_GROUP_COMMAND_REPLY = WM_USER + 256,
  WM_GROUP_LIST_CURRENT = WM_USER + 257,  // wParam 1: the list announced again with its logos
  WM_GROUP_HOT_LIST_CURRENT = WM_USER + 258,
  // Below, "lParam a T" is the number of a T handed to PostedRecords (TakeGroupResult<T>).
  WM_GROUP_FOLDER_FAILED = WM_USER + 261,  // wParam the error code, lParam a GroupFolderRequest
  WM_GROUP_FOLDER_LISTED = WM_USER + 263,  // lParam a GroupFolderListing
  WM_GROUP_FOLDER_CACHED = WM_USER + 264,  // lParam a GroupFolderRequest
  WM_GROUP_THUMBS_READY = WM_USER + 265,  // lParam a GroupFolderRequest (TakeGroupThumbsReady)
  WM_GROUP_RECYCLED = WM_USER + 266,      // wParam 1 when the reply was read, lParam a GroupRecycleRequest
  WM_GROUP_RENAME_DONE = WM_USER + 267,   // the same with a GroupRenameRequest
  WM_GROUP_DIR_CREATED = WM_USER + 268,   // the same with a GroupRenameRequest
  WM_GROUP_MEMBER_KICKED = WM_USER + 269,  // the same with a GroupKickRequest
  WM_GROUP_LIST_LOADED = WM_USER + 270,
  WM_GROUP_LIST_FAILED = WM_USER + 271,
  WM_GROUP_TRANSFER_UPDATE = WM_USER + 280,  // lParam a GroupTransferItem
  WM_GROUP_BATCH_DONE = WM_USER + 281,
  WM_GROUP_NOTIFY = WM_USER + 282,
  WM_GROUP_GROUPS_RESULT = WM_USER + 283,
  WM_GROUP_UPLOAD_EMPTY = WM_USER + 284,
  WM_GROUP_DUMP_TO_PAN_DONE = WM_USER + 286,    // lParam the number of a handed-out GroupDumpResult
  WM_GROUP_DUMP_TO_GROUP_DONE = WM_USER + 287,  // lParam the number of a handed-out GroupDumpResult
  WM_GROUP_CRAWL_PROGRESS = WM_USER + 290,
  WM_GROUP_CRAWL_STEP = WM_USER + 291,
  WM_GROUP_CRAWL_DONE = WM_USER + 292,
  WM_GROUP_LEFT = WM_USER + 293,
  WM_GROUP_SIGNIN_RESULT = WM_USER + 295,  // wParam the error code, else lParam a GroupSignInResult
  WM_GROUP_NODE_FOUND = WM_USER + 296,     // wParam the error code, else lParam a GroupResultText of the node id
  WM_GROUP_JOIN_RESULT = WM_USER + 297,    // wParam the code, lParam a GroupResultText of the group id
  WM_GROUP_JOINS_DONE = WM_USER + 298,
  WM_GROUP_UPDATE_COUNT = WM_USER + 299,
  WM_GROUP_COUNT_CLEARED = WM_USER + 300,  // wParam the code, lParam a GroupResultText of the group id
  WM_GROUP_GUIDE_GROUPS = WM_USER + 305,   // wParam 1 when read, lParam a std::vector<CloudGroupInfo>
};

// The record the manager handed out under a posted number; null for a number it did not hand
// out, or one taken already.
template <class T>
std::unique_ptr<T> TakeGroupResult(LPARAM number) {
  return PostedRecords<T>::Take(static_cast<std::uintptr_t>(number));
}

class CCloudCmdGroup;
// A text of one result message (node id, group id): a number handed for one message gives
// nothing when taken for another.
template <UINT Message>
using GroupResultText = PostedText<CCloudCmdGroup, Message>;

// The folder whose thumbnail addresses are ready, posted under WM_GROUP_THUMBS_READY (and
// forwarded to the picture viewer as it is); null for a number the manager did not hand out,
// or one taken already.
inline std::unique_ptr<GroupFolderRequest> TakeGroupThumbsReady(LPARAM number) {
  return PostedRecords<GroupFolderRequest>::Take(static_cast<std::uintptr_t>(number));
}

// The result of a copy posted (and relayed by the groups window) under WM_GROUP_DUMP_TO_PAN_DONE
// or _TO_GROUP_DONE; null for a number no sender handed out, or one taken already.
inline std::unique_ptr<GroupDumpResult> TakeGroupDumpResult(LPARAM number) {
  return PostedRecords<GroupDumpResult>::Take(static_cast<std::uintptr_t>(number));
}

// The picture viewer's loading window (a window of this class in this process) waits for one
// picture of the group queue: it is asked with WM_DOWNLOADLOADING_QUERY (wParam the number of a
// DownloadWaitText of the picture's local cache path, which the window takes; answer 1 when it
// waits for it) and, once
// that picture has ended, told with WM_DOWNLOADLOADING_PROGRESS (wParam error category, lParam
// error code). Events it claims go nowhere else.
constexpr const wchar_t* kLoadingWindowClass = L"{225B0649-5C4C-43db-BB3E-C2DD5AC0C850}";
enum : UINT {
  WM_DOWNLOADLOADING_QUERY = WM_USER + 1122,
  WM_DOWNLOADLOADING_PROGRESS = WM_USER + 1123,
};

// A local file of an upload that cannot be read.
constexpr int GROUP_ERR_UNREADABLE = 50000002;
// A network or server failure of a group command.
constexpr int GROUP_ERR_NETWORK = 50000001;

// Command kinds (the dispatch switch).
enum GroupCmdKind : int {
  kGroupList = 1,
  kHotGroups = 2,
  kJoin = 4,
  kBatchJoin = 5,
  kFolderListing = 8,
  kFolderThumbs = 9,
  kRecycle = 10,
  kRename = 11,
  kCreateDir = 12,
  kGroupSpace = 13,
  kDumpDirToPan = 14,
  kDumpFilesToPan = 15,
  kDumpNames = 16,  // sub-kind 5: File.getNodeByNames; 6: GroupFile.getNodeByNamesForDump
  kDumpDirToGroup = 17,
  kDumpFilesToGroup = 18,
  kLeave = 19,
  kConfig = 20,
  kSignIn = 21,
  kNodeByName = 22,
  kKickMember = 23,
  kUpdateCounts = 24,
  kClearCount = 25,
  kPublicCounts = 26,
  kGuideGroups = 27,
};

// Listing modes (sub-kind of kFolderListing).
enum GroupListingMode : int { kPlainListing = 0, kWalkListing = 1 };

// Role codes of the user in a group (from user_role 1, 5, 10). Creator and manager may change
// every file of the group; other members only their own.
enum GroupRole : int { kRoleNone = 0, kRoleCreator = 1, kRoleMember = 2, kRoleManager = 3 };

// The text before the last '/'; "/" when that is empty; "" for a path without '/'.
std::wstring GetRemoteParentPath(const std::wstring& path);

class CCloudCmdGroup final : public IGroupEngineObserver {
 public:
  // The process-wide manager, made on first call.
  static CCloudCmdGroup& Instance();

  CCloudCmdGroup();
  ~CCloudCmdGroup();
  CCloudCmdGroup(const CCloudCmdGroup&) = delete;
  CCloudCmdGroup& operator=(const CCloudCmdGroup&) = delete;

  // ---- life and wiring ----
  int SetOwner(HWND window, IGroupEngineBinding* binding);
  int ClearOwner();
  // Frees the results still queued for a window that goes (the owner after ClearOwner): no
  // handler will take them. Returns how many were taken.
  static size_t ReleaseQueuedResults(HWND window);
  // The engine binding given with the owner (null before SetOwner and after ClearOwner): the
  // copies with the personal space read its mirror root and cloud paths.
  IGroupEngineBinding* GetBinding() const { return Binding(); }
  // From the owner's handler of WM_GROUP_COMMAND_REPLY (wParam).
  void OnCommandReply(int taskId);
  // Account switch or logout: groups, caches and join results go; pending commands stay.
  void Reset() override;
  bool PostToOwner(UINT message, WPARAM wParam, LPARAM lParam);
  void AddNotifyWindow(HWND window);
  void RemoveNotifyWindow(HWND window);
  void BroadcastToNotifyWindows(UINT message, WPARAM wParam, LPARAM lParam);
  // The same with a record (a copy or transfer result): each window is lent a copy of its own
  // (HandedForSend) for the time of its send, and the message carries that copy's number in
  // lParam. True when a window answered nonzero (it took the result as its own).
  template <class T>
  bool BroadcastLentToNotifyWindows(UINT message, WPARAM wParam, const T& record) {
    std::lock_guard<std::recursive_mutex> hold(notifyLock_);
    const auto windows = notifyWindows_;
    bool taken = false;
    for (HWND window : windows)
      if (notifyWindows_.count(window) != 0 && IsWindow(window))
        taken |= SendMessageW(window, message, wParam, static_cast<LPARAM>(HandedForSend<T>(record).Number())) != 0;
    return taken;
  }
  // The signed-in account's id (for CanModifyFile); the application supplies it.
  void SetAccountIdSource(std::function<std::wstring()> source) { accountId_ = std::move(source); }
  std::wstring AccountId() const { return accountId_ ? accountId_() : std::wstring(); }
  // The group API's default host; empty: the engine's host of the group API kind (7).
  void SetDefaultGroupHost(std::wstring host) { defaultHost_ = std::move(host); }

  // ---- group list and membership ----
  int RequestGroupList(bool force);
  int RequestHotGroups(int categoryId);
  int ApplyJoin(const std::wstring& gid, const std::wstring& code, bool batch);
  int JoinGroups(const std::vector<std::pair<std::wstring, std::wstring>>& groups);
  void GetJoinResults(std::map<std::wstring, int>& out) const { out = joinResults_; }
  int LeaveGroup(const std::wstring& gid, bool disband);
  int KickMember(const std::wstring& gid, const std::wstring& memberId, const std::wstring& memberName, bool clean);

  void GetGroupList(std::vector<CloudGroupInfo>& out) const { out = groups_; }
  void GetHotGroupList(std::vector<CloudGroupInfo>& out) const { out = hotGroups_; }
  int HasGroups() const { return groups_.empty() ? 0 : 1; }
  int HotGroupTotal() const { return hotGroupTotal_; }
  std::wstring GetGroupName(const std::wstring& gid) const;
  int GetUserRole(const std::wstring& gid) const;
  int CanModifyFile(const std::wstring& gid, const std::wstring& remotePath) const;
  std::wstring GetHostForGroup(const std::wstring& gid) const;
  static int MapUserRole(int userRole);

  // ---- group files and the folder cache ----
  int ListGroupFolder(const GroupFolderRequest& request, bool force);
  int ListDownloadFolder(const std::wstring& gid, const std::wstring& path);
  void UpdateFolderCache(const GroupFolderRequest& request, const std::vector<CloudFileInfo>& listing);
  int GetCachedFolderListing(const GroupFolderRequest& request, std::vector<CloudFileInfo>& out, bool withSelf) const;
  // Every cached entry below the folder (its own record first with `withSelf`), depth first in
  // listing order; folders whose listing was never cached add no children. 0 when the folder
  // itself is not cached.
  int GetCachedFolderTree(const GroupFolderRequest& request, std::vector<CloudFileInfo>& out, bool withSelf) const;
  // The folders and files GetCachedFolderTree gives for the folder (the properties dialog).
  int CountCachedFolderTree(const std::wstring& gid, const std::wstring& folder, int* folders, int* files) const;
  void RemoveFromGroupCache(const std::wstring& gid, const std::vector<std::wstring>& paths);
  int RequestGroupThumbs(const std::wstring& gid, const std::wstring& folder, const std::wstring& sizeText);
  // Hands the thumbnails of the cached files among `paths` to the engine.
  void QueueGroupThumbDownloads(const std::wstring& gid, int sizeCode, const std::vector<std::wstring>& paths);
  // The engine fetches the pictures of its last request only (one still on its way when
  // another comes is dropped), so every request the manager makes names, beside its own
  // pictures, the logos still awaited and, at the logos' size, the last folder's thumbnails.
  void QueueThumbItems(const std::wstring& gid, const std::vector<CloudFileInfo>& records, const std::wstring& sizeText);
  int RecycleFiles(const std::wstring& gid, const std::vector<std::wstring>& paths);
  int RenameFile(const std::wstring& gid, const std::wstring& oldPath, const std::wstring& newPath);
  int GetGroupCacheFileInfo(const std::wstring& gid, const std::wstring& remotePath, CloudFileInfo& out) const;
  int GetCacheFileInfoByLocalPath(const std::wstring& localPath, CloudFileInfo& out) const;

  // ---- folder creation, group space, sign-in, configuration, node lookup, guide ----
  int CreateDir(const std::wstring& gid, const std::wstring& path);
  static std::wstring JoinRemotePath(const std::wstring& folder, const std::wstring& name);
  int QueryGroupSpace(const std::wstring& gid, HWND window);
  int GetGroupInfo(const std::wstring& gid, CloudGroupInfo& out) const;
  int SignIn(const std::wstring& gid);
  // "Sys.getConfig": its reply goes to replyWindow (the owner when null) as
  // WM_GROUP_COMMAND_REPLY, whose handler passes it to OnCommandReply; the reply's texts
  // go to the config sink.
  int RequestConfig(HWND replyWindow = nullptr);
  int FindNodeByName(const std::wstring& localPath);
  int RequestGuideGroups(HWND window);
  // Where the configuration's texts go (the application keeps them): the advertisement's
  // address and text, and the client version the service offers.
  using ConfigSink =
      std::function<void(const std::wstring& url, const std::wstring& description, const std::wstring& version)>;
  void SetAdvertSink(ConfigSink sink) { advertSink_ = std::move(sink); }

  // ---- update counts, public-group file counts, logos ----
  int RequestUpdateCounts(bool fetchLogos);
  int HasFileUpdateCount(const std::wstring& gid, int* count) const;
  int ClearUpdateCount(const std::wstring& gid);
  void OnCountCleared(const std::wstring& gid);
  int GetHotGroupTotal(int* total) const;
  int RequestPublicCounts();
  void LoadLogos(int mode);
  // From the engine binding's worker thread: a requested picture is stored at `localFile`.
  void OnThumbnailReady(const std::wstring& requestedPath, const std::wstring& localFile) override;
  // How long a logo fetch waits for its last picture before the list is announced without
  // it: a logo the engine never stores must not keep the group home page empty.
  static constexpr UINT kLogoWaitMs = 20000;
  void SetLogoWaitMs(UINT ms) { logoWaitMs_ = ms; }
  // Ends the logo fetch of a list (0 the user's groups, 1 hot groups) on the user-interface
  // thread: the manager's timer window calls it when the list's last picture has arrived or
  // its wait is over.
  void EndLogoFetch(int mode);

  // ---- transfers ----
  // At most this many items of a batch are in the engine at once.
  static constexpr int kEngineSlots = TransferBatch::kEngineSlots;
  int DownloadFiles(const std::wstring& gid, const std::vector<CloudFileInfo>& items, const std::wstring& targetFolder);
  void ListNextDownloadFolder();
  void StartGroupDownloads();
  void GetDownloadSet(std::wstring& gid, std::vector<CloudFileInfo>& items);
  int UploadToGroup(const std::wstring& gid, const std::vector<std::wstring>& localPaths,
                    const std::wstring& remoteFolder, IPreUploadCallback* callback);
  // From the engine binding's callback thread, for every event 4001.
  void OnGroupTransferEvent(const GroupTransferEvent& event) override;
  int GetTransferState(const std::wstring& gid, const std::wstring& remotePath, int* errorCode, int* percent);
  int GetTransferProgress(uint64_t* total, uint64_t* done);
  int CancelTransfers(const std::wstring& gid, int deleteResume);
  void ResetTransfers();

  // ---- copies between a group and the personal space ----
  int DumpToPan(const std::wstring& gid, const std::wstring& target, const std::vector<std::wstring>& paths);
  int DumpFromPan(const std::wstring& gid, const std::wstring& target, const std::vector<std::wstring>& localPaths,
                  IPreImportCallback* callback);
  void ClearCopyQueue() { copyQueue_.clear(); }

  // ---- error texts ----
  std::wstring GetErrorText(int code) const;

  // ---- paths ----
  // The local cache path of a group file; "" when the group id or a part of the remote path
  // could leave the group's cache folder (empty, ".", ".." or holding a separator).
  std::wstring GetGroupLocalPath(const std::wstring& gid, const std::wstring& remotePath);
  // The same path under the mirror root `root`, touching no member (any thread).
  static std::wstring GroupCachePath(const std::wstring& root, const std::wstring& gid, const std::wstring& remotePath);
  // The local file of a logo; "" for a name that is not one plain file name.
  std::wstring GetLogoLocalPath(const std::wstring& fileName) const;
  std::wstring CacheFolderText() const { return cacheFolder_; }
  static int SplitGroupLocalPath(const std::wstring& localPath, std::wstring& gid, std::wstring& remotePath);
  static std::wstring NormalizeRemotePath(const std::wstring& path, bool trailingSlash);
  static std::wstring GetFileNameFromPath(const std::wstring& path);
  static std::wstring MakeRemoteChildPath(const std::wstring& localPath, const std::wstring& remoteFolder);
  static int IsPathPrefix(const std::wstring& prefix, const std::wstring& path);
  std::wstring GetGroupDisplayPath(const std::wstring& gid, const std::wstring& remotePath, bool byName) const;
  std::wstring GetDisplayPathFromLocalPath(const std::wstring& localPath, bool byName) const;

  // Read-outs for tests.
  size_t PendingCount() const { return pending_.size(); }
  int CurrentListingId() const { return currentListingId_; }

 private:
  struct PendingGroupCommand {
    int taskId = -1;
    int kind = 0;
    int subKind = 0;
    void* payload = nullptr;
    std::unique_ptr<CloudCmd> command;
  };
  struct GroupCache {
    std::map<std::wstring, CloudFileInfo> nodes;                 // lower-cased path -> record
    std::map<std::wstring, std::vector<std::wstring>> folders;  // lower-cased folder -> children
  };
  struct Issue {
    const wchar_t* method;
    int kind;
    int subKind = 0;
    void* payload = nullptr;
    int hostKind = 7;           // for commands not bound to a group's host
    const std::wstring* gid = nullptr;  // set: RequestSimple on the group's host
    bool post = false;
    std::vector<std::pair<const char*, std::wstring>> postFields{};
    HWND replyWindow = nullptr;  // null: the owner
  };

  // Makes, registers and starts one command; the task id, or -1 when nothing was sent
  // (the payload is then the caller's to free).
  int IssueCommand(const Issue& issue, const CSignRequest& params);
  CSignRequest TokenParams() const;
  void DispatchReply(PendingGroupCommand& entry, bool& consumed);
  int ReadSimpleReply(CloudCmd& command, int& code);
  bool ReadGroupList(CloudCmd& command);
  bool ReadHotGroups(CloudCmd& command);
  void ReadFolderListing(PendingGroupCommand& entry);
  void ReadFolderThumbs(PendingGroupCommand& entry);
  // Hands the record to PostedRecords and posts its number in lParam; takes it back when the
  // owner cannot take it.
  template <class T>
  void PostHanded(UINT message, WPARAM wParam, std::unique_ptr<T> record) {
    const std::uintptr_t number = PostedRecords<T>::Hand(std::move(record));
    if (!PostToOwner(message, wParam, static_cast<LPARAM>(number))) PostedRecords<T>::Take(number);
  }
  // The same with a text of the message (GroupResultText).
  template <UINT Message>
  void PostText(WPARAM wParam, std::wstring text) {
    const std::uintptr_t number = GroupResultText<Message>::Hand(std::move(text));
    if (!PostToOwner(Message, wParam, static_cast<LPARAM>(number))) GroupResultText<Message>::Take(number);
  }
  void BuildErrorTable();
  void FreePayload(int kind, void* payload);
  bool OwnerAlive() const;
  void ReadUpdateCounts(PendingGroupCommand& entry);
  void ReadPublicCounts(PendingGroupCommand& entry);
  void ReadSmallReply(PendingGroupCommand& entry);
  int UpdateCountSum() const;
  void FinishLogos(int mode);
  // The logos of either list asked for and not stored yet, one item a picture path.
  std::vector<GroupThumbItem> AwaitedLogos();
  HWND TimerWindow();
  void HandOut(const GroupTransferItem& item, bool upload, const std::wstring& host);
  TransferBatch::Hooks BatchHooks();
  // True when the loading window claimed the event.
  bool OfferToLoadingWindow(const GroupTransferEvent& event);
  void StartCopy(bool toPan);
  int SendNextFolderDump();
  bool SendDump(const wchar_t* method, int kind, GroupDumpRequest* request, CSignRequest params,
                const char* formField, const std::wstring& formValue);
  void ReadDumpReply(PendingGroupCommand& entry);
  void ReadDumpNames(PendingGroupCommand& entry, bool& consumed);
  void ResolveAndDumpToGroup(GroupDumpRequest* request);
  void OnDumpReplied(GroupDumpRequest* request, bool toPan);
  void PostDumpResult(bool toPan, const GroupDumpResult& result);
  std::wstring DefaultGroupHost() const;

  // Read on the engine's callback thread too; set on the user-interface thread.
  std::atomic<HWND> owner_{nullptr};
  std::atomic<IGroupEngineBinding*> binding_{nullptr};
  IGroupEngineBinding* Binding() const { return binding_.load(); }
  std::wstring cacheFolder_;
  bool groupsLoaded_ = false;
  int listsAsked_ = 0;  // lists asked for so far; each list command carries its number
  int listRead_ = 0;    // the number of the newest list read into groups_
  std::vector<CloudGroupInfo> groups_;
  std::vector<CloudGroupInfo> hotGroups_;
  std::list<PendingGroupCommand> pending_;
  std::map<std::wstring, GroupCache> caches_;
  std::map<int, std::wstring> errorTexts_;
  mutable std::recursive_mutex errorLock_;
  std::recursive_mutex notifyLock_;
  std::set<HWND> notifyWindows_;
  std::recursive_mutex walkLock_;       // the download preparation's walk
  std::vector<CloudFileInfo> walkItems_;
  std::vector<CloudFileInfo> walkFolders_;
  std::wstring walkGid_, walkTarget_, walkParent_;
  // The transfer batch; its context is the group host of the batch (waiting items start on
  // the callback thread).
  TransferBatch batch_{BatchHooks()};
  // Copies (user-interface thread only).
  std::vector<GroupTransferItem> copyList_;
  std::deque<GroupTransferItem> copyQueue_;
  int copyGeneration_ = 0;
  bool copyToPan_ = false;
  int currentListingId_ = -1;
  int hotGroupTotal_ = 0;
  std::map<std::wstring, int> joinResults_;
  std::function<std::wstring()> accountId_;
  std::wstring defaultHost_;
  ConfigSink advertSink_;
  std::map<std::wstring, int> updateCounts_;
  std::map<std::wstring, int> publicCounts_;
  bool updateReportPending_ = true;
  int countCommandsOpen_ = 0;      // update-count commands of the current round not answered
  bool countRoundReported_ = true;  // the round's total was posted
  bool countRoundLogos_ = false;
  int publicCommandsOpen_ = 0;
  bool publicRoundFailed_ = false;
  std::recursive_mutex logoLock_;
  // One fetch per list, by mode (0 the user's groups, 1 hot groups): the two lists load side by
  // side, and one's fetch must not drop the other's pictures.
  struct LogoFetch {
    bool running = false;
    std::map<std::wstring, std::wstring> paths;  // lower-cased local path -> group id
    std::map<std::wstring, std::wstring> files;  // group id -> local file, "" until stored
    std::map<std::wstring, std::wstring> sources;  // group id -> logo address
    std::map<std::wstring, GroupThumbItem> items;  // group id -> the picture asked for
  };
  // The last folder thumbnails asked for and their size text (user-interface thread).
  std::vector<GroupThumbItem> folderThumbs_;
  std::wstring folderThumbSize_;
  LogoFetch logoFetches_[2];
  HWND timerWindow_ = nullptr;
  UINT logoWaitMs_ = kLogoWaitMs;
};

}  // namespace skydesk
