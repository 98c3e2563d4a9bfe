// CDlgPictureView: the full-screen viewer that shows the pictures of a list one at a time.
// The caller hands over the list of local paths (the cloud mirror's, or a cache folder's)
// and the path to show first, runs DoModal, then asks GetCurrentPicture which one was shown
// last. The viewer never decodes a full-size cloud picture for display: the engine fetches a
// reduced preview into a local file and reports it (OnThumbnailReady); the viewer's loader
// thread decodes it, fits it into the picture area and keeps it in the preview cache.
//
// Preview cache: one entry per upper-cased path of the list, made by the first report for
// that path (a report without a file makes an "error" entry, which stays); reports for
// paths not in the list are dropped. Entries live as long as
// the dialog; only their bitmaps are freed, so at most the seven pictures around the shown
// one (CollectNeighbourhood) hold a decoded bitmap.
//
// Threads and locks: the dialog runs on the UI thread; the loader decodes; engine events
// may come on the engine's threads. Three locks, never held together: the path lock (the
// current path), the cache lock (the cache) and the queue lock (the load queue). The loader
// holds the cache lock only to store a bitmap, never while it decodes. After each decode it
// notes the path among the decoded ones (under the cache lock) and posts WM_PICTURE_LOADED
// with kPreviewsDecoded and no pointer: the window takes the notes and the bitmaps out of the
// cache itself, under the cache lock, so a message that arrives after the bitmap was evicted
// never reaches freed memory. The notice is posted, never sent with a time-out: a window
// busy for a while still gets every picture once it is free (a timed-out send lost the
// picture for good), and a closed window never holds the loader up. The window draws the
// strip cells of the noted paths again and shows the current picture when it is among them.
// The destructor stops and joins the loader before it frees the cache.
//
// Derived viewers (albums, picture backup) change the hook points in the protected section:
// the feature flags in their constructors and the virtual operations below.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "binding/view_handler.h"
#include "ui/skin_dialog.h"
#include "win/gdiplus.h"

class CUIConfig;
struct ShareLinkHooks;
class CUIMenuButton;
namespace desk {
class ZErozeimpl;
}
namespace skydesk {
class CImageThumbList;
class CCloudCmdGroup;
class CCloudSafeBoxMgr;
struct GroupRecycleRequest;
}

// Sent to the viewer: a picture to show (wParam the bitmap, the viewer keeps a copy; null
// with lParam 0 shows the error picture; lParam 1 the picture is still loading). The
// viewer itself uses wParam null and lParam kPictureFromCache: show the current picture's
// bitmap from the cache. The loader posts it with wParam null and lParam kPreviewsDecoded:
// previews were decoded (their paths noted in the cache).
constexpr UINT WM_PICTURE_LOADED = WM_USER + 3002;
constexpr LPARAM kPictureLoading = 1;
constexpr LPARAM kPictureFromCache = 2;
constexpr LPARAM kPreviewsDecoded = 3;
// Forwarded to the viewer by the shared-group view: the group manager's previews of a group
// folder are ready (the manager's WM_GROUP_THUMBS_READY); lParam the number of the manager's
// handed-out GroupFolderRequest, which the viewer takes (skydesk::TakeGroupThumbsReady).
constexpr UINT WM_GROUP_PREVIEWS_READY = WM_USER + 265;
// From the safe-box manager to its notify windows: previews of a safe-box folder are ready.
constexpr UINT WM_SAFEBOX_PREVIEWS_READY = WM_USER + 320;

class CDlgPictureView : public CSkinDialog, public desk::NetDiskViewHandler {
 public:
  // Control ids (the table of the viewer's controls).
  enum : int {
    kPicture = 1000, kLoading = 1001, kTitle = 1002, kCounter = 1003, kNext = 1005, kPrevious = 1006,
    kDelete = 1007, kShare = 1008, kDownload = 1009, kViewFull = 1010, kTurnRight = 1011, kTurnLeft = 1012,
    kClose = 1013, kStripBack = 1014, kStripForward = 1015, kStrip = 1016, kCollapse = 1017, kExpand = 1018,
    kStripBand = 1019, kStatusBand = 1020, kDeleteMenu = 1021
  };
  // Timers.
  enum : UINT_PTR { kLoadTimeoutTimer = 1000, kLayoutReadyTimer = 1011, kInstallPromptTimer = 1013 };
  static constexpr UINT kLoadTimeoutMs = 30000;
  static constexpr UINT kLayoutReadyMs = 500;
  // The picture area leaves these bands around it.
  static constexpr int kAreaSide = 160, kAreaTop = 70, kAreaBottom = 115;
  // Wheel steps closer together than this are dropped.
  static constexpr DWORD kWheelStepMs = 100;
  static constexpr const wchar_t* kWindowTitle = L"_PictureView_";
  static constexpr const wchar_t* kErrorImage = L"pic_view\\image_pic_error.png";

  struct CacheEntry {
    std::wstring previewFile;  // the local preview, or "error" when the engine had none
    std::unique_ptr<Gdiplus::Bitmap> bitmap;  // the fitted preview; null until loaded or after eviction
    bool decodeFailed = false;  // the preview file did not decode
  };

  explicit CDlgPictureView(HWND parent = nullptr, desk::ZErozeimpl* binding = nullptr);
  ~CDlgPictureView() override;

  LPCWSTR GetWindowClassName() const override { return L"PictureViewDialog"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(const MSG* msg) override;
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override {}
  bool UseLayered() override { return false; }
  void Notify(TNotifyUI& msg) override;

  // NetDiskViewHandler: every event is heard.
  int OnDirEntry(const desk::FileItemRecord& item, uint32_t flags) override;
  void OnTaskProgress(uint32_t code, const desk::SyncStatusRecord& status) override;
  void OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) override;
  int IsViewIdle() override { return 0; }

  void SetPictureList(const std::vector<std::wstring>& paths);
  void SetCurrentPicture(const std::wstring& path);
  // The settings the download folder chooser remembers its folder in; without them (or
  // without the engine binding) the download button stays disabled.
  void SetUiConfig(CUIConfig* config) { m_uiConfig = config; }
  // What the share-link dialog is lent (statistics, log, the service's pages); its user
  // folder defaults to the settings'.
  void SetShareLinkHooks(const ShareLinkHooks& hooks);
  // What the share-link dialog gets: the hooks given, with the settings' user folder.
  ShareLinkHooks ShareDialogHooks() const;
  // Group mode: the pictures are files of that shared group (paths in the group cache
  // folder); previews, recycling and downloads then go through the group manager, and there
  // is no share button. Both are set before the window is made.
  void SetGroupId(const std::wstring& gid) { m_groupId = gid; }
  void SetGroupManager(skydesk::CCloudCmdGroup* manager) { m_groups = manager; }
  bool InGroupMode() const { return !m_groupId.empty() && m_groups != nullptr; }
  // Safe-box mode (flag 1): the pictures lie in the safe box's cache folder; the viewer is
  // one of the safe-box manager's notify windows while it is open, and previews, recycling
  // and downloads go through that manager (the process's one unless another is given).
  void SetSafeBox(int flag) { m_safeBox = flag; }
  void SetSafeBoxManager(skydesk::CCloudSafeBoxMgr* manager) { m_safeBoxMgr = manager; }
  bool InSafeBoxMode() const { return m_safeBox == 1 && !InGroupMode(); }
  // Creates the full-screen window and runs it modally; IDCANCEL when closed.
  int DoModal();
  // The top-level window titled "_PictureView_", or null.
  static HWND FindPictureViewWindow();
  // The offer of the maker's picture program (the picture backup's prompt, which decides
  // whether it is due): every viewer of the process asks it once, a second after opening,
  // with itself as the owner. The application sets it; without one nothing is offered.
  using InstallPrompt = std::function<void(HWND viewer)>;
  static void SetInstallPrompt(InstallPrompt prompt);
  static InstallPrompt GetInstallPrompt();
  static constexpr UINT kInstallPromptMs = 1000;

  // Own virtual operations, in this order.
  virtual void AttachPreviewSource();
  virtual void DetachPreviewSource();
  virtual void CancelPreviewRequests();
  virtual std::wstring GetCurrentPicture();
  virtual void DownloadCurrentTo(const std::wstring& folder);
  virtual void ShowPicture(int index);
  virtual void RequestPreviews(int index, bool onlyThis);
  virtual void DeleteCurrent(bool fromKeyboard);
  virtual void GetDeleteTexts(bool fromKeyboard, int option, std::wstring& caption, std::wstring& question,
                              std::wstring& failure);
  virtual void ViewFullPicture();
  virtual bool CanDeleteCurrent() { return true; }
  virtual void GetCurrentPreviewFiles(std::vector<std::wstring>& files);
  virtual int DeletePicture(const std::wstring& path, int option);

  // Read-outs for the views that opened the viewer and for tests.
  int GetCurrentIndex() const { return m_nCurrent; }
  const std::vector<std::wstring>& GetPictureList() const { return m_pictures; }
  Gdiplus::Bitmap* GetShownBitmap() const { return m_shown.get(); }
  RECT GetPictureArea() const { return m_rcArea; }
  RECT GetLeftZone() const { return m_rcLeftZone; }
  RECT GetRightZone() const { return m_rcRightZone; }
  // Whether the cache holds a decoded bitmap for the path.
  bool HasDecodedPreview(const std::wstring& path);
  size_t DecodedPreviewCount();
  // The loader has no picture queued and decodes none: what it was given is in the cache,
  // and the current picture's is shown once its WM_PICTURE_LOADED was handled.
  bool IsLoaderIdle();
  // The cursor resource UpdateHover chose last (0 for the arrow).
  int GetHoverCursor() const { return m_nHoverCursor; }
  skydesk::CImageThumbList* GetThumbStrip() const { return m_pStrip; }
  // Fits a picture of w x h into the area as the loader does (never enlarged).
  static SIZE FitInto(int w, int h, const RECT& area);

 protected:
  void ShowPrevious();
  void ShowNext();
  // The viewer's own keys (paging, delete, Alt); true when one was taken.
  bool TakeViewerKey(const MSG& msg);
  void UpdateButtons();
  void EnableRotation(bool enable);
  void EnableDelete(bool enable);
  void ConfirmAndDelete(bool fromKeyboard, int option);
  // Takes a deleted picture out of the list, the strip and the screen (closes the viewer
  // after the last one).
  void RemovePictureFromView(const std::wstring& path);
  // The group manager's answer to a delete (WM_GROUP_RECYCLED, relayed by the group view to
  // the manager's notify windows): the pictures it names leave the view once the service
  // took them; a refusal or a failure keeps them and is told. True when the answer was for
  // deletes of this viewer.
  bool OnGroupRecycled(bool parsed, const skydesk::GroupRecycleRequest& request);
  void ShareCurrent();
  // The menu button (control 1021) of the derived viewers' delete choices, made with the
  // viewer's menu look on first use; null when it cannot be made.
  CUIMenuButton* GetDeleteMenu();
  int FindCurrentIndex();
  void CollectNeighbourhood(int index, std::vector<std::wstring>& paths) const;
  // The pictures RequestPreviews asks for: with onlyThis the one at the index (none outside
  // the list), else its neighbourhood.
  void CollectPreviewRequest(int index, bool onlyThis, std::vector<std::wstring>& paths) const;
  // "YYYY/MM/DD hh:mm" in local time, as the derived viewers' date labels show a picture's time.
  static std::wstring LocalDateText(long long seconds);
  // The picture message box (OK and Cancel with the previews); its answer (IDOK, IDCANCEL).
  // Tests answer it themselves.
  virtual int ShowPictureMessageBox(const std::wstring& text, const std::wstring& caption,
                                    const std::vector<std::wstring>& pictures, int type);
  // The folder a download goes to; false when the user chose none.
  virtual bool ChooseDownloadFolder(std::wstring& folder);
  // The wait for a full-size download: 1 downloaded, 2 cancelled, 3 failed (with the code
  // and the text of the report).
  virtual int WaitForFullPicture(int& errorCode, std::wstring& errorText);
  // Opens the full-size file with the user's program for its type, or the chooser.
  virtual void OpenFullPicture(const std::wstring& path);
  // Whether the full-size and download buttons can work (the engine's viewer: with the
  // binding, and for a download also the settings); derived viewers with other sources answer.
  virtual bool CanViewFullPicture() const { return m_binding != nullptr; }
  virtual bool CanDownloadPicture() const { return m_binding != nullptr && m_uiConfig != nullptr; }
  // Whether the share button can work: a picture of the mirror that the engine knows.
  virtual bool CanSharePicture() const;
  // The share-link dialog over the pictures, modal over the viewer.
  virtual void RunShareDialog(const std::vector<std::wstring>& paths);
  // Starts the download of a picture into a folder (empty: the cache of the mirror); 1 when
  // started.
  virtual int RequestPictureDownload(const std::wstring& path, const std::wstring& folder);

  // Feature flags, set by derived viewers in their constructors.
  int m_bShowShare = 1;
  int m_bShowDownload = 1;
  int m_bShowDelete = 1;
  int m_bShowViewFull = 1;
  int m_bShowStrip = 0;

  desk::ZErozeimpl* m_binding = nullptr;
  CUIConfig* m_uiConfig = nullptr;
  std::shared_ptr<ShareLinkHooks> m_shareHooks;
  std::vector<std::wstring> m_pictures;
  int m_nCurrent = -1;

 private:
  class StripImages;
  void LoaderLoop();
  void DecodeInto(const std::wstring& key);
  void EvictPreviews(int index);
  void LayoutClickZones();
  void ShowBitmap(Gdiplus::Bitmap* bitmap, LPARAM flags);
  LRESULT OnPictureLoaded(WPARAM wParam, LPARAM lParam);
  // The loader's notice: the strip cells of the decoded paths are drawn again, and the
  // current picture is shown when it is among them.
  void OnPreviewsDecoded();
  int UpdateHover(int x, int y);
  void OnClick(int id);
  void RotateCurrent(bool counterClockwise);
  void SetStripCollapsed(bool collapsed);
  void SelectInStrip(int index);
  void ShowImageIn(int id, LPCWSTR imageName);
  void StopLoader();
  std::wstring CurrentPathCopy();

  std::mutex m_pathLock;
  std::wstring m_currentPath;
  std::mutex m_cacheLock;
  std::map<std::wstring, CacheEntry> m_cache;
  std::set<std::wstring> m_listed;  // the upper-cased paths of the list (under the cache lock)
  // Upper-cased paths the loader decoded since the window last took them (under the cache lock).
  std::set<std::wstring> m_decodedKeys;
  std::mutex m_queueLock;
  std::deque<std::wstring> m_queue;
  bool m_workSet = false;  // the work event (under the queue lock)
  bool m_quit = false;     // the quit event (under the queue lock)
  bool m_decoding = false; // the loader took a path and has not finished it (under the queue lock)
  std::condition_variable m_wake;
  std::thread m_loader;

  std::wstring m_groupId;
  skydesk::CCloudCmdGroup* m_groups = nullptr;  // not owned
  int m_safeBox = 0;
  skydesk::CCloudSafeBoxMgr* m_safeBoxMgr = nullptr;  // not owned; null: the process's one
  skydesk::CCloudSafeBoxMgr& SafeBox();
  bool m_safeBoxNotified = false;  // registered as a notify window
  bool m_groupNotified = false;    // a notify window of the group manager
  // Group deletes sent and not answered yet: remote path -> the picture's local path.
  std::map<std::wstring, std::wstring> m_pendingGroupDeletes;
  class CDownloadLoadingWnd* m_pWait = nullptr;  // the full-size wait while it runs
  int m_nLaidOut = -1;
  std::wstring m_savedThumbSize;
  std::unique_ptr<Gdiplus::Bitmap> m_shown;
  DWORD m_lastWheel = 0;
  RECT m_rcLeftZone{0, 0, 0, 0};
  RECT m_rcRightZone{0, 0, 0, 0};
  RECT m_rcArea{0, 0, 0, 0};
  POINT m_lastMouse{-1, -1};
  bool m_layoutReady = false;
  int m_nHoverCursor = 0;
  bool m_dialogOpen = false;
  HWND m_hShownWindow = nullptr;  // the window the loader sends to (null while none)
  std::mutex m_windowLock;
  skydesk::CImageThumbList* m_pStrip = nullptr;
  std::unique_ptr<StripImages> m_stripImages;
};
