// The picture backup manager.
#include "picbackup/picture_backup_manager.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>

#include "foundation/posted_records.h"
#include "foundation/process_util.h"
#include "photo/album_cmd_mgr.h"
#include "picbackup/backup_log.h"
#include "win/error.h"
#include "win/file.h"
#include "win/text.h"
#include "win/time.h"
#include "win/user.h"

namespace picbackup {
namespace {

// Finds local pictures, queues their uploads, counts the results and tells listeners. Slow work is
// posted as commands to queue_, which the worker thread takes one by one in Run; news for the tree
// goes back as window messages, whose payloads wait in PostedRecords until HandleMessage takes
// them. Picture records are shared: pictures_ and backupList_ own them, while index_ finds them by
// key through weak pointers. lock_ is recursive and guards these lists; cacheLock_ guards the
// cache file and is taken before lock_. Startup makes the window before the worker starts, and
// Stop waits for the worker before it empties the lists.
constexpr wchar_t kWindowClass[] = L"PictureBackupManagerWindow";
// Milliseconds that must pass before PictureBackupEnd reports again; ends that come sooner are
// collected in pendingEnded_.
constexpr DWORD kEndNotifyMs = 2000;
// Milliseconds between cache saves while progress reports keep coming, so that a long backup does
// not write the file at each report.
constexpr DWORD kSaveEveryMs = 30000;

bool FileExists(const std::wstring& path) {
  struct stat st {};
  return ::stat(win::WideToUtf8(path).c_str(), &st) == 0;
}

// An account id names a folder of the data folder only when it is one plain name.
bool IsPlainName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring::npos;
}

// Adapts the album command manager to the uploader interface. It holds a reference, so the album
// manager must outlive it.
class AlbumUploader : public IPictureUploader {
 public:
  explicit AlbumUploader(skydesk::CCloudCmdAlbumMgr& albums) : albums_(albums) {}
  uint32_t UploadLocalFile(const std::wstring& path) override {
    // The result matters to OnStartBackup: 0 means the picture was not taken and no end will be
    // reported for it.
    return albums_.AddUpload(skydesk::kPictureBackupUploadMessage, CString(), CString(path));
  }
  void CancelAllUploads() override { albums_.ResetTransfers(); }
  void SetPictureBackupActive(skydesk::IPictureBackupLink* link) override { albums_.SetPictureBackupLink(link); }

 private:
  skydesk::CCloudCmdAlbumMgr& albums_;
};

using HiddenCopies = std::pair<HiddenFolders, HiddenPictures>;

}  // namespace

std::unique_ptr<IPictureUploader> MakeAlbumUploader(skydesk::CCloudCmdAlbumMgr& albums) {
  return std::make_unique<AlbumUploader>(albums);
}

// tree_ and icons_ are built from scanner_.Keys(), so scanner_ must be declared before both of
// them in the class: members are initialised in order of declaration, not in the order of this
// list.
CPictureBackupManager::CPictureBackupManager(IPictureBackupHost& host, IPictureUploader& uploader,
                                             const PictureBackupSettings& settings, CThumbsMgr& thumbs)
    : host_(host), uploader_(uploader), settings_(settings), thumbs_(thumbs), scanner_(*this, settings.places),
      tree_(scanner_.Keys()), icons_(scanner_.Keys()) {}

// Stop ends the worker first, so nothing else takes from the queue here. Commands that Run never
// reached still own their heap data, which the loop frees.
CPictureBackupManager::~CPictureBackupManager() {
  Stop();
  skydesk::ThreadMsg command;
  while (queue_.TryGet(command)) FreeCommand(command);
}

// ---------------------------------------------------------------- user-interface thread

int CPictureBackupManager::Startup() {
  if (started_.load()) return 1;
  // A window class can be registered once per process under one name. The static makes later
  // managers, and a Startup after Stop, reuse the first registration.
  static const bool registered = [] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = &CPictureBackupManager::WindowProc;
    cls.lpszClassName = kWindowClass;
    return RegisterClassW(&cls) != 0;
  }();
  (void)registered;
  window_ = CreateWindowExW(0, kWindowClass, kPictureBackupWindowName, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            nullptr, nullptr);
  // Until this pointer is stored, WindowProc finds null and gives messages to the default handler.
  // That covers those sent while CreateWindowExW is still running.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  scanner_.Reset();
  loadedPhase_ = 0;
  Start();
  SetPriority(THREAD_PRIORITY_LOWEST);
  picturePrompt_ = host_.GetShowPictureBackupUI();
  started_ = 1;
  uploader_.SetPictureBackupActive(this);
  HWND window = window_;
  // The callback keeps its own copy of the window handle and does not touch the manager. The count
  // is read before the results are moved away, and a failed post takes them back so that they are
  // freed.
  thumbs_.Configure(settings_.thumbBase, [window](std::unique_ptr<ThumbResults> results) {
    const LPARAM count = static_cast<LPARAM>(results->size());
    const std::uintptr_t id = PostedRecords<ThumbResults>::Hand(std::move(results));
    if (!PostMessageW(window, kMsgThumbsReady, static_cast<WPARAM>(id), count)) PostedRecords<ThumbResults>::Take(id);
  });
  thumbs_.Start();
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    pictures_.clear();
  }
  // Loading is left to the worker, so Startup returns before the cache is read; listeners learn of
  // the end through kMsgLoaded.
  PostCommand(kCmdLoad);
  return 1;
}

// Can be called twice: once stopped, with the thread gone, it returns at once, which the
// destructor relies on. The scan is cancelled and the queue woken before the wait, so that the
// worker leaves its current work soon.
int CPictureBackupManager::Stop() {
  if (!started_.load() && !IsRunning()) return 1;
  CancelBackup();
  started_ = 0;
  scanner_.Cancel();
  thumbs_.Stop();
  queue_.Wake();
  // The save has to come before the lists are emptied, because SaveCache writes nothing when
  // pictures_ is empty.
  if (state_.load() == kStateBackingUp) {
    SaveCache();
    state_ = kStateIdle;
  }
  // The worker is waited for before its lists are emptied: a scan still running fills them.
  const int result = CMyThread::Stop();
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    hiddenFolders_.clear();
    hiddenPictures_.clear();
    keepAlive_.clear();
    pictures_.clear();
    backupList_.clear();
    ignore_.clear();
    pendingEnded_.clear();
    completed_ = failed_ = total_ = 0;
  }
  tree_.Clear();
  icons_.Clear();
  if (window_ != nullptr) {
    // What the threads posted and the window has not handled yet would go with the window
    // and leak: its payloads are freed here.
    MSG left{};
    // The filter takes a range of message numbers. A new message with a payload needs a number
    // inside this range and a line in FreeWindowPayload, or its payload stays behind in
    // PostedRecords.
    while (PeekMessageW(&left, window_, kMsgAddPictureGroups, kMsgScanState, PM_REMOVE))
      FreeWindowPayload(left.message, left.wParam);
    DestroyWindow(window_);
    window_ = nullptr;
  }
  return result;
}

void CPictureBackupManager::AddNotify(CPictureBackupNotify* listener) {
  std::lock_guard<std::mutex> hold(listenerLock_);
  // Adding a listener twice keeps one entry, so it is called once for each event and one
  // RemoveNotify is enough.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void CPictureBackupManager::RemoveNotify(CPictureBackupNotify* listener) {
  std::lock_guard<std::mutex> hold(listenerLock_);
  std::erase(listeners_, listener);
}

// Gives a copy, so that callbacks run without listenerLock_. That mutex is not recursive: a
// listener that adds or removes itself during a callback would otherwise deadlock.
std::vector<CPictureBackupNotify*> CPictureBackupManager::Listeners() {
  std::lock_guard<std::mutex> hold(listenerLock_);
  return listeners_;
}

// The prompt and the time of the scan are settled with the host at once, on the caller's thread;
// the scan itself waits its turn in the queue.
void CPictureBackupManager::StartPictureScan() {
  host_.SetShowPictureBackupUI(0);
  host_.SetLastBackupPhotoTime(static_cast<int64_t>(std::time(nullptr)));
  host_.WithdrawPicturePrompt();
  PostCommand(kCmdStartScan);
}

// Setting the state to idle also makes NotifyScanState drop folder messages that were posted
// before the stop and arrive after it.
void CPictureBackupManager::StopScan() {
  scanner_.Cancel();
  state_ = kStateIdle;
}

void CPictureBackupManager::StartBackup() { PostCommand(kCmdStartBackup); }

void CPictureBackupManager::CancelBackup() { uploader_.CancelAllUploads(); }

void CPictureBackupManager::SetIgnoreList(const std::vector<std::wstring>& keys, int value) {
  // The worker gets its own copy of the keys, which FreeCommand deletes. The value travels as
  // unsigned and is cast back in Dispatch, so a negative one survives the trip.
  PostCommand(kCmdSetIgnoreList, reinterpret_cast<uintptr_t>(new std::vector<std::wstring>(keys)),
              static_cast<uint32_t>(value));
}

// The result is the number of keys passed, not of thumbnails requested: with 5 keys of which 2 are
// unknown, 3 are requested and 5 is returned.
size_t CPictureBackupManager::RequestThumbs(const std::vector<std::wstring>& keys) {
  for (const std::wstring& key : keys) {
    PIC_INFO info;
    if (GetPictureInfo(key, info)) thumbs_.RequestThumb(key, info.path);
  }
  return keys.size();
}

void CPictureBackupManager::CancelPictureThumb(const std::vector<std::wstring>& keys) {
  PicLog(L"CancelPictureThumb:%d ", static_cast<int>(keys.size()));
  // The keys serve the log line alone; the cancel call takes none and is not limited to them.
  thumbs_.CancelThumbs();
}

// preLoginAccount_ is set when ShouldLoad loads files while the host cannot act yet. The account
// counts as changed when the host now names another one; a running backup holds the answer at
// false.
bool CPictureBackupManager::IsAccountChanged() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return !preLoginAccount_.empty() && preLoginAccount_ != host_.GetAccountId() && state_.load() != kStateBackingUp;
}

bool CPictureBackupManager::NeedsPicturePrompt() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return preLoginAccount_.empty() && picturePrompt_.load() == 0;
}

// ---------------------------------------------------------------- any thread

int64_t CPictureBackupManager::GetCount(int kind) {
  switch (kind) {
    case 1: return total_.load();
    case 2: {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      // What is still to do: with 100 pictures, 10 ignored, 30 completed and 5 failed, the result
      // is 55. The lock is for ignore_, which is a container and not an atomic like the counters.
      return static_cast<uint32_t>(total_.load() - static_cast<int>(ignore_.size()) - completed_.load() - failed_.load());
    }
    case 3: return completed_.load();
    case 5: return failed_.load();
    default: return 0;
  }
}

int64_t CPictureBackupManager::GetCount64(int kind) {
  // Kind 3 is counted from the records themselves, leaving out hidden ones, where GetCount gives
  // the running counter; other kinds are passed on.
  if (kind != 3) return GetCount(kind);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return std::count_if(backupList_.begin(), backupList_.end(),
                       [](const PicPtr& info) { return info && info->IsBackedUp() && !info->IsHidden(); });
}

uint64_t CPictureBackupManager::GetPictureCount() {
  // During a scan the walked pictures sit in a local list and reach pictures_ at the end, so the
  // size of pictures_ would be too low. scanFound_ grows with each record indexed.
  if (state_.load() == kStateScanning) return static_cast<uint64_t>(scanFound_.load());
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return pictures_.size();
}

PicPtr CPictureBackupManager::FindPicture(const std::wstring& key) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const auto it = index_.find(key);
  // The index does not keep records alive. An entry whose owners have let go gives null, just like
  // an unknown key; a record that is found stays valid as long as the caller holds the pointer.
  return it == index_.end() ? nullptr : it->second.lock();
}

bool CPictureBackupManager::GetPictureInfo(const std::wstring& key, PIC_INFO& out) {
  const PicPtr info = FindPicture(key);
  if (!info) return false;
  out = *info;
  return true;
}

bool CPictureBackupManager::IsPictureKnown(const std::wstring& key) { return FindPicture(key) != nullptr; }

// A later record with the same key replaces the earlier one in the index, but the counters still
// go up. LoadCache therefore asks IsPictureKnown first.
void CPictureBackupManager::IndexPicture(const PicPtr& info) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  index_[info->key] = info;
  if (info->IsBackedUp()) ++completed_;
  if (state_.load() == kStateScanning) ++scanFound_;
}

void CPictureBackupManager::EnumAllPictures(const std::function<void(const PicPtr&)>& visit) {
  // Records are gathered under the lock and visited after it is released, so a slow visitor does
  // not block other threads and may take locks of its own.
  std::vector<PicPtr> live;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto& [key, weak] : index_)
      if (PicPtr info = weak.lock()) live.push_back(std::move(info));
  }
  for (const PicPtr& info : live) visit(info);
}

void CPictureBackupManager::EnumTreePictures(const std::function<void(const PicPtr&)>& visit) {
  for (const PicWeak& weak : tree_.TreePictures())
    if (PicPtr info = weak.lock()) visit(info);
}

// An empty result means that there is no file to use, and callers test for it. With the data
// folder "/data" and the account "123", the cache becomes "/data/123/pic_backup.dat".
std::wstring CPictureBackupManager::AccountFile(const wchar_t* name) {
  const std::wstring account = host_.GetAccountId();
  if (!IsPlainName(account) || settings_.appDataDir.empty()) return {};
  return settings_.appDataDir + L"/" + account + L"/" + name;
}

std::wstring CPictureBackupManager::CachePath() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return cachePath_;
}

std::wstring CPictureBackupManager::HideListPath() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return hidePath_;
}

// ---------------------------------------------------------------- the album command manager

void CPictureBackupManager::OnTransfersReset() { PostCommand(kCmdStopBackup); }

void CPictureBackupManager::OnUploadEnded(const CString& localPath, int error) {
  PostCommand(kCmdUploadEnded, reinterpret_cast<uintptr_t>(new std::wstring(localPath.str())),
              static_cast<uint32_t>(error));
}

void CPictureBackupManager::OnPendingUploads(std::unique_ptr<std::vector<skydesk::UploadStateItem>> uploads) {
  OnUploadProgress(std::move(uploads));
}

// Runs on the caller's thread, not through the queue. Uploads whose path matches no indexed
// picture are skipped, since other files may be in transfer too.
void CPictureBackupManager::OnUploadProgress(std::unique_ptr<std::vector<skydesk::UploadStateItem>> uploads) {
  if (!uploads) return;
  PicList changed;
  for (const skydesk::UploadStateItem& upload : *uploads) {
    if (PicPtr info = FindPicture(MakePictureKey(upload.localPath.str()))) {
      info->progress = upload.percent;
      changed.push_back(std::move(info));
    }
  }
  NotifyBackupState(kBackupProgress, changed);
}

// ---------------------------------------------------------------- commands

void CPictureBackupManager::PostCommand(uint32_t code, uintptr_t data, uint32_t value) {
  queue_.Post({code, data, value});
}

// The data field has no type, so the id alone decides what is deleted. A new command that carries
// heap data needs a case here as well as in Dispatch.
void CPictureBackupManager::FreeCommand(const skydesk::ThreadMsg& command) {
  switch (command.id) {
    case kCmdUploadEnded: delete reinterpret_cast<std::wstring*>(command.data); break;
    case kCmdSetIgnoreList: delete reinterpret_cast<std::vector<std::wstring>*>(command.data); break;
    case kCmdWriteHideList: delete reinterpret_cast<HiddenCopies*>(command.data); break;
    default: break;
  }
}

int CPictureBackupManager::Run() {
  SetThreadName("PictureBackup.Manager");
  while (IsRunning()) {
    skydesk::ThreadMsg command;
    // The wait ends after 100 ms even without a command, so that the loop looks at IsRunning
    // again.
    if (!queue_.Get(command, 100)) continue;
    Dispatch(command);
    FreeCommand(command);
  }
  PicLog(L"PictureBackup.Manager Exit");
  // Breaks the link set in Startup once no command will be handled any more, so that the uploader
  // does not keep a pointer to a manager that is ending.
  uploader_.SetPictureBackupActive(nullptr);
  return 0;
}

void CPictureBackupManager::Dispatch(const skydesk::ThreadMsg& command) {
  switch (command.id) {
    // A value of 1 marks a change of account, as HandleMessage posts it; Startup posts 0.
    case kCmdLoad: OnLoad(command.value == 1); break;
    case kCmdStartScan: OnStartScan(); break;
    case kCmdStartBackup: OnStartBackup(); break;
    case kCmdStopBackup: OnStopBackup(); break;
    case kCmdUploadEnded:
      PictureBackupEnd(*reinterpret_cast<std::wstring*>(command.data), static_cast<int>(command.value));
      break;
    case kCmdSetIgnoreList:
      OnSetIgnoreList(*reinterpret_cast<std::vector<std::wstring>*>(command.data), static_cast<int>(command.value));
      break;
    case kCmdWriteHideList: {
      const auto* copies = reinterpret_cast<HiddenCopies*>(command.data);
      WriteHideList(copies->first, copies->second);
      break;
    }
    default: break;
  }
}

// Keeps files from being read twice around a sign-in. If account A was loaded before the host
// could act, the first call afterwards returns false for A and true for B. Either way the
// remembered account is cleared, so the next such call loads again.
bool CPictureBackupManager::ShouldLoad() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const std::wstring account = host_.GetAccountId();
  if (host_.CanAct()) {
    const bool load = preLoginAccount_.empty() || preLoginAccount_ != account;
    preLoginAccount_.clear();
    return load;
  }
  if (picturePrompt_.load() == 0) {
    preLoginAccount_ = account;
    return true;
  }
  return false;
}

void CPictureBackupManager::OnLoad(bool accountChanged) {
  if (accountChanged) {
    // Another account signed in: the records, paths and hidden items of the last one go, and
    // this one's files are read before its scan.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    pictures_.clear();
    backupList_.clear();
    keepAlive_.clear();
    ignore_.clear();
    index_.clear();
    hiddenFolders_.clear();
    hiddenPictures_.clear();
    cachePath_.clear();
    hidePath_.clear();
    completed_ = failed_ = total_ = 0;
    // The tree is cleared by message, in order with the groups posted earlier, so that old groups
    // still waiting cannot be added after the clear.
    PostMessageW(window_, kMsgClearTree, 1, 0);
  }
  if (!ShouldLoad()) return;
  LoadHideList();
  LoadCache();
}

// The file is read into local lists without lock_, so other threads do not wait for the disk. If
// the load fails, the path is still set and the lists stay as they were.
void CPictureBackupManager::LoadHideList() {
  const std::wstring path = AccountFile(L"pic_backup_hide.dat");
  HiddenFolders folders;
  HiddenPictures pictures;
  const bool loaded = !path.empty() && LoadHideFile(path, folders, pictures);
  std::lock_guard<std::recursive_mutex> hold(lock_);
  hidePath_ = path;
  if (loaded) {
    // Installed here, before any scan reads them, rather than through the window.
    hiddenFolders_ = std::move(folders);
    hiddenPictures_ = std::move(pictures);
  }
}

void CPictureBackupManager::LoadCache() {
  const std::wstring path = AccountFile(L"pic_backup.dat");
  PicList loaded;
  {
    // Held for the whole read, so that SaveCache cannot write the file meanwhile. Both methods
    // take cacheLock_ first and lock_ second; the reverse order in one of them could deadlock.
    std::lock_guard<std::mutex> cache(cacheLock_);
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      cachePath_ = path;
    }
    if (!path.empty()) LoadPictureCache(path, loaded, [this](const PicPtr& info) {
      // A key that is already indexed is refused, so the record in use keeps its place and is not
      // counted as completed twice.
      if (IsPictureKnown(info->key)) return false;
      IndexPicture(info);
      return true;
    });
  }
  for (const PicPtr& info : loaded)
    if (FileExists(info->path)) info->progress = info->IsBackedUp() ? 100 : kProgressNone;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    pictures_ = loaded;
    total_ = static_cast<int>(pictures_.size());
    if (!pictures_.empty()) backupList_ = pictures_;
  }
  PublishLoadedPictures(!loaded.empty());
  PicLog(L"[PictureBackup] Load Cache [%d]", total_.load());
}

// Posted messages arrive in order, so the tree has its groups before listeners hear that loading
// is done. The 0 sent with the groups keeps HandleMessage from announcing each changed folder.
void CPictureBackupManager::PublishLoadedPictures(bool any) {
  if (any) {
    auto groups = std::make_unique<FolderGroups>();
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      GroupByFolder(Keys(), pictures_, *groups);
    }
    PostToWindow(kMsgAddPictureGroups, std::move(groups), 0);
  }
  PostMessageW(window_, kMsgLoaded, 2, 0);
}

void CPictureBackupManager::ResetForScan() {
  scanStartTick_ = GetTickCount();
  completed_ = failed_ = total_ = scanFound_ = 0;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // index_ has weak pointers, so emptying pictures_ could let known records expire. Those not
  // hidden are held here until ScanPictures has filled pictures_ again.
  keepAlive_.clear();
  if (started_.load())
    for (const PicPtr& info : pictures_)
      if (info && !info->IsHidden()) keepAlive_.push_back(info);
  pictures_.clear();
  ignore_.clear();
  PostMessageW(window_, kMsgClearTree, 1, 0);
}

void CPictureBackupManager::OnStartScan() {
  // A scan asked for during another scan or a backup is dropped, not put off.
  if (state_.load() != kStateIdle) return;
  ResetForScan();
  scanner_.Reset();
  ScanPictures();
}

void CPictureBackupManager::AddListedPath(const std::wstring& path) {
  PicList found;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set: a missing path
  // would otherwise pass as a folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    scanner_.ScanFolder(found, seen_, path, path);
  } else if (PicPtr info = scanner_.GetJpegInfo(path)) {
    // seen_ is shared with the walk of the scan roots that follows, so a picture listed by path is
    // already marked when the walk meets it.
    if (seen_.insert(info->key).second) found.push_back(std::move(info));
  }
  std::lock_guard<std::recursive_mutex> hold(lock_);
  pictures_.insert(pictures_.end(), found.begin(), found.end());
}

// Pictures from the pending list go into pictures_ first, then the walk of the roots is added: 3
// listed and 40 walked give a total of 43. The walk fills a local list, so lock_ is not held
// during the slow part.
void CPictureBackupManager::ScanPictures() {
  state_ = kStateScanning;
  PostScanState(kScanStarted, L"");
  seen_.clear();
  if (host_.ParsePendingPictureList(*this)) PicLog(L"[PictureBackup] picture list parsed");
  const std::vector<std::wstring> roots = scanner_.LoadScanRoots();
  PicLog(L"Start ScanDir %d", static_cast<int>(roots.size()));
  // The steady clock is used because a change of the system time during the scan would spoil the
  // measured cost.
  const auto begun = std::chrono::steady_clock::now();
  PicList walked;
  for (const std::wstring& root : roots) {
    PicLog(L"[PictureBackup] Start Sacn: %s", root.c_str());
    scanner_.ResetCounters();
    scanner_.ScanFolder(walked, seen_, root, root);
  }
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count());
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    pictures_.insert(pictures_.end(), walked.begin(), walked.end());
    PicLog(L"[PictureBackup] [pic:%d][total:%d][cost:%dms]", static_cast<int>(pictures_.size()),
           scanner_.EntriesExamined(), ms);
    total_ = static_cast<int>(pictures_.size());
    backupList_ = pictures_;
  }
  // The last partial batch goes out before the end state, so that the window adds those pictures
  // before listeners hear that the scan is over.
  scanner_.FlushBatch();
  PostScanState(scanner_.IsStopped() ? kScanStopped : kScanFinished, L"");
  state_ = kStateIdle;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // pictures_ and backupList_ own the found records by now, so the old ones are no longer
    // needed. Records not found again are released here unless someone else holds them.
    keepAlive_.clear();
  }
  seen_.clear();
  SaveCache();
}

void CPictureBackupManager::OnScanBatch(std::unique_ptr<PicList> pictures, std::unique_ptr<FolderGroups> groups) {
  // The 1 asks HandleMessage to announce the changed folders. The listeners below are called
  // directly on the scanning thread, possibly before the window has added the groups.
  PostToWindow(kMsgAddPictureGroups, std::move(groups), 1);
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureAddItem(*pictures, 0, 0, std::wstring());
}

void CPictureBackupManager::OnScanProgress(const std::wstring& folder) { PostScanState(kScanInFolder, folder); }

void CPictureBackupManager::PostScanState(int state, const std::wstring& folder) {
  // An empty folder is sent as a payload too, because HandleMessage ignores a state message
  // without one.
  PostToWindow(kMsgScanState, std::make_unique<ScanStateFolder>(ScanStateFolder{folder}), state);
}

static size_t ListedCount(const PicList& pictures) {
  return static_cast<size_t>(
      std::count_if(pictures.begin(), pictures.end(), [](const PicPtr& info) { return info && !info->IsHidden(); }));
}

void CPictureBackupManager::OnStartBackup() {
  state_ = kStateBackingUp;
  // Both counters start again for each backup, and pictures already backed up are counted afresh
  // from the index, so that the sum tested in PictureBackupEnd can reach the number of listed
  // pictures.
  completed_ = failed_ = 0;
  std::vector<std::wstring> uploads;
  bool nothingLeft = false;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto& [key, weak] : index_) {
      const PicPtr info = weak.lock();
      if (!info || info->IsHidden() || ignore_.count(key)) continue;
      if (info->IsBackedUp()) ++completed_;
      if (info->progress.load() < 0) info->progress = 0;
    }
  }
  NotifyBackupState(kBackupStarted, {});
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const PicPtr& info : backupList_) {
      if (!info || (info->flags.load() & (kPicBackedUp | kPicHidden)) || ignore_.count(info->key)) continue;
      if (FileExists(info->path))
        uploads.push_back(info->path);
      else
        ignore_[info->key] = 1;
    }
    // Hidden pictures of the list count as left out, so that a backup after hiding ends.
    nothingLeft = ignore_.size() + static_cast<size_t>(completed_.load()) >= ListedCount(pictures_);
  }
  // A picture the uploader does not take (its file went since the look) will never report its
  // end: it fails here, so that the backup still ends when the others have.
  for (const std::wstring& path : uploads)
    if (uploader_.UploadLocalFile(path) == 0) PictureBackupEnd(path, ERROR_FILE_NOT_FOUND);
  ++backupStartsQueued_;
  if (nothingLeft) NotifyBackupState(kBackupDone, {});
}

// Runs on the worker, for each upload that ended or was refused. The counter goes up even when the
// path matches no indexed picture; the record and its report are then skipped.
void CPictureBackupManager::PictureBackupEnd(const std::wstring& path, int error) {
  PicLog(L"[PictureBackup] NotifyBackupSucess");
  ++(error != 0 ? failed_ : completed_);
  int endState = kBackupProgress;
  if (PicPtr info = FindPicture(MakePictureKey(path))) {
    if (error != 0) {
      info->flags = kPicFailed;
      info->progress = kProgressFailed;
      endState = kBackupFailed;
    } else {
      info->flags = kPicBackedUp;
      info->progress = 100;
    }
    PicList report;
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      pendingEnded_.push_back(info);
      const DWORD now = GetTickCount();
      // Ends are reported in groups. If the last report was at 10000 ms, ends at 10500 and 11200
      // wait, and one at 12100 sends all three. Unsigned subtraction keeps this right when the
      // tick count wraps.
      if (now - lastEndNotify_.load() > kEndNotifyMs) {
        for (const PicWeak& weak : pendingEnded_)
          if (PicPtr live = weak.lock()) report.push_back(std::move(live));
        pendingEnded_.clear();
        lastEndNotify_ = now;
      }
    }
    if (!report.empty()) NotifyBackupState(endState, report);
  }
  size_t ignored = 0, listed = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ignored = ignore_.size();
    listed = ListedCount(pictures_);
  }
  // With 10 listed pictures and 1 ignored, the backup is done at 7 completed and 2 failed. The
  // signed casts keep the difference from wrapping round should more be ignored than listed.
  if (static_cast<int64_t>(completed_.load()) + failed_.load() ==
      static_cast<int64_t>(listed) - static_cast<int64_t>(ignored)) {
    NotifyBackupState(kBackupDone, {});
    PicLog(L"[PictureBackupEnd] complete: [%d], error: [%d], ignore: [%d]", completed_.load(), failed_.load(),
           static_cast<int>(ignored));
  }
}

void CPictureBackupManager::OnStopBackup() {
  // A reset of the transfers can arrive when no backup runs; listeners should not hear of a stop
  // then.
  if (state_.load() != kStateBackingUp) return;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const auto& [key, weak] : index_) {
      const PicPtr info = weak.lock();
      // Pictures at 100 keep their progress; anything lower, failed ones included, goes back to
      // none. Hidden and ignored pictures are left alone.
      if (info && !info->IsHidden() && !ignore_.count(key) && info->progress.load() < 100)
        info->progress = kProgressNone;
    }
  }
  NotifyBackupState(kBackupStopped, {});
  state_ = kStateIdle;
}

// The new list replaces the old one as a whole, including the missing files that OnStartBackup
// added. Lookups test for the key, not for its value.
void CPictureBackupManager::OnSetIgnoreList(const std::vector<std::wstring>& keys, int value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  ignore_.clear();
  for (const std::wstring& key : keys) ignore_[key] = value;
}

// Call it without lock_ held: it may go on to SaveCache, which takes cacheLock_ first. Besides
// telling listeners, it returns the state to idle and saves when a backup stops or is done.
void CPictureBackupManager::NotifyBackupState(int state, const PicList& pictures) {
  for (CPictureBackupNotify* listener : Listeners())
    listener->OnPictureBackupState(state, static_cast<uint64_t>(completed_.load()), scanStartTick_.load(), pictures);
  const DWORD now = GetTickCount();
  if (state == kBackupStarted) {
    saveClock_ = now;
  } else if (state == kBackupProgress) {
    if (now - saveClock_.load() > kSaveEveryMs) {
      SaveCache();
      saveClock_ = now;
    }
  } else if (state == kBackupStopped || state == kBackupDone) {
    state_ = kStateIdle;
    SaveCache();
  }
}

void CPictureBackupManager::SaveCache() {
  std::lock_guard<std::mutex> cache(cacheLock_);
  if (!host_.CanAct()) return;
  PicList copy;
  std::wstring path;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // An empty list is not written, so a manager that has loaded or found nothing leaves an
    // earlier cache file as it is.
    if (pictures_.empty()) return;
    if (cachePath_.empty()) cachePath_ = AccountFile(L"pic_backup.dat");
    // Copying the list of pointers is quick; the file is then written without lock_, so other
    // threads can go on using the records.
    copy = pictures_;
    path = cachePath_;
  }
  if (path.empty()) return;
  // With an error code the call does not throw. A folder that cannot be made shows up when the
  // file cannot be written.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(win::WideToUtf8(path)).parent_path(), ec);
  WritePictureCache(path, copy);
  PicLog(L"[PictureBackup] Save Cache [%d]", static_cast<int>(copy.size()));
}

// ---------------------------------------------------------------- the window

// Payloads go to the window by number: handed to PostedRecords<their type>, taken back by
// the window (a number this process did not hand out takes nothing).
template <class T>
void CPictureBackupManager::PostToWindow(UINT message, std::unique_ptr<T> payload, LPARAM lParam) {
  // Without a window the payload is freed by its unique_ptr on return. After a failed post, Take
  // gets it back for the same reason.
  if (window_ == nullptr) return;
  const std::uintptr_t id = PostedRecords<T>::Hand(std::move(payload));
  if (!PostMessageW(window_, message, static_cast<WPARAM>(id), lParam)) PostedRecords<T>::Take(id);
}

// Take returns an owning pointer that is dropped at once, which frees the payload. Messages
// without one match no line and do nothing.
void CPictureBackupManager::FreeWindowPayload(UINT message, WPARAM wParam) {
  const auto id = static_cast<std::uintptr_t>(wParam);
  if (message == kMsgAddPictureGroups) PostedRecords<FolderGroups>::Take(id);
  if (message == kMsgThumbsReady) PostedRecords<ThumbResults>::Take(id);
  if (message == kMsgScanState) PostedRecords<ScanStateFolder>::Take(id);
}

LRESULT CPictureBackupManager::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CPictureBackupManager*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) {
    // A message left in the queue of a window that is going: its payload is still freed.
    FreeWindowPayload(message, wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT CPictureBackupManager::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgAddPictureGroups: {
      const std::unique_ptr<FolderGroups> groups = PostedRecords<FolderGroups>::Take(static_cast<std::uintptr_t>(wParam));
      if (!groups) return 0;
      const auto changed = tree_.AddPictureGroups(*groups);
      // 1 marks groups from a scan and 0 those from the cache, for which kMsgLoaded tells
      // listeners instead.
      if (lParam == 1 && !changed.empty())
        for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureFolderChanged(changed);
      return 0;
    }
    case kMsgThumbsReady: {
      const std::unique_ptr<ThumbResults> results = PostedRecords<ThumbResults>::Take(static_cast<std::uintptr_t>(wParam));
      if (!results) return 0;
      std::vector<std::wstring> keys, thumbs;
      for (const ThumbResult& result : *results) {
        keys.push_back(result.key);
        thumbs.push_back(result.thumbPath);
      }
      for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureThumbReady(keys, thumbs);
      return 0;
    }
    case kMsgScanState: {
      const std::unique_ptr<ScanStateFolder> folder = PostedRecords<ScanStateFolder>::Take(static_cast<std::uintptr_t>(wParam));
      if (!folder) return 0;
      NotifyScanState(static_cast<int>(lParam), folder->folder);
      return 0;
    }
    case kMsgAccountCheck:
      // The order matters: StopScan makes the state idle, so that OnStartScan will not refuse, and
      // the load is queued before the scan, so that the new account's files are read first.
      if (IsAccountChanged()) {
        StopScan();
        PostCommand(kCmdLoad, 0, 1);
        StartPictureScan();
      } else if (backupAfterLogin_.exchange(0)) {
        if (HWND window = host_.PictureBackupWindow()) SendMessageW(window, kMsgPictureBackupWindowBackup, 3, 0);
        StartBackup();
      }
      return 0;
    case kMsgClearTree:
      tree_.Clear();
      return 0;
    case kMsgLoaded:
      loadedPhase_ = static_cast<int>(wParam);
      for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureLoaded(static_cast<int>(wParam));
      return 0;
    default: return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void CPictureBackupManager::NotifyScanState(int state, const std::wstring& folder) {
  const uint64_t found = GetPictureCount();
  const int elapsed = state == kScanInFolder ? static_cast<int>(GetTickCount() - scanStartTick_.load()) : 0;
  PicLog(L"[PictureBackup] Scan: [%d][%dms]", scanner_.EntriesExamined(), elapsed);
  // Folder messages may still be waiting when the scan has ended; they are dropped. Start, stop
  // and finish pass whatever the state is.
  if (state == kScanInFolder && state_.load() != kStateScanning) return;
  for (CPictureBackupNotify* listener : Listeners())
    listener->OnPictureScanState(state, found, elapsed, state == kScanInFolder ? folder : std::wstring());
}

// ---------------------------------------------------------------- hiding

HiddenFolders CPictureBackupManager::GetHiddenFolders() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return hiddenFolders_;
}

HiddenPictures CPictureBackupManager::GetHiddenPictures() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return hiddenPictures_;
}

bool CPictureBackupManager::IsInHiddenFolder(const std::wstring& folder) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Looks for exactly this folder: a folder below a hidden one is not found unless it is in the
  // set itself.
  return hiddenFolders_.count(folder) != 0;
}

bool CPictureBackupManager::IsPictureHidden(const std::wstring& key) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return hiddenPictures_.count(key) != 0;
}

// Takes the picture out of the counters before the flag is set. Hiding a backed-up one at 20 total
// and 5 completed leaves 19 and 4. The hidden bit is added to the others, so the backup state is
// still known after unhiding.
void CPictureBackupManager::MarkPictureHidden(const PicPtr& info) {
  --total_;
  if (info->flags.load() & kPicFailed)
    --failed_;
  else if (info->IsBackedUp() && completed_.load() > 0)
    --completed_;
  info->flags |= kPicHidden;
}

void CPictureBackupManager::HideFolder(const std::wstring& key) {
  const std::vector<std::wstring> items{key};
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureHideChanged(kHideBefore, 1, items);
  if (PIC_DIR_INFO* node = tree_.FindFolderNode(key)) {
    std::vector<std::wstring> keys;
    // The keys are collected before RemoveNode, since the node cannot be used afterwards.
    CPictureFolderTree::CollectKeys(*node, keys);
    for (const std::wstring& pictureKey : keys)
      if (PicPtr info = FindPicture(pictureKey)) MarkPictureHidden(info);
    tree_.RemoveNode(node);
  }
  tree_.PruneEmptyFolders();
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The set stores the form that ResolveFolderKey gives, which may differ from the key the tree
    // uses.
    hiddenFolders_.insert(Keys().ResolveFolderKey(key));
  }
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureHideChanged(kHideAfter, 1, items);
  SaveCache();
  SaveHideList();
}

void CPictureBackupManager::HidePictures(const std::vector<std::wstring>& keys) {
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureHideChanged(kHideBefore, 0, keys);
  PicList hidden;
  for (const std::wstring& key : keys) {
    PicPtr info = FindPicture(key);
    // Unknown keys are skipped here, yet listeners still get the full list of keys both before and
    // after.
    if (!info) continue;
    MarkPictureHidden(info);
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      hiddenPictures_.emplace(key, info->path);
    }
    hidden.push_back(std::move(info));
  }
  FolderGroups groups;
  GroupByFolder(Keys(), hidden, groups);
  tree_.RemovePictureGroups(groups);
  tree_.PruneEmptyFolders();
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureHideChanged(kHideAfter, 0, keys);
  SaveCache();
  SaveHideList();
}

void CPictureBackupManager::UnhideFolders(const std::vector<std::wstring>& paths) {
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureHideChanged(kShowBefore, 1, paths);
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (const std::wstring& path : paths) hiddenFolders_.erase(path);
  }
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureHideChanged(kShowAfter, 1, paths);
  SaveHideList();
}

void CPictureBackupManager::UnhidePictures(const std::vector<std::wstring>& keys) {
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureHideChanged(kShowBefore, 0, keys);
  for (const std::wstring& key : keys) {
    bool was = false;
    {
      std::lock_guard<std::recursive_mutex> hold(lock_);
      was = hiddenPictures_.erase(key) != 0;
    }
    // The flag is cleared when the key was in the hidden list itself. Pictures that HideFolder
    // marked are not put in that list and keep their flag.
    if (PicPtr info = was ? FindPicture(key) : nullptr) info->flags &= ~kPicHidden;
  }
  for (CPictureBackupNotify* listener : Listeners()) listener->OnPictureHideChanged(kShowAfter, 0, keys);
  SaveHideList();
}

void CPictureBackupManager::SaveHideList() {
  if (!host_.CanAct()) return;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Both lists are copied under one lock, so they match each other. Posting inside the lock also
  // keeps the copies in the order of the changes, and the worker writes the newest last.
  PostCommand(kCmdWriteHideList, reinterpret_cast<uintptr_t>(new HiddenCopies(hiddenFolders_, hiddenPictures_)));
}

void CPictureBackupManager::WriteHideList(const HiddenFolders& folders, const HiddenPictures& pictures) {
  const std::wstring path = AccountFile(L"pic_backup_hide.dat");
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    hidePath_ = path;
  }
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(win::WideToUtf8(path)).parent_path(), ec);
  // An empty hide list is stored as no file: the failed write of nothing deletes the set.
  WriteHideFile(path, folders, pictures);
}

}  // namespace picbackup
