// CSimpleListCtrl: the owner-drawn virtual list under every file list of skydesk.
//
// The list holds rows of cells under columns, a key index (lower-cased key -> row) and
// one re-entrant item lock that guards them all. Operations never paint: they mark what
// they changed dirty and ask for a redraw (RequestRedraw), which wakes the list's
// drawing thread; that thread sorts and lays out on request and has the window thread
// draw. Views fill the list from the window thread and from the engine's worker thread.
//
// Lock order: itemLock may be held while drawLock is taken, never the reverse. Nothing
// is ever sent to the parent while itemLock is held (a parent that answers by calling
// back into the list from another thread would deadlock).
#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/lock.h"
#include "lists/draw_loop.h"
#include "lists/list_messages.h"
#include "lists/scroll_wnd.h"
#include "mfc/cstring.h"
#include "win/gdi.h"
#include "win/gdiplus.h"
#include "ui/ui_image.h"

struct CellInfo;
struct RowInfo;

// A column's compare function: true when row a goes before row b.
using ListCompareFunc = bool (*)(const RowInfo* a, const RowInfo* b);

// What a column's compare function reads of a row, taken out once before a sort: the
// sort then orders compact records (by first, second, third, then the text as natural
// GBK text, CompareNaturalA) instead of following each row to its cells and its view
// data on every comparison, which made a sort of 100,000 rows wait on memory.
struct SortKeyParts {
  long long first = 0;
  long long second = 0;
  long long third = 0;
  const std::string* text = nullptr;  // null sorts as empty text
};
// Fills the parts of a row in the order its column's compare function gives; false
// when that function would not order the row (the sort then compares rows directly).
using ListSortKeyFunc = bool (*)(const RowInfo* row, SortKeyParts* parts);

struct OverlayEntry {
  int drawMode = 0;
  int stateMask = 0;
};

// A cell's overlays by id; most cells carry none, so the map is made with the first one
// (a listing of 100,000 rows holds 700,000 cells).
class OverlayMap {
 public:
  using Map = std::map<int, OverlayEntry>;
  using const_iterator = Map::const_iterator;
  OverlayMap() = default;
  OverlayMap(const OverlayMap& other) : map_(other.map_ ? std::make_unique<Map>(*other.map_) : nullptr) {}
  OverlayMap& operator=(const OverlayMap& other) {
    if (this != &other) map_ = other.map_ ? std::make_unique<Map>(*other.map_) : nullptr;
    return *this;
  }
  OverlayMap(OverlayMap&&) noexcept = default;
  OverlayMap& operator=(OverlayMap&&) noexcept = default;

  OverlayEntry& operator[](int id) {
    if (!map_) map_ = std::make_unique<Map>();
    return (*map_)[id];
  }
  void erase(int id) {
    if (map_) map_->erase(id);
  }
  bool empty() const { return !map_ || map_->empty(); }
  const_iterator begin() const { return Read().begin(); }
  const_iterator end() const { return Read().end(); }
  const_iterator find(int id) const { return Read().find(id); }
  const OverlayEntry& at(int id) const { return Read().at(id); }

 private:
  const Map& Read() const {
    static const Map none;
    return map_ ? *map_ : none;
  }
  std::unique_ptr<Map> map_;
};

// One cell; owned by its row. The small members stand together, so that a cell takes no
// more room than its texts, pictures and places need.
struct CellInfo {
  int column = 0;
  int badgeKind = 0;       // 0 none, 1 cancel button, 2 remove button
  int badgeClickable = 1;  // a click on the badge is reported
  int textWidth = 0;       // measured text width in the detail view; 0 = not measured
  int frameSmallImage = 1;  // frame behind an image smaller than 60 % of the icon
  bool editable = false;    // the text may be renamed in place
  CString text;
  std::string sortKey;  // GBK bytes prepared for sorting; only where the column keeps keys
  RECT textRect{};      // where the text was drawn
  Gdiplus::Image* image = nullptr;         // not owned
  Gdiplus::Image* overlayImage = nullptr;  // not owned
  Gdiplus::Image* markImage = nullptr;     // not owned; cannot be removed once set
  RECT iconRect{};
  OverlayMap overlays;  // overlay id -> how to draw it
  RECT badgeRect{};
  RECT cellRect{};
  CString tooltip;
};

// The cells of a row, made together in one block of the row pool (lists/row_pool.h);
// cells[i] reads like a pointer to the cell.
class CellList {
 public:
  CellList() = default;
  CellList(const CellList&) = delete;
  CellList& operator=(const CellList&) = delete;
  ~CellList() { Release(); }
  class Ref {
   public:
    explicit Ref(CellInfo* cell) : cell_(cell) {}
    CellInfo* get() const { return cell_; }
    CellInfo* operator->() const { return cell_; }
    CellInfo& operator*() const { return *cell_; }

   private:
    CellInfo* cell_;
  };
  // Replaces the cells by count fresh ones numbered 0 .. count - 1.
  void Assign(int count);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Ref operator[](size_t i) const { return Ref(&items_[i]); }

 private:
  void Release();
  CellInfo* items_ = nullptr;
  size_t count_ = 0;
};

// One row; owned by the list.
struct RowInfo {
  RowInfo() = default;
  RowInfo(const RowInfo&) = delete;
  RowInfo& operator=(const RowInfo&) = delete;
  // Rows come from the row pool.
  static void* operator new(size_t bytes);
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* row, size_t bytes) noexcept;
  static void operator delete(void* row, const std::nothrow_t&) noexcept;

  int index = 0;  // position in the list's rows
  CellList cells;
  bool selected = false;
  bool hot = false;
  bool dirty = true;          // must be drawn again
  void* data = nullptr;       // the view's data, not owned
  CString name;               // a second text of the row, not drawn
  int line = -1;              // the line it is placed on; -1 not placed (out of the view)
  int left = 0;               // its place on the line, in content coordinates
  int width = 0;
  int height = 0;
  RECT cachedRect{};          // where it was last drawn in the cache
  unsigned cachedFrame = 0;   // the frame that drew it there
  unsigned viewStamp = 0;     // the layout that last found it in view
  int labelHeight = 0;        // icon-view label height; 0 = not measured
  CString key;                // lower-cased key
  bool cut = false;           // icons at half opacity
  bool enabled = true;        // false takes the row out of the view
  int progress = -1;          // transfer progress 0-100, -1 none
  bool inView = false;        // the rect meets the visible area
  bool measured = false;      // some cell's text width has been measured
  POINT bandMark{-1, -1};     // start point of the band that selected the row

  // The cell's rectangle, or an empty one when the column does not exist.
  RECT GetCellRect(int column) const;
};

// The rows by their (lower-cased) keys: an open-addressing table of the key's hash and
// the row, which holds the key itself. A lookup touches one slot and, on a hash match,
// the row; a table of nodes cost two or three cache misses per row added.
class RowKeyIndex {
 public:
  RowInfo* Find(std::wstring_view key) const;
  // False (nothing changed) when a row with the same key is there.
  bool Insert(RowInfo* row);
  void Erase(std::wstring_view key);
  void Clear();
  size_t Size() const { return count_; }
  bool Empty() const { return count_ == 0; }

 private:
  struct Slot {
    size_t hash = 0;
    RowInfo* row = nullptr;  // null: free
  };
  static size_t Hash(std::wstring_view key) { return std::hash<std::wstring_view>()(key); }
  size_t FindSlot(std::wstring_view key, size_t hash) const;  // the key's slot, or the free slot ending its probe
  void Grow();
  std::vector<Slot> slots_;  // a power of two long, at most 3/4 full
  size_t count_ = 0;
};

// A colour with its opacity (the selection band's outline and fill).
struct ListColor {
  COLORREF color = 0;
  BYTE alpha = 255;
};

// The skin image slots of a list (see SetSkinImage).
enum ListSkinSlot : int {
  kSlotRowStates = 1,      // row background states, six frames ("list_status_bg.png")
  kSlotHeader = 2,         // header cell: normal, hot, pressed ("list_title.png")
  kSlotHeaderArrow = 3,    // sort arrow: ascending, descending ("list_title_arrow.png")
  kSlotCountBadge = 4,     // count badge ("bg_count.png"), drawn by the file list's views
  kSlotIconFrame = 5,      // frame behind small thumbnails ("bg_icon_256.png")
  kSlotCancelBadge = 7,    // a row's cancel button on large icons ("btn_item_cancel_48.png")
  kSlotRemoveBadge = 8,    // a row's remove button ("btn_item_romove.png")
  kSlotProgress = 9,       // progress under large icons ("prg_detail_info.png")
  kSlotUploadButton = 10,  // the placeholder tile's button
  kSlotCorner = 11,        // corner animation ("turn_page\\turn_page_normal.png")
  kSkinSlots = 12,
};

struct ColumnInfo {
  int id = 0;
  CString title;
  int width = 0;
  int widthAtDragStart = 20;
  int minWidth = 80;  // a divider drag never makes the column narrower
  int contentWidth = 0;
  UINT format = 0;  // DrawText flags of the cells
  ListCompareFunc compare = nullptr;
  ListSortKeyFunc sortKeyParts = nullptr;  // optional: the compare's parts, for fast sorts
  int sortKey = 0;
  int sortParam = 0;  // also the first direction when the column becomes the sort column
  bool hot = false;
  bool dirty = true;
  bool visible = true;
  bool sortKeyText = false;  // keep a sort key for this column's cells
  bool linkColumn = false;
  COLORREF textColor = 0x010101;  // 0x010101 = the list's text colour
};

// What the lists take from the application above them: its UI font and face (a null
// font or empty face leaves the layer's default) and its usage statistics.
struct ListHooks {
  std::function<HFONT()> defaultFont;
  std::function<CString()> fontFaceName;
  std::function<void(const char* clickLine)> sendStat;
  std::function<void(int eventId)> recordStatEvent;
};
void SetListHooks(ListHooks hooks);
// The usage line of a rename opened by a slow second click (every list sends the same).
inline constexpr char kListRenameStatLine[] =
    "pellor/userclick.html?types=nimbal&action=file_operations&from=3&fangshi=3&ver={ver}&mid={mid}&zt={zt}&pid={pid}";
const ListHooks& GetListHooks();

// What the list sends its parent when a rename ended: the parent answers 0 to let the
// list show the new text.
constexpr UINT WM_LIST_REBUILD_BUFFER = WM_USER + 1500;

// Sort keys: the text in code page 936 (GBK, so Chinese names order by pinyin), with
// A-Z lower-cased. The add key also maps the numerals 一..九 to 1..9 when the text holds
// no digit, so "第三章" sorts beside "第3章".
std::string MakeAddSortKey(const CString& text);
std::string MakeTextSortKey(const CString& text);

class CSimpleListCtrl : public CScrollWndCtrl {
 public:
  CSimpleListCtrl();
  ~CSimpleListCtrl() override;

  // ---- rows ----
  // Adds a row at the end (views pass GetItemCount(1) as index). Returns its index, or
  // -1 when the key is empty or a row with the key (in any case) exists already.
  // The texts are taken by value: a temporary is moved into the cell.
  int AddItem(int index, CString text, const CString& key, bool selected, Gdiplus::Image* image);
  void SetItemText(int row, int column, CString text, Gdiplus::Image* image, bool select);
  int RemoveItem(int row);
  void DeleteAllItems();
  RowInfo* GetItem(int row);
  // mode 1: every row; other modes: the enabled rows.
  int GetItemCount(int mode);
  void* GetItemData(int row);
  int SetItemData(int row, void* data);
  CString GetItemKey(int row);
  CString GetItemName(int row);
  int SetItemName(int row, const CString& name);
  void SetItemEnabled(int row, bool enabled);
  int IsItemEnabled(int row);
  void SetItemProgress(int row, int percent);
  void SetItemCut(int row, bool cut);
  int SetDragImage(Gdiplus::Image* image);
  Gdiplus::Image* GetDragImage() { return dragImage.get(); }

  // ---- cells ----
  CellInfo* GetCell(int row, int column);
  CString GetCellText(int row, int column);
  Gdiplus::Image* GetCellImage(int row, int column);
  int SetSubItemImage(int row, int column, Gdiplus::Image* image, bool frameSmallImage);
  int SetSubItemImageByKey(const CString& key, int column, Gdiplus::Image* image, bool frameSmallImage);
  void SetCellMarkImage(int row, int column, Gdiplus::Image* image);
  void SetCellOverlay(int row, int column, int overlayId, int drawMode, int stateMask);
  void SetCellBadge(int row, int column, int kind, bool clickable);
  void SetCellEditable(int row, int column, bool editable);

  // ---- columns ----
  int InsertColumn(int id, const CString& title, int width, UINT format);
  int GetColumnCount();
  ColumnInfo* GetColumn(int column);
  int GetColumnWidth(int column);
  int SetColumnWidth(int column, int width);
  UINT GetColumnFormat(int column);
  CString GetColumnTitle(int column);
  void SetColumnSort(int column, int sortKey, ListCompareFunc compare, int sortParam,
                     ListSortKeyFunc parts = nullptr);
  int GetColumnSortKey(int column);
  int FindColumnBySortKey(int sortKey);
  int GetColumnSortParam(int column);
  int GetColumnContentWidth(int column);
  int SetColumnContentWidth(int column, int width);
  int IsColumnVisible(int column);
  int SetColumnVisible(int column, bool visible);
  int IsColumnSortKeyText(int column);
  int SetColumnSortKeyText(int column, bool keep);
  RECT GetColumnDividerRect(int column);

  // ---- keys and selection ----
  int FindItem(const CString& key);
  BOOL ChangeItemKey(const CString& oldKey, const CString& newKey);
  std::vector<int> GetSelectedItems(bool enabledOnly);
  BOOL SelectItem(int row, bool select, bool keepOthers);
  void SelectAllItems(bool select);
  void SelectItemByKey(const CString& key);
  void MarkAllDirty();

  // ---- sorting ----
  void SortItem(int column, bool descending);
  void ResortNow();
  static bool SortByParts(std::vector<RowInfo*>& sorted, ListSortKeyFunc partsOf);
  void SetSortColumn(int sortKey, bool descending, LPARAM lParam);
  int GetSortColumn() const { return sortColumn; }
  int IsSortDescending() const { return sortDescending; }

  // ---- redraw requests ----
  // Sets the pass's layout and sort requests; wakes the drawing thread when drawing is
  // enabled and row is -1 or a row on screen. Takes only drawLock.
  int RequestRedraw(bool relayout, bool resort, int row);
  int SetDrawEnabled(bool enable, bool relayout, bool resort, bool request);
  int IsDrawEnabled() const { return drawEnabled; }
  // The wanted row taken by the next pass (-1 none); resets it.
  int TakeEnsureVisibleRow();
  // Takes and clears the pending requests (what the drawing thread does at a pass's start).
  void TakePendingRequests(bool* relayout, bool* resort);
  HANDLE GetDrawEvent() const { return drawLoop.WakeEvent(); }
  // The drawing thread has no redraw asked of it and runs no pass: what was asked is on the
  // window once the window thread has painted it.
  bool IsDrawIdle() const { return drawLoop.Idle(); }

  // Lets callers make several calls as one step.
  void LockItems() { itemLock.Lock(); }
  void UnlockItems() { itemLock.Unlock(); }

  int GetDisplayMode() const { return displayMode; }
  void SetDisplayModeValue(int mode) { displayMode = mode; }

  virtual int BeginDrag(int /*row*/) { return 1; }

  // ---- mouse and keys ----
  static constexpr int kHitHeader = 99999;
  static constexpr int kHitPlaceholder = 99998;
  // A row index, kHitHeader (column = the header cell), kHitPlaceholder or -1.
  int HitTest(POINT point, int* column);
  int CountVisibleRows();
  void MoveFocusByKey(int virtualKey);
  // The row a WM_LIST_ITEM_OPEN (how, row) of this list names now. The list posts the
  // clicked row's index and keeps the row's key with the post, so a row that moved before
  // the message came (rows added ahead of it, a re-sort, the folder listed again) is found
  // where it is now, and a row that went meanwhile gives -1. A message the list did not post
  // (one sent by a caller) names the row at its index, -1 past the end. A caller that reads
  // the row afterwards holds LockItems across both.
  int TakeOpenedRow(WPARAM how, LPARAM row);
  // The same for a WM_LIST_CELLBUTTONCLICK of this list (a row's cancel or remove badge): the
  // row whose badge was clicked, where it is now; -1 when it went.
  int TakeBadgeRow(LPARAM row) { return TakeOpenedRow(kBadgeClickNote, row); }
  void SetToggleSelectMode(int mode) { toggleSelectMode = mode; }
  void SetFileViewMode(int mode) { fileViewMode = mode; }
  BOOL PreTranslateMessage(MSG* msg) override;
  CString GetTypeAheadText() const { return typeAheadText; }
  // Whether the selection shows as focused; the owning view clears it when its own
  // focus moves elsewhere, the list sets it when it takes the focus.
  void SetFocused(int flag);
  int IsFocused() const { return hotFocusFlag; }

  // ---- in-place rename ----
  // Opens the shared rename edit over the cell (selecting it alone); null when the cell
  // is missing, not editable or not drawn yet. The view says through
  // WM_LIST_QUERY_IS_FOLDER whether the whole text is selected.
  class CInPlaceEdit* BeginLabelEdit(int row, int column, bool redraw);
  bool IsRenamePending() const { return renameRow >= 0; }
  // Ends a rename over this list: the edit under way as Esc does (the view hears the old
  // name), and the one a slow second click waits to open opens none. Nothing when neither is.
  void CancelRename();
  // Arms the rename of the next row that arrives once it is on screen (its name begins
  // with "新建").
  void RenameNextNewItem();

  // ---- appearance ----
  // Skin image setters (the slots above); each stores the description by value.
  void SetStatusBackgroundImage(const TUIImageInfo& image);  // rebuilds the row strip
  void SetHeaderImage(const TUIImageInfo& image);
  void SetHeaderArrowImage(const TUIImageInfo& image);
  void SetCountBadgeImage(const TUIImageInfo& image) { skinImages[kSlotCountBadge] = image; }
  void SetIconBackgroundImage(const TUIImageInfo& image) { skinImages[kSlotIconFrame] = image; }
  void SetItemCancelButtonImage(const TUIImageInfo& image) { skinImages[kSlotCancelBadge] = image; }
  void SetItemRemoveButtonImage(const TUIImageInfo& image) { skinImages[kSlotRemoveBadge] = image; }
  void SetItemProgressImage(const TUIImageInfo& image) { skinImages[kSlotProgress] = image; }
  void SetItemUploadButtonImage(const TUIImageInfo& image);
  void SetCornerAnimationImage(const TUIImageInfo& image);
  const TUIImageInfo& GetSkinImage(int slot) const;
  // Kept for the views; no drawing of this list reads them.
  void SetStateImage(int id, const TUIImageInfo& image);
  // Overlay images by id (the cells' overlay entries name them); not owned.
  void SetOverlayIcon(int id, Gdiplus::Image* image);
  Gdiplus::Image* GetOverlayIcon(int id) const {
    const auto it = overlayIcons.find(id);
    return it == overlayIcons.end() ? nullptr : it->second;
  }
  void SetTrackColors(const ListColor& border, const ListColor& fill);
  void SetTextColor(COLORREF color) { textColor = color; }
  void SetBackgroundColor(COLORREF color) { backgroundColor = color; }
  int SetColumnTextColor(int column, COLORREF color);
  COLORREF GetColumnTextColor(int column);
  void SetColumnLink(int column, bool link);
  int IsColumnLink(int column);
  int SetMargins(int left, int right, int top, int bottom);
  // The empty state: 1 lays out and draws no rows; any state but 0 shows the text.
  void SetPlaceholderState(int state, const CString& text, bool wake);
  int GetPlaceholderState() const { return emptyState; }
  // The extra tile after the rows of the icon view (the views' upload button).
  void ShowPlaceholderRow(bool show, const CString& text);
  bool HasPlaceholderRow() const { return placeholderRow != nullptr; }
  // Words marked in the names drawn (a search's words).
  void AddHighlightWord(const CString& text);
  void ClearHighlightWords();
  // DrawText with the highlight words marked in yellow behind the text.
  void DrawHighlightedText(HDC dc, const CString& text, RECT* rect, UINT format);
  void ShowCornerAnimation(bool show, int alpha);
  int GetCornerAlpha() const { return cornerAlpha; }
  // mode 1: the back buffer; else the window as on screen. The caller owns the result.
  Gdiplus::Bitmap* CaptureImage(int mode);
  void BuildRowSkin();
  void ClearRowSkinRects();
  static void StretchRowSkin(HDC dest, int left, int top, int right, int bottom, HDC source, int sLeft, int sTop,
                             int sRight, int sBottom);
  void ClearAllCellBadges();
  // Repaints the row a few more times, blinking (count: how many).
  void AddRefreshItem(const CString& key, int count);
  int GetRefreshCount(const CString& key);
  // Cell tooltips: shows text at the point (client coordinates) in the list's tooltip.
  void ShowTooltip(const CString& text, POINT point, int toolHeight = 20);
  HWND GetTooltipWindow() const { return tooltipWnd; }
  CString GetTooltipText() const { return tooltipText; }
  void SetCellTooltip(int row, int column, const CString& text);

  // ---- window (layout and frame) ----
  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Places every row and sets the scroll bars (window thread only).
  void Layout(int verticalOnly, int anchorY);
  // Composes a frame of the dirty rectangle in the back buffer (window thread only).
  void Draw(const RECT& dirty);
  void ScrollBy(int delta);
  // Brings the row into view; from another thread it asks the window thread to. False
  // when the row is not placed yet (a later pass tries again).
  bool EnsureVisible(int row);
  BOOL IsItemVisible(int row, bool wholly);
  BOOL GetItemRect(int row, RECT* rect);
  // The row of the key, in screen coordinates.
  BOOL GetItemScreenRect(const CString& key, RECT* rect);
  // The row is placed within a page above or below the item area.
  BOOL IsItemNearView(int row);
  // Keys of the rows in view, in row order, and of at most maxCount + 1 placed rows in the
  // page just below (the views fetch thumbnails for both). Answers 1.
  int GetVisibleItemKeys(std::vector<CString>& keys, int maxCount);
  // The row's rectangle in client coordinates; empty when it is not placed (under itemLock).
  RECT RowRect(const RowInfo* row) const;
  int GetScrollY() const { return scrollY; }
  // Frames composed so far, and how many rows the list held for the last one (window
  // thread: benchmarks wait for the first frame of a listing).
  unsigned GetFrameStamp() const { return frameStamp; }
  int GetFrameRowCount() const { return frameRowCount; }
  int GetContentHeight() const { return contentHeight; }
  int GetViewHeight() const { return viewHeight; }
  RECT GetItemArea() const { return itemArea; }
  HDC GetRenderDC() const { return renderDC; }
  void SetDisplayMode(int mode);
  // Nothing when unchanged; posts WM_LIST_ICON_SIZE_CHANGED (wParam tag) to the parent.
  void SetIconSize(int width, int height, int tag = 0);
  void GetIconSize(int* width, int* height) const;

 protected:
  void MarkRowDirty(int row);  // under itemLock
  void ForgetRowInView(RowInfo* row);  // a row about to be freed; under itemLock
  // A redraw after the scroll position alone moved: the rows keep their places.
  void RequestScrollRedraw();
  bool IsRowOnScreen(int row);

  // Row drawing (into renderDC).
  void DrawItem(int position, const RECT& dirty, bool* noCache);
  void DrawHeader(bool force);
  void DrawEmptyText();
  int RowState(const RowInfo* row) const;

 private:
  int OnCreate();
  void OnDestroy();
  void CreateBackBuffer();
  void ReleaseBackBuffer();
  void CreateCacheBuffer();
  void ReleaseCacheBuffer();
  RowInfo* TileAt(int i) const;  // the rows, then the placeholder tile of the icon view
  std::pair<int, int> LinesIn(int top, int bottom) const;
  int MeasureLabel(RowInfo* row, const TEXTMETRICW& tm);
  void MeasureCells(RowInfo* row);
  void PlaceAllRows(int anchorY);
  void MeasureNearRows(int anchorY);
  bool UpdateRowsInView();
  void UpdateVScrollInfo();
  void UpdateHScrollInfo();
  bool EnsureVisibleNow(int row);
  void RunPass();  // one cycle of the drawing thread
  void OnPaint();
  void OnVScroll(WPARAM wParam);
  void OnLButtonDown(WPARAM keys, POINT point);
  void OnLButtonUp(WPARAM keys, POINT point);
  void OnRButtonDown(WPARAM keys, POINT point);
  void OnRButtonUp();
  void EndPressAfterDrag();  // after a drag the list ran: the press is over
  void OnMouseMove(WPARAM keys, POINT point);
  void OnLButtonDblClk(POINT point);
  void OnChar(wchar_t ch);
  void OnTimer(UINT_PTR id);
  void CancelDelayedRename();
  // Keeps the key of the row an open is about to be posted for (under itemLock); false
  // for no such row.
  bool NoteOpen(WPARAM how, int row);
  // Posts WM_LIST_ITEM_OPEN for a row NoteOpen kept; the note goes when the post fails.
  void PostOpen(WPARAM how, int row);
  LRESULT OnEditEnd(const struct InPlaceEditResult* result);
  bool SelectOnly(RowInfo* keep);  // under itemLock; true when anything changed
  void SelectInBand(POINT cursor, bool toggle);
  void MoveFocusTo(RowInfo* row, bool* changed);
  bool PressHeaderOrPlaceholder(int hit, int column, POINT point);
  void OnHScroll(WPARAM wParam);
  void OnAutoScrollTimer();
  void SetSlotAndRepaint(int slot, const TUIImageInfo& image);
  void OnMouseHover(POINT point);
  void OnMouseLeave();
  void TrackMouse();
  bool UpdateCursor(POINT point);
  void DrawHighlightMarks(HDC dc, const CString& text, const RECT& rect, UINT format);

 protected:

  // ---- model ----
  std::vector<RowInfo*> rows;  // owned; index order
  std::vector<ColumnInfo> columns;
  int columnCount = 0;
  // Lower-cased key -> row. Unordered: a sort puts rows in key order itself where it
  // needs a fixed starting order.
  RowKeyIndex keyIndex;
  static std::wstring_view KeyView(const CString& key) {
    return std::wstring_view(key.GetString(), static_cast<size_t>(key.GetLength()));
  }
  CAutoCriticalSection itemLock;
  int focusRow = -1;
  int rangeStartRow = -1;
  int rangeEndRow = -1;
  CString lastAddedKey;
  // The rows' keys of the opens posted and not taken yet, oldest first (under itemLock).
  static constexpr WPARAM kBadgeClickNote = 0x100;  // the "how" a badge click is kept under
  PostedOpenNotes postedOpens;
  std::unique_ptr<RowInfo> placeholderRow;
  std::unique_ptr<Gdiplus::Image> dragImage;

  // ---- layout values read here ----
  int displayMode = 0;  // 1 detail list with header; other values the icon view
  int emptyState = 0;   // 1: no rows laid out or drawn
  int headerHeight = 27;
  int scrollX = 0;
  int scrollY = 0;
  RECT itemArea{};
  RECT clientRect{};
  int rowsPerPage = 0;
  int itemsPerLine = 0;
  int contentHeight = 0;
  int viewHeight = 0;
  int contentWidth = 0;
  int viewWidth = 0;
  int rowHeight = 22;
  int iconGapX = 1;
  int iconGapY = 1;
  int iconWidth = 48;
  int iconHeight = 48;
  int marginLeft = 0;
  int marginRight = 0;
  int marginTop = 0;
  int marginBottom = 0;
  int rowSkinHeight = 0;
  // ---- placement (see Layout) ----
  std::atomic<bool> geometryDirty{true};  // every row must be placed again
  std::vector<int> lineTop;                // content top of each line
  std::vector<int> lineHeight;             // its tallest tile
  std::vector<int> lineStart;              // the first tile of each line, then the end
  int placedCount = 0;                     // tiles when the rows were placed
  bool lastLineFull = false;               // icon view: the last line had no room left
  std::vector<RowInfo*> inViewRows;        // rows found in view by the last layout
  unsigned viewStamp = 0;
  unsigned frameStamp = 0;
  int frameRowCount = 0;
  int hiddenCount = 0;
  int vScrollShown = 0;
  int hScrollShown = 0;
  int mouseMode = 0;  // 0 none, 1 dragging, 2 divider drag, 3 rubber band
  int toggleSelectMode = 0;
  int buttonPressed = 0;
  POINT downPoint{-1, -1};
  POINT lastMousePoint{-1, -1};
  POINT downPointContent{-1, -1};
  int resizeColumn = -1;
  int resizeDistance = 0;
  int lastHit = -1;
  int bandMoveX = 0;
  int bandMoveY = 0;
  int fileViewMode = 0;
  CString typeAheadText;
  int renameRow = -1;     // the cell of a pending delayed rename (timer 8890)
  int renameColumn = -1;
  CString renameKey;      // the key of that row: the rename opens on the row, wherever it went
  // The key of the row the rename edit was opened on (empty while none is open): the new
  // name goes to that row wherever it moved meanwhile, and nowhere once it is gone.
  CString editKey;
  COLORREF backgroundColor = 0xFFFFFF;
  COLORREF textColor = 0;
  COLORREF headerTopColor = 0xF2D4B2;
  COLORREF headerBottomColor = 0xFFFFFF;
  CString emptyText;
  HFONT listFont = nullptr;
  HFONT underlineFont = nullptr;
  HDC renderDC = nullptr;
  HBITMAP renderBitmap = nullptr;
  HGDIOBJ renderOldBitmap = nullptr;
  HDC cacheDC = nullptr;
  HBITMAP cacheBitmap = nullptr;
  HGDIOBJ cacheOldBitmap = nullptr;
  SIZE cacheSize{};

  // ---- appearance ----
  TUIImageInfo skinImages[kSkinSlots];
  std::map<int, TUIImageInfo> stateImages;
  std::map<int, Gdiplus::Image*> overlayIcons;
  ListColor selectionBorderColor{RGB(51, 153, 255), 255};
  ListColor selectionFillColor{RGB(51, 153, 255), 64};
  std::vector<CString> highlightWords;
  // The row background strip: six states cut from slot 1, one row height each.
  HDC rowSkinDC = nullptr;
  HBITMAP rowSkinBitmap = nullptr;
  HGDIOBJ rowSkinOldBitmap = nullptr;
  std::map<int, RECT> rowSkinRects;
  int cornerAnimation = 1;
  RECT cornerRect{};
  int cornerHot = 0;
  int cornerFrame = 0;
  int cornerAlpha = 255;
  std::map<CString, int> refreshCounts;  // lower-cased key -> repaints left
  CAutoCriticalSection refreshLock;
  HWND tooltipWnd = nullptr;
  CString tooltipText;
  int hoverTracking = 0;
  int tooltipMaxWidth = 400;

  // ---- sorting ----
  int sortColumn = 0;
  int sortDescending = 0;

  // ---- drawing requests ----
  std::atomic<LONG> drawEnabled{1};  // read by the window, drawing and callers' threads
  CAutoCriticalSection drawLock;  // needLayout, needSort, ensureVisibleRow
  int needLayout = 0;
  int needSort = 0;
  int ensureVisibleRow = -1;
  CListDrawLoop drawLoop;
  DWORD windowThreadId = 0;
  int renameNewRow = 0;
  int hotFocusFlag = 1;

 private:
  ULONG_PTR gdiplusToken = 0;
};

// Holds a list's item lock for a scope (it may be taken again on the same thread). The
// drawing thread sorts the rows, so a row's index holds only under the lock: a row is found
// and used under one hold, and nothing under it pumps messages or waits on another thread.
class CListItemsLock {
 public:
  explicit CListItemsLock(CSimpleListCtrl& list) : list_(list) { list_.LockItems(); }
  ~CListItemsLock() { list_.UnlockItems(); }
  CListItemsLock(const CListItemsLock&) = delete;
  CListItemsLock& operator=(const CListItemsLock&) = delete;

 private:
  CSimpleListCtrl& list_;
};

class CSkinManager;
// Dresses the list from the skin: each slot's image by its file name ("list_status_bg.png"
// and the others above, "btn_item_upload.png" for the placeholder tile) with its frames,
// and the band colours "list_track_border" and "list_track_inside". An image or colour
// the skin lacks is skipped. Answers how many images were set.
int LoadListSkinImages(CSimpleListCtrl& list, CSkinManager& skins);
// The row buttons and progress pictures of an icon size (16 and 48 share the 48-pixel ones;
// the progress edges 0, 4, 7 or 14 pixels): cancel, remove, progress and upload. A picture the
// skin lacks leaves the one set before; another size changes nothing. The number set.
int LoadListSizeImages(CSimpleListCtrl& list, CSkinManager& skins, int iconSize);
// The skin's image of that name cut into a strip of frames; false when the skin lacks it.
bool LoadSkinStrip(CSkinManager& skins, const wchar_t* name, int frames, TUIImageInfo* image);
