// The group manager's life, owner and notify windows, the issue and reply path shared by
// every command, the host rule, roles and the path helpers.
#include "groups/group_manager.h"

#include <arpa/inet.h>

#include <cwctype>

#include "commands/cloud_api_link.h"
#include "group_internal.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

// ============================================================================
// Life and wiring
// ============================================================================

CCloudCmdGroup& CCloudCmdGroup::Instance() {
  static CCloudCmdGroup* manager = new CCloudCmdGroup();  // kept until the process ends
  return *manager;
}

CCloudCmdGroup::CCloudCmdGroup() { BuildErrorTable(); }

CCloudCmdGroup::~CCloudCmdGroup() {
  for (auto& entry : pending_) FreePayload(entry.kind, entry.payload);
  DestroyGroupTimerWindow(timerWindow_);
}

int CCloudCmdGroup::SetOwner(HWND window, IGroupEngineBinding* binding) {
  owner_ = window;
  binding_ = binding;
  if (binding) binding->AddObserver(static_cast<IGroupEngineObserver*>(this));
  return 1;
}

int CCloudCmdGroup::ClearOwner() {
  owner_ = nullptr;
  if (IGroupEngineBinding* binding = binding_.exchange(nullptr)) binding->RemoveObserver(static_cast<IGroupEngineObserver*>(this));
  return 1;
}

size_t CCloudCmdGroup::ReleaseQueuedResults(HWND window) {
  if (window == nullptr) return 0;  // a null filter would take other windows' messages
  // Only the messages with a record: the owner's own messages sit between them.
  static constexpr UINT kWithRecords[] = {
      WM_GROUP_FOLDER_FAILED, WM_GROUP_FOLDER_LISTED,  WM_GROUP_FOLDER_CACHED,      WM_GROUP_THUMBS_READY,
      WM_GROUP_RECYCLED,      WM_GROUP_RENAME_DONE,    WM_GROUP_DIR_CREATED,        WM_GROUP_MEMBER_KICKED,
      WM_GROUP_SIGNIN_RESULT, WM_GROUP_TRANSFER_UPDATE, WM_GROUP_DUMP_TO_PAN_DONE, WM_GROUP_DUMP_TO_GROUP_DONE,
      WM_GROUP_NODE_FOUND,    WM_GROUP_JOIN_RESULT,    WM_GROUP_COUNT_CLEARED,
  };
  size_t taken = 0;
  MSG m{};
  for (UINT message : kWithRecords)
    while (PeekMessageW(&m, window, message, message, PM_REMOVE)) {
      ++taken;
      switch (message) {
        case WM_GROUP_FOLDER_LISTED: TakeGroupResult<GroupFolderListing>(m.lParam); break;
        case WM_GROUP_FOLDER_FAILED:
        case WM_GROUP_FOLDER_CACHED:
        case WM_GROUP_THUMBS_READY: TakeGroupResult<GroupFolderRequest>(m.lParam); break;
        case WM_GROUP_RECYCLED: TakeGroupResult<GroupRecycleRequest>(m.lParam); break;
        case WM_GROUP_RENAME_DONE:
        case WM_GROUP_DIR_CREATED: TakeGroupResult<GroupRenameRequest>(m.lParam); break;
        case WM_GROUP_MEMBER_KICKED: TakeGroupResult<GroupKickRequest>(m.lParam); break;
        case WM_GROUP_SIGNIN_RESULT: TakeGroupResult<GroupSignInResult>(m.lParam); break;
        case WM_GROUP_TRANSFER_UPDATE: TakeGroupResult<GroupTransferItem>(m.lParam); break;
        case WM_GROUP_DUMP_TO_PAN_DONE:
        case WM_GROUP_DUMP_TO_GROUP_DONE: TakeGroupDumpResult(m.lParam); break;
        case WM_GROUP_NODE_FOUND: GroupResultText<WM_GROUP_NODE_FOUND>::Take(m.lParam); break;
        case WM_GROUP_JOIN_RESULT: GroupResultText<WM_GROUP_JOIN_RESULT>::Take(m.lParam); break;
        case WM_GROUP_COUNT_CLEARED: GroupResultText<WM_GROUP_COUNT_CLEARED>::Take(m.lParam); break;
        default: break;
      }
    }
  return taken;
}

bool CCloudCmdGroup::OwnerAlive() const {
  const HWND owner = owner_.load();
  return owner && IsWindow(owner);
}

bool CCloudCmdGroup::PostToOwner(UINT message, WPARAM wParam, LPARAM lParam) {
  // Read once: the callback thread posts while the window may let go of the manager.
  const HWND owner = owner_.load();
  if (!owner || !IsWindow(owner)) return false;
  return PostMessageW(owner, message, wParam, lParam) != 0;
}

void CCloudCmdGroup::AddNotifyWindow(HWND window) {
  std::lock_guard<std::recursive_mutex> hold(notifyLock_);
  notifyWindows_.insert(window);
}

void CCloudCmdGroup::RemoveNotifyWindow(HWND window) {
  std::lock_guard<std::recursive_mutex> hold(notifyLock_);
  notifyWindows_.erase(window);
}

void CCloudCmdGroup::BroadcastToNotifyWindows(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::recursive_mutex> hold(notifyLock_);
  // Over a copy: a window may leave the list (or close) while it handles the message.
  const auto windows = notifyWindows_;
  for (HWND window : windows)
    if (notifyWindows_.count(window) != 0 && IsWindow(window)) SendMessageW(window, message, wParam, lParam);
}

void CCloudCmdGroup::Reset() {
  groupsLoaded_ = false;
  cacheFolder_.clear();
  groups_.clear();
  caches_.clear();
  joinResults_.clear();
  updateCounts_.clear();
  updateReportPending_ = true;
  // Another account's folder has no thumbnails to ask for again.
  folderThumbs_.clear();
  folderThumbSize_.clear();
  ResetTransfers();
}

void CCloudCmdGroup::FreePayload(int kind, void* payload) {
  if (!payload) return;
  switch (kind) {
    case kJoin:
    case kBatchJoin:
    case kClearCount:
      free(payload);
      break;
    case kCreateDir:
      delete static_cast<GroupRenameRequest*>(payload);
      break;
    case kDumpDirToPan:
    case kDumpFilesToPan:
    case kDumpNames:
    case kDumpDirToGroup:
    case kDumpFilesToGroup:
      delete static_cast<GroupDumpRequest*>(payload);
      break;
    case kFolderListing:
    case kFolderThumbs:
      delete static_cast<GroupFolderRequest*>(payload);
      break;
    case kRecycle:
      delete static_cast<GroupRecycleRequest*>(payload);
      break;
    case kRename:
      delete static_cast<GroupRenameRequest*>(payload);
      break;
    case kKickMember:
      delete static_cast<GroupKickRequest*>(payload);
      break;
    default:
      break;
  }
}

// ============================================================================
// Issuing a command and dispatching its reply
// ============================================================================

CSignRequest CCloudCmdGroup::TokenParams() const {
  auto token = std::make_unique<CUserToken>();  // 9 KiB: not on the stack
  token->Fill();
  CSignRequest params;
  params.AddParam("token", token->token);
  return params;
}

int CCloudCmdGroup::IssueCommand(const Issue& issue, const CSignRequest& params) {
  auto command = std::make_unique<CloudCmd>();
  const HWND replyWindow = issue.replyWindow != nullptr ? issue.replyWindow : owner_.load();
  if (issue.gid) {
    command->RequestSimple(issue.method, GetHostForGroup(*issue.gid).c_str(), replyWindow, WM_GROUP_COMMAND_REPLY,
                           params);
  } else {
    command->Request(issue.method, issue.hostKind, replyWindow, WM_GROUP_COMMAND_REPLY, params);
  }
  // Without a task (skyapi not bound) the command would never be answered: nothing is kept.
  IHttpTask* task = command->Task();
  if (!task) return -1;
  const int taskId = command->GetTaskId();
  PendingGroupCommand entry;
  entry.taskId = taskId;
  entry.kind = issue.kind;
  entry.subKind = issue.subKind;
  entry.payload = issue.payload;
  CloudCmd* raw = command.get();
  entry.command = std::move(command);
  pending_.push_back(std::move(entry));
  bool started;
  if (issue.post) {
    for (const auto& [name, value] : issue.postFields) task->AddFormFieldA(name, win::WideToUtf8(value).c_str());
    started = task->Start(1, raw->Url().GetString());
  } else {
    raw->Start();
    started = true;
  }
  if (!started) {
    // An unsent command ends now, as a network failure of its kind, rather than never.
    pending_.pop_back();
    return -1;
  }
  return taskId;
}

void CCloudCmdGroup::OnCommandReply(int taskId) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->taskId != taskId) continue;
    bool consumed = false;
    DispatchReply(*it, consumed);
    if (consumed) pending_.erase(it);
    return;
  }
}

int FailureCode(const CloudCmd& command) {
  const int type = command.Error().type;
  return (type == kCmdNetwork || type == kCmdServer) ? GROUP_ERR_NETWORK : command.Error().code;
}

int CCloudCmdGroup::ReadSimpleReply(CloudCmd& command, int& code) {
  if (command.ParseResponse()) {
    code = 0;
    return 1;
  }
  code = FailureCode(command);
  return 0;
}

void CCloudCmdGroup::DispatchReply(PendingGroupCommand& entry, bool& consumed) {
  CloudCmd& command = *entry.command;
  consumed = true;
  const std::wstring method(command.Method().GetString());
  switch (entry.kind) {
    case kGroupList: {
      const bool first = !groupsLoaded_;
      if (entry.subKind < listRead_) {
        // Asked before the list already read (a join or leave since may be missing from it):
        // the answer still comes, with the newer list.
        LogLine(L"[resp] " + method + L" older than the list read, left");
        PostToOwner(WM_GROUP_LIST_LOADED, 1, 0);
        break;
      }
      if (!ReadGroupList(command)) {
        PostToOwner(WM_GROUP_LIST_FAILED, 0, 0);
      } else {
        listRead_ = entry.subKind;
        if (first) PostToOwner(WM_GROUP_LIST_LOADED, 0, static_cast<LPARAM>(groups_.size()));
        else PostToOwner(WM_GROUP_LIST_LOADED, 1, 0);
      }
      break;
    }
    case kHotGroups:
      // Counts, then logos, complete the list; a list that cannot be completed has failed.
      if (!ReadHotGroups(command) || hotGroups_.empty() || !RequestPublicCounts()) PostToOwner(WM_GROUP_LIST_FAILED, 0, 0);
      break;
    case kCreateDir:
    case kGroupSpace:
    case kConfig:
    case kSignIn:
    case kNodeByName:
    case kGuideGroups:
      ReadSmallReply(entry);
      break;
    case kUpdateCounts:
      ReadUpdateCounts(entry);
      break;
    case kDumpDirToPan:
    case kDumpFilesToPan:
    case kDumpDirToGroup:
    case kDumpFilesToGroup:
      ReadDumpReply(entry);
      break;
    case kDumpNames:
      ReadDumpNames(entry, consumed);
      break;
    case kPublicCounts:
      ReadPublicCounts(entry);
      break;
    case kClearCount: {
      int code = 0;
      ReadSimpleReply(command, code);
      char* gid = static_cast<char*>(entry.payload);
      entry.payload = nullptr;
      PostText<WM_GROUP_COUNT_CLEARED>(static_cast<WPARAM>(code), gid != nullptr ? win::Utf8ToWide(gid) : std::wstring());
      free(gid);
      break;
    }
    case kJoin: {
      int code = 0;
      ReadSimpleReply(command, code);
      char* gid = static_cast<char*>(entry.payload);
      entry.payload = nullptr;
      PostText<WM_GROUP_JOIN_RESULT>(static_cast<WPARAM>(code), gid != nullptr ? win::Utf8ToWide(gid) : std::wstring());
      free(gid);
      break;
    }
    case kBatchJoin: {
      int code = 0;
      ReadSimpleReply(command, code);
      joinResults_[win::Utf8ToWide(static_cast<const char*>(entry.payload))] = code;
      free(entry.payload);
      entry.payload = nullptr;
      bool waiting = false;
      for (const auto& [gid, result] : joinResults_)
        if (result == -1) waiting = true;
      if (!waiting) PostToOwner(WM_GROUP_JOINS_DONE, 0, 0);
      break;
    }
    case kFolderListing:
      ReadFolderListing(entry);
      break;
    case kFolderThumbs:
      ReadFolderThumbs(entry);
      break;
    case kRecycle:
    case kRename:
    case kKickMember: {
      int code = 0;
      const int parsed = ReadSimpleReply(command, code);
      void* payload = entry.payload;
      entry.payload = nullptr;
      if (entry.kind == kRecycle) {
        auto* request = static_cast<GroupRecycleRequest*>(payload);
        request->result = code;
        PostHanded(WM_GROUP_RECYCLED, parsed, std::unique_ptr<GroupRecycleRequest>(request));
      } else if (entry.kind == kRename) {
        auto* request = static_cast<GroupRenameRequest*>(payload);
        request->result = code;
        PostHanded(WM_GROUP_RENAME_DONE, parsed, std::unique_ptr<GroupRenameRequest>(request));
      } else {
        auto* request = static_cast<GroupKickRequest*>(payload);
        request->result = code;
        PostHanded(WM_GROUP_MEMBER_KICKED, parsed, std::unique_ptr<GroupKickRequest>(request));
      }
      LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()));
      break;
    }
    case kLeave: {
      int code = 0;
      ReadSimpleReply(command, code);
      PostToOwner(WM_GROUP_LEFT, static_cast<WPARAM>(code), 0);
      LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()));
      break;
    }
    default:
      break;
  }
  if (consumed) {
    FreePayload(entry.kind, entry.payload);
    entry.payload = nullptr;
    command.Reset();
  }
}

// ============================================================================
// Roles and the host rule
// ============================================================================

int CCloudCmdGroup::MapUserRole(int userRole) {
  switch (userRole) {
    case 1: return kRoleCreator;
    case 5: return kRoleMember;
    case 10: return kRoleManager;
    default: return kRoleNone;
  }
}

std::wstring CCloudCmdGroup::GetGroupName(const std::wstring& gid) const {
  for (const auto& group : groups_)
    if (group.gid == gid) return group.name;
  return L"";
}

int CCloudCmdGroup::GetUserRole(const std::wstring& gid) const {
  for (const auto& group : groups_)
    if (group.gid == gid) return group.role;
  return kRoleNone;
}

int CCloudCmdGroup::CanModifyFile(const std::wstring& gid, const std::wstring& remotePath) const {
  const int role = GetUserRole(gid);
  if (role == kRoleCreator || role == kRoleManager) return 1;
  CloudFileInfo record;
  if (!GetGroupCacheFileInfo(gid, remotePath, record)) return 0;
  const std::wstring account = accountId_ ? accountId_() : std::wstring();
  return !account.empty() && record.ownerId == account ? 1 : 0;
}

std::wstring CCloudCmdGroup::DefaultGroupHost() const {
  return defaultHost_.empty() ? std::wstring(GetServerHost(7).GetString()) : defaultHost_;
}

namespace {

// The host part of "host", "host:port", "[v6]" or "[v6]:port" is an IPv4 or IPv6 address.
bool IsAddressLiteral(const std::wstring& host) {
  std::string text = win::WideToUtf8(host);
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return false;
    text = text.substr(1, close - 1);
  } else if (text.find(':') == text.rfind(':')) {
    text = text.substr(0, text.find(':'));  // one colon at most: a port
  }
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

}  // namespace

std::wstring ClusterHost(std::wstring host, int cid) {
  // An address names one machine and has no label to number: it serves every cluster.
  if (cid == 0 || IsAddressLiteral(host)) return host;
  // "grp.example:8080" -> "grp3.example:8080": the cid goes at the end of the first label.
  const size_t end = host.find_first_of(L".:");
  host.insert(end == std::wstring::npos ? host.size() : end, std::to_wstring(cid));
  return host;
}

std::wstring CCloudCmdGroup::GetHostForGroup(const std::wstring& gid) const {
  for (const auto& group : groups_)
    if (group.gid == gid) return ClusterHost(DefaultGroupHost(), group.cid);
  return DefaultGroupHost();
}

// ============================================================================
// Paths
// ============================================================================

namespace {

// A part of a path that may be used as one local name: not empty, not "." or "..", and
// without a separator of either kind or a terminator.
bool PlainName(const std::wstring& part) {
  return !part.empty() && part != L"." && part != L".." && part.find_first_of(L"/\\") == std::wstring::npos &&
         part.find(L'\0') == std::wstring::npos;
}

}  // namespace

std::wstring CCloudCmdGroup::GetGroupLocalPath(const std::wstring& gid, const std::wstring& remotePath) {
  const std::wstring root = binding_ ? Binding()->GetDiskRoot() : std::wstring();
  cacheFolder_ = root + L"/.Vexacache/groups/" + gid;
  return GroupCachePath(root, gid, remotePath);
}

std::wstring CCloudCmdGroup::GroupCachePath(const std::wstring& root, const std::wstring& gid,
                                            const std::wstring& remotePath) {
  const std::wstring folder = root + L"/.Vexacache/groups/" + gid;
  if (!PlainName(gid)) return L"";
  // Leading and trailing separators go; every part between must be a plain name.
  size_t begin = remotePath.find_first_not_of(L'/');
  size_t end = remotePath.find_last_not_of(L'/');
  std::wstring relative;
  if (begin != std::wstring::npos) {
    const std::wstring inner = remotePath.substr(begin, end - begin + 1);
    size_t start = 0;
    while (true) {
      const size_t slash = inner.find(L'/', start);
      const std::wstring part = inner.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
      if (!PlainName(part)) return L"";
      if (slash == std::wstring::npos) break;
      start = slash + 1;
    }
    relative = inner;
  }
  return relative.empty() ? folder : folder + L"/" + relative;
}

std::wstring CCloudCmdGroup::GetLogoLocalPath(const std::wstring& fileName) const {
  if (!PlainName(fileName)) return L"";
  const std::wstring root = binding_ ? Binding()->GetDiskRoot() : std::wstring();
  return root + L"/.Vexacache/logos/" + fileName;
}

int CCloudCmdGroup::SplitGroupLocalPath(const std::wstring& localPath, std::wstring& gid, std::wstring& remotePath) {
  if (localPath.empty()) return 0;
  std::wstring path = localPath;
  for (auto& c : path)
    if (c == L'\\') c = L'/';
  // The cache's own "groups" folder, a whole component: a data root or a folder of the user's
  // that merely holds the word (".../groups_old/...", "/home/groups/...") is not it. Found in any
  // case: the file lists hand out their row keys lower-cased.
  static const std::wstring kFolder = L"/.vexacache/groups";
  std::wstring lower = path;
  for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
  size_t at = lower.find(kFolder);
  while (at != std::wstring::npos && at + kFolder.size() < lower.size() && lower[at + kFolder.size()] != L'/')
    at = lower.find(kFolder, at + 1);
  if (at == std::wstring::npos) return 0;
  const size_t start = at + kFolder.size() + 1;  // the folder and one separator
  if (start >= path.size()) {
    gid.clear();
    remotePath = L"/";
    return 1;
  }
  const size_t slash = path.find(L'/', start);
  gid = path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
  remotePath = slash == std::wstring::npos ? std::wstring() : path.substr(slash);
  if (remotePath.empty()) remotePath = L"/";
  return 1;
}

std::wstring CCloudCmdGroup::NormalizeRemotePath(const std::wstring& path, bool trailingSlash) {
  std::wstring out = path;
  for (auto& c : out)
    if (c == L'\\') c = L'/';
  size_t pos;
  while ((pos = out.find(L"//")) != std::wstring::npos) out.erase(pos, 1);
  if (trailingSlash && (out.empty() || out.back() != L'/')) out += L'/';
  return out;
}

std::wstring GetRemoteParentPath(const std::wstring& path) {
  const size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return L"";
  return slash == 0 ? L"/" : path.substr(0, slash);
}

std::wstring CCloudCmdGroup::GetFileNameFromPath(const std::wstring& path) {
  std::wstring text = path;
  while (!text.empty() && text.back() == L'/') text.pop_back();
  const size_t slash = text.rfind(L'/');
  return slash == std::wstring::npos ? text : text.substr(slash + 1);
}

std::wstring CCloudCmdGroup::MakeRemoteChildPath(const std::wstring& localPath, const std::wstring& remoteFolder) {
  std::wstring local = localPath;
  while (!local.empty() && local.back() == L'/') local.pop_back();
  const size_t slash = local.rfind(L'/');
  const std::wstring name = slash == std::wstring::npos ? local : local.substr(slash + 1);
  if (remoteFolder == L"/") return L"/" + name;
  std::wstring folder = remoteFolder;
  if (!folder.empty() && folder.back() == L'/') folder.pop_back();
  return folder + L"/" + name;
}

int CCloudCmdGroup::IsPathPrefix(const std::wstring& prefix, const std::wstring& path) {
  return path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
}

std::wstring CCloudCmdGroup::GetGroupDisplayPath(const std::wstring& gid, const std::wstring& remotePath,
                                                 bool byName) const {
  static const std::wstring kRoot = L"我的共享群";
  if (gid.empty()) return kRoot;
  std::wstring label = gid;
  if (byName) {
    const std::wstring name = GetGroupName(gid);
    if (!name.empty()) label = name;
  }
  std::wstring rest = remotePath;
  if (!rest.empty() && rest.front() == L'/') rest.erase(0, 1);
  std::wstring text = kRoot + L"\\" + label + L"\\" + rest;
  for (auto& c : text)
    if (c == L'/') c = L'\\';
  while (!text.empty() && text.back() == L'\\') text.pop_back();
  return text;
}

std::wstring CCloudCmdGroup::GetDisplayPathFromLocalPath(const std::wstring& localPath, bool byName) const {
  std::wstring gid, remote;
  if (!SplitGroupLocalPath(localPath, gid, remote)) return L"";
  return GetGroupDisplayPath(gid, remote, byName);
}

// ============================================================================
// Shared reading helpers
// ============================================================================

void LogLine(const std::wstring& text) { CloudCmdLogText(CString(text.c_str())); }

std::wstring ReadAttr(const XmlNode* element, const char* name) {
  return cloudreq::GetAttrStrW(element, name, L"");
}

std::wstring FullWidthName(std::wstring name) {
  for (auto& c : name) {
    switch (c) {
      case L'/': c = 0xFF0F; break;
      case L'\\': c = 0xFF3C; break;
      case L'<': c = 0xFF1C; break;
      case L'>': c = 0xFF1E; break;
      default: break;
    }
  }
  return name;
}

namespace {

bool SplitTimeText(const std::string& text, std::tm& parts) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  if (n < 3 || y < 1601 || y > 30827 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
      mi > 59 || s < 0 || s > 60)
    return false;
  parts = std::tm{};
  parts.tm_year = y - 1900;
  parts.tm_mon = mo - 1;
  parts.tm_mday = d;
  parts.tm_hour = h;
  parts.tm_min = mi;
  parts.tm_sec = s;
  parts.tm_isdst = -1;
  return true;
}

}  // namespace

// The wall-clock time as written, without a time-zone conversion; zero for a text that does
// not parse.
FILETIME ParseServerTime(const std::string& text) {
  FILETIME result{};
  std::tm parts{};
  if (!SplitTimeText(text, parts)) return result;
  const int64_t days = DaysFromCivil(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  const int64_t seconds = days * 86400 + parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
  const uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
  result.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  result.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return result;
}

int64_t ParseServerTimeT(const std::string& text) {
  std::tm parts{};
  if (!SplitTimeText(text, parts)) return 0;
  const std::time_t t = std::mktime(&parts);
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

uint64_t FileTimeValue(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace skydesk
