// CFileListCtrlEx: file comparisons, keyboard commands, folder aliases, tooltips and the
// clipboard-viewer chain.
#include "lists/file_list.h"

#include "foundation/base_util.h"
#include "foundation/text_format.h"
#include "lists/list_messages.h"
#include "win/clipboard.h"

namespace {

constexpr UINT_PTR kClearCutTimer = 9000;
constexpr int kRowTooltipHeight = 60;  // the tool rectangle of a row tooltip (cells: 20)
constexpr UINT kClearCutDelayMs = 10;

const FileListItem* DataOf(const RowInfo* row) { return row ? static_cast<const FileListItem*>(row->data) : nullptr; }

// Folders first: -1 a before b, 1 after, 0 when both are alike.
int FolderOrder(const FileListItem* a, const FileListItem* b) {
  if (a->isFolder == 1 && b->isFolder != 1) return -1;
  if (a->isFolder != 1 && b->isFolder == 1) return 1;
  return 0;
}

std::wstring LowerAscii(const wchar_t* text) {
  std::wstring lowered = text ? text : L"";
  ToLowerWString(lowered);
  return lowered;
}

}  // namespace

bool CFileListCtrlEx::CompareByName(const RowInfo* a, const RowInfo* b) {
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (!x || !y || a->cells.empty() || b->cells.empty()) return false;
  if (int f = FolderOrder(x, y)) return f < 0;
  tv_timer_mark();
  return CompareNaturalA(a->cells[0]->sortKey.c_str(), b->cells[0]->sortKey.c_str()) < 0;
}

bool CFileListCtrlEx::CompareByLocation(const RowInfo* a, const RowInfo* b) {
  if (!DataOf(a) || !DataOf(b) || a->cells.size() < 2 || b->cells.size() < 2) return false;
  int c = a->cells[1]->text.Compare(b->cells[1]->text.GetString());
  if (c != 0) return c < 0;
  return CompareByName(a, b);
}

bool CFileListCtrlEx::CompareByTime(const RowInfo* a, const RowInfo* b) {
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (!x || !y) return false;
  if (int f = FolderOrder(x, y)) return f < 0;
  if (x->mtime != y->mtime) return x->mtime < y->mtime;
  return CompareByName(a, b);
}

bool CFileListCtrlEx::CompareByType(const RowInfo* a, const RowInfo* b) {
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (!x || !y || a->cells.size() < 4 || b->cells.size() < 4) return false;
  if (int f = FolderOrder(x, y)) return f < 0;
  tv_timer_mark();
  const std::string& p = a->cells[3]->sortKey;
  const std::string& q = b->cells[3]->sortKey;
  if (p != q) return p < q;  // std::string compares bytes as unsigned
  return CompareByName(a, b);
}

bool CFileListCtrlEx::CompareBySize(const RowInfo* a, const RowInfo* b) {
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (!x || !y) return false;
  if (x->size != y->size) return x->size < y->size;
  return CompareByName(a, b);
}

namespace {

// The parts of CompareByName: folders first, then the name's sort key.
bool NameParts(const RowInfo* row, SortKeyParts* parts) {
  const FileListItem* item = DataOf(row);
  if (item == nullptr || row->cells.empty()) return false;
  parts->first = item->isFolder == 1 ? 0 : 1;
  parts->text = &row->cells[0]->sortKey;
  return true;
}

// CompareByTime: folders first, the time, then the name.
bool TimeParts(const RowInfo* row, SortKeyParts* parts) {
  if (!NameParts(row, parts)) return false;
  parts->second = static_cast<long long>(DataOf(row)->mtime);
  return true;
}

// CompareBySize: the size alone decides before the name (folders first among equal sizes).
bool SizeParts(const RowInfo* row, SortKeyParts* parts) {
  if (!NameParts(row, parts)) return false;
  parts->second = parts->first;
  // Unsigned order in a signed field: the top bit flipped.
  parts->first = static_cast<long long>(DataOf(row)->size ^ (1ULL << 63));
  return true;
}

}  // namespace

ListSortKeyFunc CFileListCtrlEx::SortPartsOf(ListCompareFunc compare) {
  if (compare == &CompareByName) return &NameParts;
  if (compare == &CompareByTime) return &TimeParts;
  if (compare == &CompareBySize) return &SizeParts;
  return nullptr;
}

void CFileListCtrlEx::SetRootPath(const CString& path) {
  CString root(path);
  while (!root.IsEmpty() && root[root.GetLength() - 1] == L'\\') root.Truncate(root.GetLength() - 1);
  m_strRootPath = root;
}

void CFileListCtrlEx::SetFolderAlias(const wchar_t* path, const wchar_t* alias) {
  std::wstring key = LowerAscii(path);
  if (alias == nullptr) {
    m_mapFolderAlias.erase(key);
    return;
  }
  m_mapFolderAlias.emplace(key, alias);
}

std::wstring CFileListCtrlEx::GetFolderAlias(const wchar_t* path) const {
  auto it = m_mapFolderAlias.find(LowerAscii(path));
  return it == m_mapFolderAlias.end() ? std::wstring() : it->second;
}

CString CFileListCtrlEx::ComposeTooltip(int row) {
  CAutoLock lock(&itemLock);
  CString text;
  for (const TooltipField& field : m_vecTooltipFields) {
    CString cell = GetCellText(row, field.column);
    if (cell.IsEmpty()) continue;
    text += field.label;
    text += cell;
    text += L"\r\n";
  }
  return text;
}

int CFileListCtrlEx::GetSortKey() {
  CAutoLock lock(&itemLock);
  return GetColumnSortKey(sortColumn);
}

void CFileListCtrlEx::InstallClipboardViewer() {
  if (m_bClipboardViewer == 1 || m_hWnd == nullptr) return;
  m_bSettingClipboardViewer = 1;
  m_hNextClipboardViewer = SetClipboardViewer(m_hWnd);
  m_bSettingClipboardViewer = 0;
  m_bClipboardViewer = 1;
}

void CFileListCtrlEx::RemoveClipboardViewer() {
  if (m_bClipboardViewer) ChangeClipboardChain(m_hWnd, m_hNextClipboardViewer);
  m_hNextClipboardViewer = nullptr;
  m_bClipboardViewer = 0;
}

void CFileListCtrlEx::ClearCutItems() {
  bool changed = false;
  {
    CAutoLock lock(&itemLock);
    for (RowInfo* row : rows) {
      if (row->cut) {
        row->cut = false;
        row->dirty = true;
        changed = true;
      }
    }
  }
  if (changed) RequestRedraw(false, false, -1);
}

void CFileListCtrlEx::SetDragDrop(std::unique_ptr<IFileListDragDrop> dragDrop) {
  m_pDragDrop = std::move(dragDrop);
  if (m_pDragDrop && m_hWnd != nullptr && !m_bDropRegistered) m_bDropRegistered = Register(this) != FALSE;
}

DROPEFFECT CFileListCtrlEx::OnDragEnter(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) {
  return m_pDragDrop ? m_pDragDrop->OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT CFileListCtrlEx::OnDragOver(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) {
  return m_pDragDrop ? m_pDragDrop->OnDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT CFileListCtrlEx::OnDropEx(CWnd*, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                     CPoint point) {
  return m_pDragDrop ? m_pDragDrop->OnDropEx(data, dropDefault, dropList, point) : DROPEFFECT_NONE;
}

void CFileListCtrlEx::OnDragLeave(CWnd*) {
  if (m_pDragDrop) m_pDragDrop->OnDragLeave();
}

void CFileListCtrlEx::PostCommand(int id, const char* statLine, int statEvent) {
  const ListHooks& hooks = GetListHooks();
  if (statLine && hooks.sendStat) hooks.sendStat(statLine);
  if (statEvent && hooks.recordStatEvent) hooks.recordStatEvent(statEvent);
  PostToParent(WM_LIST_COMMAND, static_cast<WPARAM>(id), 0);
}

void CFileListCtrlEx::OnKeyDown(WPARAM key) {
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  if (ctrl && !alt) {
    switch (key) {
      case 'A': SelectAllItems(true); break;
      case 'C': PostCommand(kCmdCopy, nullptr, 0); break;
      case 'V': PostCommand(kCmdPaste, nullptr, 0); break;
      case 'X': PostCommand(kCmdCut, nullptr, 0); break;
      default: break;
    }
    return;
  }
  switch (key) {
    case VK_DELETE:
      PostCommand(kCmdDelete,
                  "pellor/userclick.html?types=nimbal&action=file_operations&from=4&fangshi=2&ver={ver}&mid={mid}&zt={zt}&pid={pid}",
                  263);
      break;
    case VK_F2: PostCommand(kCmdRename, nullptr, 260); break;
    case VK_F5:
      PostCommand(kCmdRefresh,
                  "pellor/userclick.html?types=nimbal&action=file_operations&from=5&fangshi=2&ver={ver}&mid={mid}&zt={zt}&pid={pid}",
                  265);
      break;
    default: break;
  }
}

LRESULT CFileListCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEHOVER: {
      // The row's tooltip in place of the cell's: its configured columns, one a line.
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      CString tip;
      {
        CAutoLock lock(&itemLock);
        int column = -1;
        const int row = HitTest(p, &column);
        if (row >= 0 && row < kHitPlaceholder) tip = ComposeTooltip(row);
        hoverTracking = 0;
      }
      if (!tip.IsEmpty()) ShowTooltip(tip, p, kRowTooltipHeight);
      return 0;
    }
    case WM_KEYDOWN: {
      LRESULT r = CSimpleListCtrl::WindowProc(message, wParam, lParam);
      OnKeyDown(wParam);
      return r;
    }
    case WM_RBUTTONUP: {
      LRESULT r = CSimpleListCtrl::WindowProc(message, wParam, lParam);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(m_hWnd, &client);
      if (GetParentHwnd() && p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) {
        SendToParent(WM_LIST_CONTEXT_MENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(p.x, p.y));
      }
      return r;
    }
    case WM_DRAWCLIPBOARD:
      // SetClipboardViewer announces the current clipboard at once: that is no change.
      if (m_bSettingClipboardViewer) return 0;
      if (m_hNextClipboardViewer && IsWindow(m_hNextClipboardViewer)) {
        SendMessageW(m_hNextClipboardViewer, message, wParam, lParam);
      }
      SetTimer(m_hWnd, kClearCutTimer, kClearCutDelayMs, nullptr);
      return 0;
    case WM_CHANGECBCHAIN:
      if (reinterpret_cast<HWND>(wParam) == m_hNextClipboardViewer) {
        m_hNextClipboardViewer = reinterpret_cast<HWND>(lParam);
      } else if (m_hNextClipboardViewer && IsWindow(m_hNextClipboardViewer)) {
        SendMessageW(m_hNextClipboardViewer, message, wParam, lParam);
      }
      return 0;
    case WM_LIST_SHELL_CHANGE:
      return m_pDragDrop ? m_pDragDrop->OnShellChange(wParam, lParam) : 0;
    case WM_TIMER: {
      if (m_pDragDrop && m_pDragDrop->OnTimer(wParam)) return 0;
      LRESULT r = CSimpleListCtrl::WindowProc(message, wParam, lParam);
      if (wParam == kClearCutTimer) {
        KillTimer(m_hWnd, kClearCutTimer);
        ClearCutItems();
      }
      return r;
    }
    case WM_CREATE: {
      LRESULT r = CSimpleListCtrl::WindowProc(message, wParam, lParam);
      if (m_pDragDrop && !m_bDropRegistered) m_bDropRegistered = Register(this) != FALSE;
      return r;
    }
    case WM_DESTROY:
      RemoveClipboardViewer();
      if (m_bDropRegistered) Revoke();
      m_bDropRegistered = false;
      break;
    default:
      break;
  }
  return CSimpleListCtrl::WindowProc(message, wParam, lParam);
}
