// The photo import's windows: the import dialog (CPhotoBackupDialog, the manager's
// IImportDialog), its floating notice (CPhotoBackupFloatWnd), the settings dialog of the
// import mode and the result dialog. Controls are made in code and addressed by id.
//
//   manager: CreateFloatWindow, SetImportInterface, SetSourceName --> scan batches (worker)
//   --> notice slides in with its count --> click: the dialog opens (selection view) -->
//   "一键导入照片": BeginImport --> importing view --> copy result, upload progress -->
//   final report: the dialog closes and the result dialog opens.
//
// The workers (the manager's and the thumbnail thread) never touch a control: they change
// the picture map under its lock and post to the dialog's window.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "device/import_manager.h"
#include "dialogs/com_skin_dialog.h"
#include "foundation/posted_records.h"
#include "ui/image_ctrl.h"

namespace skydesk {

// A picture of the grid: ordered by its last-write time (as an unsigned 64-bit number),
// then by its path (ordinal).
struct ImportPicKey {
  CString path;
  FILETIME written{};
  uint64_t Time() const { return (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime; }
  bool operator<(const ImportPicKey& o) const {
    if (Time() != o.Time()) return Time() < o.Time();
    return wcscmp(path.GetString(), o.path.GetString()) < 0;
  }
};

// "来自-<name>", or "来自-电脑导入的照片" for no name.
CString ImportSourceName(const CString& shortName);
// An account name of more than 10 characters as its first 8 and "...".
CString ShortAccountName(const CString& name);
// The dialog's remaining-time text: "%d分钟", "不到1分钟" under a minute.
CString ImportTimeLeftText(DWORD seconds);
// The result dialog's time line: "・花费了 %d 分钟", "・花费了不足 1 分钟" under a minute.
CString ImportTimeSpentText(DWORD seconds);

// A skin image with its states, or an empty one when the skin lacks it.
TUIImageInfo PhotoPicture(LPCWSTR name, int states = 1);
// A button in the import's look, its image and text style; without the image, the common
// look of the dialogs (primary or not), so that it never shows as bare text.
void DressPhotoButton(CComSkinDialog& dlg, int id, LPCWSTR image, LPCWSTR style, bool primary);

// What the dialogs need of the application; the defaults run the real windows.
class IPhotoImportUiHost {
 public:
  virtual ~IPhotoImportUiHost() = default;
  virtual CString AccountName() = 0;  // nickname, else user name
  virtual bool IsLocked() = 0;
  virtual bool IsForegroundFullScreen() = 0;
  // A modal skinned message box; IDOK or IDCANCEL for OK and Cancel boxes.
  virtual int ShowMessage(HWND owner, const CString& text, UINT flags) = 0;
  // Runs the settings dialog modally (form 0 first run, 1 settings); IDOK when a mode was stored.
  virtual int RunSettings(HWND owner, int form) = 0;
  // The main window's photo view (the result dialog's link).
  virtual void ShowPhotoView() = 0;
  virtual void Statistic(int eventId) = 0;
};

// Settings of the import mode: 0 never chosen, 1 quick, 2 original.
class CPhotoBackupSettingDialog : public CComSkinDialog {
 public:
  enum : int { kTitle = 1001, kGroup = 1002, kQuick = 1003, kRecommended = 1004, kOriginal = 1005,
               kQuickText = 1007, kOriginalText = 1008, kStart = 1009, kOk = 1010, kCancel = 1011 };
  static constexpr UINT kTemplateId = 226;
  CPhotoBackupSettingDialog(HWND parent, int form, CUIConfig* config);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override {}
  void OnCancel() override { EndDialog(IDCANCEL); }

 private:
  void StoreMode();
  int form_;
  CUIConfig* config_;
};

class CPhotoBackupResultDialog : public CComSkinDialog {
 public:
  enum : int { kTitleLine = 1001, kCount = 1002, kSize = 1003, kTime = 1004, kHead = 1005, kFolder = 1007,
               kViewAll = 1008, kOk = 1009 };
  static constexpr UINT kTemplateId = 227;
  explicit CPhotoBackupResultDialog(IPhotoImportUiHost* host);

  void SetResult(const ImportPicProgress& result, const CString& folderName);
  const ImportPicProgress& Result() const { return result_; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override { DestroyWindow(m_hWnd); }

 private:
  IPhotoImportUiHost* host_;
  CString folderName_;
  ImportPicProgress result_{};
};

class CPhotoBackupDialog;

// The notice at the right edge of the screen: "<a>%d 张照片未导入</a>".
class CPhotoBackupFloatWnd : public CComSkinDialog {
 public:
  enum : int { kClose = 1001, kSetting = 1002, kCountLabel = 1003, kMenu = 1004,
               kMenuImport = 1005, kMenuNever = 1007 };
  enum : UINT { WM_PHOTOFLOAT_SHOW = WM_USER + 1234, WM_PHOTOFLOAT_CLOSE = WM_USER + 1235,
                WM_PHOTOFLOAT_COUNT = WM_USER + 1236 };
  enum : UINT_PTR { kHideTimer = 1001, kSlideTimer = 1002, kIdleTimer = 1003 };
  static constexpr UINT kTemplateId = 228;
  static constexpr int kWidth = 286, kHeight = 94, kStep = 50, kTop = 38;
  static constexpr const wchar_t* kTitle = L"Vexa云盘 - 导入照片悬浮窗";

  CPhotoBackupFloatWnd();
  void SetOwner(CPhotoBackupDialog* owner) { owner_ = owner; }
  // The window while it exists, for the workers' posts (the base's handle is the UI thread's).
  HWND PostTarget() const { return window_.load(); }
  bool IsOut() const { return isOut_ != 0; }
  bool IsSliding() const { return isSliding_ != 0; }
  int GetFrameStyle() override { return 3; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override {}
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  // What the menu and the buttons do, for the tests as for the clicks.
  void OpenImportDialog();
  void DontRemindAgain();
  void CloseButton();

 protected:
  void OnTimer(UINT_PTR id) override;

 private:
  RECT InnerRect(bool screen);
  bool CursorInside();
  void StartSlide();
  void SlideStep();
  void ResetOwnerSession();

  CPhotoBackupDialog* owner_ = nullptr;
  std::atomic<HWND> window_{nullptr};
  int32_t isOut_ = 1;
  int32_t isSliding_ = 0;
  int32_t isTracking_ = 0;
  int32_t isMenuHot_ = 0;
};

// The importing view's roll: the last three pictures handed to it, each in its frame
// ("backup_photo\roll_image_bk_top.png", "_middle", "_bottom"), stacked from the right,
// the oldest of the three on top at the left.
class CUIPhotoRollAnimation : public CUIImage {
 public:
  static constexpr const char* kClassName = "CUIPhotoRollAnimation";
  static constexpr size_t kLayers = 3;
  CUIPhotoRollAnimation();
  ~CUIPhotoRollAnimation() override;
  LPCWSTR GetClass() const override { return L"PhotoRollUI"; }
  void DoPaint(HDC dc, const RECT& paint) override;
  // Appends, drops the oldest beyond three, repaints. The picture is shared with the
  // thumbnail generator's cache.
  void AddImage(const ThumbImage& image);
  void Clear();
  size_t Count() const { return images_.size(); }
  const std::deque<ThumbImage>& Images() const { return images_; }
  // Frame `layer`'s place in the control's own coordinates: x the sum of a third of the widths
  // of the frames before it, centred vertically; empty when that frame did not load.
  RECT GetLayerRect(size_t layer) const;
  // The picture's place inside frame `layer`.
  RECT GetPictureRect(size_t layer) const;
  // Registers the class with the control factory (once).
  static void Register();

 private:
  TUIImageInfo frames_[kLayers];
  std::deque<ThumbImage> images_;
  std::unique_ptr<Gdiplus::Bitmap> surface_;
};

class CPhotoBackupDialog : public CComSkinDialog,
                           public IImportDialog,
                           public IEnumFolderCallback,
                           public IThumbCallback,
                           public IBackupFolderCallback {
 public:
  enum : int {
    kScanHeader = 1001, kTotal = 1002, kCount = 1003, kNotImported = 1004, kSubLine = 1005, kImport = 1006,
    kImportHeader = 1007, kRoll = 1008, kLoading = 1009, kDestination = 1010, kStatus = 1011, kProgress = 1012,
    kPause = 1013, kListTitle = 1014, kContainer = 1015, kGrid = 1016, kSelectAll = 1017, kSelectNone = 1018,
    kSettings = 1019
  };
  enum : UINT {
    WM_PHOTOIMPORT_REFRESH = WM_USER + 1234, WM_PHOTOIMPORT_SCAN_END, WM_PHOTOIMPORT_THUMBS,
    WM_PHOTOIMPORT_PROGRESS, WM_PHOTOIMPORT_COPY_RESULT, WM_PHOTOIMPORT_ROLL_IMAGE, WM_PHOTOIMPORT_UPLOADED
  };
  enum : UINT_PTR { kUploadedTimer = 1001, kThumbTimer = 1002 };
  enum CloseReason : int32_t { kNoReason = 0, kDeviceRemoved = 1, kPictureGone = 2 };
  static constexpr UINT kTemplateId = 225;
  static constexpr const wchar_t* kCaption = L"Vexa云盘 - 导入照片";

  CPhotoBackupDialog(IPhotoImportUiHost* host, CUIConfig* config, std::function<void(const CString&)> log = nullptr);
  ~CPhotoBackupDialog() override;

  // IImportDialog
  bool HasWindow() override { return window_.load() != nullptr; }
  IEnumFolderCallback* EnumCallback() override { return this; }
  IThumbCallback* ThumbCallback() override { return this; }
  void CreateFloatWindow() override;
  void SetImportInterface(IImportPicInterface* import) override { importInterface_ = import; }
  void SetSourceName(const CString& name) override { sourceName_ = ImportSourceName(name); }

  // IEnumFolderCallback, IThumbCallback, IBackupFolderCallback (worker threads)
  void OnEnumItems(const std::vector<ImportPicItem>& items) override;
  void OnEnumFinished(int result) override;
  HRESULT OnThumbReady(const ImportThumbItem& item) override;
  void OnCopyResult(const ImportPicResult& result) override;
  void OnPictureUploaded(const CString& source) override;
  void OnBackupProgress(const ImportPicProgress& progress) override;

  // For the floating window.
  bool HasPictures();
  void ResetState();
  bool OpenWindow();  // creates the window (template 225, the desktop as parent) when missing
  IImportPicInterface* ImportInterface() const { return importInterface_; }
  void DropImportInterface() { importInterface_ = nullptr; }
  void ClearScanFinished() { scanFinished_ = 0; }
  int32_t ScanFinished() const { return scanFinished_.load(); }
  CPhotoBackupFloatWnd& FloatWnd() { return floatWnd_; }
  CPhotoBackupResultDialog& ResultDialog() { return resultDialog_; }
  CUIConfig* Config() const { return config_; }
  IPhotoImportUiHost* Host() const { return host_; }

  // The grid and the views, for the tests as for the clicks.
  void ImportSelected();
  void ToggleImportPause();
  void SelectAll(bool checked);
  void CloseButton();
  bool Importing() const { return !selectedNames_.empty(); }
  const CString& SourceName() const { return sourceName_; }
  std::vector<CUIButton*> GridItems();
  size_t RollCount() const;
  CUIPhotoRollAnimation* Roll();

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override { DestroyWindow(m_hWnd); }

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnClose() override { DestroyWindow(m_hWnd); }

 private:
  CUIContainer* Grid();
  void Log(const CString& line);
  HRESULT RebuildGrid();
  CUIButton* CreateThumbnailItem(const ImportPicKey& key, const ThumbImage& image, bool withCheckBox);
  void UpdateImportButton();
  void RequestVisibleThumbnails();
  void ApplyArrivedThumbnails();
  void ShowImportingView();
  void OnProgress(const ImportPicProgress& p);
  void OnUploaded(const CString& path);
  void RemoveUploaded();
  void OnDestroyWindow();
  void LayoutHeader();

  IPhotoImportUiHost* host_;
  CUIConfig* config_;
  std::function<void(const CString&)> log_;
  std::mutex pictureLock_;
  std::mutex thumbLock_;
  std::map<ImportPicKey, ThumbImage> pictureMap_;  // the grid's pictures; image once it arrived
  std::vector<CString> selectedNames_;
  std::set<CString> uploadedPaths_;
  std::set<CString> arrivedThumbs_;
  CPhotoBackupResultDialog resultDialog_;
  CPhotoBackupFloatWnd floatWnd_;
  std::mutex rollLock_;
  ThumbImage rollImage_;
  IImportPicInterface* importInterface_ = nullptr;
  CString sourceName_ = ImportSourceName(CString());
  std::atomic<HWND> window_{nullptr};  // the window while it exists, for the workers' posts
  std::atomic<int32_t> scanFinished_{0};
  std::mutex recordLock_;  // guards progress_ and copyResult_, written by the manager's worker
  ImportPicProgress progress_{};
  ImportPicResult copyResult_{};
  int32_t paused_ = 0;
  int32_t selectNewItems_ = 1;
  int32_t closeReason_ = kNoReason;
};

// What the import's threads post to the dialog is handed to PostedRecords: the progress
// (WM_PHOTOIMPORT_PROGRESS, a PostedRecords<ImportPicProgress> number) and the source path
// of a picture uploaded (WM_PHOTOIMPORT_UPLOADED, this text's number).
using PhotoImportUploadedText = PostedText<CPhotoBackupDialog, CPhotoBackupDialog::WM_PHOTOIMPORT_UPLOADED>;

}  // namespace skydesk
