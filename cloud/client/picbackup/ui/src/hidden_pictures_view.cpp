// CViewPictureBackupHide: the ignored folders and pictures, their restore and the row
// orders of the file lists' name and location columns.
#include "picbackup_ui/hidden_pictures_view.h"

#include <algorithm>
#include <cwchar>

#include "albums/album_message_box.h"
#include "foundation/file_util.h"
#include "foundation/text_format.h"
#include "lists/list_messages.h"
#include "picbackup_ui/backup_list_ctrl.h"
#include "shell/file_info_manager.h"
#include "ui/skin_manager.h"
#include "win/shell.h"

namespace picbackup_ui {

namespace {

constexpr UINT kListId = 1001;
constexpr int kIconSize = 16;
constexpr COLORREF kRowText = RGB(0x77, 0x77, 0x77);
constexpr int kHitInset = 8;
constexpr int kCaptionTop = 2, kCaptionBottom = 32, kCaptionSide = 2;
const wchar_t* const kEmptyText = L"没有已忽略的图片";
const wchar_t* const kCaption = L"恢复已忽略图片";

const FileListItem* DataOf(const RowInfo* row) { return row ? static_cast<const FileListItem*>(row->data) : nullptr; }

}  // namespace

bool CompareLocationFolderFirst(const RowInfo* a, const RowInfo* b) {
  const FileListItem* x = DataOf(a);
  const FileListItem* y = DataOf(b);
  if (!x || !y || a->cells.size() < 2 || b->cells.size() < 2) return false;
  if (x->isFolder == 1 && y->isFolder != 1) return true;
  if (x->isFolder != 1 && y->isFolder == 1) return false;
  return CompareNaturalA(a->cells[1]->sortKey.c_str(), b->cells[1]->sortKey.c_str()) < 0;
}

CString NameOfPath(const CString& path) {
  const int cut = path.ReverseFind(kPathSeparator);
  return cut < 0 ? path : path.Mid(cut + 1);
}

CString LocationOfPath(const CString& path) {
  const int cut = path.ReverseFind(kPathSeparator);
  return cut < 0 ? path : path.Left(cut);
}

CViewPictureBackupHide::CViewPictureBackupHide(picbackup::CPictureBackupManager& manager) : m_manager(manager) {
  SetSkinFile(L"picture_bakcup\\skin_hide.xml");
  m_ask = [](HWND owner, const CString& text, const CString& caption, SIZE size) {
    const RECT rc{0, 0, size.cx, size.cy};
    return skydesk::ShowPictureBackupMessageBox(owner, text, CString(), caption, MB_OKCANCEL, L"确定", L"取消", &rc, false);
  };
}

CViewPictureBackupHide::~CViewPictureBackupHide() {
  if (m_listening) m_manager.RemoveNotify(this);
  DeleteRows();
}

int CViewPictureBackupHide::AskUser(const CString& text, SIZE size) { return m_ask ? m_ask(m_hWnd, text, kCaption, size) : 2; }

bool CViewPictureBackupHide::OnInitDialog() {
  SetWindowTextW(m_hWnd, L"已忽略图片");
  if (!CUIXmlShadowDialog::OnInitDialog()) return false;
  CreateList();
  ReloadSkin();
  CenterWindow();
  ShowWindow(m_hWnd, SW_SHOW);
  SendMessageW(m_hWnd, kMsgFill, 0, 0);
  m_manager.AddNotify(this);
  m_listening = true;
  return true;
}

// Over "grpMainView" less a pixel on every side; the client area without the group.
RECT CViewPictureBackupHide::ListRect() {
  RECT rc{};
  if (CUIControl* group = FindControl(L"grpMainView")) {
    rc = group->GetPos();
    InflateRect(&rc, -1, -1);
  } else {
    GetClientRect(m_hWnd, &rc);
  }
  return rc;
}

void CViewPictureBackupHide::PlaceList() {
  if (m_list.GetSafeHwnd() == nullptr) return;
  const RECT rc = ListRect();
  SetWindowPos(m_list.GetSafeHwnd(), nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void CViewPictureBackupHide::CreateList() {
  if (!m_list.Create(WS_CHILD | WS_VISIBLE, ListRect(), m_hWnd, kListId)) return;
  m_list.SetDrawEnabled(false, false, false, false);
  m_list.InsertColumn(0, L"名称", 150, DT_SINGLELINE);
  m_list.InsertColumn(1, L"所在位置", 410, DT_SINGLELINE);
  m_list.SetColumnSortKeyText(0, true);
  m_list.SetColumnSortKeyText(1, true);
  m_list.SetColumnSort(0, 0, CompareTreeNodesFolderFirst, 0);
  m_list.SetColumnSort(1, 4, CompareLocationFolderFirst, 0);
  m_list.SetMargins(15, 0, 6, 0);
  m_list.SetFileViewMode(1);
  m_list.ShowPlaceholderRow(false, CString());
  m_list.SetIconSize(kIconSize, kIconSize);
  m_list.SetDisplayMode(1);  // the detail rows with the column header (16-pixel icons)
  m_list.SetDrawEnabled(true, true, false, true);
}

bool CViewPictureBackupHide::ReloadSkin() {
  const bool ok = CUIXmlShadowDialog::ReloadSkin();
  if (m_list.GetSafeHwnd() == nullptr) return ok;
  m_list.SetTextColor(kRowText);
  m_list.SetColumnTextColor(0, RGB(0, 0, 0));
  CSkinManager* skins = GetSkinManager();
  if (skins == nullptr) return ok;
  // The file lists' images and track colours, then this list's own (16-pixel icons take the
  // 48-pixel row buttons). A missing image is skipped.
  LoadListSkinImages(m_list, *skins);
  TUIImageInfo image;
  if (skins->GetImage(L"list_scroll_v.png", image) && image.pImage != nullptr) {
    m_list.SetScrollBarSize(17, 18);
    m_list.SetScrollBarImage(image.pImage);
  }
  if (LoadSkinStrip(*skins, L"picture_bakcup\\listbk.png", 6, &image)) m_list.SetStatusBackgroundImage(image);
  if (LoadSkinStrip(*skins, L"prg_file_sync_info_48.png", 2, &image)) m_list.SetItemProgressImage(image);
  if (LoadSkinStrip(*skins, L"btn_upload_48.png", 3, &image)) m_list.SetItemUploadButtonImage(image);
  if (LoadSkinStrip(*skins, L"checkbox.png", 4, &image)) m_list.SetStateImage(0, image);
  return ok;
}

// ---- rows ----

void CViewPictureBackupHide::BeginUpdate(size_t count) {
  if (count > 0) m_list.SetDrawEnabled(false, false, false, false);
  m_list.Lock();
}

void CViewPictureBackupHide::EndUpdate() {
  if (m_list.GetItemCount(1) == 0) m_list.SetPlaceholderState(1, kEmptyText, true);
  else m_list.SetPlaceholderState(0, CString(), false);
  m_list.SetDrawEnabled(true, true, true, true);
  m_list.Unlock();
}

void CViewPictureBackupHide::AddRow(int kind, const std::wstring& key, const std::wstring& path) {
  const CString k(key.c_str()), full(path.c_str());
  if (k.IsEmpty() || m_list.FindItem(k) >= 0) return;
  Gdiplus::Image* icon = nullptr;
  if (FileInfoManager* icons = GetFileInfoManager()) {
    icon = kind == 1 ? icons->GetIconImage(icons->GetFolderIconIndexForView(), kIconSize)
                     : icons->GetFileImage(path, kIconSize, icons->GetIconIndex(path, false), m_hWnd, false, false);
  }
  const int row = m_list.AddItem(m_list.GetItemCount(1), NameOfPath(full), k, false, icon);
  if (row < 0) return;
  auto* item = new FileListItem();
  item->isFolder = kind;
  item->name = full;
  item->extraText1 = k;  // the manager's key as it gave it (the list keeps its keys lower-cased)
  m_list.SetItemData(row, item);
  m_list.SetItemText(row, 1, LocationOfPath(full), nullptr, false);
}

void CViewPictureBackupHide::DeleteRows() {
  if (m_list.GetSafeHwnd() == nullptr && m_list.GetItemCount(1) == 0) return;
  m_list.Lock();
  std::vector<FileListItem*> data;
  for (int row = 0; row < m_list.GetItemCount(1); ++row) data.push_back(static_cast<FileListItem*>(m_list.GetItemData(row)));
  m_list.DeleteAllItems();
  m_list.Unlock();
  for (FileListItem* item : data) delete item;
}

void CViewPictureBackupHide::RemoveRow(const std::wstring& key) {
  const int row = m_list.FindItem(CString(key.c_str()));
  if (row < 0) return;
  auto* item = static_cast<FileListItem*>(m_list.GetItemData(row));
  m_list.RemoveItem(row);
  delete item;
}

void CViewPictureBackupHide::Fill() {
  m_list.SetPlaceholderState(1, L"正在载入列表，请稍候...", true);
  m_list.SetDrawEnabled(false, false, false, false);
  DeleteRows();
  const picbackup::HiddenFolders folders = m_manager.GetHiddenFolders();
  const picbackup::HiddenPictures pictures = m_manager.GetHiddenPictures();
  BeginUpdate(folders.size() + pictures.size());
  for (const std::wstring& folder : folders) AddRow(1, folder, folder);
  for (const auto& [key, path] : pictures) AddRow(0, key, path);
  EndUpdate();
  PostMessageW(m_hWnd, kMsgSelectionChanged, reinterpret_cast<WPARAM>(m_list.GetSafeHwnd()), 0);
}

void CViewPictureBackupHide::UpdateRecoveryButton() { SetEnabled(L"btnRecovery", !m_list.GetSelectedItems(false).empty()); }

void CViewPictureBackupHide::OnPictureHideChanged(int code, int folders, const std::vector<std::wstring>& items) {
  if (code == picbackup::kHideBefore) {
    BeginUpdate(items.size());
    for (const std::wstring& item : items) {
      if (folders) {
        if (m_manager.Tree().FindFolderNode(item) == nullptr) continue;
        const std::wstring path = m_manager.Keys().ResolveFolderKey(item);
        AddRow(1, path, path);
      } else if (picbackup::PicPtr picture = m_manager.FindPicture(item)) {
        AddRow(0, item, picture->path);
      }
    }
    EndUpdate();
  } else if (code == picbackup::kShowAfter) {
    BeginUpdate(items.size());
    for (const std::wstring& item : items) RemoveRow(item);
    EndUpdate();
  }
}

void CViewPictureBackupHide::OpenRow(int row) {
  std::wstring path;
  m_list.Lock();
  const RowInfo* item = m_list.GetItem(row);
  const FileListItem* data = DataOf(item);
  if (item != nullptr && data != nullptr && !data->extraText1.IsEmpty()) path = data->name.GetString();
  m_list.Unlock();
  if (path.empty() || !PathExists(CString(path.c_str()))) return;
  ShellExecuteW(m_hWnd, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CViewPictureBackupHide::Restore() {
  std::vector<std::wstring> folderKeys, pictureKeys;
  m_list.Lock();
  for (int row : m_list.GetSelectedItems(false)) {
    const FileListItem* data = static_cast<const FileListItem*>(m_list.GetItemData(row));
    if (data == nullptr || data->extraText1.IsEmpty()) continue;
    const std::wstring key = data->extraText1.GetString();
    (data->isFolder != 0 ? folderKeys : pictureKeys).push_back(key);
  }
  m_list.Unlock();
  if (folderKeys.empty() && pictureKeys.empty()) return;
  if (AskUser(L"恢复后需要重新扫描才能生效，确定要恢复吗？", SIZE{385, 200}) != 1) return;
  m_restored = true;
  if (!folderKeys.empty()) m_manager.UnhideFolders(folderKeys);
  if (!pictureKeys.empty()) m_manager.UnhidePictures(pictureKeys);
}

void CViewPictureBackupHide::RemindToScan() {
  if (!m_restored) return;
  if (AskUser(L"恢复已忽略图片后需要重新扫描才能生效，是否立即扫描？", SIZE{460, 200}) == 1) m_manager.StartPictureScan();
}

// ---- window ----

LRESULT CViewPictureBackupHide::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      if (!m_endingAtOnce) RemindToScan();
      DestroyWindow(m_hWnd);
      return 0;
    case WM_DESTROY:
      if (m_listening) {
        m_manager.RemoveNotify(this);
        m_listening = false;
      }
      m_restored = false;
      DeleteRows();
      if (m_list.GetSafeHwnd() != nullptr) m_list.DestroyWindow();
      break;
    case kMsgFill:
      Fill();
      return 0;
    case kMsgSelectionChanged:
      UpdateRecoveryButton();
      return 0;
    case kMsgRowActivated:
      // Something restored or ignored since the list posted the open moves the rows: the
      // row it names now (none once that row went).
      OpenRow(m_list.TakeOpenedRow(wParam, lParam));
      return 0;
    default:
      break;
  }
  return CUIXmlShadowDialog::HandleMessage(msg, wParam, lParam);
}

void CViewPictureBackupHide::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CStdString name = msg.pSender->GetName();
  if (msg.Type == NotifyClick) {
    if (name == L"btnMin") {
      PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"btnClose") {
      m_endingAtOnce = true;
      EndDialog(IDCANCEL);
    } else if (name == L"btnRecovery") {
      Restore();
    }
  } else if (msg.Type == NotifyLink) {
    if (name == L"btnSelAll") m_list.SelectAllItems(true);
    else if (name == L"btnUnSelAll") m_list.SelectAllItems(false);
    UpdateRecoveryButton();
  } else if (msg.Type == NotifyGroupResize && name == L"grpMainView") {
    PlaceList();
  }
}

LRESULT CViewPictureBackupHide::HitTest(POINT client) {
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  InflateRect(&rc, -kHitInset, -kHitInset);
  const RECT band{rc.left + kCaptionSide, rc.top + kCaptionTop, rc.right - kCaptionSide, rc.top + kCaptionBottom};
  if (!PtInRect(&band, client)) return HTCLIENT;
  CUIControl* control = m_pm.FindControlAt(client);
  if (control == nullptr) return HTCAPTION;
  const CStdString type = control->GetClass();
  if (wcscasecmp(type.GetData(), L"ButtonUI") == 0 || wcscasecmp(type.GetData(), L"GroupUI") == 0) return HTCLIENT;
  if (wcsstr(control->GetText().GetData(), L"<a") != nullptr) return HTCLIENT;
  return HTCAPTION;
}

}  // namespace picbackup_ui
