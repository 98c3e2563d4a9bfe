/*
 * Runs the modal dialog that browses the local mirror of the cloud disk and lets the user pick
 * files or a target folder, depending on selectFiles. Showing a folder takes two steps in a fixed
 * order: ListFolder fills entries from the engine, then ShowFolder turns them into rows. Each row
 * owns a heap record, which ClearRows frees before the rows go. Clicks, keys and posted list
 * messages lead to GoUp, OpenPicked or OnOK, and the chosen paths are left in result when the
 * dialog ends with IDOK. SetParams must come before SetInitialFolder, which checks its folder
 * against the root.
 */
#include "netdisk/cloud_dir_local.h"

#include <algorithm>

#include "../net_paths.h"
#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "dialogs/create_dir.h"
#include "foundation/text_format.h"
#include "lists/list_messages.h"
#include "netdisk/cloud_copy.h"
#include "netdisk/file_records.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_common.h"
#include "ui/button.h"
#include "ui/layout.h"
#include "ui/label.h"
#include "win/sync.h"

using netdisk_paths::ExtensionOf;
using netdisk_paths::FileNameOf;
using netdisk_paths::FileTimeToUnix;
using netdisk_paths::Lower;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;

namespace {

// The mirror's new folders: names made free by the binding's rule.
class MirrorCreateDirServices : public ICreateDirServices {
 public:
  explicit MirrorCreateDirServices(desk::ZErozeimpl* engine) : engine_(engine) {}
  // The group and safe box calls get fixed neutral answers, since RunCreateDir opens the dialog in
  // kCloud mode.
  int GetGroupRole(const std::wstring&) override { return 0; }
  bool GroupEntryExists(const std::wstring&, const std::wstring&) override { return false; }
  int CreateGroupDir(const std::wstring&, const std::wstring&) override { return 0; }
  // "name (2)", "name (3)"... while the engine knows the name.
  std::wstring MakeUniqueName(const std::wstring& localPath) override {
    if (engine_ == nullptr || !engine_->HasFile(localPath)) return localPath;
    // If "Docs" and "Docs (2)" are both known, the result is "Docs (3)". The numbers end at 9999,
    // after which the path comes back as it was passed.
    for (int i = 2; i < 10000; ++i) {
      const std::wstring candidate = localPath + L" (" + std::to_wstring(i) + L")";
      if (!engine_->HasFile(candidate)) return candidate;
    }
    return localPath;
  }
  bool SafeBoxRemotePath(const std::wstring&, std::wstring&) override { return false; }
  bool SafeBoxEntryExists(const std::wstring&) override { return false; }
  int CreateSafeBoxDir(const std::wstring&) override { return 0; }

 private:
  // Borrowed, may be null, and must outlive this object.
  desk::ZErozeimpl* engine_;
};

}  // namespace

CDlgCloudDirLocal::CDlgCloudDirLocal(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

// A window still there goes first, while the list and its rows are whole (OnDestroy frees
// the rows' data).
CDlgCloudDirLocal::~CDlgCloudDirLocal() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  ClearRows();
}

// Resets the current folder to the root, so a start folder set earlier is lost. The engine and
// data pointers are kept without taking ownership.
int CDlgCloudDirLocal::SetParams(const std::wstring& root, desk::ZErozeimpl* binding, int files, void* data,
                                 int safeBox) {
  rootFolder = TrimSlashes(root);
  currentFolder = rootFolder;
  engine = binding;
  selectFiles = files;
  callerData = data;
  toSafeBox = safeBox;
  return 1;
}

// Brings the list to exactly one closing semicolon, which the search in ShowFolder relies on:
// ".doc;.txt;;" becomes ".doc;.txt;". An empty text, or one of semicolons alone, turns the filter
// off.
void CDlgCloudDirLocal::SetExtensions(const std::wstring& text) {
  std::wstring trimmed = text;
  while (!trimmed.empty() && trimmed.back() == L';') trimmed.pop_back();
  extensionFilter = trimmed.empty() ? std::wstring() : trimmed + L";";
}

// A folder outside the root falls back to the root, so browsing starts inside the mirror.
void CDlgCloudDirLocal::SetInitialFolder(const std::wstring& folder) {
  const std::wstring wanted = TrimSlashes(folder);
  currentFolder = !rootFolder.empty() && desk::IsAtOrUnder(wanted, rootFolder) ? wanted : rootFolder;
}

// The order decides: a caller's title wins, and the safe box text comes before the file text
// because both flags may be set.
std::wstring CDlgCloudDirLocal::PromptText() const {
  if (!title.empty()) return title;
  if (toSafeBox) return L"请选择要转入到保险箱的文件：";
  if (selectFiles) return L"请选择要分享到群的文件：";
  return L"请选择要收藏到的位置：";
}

BOOL CDlgCloudDirLocal::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateShadow();
  StandardStart(627, 436, true);
  SetDefaultButtons(kOk, kCancel);
  // The first listing waits for a timer message, so set-up finishes before the engine is asked for
  // the folder.
  SetTimer(m_hWnd, kTimerList, 1, nullptr);
  return TRUE;
}

void CDlgCloudDirLocal::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  AddGroup(kFrame, 25, 80, c.right - 25, 374);
  if (CUILabel* label = AddLabel(kTitle, 25, 55, 525, 78)) label->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  AddButton(kUp, 30, 84, 58, 113);
  // Disabled because it only displays the path; ShowFolder writes it.
  if (CUIControl* edit = AddEdit(kPathLine, 63, 84, 590, 113, L"网盘")) edit->SetEnabled(false);
  if (CUILabel* link = AddLabel(kNewFolder, c.left + 30, c.bottom - 38, c.left + 130, c.bottom - 18,
                                L"<c #4779c4><u><a key = \"newdir\">新建文件夹</a></u></c>"))
    link->SetVisible(selectFiles == 0);
  const int shift = selectFiles == 0 ? 180 : 0;
  // 194 is two 90-pixel buttons with a 14-pixel gap. At a content width of 600 the left button
  // starts at 203 when picking files, and at 383 when picking a folder, which leaves room for the
  // new-folder link.
  const int okLeft = (c.right - c.left - 194) / 2 + shift;
  AddButton(kOk, okLeft, c.bottom - 38, okLeft + 90, c.bottom - 38 + 24);
  AddButton(kCancel, okLeft + 104, c.bottom - 38, okLeft + 104 + 90, c.bottom - 38 + 24);

  const RECT place{c.left + 22, c.top + 110, c.right - 26, c.bottom - 60};
  if (!list.Create(WS_CHILD | WS_VISIBLE, place, m_hWnd, kList)) return;
  const int listWidth = static_cast<int>(place.right - place.left);
  if (selectFiles) {
    // The other two columns take 260 of the 280 pixels held back. A 600-pixel list gives the name
    // 320; a narrow one still gives it 120.
    list.InsertColumn(0, L"名称", std::max(120, listWidth - 280), DT_LEFT);
    list.InsertColumn(1, L"修改日期", 150, DT_LEFT);
    list.InsertColumn(2, L"大小", 110, DT_RIGHT);
  } else {
    list.InsertColumn(0, L"名称", listWidth - 20, DT_LEFT);
  }
  list.SetColumnSort(0, 0, CFileListCtrlEx::CompareByName, 0);
  if (selectFiles) {
    list.SetColumnSort(1, 1, CFileListCtrlEx::CompareByTime, 0);
    // The second argument is not the column's position: size is column 2 here but keeps the number
    // 3, as in the net-disk view's list.
    list.SetColumnSort(2, 3, CFileListCtrlEx::CompareBySize, 0);
  }
  list.SetMargins(3, 0, 6, 0);
  list.SetIconSize(16, 16);
  list.SetDisplayMode(1);  // the detail list: its columns show, and Up and Down move by one row
  list.SetSortColumn(-1, false, 0);
  list.SetColumnSortKeyText(0, true);
  list.SetFileViewMode(fileViewMode);
  SetFocus(list.GetSafeHwnd());
}

void CDlgCloudDirLocal::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  SetLabelFont(kTitle, L"com_dlg_default");
  DressButton(kOk, true);
  SetButtonTextStyles(kOk, L"setting_btn_ok_n", L"setting_btn_ok_f", L"setting_btn_ok_p", L"setting_btn_ok_d");
  DressButton(kCancel, false);
  SetButtonTextStyles(kCancel, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
  TUIImageInfo image;
  if (auto* up = dynamic_cast<CUIButton*>(GetControl(kUp)); up != nullptr && LoadImage(L"btn_up.png", image, 4))
    up->SetImage(image);
  if (auto* group = dynamic_cast<CUIGroup*>(GetControl(kFrame));
      group != nullptr && LoadImage(L"DlgCloudDirLocakBkgnd.png", image)) {
    image.rcStyleBox = RECT{6, 6, 6, 6};
    group->SetImage(image, 11);
  }
}

void CDlgCloudDirLocal::InitControlTexts() {
  SetControlText(kTitle, PromptText().c_str());
  SetControlText(kOk, L"确定");
  SetControlText(kCancel, L"取消");
}

bool CDlgCloudDirLocal::ListFolder(const std::wstring& path) {
  if (engine == nullptr) return false;
  // Dropped before the query, so entries of the previous folder cannot mix with the new ones.
  entries.clear();
  return engine->GetPathInfoTree(path, 0, entries, 0) != 0;
}

std::wstring CDlgCloudDirLocal::GetPathLine() {
  const std::wstring current = TrimSlashes(currentFolder);
  if (Lower(current) == Lower(rootFolder)) return L"网盘";
  const size_t n = rootFolder.size();
  // The character after the root must be a separator; otherwise "/a/Disk2" would count as inside
  // "/a/Disk". For "/a/Disk/Docs" the line reads "网盘/Docs".
  if (current.size() > n && Lower(current.substr(0, n)) == Lower(rootFolder) &&
      (current[n] == L'/' || current[n] == L'\\'))
    return L"网盘" + current.substr(n);
  return current;  // outside the mirror: the path as it is
}

// Frees the records the rows own. The lock keeps the drawing thread out, and each pointer is
// nulled so that no row refers to freed memory before DeleteAllItems.
void CDlgCloudDirLocal::ClearRows() {
  if (list.GetSafeHwnd() == nullptr) return;
  list.Lock();
  for (int i = 0, n = list.GetItemCount(1); i < n; ++i) {
    delete static_cast<FileListItem*>(list.GetItemData(i));
    list.SetItemData(i, nullptr);
  }
  list.DeleteAllItems();
  list.Unlock();
}

// Builds rows from entries, so ListFolder must have run for the same path. The result, old rows
// and path line are reset even when there is nothing to show.
void CDlgCloudDirLocal::ShowFolder(const std::wstring& path) {
  result.clear();
  ClearRows();
  currentFolder = TrimSlashes(path);
  SetControlText(kPathLine, GetPathLine().c_str());
  if (path.empty() || entries.empty() || list.GetSafeHwnd() == nullptr) return;
  FileInfoManager* icons = GetFileInfoManager();
  int iconWidth = 16, iconHeight = 16;
  list.GetIconSize(&iconWidth, &iconHeight);
  const HANDLE stop = engine != nullptr ? engine->StopEvent() : nullptr;
  list.SetDrawEnabled(false, false, false, false);
  for (const desk::FileItemRecord& entry : entries) {
    // A zero timeout only polls the event. The loop breaks rather than returns, because drawing
    // has to be switched on again below.
    if (stop != nullptr && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) break;
    const bool folder = entry.isFolder != 0;
    const std::wstring entryPath = TrimSlashes(entry.localPath);
    std::wstring name = FileNameOf(entryPath);
    if (!folder) {
      if (!selectFiles) continue;
      // The semicolon makes the match end with the extension: ".doc;" is not found in
      // ".docx;.pdf;", while ".pdf;" is.
      if (!extensionFilter.empty() && extensionFilter.find(ExtensionOf(name) + L";") == std::wstring::npos)
        continue;
    }
    // Keeps direct children only; an entry deeper down, or the folder itself, has another parent.
    if (Lower(ParentOf(entryPath)) != Lower(currentFolder)) continue;
    // "Report.lnk" shows as "Report". This comes after the filter, which needs the real extension,
    // and entryPath keeps the full name.
    if (!folder && Lower(ExtensionOf(name)) == L".lnk") name.resize(name.size() - 4);
    const int iconIndex = icons->GetIconIndex(entryPath, folder);
    Gdiplus::Image* image = icons->GetFileImage(entryPath, iconWidth, iconIndex, m_hWnd, true, true);
    // Held from the insertion until the record and key are set, since the drawing thread may sort
    // the rows and change what the index refers to.
    list.Lock();
    const int row = list.AddItem(list.GetItemCount(1), name.c_str(), entryPath.c_str(), false, image);
    if (row >= 0) {
      if (selectFiles) {
        list.SetItemText(row, 1, FileInfoManager::FormatTime(FileTimeToUnix(entry.modified)).c_str(), nullptr, false);
        list.SetItemText(row, 2, folder ? L"" : FormatSizeText(entry.size).c_str(), nullptr, false);
      }
      // The row owns this record from SetItemData on; a row that was not added allocates none.
      auto* data = new FileListItem(HeadOfRecord(entry));
      data->iconIndex = iconIndex;
      data->overlayIndex = -1;
      list.SetItemData(row, data);
      // The full path is the row's key. ReadRows returns it as the picked path, and thumbnails
      // find their row by it.
      list.SetItemName(row, entryPath.c_str());
    }
    list.Unlock();
  }
  list.SetDrawEnabled(true, true, true, true);
  InvalidateRect(list.GetSafeHwnd(), nullptr, TRUE);
}

// Stops at the root. If the parent cannot be listed, the rows on screen stay as they are.
void CDlgCloudDirLocal::GoUp() {
  if (Lower(currentFolder) == Lower(rootFolder)) return;
  const std::wstring parent = ParentOf(currentFolder);
  if (!parent.empty() && ListFolder(parent)) ShowFolder(parent);
}

// The rows' paths and kinds read under one hold of the list's lock: the list's drawing thread
// sorts the rows, so a row's index means nothing once the lock is let go.
std::vector<CDlgCloudDirLocal::PickedRow> CDlgCloudDirLocal::ReadRows(const std::vector<int>* rows) {
  std::vector<PickedRow> picked;
  CListItemsLock hold(list);
  const std::vector<int> selected = rows != nullptr ? *rows : list.GetSelectedItems(false);
  const int count = list.GetItemCount(1);
  for (int row : selected) {
    if (row < 0 || row >= count) continue;
    const auto* data = static_cast<const FileListItem*>(list.GetItemData(row));
    // A row without a record counts as a file.
    picked.push_back(PickedRow{list.GetItemName(row).GetString(), data != nullptr && data->isFolder != 0});
  }
  return picked;
}

void CDlgCloudDirLocal::OpenPostedRow(WPARAM how, LPARAM posted) {
  // The row clicked may have moved or gone since the list posted it: it is found by its key.
  std::vector<PickedRow> picked;
  {
    CListItemsLock hold(list);
    const int row = list.TakeOpenedRow(how, posted);
    if (row < 0) return;
    const std::vector<int> rows{row};
    // The index is valid only under the hold that produced it. ReadRows takes the lock again on
    // the same thread, so the lock must allow nesting.
    picked = ReadRows(&rows);
  }
  // Runs after the lock is released, as it may query the engine, rebuild the list or end the
  // dialog.
  OpenPicked(picked);
}

// The first folder among the rows is opened and the rest are ignored. Without a folder, the paths
// become the result and end the dialog only when picking files.
void CDlgCloudDirLocal::OpenPicked(const std::vector<PickedRow>& rows) {
  for (const PickedRow& row : rows) {
    if (!row.folder) continue;
    ListFolder(row.path);  // an empty folder lists nothing and shows empty
    ShowFolder(row.path);
    return;
  }
  result.clear();
  for (const PickedRow& row : rows) result.push_back(row.path);
  if (selectFiles && !result.empty()) EndDialog(IDOK);
}

void CDlgCloudDirLocal::OnOK() {
  const std::vector<PickedRow> rows = ReadRows(nullptr);
  // With openFolderOnOk, a selected folder is entered instead of being returned.
  if (openFolderOnOk && std::any_of(rows.begin(), rows.end(), [](const PickedRow& r) { return r.folder; })) {
    OpenPicked(rows);
    return;
  }
  result.clear();
  if (selectFiles) {
    for (const PickedRow& row : rows) result.push_back(row.path);
    // With nothing selected the dialog stays open.
    if (result.empty()) return;
  } else {
    // No selection means the folder on display; of several selected folders, only the first row is
    // taken.
    result.push_back(rows.empty() ? currentFolder : rows.front().path);
  }
  EndDialog(IDOK);
}

int CDlgCloudDirLocal::RunCreateDir() {
  // Declared before the dialog, so it is destroyed after the dialog that holds its address.
  MirrorCreateDirServices services(engine);
  CDlgCreateDir dialog(m_hWnd, &services);
  dialog.SetMode(CDlgCreateDir::kCloud);
  dialog.SetParentPath(currentFolder);
  return dialog.DoModal(m_hWnd);
}

void CDlgCloudDirLocal::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyLink && id == kNewFolder) {
    auto* link = dynamic_cast<CUILabel*>(msg.pSender);
    // The new folder gets its row when the timer lists the current folder again, half a second
    // later.
    if (link != nullptr && link->GetClickedLinkKey() == L"newdir" && RunCreateDir() == IDOK)
      SetTimer(m_hWnd, kTimerList, 500, nullptr);
    return;
  }
  if (msg.Type != NotifyClick) return;
  if (id == kOk) OnOK();
  if (id == kUp) GoUp();
  if (id == kCancel || id == kFrameClose) EndDialog(IDCANCEL);
}

bool CDlgCloudDirLocal::TakeModalKey(const MSG& msg) {
  // A disabled window, such as an owner under a modal dialog, leaves Backspace alone.
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_BACK || !IsWindowEnabled(m_hWnd)) return false;
  GoUp();
  return true;
}

bool CDlgCloudDirLocal::PreTranslateMessage(const MSG* msg) {
  return (msg != nullptr && TakeModalKey(*msg)) || CComSkinDialog::PreTranslateMessage(msg);
}

LRESULT CDlgCloudDirLocal::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      if (wParam != kTimerList) break;
      // Windows timers repeat; without this the folder would be listed again and again, and each
      // pass would clear the rows and the result.
      KillTimer(m_hWnd, kTimerList);
      ListFolder(currentFolder);  // a failed listing shows the folder empty
      ShowFolder(currentFolder);
      return 0;
    case WM_THUMBNAIL_READY: {
      const std::unique_ptr<ThumbnailReadyRecord> record = TakeThumbnailReady(wParam);
      if (record == nullptr) return 0;
      int width = 16, height = 16;
      list.GetIconSize(&width, &height);
      int failed = 0;
      // A picture made for another icon size is dropped and still reported as 0.
      if (record->image != nullptr && (record->size == width || record->size == height)) {
        // Found by path, because rows may have been sorted or replaced since the picture was
        // requested.
        failed = list.SetSubItemImageByKey(record->path, 0, record->image, false) ? 0 : 1;  // under the item lock
      }
      return failed;
    }
    case WM_LIST_ITEM_OPEN: OpenPostedRow(wParam, lParam); return 0;
    default: break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgCloudDirLocal::OnDestroy() {
  // A parent receives WM_DESTROY before its children are destroyed, so the list can still hand
  // over its records here.
  ClearRows();
  CComSkinDialog::OnDestroy();
}
