// The album page of the main window: the tree pane (CInstagramLeftPane, "instagram\skin_leftpane.xml")
// with the album tree "TreeLeft", the status pane under it and the album dialog
// (CInstagramDialog, "instagram\skin_main.xml") on its right, which hosts one album view at
// a time and keeps a bounded number of the views it made alive.
//
// Views are named: "InstagramView_Ablum", "InstagramView_Ablum_Share", "InstagramView_Ablum_Hot"
// (the album tiles), "InstagramView_AllPhoto" (all pictures) and an album's xid (its photos);
// "InstagramView_Null" names none. The names, the skin files and their control names are a
// contract with the default skin package.
//
// The main window owns the pane: it creates the pane's window as its child when the album
// tab is first shown, calls SetMode (2 all pictures and own albums, 3 popular and shared
// albums) before every showing and posts kAlbumPageShownMessage (2099) after it.
//
// Leaving a view keeps it; once more views live than the limit (beyond those waiting to
// close) the least recently left photo view is queued for closing and destroyed 2 s later
// (500 ms steps while three or more wait, then 1 s), unless it is shown again before.
//
// Drops onto the tree: pictures and folders from other programs upload into the album
// under the pointer ("所有照片": into all photos); photos dragged out of the current photo
// list are added to the album under the pointer ("添加到 %1") and refused on their own album.
// User-interface thread only.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "albums/album_entry.h"
#include "albums/album_notify.h"
#include "albums/main_wnd.h"
#include "albums/view_base.h"
#include "albums/view_windows.h"
#include "foundation/posted_records.h"
#include "mfc/oledrop.h"
#include "ui/xml_dialog.h"

class CUIMenuButton;
class CUITreeElement;

namespace skydesk {

class CLeftTree;

inline constexpr const wchar_t* kViewNull = L"InstagramView_Null";
inline constexpr const wchar_t* kViewAlbums = L"InstagramView_Ablum";
inline constexpr const wchar_t* kViewSharedAlbums = L"InstagramView_Ablum_Share";
inline constexpr const wchar_t* kViewHotAlbums = L"InstagramView_Ablum_Hot";
inline constexpr const wchar_t* kViewAllPhoto = L"InstagramView_AllPhoto";

inline constexpr const wchar_t* kAlbumMainSkin = L"instagram\\skin_main.xml";
inline constexpr const wchar_t* kAlbumTimelineSkin = L"instagram\\skin_detail_timeline.xml";
inline constexpr const wchar_t* kAlbumPhotosSkin = L"instagram\\skin_detail_photos.xml";
inline constexpr const wchar_t* kAlbumLeftPaneSkin = L"instagram\\skin_leftpane.xml";

// Messages of the page.
inline constexpr UINT kAlbumPageShownMessage = 2099;      // main window -> pane
inline constexpr UINT kPaneCreateDialogMessage = 2258;    // pane -> itself
// A name or text below travels as the number of a PageText<message> (HandPageText).
inline constexpr UINT kPaneViewShownMessage = 2259;       // dialog -> pane: wParam the name, lParam notify
inline constexpr UINT kDialogCloseViewMessage = 2260;     // -> dialog: lParam the name
inline constexpr UINT kDialogAddNewMessage = 2261;        // -> dialog
inline constexpr UINT kPaneAlbumErrorMessage = 2261;      // pane -> itself: wParam code, lParam the text
inline constexpr UINT kPaneShowEntryMessage = 2262;       // main window -> pane: 1 all, 2 own albums
inline constexpr UINT kDialogSwitchViewMessage = 3047;    // pane -> dialog: lParam the name

// The name or text a page message carries, one record type per message: handed to
// PostedRecords and taken back by the receiving window by its number, so a number no
// window of this process handed out gives nothing.
template <UINT Message>
struct PageText {
  CString text;
};
template <UINT Message>
std::uintptr_t HandPageText(const CString& text) {
  return PostedRecords<PageText<Message>>::Hand(std::make_unique<PageText<Message>>(PageText<Message>{text}));
}
template <UINT Message>
std::unique_ptr<PageText<Message>> TakePageText(std::uintptr_t id) {
  return PostedRecords<PageText<Message>>::Take(id);
}
// Posts the text's number in wParam or lParam; a post that failed takes it back.
template <UINT Message>
bool PostPageText(HWND window, const CString& text, bool inWParam, std::intptr_t other = 0) {
  const std::uintptr_t id = HandPageText<Message>(text);
  const bool posted = inWParam ? PostMessageW(window, Message, static_cast<WPARAM>(id), static_cast<LPARAM>(other))
                               : PostMessageW(window, Message, static_cast<WPARAM>(other), static_cast<LPARAM>(id));
  if (!posted) TakePageText<Message>(id);
  return posted;
}
// Sends it the same way; the number is the receiver's to take while the call lasts.
template <UINT Message>
LRESULT SendPageText(HWND window, const CString& text, bool inWParam, std::intptr_t other = 0) {
  const std::uintptr_t id = HandPageText<Message>(text);
  const LRESULT result = inWParam ? SendMessageW(window, Message, static_cast<WPARAM>(id), static_cast<LPARAM>(other))
                                  : SendMessageW(window, Message, static_cast<WPARAM>(other), static_cast<LPARAM>(id));
  TakePageText<Message>(id);
  return result;
}
// The timers of the closing queue.
inline constexpr UINT_PTR kCloseViewsTimer = 1000;
inline constexpr UINT_PTR kCloseViewsWaitTimer = 1001;
// Views kept alive beyond those waiting to close.
inline constexpr size_t kLiveViewLimit = 8;

// The album of that xid among the user's and the popular albums (the empty xid: all pictures).
PhotoAblumEntry* FindKnownAlbum(const CString& xid);
// A usage event through the album environment.
void RecordAlbumPageStat(int id);

// The page's two child dialogs: painted in place (not as layered windows); Enter and Esc
// belong to the tree and the views; the program's message loop hands them the keyboard and
// the wheel first.
class CAlbumPageChild : public CUIXmlSkinDialog {
 public:
  void OnOK() override {}
  void OnCancel() override {}
  virtual BOOL PreTranslateMessage(MSG* msg) = 0;
};

class CInstagramDialog : public CAlbumPageChild, public IMainWnd {
 public:
  CInstagramDialog();
  ~CInstagramDialog() override;

  bool OnInitDialog() override;
  bool ReloadSkin() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void SwitchView(const CString& name, bool notifyTree);
  void InitViews(int mode);
  // Backspace: back to the view left last that the tree of the mode lists (when none, the own
  // albums, or the shared albums in mode 3); true when the current view had been left before
  // (the key is then taken).
  bool GoBack(const CString& name);
  // The page's mode (1 every entry, 2 all pictures and own albums, 3 popular and shared
  // albums): Backspace steps back only to views the tree of that mode lists.
  void SetMode(int mode) { m_mode = mode; }
  bool LeaveAlbumView(const CString& xid, int type);
  bool TrimViews(const CString& name);
  std::shared_ptr<IViewBase> GetCurrentView() const;
  void ReleaseThumbnails();
  // Has the current view's list draw itself again: a list draws nothing while it or a window
  // above it is hidden, and nothing else redraws it when they show again.
  void RedrawCurrentView();

  // IMainWnd
  CUIControl* GetViewGroup() override;
  CUIControl* GetGroup(int) override { return nullptr; }
  CUIMenuButton* GetMenuButton(bool rightClick) override;
  void OnGroupModeChanged(int mode) override;

  const CString& CurrentViewName() const { return m_current; }
  const std::deque<CString>& RecentViews() const { return m_recent; }
  const std::deque<CString>& ClosingViews() const { return m_closing; }
  bool HasView(const CString& name) const { return m_views.count(name) != 0; }
  size_t ViewCount() const { return m_views.size(); }
  static bool IsAlbumListView(const CString& name);
  static bool IsFixedView(const CString& name);

 private:
  void LoadViewSkin(const CString& name);
  std::shared_ptr<IViewBase> CreateView(const CString& name);
  void AttachView(const CString& name);
  void UpdateTitle(const CString& name);
  void QueueClose(const CString& name);
  void OnCloseTimer(UINT_PTR id);
  void OnEmptyLink(int link, int index);
  void BuildMenuButton();
  void UpdateOperatesButton(IViewBase& view);
  bool ListedInMode(const CString& name) const;

  int m_mode = 1;
  CString m_current{kViewNull};
  std::deque<CString> m_recent;
  std::deque<CString> m_closing;
  std::map<CString, std::shared_ptr<IViewBase>> m_views;
  std::unique_ptr<CUIMenuButton> m_menu;
};

class CInstagramLeftPane : public CAlbumPageChild, public CPhotoAblumNotify, public COleDropTarget {
 public:
  CInstagramLeftPane();
  ~CInstagramLeftPane() override;

  // Creates the pane's window as a child of the main window.
  HWND Create(HWND parent);
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  void ReleaseThumbnails() { m_dialog.ReleaseThumbnails(); }

  bool OnInitDialog() override;
  bool ReloadSkin() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // CPhotoAblumNotify
  void OnCreatePhotoAblum(const AlbumInfo& album, const CString& name, int type, int code,
                          const CString& text) override;
  void OnDeletePhotoAblum(const AblumNotifyRecord& r, int code, const CString& text) override;
  void OnQuitPhotoAblum(const AblumNotifyRecord& r, int code, const CString& text) override;
  void OnPhotoAblumInfoChange(const AblumNotifyRecord& r, int code, const CString& text) override;
  void OnPhotoAblumListUpdate(UINT message, int code, const CString& text) override;
  void OnAllPhotoCountChange() override;
  void OnPhotoAblumAddItem(const AblumNotifyRecord& r, const std::vector<PhotoInfo*>& photos, int kind, int code,
                           const CString& text) override;
  void OnPhotoAblumDeleteItem(const AblumNotifyRecord& r, const std::vector<CString>& nids, int code,
                              const CString& text) override;
  void OnPhotoAblumItemsLoaded(const AblumNotifyRecord& r, int code, const CString& text) override;
  void OnPhotoThumbUpdate(const AblumNotifyRecord& r, const CString& nid, const CString& size, int kind, int code,
                          const CString& text) override;
  void OnPhotoTransferProgress(const TransferProgress& progress) override;

  // COleDropTarget
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;

  CInstagramDialog& Dialog() { return m_dialog; }
  CLeftTree* Tree();
  // The album of a tree item's tag (empty when none).
  CString AlbumOfTag(UINT_PTR tag) const;
  const std::map<int, CString>& TagMap() const { return m_tags; }
  // The message of the drop description written last (empty when reset).
  CString LastDropMessage() const { return m_dropMessage; }
  CString LastDropInsert() const { return m_dropInsert; }

 private:
  void RebuildTree();
  void RebuildAlbumItems();
  int AddAlbumItems(const wchar_t* title, int type, int firstTag);
  void AddAlbumItem(const PhotoAblumEntry& album, int tag, bool atFront);
  bool AddNewAlbum(const CString& xid);
  bool RemoveAlbumItem(const CString& xid);
  void RestoreSelection();
  int NextFreeTag();
  CUITreeElement* FindItem(const CString& name);
  void OnItemActivated(CUITreeElement* item);
  void SelectViewItem(const CString& view, bool notify);
  void SetSyncPaneState(bool busy);
  void UpdateStoredInfo();
  void AlbumGone(const CString& xid, int code, const CString& text);
  bool LeaveCurrentAlbum();
  void PostAlbumError(int code, const CString& text);
  void PlaceDialog();
  bool HandleKey(UINT vk);
  DROPEFFECT ComputeDropEffect(COleDataObject* data, const CString& target);
  void SetDropDescription(COleDataObject* data, int image, const CString& message, const CString& insert);
  void ResetDropDescription();
  void ForgetDrag();

  int m_mode = 1;
  std::map<int, CString> m_tags;
  CUITreeElement* m_dropItem = nullptr;
  CInstagramDialog m_dialog;
  int m_dialogLeft = 0;
  IDropTargetHelper* m_dropHelper = nullptr;
  bool m_dropHelperReady = false;
  std::vector<BYTE> m_dropDescription;
  CString m_dropMessage;
  CString m_dropInsert;
  IDataObject* m_lastData = nullptr;
  std::vector<CString> m_draggedFiles;
  int m_tagBase = 0;
  std::map<int, CString> m_selection;
  TUIImageInfo m_albumImage;
  CWnd m_wnd;
  bool m_registered = false;
};

// The album page's windows for the views: the add-photo dialogs; the picture viewer and the
// net-disk view of a source file are the program's (empty: those commands do nothing).
class CAlbumPageWindows : public IAlbumViewWindows {
 public:
  std::function<CString(HWND, const CString&, const std::vector<CString>&, const CString&)> viewer;
  std::function<void(HWND, const CString&)> netDiskFile;

  CString RunPictureViewer(HWND parent, const CString& xid, const std::vector<CString>& keys,
                           const CString& key) override;
  bool AskNewAlbumName(HWND parent, const std::vector<CString>& previews, int count, CString& name) override;
  bool PickStoredPhotos(HWND parent, const CString& xid, std::vector<CString>& ids) override;
  void ShowNetDiskFile(HWND sender, const CString& fileName) override;
};

}  // namespace skydesk
