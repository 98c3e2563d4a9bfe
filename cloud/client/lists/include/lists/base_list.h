// CBaseListCtrl: the thumbnail grid under skydesk's picture, album, picture-backup and
// collection lists. Rows are captioned pictures laid out in one run or in collapsible
// groups whose header floats at the top while the group is scrolled through.
//
// Records: every row, group and column derives from CListItem. Rows and groups are heap
// objects owned by the list; a group's m_items only points at rows the list owns.
//
// Keys are unique. A row is in m_rows and, under its lower-cased key, in m_keyMap; an
// insertion under a key that a row already holds (in any letter case) is refused, and
// ChangeItemKey onto another row's key fails. (A row left outside the key map would be
// uncounted, undrawn and never freed, since every loop takes the map's size as the count.)
//
// Locks: m_listLock guards rows, cells, columns, groups and the key map and may be taken
// by any thread; m_drawStateLock guards only the redraw-request flags. m_listLock comes
// first where both are needed. Nothing is sent to the parent while m_listLock is held.
//
// Drawing: operations never paint. They mark what changed dirty and call RequestRedraw,
// which posts WM_LIST_LAYOUT / WM_LIST_DRAW to the list's own window; layout, painting
// and every write of the scroll position happen on the window's thread.
#pragma once
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/lock.h"
#include "lists/draw_loop.h"
#include "lists/list_messages.h"
#include "lists/scroll_wnd.h"
#include "lists/simple_list.h"  // ItemRenameInfo, the list hooks and the shared sort form of a text
#include "mfc/cstring.h"
#include "win/gdi.h"
#include "ui/ui_image.h"
#include "win/gdiplus.h"

class CBaseListCtrl;
class CSkinManager;

// A record's kind (CListItem::m_kind).
enum ListRecordKind : int {
  kRecordRow = 0,
  kRecordColumn = 1,
  kRecordGroup = 2,
  kRecordLinkRow = 3,     // stands for more content of its group; reported with the group key
  kRecordPlaceholder = 4,
};

class CBaseListItem {
 public:
  explicit CBaseListItem(CBaseListCtrl* owner, int kind) : m_owner(owner), m_kind(kind) {}
  virtual ~CBaseListItem() = default;

  virtual bool HitTestPart(int x, int y, int* part);
  virtual void OnMouseEnter(UINT flags, int x, int y);
  virtual void OnMouseMove(UINT flags, int x, int y);
  virtual void OnMouseLeave();
  virtual void OnLButtonDown(UINT flags, int x, int y);
  virtual void OnLButtonUp(UINT flags, int x, int y, int* extra);

  // Tells the owner that the record changed: a redraw, a relayout when asked, and the
  // view moved by scrollDelta unless it is -1. Dropped without an owner.
  int NotifyOwner(bool relayout, int scrollDelta);
  bool IsEnabled() const { return m_enabled != 0; }
  void SetEnabled(bool enabled, bool notify);
  // Shows or hides the record (the layout leaves a hidden one out); with redraw the owner
  // lays out and repaints again. The caller holds the owner's m_listLock: the request
  // takes only the drawing lock. A row list that shows or hides many rows passes redraw
  // false for each and asks for one redraw at the end.
  void SetShown(bool shown, bool redraw);

  CBaseListCtrl* m_owner;
  RECT m_rect{};       // window coordinates; (-1,-1,-1,-1) when the last layout left it out
  BYTE m_shown = 1;    // 0: filtered out (rows) / nothing shown (groups)
  BYTE m_hot = 0;      // the mouse is over it
  BYTE m_pressed = 0;  // placeholder record only
  BYTE m_enabled = 1;  // a disabled row cannot be selected
  BYTE m_dirty = 1;    // something it shows changed
  int m_kind;
};

struct BaseSubItem {
  int m_column = 0;
  CString m_text;
  std::string m_sortKey;  // GBK, ASCII lower-cased; only when the column keeps sort keys
  RECT m_textRect{};      // the caption as last drawn
  CString m_tooltip;
  Gdiplus::Image* m_image = nullptr;         // not owned
  Gdiplus::Image* m_overlayLeft = nullptr;   // not owned
  Gdiplus::Image* m_overlayRight = nullptr;  // not owned
  RECT m_pictureRect{};
  BYTE m_editable = 0;
  int m_state = 0;
  int m_buttonMode = 0;  // 0 none, 1 cancel, 2 remove
  BYTE m_buttonEnabled = 1;
  int m_textWidth = 0;  // measured caption width; 0 not measured
  RECT m_buttonRect{};
  BYTE m_value = 1;
  RECT m_rect{};
};

class CBaseListRow : public CBaseListItem {
 public:
  explicit CBaseListRow(CBaseListCtrl* owner, int kind = kRecordRow) : CBaseListItem(owner, kind) {}
  ~CBaseListRow() override { DeleteSubItems(); }

  void OnLButtonDown(UINT flags, int x, int y) override;
  bool IsShown() const { return m_shown != 0; }
  bool IsSelected() const { return m_selected != 0; }
  void SetSelected(bool selected, bool notify);
  BaseSubItem* GetSubItem(int column) const;
  RECT GetSubItemRect(int column) const;
  void DeleteSubItems();

  // What every layout reads and writes first, together on the record's first lines.
  int m_index = 0;
  BYTE m_inView = 0;
  // Its place from the last full layout: the line it sits on, -1 when it has none
  // (m_rect then holds what it got: (-1,-1,-1,-1) left out, all zeros never laid out),
  // its left edge from the item area's, its width and height. See CBaseListCtrl::RowRect.
  int m_line = -1;
  int m_left = 0;
  int m_width = 0;
  int m_height = 0;
  unsigned m_viewStamp = 0;
  BYTE m_selected = 0;
  BYTE m_dimmed = 0;
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  int m_lineTop = -1;     // window coordinates, as of the last layout (rows in the item area)
  int m_labelHeight = 0;  // measured caption height; 0 not measured
  RECT m_cellRect{};      // the thumbnail cell in its line (grouped layout; rows in the item area)
  int m_cacheSlot = -1;
  int m_progress = 0;

  std::vector<BaseSubItem*> m_subItems;  // owned; cell 0: caption, image, sort key
  DWORD_PTR m_data = 0;
  CString m_text;  // a second text, not drawn
  CString m_key;   // lower-cased
  POINT m_bandMark{-1, -1};
  CString m_groupKey;
  unsigned long long m_time = 0;  // FILETIME
  CString m_subText;
  struct CellButton {
    int key = 0;
    RECT rect{};  // where the subclass last drew it
  };
  std::vector<CellButton> m_cellButtons;  // drawn by the subclasses
};

class CBaseListGroup : public CBaseListItem {
 public:
  CBaseListGroup(CBaseListCtrl* owner, const CString& key) : CBaseListItem(owner, kRecordGroup), m_key(key) {}

  bool HitTestPart(int x, int y, int* part) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnMouseLeave() override;
  void OnLButtonUp(UINT flags, int x, int y, int* extra) override;

  CBaseListRow* GetItem(int i) const;
  int GetShownCount(int all) const;
  bool HasShownRow() const;
  void RemoveItem(CBaseListRow* row);
  RECT GetButtonRect() const;  // the rightmost 50 pixels of the header
  RECT GetTitleRect() const { return m_titleRect; }
  void ToggleExpanded();
  void NotifyTitleClicked();

  CString m_key;
  CString m_title;  // drawn by the base header
  CString m_text2, m_text3;
  std::vector<CBaseListRow*> m_items;  // not owned
  BYTE m_expanded = 1;
  BYTE m_interactive = 1;
  RECT m_headerRect{};
  BYTE m_buttonHot = 0;
  BYTE m_titleHot = 0;
  RECT m_titleRect{};
  int m_totalCount = 0;
  int m_shownCount = 0;
  // Its lines from the last full layout: the header's, and the one after its last line
  // (whose top is where the group ends); -1 while the group is not shown.
  int m_firstLine = -1;
  int m_endLine = -1;
};

using BaseListCompare = bool (*)(const CBaseListRow* a, const CBaseListRow* b);

struct BaseListColumn {
  int m_id = 0;
  CString m_title;
  int m_width = 0;
  UINT m_format = 0;
  BaseListCompare m_compare = nullptr;
  int m_sortParam = 0;
  BYTE m_hasSortKey = 0;
};

// The row and key of a cell button the user clicked, handed to PostedRecords: WM_LIST_HITAREACLICK
// carries its number.
struct ListButtonClick {
  int row = -1;
  int key = 0;
};

// The click posted under WM_LIST_HITAREACLICK's lParam; null for a number no list handed out
// (or one taken).
inline std::unique_ptr<ListButtonClick> TakeListButtonClick(LPARAM number) {
  return PostedRecords<ListButtonClick>::Take(static_cast<std::uintptr_t>(number));
}

struct ItemInsertInfo {
  CString text;
  CString key;  // lower-cased in place by InsertItems
  bool selected = false;
  Gdiplus::Image* image = nullptr;
};

class CBaseListCtrl : public CScrollWndCtrl {
 public:
  CBaseListCtrl();
  ~CBaseListCtrl() override;

  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);

  // ---- rows ----
  // index -1 puts the row first; otherwise it is appended (callers pass the count).
  // -1 when the key (case-folded) is already held by a row.
  int InsertItem(int index, const CString& text, const CString& key, bool selected, Gdiplus::Image* image);
  // Per record: the new row's index, or -1 (refused key, also a repeat within records).
  // The new rows stand first, in record order.
  std::vector<int> InsertItems(std::vector<ItemInsertInfo>& records);
  int DeleteItem(int index);
  void DeleteAllItems();
  CBaseListRow* GetItem(int index) const;
  int GetItemCount(int all, int anyKind) const;
  int CountItemsInView(int anyKind) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  CString GetItemText(int index) const;
  int SetItemTextAt(int index, const CString& text);
  void SetItemShown(int index, bool shown);
  int IsItemShown(int index) const;
  void SetItemEnabled(int index, bool enabled);
  void SetItemProgress(int index, int percent);
  std::vector<int> GetSelectedItems(int shownOnly) const;
  std::vector<int> GetUnselectedItems(int shownOnly) const;

  // ---- cells ----
  BaseSubItem* GetSubItemOf(int index, int column) const;
  CString GetCellText(int index, int column) const;
  Gdiplus::Image* GetCellImage(int index, int column) const;
  void SetCell(int index, int column, const CString& text, Gdiplus::Image* image, bool selected);
  int SetCellImage(int index, int column, Gdiplus::Image* image, int value, bool redraw);
  int SetCellImageByKey(const CString& key, int column, Gdiplus::Image* image, int value, bool redraw);
  void SetSubItemState(int index, int column, int state);
  void SetSubItemButton(int index, int column, int mode, bool enabled);
  void SetCellEditable(int index, int column, bool editable);

  // ---- columns ----
  int InsertColumn(int id, const CString& title, int width, UINT format);
  BaseListColumn* GetColumn(int i);
  int SetColumnSortKeyText(int i, bool on);
  void SetColumnCompare(int i, int sortParam, BaseListCompare compare);

  // ---- keys and groups ----
  int FindItem(const CString& key) const;
  BOOL ChangeItemKey(const CString& oldKey, const CString& newKey);
  BOOL GetItemRect(int row, RECT* out) const;
  // Makes the group (or returns the one under key); rows join it by AddToGroup.
  CBaseListGroup* AddGroup(const CString& key, const CString& title);
  BOOL AddToGroup(int row, const CString& groupKey);
  int GetGroupCount() const;
  void SetItemTime(int row, unsigned long long fileTime);
  void SetItemSubText(int row, const CString& text);
  CString GetItemSubText(int row) const;
  // Keys of the rows in view plus up to lookahead + 1 rows of the next screenful.
  int GetVisibleItemKeys(std::vector<CString>* keys, int lookahead, BOOL rowsOnly) const;
  // Keys of the rows within one item-area height above or below the item area.
  int GetNearbyItemKeys(std::vector<CString>* keys) const;
  BOOL GetLinkRowInView(int* row, CString* text) const;
  // A cell after the last row (ungrouped layout); an existing one keeps its text.
  void ShowPlaceholderRow(BOOL show, const CString& text);
  CBaseListGroup* FindGroup(const CString& key) const;
  void DeleteAllGroups();

  // ---- layout and scrolling (window thread) ----
  virtual void Relayout(int verticalOnly, int anchorY);
  virtual void LayoutItems(int verticalOnly, int anchorY);
  virtual void LayoutGroups(int verticalOnly, int anchorY);
  virtual void ScrollVertBy(int delta);
  virtual RECT FitImageRect(const RECT& rect, int width, int height) const;
  void SetShowLabels(bool on);
  void SetIconSize(int width, int height);
  void SetSpacing(int x, int y) { m_spacingX = x; m_spacingY = y; }
  void SetEmptyText(int mode, const CString& text);
  // The empty state: a new mode lays out again (mode 1 shows no rows and skips sorting),
  // a new text or mode repaints; wake also rouses the drawing thread while drawing is
  // held off, so the text shows.
  virtual void ShowEmptyText(int mode, const CString& text, BOOL wake);
  // Groups keep their fold and how many rows they show across a reload: saved under
  // their keys (never pruned) and given back to the groups of the same keys. A group
  // that showed all its rows shows all again, up to the next step of 4 past the default 2.
  virtual void SaveGroupStates();
  virtual void RestoreGroupStates();

  // ---- selection, input and rename (window thread) ----
  // The record under a client point; *row / *column get the row and column (or -1).
  CBaseListItem* HitTest(POINT point, int* row, int* column);
  // Asked by HitTest when the list has no rows and shows its empty state. A subclass that
  // draws clickable parts there returns the part's record with *row set to a code from
  // kEmptyPartFirst to kEmptyPartLast; a left release on it asks the record's HitTestPart
  // and posts WM_LIST_EMPTYPARTCLICK (code, part). The base has none.
  static constexpr int kEmptyPartFirst = 99981, kEmptyPartLast = 99989;
  virtual CBaseListItem* HitTestEmpty(POINT point, int* row);
  BOOL SelectItem(int row, BOOL select, BOOL additive);
  void SelectAllItems(BOOL select);
  void SetItemSelected(int row, BOOL select);
  virtual BOOL OnNavigationKey(int vk);
  BOOL PreTranslateMessage(MSG* msg) override;
  // The row a WM_LIST_ITEM_OPEN (how, row) of this list names now. The list posts the
  // opened row's index and keeps the row's key with the post, so a row that moved before
  // the message came (rows inserted ahead of it, a regroup, a listing that came late) is
  // found where it is now, and a row that went meanwhile gives -1. A message the list did
  // not post (one a view posts itself) names the row at its index, -1 past the end.
  int TakeOpenedRow(WPARAM how, LPARAM row);
  // Opens the shared rename edit over the row's caption; null when it cannot.
  class CInPlaceEdit* BeginEdit(int row, int column, BOOL redraw);
  void SetRenameDisabled(BOOL disabled) { m_renameDisabled = disabled; }
  // The grey hint the rename edit shows while it is empty (none by default).
  void SetEditCueText(const CString& text) { m_editCueText = text; }
  void SetMultiSelectAllowed(BOOL allowed) { m_multiSelectAllowed = allowed; }
  void SetMultiSelectMode(BOOL on) { m_multiSelectMode = on; }
  BOOL IsMultiSelectMode() const { return m_multiSelectMode; }
  void SetDeselectOnEmptyClick(BOOL on) { m_deselectOnEmptyClick = on; }
  void SetDeselectOnGroupClick(BOOL on) { m_deselectOnGroupClick = on; }
  void SetDeselectOnLinkRowClick(BOOL on) { m_deselectOnLinkRowClick = on; }
  // Asks the drawing thread to open the rename edit on the row last inserted, once it
  // is in view.
  void EditLastInserted();
  virtual BOOL StartDrag(int row) { (void)row; return TRUE; }
  int GetRenameRow() const { return m_renameRow; }

  // ---- drawing thread, redraws and sorting ----
  void SetDrawEnabled(BOOL enable, BOOL relayout, BOOL resort);
  BOOL IsDrawEnabled() const { return m_drawEnabled.load(); }
  // The drawing thread has no redraw asked of it and runs no cycle: what was asked is on
  // the window, once the window thread has painted it (redraws held off while drawing is
  // disabled wait for it to come back and do not count).
  bool IsDrawIdle() const { return m_drawLoop.Idle(); }
  void SortItem(int column, BOOL descending);
  void SetSortColumn(int column, BOOL descending);
  BOOL IsItemVisible(int row, BOOL fully) const;
  // Scrolls so the row is wholly in the item area; from another thread it asks the
  // window thread, the one writer of the scroll position.
  void ScrollIntoView(int row);
  void ScrollToTop();
  void ScrollToBottom();
  BOOL IsScrolledToBottom() const;

  // ---- redraw ----
  void RequestRedraw(bool relayout, bool resort, int row);
  // A redraw after the scroll position alone moved: the rows keep their places.
  void RequestScrollRedraw();
  void OnItemNotify(bool redraw, bool relayout, int scrollDelta);
  void MarkAllDirty();

  // A row's rectangle in window coordinates as of the last layout (see m_line).
  RECT RowRect(const CBaseListRow* row) const;

  // Read-outs of the last layout.
  int GetColumnsPerRow() const { return m_columnsPerRow; }
  int GetRowsPerPage() const { return m_rowsPerPage; }
  int GetHorizontalGap() const { return m_gapX; }
  int GetScrollY() const { return m_scrollY; }
  int GetContentHeight() const { return m_contentHeight; }
  int GetHiddenCount() const { return m_hiddenCount; }
  RECT GetItemArea() const { return m_itemArea; }
  int GetFocusRow() const { return m_focusRow; }
  int GetLastSelectedRow() const { return m_lastSelectedRow; }
  int GetCacheSlot(int row) const;
  void SetDefaultPicture(Gdiplus::Image* image);

  // ---- frame, edges and the corner indicator ----
  // Two one-pixel frames around the client area, outer then inner; kNoBorder for none.
  static constexpr COLORREF kNoBorder = 0x010101;
  void SetBorderColors(COLORREF outer, COLORREF inner);
  // Shows the 50 x 50 indicator in the top-right corner (it fades in after 2 seconds from
  // alpha), or hides it. A release on it once it is more than 200 opaque hides it and
  // posts WM_LIST_BUSYCLICK.
  void SetBusyIndicator(BOOL show, int alpha);
  // The indicator's picture: a strip whose frames are its hover animation (not owned).
  void SetBusyImage(Gdiplus::Image* image, int frames);
  RECT GetBusyRect() const { return m_busyRect; }
  BOOL IsBusyShown() const { return m_busyShown; }
  int GetBusyAlpha() const { return m_busyAlpha; }
  int GetBusyFrame() const { return m_busyFrame; }
  int GetScrollX() const { return m_scrollX; }

  // ---- skin images ----
  // The group header's fold button: frames normal, hot, pressed (the header draws it).
  void SetGroupButtonImage(const TUIImageInfo& image);
  // The second group button, kept for the lists built on this one.
  void SetGroupButtonImage2(const TUIImageInfo& image) { m_groupButton2 = image; }
  const TUIImageInfo& GetGroupButtonImage() const { return m_groupButton; }
  // A cell's cancel and remove buttons (frames normal, hot, pressed, disabled) and the
  // progress bar under them (frame 0 the track, frame 1 the fill; style-box edges kept).
  void SetCancelButtonImage(const TUIImageInfo& image) { m_cancelButton = image; }
  void SetRemoveButtonImage(const TUIImageInfo& image) { m_removeButton = image; }
  void SetProgressImage(const TUIImageInfo& image) { m_progressImage = image; }
  // The selection frame's width in image pixels; buttons of a selected row keep clear of it.
  void SetCheckedFrameWidth(int width) { m_checkedFrameWidth = width; }
  const TUIImageInfo& GetGroupButtonImage2() const { return m_groupButton2; }
  const TUIImageInfo& GetProgressImage() const { return m_progressImage; }
  const TUIImageInfo& GetCountBadgeImage() const { return m_countBadgeImage; }
  const TUIImageInfo& GetSmallPictureFrameImage() const { return m_smallPictureFrame; }
  const TUIImageInfo& GetColumnHeaderImage() const { return m_columnHeaderImage; }
  Gdiplus::Image* GetStateIcon(int state) const {
    const auto found = m_stateIcons.find(state);
    return found != m_stateIcons.end() ? found->second : nullptr;
  }
  // Tiled behind the rows (through a screen-sized buffer); the group background is drawn
  // in nine-grid over a strip as high as a group header at the buffer's top.
  void SetBackgroundImage(const TUIImageInfo& image);
  void SetGroupBackgroundImage(const TUIImageInfo& image);
  // Frames 0 to 5: the states GetItemDrawState answers, drawn behind a captioned row.
  void SetStateOverlayImage(const TUIImageInfo& image);
  // Kept for the detail mode, which these lists never show.
  void SetColumnHeaderImage(const TUIImageInfo& image);
  void SetSortArrowImage(const TUIImageInfo& image);
  // Kept for the lists built on this one (a count badge, a rename frame).
  void SetCountBadgeImage(const TUIImageInfo& image) { m_countBadgeImage = image; }
  void SetRenameFrameImage(const TUIImageInfo& image) { m_renameFrameImage = image; }
  // Stretched behind a picture smaller than 60 % of the icon size.
  void SetSmallPictureFrameImage(const TUIImageInfo& image) { m_smallPictureFrame = image; }
  // The placeholder cell: frames normal, hot, pressed.
  void SetPlaceholderImage(const TUIImageInfo& image);
  void SetDefaultImage(const TUIImageInfo& image) { SetDefaultPicture(image.pImage); }
  // An icon drawn in the bottom-left corner of the pictures whose cell has that state
  // (not owned; replaces an earlier one).
  void SetStateIcon(int state, Gdiplus::Image* image);
  // The selection frame drawn over a selected row's picture.
  void SetDrawCheckedFrame(BOOL on);
  BOOL IsDrawCheckedFrame() const { return m_drawCheckedFrame; }
  BOOL IsShowLabels() const { return m_showLabels != 0 ? TRUE : FALSE; }
  // The state band a row is drawn with: -1 none, 0 focus, 1 hot focus, 2 hot, 3 selected
  // and focused, hot or pressed, 5 selected; the row being renamed answers
  // GetEditingItemState.
  virtual int GetItemDrawState(const CBaseListRow* row) const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void DrawReality(const RECT& update);
  // Selects the row (and with additive false drops the others) while the caller holds
  // m_listLock, so the index cannot be renumbered between its pick and its selection;
  // whether any row changed. ShowSelectionChange follows with the lock released.
  bool SelectRowLocked(int row, BOOL select, BOOL additive);
  void ShowSelectionChange(int row);
  // Frame, edges, horizontal bar, cursor and the indicator's timers and picture.
  LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
  void OnNcPaint();
  LRESULT OnNcHitTest(LPARAM lParam);
  void OnHScroll(int code);
  BOOL OnSetCursor();
  void OnBusyTimer(UINT_PTR id);
  // Copies the composed frame to dc with the corner indicator over it.
  void PaintComposed(HDC dc);
  // One step of the drag's automatic scrolling: the pointer (screen) near the window's
  // top or bottom edge scrolls the view by 50 pixels.
  void DragAutoScroll(POINT screenCursor);
  virtual void DrawBackground();
  virtual void DrawItems(const RECT& update);
  virtual void DrawGroupHeaders(const RECT& update);
  virtual void DrawGroupHeader(CBaseListGroup* group, const RECT& update);
  // Draws a row through the chain below: its background, then the placeholder cell, or
  // its state band and its content.
  virtual void DrawIconItem(CBaseListRow* row, const RECT& update);
  virtual void DrawItemBackground(CBaseListRow* row);
  virtual void DrawPlaceholderItem(CBaseListRow* row);
  virtual void DrawItemState(CBaseListRow* row, int state);
  virtual void DrawItemContent(CBaseListRow* row, int state);
  virtual void DrawSmallPictureFrame(CBaseListRow* row, BaseSubItem* cell, const RECT& picture);
  virtual void DrawImageOverlays(CBaseListRow* row, BaseSubItem* cell, const RECT& picture);
  virtual void DrawCheckedFrame(CBaseListRow* row, BaseSubItem* cell, const RECT& picture);
  virtual void DrawItemLabel(CBaseListRow* row, BaseSubItem* cell, const RECT& label);
  // Splits a row's rectangle into its picture (icon-wide, centred) and its caption.
  virtual void SplitItemRect(CBaseListRow* row, RECT& cell, RECT& picture, RECT& label);
  virtual int GetEditingItemState() const { return 3; }
  virtual void BuildStateStrip();
  void ReleaseStateStrip();
  void CreateBackgroundBuffer();
  void ReleaseBackgroundBuffer();
  void PaintBackgroundBuffer();
  void RepaintBackground();
  void DrawStretchedFrame(const RECT& target, const RECT& source);
  bool IsEditingRow(const CBaseListRow* row) const;
  bool StoreImage(TUIImageInfo& slot, const TUIImageInfo& image);
  virtual void DrawEmptyText();
  virtual void UpdateVScrollBar();

  virtual void OnDrawCycle() { m_orderDirty = false; }

  // Thumbnail cache: one icon-sized cell per cached picture, slot 0 kept for the
  // default picture; when full, slots are reused from 1 on and their rows evicted.
  virtual void CreateThumbnailCache();
  void MakeThumbnailCache(SIZE size);
  void ReleaseThumbnailCache();
  void ClearThumbnailCache(CBaseListRow* row);  // null: the whole cache
  virtual void CacheThumbnail(CBaseListRow* row, Gdiplus::Image* image, bool isDefault);
  virtual RECT GetCacheCellRect(int slot) const;
  // Draws a row's own picture into its cache cell, which has the list's background: by
  // default fitted to the row's picture size from the cell's top left corner.
  virtual void DrawCacheCell(CBaseListRow* row, Gdiplus::Image* image, const RECT& cell);
  // Gives a cache cell the list's background again (its picture, else its colour).
  void ClearCacheCell(const RECT& cell);
  // The image scaled to fit's size, at the cache cell's top left corner.
  void DrawImageInCache(Gdiplus::Image* image, const RECT& cell, const RECT& fit);
  // Draws the row's picture (or the default picture) fitted into picture, which it
  // narrows to where the picture went; false when nothing could be drawn.
  virtual bool DrawThumbnail(CBaseListRow* row, BaseSubItem* cell, RECT& picture);
  // The cell's cancel or remove button in the picture's top-right corner (its rectangle
  // kept in the cell for the click) and the progress bar that goes with it.
  virtual void DrawItemButtons(CBaseListRow* row, BaseSubItem* cell, const RECT& picture);
  virtual void DrawRubberBand();
  void ScrollIntoViewNow(int row);
  void QueueRedraw(bool relayout, bool resort, int row);
  // One cycle of the drawing thread (see CListDrawLoop).
  void RunDrawCycle();
  void StartDrawThread();
  void StopDrawThread();
  void DeselectAll(bool* changed);
  void UpdateFocusRow(int row, bool* changed);
  UINT AdjustFlags(UINT flags) const;
  RECT BandRect() const;
  void ForgetBandMarks();
  void UpdateBandSelection(const RECT& band);
  void CancelRename();
  void OnLButtonDown(UINT flags, POINT point);
  void OnLButtonUp(UINT flags, POINT point);
  void OnRButtonDown(UINT flags, POINT point);
  void OnMouseMove(UINT flags, POINT point);
  void OnLButtonDblClk(POINT point);
  // Posts WM_LIST_ITEM_OPEN (how, row) and keeps the row's key for TakeOpenedRow; the
  // note goes again when the post fails.
  void PostOpen(WPARAM how, int row, const CString& key);
  void OnChar(wchar_t ch);
  LRESULT OnEditEnd(const struct InPlaceEditResult* result);
  void OnRenameTimer();

  void RecreateComposeBuffer();
  void ReleaseComposeBuffer();

  // Caption height of a row, measured once near the anchor (see the layouts).
  int CaptionHeight(CBaseListRow* row, int y, int anchor, int cellWidth, int reach);
  void RunLayout(bool grouped, int verticalOnly, int anchorY);
  // What the places of a full layout depend on besides the rows and groups.
  struct PlaceMetrics {
    bool grouped = false;
    int cellWidth = 0, columns = 0, gapX = 0, spacingY = 0, iconWidth = 0, iconHeight = 0, showLabels = 0,
        headerHeight = 0, emptyMode = 0, areaHeight = 0;
    bool operator==(const PlaceMetrics&) const = default;
  };
  void PlaceAll(bool grouped, int anchor, int cellWidth);
  // A scroll step: measures the captions that came near the anchor; a line that grew
  // moves the lines below it and the content's end.
  void MeasureNearRows(bool grouped, int anchor, int cellWidth);
  int RowHeight(CBaseListRow* row, bool grouped, int y, int anchor, int cellWidth);
  bool PlacementStale() const;
  void OpenLine(int top, int height);
  void GrowLine(int line, int height);
  std::pair<int, int> LinesIn(int top, int bottom) const;
  // Window rectangles of the groups and the in-view and drawn rows at the scroll position.
  void PlaceInWindow(bool grouped);
  void InViewPass();
  void ForgetRowPlace(CBaseListRow* row);  // a row about to be freed
  // Returns true when the layout must run again (the scroll position was clamped).
  bool ScrollBarStep();
  void Renumber();
  CBaseListRow* MakeRow(const CString& text, bool selected, Gdiplus::Image* image);

  mutable CAutoCriticalSection m_listLock;
  CAutoCriticalSection m_drawStateLock;

  std::vector<CBaseListRow*> m_rows;
  std::vector<CBaseListRow*> m_drawRows;  // rows the last layout placed in the item area
  std::vector<CBaseListRow*> m_inViewRows;  // rows whose m_inView is set
  bool m_inViewChanged = false;
  // The places of the last full layout. A line is a group header or a line of rows:
  // its content top (then one more entry, the content end), its height, and its rows in
  // m_lineRows from m_lineStarts[line] to m_lineStarts[line + 1]. A scroll step keeps them;
  // anything else that changes the rows' places sets m_geometryDirty.
  std::vector<int> m_lineTops;
  std::vector<int> m_lineHeights;
  std::vector<int> m_lineStarts;
  std::vector<CBaseListRow*> m_lineRows;
  std::atomic<bool> m_geometryDirty{true};
  size_t m_placedRows = 0, m_placedGroups = 0;
  const CBaseListRow* m_placedPlaceholder = nullptr;
  PlaceMetrics m_metrics, m_placedMetrics;
  int m_layoutScrollY = 0;  // the scroll position the window rectangles were made for
  unsigned m_viewStamp = 0;
  std::vector<CBaseListGroup*> m_groups;
  std::map<CString, CBaseListGroup*> m_groupMap;
  std::unordered_map<std::wstring, CBaseListRow*> m_keyMap;
  std::vector<BaseListColumn> m_columns;
  CBaseListRow* m_placeholderRow = nullptr;
  CBaseListItem* m_hotItem = nullptr;
  CBaseListItem* m_pressedItem = nullptr;

  int m_itemsPerRow = 0, m_contentHeight = 0, m_viewHeight = 0, m_scrollY = 0;
  int m_columnsPerRow = 1, m_rowsPerPage = 1, m_itemHeight = 0, m_hiddenCount = 0, m_gapX = 0;
  int m_marginLeft = 0, m_marginRight = 0, m_marginTop = 0, m_marginBottom = 0;
  int m_spacingX = 5, m_spacingY = 5;
  int m_iconWidth = 128, m_iconHeight = 128;
  int m_groupHeaderHeight = 40;
  int m_showLabels = 0;
  int m_emptyMode = 0;
  CString m_emptyText;
  RECT m_itemArea{};
  RECT m_clientRect{};
  COLORREF m_backColor = 0xFFFFFF;
  COLORREF m_borderOuter = kNoBorder, m_borderInner = kNoBorder;
  // The corner indicator: shown, its square ((-1,-1,-1,-1) when hidden), pointer over it,
  // animation frame, opacity, and its picture.
  BOOL m_busyShown = TRUE;
  RECT m_busyRect{-1, -1, -1, -1};
  BOOL m_busyHot = FALSE;
  int m_busyFrame = 0;
  int m_busyAlpha = 255;
  Gdiplus::Image* m_busyImage = nullptr;
  int m_busyFrames = 0;
  TUIImageInfo m_groupButton, m_groupButton2;  // the skin's images, not owned
  TUIImageInfo m_cancelButton, m_removeButton, m_progressImage;
  int m_checkedFrameWidth = 0;
  TUIImageInfo m_backgroundImage, m_groupBackgroundImage, m_stateOverlay, m_columnHeaderImage, m_sortArrowImage;
  TUIImageInfo m_countBadgeImage, m_renameFrameImage, m_smallPictureFrame, m_placeholderImage;
  std::map<int, Gdiplus::Image*> m_stateIcons;  // not owned
  struct SavedGroupState {
    BYTE expanded = 1;
    int shownCount = 0;
    int totalCount = 0;
  };
  std::map<CString, SavedGroupState> m_savedGroupStates;
  BOOL m_drawCheckedFrame = FALSE;
  // The background buffer (screen-sized, made once a background image is set) and the
  // state strip (six bands of item height).
  RECT m_screenRect{};
  HDC m_backgroundDC = nullptr;
  HBITMAP m_backgroundBitmap = nullptr;
  HGDIOBJ m_backgroundOldBitmap = nullptr;
  HDC m_stateDC = nullptr;
  HBITMAP m_stateBitmap = nullptr;
  HGDIOBJ m_stateOldBitmap = nullptr;
  std::map<int, RECT> m_stateStripRects;
  int m_stateStripItemHeight = 0;
  POINT m_mousePoint{-1, -1};  // the point of the last mouse move (client coordinates)
  // The thumbnail layouts never scroll sideways: the content is as wide as the view.
  int m_scrollX = 0, m_contentWidth = 0, m_viewWidth = 0;
  int m_vScrollShown = 0;
  int m_focusRow = -1;
  int m_bandFirst = -1, m_bandLast = -1;
  int m_lastSelectedRow = -1;
  int m_focused = 1;
  CString m_editCueText;
  CString m_pendingKey;
  bool m_pendingEdit = false;
  unsigned m_pendingEditSerial = 0;  // counts the requests, so a pass ends only the one it took
  int m_pendingEditTries = 0;         // passes that could not open it yet (the row not laid out or in view)
  bool m_redrawRequested = true;
  bool m_relayoutRequested = false;
  bool m_resortRequested = false;
  std::atomic<bool> m_orderDirty{true};  // set by the window thread, cleared by the drawing thread
  std::atomic<bool> m_destroying{false};

  // Input and selection.
  int m_mouseMode = 0;  // 0 idle, 1 a drag-out runs, 3 the rubber band is drawn
  POINT m_bandStart{-1, -1};
  POINT m_bandAnchor{-1, -1};
  POINT m_lastMousePoint{-1, -1};
  // Where the band's moving corner is: the point of the last mouse message (client
  // coordinates), so the band follows the messages the window gets, not the pointer's
  // state at the time they are handled.
  POINT m_bandCursor{-1, -1};
  bool m_bandModifier = false;  // Ctrl or Shift held by the last mouse move
  int m_moveAccumX = 0, m_moveAccumY = 0;
  int m_groupButtonPressed = 0;
  BOOL m_multiSelectAllowed = FALSE;
  BOOL m_multiSelectMode = FALSE;
  BOOL m_clickSelects = TRUE;
  BOOL m_deselectOnEmptyClick = TRUE, m_deselectOnGroupClick = TRUE, m_deselectOnLinkRowClick = TRUE;
  BOOL m_trackingMouse = FALSE;
  int m_renameRow = -1, m_renameColumn = -1;
  CString m_renameKey;  // the key of the row of a pending slow-click rename
  // The key of the row the rename edit was opened on (empty while none is open): the new
  // name goes to that row wherever it moved meanwhile, and nowhere once it is gone.
  CString m_editKey;
  bool m_editOpen = false;
  PostedOpenNotes m_postedOpens;  // under m_listLock
  BOOL m_renameDisabled = FALSE;
  SIZE m_renameEditSize{};
  std::wstring m_typeBuffer;

  // Drawing thread.
  std::atomic<BOOL> m_drawEnabled{TRUE};
  bool m_drawPending = false;
  int m_sortColumn = 0;
  BOOL m_sortDescending = FALSE;
  int m_sortMode = 1;  // -1: sorted by column; other values name a subclass's own order
  std::wstring m_anchorKey;
  CListDrawLoop m_drawLoop;
  DWORD m_windowThreadId = 0;

  HDC m_cacheDC = nullptr;
  HBITMAP m_cacheBitmap = nullptr;
  HGDIOBJ m_cacheOldBitmap = nullptr;
  RECT m_thumbnailCacheRect{};
  int m_cacheNextSlot = 1;
  std::map<int, CBaseListRow*> m_cacheSlots;  // slot -> the row whose picture it holds
  Gdiplus::Image* m_defaultPicture = nullptr;  // not owned; drawn for rows without a picture
  bool m_defaultCached = false;
  SIZE m_defaultCachedSize{};

  HFONT m_font = nullptr;
  HDC m_composeDC = nullptr;
  HBITMAP m_composeBitmap = nullptr;
  HGDIOBJ m_composeOldBitmap = nullptr;
};

// Dresses a thumbnail list from the skin: the group buttons, the cells' cancel and remove
// buttons, the progress bar, the default picture, the background and group background,
// the state overlay, the placeholder overlay, the small-picture and rename frames, the
// count badge, the detail mode's header images and the state icons (frames as the
// picture views pass them). Returns how many images the skin had.
int LoadBaseListSkinImages(CBaseListCtrl& list, CSkinManager& skins);
