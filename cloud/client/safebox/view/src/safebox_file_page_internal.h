// The file page's answers to the questions of an upload into the safe box.
#pragma once
#include <atomic>

#include "groups/group_records.h"
#include "netdisk/copy_progress.h"
#include "safebox/dlg_safebox.h"
#include "shell/netdisk_data_object.h"

namespace skydesk {

// Whether a path names a picture the viewer shows (bmp, jpg, jpeg, png).
bool IsPictureKey(const std::wstring& path);

// Answers 0 go on, 1 skip, 4 abort, with the host's message boxes over the page.
class CSafeBoxChildOfFileDlg::Uploads : public IPreUploadCallback {
 public:
  explicit Uploads(CSafeBoxChildOfFileDlg& page) : page_(page) {}
  int OnExistingFile(int own, const std::wstring& localPath, const std::wstring& cachePath) override;
  int OnSystemFile(int folder, const std::wstring& localPath, const std::wstring& remoteFolder) override;
  int OnMissingFile(const std::wstring& localPath) override;

 private:
  CSafeBoxChildOfFileDlg& page_;
};

// What the page's clipboard data object asks when another program takes safe-box items:
// the cached listing below a folder, downloads into the cache (the rows' keys), the wait
// for a file with the copy window up (its cancel ends the wait) and the page's messages
// pumped, and the recycling of the sources of a cut. The safe box knows no
// instant-messaging targets.
class SafeBoxCopyHost final : public INetDiskCopyHost, private ICopyProgressHost {
 public:
  SafeBoxCopyHost(CCloudSafeBoxMgr& manager, HWND window);
  ~SafeBoxCopyHost();
  bool IsEngineActive() override { return !manager_.GetSafeKey().empty(); }
  std::vector<FileCopyItem> ExpandFolder(const FileCopyItem& folder) override;
  std::wstring GetRelativeName(const FileCopyItem& item, const std::wstring& sourceFolder) override;
  bool StartDownload(const std::vector<FileCopyItem>& items) override;
  // False when the item's transfer fails, the user cancels in the copy window, the safe box
  // locks or the page goes.
  bool WaitForLocalFile(const FileCopyItem& item, const std::vector<FileCopyItem>& all) override;
  void CancelTransfers(const std::vector<FileCopyItem>& items) override;
  void CloseProgress() override;
  void RemoveSources(const std::vector<FileCopyItem>& items, bool safeBox) override;
  std::wstring TargetProgramName(int) override { return {}; }
  bool IsLeftButtonDown() override;
  bool DownloadForInstantMessaging(const std::vector<FileCopyItem>&) override { return false; }
  void ReportUsage(int) override {}
  // The copy window of the paste under way (null when none is up).
  CDlgCopyProgress* Progress() const { return progress_.get(); }

 private:
  // The copy window of a paste: made on the first file asked for, over the main window.
  void OpenProgress(const std::vector<FileCopyItem>& all);
  void ShowProgress();
  // The user stopped the paste in the copy window (its cancel, Esc or its close, after the
  // question).
  bool ProgressCancelled() const;
  // ICopyProgressHost: the window only reports to the main window here.
  HWND MainWindow() override { return window_ != nullptr && IsWindow(window_) ? TopLevel(window_) : nullptr; }
  void SetPreventSleep(const std::wstring&, bool) override {}
  void PostSyncState(int) override {}
  void PlayFinishedSound() override {}

  CCloudSafeBoxMgr& manager_;
  HWND window_;
  std::unique_ptr<CDlgCopyProgress> progress_;
};

// A thumbnail notice as the engine's worker posts it to the page.
struct ThumbnailNotice {
  std::wstring key, picture;
};

// The engine's view fan-out reaches the page here, on the engine's worker thread: the notice
// is handed to PostedRecords and its number posted to the page's window (a post that fails
// takes it back; the page's drain takes what it left when it goes).
class CSafeBoxChildOfFileDlg::ThumbnailRelay final : public desk::NetDiskViewHandler {
 public:
  void SetWindow(HWND window) { window_.store(window); }
  void OnThumbnailReady(const std::wstring& path, const std::wstring& picture) override {
    const HWND window = window_.load();
    if (window == nullptr || path.empty() || picture.empty()) return;
    using Notices = PostedRecords<ThumbnailNotice>;
    const std::uintptr_t notice = Notices::Hand(std::make_unique<ThumbnailNotice>(ThumbnailNotice{path, picture}));
    if (!PostMessageW(window, WM_SAFEBOX_THUMB_NOTICE, 0, static_cast<LPARAM>(notice))) Notices::Take(notice);
  }

 private:
  std::atomic<HWND> window_{nullptr};
};

}  // namespace skydesk
