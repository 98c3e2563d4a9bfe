// The engine's periodic step, its one-shot timers, the change poll's reply, the CheckCloud
// step and the start of a user's engine data.
#include <sys/vfs.h>

#include <cstdlib>

#include "engine/file_system.h"
#include "engine/local_store_mgr.h"
#include "engine/service_errors.h"
#include "engine/sync_log.h"
#include "request/poll_requests.h"
#include "win/text.h"
#include "win/time.h"

namespace skyapi {

namespace {

// A tick for arming a timer: 0 means "not armed", so tick 0 is armed as 1.
uint32_t ArmTick(uint32_t tick) { return tick == 0 ? 1 : tick; }

// Fires once and disarms itself, so a repeating timer must be given a new tick by its caller. The
// comparison is strict: tick 1000 with delay 5000 does not fire at 6000 but does at 6001. A delay
// of 0 switches the timer off.
bool FireTimer(EngineTimer& timer, uint32_t now) {
  if (timer.delay == 0 || timer.tick == 0 || !(now > timer.tick + timer.delay)) return false;
  timer.tick = 0;
  return true;
}

// Puts exactly one '/' at the seam: "a/" and "/b" give "a/b". An empty folder gives "/b", an empty
// name "a/".
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  size_t end = folder.size();
  while (end > 0 && (folder[end - 1] == L'/' || folder[end - 1] == L'\\')) --end;
  size_t start = 0;
  while (start < name.size() && (name[start] == L'/' || name[start] == L'\\')) ++start;
  std::wstring joined;
  joined.reserve(end + 1 + name.size() - start);
  joined.append(folder, 0, end).append(1, L'/').append(name, start, std::wstring::npos);
  return joined;
}

std::wstring TrimSeparators(std::wstring path) {
  while (!path.empty() && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
  return path;
}

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

}  // namespace

// True when the path is the root or lies under it; ASCII letters compared without case.
// Asked for every item the status cache takes: the trailing separators are left out by
// length, not by copies.
bool IsUnderRoot(const std::wstring& root, const std::wstring& path) {
  // Gives the length without trailing separators; a path of separators alone has length 0, so the
  // root "/" holds every path that begins with a separator.
  const auto trimmed = [](const std::wstring& text) {
    size_t size = text.size();
    while (size > 0 && IsSeparator(text[size - 1])) --size;
    return size;
  };
  const size_t rootSize = trimmed(root), pathSize = trimmed(path);
  if (pathSize < rootSize) return false;
  for (size_t i = 0; i < rootSize; ++i)
    if (FoldAscii(root[i]) != FoldAscii(path[i]) && !(IsSeparator(root[i]) && IsSeparator(path[i]))) return false;
  // The character after the root must be a separator, or "/data/sync2" would count as lying under
  // "/data/sync".
  return pathSize == rootSize || IsSeparator(path[rootSize]);
}

bool SameIgnoringAsciiCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// Names the library never syncs: its cache folder and its system folder, anywhere in the path.
bool IsIgnoredName(const std::wstring& path) {
  size_t start = 0;
  // The bound includes size(), where substr still gives an empty part; the step to end + 1 then
  // ends the loop. Whole parts are compared, with case, so a longer name that merely contains one
  // of the two is not ignored.
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::wstring part = path.substr(start, end - start);
    if (part == L".Vexacache" || part == L".Vexasyslib") return true;
    start = end + 1;
  }
  return false;
}

// The file-system name of a path's volume.
std::wstring GetVolumeFsName(const std::wstring& path) {
  // Two leading separators mark a network share path, which is answered without asking the file
  // system.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return L"Network";
  struct statfs info {};
  if (statfs(win::WideToUtf8(path).c_str(), &info) != 0) return engine::PathExists(path) ? L"Unknown" : L"NotFound";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x4d44: return L"FAT32";
    case 0x5346544e: return L"NTFS";
    case 0x6969:
    case 0xff534d42:
    case 0xfe534d42: return L"Network";
    case 0xEF53: return L"ext4";
    case 0x9123683E: return L"btrfs";
    case 0x58465342: return L"xfs";
    case 0x01021994: return L"tmpfs";
    case 0x794c7630: return L"overlay";
    default: return L"Unknown";
  }
}

void CLocalStoreMgr::Step() { parts_->RunStep([this] { StepParts(); }); }

// Run calls this through Step when more than 100 ms have passed since the last step, and Dispatch
// calls it after finished commands, so each part must do little when it has nothing due. The work
// above the stop test goes on in the stopped state too; polls, comparisons and timers do not.
void CLocalStoreMgr::StepParts() {
  cmdMgr_.ApiSpeedTestStep();
  DrainCommandEvents(false);
  DumpTasks();
  parts_->ChangeEventStep();
  parts_->GroupTransferStep();
  parts_->SafeBoxStep();
  if (state_ == kStateStop) {
    parts_->OutUploadCancelStep();
    return;
  }
  const uint32_t now = GetTickCount();
  NotifyTaskInfo();
  parts_->CompareAndChangeStep();
  parts_->DownloadAndCompareStep();
  if (state_ == kStateCheckCloud) StepCheckCloud();
  // A listing of the tree that failed after the sign-in leaves the engine in login_ok with
  // nothing to start it again: after the back-off the user detail is asked for once more,
  // and its reply lists the tree again.
  if (state_ == kStateLoginOk && TransientErrorWaited(now)) {
    engine::WriteSyncLog(0, L"[CompareCloud] ask again after error %d(%d), retry %u\r\n",
                         static_cast<int>(criticalErr_.kind), static_cast<int>(criticalErr_.code), transientRetries_ + 1);
    // The higher count is passed to TransientRetryDelay for the next wait, and the new tick
    // restarts that wait. Without the new tick the following step would ask again at once.
    ++transientRetries_;
    transientErrorTick_ = now;
    RequestUserInfo(0);
  }
  CheckPollTimers();
  InitUserData();
  if (state_ == kStateWaitLogin && loginRetryArmed_ && now - configRequestTick_ > 5000) {
    // Disarmed before the query is sent, so one arming leads to one retry and not to one at every
    // step.
    loginRetryArmed_ = false;
    configRequestTick_ = 0;
    SendQueryConfig();
  }
  autoSave_.Step(journal_, settings_.autoSaveDb);
  if (FireTimer(levelLoginTimer_, now)) {
    // FireTimer cleared the tick; clearing the delay as well keeps the timer off until both are
    // set again.
    levelLoginTimer_.delay = 0;
    requests_.ReqLevelLogin(StoredLoginText());
  }
}

void CLocalStoreMgr::NotifyTaskInfo() {
  // Tested before FireTimer, which would use up the tick: in other states the timer stays armed,
  // and the first step back in one of these two can notify at once.
  if (state_ != kStateCheckCloud && state_ != kStateMonitor) return;
  const uint32_t now = GetTickCount();
  if (!FireTimer(secondTimer_, now)) return;
  SyncStatusRecord record;
  FillStatusRecord(record);
  secondTimer_.tick = ArmTick(now);
  client_.Notify(CLOUDMSG_TASK_INFO, SyncStatusRecord::kSize, record.bytes);
}

// Polls only while the engine is in kStateOk. In mode 1 the held poll is used, otherwise the plain
// version request on its own timer. FireTimer leaves the tick at 0, so no second poll starts until
// the reply's handler or a new entry into kStateOk arms it.
void CLocalStoreMgr::CheckPollTimers() {
  if (state_ != kStateOk) return;
  const uint32_t now = GetTickCount();
  if (cometMode_ == 1) {
    if (FireTimer(pollTimer_, now)) RequestChangePoll(cmdMgr_, static_cast<uint32_t>(userDetail_.ver));
  } else if (FireTimer(versionTimer_, now)) {
    ReqGetVersion(cmdMgr_);
  }
  if (FireTimer(versionAfterPollTimer_, now)) ReqGetVersion(cmdMgr_);
}

void CLocalStoreMgr::OnVersionReply(uint32_t sequence) {
  // A poll that was released meanwhile is gone; only the held poll is read.
  CmdContext* context = cmdMgr_.PollCmd();
  // Returns without releasing anything: the poll held now belongs to another request and must
  // stay.
  if (!context || context->sequence != sequence) {
    engine::WriteSyncLog(0, L"comet orphan ignore.");
    return;
  }
  PollReplyKind kind = cmdMgr_.ClassifyPollReply(context);
  const uint32_t now = GetTickCount();
  // A poll whose connection failed at once is no time-out of a held poll: polling again at
  // the next check would hammer an unreachable server, so it counts as a failed poll.
  if (kind == kPollTimeout && context->result.state == 3 && now - context->created < 60000) kind = kPollFailed;
  bool fallBack = false;
  // These two errors go before the reply's kind. No poll timer is armed here for them and there is
  // no fall-back; the poll is still released at the end.
  if (context->errorCode == kCodeTokenExpired) {
    OnTokenExpired();
  } else if (context->errorCode == kCodeServerMessage) {
    HandleSyncError(kErrServerMessage, 0, context->errorMessage, nullptr);
  } else {
    switch (kind) {
      case kPollVersion:
        engine::WriteSyncLog(0, L"[resp] getVersionV2.\r\n");
        pollFailures_ = 0;
        OnServerTime(context->serverTime);
        // Arms the follow-up version request, which CheckPollTimers sends once more than 5 seconds
        // have passed.
        versionAfterPollTimer_.tick = ArmTick(now);
        break;
      case kPollTimeout:
        engine::WriteSyncLog(engine::kLogCheckVer, L"[resp] getVersionV2 timeout.\r\n");
        // Tick 1 counts as armed but long past, so the next check polls again as soon as the
        // uptime exceeds the delay.
        pollTimer_.tick = 1;
        break;
      case kPollUnknownType:
        engine::WriteSyncLog(0, L"[resp] getVersionV2 unknow data, wait 1m10s\r\n");
        // The tick lies 0 to 900 ms ahead, in steps of 100 ms, so the next poll comes that much
        // later than the plain delay and clients do not all poll together.
        pollTimer_.tick = ArmTick(now + static_cast<uint32_t>(std::rand() % 10) * 100);
        break;
      case kPollFailed:
        engine::WriteSyncLog(0, L"[resp] getVersionV2 Failed: Retry %d after 59s.\r\n", static_cast<int>(pollFailures_));
        // With the count at 0, the first and second failures arm another poll and the third falls
        // back. A version reply sets the count to 0 again.
        if (pollFailures_ < 2) {
          pollTimer_.tick = ArmTick(now + static_cast<uint32_t>(std::rand() % 10) * 100);
          ++pollFailures_;
        } else {
          ++pollFailures_;
          fallBack = true;
        }
        break;
      case kPollRefused:
        fallBack = true;
        break;
    }
  }
  if (fallBack) {
    engine::WriteSyncLog(0, L"GetVersionV2 failed,Change To GetVersion rand 1m59s.\r\n ");
    versionTimer_.tick = ArmTick(now + static_cast<uint32_t>(std::rand() % 59) * 100);
    // CheckPollTimers now uses versionTimer_ in place of pollTimer_, until ResetEngineData sets
    // the mode back to 1.
    cometMode_ = 0;
    NetErrorInfo info;
    info.method = win::WideToUtf8(context->name);
    info.host = context->result.serverIp;
    info.errorText = context->GetResultText();
    stats_.Count(37, 0, state_, &info);
  }
  // Must come last: the error report above still reads the context's name, server address and
  // result text.
  cmdMgr_.ReleasePollCmd();
}

// Starts waiting downloads up to the limit, drops those that finish or fail at their start, and
// moves on to kStateCheckOffline once the list is empty. It runs at each step in kStateCheckCloud,
// so tasks left over are looked at again next time.
void CLocalStoreMgr::StepCheckCloud() {
  bool anyPriority = false;
  for (const auto& task : downloads_) anyPriority = anyPriority || task->Priority();
  // A user setting other than 0 replaces the configured maximum.
  const int64_t userLimit = settings_.user.Get(L"tasks_down");
  uint32_t limit = userLimit != 0 ? static_cast<uint32_t>(userLimit) : settings_.maxDownloadReq;
  limit += pausedDownloads_.load();
  uint32_t count = 0;
  for (auto it = downloads_.begin(); it != downloads_.end();) {
    // UserRequest sets the stop event before it queues a stop or logout, so a long list of starts
    // ends here without waiting for that message to be handled.
    if (IsStopEvent()) return;
    if (count >= limit) break;
    IDownloadTask& task = **it;
    // A paused task takes no slot but stays in the list, so the state cannot be left while it is
    // there.
    if (task.Paused()) {
      ++it;
      continue;
    }
    if (!task.Started()) {
      // While the list holds a priority task, even a paused one, ordinary tasks are not started;
      // those already running go on and keep their slots.
      if (anyPriority && !task.Priority()) {
        ++it;
        continue;
      }
      const IDownloadTask::StartResult result = task.Start();
      if (result == IDownloadTask::kFinished) {
        // Saved before the erase, which destroys the task that `task` refers to. Items outside the
        // sync root, or in the cache folder, get no journal entry.
        if (IsSyncPath(task.LocalPath())) journal_.SaveEntry(task.Node());
        it = downloads_.erase(it);
        continue;
      }
      if (result == IDownloadTask::kFailed) {
        it = downloads_.erase(it);
        continue;
      }
    }
    ++count;
    ++it;
  }
  runningDownloads_ = count;
  // An error that needs the user holds the engine here even with an empty list; one that passes by
  // itself holds it only for its back-off.
  if (downloads_.empty() && (criticalErr_.kind == 0 || TransientErrorWaited(GetTickCount()))) {
    if (criticalErr_.kind != 0) {
      engine::WriteSyncLog(0, L"[CompareCloud] go on after error %d(%d), retry %u\r\n",
                           static_cast<int>(criticalErr_.kind), static_cast<int>(criticalErr_.code),
                           transientRetries_ + 1);
      // The error itself stays set: ChangeState clears it when the run reaches kStateOk. If it
      // persists, the raised count applies to the next wait.
      ++transientRetries_;
      transientErrorTick_ = GetTickCount();
    }
    engine::WriteSyncLog(0, L"[CompareCloud] finish.\r\n");
    {
      std::lock_guard<std::mutex> hold(pendingLock_);
      pendingPaths_.clear();
    }
    checkCloudFinishTick_ = GetTickCount();
    ChangeState(kStateCheckOffline);
  }
}

// The first wait gives a service that failed once a moment; the longest keeps an error
// that comes back at every pass from making a pass every few seconds.
uint32_t CLocalStoreMgr::TransientRetryDelay(uint32_t retries) {
  constexpr uint32_t kFirstMs = 10000;
  constexpr uint32_t kLongestMs = 300000;
  return engine::DoublingWait(kFirstMs, retries, kLongestMs);
}

bool CLocalStoreMgr::TransientErrorWaited(uint32_t now) const {
  // The unsigned difference stays right when the tick count wraps. HandleSyncError sets
  // transientErrorTick_ only when no critical error was there, so repeated reports do not push the
  // wait back.
  return criticalErr_.kind != 0 && !criticalNeedsUser_ && now - transientErrorTick_ >= TransientRetryDelay(transientRetries_);
}

void CLocalStoreMgr::BeginBusyPass() {
  cmdMgr_.ReleasePollCmd();
  ChangeState(kStateMonitor);
  const uint32_t now = GetTickCount();
  // The first pass only starts the clock; later passes ask for the user detail when more than the
  // delay has gone by since the last request. A delay of 0 turns this off.
  if (spaceTimer_.tick == 0) {
    spaceTimer_.tick = ArmTick(now);
    return;
  }
  if (spaceTimer_.delay != 0 && now - spaceTimer_.tick > spaceTimer_.delay) {
    spaceTimer_.tick = ArmTick(now);
    requests_.ReqUserDetail(true);
  }
}

void CLocalStoreMgr::RequestUserInfo(int flag) { requests_.ReqUserDetail(flag != 0); }

void CLocalStoreMgr::RequestLevelAndTasks() {
  const uint32_t display = GetDisplayStatus();
  // GetDisplayStatus maps state_ 0, 1 and 7 to 2, 0 and 6, so nothing is asked for in those
  // states; state_ 2 maps to 1 and both requests go out.
  if (display == 0 || display == 2 || display == 6 || display == 7) return;
  requests_.ReqLevelInfo();
  requests_.ReqUserTask();
}

// ---- per-user data ----

std::wstring CLocalStoreMgr::GetLocalPath(const std::wstring& relative) const {
  return Join(engineRoot_.empty() ? settings_.syncRoot : engineRoot_, relative);
}

std::wstring CLocalStoreMgr::GetRelativePath(const std::wstring& local) const {
  if (settings_.syncRoot.empty() || !IsUnderRoot(settings_.syncRoot, local)) return std::wstring();
  // With root "/sync", "/sync/a" gives "/a" and the root itself gives an empty text. The min is
  // for a root written "/sync/" and a local path "/sync": substr(6) on five characters would
  // throw.
  return local.substr(std::min(local.size(), settings_.syncRoot.size()));
}

// False for every path until InitUserData has set engineRoot_.
bool CLocalStoreMgr::IsSyncPath(const std::wstring& local) const {
  if (engineRoot_.empty() || IsIgnoredName(local) || !IsUnderRoot(engineRoot_, local)) return false;
  return !IsUnderRoot(GetCacheDir(), local);
}

// The engine's own copy of the root once the sync has started (the configured one may be
// changed by the client thread meanwhile).
std::wstring CLocalStoreMgr::GetCacheDir() const {
  return Join(engineRoot_.empty() ? settings_.syncRoot : engineRoot_, L".Vexacache");
}

bool CLocalStoreMgr::IsFileReady(const std::wstring& local) const {
  std::wstring ext;
  const size_t slash = local.find_last_of(L"\\/");
  const size_t dot = local.rfind(L'.');
  // The dot must come after the last separator: "/a.b/c" has no extension.
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
    ext = local.substr(dot);
    for (wchar_t& c : ext) c = FoldAscii(c);
  }
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // The bar ends the entry, so ".tm" does not match ".tmp|". For listed extensions write sharing
  // is left out; under Win32 sharing rules the open then fails while another handle has the file
  // open for writing.
  if (!ext.empty() && settings_.tempList.find(ext + L"|") != std::wstring::npos)
    share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  HANDLE file = engine::CreateFileLongPath(local, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// If the file cannot be read, the node keeps its default figures and gets only path and name. For
// a path outside the sync root both of these are empty.
CloudNode CLocalStoreMgr::MakeLocalNode(const std::wstring& local) const {
  CloudNode node;
  engine::FileInfo info{};
  if (engine::GetFileInfo(local, info)) {
    node.isFolder = info.isDirectory ? 1 : 0;
    node.size = info.isDirectory ? 0 : info.size;
    node.ctime = static_cast<uint32_t>(info.creationTime);
    node.mtime = static_cast<uint32_t>(info.lastWriteTime);
    node.attr = info.attributes;
  }
  node.serverPath = GetRelativePath(local);
  const size_t at = node.serverPath.find_last_of(L"\\/");
  node.name = at == std::wstring::npos ? node.serverPath : node.serverPath.substr(at + 1);
  return node;
}

void CLocalStoreMgr::AddPendingPath(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(pendingLock_);
  pendingPaths_.insert(path);
}

// Without descendants the result tells whether the path was there. With them, the path and all
// below it go, compared without ASCII case, and the result is true even if nothing was removed.
bool CLocalStoreMgr::RemovePendingPath(const std::wstring& path, bool withDescendants) {
  std::lock_guard<std::mutex> hold(pendingLock_);
  if (!withDescendants) return pendingPaths_.erase(path) != 0;
  for (auto it = pendingPaths_.begin(); it != pendingPaths_.end();)
    it = IsUnderRoot(path, *it) ? pendingPaths_.erase(it) : std::next(it);
  return true;
}

size_t CLocalStoreMgr::PendingPathCount() {
  std::lock_guard<std::mutex> hold(pendingLock_);
  return pendingPaths_.size();
}

void CLocalStoreMgr::InitUserData() {
  // Asked at every step but carried out once per session: setting engineRoot_ below closes the
  // gate, and ResetEngineData opens it again by clearing both roots.
  if (state_ != kStateLoginOk || settings_.syncRoot.empty() || !engineRoot_.empty()) return;
  const std::wstring userFolder = Join(settings_.dataRoot, env_.userName);
  settings_.journalPath = Join(userFolder, L"filecache.db");
  settings_.nodePagePath = Join(userFolder, L"nodes_page.dat");
  engine::WriteSyncLog(0, L"init db\r\n");
  journal_.Open(settings_.journalPath);
  settings_.rootFsName = GetVolumeFsName(settings_.syncRoot);
  engine::WriteSyncLog(0, L"sync dir is [%s] %s\r\n", settings_.rootFsName, settings_.syncRoot);
  // From here on IsSyncPath and GetCacheDir work from this copy, so it must be set before the
  // cache folder is made below.
  engineRoot_ = settings_.syncRoot;
  std::wstring fs = settings_.rootFsName;
  for (wchar_t& c : fs) c = FoldAscii(c);
  settings_.isFat32 = fs == L"fat32" ? 1 : 0;

  std::wstring thumbs = Join(userFolder, L"thumbs2") + L"/";
  const std::wstring defaultRoot = Join(Join(settings_.dataRoot, L"Cache"), env_.userName);
  std::wstring a = TrimSeparators(settings_.syncRoot), b = TrimSeparators(defaultRoot);
  for (wchar_t& c : a) c = FoldAscii(c);
  for (wchar_t& c : b) c = FoldAscii(c);
  // Outside the default place the thumbnails go beside the sync folder's parent: "/d/Sync/bob"
  // loses two parts and, for user "bob", gives "/d/thumbs2/bob". With fewer parts `above` ends
  // empty and the shared folder is "/thumbs2".
  if (a != b) {
    std::wstring above = settings_.syncRoot;
    for (int cut = 0; cut < 2; ++cut) {
      const size_t at = above.find_last_of(L"\\/");
      above = at == std::wstring::npos ? std::wstring() : above.substr(0, at);
    }
    const std::wstring shared = Join(above, L"thumbs2");
    engine::CreateDirectoryTree(shared, true);
    engine::SetPathAttributes(shared, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    thumbs = Join(shared, env_.userName);
    engine::CreateDirectoryTree(thumbs, true);
    engine::SetPathAttributes(thumbs, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  }
  settings_.thumbFsName = GetVolumeFsName(thumbs);
  engine::WriteSyncLog(0, L"thumb dir is [%s] %s\r\n", settings_.thumbFsName, thumbs);
  // Removes the user's "thumbs" folder, not the "thumbs2" folder chosen above.
  engine::DeletePath(Join(userFolder, L"thumbs"));
  engine::CreateDirectoryTree(GetCacheDir(), true);
  engine::SetPathAttributes(GetCacheDir(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  requests_.ReqUserDetail(false);
  settings_.historyPath = Join(userFolder, L"history.dat");
  parts_->LoadFinishStats();
}

}  // namespace skyapi
