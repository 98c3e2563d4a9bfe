// CDlgWebCollection: the view of the web collections (the files the user saved from a
// browser into the cloud folder "来自-浏览器"), the child view of the main window under tab
// 11, built from "bar\skin_webcollection.xml". It holds one CAllCollectionsListCtrl, fills it
// from the engine binding's directory events (it is a NetDiskViewHandler) and loads the
// rows' pictures on a thread of its own ("WebCollection_GetImage").
//
// Threads: the binding calls the handler slots on its worker; everything else runs on the
// window thread. Rows change only under the list's lock. The loader touches only the load
// queue, the two maps (thumbnail files, loaded pictures; each under its own lock) and its
// wake-up; it reaches the list only through WM_WEBCOLLECTION_IMAGE, sent with a 500 ms
// time-out and a copy of the path, never a pointer. The window puts a picture into its row
// under the images lock, so DropImages (which frees pictures) and the row never disagree;
// where both are held the images lock comes first, then the list's.
// WM_DESTROY stops and joins the loader before the pictures are freed.
//
// What the view asks of the application (the current tab, the status area, tips, opening,
// copying and deleting files, the folder choice) goes through IWebCollectionHost.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binding/view_handler.h"
#include "foundation/posted_records.h"
#include "netdisk/file_records.h"
#include "ui/xml_dialog.h"
#include "viewer/collections_list.h"

namespace desk {
class ZErozeimpl;
}
class CDlgPictureView;

// The view's private messages (WM_USER plus the offset the main window and the list use).
constexpr UINT WM_WEBCOLLECTION_TIP = WM_USER + 1001;     // wParam the number of a WebCollectionText, lParam ms
constexpr UINT WM_WEBCOLLECTION_SHOWN = WM_USER + 1016;   // the tab was shown
constexpr UINT WM_WEBCOLLECTION_HIDDEN = WM_USER + 1017;  // the tab was hidden
constexpr UINT WM_WEBCOLLECTION_BEFORE_SHOW = WM_USER + 1075;
constexpr UINT WM_WEBCOLLECTION_LOAD = WM_USER + 1137;    // load the view
constexpr UINT WM_WEBCOLLECTION_LAYOUT = WM_USER + 2013;
constexpr UINT WM_WEBCOLLECTION_IMAGE = WM_USER + 8888;   // wParam the number of a WebCollectionText (the path)

// A tip's text or a loaded picture's path, handed to PostedRecords<WebCollectionText<message>>
// and taken back by the view by its number (a number it was not handed is nothing).
template <UINT Message>
struct WebCollectionText {
  std::wstring text;
};

// The selection's texts for the main window's status area: 1 name, 2 path, 3 type, 4 size
// line, 6 date or count line (index 0 unused, as in the other views' records), and the
// selection's 16 x 16 icon: the view's own bitmap (it lives as long as the view and is drawn
// again for each selection), null when the selection has none.
struct WebCollectionStatus {
  std::wstring texts[9];
  Gdiplus::Image* icon = nullptr;
  bool operator==(const WebCollectionStatus& other) const;
};

class IWebCollectionHost {
 public:
  virtual ~IWebCollectionHost() = default;
  // The main window's current tab (11: this view).
  virtual int GetCurrentViewId() = 0;
  // A modal dialog of any view runs (the view then takes no thumbnail reports).
  virtual bool IsModalDialogActive() = 0;
  virtual void SetModalDialogActive(bool active) = 0;
  // The status record of the selection (WM_SET_STATUS_TEXTS of the main window).
  virtual void SetStatusTexts(const WebCollectionStatus& status) = 0;
  // The folder the download goes into; empty when cancelled.
  virtual std::wstring ChooseDownloadFolder(HWND owner) = 0;
  // Copies the items (full local paths in the mirror) of the login root into folder.
  virtual void CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& loginRoot,
                                const std::wstring& folder) = 0;
  // Deletes the items after the user confirmed it (the app's question).
  virtual void DeleteLocalItems(const std::vector<std::wstring>& paths) = 0;
  // Opens a file that is not a picture: with the user's program when it is on this disk,
  // else through the engine.
  virtual void OpenFile(const std::wstring& path) = 0;
  virtual void RecordStatEvent(int id) = 0;
  // A tip over the view for ms milliseconds (the views' shared tip).
  virtual void ShowTip(const std::wstring& text, int ms) = 0;
  virtual void WriteLog(const std::wstring& module, const std::wstring& line) = 0;
  // Opens a page of the service by its link key (the viewer's share dialog: "userauth", the
  // account's verification that a refused share asks for with "申请个人认证").
  virtual void OpenServicePage(const std::wstring& key) = 0;
  // Runs the picture viewer modally.
  virtual INT_PTR RunPictureViewer(CDlgPictureView& viewer, HWND owner);
};

class CDlgWebCollection : public CUIXmlSkinDialog, public desk::NetDiskViewHandler {
 public:
  static constexpr int kTabId = 11;
  static constexpr const wchar_t* kSkinFile = L"bar\\skin_webcollection.xml";
  static constexpr const wchar_t* kEmptyText = L"您的云盘中没有浏览器收藏。";
  static constexpr const wchar_t* kLoadingText = L"正在载入列表，请稍候...";
  static constexpr const wchar_t* kCacheFolderTip = L"不支持下载到本地缓存目录的操作。";
  // Commands of the menu and of the list's keys.
  enum : int { kCmdDelete = 10018, kCmdDownload = 10019, kCmdOpen = 10020, kCmdRefresh = 10028 };
  // Timers: the layout after a resize, the refresh after a load, the visible pictures.
  enum : UINT_PTR { kTimerLayout = 1001, kTimerRefresh = 1002, kTimerVisible = 1003 };
  static constexpr UINT kListId = 2300;
  static constexpr int kMoreRowsStep = 4;
  static constexpr int kLookahead = 10;

  CDlgWebCollection(desk::ZErozeimpl& binding, IWebCollectionHost& host);
  ~CDlgWebCollection() override;

  // Creates the child view over parent; null when the skin cannot be built.
  HWND Create(HWND parent);

  bool OnInitDialog() override;
  bool ReloadSkin() override;
  static void PlaceIconBeforeText(CUIButton& button, const TUIImageInfo& icon);
  void OnOK() override {}
  void OnCancel() override {}
  bool UseLayered() override { return false; }
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- NetDiskViewHandler (the binding's worker) ----
  void OnItemUpdateBegin(uint32_t count, const std::wstring& folder, uint32_t total) override;
  void OnItemUpdateEnd(uint32_t count, const std::wstring& folder, uint32_t total) override;
  int OnDirEntry(const desk::FileItemRecord& item, uint32_t flags) override;
  int OnDirEntryRemoved(const desk::FileItemRecord& item) override;
  void OnDirReset() override;
  void SelectAllItems(int flag) override;
  int GetAllItemNames(std::vector<std::wstring>& paths) override;
  void OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) override;
  int IsViewIdle() override;

  // ---- operations (window thread) ----
  void Refresh();
  void ShowAllCategories();
  // Codes 2, 3, 4 of the key narrow the list to that category by day; other keys do nothing.
  void ShowCategory(const CString& groupKey);
  void ShowReturnButtons(bool show);
  void ShowTransientTip(const std::wstring& text, int ms);
  void OnSelectionChanged();
  void ViewSelected();
  void DownloadSelected();
  void DeleteSelected();
  void ShowContextMenu(HWND listWindow, POINT point);
  void QueueVisibleImages();
  // Frees the loaded pictures of every path not among keys (lower case).
  void DropImages(const std::vector<CString>& keys);
  // The loaded picture of the path (lower case), or for sizes 16, 48 and 96 the file type's
  // image; null for other sizes.
  Gdiplus::Image* GetItemImage(const std::wstring& path, int size);

  CAllCollectionsListCtrl& GetList() { return *m_list; }
  bool IsViewActive() const { return m_viewActive.load(); }
  bool IsRefreshPending() const { return m_refreshPending.load(); }
  const WebCollectionStatus& GetStatus() const { return m_status; }
  // The picture the loader made for the path (lower case), or null.
  Gdiplus::Image* LoadedImage(const std::wstring& path);
  // Items of the context menu last opened (id, text).
  const std::vector<std::pair<int, std::wstring>>& LastMenuItems() const { return m_lastMenu; }
  // The rows' data (owned by the view).
  struct RowData {
    NetDiskItemData item;
    int thumbSize = 256;
  };

 protected:
  // Builds the picture viewer for the list and the chosen path; derived tests answer it.
  virtual std::unique_ptr<CDlgPictureView> MakePictureViewer();

 private:
  void CreateList();
  void LayoutList();
  void LoaderLoop();
  void OnImageLoaded(const std::wstring& path);
  void FreeRowData(const std::vector<DWORD_PTR>& data);
  // Removes every row and frees its data (the list lock is recursive).
  void RemoveAllRows();
  std::vector<int> SelectedRows() const;
  RowData* DataOf(int row) const;
  void StopLoader();
  // Draws the picture into the status icon (16 x 16); null, and no icon, without a picture.
  Gdiplus::Image* DrawStatusIcon(Gdiplus::Image* picture);
  void Enqueue(const std::wstring& lowerPath);

  desk::ZErozeimpl& m_binding;
  IWebCollectionHost& m_host;
  std::unique_ptr<CAllCollectionsListCtrl> m_list;
  std::atomic<bool> m_viewActive{false};
  std::atomic<bool> m_refreshPending{false};
  bool m_observing = false;
  bool m_drawWasOn = true;  // the update's drawing state (worker only)

  std::thread m_loader;
  std::mutex m_queueLock;
  std::condition_variable m_work;
  bool m_quit = false;
  std::deque<std::wstring> m_queue;

  std::mutex m_thumbLock;
  std::map<std::wstring, std::wstring> m_thumbFiles;  // lower-case path -> thumbnail file
  std::mutex m_imageLock;
  std::map<std::wstring, Gdiplus::Image*> m_images;  // lower-case path -> picture (owned) or null

  WebCollectionStatus m_status;
  std::wstring m_statusPath;  // lower case: the path the record shows
  std::unique_ptr<Gdiplus::Bitmap> m_statusIcon;
  std::vector<std::pair<int, std::wstring>> m_lastMenu;
};
