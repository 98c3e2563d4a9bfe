#include "albums/photo_list_ctrl.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>

#include "albums/album_message_box.h"
#include "albums/album_model.h"
#include "foundation/file_util.h"
#include "foundation/text_format.h"
#include "photo/picture_files.h"
#include "ui/render.h"
#include "foundation/path_util.h"
#include "shell/clipboard.h"
#include "shell/drag_objects.h"
#include "win/clipboard.h"
#include "win/dragdrop.h"
#include "win/folders.h"
#include "win/pidl.h"
#include "win/shellnotify.h"
#include "win/text.h"
#include "win/time.h"

namespace skydesk {

namespace {

constexpr int kDropToastMs = 3000;
constexpr UINT_PTR kCutMarkTimer = 9000;
constexpr int kGripSize = 10;
constexpr WPARAM kSizeBottomRight = 8;  // WMSZ_BOTTOMRIGHT  // clears the cut marks after a clipboard change

struct NamedCommand {
  const wchar_t* name;
  int id;
};
constexpr NamedCommand kCommands[] = {
    {L"sortbyname", 10004}, {L"sortbytime", 10005}, {L"sortbytype", 10006}, {L"sortbysize", 10007},
    {L"delete", 10018},     {L"download", 10019},   {L"open", 10020},       {L"copy", 10021},
    {L"cut", 10022},        {L"paste", 10023},      {L"rename", 10024},     {L"addfile", 10025},
    {L"cancelfile", 10026}, {L"retry", 10027},      {L"refresh", 10028},
};

std::string NameKey(const CBaseListRow* row) {
  const BaseSubItem* cell = row->GetSubItem(0);
  if (cell == nullptr) return std::string();
  return !cell->m_sortKey.empty() ? cell->m_sortKey : win::WideToUtf8(cell->m_text.view());
}

bool IsPictureExtension(const CString& path) { return IsPictureFile(path); }

CString WithoutTrailingSlash(CString path) {
  while (path.GetLength() > 1 && path[path.GetLength() - 1] == L'/') path = path.Left(path.GetLength() - 1);
  return path;
}

}  // namespace

std::time_t RowUnixTime(unsigned long long fileTime) {
  const FILETIME ft{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
  return FileTimeToUnixSeconds(ft);
}

CString GetWeekdayName(int day) {
  static const wchar_t* const kNames[] = {L"星期天", L"星期一", L"星期二", L"星期三", L"星期四", L"星期五", L"星期六"};
  return day >= 1 && day <= 7 ? CString(kNames[day - 1]) : CString();
}

bool ComparePhotoItemsByName(const CBaseListRow* a, const CBaseListRow* b) {
  if (a == nullptr || b == nullptr || a->m_subItems.empty() || b->m_subItems.empty()) return false;
  return CompareNaturalA(NameKey(a).c_str(), NameKey(b).c_str()) < 0;
}

bool ComparePhotoItemsByTime(const CBaseListRow* a, const CBaseListRow* b) {
  if (a->m_time != b->m_time) return a->m_time < b->m_time;
  return ComparePhotoItemsByName(a, b);
}

bool CompareGroupKeys(const CBaseListGroup* a, const CBaseListGroup* b) { return a->m_key < b->m_key; }

std::vector<BYTE> EncodeDropDescription(int type, const CString& message, const CString& insert) {
  std::vector<BYTE> out(kDropDescriptionBytes, 0);
  const uint32_t t = static_cast<uint32_t>(type);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(t >> (8 * i));
  auto put = [&out](size_t at, const CString& text) {
    const std::string bytes = win::WideToUtf16Le(text.view());
    const size_t n = std::min<size_t>(bytes.size(), 2 * 259);  // room for the closing null
    std::memcpy(out.data() + at, bytes.data(), n & ~size_t{1});
  };
  put(4, message);
  put(4 + 520, insert);
  return out;
}

void WriteDropDescription(COleDataObject* data, const std::vector<BYTE>& record) {
  IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
  if (object == nullptr) return;
  HGLOBAL block = win::MakeGlobalBytes(record.data(), record.size());
  if (block == nullptr) return;
  FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_DROPDESCRIPTION)), nullptr, DVASPECT_CONTENT,
                   -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  // The data object takes the block, or it is freed here.
  if (FAILED(object->SetData(&format, &medium, TRUE))) GlobalFree(block);
}

DropVerdict ValidateDropPaths(const std::vector<CString>& paths) {
  DropVerdict v;
  if (paths.empty()) return v;  // no files: invalid
  for (const CString& path : paths) {
    const bool good = !IsRecycleBinFolder(path) && (IsPictureExtension(path) || IsDirectory(path));
    if (good) continue;
    v.image = DROPIMAGE_NONE;
    v.message = IsOwnClipboardMarkerFile(path.str()) ? CString() : CString(L"相册不支持这种文件类型");
    v.effect = DROPEFFECT_NONE;
    return v;
  }
  v.image = DROPIMAGE_COPY;
  v.message = L"上传到相册";
  v.effect = DROPEFFECT_COPY;
  return v;
}

std::vector<CString> CollectDroppedPictures(const std::vector<CString>& paths) {
  std::vector<CString> out;
  for (const CString& path : paths) {
    if (IsPictureFile(path)) out.push_back(path);
    else if (IsDirectory(path)) CollectFolderPictures(out, path);
  }
  return out;
}

// ---- the control ----

CPhotoListCtrlEx::CPhotoListCtrlEx() = default;

CPhotoListCtrlEx::~CPhotoListCtrlEx() {
  if (m_dropRegistered) Revoke();
}

void CPhotoListCtrlEx::SetGroupingMode(int mode) {
  {
    CAutoLock lock(&m_listLock);  // the drawing thread reads it while it regroups
    if (m_groupingMode == mode) return;
    m_groupingMode = mode;
  }
  RequestRegroup();
}

void CPhotoListCtrlEx::RequestRegroup() {
  m_regroup = true;
  RequestRedraw(true, false, -1);
}

void CPhotoListCtrlEx::SetGroupsDescending(bool descending) {
  CAutoLock lock(&m_listLock);
  m_groupsDescending = descending;
}

void CPhotoListCtrlEx::BuildGroups() {
  CAutoLock lock(&m_listLock);
  std::set<CString> collapsed;
  for (const CBaseListGroup* g : m_groups)
    if (g->m_expanded == 0) collapsed.insert(g->m_key);
  DeleteAllGroups();
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  bool first = true;
  std::time_t previous = 0;
  std::tm startTm{};
  CString key;
  for (CBaseListRow* row : m_rows) {
    std::tm tm{};
    const std::time_t t = RowUnixTime(row->m_time);
    localtime_r(&t, &tm);
    if (m_groupingMode == kTimeGroups) {
      const bool near = !first && std::llabs(static_cast<long long>(t - previous)) <= kTimeGroupGapMinutes * 60LL;
      const bool sameDay = !first && tm.tm_year == startTm.tm_year && tm.tm_mon == startTm.tm_mon &&
                           tm.tm_mday == startTm.tm_mday;
      if (!(near && sameDay)) {
        startTm = tm;
        key.Format(L"%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
      }
      previous = t;
      first = false;
    } else if (m_groupingMode == kTextGroups) {
      key = row->m_subText;
    } else {
      key.Empty();
    }
    row->m_groupKey = key;
    auto it = m_groupMap.find(key);
    if (it != m_groupMap.end()) {
      it->second->m_items.push_back(row);
      it->second->m_totalCount = static_cast<int>(it->second->m_items.size());
      continue;
    }
    auto* group = new CBaseListGroup(this, key);
    group->m_title.Format(L"%02d%02d", tm.tm_mon + 1, tm.tm_mday);
    group->m_text2.Format(L"%d时 ", tm.tm_hour);
    group->m_text2 += GetWeekdayName(tm.tm_wday + 1);
    if (tm.tm_year != today.tm_year) {
      CString year;
      year.Format(L"  <c #808080>(%d年)</c>", tm.tm_year + 1900);
      group->m_text2 += year;
    }
    group->m_text3 = L"张";
    group->m_items.push_back(row);
    group->m_totalCount = 1;
    if (collapsed.count(key) != 0) group->m_expanded = 0;
    m_groups.push_back(group);
    m_groupMap.emplace(key, group);
  }
}

bool CPhotoListCtrlEx::RegroupIfNeeded() {
  CAutoLock lock(&m_listLock);
  if (!m_regroup || m_emptyMode != 0 || m_groupingMode == kNoGroups) return false;
  BuildGroups();
  std::stable_sort(m_groups.begin(), m_groups.end(), CompareGroupKeys);
  if (m_groupsDescending) std::reverse(m_groups.begin(), m_groups.end());
  // The rows take the groups' order, in the row vector too: a row's index is its place
  // there, which FindItem answers and the index-taking calls read.
  std::vector<CBaseListRow*> ordered;
  ordered.reserve(m_rows.size());
  std::set<CBaseListRow*> placed;
  for (CBaseListGroup* group : m_groups) {
    std::stable_sort(group->m_items.begin(), group->m_items.end(), ComparePhotoItemsByTime);
    std::reverse(group->m_items.begin(), group->m_items.end());  // newest first
    for (CBaseListRow* row : group->m_items) {
      if (row->m_hot != 0 && !PtInRect(&row->m_rect, m_mousePoint)) row->m_hot = 0;
      if (placed.insert(row).second) ordered.push_back(row);
    }
  }
  for (CBaseListRow* row : m_rows)
    if (placed.count(row) == 0) ordered.push_back(row);  // rows in no group keep their order after
  if (ordered.size() == m_rows.size()) m_rows = std::move(ordered);
  for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i]->m_index = static_cast<int>(i);
  m_geometryDirty = true;
  m_orderDirty = true;
  m_regroup = false;
  return true;
}

void CPhotoListCtrlEx::OnDrawCycle() {
  // This cycle's layout request was read before: the new groups get one of their own.
  if (RegroupIfNeeded()) RequestRedraw(true, false, -1);
  CAutoLock lock(&m_listLock);  // the base clears its order flag, which the row setters write under the lock
  CBaseListCtrl::OnDrawCycle();
}

// ---- keys ----

int CPhotoListCtrlEx::CommandIdOfName(const wchar_t* name) {
  if (name == nullptr) return 0;
  for (const NamedCommand& c : kCommands)
    if (std::wcscmp(c.name, name) == 0) return c.id;
  return 0;
}

bool CPhotoListCtrlEx::PostCommandByName(const wchar_t* name) {
  const int id = CommandIdOfName(name);
  if (id == 0) return false;
  return PostToParent(kListCommandMessage, static_cast<WPARAM>(id), 0) != FALSE;
}

bool CPhotoListCtrlEx::HandleShortcutKey(UINT vk, bool ctrl, bool alt) {
  if (ctrl && !alt) {
    switch (vk) {
      case 'C': PostCommandByName(L"copy"); return true;
      case 'V': PostCommandByName(L"paste"); return true;
      case 'X': PostCommandByName(L"cut"); return true;
      case 'Y': PostCommandByName(L"redo"); return true;  // no command: eaten
      case 'Z': PostCommandByName(L"undo"); return true;
      case 'A':
        if (m_multiSelectAllowed) SelectAllItems(TRUE);
        return true;
      default: return false;
    }
  }
  switch (vk) {
    case VK_RETURN: PostCommandByName(L"open"); return true;
    case VK_DELETE: PostCommandByName(L"delete"); return true;
    case VK_F2: PostCommandByName(L"rename"); return true;
    case VK_F5: PostCommandByName(L"refresh"); return true;
    default: return false;
  }
}

BOOL CPhotoListCtrlEx::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && m_hWnd != nullptr && IsWindowEnabled(m_hWnd) &&
      IsWindowVisible(m_hWnd) && GetRenameRow() < 0) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    if (HandleShortcutKey(static_cast<UINT>(msg->wParam), ctrl, alt)) return TRUE;
  }
  return CBaseListCtrl::PreTranslateMessage(msg);
}

// ---- tool tip ----

CString CPhotoListCtrlEx::GetToolTipText(int row) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* r = GetItem(row);
  CString text;
  if (r == nullptr || r->m_kind != kRecordRow) return text;
  auto part = [&](int column, const wchar_t* label) {
    const BaseSubItem* cell = r->GetSubItem(column);
    if (cell == nullptr || cell->m_text.IsEmpty()) return;
    text += label;
    text += cell->m_text;
    text += L"\r\n";
  };
  part(0, L"");
  part(2, L"修改日期：");
  part(3, L"类型：");
  part(4, L"大小：");
  return text;
}

void CPhotoListCtrlEx::OnMouseHover(POINT point) {
  if (!m_toolTips || m_hWnd == nullptr) return;
  int row = -1;
  CString text;
  {
    CAutoLock lock(&m_listLock);
    CBaseListItem* hit = HitTest(point, &row, nullptr);
    if (hit == nullptr || row < 0) return;
    const CBaseListRow* r = GetItem(row);
    if (r == nullptr || r != hit || r->m_kind != kRecordRow) return;
    text = GetToolTipText(row);
  }
  if (text.IsEmpty()) return;
  m_toolTipText = text.str();
  TOOLINFOW info{};
  info.cbSize = sizeof(TOOLINFOW);
  info.uFlags = TTF_IDISHWND;
  info.hwnd = m_hWnd;
  info.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
  info.hinst = nullptr;
  info.lpszText = m_toolTipText.data();
  info.rect = RECT{point.x, point.y, point.x + 100, point.y + 60};
  if (m_toolTipWnd == nullptr)
    m_toolTipWnd = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, nullptr, nullptr);
  if (m_toolTipWnd == nullptr) return;
  if (!m_toolAdded) m_toolAdded = ::SendMessageW(m_toolTipWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
  ::SendMessageW(m_toolTipWnd, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
  if (m_maxTipWidth > 0) ::SendMessageW(m_toolTipWnd, TTM_SETMAXTIPWIDTH, 0, m_maxTipWidth);
  ::SendMessageW(m_toolTipWnd, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
}

// ---- size grip ----

bool CPhotoListCtrlEx::IsOnGrip(POINT screen) const {
  if (m_noGrip) return false;
  HWND main = GetPhotoAblumModel().Environment().mainWindow;
  if (main == nullptr || !IsWindow(main) || IsZoomed(main)) return false;
  RECT frame;
  GetWindowRect(main, &frame);
  const RECT grip{frame.right - kGripSize, frame.bottom - kGripSize, frame.right, frame.bottom};
  return PtInRect(&grip, screen) != FALSE;
}

// ---- cut marks ----

void CPhotoListCtrlEx::UpdateCutMarks(int mode) {
  bool changed = false;
  {
    CAutoLock lock(&m_listLock);
    for (CBaseListRow* row : m_rows) {
      const BYTE mark = mode == 1 && row->m_selected ? 1 : 0;
      if (row->m_dimmed == mark) continue;
      row->m_dimmed = mark;
      row->m_dirty = 1;
      changed = true;
    }
  }
  if (changed) RequestRedraw(false, false, -1);
}

bool CPhotoListCtrlEx::IsCutMarked(int row) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* r = GetItem(row);
  return r != nullptr && r->m_dimmed != 0;
}

void CPhotoListCtrlEx::JoinClipboardChain() {
  if (m_hWnd == nullptr || m_inClipboardChain) return;
  m_ignoreClipboardChange = true;  // joining sends the first WM_DRAWCLIPBOARD at once
  m_nextViewer = SetClipboardViewer(m_hWnd);
  m_ignoreClipboardChange = false;
  m_inClipboardChain = true;
}

void CPhotoListCtrlEx::LeaveClipboardChain() {
  if (m_inClipboardChain && m_hWnd != nullptr) ChangeClipboardChain(m_hWnd, m_nextViewer);
  m_nextViewer = nullptr;
  m_inClipboardChain = false;
}

// ---- drops ----

void CPhotoListCtrlEx::SetDropDescription(COleDataObject* data, const DropVerdict& verdict) {
  std::vector<BYTE> record = verdict.image == DROPIMAGE_INVALID && verdict.message.IsEmpty() && data == nullptr
                                 ? std::vector<BYTE>(kDropDescriptionBytes, 0)
                                 : EncodeDropDescription(verdict.image, verdict.message, CString());
  if (record == m_dropDescription) return;
  m_dropDescription = record;
  WriteDropDescription(data, record);
}

DROPEFFECT CPhotoListCtrlEx::ValidateDrop(COleDataObject* data) {
  if (data == nullptr) {
    SetDropDescription(nullptr, DropVerdict{});
    return DROPEFFECT_NONE;
  }
  IDataObject* object = data->GetIDataObject(FALSE);
  if (object != m_currentData) {
    m_currentData = object;
    m_droppedPaths.clear();
    if (HGLOBAL drop = data->GetGlobalData(CF_HDROP)) {
      if (auto paths = win::DropFilePaths(drop))
        for (const std::wstring& p : *paths) m_droppedPaths.emplace_back(p.c_str());
      GlobalFree(drop);
    }
  }
  const DropVerdict verdict = ValidateDropPaths(m_droppedPaths);
  SetDropDescription(data, verdict);
  return verdict.effect;
}

DROPEFFECT CPhotoListCtrlEx::OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) {
  if (!IsDropTargetEnabled()) return DROPEFFECT_NONE;
  return ValidateDrop(data);
}

DROPEFFECT CPhotoListCtrlEx::OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) {
  if (!IsDropTargetEnabled()) return DROPEFFECT_NONE;
  return ValidateDrop(data);
}

void CPhotoListCtrlEx::ForgetDrag() {
  m_dropDescription.assign(kDropDescriptionBytes, 0);
  m_currentData = nullptr;
  m_droppedPaths.clear();
}

BOOL CPhotoListCtrlEx::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) {
  ForgetDrag();
  return FALSE;
}

void CPhotoListCtrlEx::OnDragLeave(CWnd*) { ForgetDrag(); }

DROPEFFECT CPhotoListCtrlEx::OnDropEx(CWnd*, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT, CPoint point) {
  if (!IsDropTargetEnabled()) return DROPEFFECT_NONE;
  ValidateDrop(data);  // the paths of this data object
  if (!m_droppedPaths.empty() && ValidateDropPaths(m_droppedPaths).effect != DROPEFFECT_NONE)
    DropPaths(m_droppedPaths, POINT{point.x, point.y});
  ForgetDrag();
  return dropDefault;
}

CString CPhotoListCtrlEx::GetRowKey(int row) const {
  CAutoLock lock(&m_listLock);
  const CBaseListRow* item = GetItem(row);
  if (item == nullptr) return CString();
  return RowKeyOf(*item);
}

CString CPhotoListCtrlEx::RowKeyOf(const CBaseListRow& row) {
  // The list keeps its keys lower-cased; the views keep the key as it came in the sub text.
  return row.m_subText.IsEmpty() ? row.m_key : row.m_subText;
}

void CPhotoListCtrlEx::DropPaths(const std::vector<CString>& paths, POINT point) {
  CString target;
  int row = -1;
  if (HitTest(point, &row, nullptr) != nullptr && row >= 0) target = GetRowKey(row);
  const std::vector<CString> pictures = CollectDroppedPictures(paths);
  if (pictures.empty()) ShowToast(::GetParent(m_hWnd), L"上传的文件夹中没有图片文件！", kDropToastMs);
  OnDropFiles(target, pictures, true);
}

// ---- drag out ----

void CPhotoListCtrlEx::HandDownloadToOwner(const std::vector<std::pair<CString, CString>>& items,
                                           const CString& folder) {
  if (items.empty() || !IsDirectory(folder)) return;
  if (auto owner = GetOwner()) owner->DownloadItemsToFolder(items, folder);
}

std::pair<CString, CString> CPhotoListCtrlEx::DragItemOf(const CBaseListRow* row) const {
  return {row->m_text, RowKeyOf(*row)};
}

void CPhotoListCtrlEx::GetDraggedItems(std::vector<CString>& ids, CString& text) const {
  if (m_dragItems.empty()) return;
  ids.clear();
  for (const auto& [first, second] : m_dragItems) {
    ids.push_back(second);
    text = first;
  }
}

BOOL CPhotoListCtrlEx::StartDrag(int row) {
  BeginDragItems(row);
  return FALSE;  // the drag ran here; the base starts none of its own
}

bool CPhotoListCtrlEx::StartShellNotify() {
  if (m_shellNotifyId != 0) return true;
  LPITEMIDLIST drives = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(m_hWnd, CSIDL_DRIVES, &drives)) || drives == nullptr) return false;
  const SHChangeNotifyEntry entry{drives, TRUE};
  m_shellNotifyId = SHChangeNotifyRegister(m_hWnd, SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_NewDelivery,
                                           SHCNE_RENAMEITEM | SHCNE_CREATE, kListShellNotifyMessage, 1, &entry);
  ILFree(drives);
  return m_shellNotifyId != 0;
}

void CPhotoListCtrlEx::StopShellNotify() {
  if (m_shellNotifyId == 0) return;
  SHChangeNotifyDeregister(m_shellNotifyId);
  m_shellNotifyId = 0;
}

bool CPhotoListCtrlEx::BeginDragItems(int row) {
  std::vector<std::pair<CString, CString>> items;
  {
    CAutoLock lock(&m_listLock);
    for (int index : GetSelectedItems(1))
      if (const CBaseListRow* r = GetItem(index)) items.push_back(DragItemOf(r));
    (void)row;
  }
  if (items.empty()) return false;
  if (!StartShellNotify()) return false;  // nobody would tell where the drop went
  m_dragItems = std::move(items);
  const std::wstring marker = EnsureClipboardMarkerFile();
  FORMATETC format{};
  STGMEDIUM medium{};
  IDataObject* data = nullptr;
  IDropSource* source = nullptr;
  if (FillDataObjectWithFiles(&format, &medium, {marker}) != S_OK ||
      CreateDataObject(&format, &medium, &data, 1) != S_OK) {
    StopShellNotify();
    m_dragItems.clear();
    return false;
  }
  RECT frame{};
  HWND frameOwner = ::GetParent(::GetParent(m_hWnd)) != nullptr ? ::GetParent(::GetParent(m_hWnd)) : m_hWnd;
  ::GetWindowRect(frameOwner, &frame);
  // The drag is made with the left button (1 would be the right one: a left drag would end at once).
  CreateDropSource(&source, 0, data, frame.left, frame.top, frame.right, frame.bottom);
  IDataObjectAsyncCapability* async = nullptr;
  if (SUCCEEDED(data->QueryInterface(IID_IDataObjectAsyncCapability, reinterpret_cast<void**>(&async))) && async)
    async->SetAsyncMode(TRUE);
  m_dragging = true;
  DWORD effect = DROPEFFECT_NONE;
  if (source != nullptr) DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  m_dragging = false;  // the list base ends the press that started the drag
  if (async) {
    // A target that took no asynchronous extraction never ends one: the data object's
    // reference for it is given back here.
    BOOL inOperation = FALSE;
    async->InOperation(&inOperation);
    if (!inOperation) async->EndOperation(S_OK, nullptr, effect);
    async->Release();
  }
  if (source) source->Release();
  data->Release();
  return true;
}

LRESULT CPhotoListCtrlEx::OnShellNotify(WPARAM wParam, LPARAM lParam) {
  if (m_dragItems.empty()) return 0;
  PIDLIST_ABSOLUTE* pidls = nullptr;
  LONG event = 0;
  HANDLE lock = SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wParam), static_cast<DWORD>(lParam), &pidls, &event);
  if (lock == nullptr) return 0;
  if ((event & (SHCNE_RENAMEITEM | SHCNE_CREATE)) != 0 && pidls != nullptr) {
    wchar_t first[520] = {}, second[520] = {};
    if (pidls[0] != nullptr) SHGetPathFromIDListW(pidls[0], first);
    if (pidls[1] != nullptr) SHGetPathFromIDListW(pidls[1], second);
    CString folder;
    if (IsOwnClipboardMarkerFile(first)) {
      const CString home = WithoutTrailingSlash(GetAppDataDir(false));
      folder = WithoutTrailingSlash(GetParentPath(first));
      if (folder == home) {  // the marker itself was renamed or moved out of its home
        folder = second[0] != 0 ? WithoutTrailingSlash(GetParentPath(second)) : CString();
        if (folder == home) folder.Empty();
        if (!folder.IsEmpty()) DeleteFileW(second);
      }
    }
    if (!folder.IsEmpty()) {
      StopShellNotify();
      DeleteFileW(first);
      auto items = std::move(m_dragItems);
      m_dragItems.clear();
      OnDownloadToFolder(items, folder);
    }
  }
  SHChangeNotification_Unlock(lock);
  return 0;
}

// ---- group headers ----

int CPhotoListCtrlEx::DrawTextAt(const CString& text, const TUIFontInfo& style, RECT rc, UINT format) {
  RECT measured = rc;
  CUIRender::DrawStyledText(m_composeDC, measured, text, style, format | DT_CALCRECT, false, nullptr);
  CUIRender::DrawStyledText(m_composeDC, rc, text, style, format, false, nullptr);
  return measured.right - measured.left;
}

void CPhotoListCtrlEx::DrawRowFrame(CBaseListRow* row, int frame) {
  if (row == nullptr || m_composeDC == nullptr || m_stateOverlay.pImage == nullptr || frame < 0 ||
      frame >= std::max(1, m_stateOverlay.nFrameCount))
    return;
  TUIImageInfo image = m_stateOverlay;
  if (row->m_dimmed) image.nAlpha = 128;
  CUIRender::DrawImageFrameDC(m_composeDC, RowRect(row), image, frame, UIDRAW_STYLEBOX);
}

void CPhotoListCtrlEx::DrawStateIcon(CBaseListRow* row, BaseSubItem* cell, const RECT& picture, IconCorner corner) {
  constexpr int kAcross = 10, kDown = 7;
  if (row == nullptr || cell == nullptr || m_composeDC == nullptr || IsRectEmpty(&picture)) return;
  auto icon = m_stateIcons.find(cell->m_state);
  if (icon == m_stateIcons.end() || icon->second == nullptr) return;
  const int w = static_cast<int>(icon->second->GetWidth()), h = static_cast<int>(icon->second->GetHeight());
  RECT at{};
  switch (corner) {
    case IconCorner::kBottomLeft:
      at = RECT{picture.left + kAcross, picture.bottom - kDown - h, picture.left + kAcross + w, picture.bottom - kDown};
      break;
    case IconCorner::kTopRight:
      at = RECT{picture.right - w, picture.top, picture.right, picture.top + h};
      break;
    case IconCorner::kTopRightInset:
      at = RECT{picture.right - kAcross - w, picture.top + kDown, picture.right - kAcross, picture.top + kDown + h};
      break;
  }
  TUIImageInfo info;
  info.pImage = icon->second;
  info.nAlpha = row->m_dimmed ? 128 : 255;
  CUIRender::DrawImageFrameDC(m_composeDC, at, info, 0, UIDRAW_FIT);
}

void CPhotoListCtrlEx::DrawGroupButton(CBaseListGroup* group) {
  if (m_groupButton.pImage == nullptr) return;
  const int frame = m_groupButtonPressed ? 2 : group->m_buttonHot ? 1 : 0;
  const TUIImageInfo& image = group->m_expanded || m_groupButton2.pImage == nullptr ? m_groupButton : m_groupButton2;
  CUIRender::DrawImageFrameDC(m_composeDC, group->GetButtonRect(), image, frame, UIDRAW_CENTER);
}

void CPhotoListCtrlEx::DrawGroupHeader(CBaseListGroup* group, const RECT&) {
  const RECT header = group->m_headerRect;
  constexpr UINT kCentred = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;
  constexpr UINT kBottom = DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX;
  const int height = header.bottom - header.top;
  const int base = header.top + (height - m_dateStyle.nSize) / 2 + m_dateStyle.nSize;
  const int x0 = header.left + 20;
  int o = 0;
  TUIFontInfo small = m_dateStyle;
  small.nSize = m_subtitleStyle.nSize;
  auto number = [](const CString& two) { return two.GetLength() == 2 && two[0] == L'0' ? two.Right(1) : two; };
  const CString& code = group->m_title;
  if (code.GetLength() == 4) {
    o += DrawTextAt(number(code.Left(2)), m_dateStyle, RECT{x0 + o, header.top, header.right, header.bottom}, kCentred) - 4;
    o += DrawTextAt(L"月", small, RECT{x0 + o, header.top, header.right, base}, kBottom);
    o += DrawTextAt(number(code.Right(2)), m_dateStyle, RECT{x0 + o, header.top, header.right, header.bottom}, kCentred) - 4;
    o += DrawTextAt(L"日", small, RECT{x0 + o, header.top, header.right, base}, kBottom);
  }
  DrawTextAt(group->m_text2, m_subtitleStyle, RECT{x0 + o + 7, header.top + 10, header.right - 150, base + 10}, kCentred);
  CString count;
  count.Format(L"%d %s", group->GetShownCount(0), group->m_text3);
  DrawTextAt(count, m_infoStyle, RECT{header.right - 150, header.top, header.right - 50, header.bottom},
             DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  DrawGroupButton(group);
}

// ---- empty state ----

CNoItemInfoEx& CPhotoListCtrlEx::Placeholder(int key) {
  CAutoLock lock(&m_listLock);
  return m_placeholders.try_emplace(key, this).first->second;
}

void CPhotoListCtrlEx::ClearPlaceholders() {
  CAutoLock lock(&m_listLock);
  for (auto& [key, p] : m_placeholders) {
    if (m_hotItem == &p) m_hotItem = nullptr;
    if (m_pressedItem == &p) m_pressedItem = nullptr;
  }
  m_placeholders.clear();
}

void CPhotoListCtrlEx::SetPlaceholderText(int key, const CString& text, bool second) {
  const TUIFontInfo& s = second ? m_placeholderSecondStyle : m_placeholderStyle;
  Placeholder(key).SetTexts(text.str(), s, s, s, s);
  RequestRedraw(false, false, -1);
}

// The empty block (picture, then the placeholders 235 pixels below its top) is centred in
// the item area; an area lower than the block shows it from its top, never above the area,
// where the list's top edge would cut the picture off.
int CPhotoListCtrlEx::EmptyBlockTop() const {
  const RECT area = m_itemArea;
  return area.top + std::max<int>(0, (area.bottom - area.top - m_emptyBlock.top) / 2);
}

void CPhotoListCtrlEx::PlacePlaceholders() {
  const RECT area = m_itemArea;
  int y = EmptyBlockTop() + 235;
  for (auto& [key, p] : m_placeholders) {
    const int height = std::max<int>(p.m_rect.bottom - p.m_rect.top, 24);
    p.m_rect = RECT{area.left, y, area.right, y + height};
    y += height;
  }
}

void CPhotoListCtrlEx::DrawEmptyText() {
  if (m_emptyMode == 0) return;
  if (!m_emptyText.IsEmpty()) {
    CBaseListCtrl::DrawEmptyText();
    return;
  }
  // The empty picture and its placeholder rows; the no-item background belongs to lists that
  // show a line of text instead (it would lie over the rows).
  CAutoLock lock(&m_listLock);
  const RECT area = m_itemArea;
  if (m_emptyImage.pImage != nullptr) {
    const int w = static_cast<int>(m_emptyImage.pImage->GetWidth());
    const int h = static_cast<int>(m_emptyImage.pImage->GetHeight());
    const int x = area.left + (area.right - area.left - w) / 2;
    Gdiplus::Graphics g(m_composeDC);
    g.DrawImage(m_emptyImage.pImage, x, EmptyBlockTop(), w, h);
  }
  PlacePlaceholders();
  for (auto& [key, p] : m_placeholders) p.Draw(m_composeDC, p.m_rect);
}

int CPhotoListCtrlEx::DrawNoItemBackground() {
  const RECT area = m_itemArea;
  if (m_noItemBackground.pImage == nullptr) return area.top;
  const int w = static_cast<int>(m_noItemBackground.pImage->GetWidth());
  const int h = static_cast<int>(m_noItemBackground.pImage->GetHeight());
  const int x = area.left + (area.right - area.left - w) / 2;
  const int y = area.top + std::max(0, (area.bottom - area.top - h) / 2);
  Gdiplus::Graphics g(m_composeDC);
  g.SetClip(Gdiplus::Rect(area.left, area.top, area.right - area.left, area.bottom - area.top));
  g.DrawImage(m_noItemBackground.pImage, x, y, w, h);
  return std::min<int>(y + h, area.bottom);
}

CBaseListItem* CPhotoListCtrlEx::HitTestEmpty(POINT point, int* row) {
  CAutoLock lock(&m_listLock);
  for (auto& [key, p] : m_placeholders) {
    if (!PtInRect(&p.m_rect, point)) continue;
    if (row != nullptr) *row = key;
    return &p;
  }
  return nullptr;
}

void CPhotoListCtrlEx::OnDropFiles(const CString&, const std::vector<CString>&, bool) {}
void CPhotoListCtrlEx::OnDownloadToFolder(const std::vector<std::pair<CString, CString>>&, const CString&) {}
void CPhotoListCtrlEx::SetListState(int state, int code, const CString& text) {
  m_itemColumnText = ItemColumnText(state, code, text);
}

LRESULT CPhotoListCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT r = CBaseListCtrl::WindowProc(message, wParam, lParam);
      if (r != -1 && IsDropTargetEnabled() && !m_dropRegistered) m_dropRegistered = Register(this) != FALSE;
      return r;
    }
    case WM_RBUTTONUP: {
      const LRESULT r = CBaseListCtrl::WindowProc(message, wParam, lParam);
      HWND parent = ::GetParent(m_hWnd);
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      const POINT pt{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                     static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
      if (parent != nullptr && IsWindow(parent) && PtInRect(&client, pt))
        ::SendMessageW(parent, kListRightClickMessage, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(pt.x, pt.y));
      return r;
    }
    case kListShellNotifyMessage:
      return OnShellNotify(wParam, lParam);
    case WM_MOUSEHOVER: {
      const LRESULT r = CBaseListCtrl::WindowProc(message, wParam, lParam);
      OnMouseHover(POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                         static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))});
      return r;
    }
    case WM_NCHITTEST: {
      const POINT screen{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                         static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
      if (IsOnGrip(screen)) return HTBOTTOMRIGHT;
      break;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == static_cast<WPARAM>(HTBOTTOMRIGHT) && !m_noGrip) {
        if (HWND main = GetPhotoAblumModel().Environment().mainWindow) {
          ::PostMessageW(main, WM_SYSCOMMAND, SC_SIZE | kSizeBottomRight, lParam);
          return 0;
        }
      }
      break;
    case WM_DRAWCLIPBOARD:
      if (m_ignoreClipboardChange) break;
      if (m_nextViewer != nullptr && IsWindow(m_nextViewer)) ::SendMessageW(m_nextViewer, message, wParam, lParam);
      ::SetTimer(m_hWnd, kCutMarkTimer, 10, nullptr);
      break;
    case WM_CHANGECBCHAIN:
      if (reinterpret_cast<HWND>(wParam) == m_nextViewer) m_nextViewer = reinterpret_cast<HWND>(lParam);
      else if (m_nextViewer != nullptr && IsWindow(m_nextViewer)) ::SendMessageW(m_nextViewer, message, wParam, lParam);
      break;
    case WM_TIMER:
      if (wParam == kCutMarkTimer) {
        ::KillTimer(m_hWnd, kCutMarkTimer);
        UpdateCutMarks(0);
        return 0;
      }
      break;
    case WM_DESTROY:
      LeaveClipboardChain();
      StopShellNotify();
      if (m_toolTipWnd != nullptr) {
        ::DestroyWindow(m_toolTipWnd);
        m_toolTipWnd = nullptr;
        m_toolAdded = false;
      }
      if (m_dropRegistered) {
        Revoke();
        m_dropRegistered = false;
      }
      break;
    default:
      break;
  }
  return CBaseListCtrl::WindowProc(message, wParam, lParam);
}

}  // namespace skydesk
