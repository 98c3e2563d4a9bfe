// The operation history window: its states, tabs, rows, clearing and links.
#include "groups_ui/dynamic_file.h"

#include <cstdlib>
#include <cwctype>
#include <map>
#include <mutex>

#include "lists/activity_row.h"
#include "lists/activity_text.h"
#include "net_group_internal.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/list_control.h"
#include "ui/skin_manager.h"
#include "ui/skin_xml_records.h"
#include "win/time.h"

namespace skydesk {

namespace {

constexpr const wchar_t* kProduct = L"Vexa云盘";
// Centres vertically only: without DT_CENTER the text starts at the left of its rectangle.
// DT_VCENTER takes effect in DrawText only together with DT_SINGLELINE, so the two belong
// together.
constexpr UINT kTextCentred = DT_SINGLELINE | DT_VCENTER;  // 36
constexpr UINT kAnchorAll = UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_RIGHT | UIANCHOR_BOTTOM;  // 15

// The single split between shares and files: every kind other than these two counts as a file
// operation. The tabs, the item data and the link handling all ask here, so a new share kind has
// to be added here to land under the share tab.
bool IsShareKind(int kind) { return kind == kTrendShareAdd || kind == kTrendShareDelete; }

std::wstring Wide(const CString& text) { return std::wstring(text.GetString()); }

}  // namespace

// Copies each CString into a std::wstring, so the record kept in m_records does not depend on the
// item, which is gone once OnTrendsList returns.
ActivityRecord ToActivityRecord(const TrendItem& item) {
  ActivityRecord record;
  record.kind = item.type;
  record.fileCount = item.count;
  record.shareLink = Wide(item.target);
  record.sharedPath = Wide(item.name);
  record.timeText = Wide(item.timeText);
  record.fourth = Wide(item.terminal);
  for (const TrendExtra& extra : item.extras) {
    ActivityEntry entry;
    entry.nid = Wide(extra.nid);
    entry.scid = Wide(extra.scid);
    entry.fhash = Wide(extra.hash);
    entry.dest = Wide(extra.destination);
    entry.fname = Wide(extra.fileName);
    entry.shorturl = Wide(extra.shortLink);
    entry.thumb = Wide(extra.thumbnail);
    entry.fsize = extra.size;
    // Zero and negative times both become 0; a plain cast would turn -1 into 18446744073709551615.
    entry.mtime = extra.modified > 0 ? static_cast<uint64_t>(extra.modified) : 0;
    record.entries.push_back(entry);
  }
  return record;
}

// Joins a path of the cloud space to the disk root, with forward slashes in the path part. With
// root "X:\", the text "\docs\a\" becomes "X:/docs/a", and an empty text becomes "X:".
std::wstring GetTrendLocalPath(const std::wstring& text, const std::wstring& diskRoot) {
  // A path that already has a drive, such as "C:\a", is returned untouched, backslashes included.
  // Two characters are not enough: "C:" goes on and is joined to the root.
  if (text.size() > 2 && text[1] == L':') return text;
  std::wstring path = text;
  for (auto& c : path)
    if (c == L'\\') c = L'/';
  // An empty text, or one made of slashes alone, gives npos; substr(npos) would throw, so that
  // case becomes an empty path.
  size_t begin = path.find_first_not_of(L'/');
  path = begin == std::wstring::npos ? std::wstring() : path.substr(begin);
  std::wstring root = diskRoot;
  while (!root.empty() && (root.back() == L'/' || root.back() == L'\\')) root.pop_back();
  // Root and path have both lost their separators at the joint, so exactly one slash stands there.
  // The loop after it removes the slash left at the end when the path is empty.
  std::wstring out = root + L"/" + path;
  while (!out.empty() && out.back() == L'/') out.pop_back();
  return out;
}

bool IsWebAddress(const std::wstring& text) {
  std::wstring head = text.substr(0, 8);
  for (auto& c : head) c = static_cast<wchar_t>(std::towlower(c));
  return head.rfind(L"http://", 0) == 0 || head.rfind(L"https://", 0) == 0;
}

// The host is called as late as OnDestroy, where the view handler is removed, so it has to outlive
// the window.
CDlgDynamicFile::CDlgDynamicFile(HWND parent, ITrendsViewHost& host) : CComSkinDialog(kTemplateId, parent), m_host(host) {}

CDlgDynamicFile::~CDlgDynamicFile() {
  // Destroyed in this destructor, not left to the base class, because OnDestroy needs m_thumbRelay
  // and m_host, which are gone by the time a base destructor runs. The handle may already be dead,
  // hence IsWindow.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

// Looked up on each call rather than stored; null when the control does not exist yet or is of
// another type, so callers test the result.
CUIList* CDlgDynamicFile::List() { return dynamic_cast<CUIList*>(GetControl(kList)); }

// Items of other types are skipped, and hidden ones too if asked, so a position in the result need
// not be the row's index in the list. OnThumbnail needs the list index and therefore does not use
// this.
std::vector<CUIListExpandElement*> CDlgDynamicFile::Rows(bool visibleOnly) {
  std::vector<CUIListExpandElement*> rows;
  CUIList* list = List();
  if (list == nullptr) return rows;
  for (int i = 0; i < list->GetCount(); ++i)
    if (auto* row = dynamic_cast<CUIListExpandElement*>(list->GetItemAt(i)); row != nullptr && (!visibleOnly || row->IsVisible()))
      rows.push_back(row);
  return rows;
}

// The engine's view fan-out reaches the history here, on the engine's worker thread: a stored
// thumbnail of a row's path is posted to the window with the row (a failed post frees it).
class CDlgDynamicFile::ThumbRelay final : public desk::NetDiskViewHandler {
 public:
  // Takes the lock that OnThumbnailReady holds while it posts: once SetWindow(nullptr) has
  // returned, no further thumbnail can be posted to the old window.
  void SetWindow(HWND window) {
    std::lock_guard<std::mutex> hold(lock_);
    window_ = window;
  }
  // Replaces the whole map, so a path that belonged only to the former list finds no row and is
  // dropped.
  void SetRows(std::map<std::wstring, int> rows) {
    std::lock_guard<std::mutex> hold(lock_);
    rows_ = std::move(rows);
  }
  // The lock covers both the lookup and the post, so neither the window nor the rows can change in
  // between. Posting does not wait for the window's thread, which may itself be waiting for this
  // lock.
  void OnThumbnailReady(const std::wstring& path, const std::wstring&) override {
    std::lock_guard<std::mutex> hold(lock_);
    const auto row = rows_.find(path);
    if (window_ != nullptr && row != rows_.end())
      PostTextInLParam<CDlgDynamicFile, WM_TRENDS_THUMBNAIL>(window_, static_cast<WPARAM>(row->second), path);
  }

 private:
  std::mutex lock_;
  HWND window_ = nullptr;
  std::map<std::wstring, int> rows_;  // thumbnail path -> row
};

BOOL CDlgDynamicFile::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The drop shadow reaches 5 pixels past every edge (906 x 572 around the window).
  SetShadowMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
  CreateShadow();
  StandardStart(896, 562, true);
  m_thumbRelay = std::make_unique<ThumbRelay>();
  m_thumbRelay->SetWindow(m_hWnd);
  // Registered only after the relay has its window: calls may come from the worker thread from
  // here on, and one that found no window would be lost.
  m_host.AddViewHandler(m_thumbRelay.get());
  m_tab = kTabAll;
  Refresh(true);
  return TRUE;
}

void CDlgDynamicFile::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  AddGroup(kToolbar, c.left + 6, c.top + 42, c.right - 6, c.top + 76);
  // The left edges are 100 apart and each tab is 88 wide, which leaves 12 pixels between
  // neighbours: the first ends at 114, the second starts at 126.
  const struct {
    int id, left;
    const wchar_t* text;
  } tabs[] = {{kTabAll, 26, L"所有操作"}, {kTabFiles, 126, L"文件操作"}, {kTabShares, 226, L"分享操作"}};
  for (const auto& t : tabs) {
    CUIButton* tab = AddButton(t.id, c.left + t.left, c.top + 44, c.left + t.left + 88, c.top + 78, t.text);
    // The first tab gets no icon in InitFrameSkin and keeps its default text place; the other two
    // give pixels 5 to 25 to the icon and start their text at 25.
    if (tab != nullptr && t.id != kTabAll) {
      tab->SetTextRect(25, 0, 88, 34);
      tab->SetIconRect(5, 0, 25, 34);
      tab->SetTextStyle(kTextCentred);
    }
  }
  if (CUIButton* refresh = AddButton(kRefresh, c.right - 85, c.top + 47, c.right - 15, c.top + 73, L"刷新"))
    refresh->SetTextRect(20, 0, 64, 26);
  if (CUIButton* clear = AddButton(kClear, c.right - 215, c.top + 47, c.right - 105, c.top + 73, L"清空操作历史"))
    clear->SetTextRect(20, 0, 110, 26);
  if (CUIList* list = AddList(kList, c.left + 6, c.top + 75, c.right - 6, c.bottom - 10)) {
    // With the header hidden, the column titles below are never seen by the user.
    list->SetShowHeader(false);
    list->SetItemHeight(50);
    const int width = (c.right - 6) - (c.left + 6);
    list->AddColumn(L"Type", 62, UILISTCOL_NORMAL, kTextCentred);
    list->AddColumn(L"Thumb", 46, UILISTCOL_NORMAL, kTextCentred);
    // The other columns take 62 + 46 + 202 = 310, so 20 pixels of the list stay free: a list 884
    // wide gets a detail column of 554. OnSize sets the widths anew from the client's width.
    list->AddColumn(L"Detail", width - 330, UILISTCOL_NORMAL, kTextCentred);
    list->AddColumn(L"Time", 202, UILISTCOL_NORMAL, kTextCentred);
  }
  // Fills the same rectangle as the list; SetViewState shows one of the two at most.
  AddLabel(kEmpty, c.left + 6, c.top + 75, c.right - 6, c.bottom - 10);
  // The explanation strip: no width at the client's right edge, as tall as the work area.
  RECT client{0, 0, 0, 0}, work{0, 0, 0, 0};
  if (m_hWnd != nullptr) GetClientRect(m_hWnd, &client);
  // If the work area can't be read, the client's height stands in for it.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) work = client;
  AddGroup(kExplain, client.right, client.top + 75, client.right, client.top + 75 + (work.bottom - work.top));
  // This and the next three controls get only their size here; the Place calls at the end move
  // them to the centre. Without a window they stay at the origin.
  AddLabel(kWaitIcon, 0, 0, 40, 40);
  if (CUILabel* text = AddLabel(kWaitText, 0, 0, 150, 40)) text->SetTextStyle(DT_CENTER | DT_VCENTER);
  if (CUILabel* text = AddLabel(kFailText, 0, 0, 250, 23)) text->SetTextStyle(kTextCentred);
  if (CUIButton* retry = AddButton(kRetry, 0, 0, 80, 23)) {
    retry->SetTextStyle(kTextCentred);
    retry->SetShowHand(true, false);
  }
  // Everything starts hidden, since controls of different states overlap; SetViewState then shows
  // the set that belongs to its state.
  for (int id : {kToolbar, kTabAll, kTabFiles, kTabShares, kRefresh, kClear, kList, kEmpty, kExplain, kWaitIcon, kWaitText,
                 kFailText, kRetry})
    SetControlVisible(id, false);
  // A larger window: the tabs stay at the left, the buttons and the strip go with the right
  // edge, the list and its empty picture grow.
  const struct {
    int id;
    UINT anchors;
  } stretch[] = {{kTabAll, UIANCHOR_LEFT},   {kTabFiles, UIANCHOR_LEFT}, {kTabShares, UIANCHOR_LEFT},
                 {kRefresh, UIANCHOR_RIGHT}, {kClear, UIANCHOR_RIGHT},   {kExplain, UIANCHOR_RIGHT},
                 {kList, kAnchorAll},        {kEmpty, kAnchorAll}};
  for (const auto& s : stretch)
    if (CUIControl* control = GetControl(s.id)) SetControlStretch(control, s.anchors);
  // The waiting, failure and retry controls about the client's centre.
  RECT rc{0, 0, 0, 0};
  if (m_hWnd == nullptr || !GetClientRect(m_hWnd, &rc)) return;
  // In a client of 896 x 562 the centre is 448, 281: the failure text spans 263 to 513 and the
  // retry button 523 to 603, a gap of 10.
  const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
  Place(kFailText, RECT{cx - 125 - 60, cy - 11, cx - 125 - 60 + 250, cy + 12});
  Place(kRetry, RECT{cx - 125 - 60 + 260, cy - 11, cx - 125 - 60 + 340, cy + 12});
  Place(kWaitIcon, RECT{cx - 20 - 130, cy - 20, cx - 20 - 130 + 40, cy + 20});
  Place(kWaitText, RECT{cx - 75, cy - 20, cx + 75, cy + 20});
}

// A missing control is passed over, so callers need no test of their own.
void CDlgDynamicFile::Place(int id, const RECT& at) {
  if (CUIControl* control = GetControl(id)) control->SetPos(at);
}

// One image variable serves all the loads. Each use depends on its own LoadImage succeeding in the
// same condition; otherwise a control could be given the picture loaded for the one before it.
void CDlgDynamicFile::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo image;
  for (int id : {kTabAll, kTabFiles, kTabShares})
    if (auto* tab = dynamic_cast<CUIButton*>(GetControl(id)); tab != nullptr && LoadImage(L"dynamic_file\\btn_tab.png", image, 4))
      tab->SetImage(image);
  if (auto* tab = dynamic_cast<CUIButton*>(GetControl(kTabFiles)); tab != nullptr && LoadImage(L"dynamic_file\\icon_btn_upload.png", image))
    tab->SetIcon(image, 4);
  if (auto* tab = dynamic_cast<CUIButton*>(GetControl(kTabShares)); tab != nullptr && LoadImage(L"dynamic_file\\icon_btn_share.png", image))
    tab->SetIcon(image, 4);
  const struct {
    int id;
    const wchar_t* image;
  } buttons[] = {{kRefresh, L"dynamic_file\\list_btn_refresh.png"}, {kClear, L"dynamic_file\\list_btn_clear.png"}};
  for (const auto& b : buttons) {
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(b.id)); button != nullptr && LoadImage(b.image, image, 4))
      button->SetImage(image);
    SetButtonTextStyles(b.id, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_f", L"setting_btn_cancel_d");
  }
  if (auto* list = List(); list != nullptr && LoadImage(L"list_scroll_v.png", image)) list->SetScrollBarImage(&image);
  if (auto* list = List(); list != nullptr && LoadImage(L"dynamic_list_status_bg.png", image, 8)) list->SetItemStatusImage(image);
  if (auto* empty = dynamic_cast<CUILabel*>(GetControl(kEmpty)); empty != nullptr && LoadImage(L"dynamic_file_without_data.png", image))
    empty->SetImage(image.pImage);
  if (auto* bar = dynamic_cast<CUIGroup*>(GetControl(kToolbar)); bar != nullptr && LoadImage(L"dynamic_file\\bg_tool_bar.png", image))
    bar->SetImage(image, 11);
  if (auto* explain = dynamic_cast<CUIGroup*>(GetControl(kExplain)); explain != nullptr &&
                                                                      LoadImage(L"dynamic_file_right_explain.png", image))
    explain->SetImage(image, 11);
  SetLabelFont(kWaitText, L"group_list_empty_msg");
  SetLabelFont(kFailText, L"group_list_empty_msg");
  if (auto* wait = dynamic_cast<CUILabel*>(GetControl(kWaitIcon)); wait != nullptr && LoadImage(L"waiting.png", image)) {
    wait->SetImage(image.pImage);
    // The animation started in SetViewState steps through these 10 frames.
    wait->SetFrameCount(10);
  }
  SetButtonTextStyles(kRetry, L"group_list_btn_link_n", L"group_list_btn_link_f", L"group_list_btn_link_p",
                      L"group_list_btn_link_d");
  TUIFontInfo link;
  // Kept for FillList, which hands it to every new row; rows made before this point would not have
  // the skin's colour.
  if (Skin() != nullptr && Skin()->GetFont(L"hyperlink", link)) m_linkColour = CSkinManager::ColorToHex(link).GetData();
}

void CDlgDynamicFile::InitControlTexts() {
  SetControlText(kFrameTitle, L"操作历史");
  SetControlText(kWaitText, L"正在刷新操作历史，请稍候...");
  SetControlText(kFailText, L"啊哦，刷新操作历史失败！");
  SetControlText(kRetry, L"重新刷新");
}

// A new size: the columns follow the list's width; the waiting animation and text about the
// new centre.
void CDlgDynamicFile::OnSize() {
  RECT rc{0, 0, 0, 0};
  if (m_hWnd == nullptr || !GetClientRect(m_hWnd, &rc)) return;
  const int width = rc.right - rc.left;
  // The strip is created after the list's columns, so its presence means the columns are there to
  // be set. The width limit keeps the detail column above 42 pixels and leaves the widths alone
  // while the window is minimised, when the client has no width.
  if (CUIList* list = List(); list != nullptr && GetControl(kExplain) != nullptr && width > 352) {
    list->SetColumnWidth(0, 62);
    list->SetColumnWidth(1, 46);
    list->SetColumnWidth(2, width - 310);
    list->SetColumnWidth(3, 202);
    list->Invalidate();
  }
  const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
  Place(kWaitText, RECT{cx - 75, cy - 20, cx + 75, cy + 20});
  // At a client width of 896 the icon spans 328 to 368 and the text starts at 373, 5 pixels
  // further on.
  Place(kWaitIcon, RECT{cx - 20 - 100, cy - 20, cx - 20 - 100 + 40, cy + 20});
}

// Shows the controls of one state and hides the rest. The toolbar appears with entries and with an
// empty history, but clearing is enabled only when there are entries. It does not fill or empty
// the list; callers do that first.
void CDlgDynamicFile::SetViewState(int state) {
  m_state = state;
  const bool entries = state == kEntries, empty = state == kNoEntries, loading = state == kLoading;
  const bool toolbar = entries || empty;
  for (int id : {kToolbar, kTabAll, kTabFiles, kTabShares, kRefresh, kClear, kExplain}) SetControlVisible(id, toolbar);
  SetControlVisible(kList, entries);
  SetControlVisible(kEmpty, empty);
  SetControlEnabled(kClear, entries);
  SetControlVisible(kWaitIcon, loading);
  SetControlVisible(kWaitText, loading);
  SetControlVisible(kFailText, state == kFailed);
  SetControlVisible(kRetry, state == kFailed);
  if (auto* wait = dynamic_cast<CUILabel*>(GetControl(kWaitIcon))) {
    // Both tests of IsAnimating matter when a state is set twice in a row, as by a second refresh
    // during loading: the running animation is not started over.
    if (loading && !wait->IsAnimating()) wait->StartAnimation(100);
    else if (!loading && wait->IsAnimating()) wait->StopAnimation();
  }
  // Freshly filled rows have not been filtered yet, so the current tab is applied again here.
  // After a refresh from the share tab, only shares are shown.
  if (toolbar) SelectTab(m_tab);
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Asks for the history, unless the last refresh was at most kRefreshGapMs ago. With reset it also
// goes back to the first tab; without it the chosen tab survives the reload.
void CDlgDynamicFile::Refresh(bool reset) {
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // gives 0x200, or 512 ms. Zero stands for no refresh so far.
  if (m_lastRefresh != 0 && now - m_lastRefresh <= kRefreshGapMs) {
    SetViewState(kEntries);
    return;
  }
  if (reset) {
    m_tab = kTabAll;
    SetControlEnabled(kRefresh, true);
    SetControlEnabled(kClear, true);
  }
  // A tick count of exactly 0 is stored as 1, because 0 would read as never refreshed.
  m_lastRefresh = now != 0 ? now : 1;
  SetViewState(kLoading);
  // The answer comes back as WM_TRENDS_LIST_DONE, and OnTrendsList reads it from this same command
  // object.
  m_listCommand.RequestTrendsList(m_hWnd, WM_TRENDS_LIST_DONE);
}

// Filters by hiding rows; nothing is requested or removed.
void CDlgDynamicFile::SelectTab(int id) {
  CUIList* list = List();
  if (list == nullptr) return;
  m_tab = id;
  for (int tab : {kTabAll, kTabFiles, kTabShares})
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(tab))) button->SetChecked(tab == id);
  SetControlEnabled(kRefresh, true);
  // Hidden rows have to be included, or those hidden by the previous tab could never come back.
  for (auto* row : Rows(false)) {
    const bool share = IsShareKind(row->GetActivityKind());
    row->SetVisibleWithChildren(id == kTabAll || (id == kTabFiles && !share) || (id == kTabShares && share));
  }
  list->SetNeedRefresh();
  list->Arrange();
}

// Ends each request in one of three states: failed, empty or filled. On failure the old rows stay
// in the list, merely hidden.
void CDlgDynamicFile::OnTrendsList() {
  std::vector<TrendRecord> trends;
  TrendExtrasByTid extras;
  if (!m_listCommand.ParseTrendsList(trends, extras)) {
    SetViewState(kFailed);
    return;
  }
  const std::vector<TrendItem> items = BuildTrendItems(trends, extras);
  if (items.empty()) {
    if (CUIList* list = List()) list->RemoveAll();
    SetViewState(kNoEntries);
    return;
  }
  // Filled before the state is set, because SetViewState runs the tab filter over the rows.
  FillList(items);
  SetViewState(kEntries);
}

// Keeps row i of the list and m_records[i] about the same entry: both are emptied together and
// grow by one per item. OnThumbnail relies on this, so an item must not be skipped in only one of
// them.
void CDlgDynamicFile::FillList(const std::vector<TrendItem>& items) {
  CUIList* list = List();
  if (list == nullptr) return;
  list->SetRedraw(false, false);
  list->RemoveAll();
  m_records.clear();
  std::map<std::wstring, int> thumbRows;
  std::vector<std::wstring> thumbPaths;
  for (const TrendItem& item : items) {
    auto* row = new CUIListExpandElement();
    // Added first, so that GetCount() - 1 is this row's index in the calls below.
    list->Add(row);
    row->SetItemHeight(50);
    row->SetLinkColor(m_linkColour);
    m_records.push_back(ToActivityRecord(item));
    row->SetActivity(m_records.back());
    list->SetItemData(list->GetCount() - 1, IsShareKind(item.type) ? kRowShare : kRowFile);
    // Entries that name a file of the cloud space (the others show their kind's icon only).
    const std::wstring& path = row->GetThumbnailPath();
    // emplace succeeds only for a path not seen before, so a file named by several entries is
    // requested once and the map holds the first of its rows.
    if (!GetActivityIconPath(m_records.back()).empty() && !path.empty() &&
        thumbRows.emplace(path, list->GetCount() - 1).second)
      thumbPaths.push_back(path);
  }
  list->SetRedraw(true, true);
  // Every row's thumbnail asked for at once; the rows take them as the engine stores them.
  if (m_thumbRelay) m_thumbRelay->SetRows(std::move(thumbRows));
  if (!thumbPaths.empty()) m_host.RequestThumbnails(thumbPaths);
}

void CDlgDynamicFile::OnThumbnail(int index, const std::wstring& path) {
  CUIList* list = List();
  // The index was taken when the thumbnail was posted, and the list may have been emptied since.
  // Both sizes are checked because emptying the list outside FillList leaves m_records as it was.
  if (list == nullptr || index < 0 || index >= list->GetCount() || static_cast<size_t>(index) >= m_records.size()) return;
  auto* row = dynamic_cast<CUIListExpandElement*>(list->GetItemAt(index));
  // A list filled again since: the row may show another entry now.
  if (row == nullptr || row->GetThumbnailPath() != path) return;
  row->SetActivity(m_records[static_cast<size_t>(index)]);  // its picture read again from the cache
  row->Invalidate();
}

// Nothing is removed from the list yet; that waits for WM_TRENDS_CLEAR_DONE.
void CDlgDynamicFile::ConfirmClearHistory() {
  if (m_host.ShowMessage(m_hWnd, L"确定要清空所有操作历史吗？", kProduct, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
    m_clearCommand.RequestRemoveTrends(m_hWnd, WM_TRENDS_CLEAR_DONE);
}

void CDlgDynamicFile::OnClearHistory() {
  // When the clearing did not succeed, the rows and the state stay as they are.
  if (!m_clearCommand.ParseRemoveTrends()) return;
  if (CUIList* list = List()) list->RemoveAll();
  SetViewState(kNoEntries);
}

void CDlgDynamicFile::OnEntryLink(CUIListExpandElement& row) {
  const std::wstring text = row.GetLinkTarget();
  if (text.empty()) return;
  // A share's address goes to the browser; anything else names a file of the cloud space.
  if (IsShareKind(row.GetActivityKind()) && IsWebAddress(text)) {
    m_host.OpenBrowser(text);
    return;
  }
  m_host.OpenCloudFolder(GetTrendLocalPath(text, m_host.DiskRoot()), m_hWnd);
}

// The close is posted, not sent, so it runs after the current message has been handled.
void CDlgDynamicFile::OnNavigateResult(bool found) {
  if (found) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  else m_host.ShowMessage(m_hWnd, L"无法找到该文件，可能已经被删除或者移动到其它位置。", kProduct, MB_ICONEXCLAMATION);
}

void CDlgDynamicFile::Notify(TNotifyUI& msg) {
  CUIControl* sender = msg.pSender;
  if (sender == nullptr) return;
  switch (msg.Type) {
    case NotifyClick:
      switch (static_cast<int>(sender->GetID())) {
        case kTabAll:
        case kTabFiles:
        case kTabShares: SelectTab(static_cast<int>(sender->GetID())); break;
        case kRefresh: Refresh(false); break;
        case kClear:
          // Recorded before the question is asked, so a cancelled clearing counts as well.
          m_host.RecordStatEvent(kClearEvent);
          ConfirmClearHistory();
          break;
        case kRetry:  // asks again at once, however soon after the last refresh
          // m_lastRefresh is not touched, so the refresh gap still counts from the last call of
          // Refresh that sent a request.
          SetViewState(kLoading);
          m_listCommand.RequestTrendsList(m_hWnd, WM_TRENDS_LIST_DONE);
          break;
        case kFrameClose: PostMessageW(m_hWnd, WM_CLOSE, 0, 0); break;
        default: break;
      }
      break;
    case NotifyLink:
      if (auto* row = dynamic_cast<CUIListExpandElement*>(sender)) OnEntryLink(*row);
      break;
    case NotifyItemExpanded:
      if (auto* row = dynamic_cast<CUIListExpandElement*>(sender)) {
        // The file labels are built only when the entry is opened, and before Arrange, so that the
        // layout has room for them. EnsureVisible comes last because it needs the row's final
        // place and height.
        row->BuildEntryLabels();
        if (CUIList* list = List()) {
          list->SetNeedRefresh();
          list->Arrange();
          // The opened entry is brought into view with its file labels.
          for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItemAt(i) == row) list->EnsureVisible(i);
        }
      }
      break;
    case NotifyExpandLink:
      if (auto* label = dynamic_cast<CUIExpandLabel*>(sender))
        m_host.OpenCloudFolder(GetTrendLocalPath(label->GetFullPath().GetData(), m_host.DiskRoot()), m_hWnd);
      break;
    default:
      break;
  }
}

bool CDlgDynamicFile::PreTranslateMessage(const MSG* msg) {
  // F5 as the refresh button, while it is enabled (also while a refresh is on its way: a press
  // within the refresh gap only shows the list again).
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_F5 && msg->hwnd == m_hWnd) {
    CUIControl* refresh = GetControl(kRefresh);
    if (refresh != nullptr && refresh->IsEnabled()) Refresh(false);
  }
  return CComSkinDialog::PreTranslateMessage(msg);
}

LRESULT CDlgDynamicFile::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TRENDS_LIST_DONE:
      OnTrendsList();
      return 0;
    case WM_TRENDS_CLEAR_DONE:
      OnClearHistory();
      return 0;
    case WM_NAVIGATE_RESULT:
      OnNavigateResult(wParam != 0);
      return 0;
    case WM_TRENDS_THUMBNAIL: {
      const auto path = PostedText<CDlgDynamicFile, WM_TRENDS_THUMBNAIL>::Take(lParam);
      if (path != nullptr && !path->text.empty()) OnThumbnail(static_cast<int>(wParam), path->text);
      return 0;
    }
    default:
      break;
  }
  // The base class still gets WM_SIZE afterwards, unlike the window's own messages above, which
  // end here with 0.
  if (msg == WM_SIZE) OnSize();
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgDynamicFile::OnClose() {
  if (GetResult() != IDOK) {
    EndDialog(IDOK);  // comes back here ended, and closes
    return;
  }
  CComSkinDialog::OnClose();
}

void CDlgDynamicFile::OnDestroy() {
  if (auto* wait = dynamic_cast<CUILabel*>(GetControl(kWaitIcon)); wait != nullptr && wait->IsAnimating()) wait->StopAnimation();
  if (m_thumbRelay) {
    // The order matters: first the relay loses its window, so nothing more can be posted; then it
    // is unregistered; then the queue is emptied, which can no longer fill again. All this
    // precedes the base class's part, while m_hWnd can still be used.
    m_thumbRelay->SetWindow(nullptr);
    m_host.RemoveViewHandler(m_thumbRelay.get());
  }
  // Thumbnails still queued for the window are freed with it.
  TakeQueuedTexts<CDlgDynamicFile, WM_TRENDS_THUMBNAIL>(m_hWnd, false);
  CComSkinDialog::OnDestroy();
}

}  // namespace skydesk
