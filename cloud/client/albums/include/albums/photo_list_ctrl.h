// CPhotoListCtrlEx: the base of every picture list (album tiles, the photos of an album, all
// pictures, the picture backup, the web collections), on the thumbnail grid of the lists
// subsystem. It adds what those lists share:
//   - dated groups: BuildGroups makes them (virtual: the subclasses group otherwise) and
//     RegroupIfNeeded orders them, on the drawing thread before each pass, under the list
//     lock, when a regroup was asked for;
//   - keyboard shortcuts posted to the parent as commands (message 2165);
//   - a tool tip per row from its cells;
//   - a drop target for pictures and folders with the shell's drop description; what is
//     dropped goes to OnDropFiles (virtual) as picture paths.
// The owning view is reached through a weak reference (IViewBase). Rows carry the
// FILETIME they are grouped and sorted by (SetItemTime).
//
// Group fields here: m_title the date code "MMDD", m_text2 the subtitle, m_text3 the count
// unit.
#pragma once
#include <ctime>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "albums/view_base.h"
#include "lists/base_list.h"
#include "lists/no_item_info.h"
#include "mfc/oledrop.h"
#include "netdisk/list_records.h"
#include "win/ole.h"

namespace skydesk {

// Messages to the parent.
inline constexpr UINT kListCommandMessage = WM_USER + 1141;     // 2165, wParam the command id
inline constexpr UINT kListRightClickMessage = WM_USER + 1139;  // 2163, wParam the list, lParam the point
inline constexpr UINT kListShellNotifyMessage = WM_USER + 1152;  // 2176, where a dragged marker landed

// Grouping modes of the base.
enum PhotoGroupingMode : int { kNoGroups = -1, kTimeGroups = 1, kTextGroups = 2 };

// Rows more than this apart start a new time group (also on another calendar day).
inline constexpr int kTimeGroupGapMinutes = 480;

// A row's FILETIME as seconds since 1970 (0 for no time), by the shared conversion.
std::time_t RowUnixTime(unsigned long long fileTime);

// "星期天" for 1 ... "星期六" for 7; empty for anything else.
CString GetWeekdayName(int day);

// Row orders for CBaseListCtrl::SetColumnCompare: whether a goes before b.
bool ComparePhotoItemsByName(const CBaseListRow* a, const CBaseListRow* b);
bool ComparePhotoItemsByTime(const CBaseListRow* a, const CBaseListRow* b);
bool CompareGroupKeys(const CBaseListGroup* a, const CBaseListGroup* b);

// The shell's drop description as it travels in the "DropDescription" format: a 32-bit
// image type, then the message and the insert as 260 UTF-16 units each (1044 bytes).
inline constexpr size_t kDropDescriptionBytes = 4 + 2 * 260 * 2;
std::vector<BYTE> EncodeDropDescription(int type, const CString& message, const CString& insert);
// Puts the record onto the dragged data object as "DropDescription" (nothing without one).
void WriteDropDescription(COleDataObject* data, const std::vector<BYTE>& record);

// What a drag over a picture list would do with these paths.
struct DropVerdict {
  int image = DROPIMAGE_INVALID;  // DROPIMAGE_*
  CString message;
  DROPEFFECT effect = DROPEFFECT_NONE;
};
// Pictures (".jpg", ".png", ".gif", ".bmp", ".jpeg") and existing folders are taken; the
// first other path, or one in the recycle bin, refuses the whole drop ("相册不支持这种文件类型",
// no message for the client's own clipboard marker file). No paths: invalid.
DropVerdict ValidateDropPaths(const std::vector<CString>& paths);
// The pictures of a drop: pictures as they are, folders replaced by the pictures below them.
std::vector<CString> CollectDroppedPictures(const std::vector<CString>& paths);

class CPhotoListCtrlEx : public CBaseListCtrl, public COleDropTarget {
 public:
  CPhotoListCtrlEx();
  ~CPhotoListCtrlEx() override;

  void SetOwner(std::weak_ptr<IViewBase> owner) { m_owner = std::move(owner); }
  std::shared_ptr<IViewBase> GetOwner() const { return m_owner.lock(); }

  // The list's own lock, for a view's batches of row changes (recursive).
  void LockRows() { m_listLock.Lock(); }
  void UnlockRows() { m_listLock.Unlock(); }
  // The empty state shown: its mode (1 shown) and text.
  int GetEmptyMode() const { return m_emptyMode; }
  CString GetEmptyTextValue() const { return m_emptyText; }
  // The key of a row as the views keep it: its sub text (an album's xid or a photo's nid,
  // as given) or else the list's own, lower-cased, key; empty for no such row. A row's text
  // (GetItemText) is not its key.
  CString GetRowKey(int row) const;
  // A row's key as the view gave it (its sub text, else the list's key).
  static CString RowKeyOf(const CBaseListRow& row);

  // ---- groups ----
  void SetGroupingMode(int mode);
  int GetGroupingMode() const { return m_groupingMode; }
  // Asks for the groups to be built again before the next pass.
  void RequestRegroup();
  bool IsRegroupPending() const { return m_regroup; }
  void SetGroupsDescending(bool descending);
  // Builds and orders the groups now when a regroup is pending, the list is not empty and
  // it groups at all; true when it did.
  bool RegroupIfNeeded();
  virtual void BuildGroups();

  // ---- keys ----
  // Ctrl+C/V/X: copy, paste, cut; Ctrl+Y/Z eaten; Ctrl+A selects all when several may be
  // selected; Enter open, Delete delete, F2 rename, F5 refresh.
  bool HandleShortcutKey(UINT vk, bool ctrl, bool alt);
  // Posts 2165 with the command id of the name; an unknown name posts nothing.
  bool PostCommandByName(const wchar_t* name);
  static int CommandIdOfName(const wchar_t* name);
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- tool tip ----
  // Cell 0, then "修改日期：" cell 2, "类型：" cell 3, "大小：" cell 4, each non-empty part
  // followed by CR LF.
  CString GetToolTipText(int row) const;
  // Shows the row's tip at a hover over it (the list's tool-tip window, made on first use).
  void SetToolTipsEnabled(bool on) { m_toolTips = on; }
  HWND GetToolTipWindow() const { return m_toolTipWnd; }
  void OnMouseHover(POINT point);

  // ---- drops ----
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;
  // The pictures of a drop at a client point: OnDropFiles with the key of the row under it;
  // a drop that holds no picture also shows "上传的文件夹中没有图片文件！".
  void DropPaths(const std::vector<CString>& paths, POINT point);
  virtual void OnDropFiles(const CString& targetKey, const std::vector<CString>& files, bool flag);
  virtual void OnDownloadToFolder(const std::vector<std::pair<CString, CString>>& items, const CString& folder);
  // Keeps the outcome of a load (ItemColumnText) and shows its placeholder rows; the lists
  // that have placeholders store the outcome and then show their own.
  virtual void SetListState(int state, int code, const CString& text);
  const ItemColumnText& GetListOutcome() const { return m_itemColumnText; }
  // ---- drag out ----
  // Rows dragged out carry the client's marker file; the folder the marker lands in comes
  // back as a shell change notification (2176), and the rows are then handed to
  // OnDownloadToFolder for that folder. The drag is not started when the notification
  // cannot be registered: it could never end. False then, or without selected rows.
  bool BeginDragItems(int row);
  // The rows of the drag under way: their (first, second) identifier texts.
  const std::vector<std::pair<CString, CString>>& DragItems() const { return m_dragItems; }
  // While a drag from this list is under way: the second identifiers, and the first of
  // the last item in `text`.
  void GetDraggedItems(std::vector<CString>& ids, CString& text) const;
  bool IsShellNotifyRegistered() const { return m_shellNotifyId != 0; }

  // ---- size grip ----
  // The bottom-right corner of the main window (10 x 10 pixels) resizes it while it is not
  // maximized: the list answers HTBOTTOMRIGHT there and a press asks the main window to size.
  void DisableGrip() { m_noGrip = true; }
  bool IsOnGrip(POINT screen) const;

  // ---- cut marks ----
  // A cut row is drawn half transparent. Mode 1 marks the selected rows and clears the rest;
  // any other mode clears every mark.
  void UpdateCutMarks(int mode);
  bool IsCutMarked(int row) const;
  // The list watches the clipboard (the viewer chain) while rows are marked cut: the next
  // change of the clipboard clears the marks.
  void JoinClipboardChain();
  void LeaveClipboardChain();
  bool IsInClipboardChain() const { return m_inClipboardChain; }

  // ---- empty state ----
  // Rows of the empty state, drawn by ascending key under the empty picture; keys 99984 to
  // 99989 are the subclasses'. A link click reaches the parent with (key, link index).
  CNoItemInfoEx& Placeholder(int key);
  void ClearPlaceholders();
  const std::map<int, CNoItemInfoEx>& Placeholders() const { return m_placeholders; }
  // The text with the placeholder style (or the second style) in all four states.
  void SetPlaceholderText(int key, const CString& text, bool second = false);
  void SetPlaceholderStyle(const TUIFontInfo& style) { m_placeholderStyle = style; }
  void SetPlaceholderSecondStyle(const TUIFontInfo& style) { m_placeholderSecondStyle = style; }
  const TUIFontInfo& GetPlaceholderStyle(bool second = false) const {
    return second ? m_placeholderSecondStyle : m_placeholderStyle;
  }
  void SetEmptyImage(const TUIImageInfo& image) { m_emptyImage = image; }
  // Kept for the lists that draw it (DrawNoItemBackground: at its own size in the middle of
  // the item area, cut to it when larger) behind a line of text; the empty picture and the
  // placeholder rows are drawn without it.
  void SetNoItemBackground(const TUIImageInfo& image) { m_noItemBackground = image; }
  const TUIImageInfo& GetNoItemBackground() const { return m_noItemBackground; }
  // Its top value: the height of the centred empty block (420 by default).
  void SetEmptyBlockRect(const RECT& rc) { m_emptyBlock = rc; }

  // ---- looks ----
  // Group header: the date in the date style (month and day in its size, "月" and "日" in
  // the subtitle's), the subtitle, and the count in the info style. "More" cells: their text.
  void SetGroupDateStyle(const TUIFontInfo& style) { m_dateStyle = style; }
  void SetGroupSubtitleStyle(const TUIFontInfo& style) { m_subtitleStyle = style; }
  void SetGroupInfoStyle(const TUIFontInfo& style) { m_infoStyle = style; }
  void SetMoreStyle(const TUIFontInfo& style) { m_moreStyle = style; }
  const TUIFontInfo& GetMoreStyle() const { return m_moreStyle; }
  void SetMoreImage(const TUIImageInfo& image) { m_moreImage = image; }
  void SetHeaderSeparatorImage(const TUIImageInfo& image) { m_separatorImage = image; }

  // The description last put on the drag's data object.
  const std::vector<BYTE>& GetDropDescription() const { return m_dropDescription; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  ItemColumnText m_itemColumnText;  // the outcome of the last load
  void OnDrawCycle() override;
  BOOL StartDrag(int row) override;
  // The identifiers a dragged row carries: the row's text and key here.
  virtual std::pair<CString, CString> DragItemOf(const CBaseListRow* row) const;
  // Rows dragged out to a folder that exists go to the owner for download.
  void HandDownloadToOwner(const std::vector<std::pair<CString, CString>>& items, const CString& folder);
  bool StartShellNotify();
  void StopShellNotify();
  LRESULT OnShellNotify(WPARAM wParam, LPARAM lParam);
  void DrawEmptyText() override;
  // The no-item background in the middle of the item area; the bottom of what it drew (the
  // item area's top without a background).
  int DrawNoItemBackground();
  // Frame `frame` of the row-frame image (the state overlay) over the row's rectangle, in
  // nine-grid; half opaque on a dimmed row. Nothing without the image or for a frame it lacks.
  void DrawRowFrame(CBaseListRow* row, int frame);
  // Corners of a picture where the lists put a cell's state icon.
  enum class IconCorner { kBottomLeft, kTopRight, kTopRightInset };
  // The icon of the cell's state at its own size in that corner of the picture: 10 pixels in
  // from the left and 7 up from the bottom, touching the top-right edges, or 10 in from the
  // right and 7 down from the top; half opaque on a dimmed (cut) row.
  void DrawStateIcon(CBaseListRow* row, BaseSubItem* cell, const RECT& picture, IconCorner corner);
  void DrawGroupHeader(CBaseListGroup* group, const RECT& update) override;
  // The header's fold button: expanded or collapsed frame by the pointer's state.
  void DrawGroupButton(CBaseListGroup* group);
  // Draws the text at (left, rc) in the style and answers its measured width.
  int DrawTextAt(const CString& text, const TUIFontInfo& style, RECT rc, UINT format);
  CBaseListItem* HitTestEmpty(POINT point, int* row) override;
  // The top of the empty picture in the item area (see PlacePlaceholders).
  int EmptyBlockTop() const;
  // Lays the placeholders out where DrawEmptyText puts them.
  void PlacePlaceholders();
  DROPEFFECT ValidateDrop(COleDataObject* data);
  void SetDropDescription(COleDataObject* data, const DropVerdict& verdict);
  void ForgetDrag();

  std::weak_ptr<IViewBase> m_owner;
  int m_groupingMode = kTimeGroups;
  std::atomic<bool> m_regroup{true};
  bool m_groupsDescending = false;
  IDataObject* m_currentData = nullptr;  // compared only
  std::vector<CString> m_droppedPaths;
  std::vector<BYTE> m_dropDescription;
  bool m_dropRegistered = false;
  bool m_noGrip = false;
  HWND m_nextViewer = nullptr;
  bool m_ignoreClipboardChange = false;
  bool m_inClipboardChain = false;
  bool m_toolTips = true;
  HWND m_toolTipWnd = nullptr;
  bool m_toolAdded = false;
  std::wstring m_toolTipText;  // what the tool record points at
  int m_maxTipWidth = 400;
  std::vector<std::pair<CString, CString>> m_dragItems;
  ULONG m_shellNotifyId = 0;
  bool m_dragging = false;
  std::map<int, CNoItemInfoEx> m_placeholders;
  TUIFontInfo m_placeholderStyle, m_placeholderSecondStyle;
  TUIFontInfo m_dateStyle, m_subtitleStyle, m_infoStyle, m_moreStyle;
  TUIImageInfo m_moreImage, m_separatorImage;
  TUIImageInfo m_emptyImage, m_noItemBackground;
  RECT m_emptyBlock{0, 420, 0, 0};
};

// Holds a photo list's row lock for a scope (recursive). The drawing thread regroups, and so
// renumbers, the rows: a row is found and used under one hold, and nothing under it pumps
// messages or waits on another thread.
class CPhotoRowsLock {
 public:
  explicit CPhotoRowsLock(CPhotoListCtrlEx& list) : list_(list) { list_.LockRows(); }
  ~CPhotoRowsLock() { list_.UnlockRows(); }
  CPhotoRowsLock(const CPhotoRowsLock&) = delete;
  CPhotoRowsLock& operator=(const CPhotoRowsLock&) = delete;

 private:
  CPhotoListCtrlEx& list_;
};

}  // namespace skydesk
