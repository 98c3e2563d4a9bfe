// What the manager tests share: an application whose account and activity the test sets, an
// uploader that records the uploads (the test ends them as the album manager would), a
// listener that records every slot, and a pump of this thread's messages.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>

#include "picbackup/picture_backup_manager.h"
#include "picture_fixtures.h"
#include "temp_folder.h"
#include "win/user.h"
#include "win/testing/wait.h"

namespace picbackup_test {

using namespace picbackup;

// Replaces the program around a backup manager so that a test can drive it step by step. Bench
// lays out the folders, builds the manager over FakeHost and FakeUploader, and attaches Recorder
// to it. Uploads stop in FakeUploader's list until the test ends them through EndUploads, while
// reports from the manager pile up in Recorder, where the wait helpers look for them. State
// touched by more than one thread is atomic or held under a lock. Open must come before Scan or a
// backup, and Close before the next Open to act as a restart.
class FakeHost : public IPictureBackupHost {
 public:
  bool CanAct() override { return active.load(); }
  std::wstring GetAccountId() override {
    std::lock_guard<std::mutex> hold(lock);
    return account;
  }
  void SetAccount(const std::wstring& id) {
    std::lock_guard<std::mutex> hold(lock);
    account = id;
  }
  int GetShowPictureBackupUI() override { return showUi.load(); }
  void SetShowPictureBackupUI(int value) override { showUi = value; }
  void SetLastBackupPhotoTime(int64_t seconds) override { lastBackupTime = seconds; }
  void WithdrawPicturePrompt() override { ++withdrawn; }
  HWND PictureBackupWindow() override { return nullptr; }
  // Returns false when nothing is pending. Otherwise the lines go to the manager and the list is
  // emptied, so a later scan does not get them again. The list has no lock, so a test fills it
  // before the scan and reads it after.
  bool ParsePendingPictureList(CPictureBackupManager& manager) override {
    if (pendingList.empty()) return false;
    for (const std::wstring& line : pendingList) manager.AddListedPath(line);
    pendingList.clear();
    return true;
  }

  std::atomic<bool> active{true};
  std::atomic<int> showUi{1};
  std::atomic<int64_t> lastBackupTime{0};
  std::atomic<int> withdrawn{0};
  std::vector<std::wstring> pendingList;  // read on the manager thread inside a scan
  std::mutex lock;
  // The default account also names the folder its files go to, appdata/alice.
  std::wstring account = L"alice";
};

class FakeUploader : public IPictureUploader {
 public:
  uint32_t UploadLocalFile(const std::wstring& path) override {
    std::lock_guard<std::mutex> hold(lock);
    if (refused.count(path)) return 0;  // as the album manager refuses a file it cannot read
    uploads.push_back(path);
    // The id is the list size after the push, so the first upload gets 1 and 0 stays free to mean
    // refused. Forget empties the list, and the ids then start from 1 again.
    return static_cast<uint32_t>(uploads.size());
  }
  void CancelAllUploads() override {
    // The album manager drops its uploads, then tells the linked backup.
    if (auto* target = link.load()) target->OnTransfersReset();
  }
  void SetPictureBackupActive(skydesk::IPictureBackupLink* l) override { link = l; }
  std::vector<std::wstring> Uploads() {
    std::lock_guard<std::mutex> hold(lock);
    return uploads;
  }
  void Forget() {
    std::lock_guard<std::mutex> hold(lock);
    uploads.clear();
  }
  std::mutex lock;
  std::vector<std::wstring> uploads;
  std::set<std::wstring> refused;  // set before the backup starts
  std::atomic<skydesk::IPictureBackupLink*> link{nullptr};
};

struct Recorder : CPictureBackupNotify {
  void OnPictureLoaded(int phase) override { Add([&] { loaded.push_back(phase); }); }
  void OnPictureAddItem(const PicList& infos, int, int, const std::wstring&) override {
    Add([&] { added += infos.size(); });
  }
  void OnPictureFolderChanged(const std::set<PIC_DIR_INFO*>& folders) override {
    // Adds up set sizes, so a folder reported in two batches counts twice.
    Add([&] { folderChanges += folders.size(); });
  }
  void OnPictureThumbReady(const std::vector<std::wstring>& keys, const std::vector<std::wstring>& thumbs) override {
    // Both lists grow under one lock, so a reader finds keys and paths in step with each other.
    Add([&] { thumbKeys.insert(thumbKeys.end(), keys.begin(), keys.end()); thumbPaths.insert(thumbPaths.end(), thumbs.begin(), thumbs.end()); });
  }
  void OnPictureScanState(int state, uint64_t found, int, const std::wstring&) override {
    Add([&] {
      // Per-folder progress is left out, which lets a test expect exactly started and finished for
      // one scan; the found count is still updated.
      if (state != kScanInFolder) scanStates.push_back(state);
      lastFound = found;
    });
  }
  void OnPictureBackupState(int state, uint64_t, uint32_t, const PicList& pictures) override {
    Add([&] {
      // Progress without pictures is dropped, so a backup with nothing to send reads as started,
      // done.
      if (state != kBackupProgress || !pictures.empty()) backupStates.push_back(state);
    });
  }
  void OnPictureHideChanged(int code, int, const std::vector<std::wstring>&) override {
    Add([&] { hideCodes.push_back(code); });
  }
  template <class F>
  void Add(F f) {
    // The mutex is not recursive: f must not call Add, Read or a helper built on them, or it would
    // lock up.
    std::lock_guard<std::mutex> hold(lock);
    f();
  }
  template <class F>
  auto Read(F f) {
    std::lock_guard<std::mutex> hold(lock);
    // The plain auto return type makes this a copy taken while the lock is held, so the caller
    // never looks at a list that is still growing.
    return f();
  }
  std::vector<int> BackupStates() { return Read([&] { return backupStates; }); }
  std::vector<int> ScanStates() { return Read([&] { return scanStates; }); }
  // The thumb lists, added, folderChanges and lastFound are not reset and go on accumulating over
  // restarts.
  void Clear() {
    Add([&] {
      backupStates.clear();
      scanStates.clear();
      loaded.clear();
      hideCodes.clear();
    });
  }

  std::mutex lock;
  std::vector<int> loaded, scanStates, backupStates, hideCodes;
  std::vector<std::wstring> thumbKeys, thumbPaths;
  size_t added = 0, folderChanges = 0;
  uint64_t lastFound = 0;
};

// Pumps this thread's messages until the condition holds (false after 30 s).
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
  return win::testing::PumpUntil(done, std::chrono::seconds(seconds));
}

// A machine in a temporary folder and a manager over it.
struct Bench {
  TempFolder dir;
  FakeHost host;
  FakeUploader uploader;
  CThumbsMgr thumbs;
  Recorder recorder;
  PictureBackupSettings settings;
  // Declared last and so destroyed first, while the host, uploader, thumbs and recorder it was
  // given still exist.
  std::unique_ptr<CPictureBackupManager> manager;

  Bench() {
    // Runs before there is a manager, so no worker can be the first to draw.
    MakeGuiOnThisThread();
    settings.appDataDir = Wide(dir.Path("appdata"));
    settings.thumbBase = Wide(dir.Path("thumbs_backup"));
    settings.places.desktop = Wide(dir.Path("Desktop"));
    settings.places.documents = Wide(dir.Path("Documents"));
    settings.places.fixedVolumes = {Wide(dir.Path("data"))};
    settings.places.volumeRoots = settings.places.fixedVolumes;
    settings.places.programDir = Wide(dir.Path("program"));
    for (const char* folder : {"Desktop", "Documents", "data", "program", "appdata"})
      std::filesystem::create_directories(dir.Path(folder));
  }
  // Covers a test that leaves early on a failed ASSERT; after an explicit Close it does nothing
  // more.
  ~Bench() { Close(); }
  std::filesystem::path operator/(const std::string& name) const { return dir.Path(name); }

  // Starts a manager (a new run of the program) and waits for its load.
  void Open() {
    // Old load reports must go first, or the wait below would end on the previous run's.
    recorder.Clear();
    manager = std::make_unique<CPictureBackupManager>(host, uploader, settings, thumbs);
    // The pause between scan batches becomes a no-op, so scans here run without delay.
    manager->Scanner().SetBatchPause([](unsigned) {});
    // Attached before Startup, so the load report cannot be missed.
    manager->AddNotify(&recorder);
    manager->Startup();
    // A failed ASSERT here leaves Open only; the calling test goes on.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Read([&] { return !recorder.loaded.empty(); }); }));
  }
  void Close() {
    if (manager) manager->Stop();
    manager.reset();
  }
  void Scan() {
    // Earlier scans stay in the list, so the wait asks for two new states: with 2 recorded before,
    // it needs at least 4, the last of them finished or stopped. It also needs the manager idle,
    // so that a backup can follow at once.
    const size_t before = recorder.ScanStates().size();
    manager->StartPictureScan();
    ASSERT_TRUE(PumpUntil([&] {
      const auto states = recorder.ScanStates();
      return states.size() >= before + 2 && (states.back() == kScanFinished || states.back() == kScanStopped) &&
             manager->GetState() == kStateIdle;
    }));
  }
  // Scans, starts the backup and answers the uploads it queued (at least `count` of them).
  std::vector<std::wstring> ScanAndBackUp(size_t count) {
    Scan();
    manager->StartBackup();
    // An EXPECT lets the function still return whatever was queued after a timeout. The uploads
    // are not ended here, so the backup is still running when this returns.
    EXPECT_TRUE(PumpUntil([&] { return uploader.Uploads().size() >= count; }));
    return uploader.Uploads();
  }
  bool WaitBackupState(int state, size_t count = 1) {
    return PumpUntil([&] {
      // Counts since the last Clear. A test that waits for the same state twice must clear in
      // between or raise count.
      const auto states = recorder.BackupStates();
      return static_cast<size_t>(std::count(states.begin(), states.end(), state)) >= count;
    });
  }
  void EndUploads(const std::vector<std::wstring>& paths, int error = 0) {
    // An error of 0 means the picture was uploaded; another value makes it a failed one.
    for (const std::wstring& path : paths) manager->OnUploadEnded(CString(path), error);
  }
};

}  // namespace picbackup_test
