// The duplicate-file check's engine over skydesk's engine binding (ZErozeimpl): status,
// search, result arrays and the mirror's catalogue.
#pragma once
#include <functional>
#include <string>

#include "extras/duplicate_services.h"

namespace desk {
class ZErozeimpl;
}
class CDlgCloudDirMu;

namespace extras {

class BindingDuplicateEngine : public IDuplicateEngine, private IMirrorCatalogue {
 public:
  explicit BindingDuplicateEngine(desk::ZErozeimpl& binding) : binding_(binding) {}
  int SyncState() override;
  int FindDuplicateFiles(const std::wstring& folder, HWND window) override;
  void StopFindDuplicate() override;
  void FreePathInfoList(skyapi::PathInfoEntry* array) override;
  std::wstring GetDiskRoot() override;
  void RequestRefresh() override;
  IMirrorCatalogue& Catalogue() override { return *this; }
  // "File.getNodeList" of each file's folder, which names the files' content hashes.
  bool FilesOnService(const std::vector<std::wstring>& cloudPaths, const std::atomic<bool>& stop,
                      std::map<std::wstring, std::wstring>* held) override;
  // "File.getNodeList" of the signed-in account, page by page.
  bool FolderOnService(const std::wstring& cloudFolder, const std::atomic<bool>& stop,
                       std::vector<CatalogueEntry>* children) override;

 private:
  bool ListFolder(const std::wstring& folder, std::vector<CatalogueEntry>* entries) override;
  bool FolderRecord(const std::wstring& folder, uint64_t* filetime) override;
  bool FileStamp(const std::wstring& file, CopyStamp* stamp) override;
  desk::ZErozeimpl& binding_;
};

// What the main window lends the duplicate window: showing a local mirror path in the
// net-disk view (true when shown), bringing the main window up and counting a usage
// statistics event. Without the first the rows offer no "open location".
struct DuplicateAppLinks {
  std::function<bool(const std::wstring& localPath)> showInNetDisk;
  std::function<void()> showMainWindow;
  std::function<void(int event)> recordStat;
};

// The application's side of the duplicate window: the folders to search picked in the
// multi-folder picker ("自定义排重目录") over the binding's mirror, recycling through the
// binding, skinned message boxes, and the location requests through the main window's links.
class BindingDuplicateHost : public IDuplicateHost {
 public:
  explicit BindingDuplicateHost(desk::ZErozeimpl& binding, DuplicateAppLinks links = {})
      : binding_(binding), links_(std::move(links)) {}
  // The ticked folders' cloud paths joined with "|", the engine's list of folders to search.
  bool PickCloudFolder(HWND owner, std::wstring* folder) override;
  HWND OpenPickerWindow() override;
  // The paths the engine refuses are told in a message box over `owner`.
  void ConfirmRecycle(const std::vector<std::wstring>& paths, std::vector<std::wstring>* removed, HWND owner) override;
  bool CanOpenLocation() override { return static_cast<bool>(links_.showInNetDisk); }
  // A path no longer in the mirror (deleted or moved since the search) is not shown; the
  // answer is posted to `reply` as WM_DUP_LOCATE_REPLY either way.
  void OpenCloudFolder(const std::wstring& localPath, HWND reply) override;
  void ShowMainWindow() override {
    if (links_.showMainWindow) links_.showMainWindow();
  }
  int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) override;
  void RunModal(CWindowWnd& window) override;
  void RecordStatEvent(int id) override {
    if (links_.recordStat) links_.recordStat(id);
  }

 protected:
  // Runs the picker set up by PickCloudFolder modally over owner; its result.
  virtual int RunPicker(CDlgCloudDirMu& picker, HWND owner);

 private:
  desk::ZErozeimpl& binding_;
  DuplicateAppLinks links_;
  CDlgCloudDirMu* openPicker_ = nullptr;  // while PickCloudFolder runs it
};

}  // namespace extras

class CUIConfig;
#include <functional>
#include "extras/speed_test_wnd.h"

namespace extras {

// The speed test window's host over the engine binding, the user settings and the
// application's status-window registration.
class BindingSpeedTestHost : public ISpeedTestHost {
 public:
  BindingSpeedTestHost(desk::ZErozeimpl& binding, CUIConfig& config, std::function<void(HWND)> registerWindow,
                       std::function<void(HWND)> unregisterWindow)
      : binding_(binding), config_(config), register_(std::move(registerWindow)),
        unregister_(std::move(unregisterWindow)) {}
  bool IsUploading() override;
  bool IsDownloading() override;
  void SetUserInt(const std::wstring& key, int value) override;
  int GetSpeedLimitUp() override;
  int GetSpeedLimitDown() override;
  void RegisterStatusWindow(HWND window) override { if (register_) register_(window); }
  void UnregisterStatusWindow(HWND window) override { if (unregister_) unregister_(window); }
  int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) override;

 private:
  desk::ZErozeimpl& binding_;
  CUIConfig& config_;
  std::function<void(HWND)> register_;
  std::function<void(HWND)> unregister_;
};

}  // namespace extras
