// Update counts of the user's groups, file counts of the hot groups, and the group logos the
// engine fetches (ending in OnThumbnailReady on the engine binding's worker thread).
//
// Every round ends with its message even when part of it fails: the update total is posted
// once the last count command of the round has answered, whatever it answered, and a logo
// fetch whose pictures have not all arrived after kLogoWaitMs announces its list without them.
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "group_internal.h"
#include "groups/group_manager.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

namespace {

// The wait of each list's fetch: kLogoTimer + mode.
constexpr UINT_PTR kLogoTimer = 1;
// Posted to the timer window by OnThumbnailReady when the last logo of a list (wParam: its
// mode) has arrived, so that the lists are written on the user-interface thread that reads them.
constexpr UINT kLogosComplete = WM_USER + 1;

// Managers by their timer window (the window procedure finds its manager here).
std::mutex timerOwnersLock;
std::map<HWND, CCloudCmdGroup*>& TimerOwners() {
  static auto* owners = new std::map<HWND, CCloudCmdGroup*>();
  return *owners;
}

LRESULT TimerWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool waitOver = message == WM_TIMER && (wParam == kLogoTimer || wParam == kLogoTimer + 1);
  if ((waitOver || message == kLogosComplete) && wParam <= kLogoTimer + 1) {
    const int mode = waitOver ? static_cast<int>(wParam - kLogoTimer) : static_cast<int>(wParam);
    KillTimer(hwnd, kLogoTimer + mode);
    CCloudCmdGroup* manager = nullptr;
    {
      std::lock_guard<std::mutex> hold(timerOwnersLock);
      auto it = TimerOwners().find(hwnd);
      if (it != TimerOwners().end()) manager = it->second;
    }
    if (manager) manager->EndLogoFetch(mode);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CCloudCmdGroup::TimerWindow() {
  if (timerWindow_ && IsWindow(timerWindow_)) return timerWindow_;
  static const bool registered = [] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = TimerWindowProc;
    cls.lpszClassName = L"SkydeskGroupLogoTimer";
    return RegisterClassW(&cls) != 0;
  }();
  (void)registered;
  timerWindow_ = CreateWindowExW(0, L"SkydeskGroupLogoTimer", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
  if (timerWindow_) {
    std::lock_guard<std::mutex> hold(timerOwnersLock);
    TimerOwners()[timerWindow_] = this;
  }
  return timerWindow_;
}

void DestroyGroupTimerWindow(HWND window) {
  if (!window) return;
  {
    std::lock_guard<std::mutex> hold(timerOwnersLock);
    TimerOwners().erase(window);
  }
  DestroyWindow(window);
}

// ============================================================================
// Update counts
// ============================================================================

int CCloudCmdGroup::UpdateCountSum() const {
  int sum = 0;
  for (const auto& [gid, count] : updateCounts_) sum += count;
  return sum;
}

int CCloudCmdGroup::RequestUpdateCounts(bool fetchLogos) {
  if (groups_.empty()) {
    if (updateReportPending_) {
      updateReportPending_ = false;
      PostToOwner(WM_GROUP_UPDATE_COUNT, 0, 0);
    }
    return 0;
  }
  // One command per host, with the ids of every group on it.
  std::map<std::wstring, std::wstring> gidsByHost;
  std::vector<std::wstring> hosts;
  for (const auto& group : groups_) {
    const std::wstring host = GetHostForGroup(group.gid);
    if (!gidsByHost.count(host)) hosts.push_back(host);
    std::wstring& gids = gidsByHost[host];
    gids += (gids.empty() ? L"" : L"|") + group.gid;
  }
  countCommandsOpen_ = 0;
  countRoundReported_ = false;
  countRoundLogos_ = fetchLogos;
  for (const auto& host : hosts) {
    CSignRequest params = TokenParams();
    params.AddParamW(L"gids", gidsByHost[host].c_str());
    // The host is the group's: issue through any group of that host.
    const std::wstring gid = gidsByHost[host].substr(0, gidsByHost[host].find(L'|'));
    if (IssueCommand({.method = L"GroupFile.getFileUpdateCount", .kind = kUpdateCounts, .subKind = fetchLogos ? 1 : 0,
                      .gid = &gid},
                     params) < 0)
      continue;
    ++countCommandsOpen_;
    LogLine(L"[req] GroupFile.getFileUpdateCount gids " + gidsByHost[host]);
  }
  if (countCommandsOpen_ == 0) {
    countRoundReported_ = true;
    return 0;
  }
  return 1;
}

void CCloudCmdGroup::ReadUpdateCounts(PendingGroupCommand& entry) {
  CloudCmd& command = *entry.command;
  const XmlNode* root = command.ParseResponse();
  if (root) {
    for (const XmlNode* e = root->first_node("update_file_num"); e; e = e->next_sibling("update_file_num")) {
      const std::wstring gid = ReadAttr(e, "gid");
      if (!gid.empty()) updateCounts_[gid] = cloudreq::GetAttrInt(e, "num", 0);
    }
  }
  LogLine(L"[resp] " + std::wstring(command.Method().GetString()) + L" " +
          std::wstring(command.Error().Format().GetString()) + L" " + std::to_wstring(updateCounts_.size()) +
          L" items");
  if (countCommandsOpen_ > 0) --countCommandsOpen_;
  const bool complete = updateCounts_.size() >= groups_.size();
  if (countRoundReported_ || (!complete && countCommandsOpen_ > 0)) return;
  countRoundReported_ = true;
  updateReportPending_ = false;
  PostToOwner(WM_GROUP_UPDATE_COUNT, static_cast<WPARAM>(UpdateCountSum()), 0);
  if (countRoundLogos_) LoadLogos(0);
}

int CCloudCmdGroup::HasFileUpdateCount(const std::wstring& gid, int* count) const {
  auto it = updateCounts_.find(gid);
  if (it == updateCounts_.end() || it->second <= 0) return 0;
  if (count) *count = it->second;
  return 1;
}

int CCloudCmdGroup::ClearUpdateCount(const std::wstring& gid) {
  if (gid.empty()) return 0;
  char* payload = strdup(win::WideToUtf8(gid).c_str());
  if (!payload) return 0;
  CSignRequest params = TokenParams();
  params.AddParamW(L"gids", gid.c_str());
  if (IssueCommand({.method = L"GroupFile.clearFileUpdateCount", .kind = kClearCount, .payload = payload, .gid = &gid},
                   params) < 0) {
    free(payload);
    return 0;
  }
  LogLine(L"[req] GroupFile.clearFileUpdateCount gid " + gid);
  return 1;
}

void CCloudCmdGroup::OnCountCleared(const std::wstring& gid) {
  updateCounts_.erase(gid);
  PostToOwner(WM_GROUP_UPDATE_COUNT, static_cast<WPARAM>(UpdateCountSum()), 0);
}

int CCloudCmdGroup::GetHotGroupTotal(int* total) const {
  if (total) *total = hotGroupTotal_;
  return groups_.empty() ? 1 : 0;
}

// ============================================================================
// Public-group file counts
// ============================================================================

int CCloudCmdGroup::RequestPublicCounts() {
  // One command per cluster; the hot groups' own cids pick the host.
  std::map<int, std::wstring> gidsByCid;
  std::vector<int> cids;
  for (const auto& group : hotGroups_) {
    if (!gidsByCid.count(group.cid)) cids.push_back(group.cid);
    std::wstring& gids = gidsByCid[group.cid];
    gids += (gids.empty() ? L"" : L"|") + group.gid;
  }
  publicCommandsOpen_ = 0;
  publicRoundFailed_ = false;
  for (int cid : cids) {
    const std::wstring host = ClusterHost(DefaultGroupHost(), cid);
    CSignRequest params;  // no token
    params.AddParamW(L"gids", gidsByCid[cid].c_str());
    auto command = std::make_unique<CloudCmd>();
    command->RequestSimple(L"PublicGroup.getGroups", host.c_str(), owner_, WM_GROUP_COMMAND_REPLY, params);
    IHttpTask* task = command->Task();
    if (!task) continue;
    PendingGroupCommand entry;
    entry.taskId = command->GetTaskId();
    entry.kind = kPublicCounts;
    CloudCmd* raw = command.get();
    entry.command = std::move(command);
    pending_.push_back(std::move(entry));
    if (!task->Start(1, raw->Url().GetString())) {
      pending_.pop_back();
      continue;
    }
    ++publicCommandsOpen_;
    LogLine(L"[req] PublicGroup.getGroups gids " + gidsByCid[cid]);
  }
  return publicCommandsOpen_ > 0 ? 1 : 0;
}

void CCloudCmdGroup::ReadPublicCounts(PendingGroupCommand& entry) {
  CloudCmd& command = *entry.command;
  const XmlNode* root = command.ParseResponse();
  if (root) {
    for (const XmlNode* e = root->first_node("group_list"); e; e = e->next_sibling("group_list")) {
      const std::wstring gid = ReadAttr(e, "gid");
      if (!gid.empty()) publicCounts_[gid] = cloudreq::GetAttrInt(e, "count_node", 0);
    }
  } else {
    publicRoundFailed_ = true;
  }
  LogLine(L"[resp] " + std::wstring(command.Method().GetString()) + L" " +
          std::wstring(command.Error().Format().GetString()) + L" " + std::to_wstring(publicCounts_.size()) +
          L" items");
  if (publicCommandsOpen_ > 0) --publicCommandsOpen_;
  if (publicCommandsOpen_ > 0) return;
  // The round is over: one failure ends the hot-group load as failed.
  if (publicRoundFailed_) {
    PostToOwner(WM_GROUP_LIST_FAILED, 0, 0);
    return;
  }
  for (auto& group : hotGroups_) {
    auto it = publicCounts_.find(group.gid);
    if (it != publicCounts_.end()) group.fileCount = it->second;
  }
  LoadLogos(1);
}

// ============================================================================
// Logos
// ============================================================================

void CCloudCmdGroup::LoadLogos(int mode) {
  if (!binding_ || (mode != 0 && mode != 1)) return;
  const std::vector<CloudGroupInfo> list = mode == 0 ? groups_ : hotGroups_;
  bool any = false;
  {
    std::lock_guard<std::recursive_mutex> hold(logoLock_);
    LogoFetch& fetch = logoFetches_[mode];
    fetch.paths.clear();
    fetch.files.clear();
    fetch.sources.clear();
    fetch.items.clear();
    for (const auto& group : list) {
      if (group.logo.empty()) continue;
      const std::wstring local = GetLogoLocalPath(group.gid + L".jpg");
      if (local.empty() || local.size() > 1279 || group.logo.size() > 1279) continue;  // no safe file for it
      fetch.paths[CacheKey(local)] = group.gid;
      fetch.files[group.gid] = L"";
      fetch.sources[group.gid] = group.logo;
      GroupThumbItem item;
      item.target = local;
      item.source = group.logo;
      item.logo = true;
      fetch.items[group.gid] = std::move(item);
    }
    any = !fetch.items.empty();
    fetch.running = true;
  }
  if (!any) {
    FinishLogos(mode);
    return;
  }
  if (HWND timer = TimerWindow()) SetTimer(timer, kLogoTimer + mode, logoWaitMs_, nullptr);
  // The other list's logos still on their way and the folder's thumbnails go again with these:
  // this request replaces the engine's last.
  std::vector<GroupThumbItem> items = AwaitedLogos();
  if (folderThumbSize_ == L"256_256") items.insert(items.end(), folderThumbs_.begin(), folderThumbs_.end());
  Binding()->SetThumbSize(L"256_256");
  Binding()->AddThumbItems(items);
}

std::vector<GroupThumbItem> CCloudCmdGroup::AwaitedLogos() {
  std::vector<GroupThumbItem> out;
  std::set<std::wstring> targets;
  std::lock_guard<std::recursive_mutex> hold(logoLock_);
  for (const LogoFetch& fetch : logoFetches_) {
    if (!fetch.running) continue;
    for (const auto& [gid, item] : fetch.items) {
      auto file = fetch.files.find(gid);
      if (file != fetch.files.end() && !file->second.empty()) continue;
      if (targets.insert(CacheKey(item.target)).second) out.push_back(item);
    }
  }
  return out;
}

void CCloudCmdGroup::OnThumbnailReady(const std::wstring& requestedPath, const std::wstring& localFile) {
  std::vector<int> complete;
  {
    std::lock_guard<std::recursive_mutex> hold(logoLock_);
    // The logo address the picture was asked for.
    std::wstring source;
    for (const LogoFetch& fetch : logoFetches_) {
      if (!fetch.running) continue;
      auto path = fetch.paths.find(CacheKey(requestedPath));
      if (path == fetch.paths.end()) continue;
      auto address = fetch.sources.find(path->second);
      if (address != fetch.sources.end()) source = address->second;
      break;
    }
    if (source.empty()) return;
    // Every group of either list with that logo takes the picture: the engine may store one
    // address once, for the first path it was asked for.
    for (int mode = 0; mode < 2; ++mode) {
      LogoFetch& fetch = logoFetches_[mode];
      if (!fetch.running) continue;
      bool took = false;
      for (auto& [gid, file] : fetch.files) {
        auto address = fetch.sources.find(gid);
        if (address == fetch.sources.end() || address->second != source) continue;
        file = localFile;
        took = true;
      }
      if (!took) continue;
      bool all = true;
      for (const auto& [gid, stored] : fetch.files) all = all && !stored.empty();
      if (all) complete.push_back(mode);
    }
  }
  for (int mode : complete) PostMessageW(timerWindow_, kLogosComplete, static_cast<WPARAM>(mode), 0);
}

void CCloudCmdGroup::EndLogoFetch(int mode) {
  if (mode == 0 || mode == 1) FinishLogos(mode);
}

// Writes the logo files that arrived into the list of the fetch and announces the list once
// (user-interface thread).
void CCloudCmdGroup::FinishLogos(int mode) {
  {
    std::lock_guard<std::recursive_mutex> hold(logoLock_);
    LogoFetch& fetch = logoFetches_[mode];
    if (!fetch.running) return;
    std::vector<CloudGroupInfo>& list = mode == 0 ? groups_ : hotGroups_;
    for (auto& group : list) {
      auto file = fetch.files.find(group.gid);
      if (file != fetch.files.end() && !file->second.empty()) group.logoFile = file->second;
    }
    fetch.running = false;
  }
  if (timerWindow_) KillTimer(timerWindow_, kLogoTimer + mode);
  // The user's list again (wParam 1: no answer to a request of the list), or the hot groups.
  PostToOwner(mode == 0 ? WM_GROUP_LIST_CURRENT : WM_GROUP_HOT_LIST_CURRENT, mode == 0 ? 1 : 0, 0);
}

}  // namespace skydesk
