/*
 * Drives the window that finds and deletes duplicate files in the cloud drive, along with its
 * empty-folder and deletion dialogs. The engine's search result arrives as a packed array in a
 * posted notice; a worker thread turns it into rows, and the window thread then takes those rows
 * into rows_ and mirrors them in the list control. Checks, totals and deletions work on rows_, and
 * the list is redrawn from it. resultLock_ guards what the worker and the window hand to each
 * other. There is one worker at a time, which has to be joined before another job can start.
 */
#include "extras/check_duplicate_dlg.h"
#include "format_text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "win/time.h"

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "extras/duplicate_list_item.h"
#include "foundation/file_util.h"
#include "foundation/path_util.h"
#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "front/file_item.h"
#include "shell/file_info_manager.h"
#include "win/frame.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/list_control.h"
#include "ui/list_header.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"

namespace extras {

namespace {

const wchar_t kCaption[] = L"Vexa云盘 - 文件去重";
const wchar_t kShortCaption[] = L"文件去重";
const wchar_t kBusyText[] = L"正在上传或下载文件，请等待传输完成后再试。";
const wchar_t kStartTitle[] = L"快速整理重复文件，有效节省云盘空间。";
const wchar_t kCloudName[] = L"网盘";
// Style values for host_->MessageBox. 49 is the exclamation icon's 48 plus 1, the same OK/Cancel
// bit that 33 carries, so DeleteCheckedFiles can compare the answer with IDOK.
constexpr UINT kIconExclamation = 48;
constexpr UINT kOkCancelQuestion = 33;
constexpr UINT kOkCancelWarning = 49;
// WM_USER (0x0400) plus 512, which is 1536. The waiting window's worker posts it to its own window
// once the delete lists are ready.
constexpr UINT WM_WAITING_DELETE = 0x0400 + 512;


std::wstring SizeText(uint64_t size) { return FormatFileSize(static_cast<int64_t>(size)).GetString(); }

// A folder joined with a path below it (cloud paths start with a separator).
std::wstring Below(const std::wstring& folder, const std::wstring& path) {
  // Leading separators go before the join, so "/docs/a.txt" is joined as "docs/a.txt". A path of
  // nothing but separators joins as an empty text.
  const size_t first = path.find_first_not_of(L"\\/");
  return JoinPath(folder.c_str(), first == std::wstring::npos ? L"" : path.c_str() + first).GetString();
}

std::wstring InCloud(const std::wstring& path) { return Below(kCloudName, path); }

// The binding's result or limit notice handed under that number; null for any other number.
std::unique_ptr<desk::DuplicateResultCopy> TakeResult(WPARAM number) {
  return PostedRecords<desk::DuplicateResultCopy>::Take(static_cast<std::uintptr_t>(number));
}

// The cloud FILETIME as local Unix seconds.
int64_t LocalSeconds(uint64_t fileTime) {
  // The 64-bit time is split into its low and high 32 bits. The seconds returned count the local
  // clock, not UTC: in a zone eight hours ahead, 04:00 UTC gives seconds that read as 12:00.
  // Whoever formats them must not convert the zone again. If the conversion fails, the UTC time is
  // used as it is.
  FILETIME utc{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  return FileTimeToUnixSeconds(local);
}

// Same zone conversion and same UTC fallback as LocalSeconds, but formatted straight from the
// FILETIME.
std::wstring TimeText(uint64_t fileTime) {
  FILETIME utc{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  return FormatFileTime(local);
}

// A 16 px icon as a one-frame image of a row's cell; empty without one.
TUIImageInfo IconInfo(Gdiplus::Image* icon) {
  TUIImageInfo info;
  if (icon == nullptr) return info;
  info.pImage = icon;
  info.rcSource = RECT{0, 0, static_cast<LONG>(icon->GetWidth()), static_cast<LONG>(icon->GetHeight())};
  return info;
}

TUIImageInfo FileIcon(const std::wstring& name) {
  FileInfoManager* icons = GetFileInfoManager();
  return IconInfo(icons != nullptr ? icons->GetIconImageForPath(name, 16, false, false) : nullptr);
}

TUIImageInfo FolderIcon() {
  FileInfoManager* icons = GetFileInfoManager();
  if (icons == nullptr) return {};
  Gdiplus::Image* icon = icons->GetIconImage(icons->GetFolderIconIndexForView(), 16);
  // Without the views' own folder picture: the system's folder icon.
  if (icon == nullptr) icon = icons->GetIconImage(icons->GetFolderIconIndex(), 16);
  return IconInfo(icon);
}

// The class name is what justifies the static_cast, so no other control type may report
// "DuplicateElementUI". Null and foreign controls give null, and callers use that as their test
// for a row.
CUIDuplicateListItem* AsRow(CUIControl* control) {
  return control != nullptr && control->GetClass() == CStdString(L"DuplicateElementUI")
             ? static_cast<CUIDuplicateListItem*>(control)
             : nullptr;
}

TUIFontInfo Font(const wchar_t* name) {
  TUIFontInfo style;
  GetSkinManager()->GetFont(name, style);
  return style;
}

// The list's columns; in the header's fill mode the `flexible` column takes the width the
// others leave.
void PrepareList(CUIList* list, const std::vector<std::pair<const wchar_t*, int>>& columns, int flexible) {
  // A header that already has columns is left alone, so a repeated call does not add a second set.
  if (list == nullptr || (list->GetHeader() != nullptr && list->GetHeader()->GetCount() > 0)) return;
  const TUIFontInfo normal = Font(L"text");
  list->SetItemTextStyles(normal, normal, normal, Font(L"gray"));
  list->SetShowHeader(true);
  for (size_t i = 0; i < columns.size(); ++i) {
    // Columns from index 3 on are right-aligned. In the duplicate list those are time and size;
    // the empty-folder list has three columns, so its time column stays left-aligned.
    CUIListHeaderItem* column =
        list->AddColumn(columns[i].first, columns[i].second, UILISTCOL_NORMAL,
                        DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | (i >= 3 ? DT_RIGHT : DT_LEFT));
    if (column != nullptr) column->SetAutofix(static_cast<int>(i) == flexible);
  }
}

// The user's stored widths of columns 1 to 4 (column 0, the check box, is fixed at 30), the
// widths without settings and the smallest widths.
struct ColumnSetting {
  // Member pointers let RestoreColumnWidths and SaveGeometry treat the four columns in one loop.
  int (CUIConfig::*get)();
  void (CUIConfig::*set)(int);
  int width;
  int minimum;
};
// Entry i belongs to list column i + 1, because the check box column has no setting. The order
// here has to match the columns made in OnInitDialog.
constexpr ColumnSetting kColumnSettings[4] = {
    {&CUIConfig::GetDuplicateListFileNameWidth, &CUIConfig::SetDuplicateListFileNameWidth, 185, 120},
    {&CUIConfig::GetDuplicateListFilePathWidth, &CUIConfig::SetDuplicateListFilePathWidth, 360, 120},
    {&CUIConfig::GetDuplicateListFileTimeWidth, &CUIConfig::SetDuplicateListFileTimeWidth, 140, 90},
    {&CUIConfig::GetDuplicateListFileSizeWidth, &CUIConfig::SetDuplicateListFileSizeWidth, 75, 50}};
constexpr int kCheckColumnWidth = 30;
constexpr int kFlexibleColumn = 2;  // the folder

// Null when the list, its header or the column does not exist; callers skip such a column.
CUIListHeaderItem* HeaderColumn(CUIList* list, int column) {
  if (list == nullptr || list->GetHeader() == nullptr) return nullptr;
  CUIControl* c = list->GetHeader()->GetItemAt(column);
  return c != nullptr ? static_cast<CUIListHeaderItem*>(c->GetInterface(L"ListHeaderItem")) : nullptr;
}

void PlayAnimation(CUIXmlSkinHost& host, bool play) {
  auto* animation = dynamic_cast<CUIAnimation*>(host.FindControl(L"AnimationLoading"));
  if (animation == nullptr) return;
  if (play) {
    animation->SetFrame(0);
    // The control's own period is used when it is positive, otherwise 80.
    animation->Play(animation->GetTimerPeriod() > 0 ? animation->GetTimerPeriod() : 80);
  } else {
    animation->Stop();
  }
}

}  // namespace

// ---- the rows of a result ----

uint32_t PackedEntryCount(const skyapi::PathInfoEntry* block, uint32_t count) {
  if (block == nullptr) return 0;
  // The path texts lie behind the entries, the first entry's text first: an entry that
  // would lie at or past a text is not one.
  const auto start = reinterpret_cast<uintptr_t>(block);
  // The bound shrinks while the loop runs, so entries behind the first path text are not read.
  // With count 10 and the first text lying three entry sizes behind the start, entry 0 lowers the
  // bound to min(10, 3) = 3 and the loop ends after entry 2.
  uint32_t entries = count;
  for (uint32_t i = 0; i < entries; ++i) {
    // A null path, or one that lies before the block, fails the test below and leaves the bound as
    // it is. The minimum is taken in 64 bits before narrowing, so a large distance cannot wrap to
    // a small count.
    const auto text = reinterpret_cast<uintptr_t>(block[i].path);
    if (text > start) entries = static_cast<uint32_t>(std::min<uint64_t>(entries, (text - start) / sizeof(skyapi::PathInfoEntry)));
  }
  return entries;
}

// Runs on the worker thread. Both out pointers are written unconditionally and must not be null. A
// stop request is looked at before each entry; the rows and totals are then partial, and FillJob
// drops them.
CDuplicateRows RowsFromResult(const skyapi::PathInfoEntry* block, uint32_t count, uint64_t* totalSize, int* groups,
                              const std::atomic<bool>& stop, const std::function<void(uint32_t pos)>& onEntry) {
  CDuplicateRows rows;
  *totalSize = 0;
  *groups = 0;
  if (block == nullptr) return rows;
  std::wstring previous;
  bool first = true;
  const uint32_t entries = PackedEntryCount(block, count);
  for (uint32_t i = 0; i < entries && !stop.load(); ++i) {
    // Reported before the entry is judged, so progress follows the position in the array even
    // where entries are skipped.
    if (onEntry) onEntry(i);
    // The entry's head is the head of a file record: time, size and hash are read from it.
    skyapi::FileItemRecord record;
    // Zeroed first, so fields the head does not cover read as zero. The head must not be larger
    // than the record it is copied into.
    skyapi::Zero(record);
    std::memcpy(static_cast<void*>(&record), block[i].head, sizeof block[i].head);
    // The hash field may be filled to its last character without a terminator, so its length is
    // bounded by the array size.
    const std::wstring hash(record.hash, wcsnlen(record.hash, std::size(record.hash)));
    // An entry without a path or a hash cannot be grouped or deleted. It is left out of the rows,
    // the group count and the total size.
    if (block[i].path == nullptr || block[i].path[0] == 0 || hash.empty()) continue;
    DuplicateRow row;
    // The engine separates the folders with backslashes; the client's paths use "/".
    row.path = block[i].path;
    std::replace(row.path.begin(), row.path.end(), L'\\', L'/');
    row.key = hash;
    row.name = GetFileNameWithExt(row.path.c_str()).GetString();
    row.folder = InCloud(GetParentPath(row.path.c_str()).GetString());
    row.time = LocalSeconds(record.modified);
    // A negative size counts as 0 in the totals. The stamp below keeps the raw value, because it
    // serves to compare the file later and not to add sizes up.
    row.size = record.size < 0 ? 0 : static_cast<uint64_t>(record.size);
    row.stamp = CopyStamp{record.size, record.modified, record.version};
    // Groups are counted as runs of equal hashes, which relies on copies of one content standing
    // next to each other: keys A, A, B give 2 groups, while A, B, A would give 3.
    if (first || row.key != previous) ++*groups;
    first = false;
    previous = row.key;
    *totalSize += row.size;
    rows.Add(std::move(row));
  }
  return rows;
}

// ---- the window ----

CCheckDuplicateFileDlg::CCheckDuplicateFileDlg(IDuplicateEngine* engine, IDuplicateHost* host, CUIConfig* config)
    : engine_(engine), host_(host), config_(config) {
  // CDlgEmptyFolderModal registers the same class in its constructor, so Register has to bear
  // repeated calls in one process.
  CUIDuplicateList::Register();
  SetSkinFile(L"duplicate_check\\skin.xml");
}

CCheckDuplicateFileDlg::~CCheckDuplicateFileDlg() {
  // The worker is joined first because FillJob may still be taking pending_. An array found here
  // afterwards was not taken by a job and goes back to the engine, which therefore has to outlive
  // this object.
  StopWorker();
  std::lock_guard<std::mutex> hold(resultLock_);
  if (pending_ != nullptr) engine_->FreePathInfoList(pending_);
  pending_ = nullptr;
}

HWND CCheckDuplicateFileDlg::Create(HWND parent) { return CreateDialogWindow(parent, WS_POPUP); }

bool CCheckDuplicateFileDlg::OnInitDialog() {
  // The base class comes first: the code below needs the window handle and looks up controls by
  // name.
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  // skydesk's icon 128 (the layer keeps one shared icon, the window does not own it).
  HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(128));
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  ::SetWindowTextW(m_hWnd, kShortCaption);
  // A rectangle with both left and top at 0 counts as not stored, and the window then opens
  // centred at 870 by 650. Without settings the same default applies.
  const RECT stored = config_ != nullptr ? config_->GetDuplicateDialogRect() : RECT{0, 0, 0, 0};
  if (stored.left != 0 || stored.top != 0)
    ::SetWindowPos(m_hWnd, nullptr, stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  else {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 870, 650, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    CenterWindow();
  }
  PrepareList(List(), {{L"", kCheckColumnWidth}, {L"文件名", 185}, {L"所在目录", 360}, {L"上传时间", 140}, {L"大小", 75}},
              kFlexibleColumn);
  // The stored widths replace the ones the columns were made with. This call switches the fill
  // off, so the fill is switched on after it and not before.
  RestoreColumnWidths();
  SetColumnFill(true);
  ShowStartPage();
  const bool same = SameFolderOption();
  // The two buttons work as a pair that shows one setting: the second is checked while the
  // same-folder option is on, the first while it is off.
  if (CUIButton* b = FindButton(L"BtnSingleCheck")) b->SetChecked(!same);
  if (CUIButton* b = FindButton(L"BtnShadowCheck")) b->SetChecked(same);
  ::ShowWindow(m_hWnd, SW_SHOWNA);
  return true;
}

CUIList* CCheckDuplicateFileDlg::List() { return dynamic_cast<CUIList*>(FindControl(L"FolderList")); }

// Puts the stored widths back, at start and on the first return from a maximised window. It leaves
// the fill off; OnInitDialog and OnSize turn it on again afterwards.
void CCheckDuplicateFileDlg::RestoreColumnWidths() {
  CUIList* list = List();
  if (CUIListHeaderItem* check = HeaderColumn(list, 0)) {
    check->SetWidth(kCheckColumnWidth);
    check->SetMinWidth(kCheckColumnWidth);
    check->SetMaxWidth(kCheckColumnWidth);
  }
  for (int c = 1; c <= 4; ++c) {
    CUIListHeaderItem* item = HeaderColumn(list, c);
    if (item == nullptr) continue;
    const ColumnSetting& setting = kColumnSettings[c - 1];
    const int stored = config_ != nullptr ? (config_->*setting.get)() : setting.width;
    item->SetMinWidth(setting.minimum);
    item->SetMaxWidth(-1);
    // A stored width below the column's minimum is raised to it: a stored 0 for the size column
    // becomes 50.
    item->SetWidth(std::max(stored, setting.minimum));
  }
  SetColumnFill(false);
  // Cleared so that OnSize restores the widths once per maximising and not at every later resize.
  restoreWidths_ = false;
  // Setting the list's own rectangle again makes it lay its columns out with the new widths.
  if (list != nullptr) list->SetPos(list->GetPos());
}

// Meant for a window in its normal state: WM_CLOSE skips it when maximised, and the maximise
// button calls it just before the change. It leaves the fill off, so a caller that keeps the
// window open has to turn it on again.
void CCheckDuplicateFileDlg::SaveGeometry(bool withRect) {
  RECT rc{};
  if (withRect && config_ != nullptr && GetWindowRect(m_hWnd, &rc)) config_->SetDuplicateDialogRect(rc);
  // The widths as they stand: the folder column keeps the width the fill gave it.
  SetColumnFill(false);
  // Without settings nothing is stored, though the fill has still been switched off above.
  if (config_ == nullptr) return;
  CUIList* list = List();
  for (int c = 1; c <= 4; ++c)
    if (HeaderColumn(list, c) != nullptr) (config_->*kColumnSettings[c - 1].set)(list->GetColumnWidth(c));
}

// Does nothing when the header is already in the wanted state, so it can be called at every
// resize. Callers pass relayout as false when they lay the list out themselves right afterwards,
// as OnListFilled does through SyncListRows.
void CCheckDuplicateFileDlg::SetColumnFill(bool on, bool relayout) {
  CUIList* list = List();
  CUIListHeader* header = list != nullptr ? list->GetHeader() : nullptr;
  if (header == nullptr || header->IsAutofix() == on) return;
  header->SetAutofix(on);
  if (!relayout) return;
  list->SetPos(list->GetPos());
  list->Invalidate();
}

// Called after the base class has handled WM_SIZE, so the columns are fitted to the list's new
// rectangle. A change from minimised to any other state waits for the timer instead of filling at
// once.
void CCheckDuplicateFileDlg::OnSize(WPARAM type) {
  if (CUIButton* max = FindButton(L"BtnMax")) {
    const bool zoomed = type == SIZE_MAXIMIZED;
    TUIImageInfo image;
    if (GetSkinManager()->GetImage(zoomed ? L"btn_restore.png" : L"btn_max.png", image)) max->SetImage(image);
    max->SetToolTip(zoomed ? L"恢复" : L"最大化");
  }
  // Back from maximised: the widths the user last set in the normal window.
  if (type == SIZE_RESTORED && restoreWidths_) RestoreColumnWidths();
  if (type == SIZE_MINIMIZED) {
    // Nothing to fill while minimised; back from there the columns fill a moment later.
    KillTimer(m_hWnd, kDupTimerColumnFill);
    SetColumnFill(false);
  } else if (lastSizeType_ == SIZE_MINIMIZED) {
    SetTimer(m_hWnd, kDupTimerColumnFill, kDupColumnFillDelayMs, nullptr);
  } else {
    SetColumnFill(true);
  }
  // Set after the restore test above, so it takes effect at the next SIZE_RESTORED.
  if (type == SIZE_MAXIMIZED) restoreWidths_ = true;
  // Stored last, since the branches above compare the new state with the previous one.
  lastSizeType_ = type;
}

void CCheckDuplicateFileDlg::ShowOwnedPopups(bool show) {
  // Windows of other owners can share the class and caption, so the owner is compared too. A
  // window whose visibility already matches is left untouched.
  const int command = show ? SW_SHOWNA : SW_HIDE;
  // The skinned message boxes this window asks with carry its short caption.
  for (HWND box = FindWindowExW(nullptr, nullptr, L"MessageBoxWnd", kShortCaption); box != nullptr;
       box = FindWindowExW(nullptr, box, L"MessageBoxWnd", kShortCaption))
    if (GetWindow(box, GW_OWNER) == m_hWnd && (IsWindowVisible(box) != FALSE) != show) ::ShowWindow(box, command);
  HWND picker = host_->OpenPickerWindow();
  if (picker != nullptr && IsWindow(picker) && (IsWindowVisible(picker) != FALSE) != show) ::ShowWindow(picker, command);
}

// Without settings the option reads as off.
bool CCheckDuplicateFileDlg::SameFolderOption() {
  return config_ != nullptr && config_->GetDuplicateFileAutoCheckSamePaths() != 0;
}

void CCheckDuplicateFileDlg::SetSameFolderOption(bool on) {
  if (config_ != nullptr) config_->SetDuplicateFileAutoCheckSamePaths(on ? 1 : 0);
}

void CCheckDuplicateFileDlg::Text(LPCWSTR name, const std::wstring& text) { SetText(name, text.c_str()); }

void CCheckDuplicateFileDlg::ShowStartPage() {
  // From here on, TakeSearchResult gives a late result back to the engine instead of listing it.
  scanning_ = false;
  SetVisible(L"FolderList", false);
  SetVisible(L"BtnCancel", false);
  SetVisible(L"BtnSearch", false);
  SetVisible(L"BtnCheckAll", false);
  SetVisible(L"LinkCancelAllSelected", false);
  SetVisible(L"BtnDeleteFile", false);
  SetVisible(L"InfoStatus", false);
  SetVisible(L"BtnScanAll", true);
  SetVisible(L"CustomScan", true);
  // Without a folder picker the link stays visible but cannot be used.
  SetEnabled(L"CustomScan", host_->HasFolderPicker());
  SetVisible(L"EmptyFolderAutoDelete", true);
  PlayAnimation(*this, false);
  Text(L"InfoTitle", kStartTitle);
  Text(L"InfoDetail", L"");
  RefreshFrame();
}

// Switches between the busy page and the result page. The start page's controls are hidden in both
// cases; ShowStartPage is what brings them back after a search.
void CCheckDuplicateFileDlg::SetBusy(bool busy) {
  SetVisible(L"BtnScanAll", false);
  SetVisible(L"CustomScan", false);
  SetVisible(L"EmptyFolderAutoDelete", false);
  SetVisible(L"BtnCancel", busy);
  SetVisible(L"AnimationLoading", busy);
  PlayAnimation(*this, busy);
  for (LPCWSTR name : {L"FolderList", L"BtnSearch", L"BtnCheckAll", L"LinkCancelAllSelected", L"BtnDeleteFile",
                       L"InfoStatus"})
    SetVisible(name, !busy);
}

void CCheckDuplicateFileDlg::SetEmptyFolderBusy(bool busy) {
  SetVisible(L"BtnScanAll", !busy);
  SetVisible(L"CustomScan", !busy);
  SetVisible(L"EmptyFolderAutoDelete", !busy);
  PlayAnimation(*this, busy);
}

void CCheckDuplicateFileDlg::EnterScanning() {
  scanning_ = true;
  SetBusy(true);
  // These come back on in two steps: UpdateStatus enables deleting and clearing once rows are
  // checked, and the idle timer enables searching and selecting once the engine is in its monitor
  // state.
  for (LPCWSTR name : {L"BtnSearch", L"BtnDeleteFile", L"BtnCheckAll", L"LinkCancelAllSelected"}) SetEnabled(name, false);
  Text(L"InfoTitle", L"正在扫描重复文件...");
  Text(L"InfoDetail", L"");
}

// The monitor state is the one that counts as idle. In any other state this shows a box and waits
// for the user, so it is more than a query.
bool CCheckDuplicateFileDlg::IsEngineIdle() {
  if (engine_->SyncState() == kEngineStateMonitor) return true;
  host_->MessageBox(m_hWnd, kBusyText, kCaption, kIconExclamation);
  return false;
}

void CCheckDuplicateFileDlg::StartSearch(const std::wstring& folder) {
  if (!IsEngineIdle()) return;
  // The state of the last search is cleared before the engine starts. taken_ is compared by
  // address, and a new array may get the address of one already freed; a stale value would make
  // the new array look already taken.
  scanFolder_ = folder;
  {
    std::lock_guard<std::mutex> hold(resultLock_);
    limit_ = false;
    taken_ = nullptr;
  }
  // A return of 0 means the engine did not start. The page then stays as it was, apart from the
  // title.
  if (engine_->FindDuplicateFiles(folder, m_hWnd) == 0) {
    Text(L"InfoTitle", kBusyText);
    return;
  }
  // The engine's notices come through this thread's message queue, so scanning_ is set before the
  // first of them is handled, as long as FindDuplicateFiles itself does not pump messages.
  EnterScanning();
}

void CCheckDuplicateFileDlg::ScanChosenFolder() {
  if (!host_->HasFolderPicker() || !IsEngineIdle()) return;
  std::wstring folder;
  if (!host_->PickCloudFolder(m_hWnd, &folder)) return;
  // StartSearch asks for the idle state again, because the engine may have begun a transfer while
  // the picker was open.
  StartSearch(folder);
}

// Takes over the array. The first result of a running search clears scanning_ and goes to the
// worker; a result that comes while no search waits falls through to the end, where it is freed
// unless it is known already.
void CCheckDuplicateFileDlg::TakeSearchResult(skyapi::PathInfoEntry* block, uint32_t count, uint32_t scanned) {
  if (scanning_) {
    scanning_ = false;
    // StartWorker ignores a job while an earlier thread is unjoined, so the old one has to be
    // ended here or the new result would not be listed.
    StopWorker();
    {
      std::lock_guard<std::mutex> hold(resultLock_);
      // A previous array that no job has picked up would otherwise be lost. The address test keeps
      // a repeated notice from freeing the very array being stored.
      if (pending_ != nullptr && pending_ != block) engine_->FreePathInfoList(pending_);
      pending_ = block;
      pendingCount_ = count;
      pendingScanned_ = scanned;
      // Read here on the window thread, because rows_ is not guarded by the lock and the worker
      // must not touch it.
      pendingListed_ = static_cast<uint32_t>(rows_.Rows().size());
      // Kept for comparison and not dereferenced. FillJob clears pending_ and frees the array, so
      // this address is what stops a second notice for the same array from freeing it again.
      taken_ = block;
    }
    SetColumnFill(false);  // the widths hold while the rows change
    StartWorker([this] { FillJob(); });
    return;
  }
  // No search waits for it (cancelled, or a late notice): give the array back, unless it is
  // the one already taken for this search.
  std::lock_guard<std::mutex> hold(resultLock_);
  if (block != nullptr && block != taken_ && block != pending_) engine_->FreePathInfoList(block);
}

// Does nothing while a thread is joinable, even one whose job has finished. Callers therefore join
// it or call StopWorker first.
void CCheckDuplicateFileDlg::StartWorker(std::function<void()> job) {
  if (worker_.joinable()) return;
  stop_ = false;
  worker_ = std::thread(std::move(job));
}

// Blocks the calling thread until the job notices stop_. Jobs must post to the window and not
// send: a sent message would wait for the thread that is waiting here. FillJob's closing pause can
// add up to half a second.
void CCheckDuplicateFileDlg::StopWorker() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void CCheckDuplicateFileDlg::FillJob() {
  skyapi::PathInfoEntry* block;
  uint32_t count, scanned, listed;
  {
    std::lock_guard<std::mutex> hold(resultLock_);
    block = pending_;
    count = pendingCount_;
    scanned = pendingScanned_;
    listed = pendingListed_;
    // Clearing it under the lock makes this job the array's sole owner, so neither the destructor
    // nor TakeSearchResult frees it as well.
    pending_ = nullptr;
  }
  const HWND window = m_hWnd;
  FillProgress progress(count, listed, GetTickCount());
  uint64_t size = 0;
  int groups = 0;
  // The rows copy their texts out of the array, which is why it can be freed straight afterwards.
  auto rows = std::make_unique<CDuplicateRows>(RowsFromResult(block, count, &size, &groups, stop_, [&](uint32_t pos) {
    // A negative value means there is nothing new to report for this entry.
    const int percent = progress.At(pos, GetTickCount());
    if (percent >= 0 && window != nullptr && IsWindow(window))
      PostMessageW(window, WM_DUP_FILL_PROGRESS, static_cast<WPARAM>(percent), 0);
  }));
  // Freed before the stop test, so a cancelled job gives the array back too.
  if (block != nullptr) engine_->FreePathInfoList(block);
  if (stop_) return;
  // A progress text just shown stays a moment before the list replaces it.
  if (progress.HoldAtEnd(GetTickCount())) Sleep(500);
  {
    std::lock_guard<std::mutex> hold(resultLock_);
    // The rows travel in filled_ and the message below merely announces them. They have to be
    // stored first, since the window may handle the message at once.
    filled_ = std::move(rows);
    filledSize_ = size;
    filledGroups_ = groups;
    filledScanned_ = scanned;
  }
  HWND hwnd = m_hWnd;
  if (hwnd != nullptr && IsWindow(hwnd)) PostMessageW(hwnd, WM_DUP_LIST_FILLED, 0, 0);
}

// Makes the list show rows_ by position: existing items are reused, new ones are added where the
// list is too short, and surplus items are removed from the end.
void CCheckDuplicateFileDlg::SyncListRows() {
  CUIList* list = List();
  if (list == nullptr) return;
  // The flags are computed before the loop because they are copied into the items there.
  rows_.ComputeDrawFlags();
  const auto& rows = rows_.Rows();
  TUIImageInfo tree;
  const bool hasTree = GetSkinManager()->GetImage(L"duplicate_check\\tree.png", tree);
  if (hasTree) {
    // The tree picture holds three frames in one row.
    tree.nFrameCount = 3;
    tree.nFramesPerRow = 3;
  }
  const TUIImageInfo folderIcon = FolderIcon();
  // Redrawing stays off while the items change, and one layout and repaint follow at the end.
  list->SetRedraw(false, false);
  for (size_t i = 0; i < rows.size(); ++i) {
    CUIDuplicateListItem* item = AsRow(list->GetItemAt(static_cast<int>(i)));
    if (item == nullptr) {
      item = new CUIDuplicateListItem();
      list->AddItem(static_cast<int>(i), item);
    }
    const DuplicateRow& row = rows[i];
    if (item->GetText() != CStdString(row.path.c_str())) {
      // The item's own text is the cloud path, which OpenFileLocation reads back. Columns 1 to 4
      // hold what the user sees.
      item->SetText(row.path.c_str());
      item->SetToolTip(InCloud(row.path).c_str());
      item->CUIListTextElement::SetText(1, row.name.c_str());
      item->CUIListTextElement::SetText(2, row.folder.c_str());
      // row.time already counts the local clock, so it is formatted without another zone
      // conversion.
      item->CUIListTextElement::SetText(3, FormatFileTime(UnixSecondsToFileTime(row.time)).c_str());
      item->CUIListTextElement::SetText(4, SizeText(row.size).c_str());
      if (hasTree) item->SetImage(0, tree);
      item->SetImage(1, FileIcon(row.name));
      item->SetImage(2, folderIcon);
    }
    item->SetRowIndex(static_cast<int>(i));
    item->SetGroupKey(row.key);
    item->SetGroupStart(row.groupStart);
    item->SetFileSize(row.size);
    item->SetData(static_cast<UINT_PTR>(row.time));
    item->SetChecked(row.checked);
    item->SetDrawFlags(row.flags);
  }
  while (list->GetCount() > static_cast<int>(rows.size())) list->RemoveAt(list->GetCount() - 1);
  list->SetRedraw(true, true);
  list->SetPos(list->GetPos());
  list->Invalidate();
}

// The lighter refresh after checks have changed. It requires list and rows_ to line up already;
// after rows are added or removed, SyncListRows is needed. One changed check can alter the flags
// of other rows in its group, so the flags are computed for the whole list.
void CCheckDuplicateFileDlg::RepaintRows() {
  CUIList* list = List();
  if (list == nullptr) return;
  rows_.ComputeDrawFlags();
  const auto& rows = rows_.Rows();
  for (int i = 0; i < list->GetCount() && i < static_cast<int>(rows.size()); ++i) {
    CUIDuplicateListItem* item = AsRow(list->GetItemAt(i));
    if (item == nullptr) continue;
    item->SetChecked(rows[i].checked);
    item->SetDrawFlags(rows[i].flags);
  }
  list->Invalidate();
}

// Counts from rows_ and not from the list items, so rows_ has to be up to date before the call. It
// also gives the delete button back after DeleteCheckedFiles has switched it off.
void CCheckDuplicateFileDlg::UpdateStatus() {
  const int selected = static_cast<int>(rows_.Selection().size());
  Text(L"InfoStatus", FormatText(L"已选择%d个文件", selected));
  SetEnabled(L"BtnDeleteFile", selected > 0);
  SetEnabled(L"LinkCancelAllSelected", selected > 0);
}

// Also called when the idle timer ends, because a network error text may have replaced the title
// in the meantime.
void CCheckDuplicateFileDlg::ShowResultTitle() {
  bool limit;
  {
    std::lock_guard<std::mutex> hold(resultLock_);
    limit = limit_;
  }
  Text(L"InfoTitle", limit ? FormatText(L"文件太多，只为您显示前 %d 组重复文件，建议使用自定义扫描", groups_)
                           : FormatText(L"共找到 %d 组重复文件", groups_));
}

// Serves two callers: FillJob, which leaves new rows in filled_, and DeleteCheckedFiles, which
// posts the same message with filled_ empty so that the page is rebuilt from the rows that remain.
void CCheckDuplicateFileDlg::OnListFilled() {
  {
    std::lock_guard<std::mutex> hold(resultLock_);
    if (filled_) {
      rows_ = std::move(*filled_);
      filled_.reset();
      totalSize_ = filledSize_;
      groups_ = filledGroups_;
      files_ = static_cast<int>(rows_.Rows().size());
      scanned_ = static_cast<int>(filledScanned_);
    }
  }
  // The job posts its message as its last step, so this join is short. It also clears the way for
  // the next StartWorker.
  if (worker_.joinable()) worker_.join();
  SetBusy(false);
  SetColumnFill(true, false);  // the rows' layout below lays the columns out too
  SyncListRows();
  SetVisible(L"InfoStatus", true);
  UpdateStatus();
  ShowResultTitle();
  // The longer text is for a result cut short: with 1000 files listed and 1500 scanned it names
  // both numbers. After a deletion scanned_ is 0, which selects the plain total.
  if (scanned_ <= 0 || scanned_ == files_)
    Text(L"InfoDetail", FormatText(L"共%d个文件，占用空间%ls", files_, SizeText(totalSize_).c_str()));
  else
    Text(L"InfoDetail", FormatText(L"本次结果只展示前%d个，占用空间%ls（共扫描到%d个文件）", files_,
                               SizeText(totalSize_).c_str(), scanned_));
  // Polls the engine twice a second until it is back in its monitor state. Setting the timer again
  // under the same id restarts it and does not add a second one.
  SetTimer(m_hWnd, kDupTimerWaitIdle, 500, nullptr);
}

// The item must already carry its new check when this is called: the state is read from the item
// and written to rows_. The same-folder option may then change other rows, so the whole list is
// repainted.
void CCheckDuplicateFileDlg::OnRowCheckChanged(CUIDuplicateListItem* row) {
  const int index = row->GetRowIndex();
  // An item may carry a position that rows_ no longer has; such a row is ignored.
  if (index < 0 || index >= static_cast<int>(rows_.Rows().size())) return;
  rows_.SetCheck(index, row->GetCheck(), true);
  rows_.OnRowCheckChanged(index, FindButton(L"BtnShadowCheck") != nullptr && FindButton(L"BtnShadowCheck")->IsChecked());
  RepaintRows();
  UpdateStatus();
}

void CCheckDuplicateFileDlg::UncheckAll() {
  rows_.UncheckAll();
  RepaintRows();
  UpdateStatus();
}

// Sends the cloud path without its outer separators, "/docs/a.txt" as "docs/a.txt". The text is
// kept under a number and the message carries that number, so the folder is opened after the
// control's notification has returned.
void CCheckDuplicateFileDlg::OpenFileLocation(CUIDuplicateListItem* row) {
  if (!host_->CanOpenLocation()) return;
  std::wstring path = row->GetText().GetData();
  const size_t first = path.find_first_not_of(L"\\/");
  path = first == std::wstring::npos ? std::wstring() : path.substr(first);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  const std::uintptr_t id = DuplicateLocationText::Hand(path);
  // If the message cannot be posted, nobody would collect the text, so it is taken back here.
  if (!PostMessageW(m_hWnd, WM_DUP_OPEN_LOCATION, static_cast<WPARAM>(id), 0)) DuplicateLocationText::Take(id);
}

// The engine's notices and the folder to open still queued as the window goes are never
// handled: their records (and a result's array, the engine's) are taken back here.
void CCheckDuplicateFileDlg::ReleaseQueuedNotices() {
  if (m_hWnd == nullptr) return;  // a null filter would take other windows' messages
  MSG queued{};
  for (UINT posted : {static_cast<UINT>(desk::WM_DUP_RESULT), static_cast<UINT>(desk::WM_DUP_LIMIT)})
    while (PeekMessageW(&queued, m_hWnd, posted, posted, PM_REMOVE)) {
      // Taking the record also frees it when the pointer goes out of scope; the engine's array
      // inside has to be returned separately.
      const std::unique_ptr<desk::DuplicateResultCopy> notice = TakeResult(queued.wParam);
      if (notice && notice->block != nullptr) engine_->FreePathInfoList(notice->block);
    }
  while (PeekMessageW(&queued, m_hWnd, desk::WM_DUP_PROGRESS, desk::WM_DUP_PROGRESS, PM_REMOVE))
    PostedRecords<desk::DuplicateProgressCopy>::Take(static_cast<std::uintptr_t>(queued.wParam));
  while (PeekMessageW(&queued, m_hWnd, WM_DUP_OPEN_LOCATION, WM_DUP_OPEN_LOCATION, PM_REMOVE))
    DuplicateLocationText::Take(static_cast<std::uintptr_t>(queued.wParam));
}

// For a row the menu opens at the given point. For a button that point is not used and the menu
// opens along the button's lower edge.
void CCheckDuplicateFileDlg::ShowPopupMenu(CUIControl* owner, POINT at) {
  auto* menu = dynamic_cast<CUIMenuButton*>(FindControl(L"MenuToolbar"));
  if (menu == nullptr || owner == nullptr) return;
  RECT rc{at.x, at.y, at.x, at.y};
  if (AsRow(owner) == nullptr) {
    rc = owner->GetPos();
    rc.top = rc.bottom;
  }
  ::OffsetRect(&rc, -2, 2);
  menu->SetPos(rc);
  // Notify reads this pointer back to tell OnMenuCommand which control the menu belongs to, so the
  // control has to stay alive while the menu is open.
  menu->SetTag(reinterpret_cast<UINT_PTR>(owner));
  menu->SetMenuOwner(owner);  // the menu tells only its owner of the chosen entry
  menu->RemoveAll();
  auto add = [&](int id, const wchar_t* text, int parent) { menu->AddMenuItem(id, text, parent); };
  const CStdString name = owner->GetName();
  if (name == L"BtnSearch") {
    add(kMenuScanAll, L"全盘扫描", -1);
    if (host_->HasFolderPicker()) add(kMenuScanFolder, L"指定目录扫描", -1);
  } else if (name == L"BtnCheckAll") {
    // 2002 to 2004 act as parents for the entries below. New ids must not collide with them or
    // with the kMenu and kKeep values that OnMenuCommand acts on.
    add(2002, L"按文件组别选择", -1);
    add(2003, L"按上传时间选择", -1);
    add(2004, L"按文件和路径长度选择", -1);
    add(kMenuKeepOne, L"每组只保留一份", 2002);
    add(kKeepNewest, L"保留每组中最新", 2003);
    add(kKeepOldest, L"保留每组最旧", 2003);
    add(kKeepShortestName, L"保留每组最短文件名", 2004);
    add(kKeepLongestName, L"保留每组最长文件名", 2004);
    add(kKeepShortestFolder, L"保留每组最短路径", 2004);
    add(kKeepLongestFolder, L"保留每组最长路径", 2004);
  } else if (CUIDuplicateListItem* row = AsRow(owner)) {
    add(kMenuToggleRow, row->GetCheck() ? L"取消选中" : L"选中", -1);
    if (host_->CanOpenLocation()) add(kMenuOpenLocation, L"打开文件位置(&I)", -1);
  }
  menu->Activate();
}

void CCheckDuplicateFileDlg::OnMenuCommand(int command, CUIControl* owner) {
  // Besides giving the event number, this map decides which commands are keep rules: a command
  // missing here is ignored by the default case. A new rule needs an entry both here and in the
  // menu.
  static const std::map<int, int> kStat = {{kKeepNewest, 504},      {kKeepOldest, 505},
                                           {kKeepShortestName, 506}, {kKeepLongestName, 507},
                                           {kKeepShortestFolder, 508}, {kKeepLongestFolder, 509}};
  switch (command) {
    case kMenuScanAll:
      PostMessageW(m_hWnd, WM_DUP_SCAN_ALL, 0, 0);
      return;
    case kMenuScanFolder:
      host_->RecordStatEvent(501);
      ScanChosenFolder();
      return;
    case kMenuKeepOne:
      host_->RecordStatEvent(503);
      // The cases that end in break change checks in rows_ and share the repaint below. The others
      // return because they refresh the page themselves or change no checks.
      rows_.KeepOnePerGroup();
      break;
    case kMenuToggleRow:
      if (CUIDuplicateListItem* row = AsRow(owner)) {
        // Toggled before the call, since OnRowCheckChanged takes the new state from the item.
        row->SetChecked(!row->GetCheck());
        OnRowCheckChanged(row);
      }
      return;
    case kMenuOpenLocation:
      if (CUIDuplicateListItem* row = AsRow(owner)) OpenFileLocation(row);
      return;
    default:
      if (!kStat.count(command)) return;
      host_->RecordStatEvent(kStat.at(command));
      rows_.ApplyKeepRule(command);
      break;
  }
  RepaintRows();
  UpdateStatus();
}

// Collects the checked copies, asks the user, runs the waiting window that checks and recycles
// them, and then drops from rows_ what was really removed. The indexes in the selection and the
// reference to the rows hold until RemoveDeletedRows, so nothing in between may change rows_.
void CCheckDuplicateFileDlg::DeleteCheckedFiles() {
  // Off at once, so a second click cannot queue another deletion while a box or the waiting window
  // is open. UpdateStatus turns the buttons on again.
  SetEnabled(L"BtnDeleteFile", false);
  SetEnabled(L"LinkCancelAllSelected", false);
  const auto selection = rows_.Selection();
  if (selection.empty()) return;
  const auto& rows = rows_.Rows();
  std::set<std::wstring> wholeGroups;
  int lastWhole = -1;
  auto waiting = std::make_unique<CDlgWaitingModal>(engine_, host_);
  for (const auto& [path, index] : selection) {
    if (index < 0 || index >= static_cast<int>(rows.size())) continue;
    // The flag marks a group with every copy checked, such as three copies of three. Those
    // contents would vanish entirely, hence the stronger question below.
    if (rows[index].flags & kDupWholeGroup) {
      wholeGroups.insert(rows[index].key);
      lastWhole = std::max(lastWhole, index);
    }
    // The hash and the stamp go along so that the file can be compared with its state at the scan
    // before it is deleted.
    waiting->AddPath(path, rows[index].key, rows[index].stamp);
  }
  // The unchecked copies of those contents: one of them must still be there to delete the others.
  std::set<std::wstring> keys;
  // With copies A, B and C of one content and A and B checked, the waiting window gets A and B to
  // delete and C as the kept copy. A wholly checked group contributes no kept copy.
  for (const auto& [path, index] : selection)
    if (index >= 0 && index < static_cast<int>(rows.size())) keys.insert(rows[index].key);
  for (const DuplicateRow& row : rows)
    if (!row.checked && keys.count(row.key)) waiting->AddKeptCopy(row.path, row.key, row.stamp);
  int answer;
  if (wholeGroups.empty()) {
    answer = host_->MessageBox(m_hWnd, L"确认要删除这些文件吗？", kShortCaption, kOkCancelQuestion);
  } else {
    if (CUIList* list = List(); list != nullptr && lastWhole < list->GetCount()) {
      // Scrolls the last wholly selected group to the middle of the list before asking. A row from
      // 900 to 930 in a list area from 100 to 500 has its middle at 915 against 300, so the list
      // scrolls by 615.
      const RECT area = list->GetListRect();
      const RECT row = list->GetItemAt(lastWhole)->GetPos();
      list->ScrollBy(0, (row.top + row.bottom) / 2 - (area.top + area.bottom) / 2);
    }
    answer = host_->MessageBox(
        m_hWnd,
        FormatText(L"发现您选择<c #EE4C26><b>%d</b></c>组重复文件的<c #EE4C26>所有项目</c>，确认删除吗？",
               static_cast<int>(wholeGroups.size())),
        kShortCaption, kOkCancelWarning);
  }
  if (answer != IDOK) {
    UpdateStatus();
    return;
  }
  // The scan's count no longer fits the list after a deletion; 0 makes OnListFilled show the plain
  // total.
  scanned_ = 0;
  SetBusy(true);
  if (waiting->Init(m_hWnd, L"duplicate_check\\skin_waiting.xml", L"XmlSkinWindow", m_hWnd) != nullptr)
    host_->RunModal(*waiting);
  // Only the rows whose files the recycle step really removed leave the list.
  const auto recycled = RecycledTest(engine_->GetDiskRoot(), waiting->Removed());
  // The space saved is that of the checked copies that really went, not of the lone copies
  // the list drops with them (those stay in the cloud).
  uint64_t freed = 0;
  // Summed before RemoveDeletedRows, because afterwards the indexes in the selection no longer
  // match the rows.
  for (const auto& [path, index] : selection)
    if (index >= 0 && index < static_cast<int>(rows.size()) && recycled(path)) freed += rows[index].size;
  // The totals go in as they stand and come back adjusted for the rows that left the list.
  CDuplicateRows::Totals totals{groups_, files_, totalSize_};
  rows_.RemoveDeletedRows(recycled, &totals);
  groups_ = totals.groups;
  files_ = totals.files;
  totalSize_ = totals.size;
  // The outcome is read before the waiting window object is destroyed just below.
  const bool deleted = waiting->WasDeleted();
  const size_t skipped = waiting->Skipped();
  const bool serviceUnanswered = waiting->ServiceUnanswered();
  const size_t keptFolders = waiting->KeptFolders();
  waiting.reset();
  // Rebuilds the page through OnListFilled even when nothing was removed, which also leaves the
  // busy page set above.
  PostMessageW(m_hWnd, WM_DUP_LIST_FILLED, 0, 0);
  if (skipped > 0 && serviceUnanswered)
    host_->MessageBox(m_hWnd,
                      FormatText(L"无法连接云端确认保留的文件仍在，有%d个文件没有删除，请稍后重试。", static_cast<int>(skipped)),
                      kShortCaption, kIconExclamation);
  else if (skipped > 0)
    host_->MessageBox(m_hWnd,
                      FormatText(L"有%d个文件在扫描后已被修改或删除，没有删除，请重新扫描。", static_cast<int>(skipped)),
                      kShortCaption, kIconExclamation);
  if (keptFolders > 0)
    host_->MessageBox(m_hWnd,
                      FormatText(L"网盘正在同步或没有连接，无法确认%d个文件夹中没有本机尚未收到的文件：只删除了其中选中的文件，文件夹保留。",
                                 static_cast<int>(keptFolders)),
                      kShortCaption, kIconExclamation);
  if (!deleted) {
    UpdateStatus();
    return;
  }
  host_->MessageBox(m_hWnd, FormatText(L"删除完成，帮您节省云盘空间 <c #61A52F>%ls</c> ！", SizeText(freed).c_str()),
                    kShortCaption, kIconExclamation);
}

void CCheckDuplicateFileDlg::StartEmptyFolderScan() {
  // An unjoined earlier thread would make StartWorker ignore the scan.
  StopWorker();
  SetEmptyFolderBusy(true);
  StartWorker([this] {
    std::vector<EmptyFolderEntry> found = ScanEmptyFolders(engine_->GetDiskRoot(), engine_->Catalogue(), stop_);
    // A stopped scan posts nothing, so an incomplete list is not offered for deletion.
    if (stop_) return;
    const size_t n = found.size();
    {
      std::lock_guard<std::mutex> hold(resultLock_);
      emptyFound_ = std::move(found);
    }
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr && IsWindow(hwnd))
      PostMessageW(hwnd, WM_EMPTY_FOLDERS_FOUND, n > 0 ? 1 : 0, static_cast<LPARAM>(n));
  });
}

void CCheckDuplicateFileDlg::OnEmptyFoldersFound(bool found) {
  if (worker_.joinable()) worker_.join();
  std::vector<EmptyFolderEntry> entries;
  {
    std::lock_guard<std::mutex> hold(resultLock_);
    // Copied out so that the lock is not held while the modal window runs.
    entries = emptyFound_;
  }
  if (found && !entries.empty()) {
    // Kept as a member, so the object outlives its window and is replaced at the next scan that
    // finds something.
    emptyFolders_ = std::make_unique<CDlgEmptyFolderModal>(engine_, host_);
    if (emptyFolders_->Init(m_hWnd, L"duplicate_check\\skin_emptyfolder.xml", L"XmlSkinWindow", m_hWnd) != nullptr) {
      // Follows Init, because filling looks up the list control that the skin creates.
      emptyFolders_->FillFolderList(entries);
      host_->RunModal(*emptyFolders_);
    }
  } else {
    host_->MessageBox(m_hWnd, L"没有找到空文件夹。", kCaption, kIconExclamation);
  }
  SetEmptyFolderBusy(false);
}

LRESULT CCheckDuplicateFileDlg::HitTest(POINT pt) {
  RECT f{};
  ::GetClientRect(m_hWnd, &f);
  ::InflateRect(&f, -8, -8);
  // The top strip, 85 pixels high, moves the window, except over buttons, groups and texts with a
  // link. The outer 2 pixels are left out so that they can still resize it.
  if (pt.x >= f.left + 2 && pt.x <= f.right - 2 && pt.y >= f.top + 2 && pt.y <= f.top + 85) {
    CUIControl* c = m_pm.FindControlAt(pt);
    if (c != nullptr) {
      const CStdString cls = c->GetClass();
      if (cls == L"ButtonUI" || cls == L"GroupUI" || c->GetText().Find(L"<a") >= 0) return HTCLIENT;
    }
    return HTCAPTION;
  }
  // A maximised window has no edges to drag.
  if (IsZoomed(m_hWnd)) return HTCLIENT;
  const bool left = pt.x < f.left + 2, right = pt.x > f.right - 2, top = pt.y < f.top + 2, bottom = pt.y > f.bottom - 2;
  // Corners are tested before edges, since a corner point meets both edge tests. In a client area
  // of 870 by 650 the inset frame is 8, 8, 862, 642, so the point 9, 9 is top left.
  if (left && top) return HTTOPLEFT;
  if (right && top) return HTTOPRIGHT;
  // This corner has a larger grip of 10 pixels: in the same frame, 855, 635 already counts as
  // bottom right although it is not on an edge.
  if (pt.x > f.right - 10 && pt.y > f.bottom - 10) return HTBOTTOMRIGHT;
  if (left && bottom) return HTBOTTOMLEFT;
  if (top) return HTTOP;
  if (right) return HTRIGHT;
  if (bottom) return HTBOTTOM;
  if (left) return HTLEFT;
  return HTCLIENT;
}

LRESULT CCheckDuplicateFileDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      RECT work{};
      if (info != nullptr) {
        info->ptMinTrackSize = POINT{600, 430};
        if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
          // The maximised window reaches 7 pixels past the work area on each side, which pushes
          // its outer margin out of view. A work area of 1920 by 1040 at 0, 0 gives position -7,
          // -7 and size 1934 by 1054.
          info->ptMaxPosition = POINT{work.left - 7, work.top - 7};
          info->ptMaxSize = POINT{work.right - work.left + 14, work.bottom - work.top + 14};
        }
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      // The caption maximises the window, and restores a maximised one.
      if (wParam == HTCAPTION) {
        PostMessageW(m_hWnd, WM_SYSCOMMAND, IsZoomed(m_hWnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
        return 0;
      }
      break;
    case WM_SIZE: {
      // The base class runs first, so OnSize works with the new layout. Its result is returned
      // unchanged.
      const LRESULT r = CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
      OnSize(wParam);
      return r;
    }
    case desk::WM_DUP_RESULT:
    case desk::WM_DUP_LIMIT: {
      // A number the binding did not hand out tells nothing.
      const std::unique_ptr<desk::DuplicateResultCopy> notice = TakeResult(wParam);
      if (notice == nullptr) return 0;
      if (msg == desk::WM_DUP_LIMIT) {
        // Set before the result is handed on, so the title written for the filled list can mention
        // the limit.
        std::lock_guard<std::mutex> hold(resultLock_);
        limit_ = true;
      }
      // The binding sends the array with the result notice only; a limit notice carries counts.
      if (msg == desk::WM_DUP_RESULT || notice->block != nullptr)
        TakeSearchResult(notice->block, notice->count, notice->duplicates);
      return 0;
    }
    case desk::WM_DUP_ERROR:
      Text(L"InfoTitle", kBusyText);
      SetEnabled(L"BtnSearch", true);
      return 0;
    case desk::WM_DUP_MEMORY:
      // The engine could not hold the result: say so and go back to the start page.
      if (scanning_) {
        // A search the user has already cancelled is not reported, because scanning_ is false by
        // then.
        host_->MessageBox(m_hWnd, L"重复文件太多，内存不足，请选择较小的目录扫描。", kCaption, kIconExclamation);
        ShowStartPage();
      }
      return 0;
    case desk::WM_DUP_PROGRESS: {
      const std::unique_ptr<desk::DuplicateProgressCopy> notice =
          PostedRecords<desk::DuplicateProgressCopy>::Take(static_cast<std::uintptr_t>(wParam));
      // Progress still queued from a cancelled search is dropped here, so it cannot overwrite the
      // start page's title. The record is freed either way.
      if (notice && scanning_)
        Text(L"InfoTitle", FormatText(L"正在扫描：<c #61A52F>%d%%</c> %ls", static_cast<int>(notice->percent),
                                  notice->path.empty() ? L"" : InCloud(notice->path).c_str()));
      return 0;
    }
    case WM_DUP_SCAN_ALL:
      // A lone separator is the root of the cloud drive, so the whole drive is searched.
      StartSearch(L"\\");
      return 0;
    case WM_DUP_DELETE:
      DeleteCheckedFiles();
      return 0;
    case WM_DUP_LIST_FILLED:
      OnListFilled();
      return 0;
    case WM_DUP_FILL_PROGRESS:
      Text(L"InfoTitle", FormatText(L"扫描完成，正在更新列表：<c #61A52F>%d%%</c>", static_cast<int>(wParam)));
      return 0;
    case WM_DUP_OPEN_LOCATION: {
      // A number can be taken once; one that is unknown or already used gives nothing and is
      // ignored.
      if (const auto path = DuplicateLocationText::Take(static_cast<std::uintptr_t>(wParam))) {
        const std::wstring local = Below(engine_->GetDiskRoot(), path->text);
        if (!local.empty()) host_->OpenCloudFolder(local, m_hWnd);
      }
      return 0;
    }
    case WM_DUP_LOCATE_REPLY:
      if (wParam != 0)
        host_->ShowMainWindow();
      else
        host_->MessageBox(m_hWnd, L"无法找到该文件，可能已经删除或被移动到其他位置，请重新扫描", kShortCaption,
                          kIconExclamation);
      return 0;
    case WM_EMPTY_FOLDERS_FOUND:
      OnEmptyFoldersFound(wParam != 0);
      return 0;
    case WM_EMPTY_FOLDERS_DELETED:
      host_->MessageBox(m_hWnd, FormatText(L"恭喜，成功删除%d个空文件夹", static_cast<int>(wParam)), kCaption,
                        kIconExclamation);
      return 0;
    case WM_SHOWWINDOW:
      ShowOwnedPopups(wParam != 0);
      break;
    case WM_TIMER:
      if (wParam == kDupTimerColumnFill) {
        // Windows timers repeat, so this one is ended at its first tick.
        KillTimer(m_hWnd, kDupTimerColumnFill);
        SetColumnFill(true);
        return 0;
      }
      if (wParam == kDupTimerWaitIdle) {
        const int state = engine_->SyncState();
        // The timer keeps running after the error text, so the page recovers by itself once the
        // engine returns to its monitor state. Other states just wait for the next tick.
        if (state == kEngineStateStop) {
          Text(L"InfoTitle", L"网络错误，请稍后重试。 ");
        } else if (state == kEngineStateMonitor) {
          KillTimer(m_hWnd, kDupTimerWaitIdle);
          ShowResultTitle();
          SetEnabled(L"BtnCheckAll", files_ > 0);
          SetEnabled(L"LinkCancelAllSelected", !rows_.Selection().empty());
          SetEnabled(L"BtnSearch", true);
          RefreshFrame();
        }
        return 0;
      }
      break;
    case WM_CLOSE: {
      // The search and the worker end before the geometry is saved, and the saving needs the
      // window still alive, so DestroyWindow comes last.
      engine_->StopFindDuplicate();
      StopWorker();
      // A maximised window keeps what the normal one stored.
      if (!IsZoomed(m_hWnd)) SaveGeometry(true);
      DestroyWindow(m_hWnd);
      return 0;
    }
    case WM_DESTROY: {
      // Also when the main window takes this window down with it.
      engine_->StopFindDuplicate();
      // After WM_CLOSE there is no thread left to join and this does nothing; it matters when the
      // owner destroys the window directly.
      StopWorker();
      // Has to follow StopFindDuplicate: it empties the queue as it stands, and a notice posted
      // later would not be collected.
      ReleaseQueuedNotices();
      KillTimer(m_hWnd, kDupTimerWaitIdle);
      KillTimer(m_hWnd, kDupTimerColumnFill);
      if (CUIList* list = List()) list->RemoveAll();
      // The object can outlive its window, so rows, counts and size state return to their starting
      // values for a later Create.
      rows_ = CDuplicateRows();
      groups_ = files_ = scanned_ = 0;
      totalSize_ = 0;
      scanFolder_.clear();
      lastSizeType_ = SIZE_RESTORED;
      break;
    }
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CCheckDuplicateFileDlg::Notify(TNotifyUI& msg) {
  CUIControl* sender = msg.pSender;
  const CStdString name = sender != nullptr ? sender->GetName() : CStdString();
  switch (msg.Type) {
    case NotifyClick:
      if (name == L"BtnClose") {
        // Posted and not called directly, so the button is not destroyed inside its own click
        // notification.
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      } else if (name == L"BtnMin") {
        PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      } else if (name == L"BtnMax") {
        if (!IsZoomed(m_hWnd)) {
          SaveGeometry(true);
          // SaveGeometry has switched the fill off to read the real widths, so it is switched on
          // again before the window grows.
          SetColumnFill(true);
        }
        ::ShowWindow(m_hWnd, IsZoomed(m_hWnd) ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
      } else if (name == L"BtnDeleteFile") {
        host_->RecordStatEvent(511);
        PostMessageW(m_hWnd, WM_DUP_DELETE, 0, 0);
      } else if (name == L"BtnSearch" || name == L"BtnCheckAll") {
        ShowPopupMenu(sender, POINT{0, 0});
      } else if (name == L"BtnSingleCheck" || name == L"BtnShadowCheck") {
        CUIButton* single = FindButton(L"BtnSingleCheck");
        CUIButton* shadow = FindButton(L"BtnShadowCheck");
        // Works out the option from the clicked button's new state and then sets both buttons to
        // opposite values, so one of the two is checked whichever was clicked. Unchecking the
        // first button, for example, turns the option on.
        const bool on = name == L"BtnShadowCheck" ? (shadow != nullptr && shadow->IsChecked())
                                                  : !(single != nullptr && single->IsChecked());
        SetSameFolderOption(on);
        if (single) single->SetChecked(!on);
        if (shadow) shadow->SetChecked(on);
      } else if (name == L"BtnScanAll") {
        host_->RecordStatEvent(513);
        PostMessageW(m_hWnd, WM_DUP_SCAN_ALL, 0, 0);
      } else if (name == L"BtnCancel") {
        host_->RecordStatEvent(512);
        // A result may already be queued when the search is stopped. ShowStartPage clears
        // scanning_, and TakeSearchResult then returns that array to the engine.
        engine_->StopFindDuplicate();
        StopWorker();
        ShowStartPage();
      }
      break;
    case NotifyContextMenu:
      if (AsRow(sender) != nullptr) {
        POINT pt{};
        GetCursorPos(&pt);
        // The menu is placed in client coordinates, while GetCursorPos reports screen coordinates.
        ScreenToClient(m_hWnd, &pt);
        ShowPopupMenu(sender, pt);
      }
      break;
    case NotifyLink:
      if (name == L"LinkCancelAllSelected") {
        host_->RecordStatEvent(510);
        UncheckAll();
      } else if (name == L"CustomScan") {
        host_->RecordStatEvent(514);
        ScanChosenFolder();
      } else if (name == L"EmptyFolderAutoDelete") {
        host_->RecordStatEvent(515);
        StartEmptyFolderScan();
      }
      break;
    case NotifyItemActivate:
      if (CUIDuplicateListItem* row = AsRow(sender)) OpenFileLocation(row);
      break;
    case kNotifyRowCheckChanged:
      if (CUIDuplicateListItem* row = AsRow(sender)) {
        host_->RecordStatEvent(502);
        OnRowCheckChanged(row);
      }
      break;
    case NotifyMenuCommand: {
      auto* menu = dynamic_cast<CUIMenuButton*>(FindControl(L"MenuToolbar"));
      // The tag holds the control that ShowPopupMenu stored there.
      OnMenuCommand(static_cast<int>(msg.wParam), menu != nullptr ? reinterpret_cast<CUIControl*>(menu->GetTag()) : nullptr);
      break;
    }
    default:
      break;
  }
}

// ---- the empty-folder window ----

CDlgEmptyFolderModal::CDlgEmptyFolderModal(IDuplicateEngine* engine, IDuplicateHost* host)
    : engine_(engine), host_(host) {
  CUIDuplicateList::Register();
}

CUIList* CDlgEmptyFolderModal::List() { return dynamic_cast<CUIList*>(FindControl(L"FolderList")); }

// Call it after Init. Every folder starts out checked, and selected_ holds the same local paths as
// the items' texts, because Notify finds entries by comparing those strings.
void CDlgEmptyFolderModal::FillFolderList(const std::vector<EmptyFolderEntry>& entries) {
  CUIList* list = List();
  selected_.clear();
  if (list == nullptr) return;
  PrepareList(list, {{L"", 30}, {L"文件夹", 300}, {L"时间", 140}}, 1);
  const std::wstring root = engine_->GetDiskRoot();
  list->SetRedraw(false, false);
  for (const EmptyFolderEntry& entry : entries) {
    auto* item = new CUIDuplicateListItem();
    list->AddItem(list->GetCount(), item);
    // The local path identifies the folder for deletion; the cloud path is what the user reads.
    const std::wstring local = Below(root, entry.relativePath);
    item->SetText(local.c_str());
    item->SetToolTip(InCloud(entry.relativePath).c_str());
    item->CUIListTextElement::SetText(1, InCloud(entry.relativePath).c_str());
    item->SetImage(1, FolderIcon());
    item->CUIListTextElement::SetText(2, TimeText(entry.time).c_str());
    item->SetData(static_cast<UINT_PTR>(LocalSeconds(entry.time)));
    item->SetChecked(true);
    item->SetDrawFlags(kDupChecked);
    selected_.push_back(local);
  }
  list->SetRedraw(true, true);
  UpdateButtons();
}

void CDlgEmptyFolderModal::UpdateButtons() {
  CUIList* list = List();
  const int rows = list != nullptr ? list->GetCount() : 0;
  // Select all is available while at least one row is missing from selected_.
  SetEnabled(L"LinkSelectAll", rows != static_cast<int>(selected_.size()));
  SetEnabled(L"LinkCancelAllSelected", !selected_.empty());
  SetEnabled(L"BtnDeleteFile", !selected_.empty());
}

void CDlgEmptyFolderModal::CheckAll(bool check) {
  // Rebuilt from the list, so a path that was already selected does not appear twice.
  selected_.clear();
  CUIList* list = List();
  for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
    CUIDuplicateListItem* row = AsRow(list->GetItemAt(i));
    if (row == nullptr) continue;
    row->SetChecked(check);
    row->SetDrawFlags(check ? static_cast<uint32_t>(kDupChecked) : 0u);
    if (check) selected_.push_back(row->GetText().GetData());
  }
  if (list != nullptr) list->Invalidate();
  UpdateButtons();
}

void CDlgEmptyFolderModal::Notify(TNotifyUI& msg) {
  const CStdString name = msg.pSender != nullptr ? msg.pSender->GetName() : CStdString();
  if (msg.Type == NotifyClick && name == L"BtnDeleteFile") {
    // The close is posted, so the code below still runs; it may be handled while one of the boxes
    // is open. That is why the boxes and the recycle step are given m_hOwner and not this window.
    PostMessage(WM_CLOSE);
    // Deleting a folder deletes whatever the cloud holds in it: while the engine has changes
    // left to take up, or has lost the service, a file another computer put there may be
    // missing from the catalogue, so no folder is known to be empty.
    if (engine_->SyncState() != kEngineStateMonitor) {
      host_->MessageBox(m_hOwner, L"网盘正在同步或没有连接，无法确认这些文件夹仍是空的，没有删除，请稍后重试。", kCaption,
                        kIconExclamation);
      return;
    }
    // The list shows what the scan found; a folder that got something since is kept.
    std::vector<std::wstring> stillEmpty;
    for (const std::wstring& folder : selected_)
      if (FolderStillEmpty(folder, engine_->Catalogue())) stillEmpty.push_back(folder);
    // With 5 folders selected and 3 still empty, the user is told that 2 were kept, and the 3 go
    // on to the recycle step.
    if (stillEmpty.size() < selected_.size())
      host_->MessageBox(m_hOwner,
                        FormatText(L"有%d个文件夹已不是空文件夹，没有删除。",
                                   static_cast<int>(selected_.size() - stillEmpty.size())),
                        kCaption, kIconExclamation);
    std::vector<std::wstring> removed;
    // removed receives what really went, and may stay empty. The notice to the owner and the
    // engine's refresh depend on it and not on the selection.
    if (!stillEmpty.empty()) host_->ConfirmRecycle(stillEmpty, &removed, m_hOwner);
    if (!removed.empty()) {
      if (m_hOwner != nullptr && IsWindow(m_hOwner))
        PostMessageW(m_hOwner, WM_EMPTY_FOLDERS_DELETED, static_cast<WPARAM>(removed.size()), 0);
      engine_->RequestRefresh();
    }
    return;
  }
  if (msg.Type == NotifyLink && name == L"LinkCancelAllSelected") return CheckAll(false);
  if (msg.Type == NotifyLink && name == L"LinkSelectAll") return CheckAll(true);
  if (msg.Type == kNotifyRowCheckChanged) {
    if (CUIDuplicateListItem* row = AsRow(msg.pSender)) {
      const std::wstring path = row->GetText().GetData();
      row->SetDrawFlags(row->GetCheck() ? static_cast<uint32_t>(kDupChecked) : 0u);
      // Erased first and added again if checked, so a path stands in selected_ at most once
      // however often the row reports a change.
      selected_.erase(std::remove(selected_.begin(), selected_.end(), path), selected_.end());
      if (row->GetCheck() && !path.empty()) selected_.push_back(path);
      UpdateButtons();
    }
    return;
  }
  CUIXmlSkinWindow::Notify(msg);
}

// ---- the waiting window of a deletion ----

CDlgWaitingModal::CDlgWaitingModal(IDuplicateEngine* engine, IDuplicateHost* host) : engine_(engine), host_(host) {}

// The thread uses this object's members, so it must be joined before they are destroyed.
CDlgWaitingModal::~CDlgWaitingModal() { StopWorker(); }

void CDlgWaitingModal::OnCreate() {
  CUIXmlSkinWindow::OnCreate();
  PlayAnimation(*this, true);
  // One thread per window: assigning to a joinable std::thread would end the program.
  if (worker_.joinable()) return;
  stop_ = false;
  // The handle and the root are captured by value, so the thread does not read them from members
  // the window thread may change.
  HWND hwnd = m_hWnd;
  const std::wstring root = engine_->GetDiskRoot();
  worker_ = std::thread([this, hwnd, root] {
    // The copies kept must still be in the cloud itself, not only in this computer's
    // catalogue, and hold the same content: another computer deleting duplicates at the same
    // moment may have deleted or replaced them, keeping the very copies deleted here, and the
    // catalogue learns of that only later. So the service is asked for them last, once the
    // delete list for the kept copies as the catalogue lists them is made (with its own
    // questions about whole folders): no other question lies between that answer and the
    // deletion. A kept copy the answer does not confirm only takes checked copies off the list.
    BuildDeletion(root, kept_, true);
    if (!kept_.empty() && !stop_) {
      // A copy is marked, so kept_ itself stays as the caller filled it.
      std::vector<ListedCopy> kept = kept_;
      std::vector<std::wstring> paths;
      for (const ListedCopy& copy : kept) paths.push_back(copy.relative);
      std::map<std::wstring, std::wstring> held;
      // When the service does not answer, no kept copy counts as confirmed. The flag lets
      // DeleteCheckedFiles tell this case from files that have changed since the scan.
      serviceUnanswered_ = !engine_->FilesOnService(paths, stop_, &held);
      bool allHeld = true;
      for (ListedCopy& copy : kept) {
        // The catalogue and the service may write a hash in either letter case.
        const auto found = held.find(copy.relative);
        // A path missing from the answer means the copy is gone; a different hash means its
        // content was replaced. Both leave onService false.
        copy.onService = !serviceUnanswered_ && found != held.end() && desk::EqualsNoCase(found->second, copy.hash);
        allHeld = allHeld && copy.onService;
      }
      // The second list is made without questions, so the answer just received stays the latest
      // word before the deletion.
      if (!allHeld) BuildDeletion(root, kept, false);
    }
    PostMessageW(hwnd, stop_ ? WM_CLOSE : WM_WAITING_DELETE, 0, 0);
  });
}

// Fills two versions of the delete list: wholePaths_ with complete folders as single items, and
// filePaths_ with the checked files alone. HandleMessage picks one. It can run twice, first with
// questions to the service and then without.
void CDlgWaitingModal::BuildDeletion(const std::wstring& root, const std::vector<ListedCopy>& kept, bool askService) {
  // The folders the service was asked about; a second list without questions may keep only those.
  std::set<std::wstring> asked;
  // Reads the lists of the previous run, so it must come before they are rebuilt; in the first run
  // they are empty. If folder a had both its files checked, wholePaths_ holds a and filePaths_
  // holds a/1 and a/2, which leaves a as the folder asked about.
  for (const std::wstring& path : wholePaths_)
    if (std::find(filePaths_.begin(), filePaths_.end(), path) == filePaths_.end()) asked.insert(path);
  plan_ = CDeletePlan();
  wholeFolders_ = 0;
  for (const std::wstring& path : CopiesStillDuplicated(checked_, kept, root, engine_->Catalogue(), stop_, &skipped_))
    plan_.AddPath(path);
  plan_.MarkWholeFolders(root, engine_->Catalogue(), stop_);
  wholePaths_ = plan_.Collect(root, true, &wholeFolders_, stop_);
  filePaths_ = plan_.Collect(root, false, nullptr, stop_);
  // The unconfirmed flag may keep an older value here; HandleMessage looks at it only when there
  // are whole folders.
  if (wholeFolders_ == 0) return;
  // A folder deleted as one item takes whatever the cloud holds in it: what the service
  // holds there must be what the catalogue lists, or a file another computer just put there
  // would go with it. One folder the service does not confirm keeps them all (only the
  // checked files go), so the questions end there.
  const std::set<std::wstring> files(filePaths_.begin(), filePaths_.end());
  const bool unconfirmed = std::any_of(wholePaths_.begin(), wholePaths_.end(), [&](const std::wstring& path) {
    // A path found in both lists is a plain file and needs no question. Once the job is stopped no
    // further questions are asked, because the result will not be used.
    if (files.count(path) || stop_) return false;
    return askService ? !ServiceHoldsOnlyListed(root, path) : !asked.count(path);
  });
  // any_of ends at the first unconfirmed folder, so some folders in the first list may not have
  // been asked about. Carrying that doubt into the second run keeps them from counting as
  // confirmed.
  wholeFoldersUnconfirmed_ = askService ? unconfirmed : wholeFoldersUnconfirmed_ || unconfirmed;
}

LRESULT CDlgWaitingModal::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_WAITING_DELETE) {
    // The worker writes the lists without a lock; joining it before they are read is what makes
    // its results visible here.
    if (worker_.joinable()) worker_.join();
    // Deleting a folder deletes whatever the cloud holds in it. The catalogue lists all of
    // that only once the engine has taken up every change; while it still works (or has lost
    // the service) a file another computer put there may be missing from it.
    if (wholeFolders_ > 0 && (wholeFoldersUnconfirmed_ || engine_->SyncState() != kEngineStateMonitor)) {
      // Falls back to the checked files alone and leaves the folders standing. The number of
      // folders kept is reported to the user by DeleteCheckedFiles.
      paths_ = filePaths_;
      keptFolders_ = wholeFolders_;
    } else {
      paths_ = wholePaths_;
    }
    // removed_ receives what really went. DeleteCheckedFiles later uses it to decide which rows
    // leave the list.
    host_->ConfirmRecycle(paths_, &removed_, m_hWnd);
    if (!removed_.empty()) engine_->RequestRefresh();
    PostMessage(WM_CLOSE);
    return 0;
  }
  // Reports the background as erased, so no default fill is painted.
  if (msg == WM_ERASEBKGND) return 1;
  return CUIXmlSkinWindow::HandleMessage(msg, wParam, lParam);
}

bool CDlgWaitingModal::ServiceHoldsOnlyListed(const std::wstring& root, const std::wstring& folder) {
  std::vector<CatalogueEntry> onService, listed;
  // Cuts the local root off: with root "D:/disk", the folder "D:/disk/a/b" is asked for as "/a/b",
  // and the root itself as "/".
  const std::wstring cloud = folder.size() > root.size() ? folder.substr(root.size()) : std::wstring(L"/");
  // If either side cannot be listed, the folder counts as unconfirmed and is not deleted as one
  // item.
  if (!engine_->FolderOnService(cloud, stop_, &onService) || !engine_->Catalogue().ListFolder(folder, &listed))
    return false;
  std::map<std::wstring, bool> names;  // name -> folder, as the catalogue lists them
  for (const CatalogueEntry& entry : listed)
    names[entry.path.substr(entry.path.find_last_of(L"/\\") + 1)] = entry.folder;
  // The comparison runs one way: something the service holds and the catalogue lacks fails, while
  // something listed only in the catalogue does not matter, since deleting the folder loses
  // nothing unknown.
  for (const CatalogueEntry& entry : onService) {
    const auto found = names.find(entry.path);
    // The same name as a file on one side and a folder on the other is a mismatch too.
    if (found == names.end() || found->second != entry.folder) return false;
    // Goes down into each subfolder, asking the service once per folder, and ends at the first
    // difference.
    if (entry.folder && !ServiceHoldsOnlyListed(root, folder + L"/" + entry.path)) return false;
  }
  return true;
}

void CDlgWaitingModal::OnFinalMessage(HWND hwnd) {
  CUIXmlSkinWindow::OnFinalMessage(hwnd);
  StopWorker();
}

void CDlgWaitingModal::StopWorker() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

}  // namespace extras
