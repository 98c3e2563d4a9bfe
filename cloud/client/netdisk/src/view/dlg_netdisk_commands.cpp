// The net-disk view's context menu and item commands: what the menus offer, the clipboard,
// moving, recycling, downloads, sharing and the list's commands.
#include "netdisk/dlg_netdisk.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "../net_paths.h"
#include "foundation/file_util.h"
#include "netdisk/cloud_dir_picker.h"
#include "sharing/share_link_dialog.h"
#include "shell/clipboard.h"
#include "shell/file_info_manager.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"

#include "view_util.h"

namespace {

using netdisk_paths::ExtensionOf;
using netdisk_paths::Lower;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;
using netdisk_view::StatClick;
using netdisk_view::FileNamePart;

constexpr const wchar_t* kCaption = L"Vexa云盘";

// The parents of the menus' submenus: enabled while one of their entries is.
constexpr int kMenuParents[] = {kFileMenuOpenWithParent, kFileMenuDownloadParent, kFileMenuViewParent,
                                kFileMenuSortParent, kFileMenuNewParent};

bool IsMenuParent(int id) { return std::find(std::begin(kMenuParents), std::end(kMenuParents), id) != std::end(kMenuParents); }

// Greys every entry of a level whose command the view does not carry out; a parent whose
// entries are all greyed is greyed too. True when an entry of the level stays enabled.
bool DisableUncarried(CUIMenuButton& menu, int parent, CDlgNetDisk& view) {
  // Reports back to the calling level, where the result decides whether this submenu's parent
  // stays enabled.
  bool anyEnabled = false;
  for (CUISubMenu* item : menu.LevelItems(parent)) {
    const int id = item->GetId();
    // A separator is neither greyed nor counted, so a level holding nothing but separators reports
    // false.
    if (id == kFileMenuSeparator) continue;
    // A parent's id is also the key of its level, so the recursion greys the whole submenu before
    // the parent itself is judged.
    const bool carried = IsMenuParent(id) ? DisableUncarried(menu, id, view) : view.OffersCommand(id);
    // Entries are greyed here but not enabled again: what the menu builder greyed stays grey and
    // does not keep its parent enabled.
    if (!carried) item->SetEnabled(false);
    anyEnabled = anyEnabled || item->IsEnabled();
  }
  return anyEnabled;
}

// Puts the selection on the clipboard: the client's own list of paths with its source
// folder and the drop effect that tells a copy from a cut, while the shell's file list holds
// only the marker file, which the list watches for (a file manager's paste of it downloads
// the rows there).
bool PutOnClipboard(CFileListDragDrop* dnd, const std::wstring& source, const std::vector<std::wstring>& paths,
                    bool cut) {
  // Without the drag-drop helper nothing can make the marker offer, so the call fails before a
  // data object exists.
  if (dnd == nullptr) return false;
  IDataObject* data = win::NewDataObject();
  if (data == nullptr) return false;
  FORMATETC own{};
  SetFormatEtc(&own, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
  STGMEDIUM ownMedium{};
  ownMedium.tymed = TYMED_HGLOBAL;
  ownMedium.hGlobal = MakeOwnClipboardBlock(source, paths);
  // TRUE passes the memory block to the data object once SetData succeeds; from then on this
  // function must not free it.
  bool ok = ownMedium.hGlobal != nullptr && data->SetData(&own, &ownMedium, TRUE) == S_OK;
  const DWORD effect = cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  FORMATETC fx{};
  SetFormatEtc(&fx, static_cast<CLIPFORMAT>(RegisterPreferredDropEffectFormat()), nullptr, DVASPECT_CONTENT, -1,
               TYMED_HGLOBAL);
  STGMEDIUM mx{};
  mx.tymed = TYMED_HGLOBAL;
  // The preferred drop effect is a single DWORD in global memory, which is how the shell's
  // clipboard formats expect it.
  mx.hGlobal = win::MakeGlobalBytes(reinterpret_cast<const BYTE*>(&effect), sizeof effect);
  ok = ok && mx.hGlobal != nullptr && data->SetData(&fx, &mx, TRUE) == S_OK;
  // The client's own formats are in place before the marker is offered and the object is
  // published, so a reader of the clipboard finds the complete set.
  ok = ok && dnd->OfferSelectionOnClipboard(data);
  ok = ok && OleSetClipboard(data) == S_OK;
  // A failure at any earlier step takes the offer back, so the list does not go on watching for a
  // marker that was not published.
  if (!ok) dnd->WithdrawClipboardOffer();
  // This drops the function's own reference; after a successful OleSetClipboard the clipboard
  // holds one of its own.
  data->Release();
  return ok;
}

// The usage events the list commands count as they run; 0 for none.
int ListCommandEvent(int id) {
  // Paste is missing here on purpose of its two origins: OnListCommand counts it itself, with
  // different events for menu and keys.
  switch (id) {
    case kFileMenuCopy: return 91;
    case kFileMenuCut: return 92;
    case kFileMenuProperties: return 102;
    case kFileMenuHistoryVersions: return 101;
    case kFileMenuDownloadCache: return 95;
    case kFileMenuDownloadTo: return 93;
    case kFileMenuDownloadDesktop: return 94;
    case kFileMenuShare: return 98;
    case kFileMenuShowShare: return 99;
    case kFileMenuCancelShare: return 100;
    // The open-with programs and the program chooser share event 90, which relies on the chooser's
    // id not lying below the first open-with id.
    default: return id >= kFileMenuFirstOpenWith && id <= kFileMenuChooseProgram ? 90 : 0;
  }
}

}  // namespace

// ---- context menu and item commands ---------------------------------------------------

CUIMenuButton* CDlgNetDisk::MenuButton() { return dynamic_cast<CUIMenuButton*>(GetControl(kMenuButton)); }

// Answers for the commands that do not depend on what the host provides; OffersCommand adds those
// that do. Keep the list in step with the switch in OnListCommand: a command handled there but
// missing here is greyed in the context menu.
bool CDlgNetDisk::CarriesCommand(int id) {
  switch (id) {
    case kFileMenuSortName:
    case kFileMenuSortDate:
    case kFileMenuSortType:
    case kFileMenuSortSize:
    case kFileMenuSortLocation:
    case kFileMenuNewFolder:
    case kFileMenuDelete:
    case kFileMenuOpen:
    case kFileMenuCopy:
    case kFileMenuCut:
    case kFileMenuPaste:
    case kFileMenuRename:
    case kFileMenuUpload:
    case kFileMenuCancelTransfer:
    case kFileMenuRetryTransfers:
    case kFileMenuRefresh:
    case kFileMenuOpenLocation:
    case kFileMenuShare:
    case kFileMenuShowShare:
    case kFileMenuCancelShare:
    case kFileMenuDownloadTo:
    case kFileMenuDownloadDesktop:
    case kFileMenuDownloadCache:
    case kFileMenuPrioritize:
    case kFileMenuMoveTo:
    case kFileMenuViewDetail:
    case kFileMenuViewMedium:
    case kFileMenuViewLarge:
    case kFileMenuViewHuge:
      return true;
    default:
      // The chooser is tested by its own id, so it counts as carried whether or not it lies inside
      // the numbered open-with range.
      return id == kFileMenuChooseProgram ||
             (id >= kFileMenuFirstOpenWith && id < kFileMenuFirstOpenWith + kFileMenuListLimit);
  }
}

// Decides what DisableUncarried leaves enabled, and OnListCommand asks it again before running
// properties, history or a new document.
bool CDlgNetDisk::OffersCommand(int id) {
  if (CarriesCommand(id)) return true;
  switch (id) {
    case kFileMenuProperties: return m_pHost->HasPropertiesWindow();
    case kFileMenuHistoryVersions: return m_pHost->HasHistoryVersions();
    case kFileMenuToSafeBox: return m_pHost->HasSafeBox();
    default: break;
  }
  // A new document: only of a template the binding has.
  const int index = id - kFileMenuFirstNewFile;
  // The negative test comes before the cast to size_t, which would turn an id below the range into
  // a huge index. With 3 templates, kFileMenuFirstNewFile + 2 is offered and + 3 is not.
  return index >= 0 && index < kFileMenuListLimit && static_cast<size_t>(index) < m_binding.NewDocumentTemplates().size();
}

// Works on the first selected path alone. Returns -1 when nothing is selected or the binding does
// not know the item, and 0 otherwise, also when a tip is shown in place of the history.
LRESULT CDlgNetDisk::OnShowHistory() {
  const std::vector<std::wstring> paths = SelectedPaths();
  desk::FileItemRecord record;
  if (paths.empty() || !m_binding.GetFileInfo(paths[0], record)) return -1;
  if (!m_pHost->HasHistoryVersions()) return 0;
  // Only what the cloud holds has versions: an item still on its way up has none yet.
  if (record.state == skyapi::kItemSynced || record.state == skyapi::kItemNotDown ||
      record.state == skyapi::kItemDownloading)
    m_pHost->ShowHistoryVersions(paths[0]);
  else
    m_pHost->SendTipMessage(L"这个文件还没有进入时光机，请耐心等待传输完成！");
  return 0;
}

void CDlgNetDisk::MoveSelectionIntoSafeBox() {
  if (!m_pHost->HasSafeBox()) return;
  // With the box closed the user gets the notice and then the box's entry; the move is not resumed
  // afterwards and has to be requested again.
  if (!m_pHost->IsSafeBoxOpen()) {
    m_pHost->AskUser(*this, L"请先登录保险箱再进行转入操作！", kCaption, MB_OK | MB_ICONINFORMATION);
    m_pHost->ShowSafeBoxEntry();
    return;
  }
  const std::vector<std::wstring> paths = SelectedKnownPaths();
  if (paths.empty()) return;
  // Too large a selection is refused as a whole, not cut down to the limit. The number in the
  // message is fixed text, so it has to change together with kSafeBoxMoveLimit.
  if (paths.size() > kSafeBoxMoveLimit) {
    m_pHost->AskUser(*this, L"每次转存到保险箱的文件不能超过2000个！", kCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  m_pHost->MoveIntoSafeBox(paths);
}

std::vector<ShellNewItem> CDlgNetDisk::NewDocumentEntries() {
  // The binding creates from its host's templates; the shell's own entries of the same
  // type lend their menu pictures.
  std::vector<ShellNewItem> shell;
  CNewMenuItems::Instance().GetItems(shell);
  std::vector<ShellNewItem> entries;
  // One entry is made per template and in the templates' order, so position i here is the index
  // that ShowNewMenu puts into the menu id and NewDocument hands to CreateNewFile.
  for (const desk::NewDocumentTemplate& t : m_binding.NewDocumentTemplates()) {
    ShellNewItem entry;
    entry.extension = t.extension;
    entry.menuText = t.typeName;
    entry.newName = t.templateName;
    // Extension and type name must both match. The loop does not stop at a match, so the last one
    // supplies the icon; with no match the entry keeps its initial icon.
    for (const ShellNewItem& s : shell)
      if (s.extension == t.extension && s.menuText == t.typeName) entry.icon = s.icon;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void CDlgNetDisk::NewDocument(int index) {
  // GetTargetFolder may create the folder on disk and wait for the engine, so this call can take
  // about a second.
  const std::wstring target = GetTargetFolder();
  if (target.empty()) return;
  if (m_binding.CreateNewFile(target, index)) {
    // The list is told before the refresh is requested, so it already expects the new row when the
    // listing brings it.
    m_wndList.RenameNextNewItem();  // the new row opens for renaming when it is listed
    RequestListRefresh();
  } else {
    m_pHost->SendTipMessage(L"新建文件失败，当前路径太长。");
  }
}

LRESULT CDlgNetDisk::OnShowProperties() {
  if (!m_pHost->HasPropertiesWindow()) return 0;
  std::vector<std::wstring> paths = SelectedPaths();
  // With nothing selected the properties are those of the folder on show: the binding's view path
  // first, the view's current path if that is empty. With neither there is nothing to show.
  if (paths.empty()) {
    std::wstring shown = m_binding.GetViewPath();
    if (shown.empty()) shown = CurrentPath();
    if (shown.empty()) return 0;
    paths.push_back(TrimSlashes(shown));
  }
  m_pHost->ShowProperties(m_hWnd, paths);
  return 0;
}

LRESULT CDlgNetDisk::OnListContextMenu(WPARAM list, LPARAM point) {
  // 0 leaves a message from another list unhandled; 1 reports it as handled, also where no menu
  // opens, as in the recycle bin and at a category's root.
  if (reinterpret_cast<HWND>(list) != m_wndList.GetSafeHwnd()) return 0;
  const std::wstring folder = CurrentPath();
  if (m_binding.IsRecycleBinPath(folder) || desk::IsCategoryRootPath(folder)) return 1;
  CUIMenuButton* menu = MenuButton();
  if (menu == nullptr) return 1;
  // The builder gets the folder before BuildNetDiskMenu runs, since the selection passed there
  // does not carry it.
  m_menuBuilder.SetFolderPath(folder);
  const std::vector<std::wstring> paths = SelectedPaths();
  // One button serves the context, new, sort and view menus, so the entries of the previous menu
  // must go before new ones are added.
  menu->CloseMenu();
  menu->RemoveAll();
  RECT listRect{0, 0, 0, 0};
  GetWindowRect(m_wndList.GetSafeHwnd(), &listRect);
  POINT origin{listRect.left, listRect.top};
  ScreenToClient(m_hWnd, &origin);
  // The point is relative to the list and is moved into the view's client area, then nudged by 2
  // pixels. With the list's corner at (200, 120) and a click at (50, 30) the menu opens at (248,
  // 152). GET_X_LPARAM keeps the sign, so negative coordinates survive.
  const int x = origin.x + GET_X_LPARAM(point) - 2, y = origin.y + GET_Y_LPARAM(point) + 2;
  // The rectangle has no width or height: the button acts purely as an anchor point for the menu.
  menu->SetPos(RECT{x, y, x, y});
  m_menuBuilder.BuildNetDiskMenu(menu, paths);
  // This has to follow the build, as it walks the entries that exist; -1 names the top level.
  DisableUncarried(*menu, -1, *this);
  // The button itself receives the chosen entry and hands it to Notify.
  menu->SetMenuOwner(menu);
  menu->Activate();
  return 1;
}

// Common start of the toolbar menus: closes and empties the shared menu button and anchors it
// under the given button. Null, when either control is missing from the skin, means the caller
// shows no menu.
CUIMenuButton* CDlgNetDisk::EmptyMenuBelow(int buttonId) {
  CUIMenuButton* menu = MenuButton();
  CUIControl* button = GetControl(buttonId);
  if (menu == nullptr || button == nullptr) return nullptr;
  menu->CloseMenu();
  menu->RemoveAll();
  const RECT anchor = button->GetPos();
  // The anchor is again a single point. A button with its left edge at 100 and its bottom at 40
  // gives (98, 42).
  menu->SetPos(RECT{anchor.left - 2, anchor.bottom + 2, anchor.left - 2, anchor.bottom + 2});
  return menu;
}

void CDlgNetDisk::ShowNewMenu() {
  CUIMenuButton* menu = EmptyMenuBelow(kBtnNew);
  if (menu == nullptr) return;
  menu->AddMenuItem(kFileMenuNewFolder, FileMenuText(kFileMenuNewFolder));
  const std::vector<ShellNewItem> entries = NewDocumentEntries();
  // The cap keeps the ids made below inside the range of kFileMenuListLimit numbers that
  // OffersCommand and OnListCommand accept for new documents.
  const int count = std::min<int>(static_cast<int>(entries.size()), kFileMenuListLimit);
  // OnListCommand gets the index back by subtracting kFileMenuFirstNewFile, so the entries must be
  // added in the order NewDocumentEntries returns.
  for (int i = 0; i < count; ++i) menu->AddMenuItem(kFileMenuFirstNewFile + i, entries[i].menuText.c_str());
  menu->SetMenuOwner(menu);
  menu->Activate();
}

void CDlgNetDisk::ShowSortMenu() {
  CUIMenuButton* menu = EmptyMenuBelow(kBtnSort);
  if (menu == nullptr) return;
  // The entries by the list's sort keys (0 name, 4 location, 1 time, 2 type, 3 size).
  const struct {
    int id, key;
    const wchar_t* text;
  } keys[] = {{1060, 0, L"按名称排序"}, {1064, 4, L"按文件位置排序"}, {1061, 1, L"按时间排序"},
              {1062, 2, L"按类型排序"}, {1063, 3, L"按大小排序"}};
  // The key read here ticks one entry of the first group; the direction is ticked separately below
  // the separator.
  const int current = m_wndList.GetSortKey();
  for (const auto& k : keys) {
    // Sorting by location is offered only while the list shows column 1.
    if (k.key == 4 && !m_wndList.IsColumnVisible(1)) continue;
    if (CUISubMenu* item = menu->AddMenuItem(k.id, k.text)) item->SetCheck(k.key == current);
  }
  menu->AddMenuItem(kFileMenuSeparator, L"");
  const bool descending = m_wndList.IsSortDescending() != 0;
  // The two direction entries take opposite checks, so exactly one of them is ticked. Choosing one
  // changes the direction and keeps the key.
  if (CUISubMenu* item = menu->AddMenuItem(1065, L"递增")) item->SetCheck(!descending);
  if (CUISubMenu* item = menu->AddMenuItem(1066, L"递减")) item->SetCheck(descending);
  menu->SetMenuOwner(menu);
  menu->Activate();
}

void CDlgNetDisk::ShowViewMenu() {
  CUIMenuButton* menu = EmptyMenuBelow(kBtnView);
  if (menu == nullptr) return;
  const struct {
    int id;
    const wchar_t* key;
    int size;
  } views[] = {{1059, L"Text_NetDisk_Sub_Menu_Show_Icon_256", 256},
               {1058, L"Text_NetDisk_Sub_Menu_Show_Icon_96", 96},
               {1057, L"Text_NetDisk_Sub_Menu_Show_Icon_48", 48},
               {1056, L"Text_NetDisk_Sub_Menu_Show_List", 16}};
  // The picture is loaded once before the loop and used for the entry of the current size.
  TUIImageInfo check;
  const bool hasCheck = LoadImage(L"bar\\menu_check.png", check, 2);
  for (const auto& v : views) {
    CStdString text;
    // An entry whose text the skin does not have is left out, rather than shown with an empty
    // caption.
    if (Skin() == nullptr || !Skin()->GetText(v.key, text) || text.IsEmpty()) continue;
    CUISubMenu* item = menu->AddMenuItem(v.id, text.GetData());
    // Entries of other sizes are finished here. If the current size is none of 256, 96, 48 and 16,
    // no entry is ticked.
    if (item == nullptr || v.size != m_nIconSize) continue;
    // The skin's check picture where it has one; the tick in any case.
    item->SetCheck(true);
    if (hasCheck) item->SetIconImage(check);
  }
  menu->SetMenuOwner(menu);
  menu->Activate();
}

// Turns the folder on show into a real one that new items can be put in. An empty result means
// there is none, as in the recycle bin or for a virtual path without a mapping, and callers must
// then give up.
std::wstring CDlgNetDisk::GetTargetFolder() {
  std::wstring path = CurrentPath();
  if (path.empty() || m_binding.IsRecycleBinPath(path)) return {};
  if (desk::IsCategoryOrVirtualPath(path)) path = m_binding.MapVirtualPath(path);
  path = TrimSlashes(path);
  if (path.empty()) return {};
  // A mapped folder may not exist on disk yet, so its whole directory chain is made before
  // anything is placed in it.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryTree(CString(path.c_str()));
  // A folder just made locally is known to the engine a moment later.
  for (int i = 0; i < 11 && !m_binding.HasFile(path); ++i) {
    HANDLE stop = m_binding.StopEvent();
    // Each round waits 100 ms, so 11 rounds block the calling thread for about 1.1 seconds at
    // most. A signalled stop event ends the wait at once; without such an event the comma
    // expression sleeps and yields false, which keeps the loop going.
    if (stop != nullptr ? WaitForSingleObject(stop, 100) == WAIT_OBJECT_0 : (Sleep(100), false)) break;
  }
  // The path is returned even if the engine has still not reported it when the wait ends.
  return path;
}

void CDlgNetDisk::CopySelectionToClipboard(bool copy) {
  std::vector<std::wstring> paths = SelectedPaths();
  if (paths.empty()) return;
  if (m_nClipboardMode != 2 || !copy) m_vecCutPaths.clear();
  if (!copy) m_vecCutPaths = paths;
  // The mode is 1 after a copy, 2 after a cut and 0 when the view has nothing on the clipboard;
  // PasteFromClipboard tells a move from a copy by the 2.
  m_nClipboardMode = copy ? 1 : 2;
  m_vecClipboardPaths = paths;
  // The source folder is kept with the paths so that a later paste can recognise a cut that would
  // end in the folder it came from.
  m_strClipboardSource = m_binding.GetViewPath();
  if (m_strClipboardSource.empty()) m_strClipboardSource = CurrentPath();
  if (!PutOnClipboard(m_pListDnd, m_strClipboardSource, paths, !copy)) {
    // The record made above must not outlive a failed publication, or a later paste could take
    // these paths for what the clipboard holds.
    m_nClipboardMode = 0;
    m_vecClipboardPaths.clear();
    m_vecCutPaths.clear();
    return;
  }
  if (!copy) {
    // Only a cut has rows to mark, so the clipboard watch and the 200 ms marking timer are not
    // started for a copy.
    m_wndList.InstallClipboardViewer();
    SetTimer(m_hWnd, kTimerMarkCut, 200, nullptr);
  }
}

void CDlgNetDisk::PasteFromClipboard() {
  const std::wstring shown = CurrentPath();
  // Category roots and search results gather items from elsewhere and give a paste no destination
  // of their own.
  if (shown.empty() || desk::IsCategoryRootPath(shown) || desk::IsSearchResultPath(shown)) return;
  std::wstring source;
  const bool own = HasOwnClipboardData(source) != 0;
  // Data that came from a group or from the safe box is refused before any file is looked at.
  if (own && (m_binding.IsGroupPath(source) || m_binding.IsSafeBoxPath(source))) return;
  std::vector<std::wstring> files;
  PasteFilesFromClipboard(files, m_hWnd, false);
  // The marker stands for cloud items (a copy of this or another view): it is no file to paste.
  files.erase(std::remove_if(files.begin(), files.end(), [](const std::wstring& f) { return IsOwnClipboardMarkerFile(f); }),
              files.end());
  // This is the clipboard's own word on cut or copy; it is replaced below when the view's record
  // still applies.
  bool cut = IsClipboardCut(m_hWnd);
  if (own) {
    std::vector<std::wstring> ownFiles;
    GetClipboardFileList(ownFiles);
    // While the clipboard still holds what this view put there, the view's own record of
    // the copy or cut holds; another view's data is taken as the clipboard gives it.
    if (!m_vecClipboardPaths.empty() && (ownFiles.empty() || ownFiles == m_vecClipboardPaths)) {
      // Source, mode and files are taken over together, so that they describe the same copy or
      // cut.
      source = m_strClipboardSource;
      cut = m_nClipboardMode == 2;
      files = m_vecClipboardPaths;
    } else if (!ownFiles.empty()) {
      // Paths from another view replace the shell's file list, while the source and the cut flag
      // stay as read from the clipboard.
      files = std::move(ownFiles);
    }
    if (files.empty()) return;
    const std::wstring target = GetTargetFolder();
    if (target.empty()) return;
    if (cut) {
      // A cut whose source is unknown or is the target itself moves nothing. Case and trailing
      // slashes do not count in the comparison. The clipboard is left as it was, so the cut can
      // still be pasted into another folder.
      if (source.empty() || Lower(TrimSlashes(source)) == Lower(target)) return;
      m_binding.CopyFilesInEx(files, target, nullptr, m_hWnd);
      // A cut is used up by one paste: offer, clipboard content and the view's record are cleared
      // together, since the sources are about to leave their old paths.
      if (m_pListDnd != nullptr) m_pListDnd->WithdrawClipboardOffer();
      EmptyClipboardFor(m_hWnd);
      m_nClipboardMode = 0;
      m_vecClipboardPaths.clear();
      m_vecCutPaths.clear();
      return;
    }
    if (desk::IsCategoryOrVirtualPath(shown)) {
      const int category = m_binding.GetCategoryIndex(shown);
      // The files are checked before the first one is copied, so a single file of another category
      // refuses the whole paste and no partial copy is left.
      for (const std::wstring& file : files) {
        if (m_binding.GetFileTypeCategory(L"*" + Lower(ExtensionOf(FileNamePart(file)))) != category) {
          m_pHost->SendTipMessage(L"无法复制不属于该分类的文件");
          return;
        }
      }
    }
    m_binding.CopyFilesInWithProgress(files, target, nullptr, m_hWnd);
    // Unlike after a cut, the recorded mode and paths stay and the clipboard is not emptied here.
    if (m_pListDnd != nullptr) m_pListDnd->WithdrawClipboardOffer();
    return;
  }
  // Files of other programs are copied in; their sources stay where they are.
  if (!files.empty()) m_binding.CopyFilesIn(files, shown, nullptr, m_hWnd);
}

// What the share dialog is lent by the host: the recipient history's folder, the service's
// verification page (where the host has the service's pages), the statistics and the log.
static ShareLinkHooks ShareDialogHooks(INetDiskViewHost& host) {
  ShareLinkHooks hooks;
  hooks.userFolder = host.UserFolder();
  // The hook stays empty when the host has no web pages. The hooks hold the host by reference, so
  // the host must live longer than the dialog that uses them.
  if (host.HasWebLinks()) hooks.openServicePage = [&host](const std::wstring& key) { host.OpenWebLink(key); };
  hooks.recordStat = [&host](int event) { host.RecordStatEvent(event); };
  hooks.writeLog = [&host](const std::wstring& line) { host.WriteLog(L"app", line); };
  return hooks;
}

// Selected paths the binding has no record of are dropped, in unchanged order; an empty result
// therefore does not prove that nothing was selected.
std::vector<std::wstring> CDlgNetDisk::SelectedKnownPaths() {
  std::vector<std::wstring> paths;
  for (const std::wstring& path : SelectedPaths()) {
    desk::FileItemRecord record;
    if (m_binding.GetFileInfo(path, record)) paths.push_back(path);
  }
  return paths;
}

void CDlgNetDisk::MoveSelectionTo() {
  const std::vector<std::wstring> paths = SelectedKnownPaths();
  if (paths.empty()) return;
  // The moved items are left out of the tree, so nothing can go into itself or below.
  CDlgCloudDir picker(m_hWnd);
  picker.SetParams(kCaption, m_binding.GetDiskRoot(), &m_binding, 1);
  picker.SetCaption(L"移动到");
  picker.SetTitle(L"请选移动到的文件夹：");
  picker.SetFlags(1);
  picker.AddExcludedPaths(paths);
  picker.SetSelectionValid(0);
  // The picker opens at the target chosen last time.
  picker.SetInitialPath(m_strLastMoveTarget);
  if (m_pHost->RunFolderPicker(picker, m_hWnd) != IDOK) return;
  const std::wstring target = picker.GetSelectedPath();
  if (target.empty()) return;
  // The choice is remembered before the next test, so picking the current folder also becomes the
  // next starting point although nothing is moved.
  m_strLastMoveTarget = target;
  if (Lower(TrimSlashes(target)) == Lower(TrimSlashes(CurrentPath()))) return;
  m_binding.CopyFilesInEx(paths, target, nullptr, m_hWnd);
}

// Returns the paths that were really removed. The result is empty when the user declines, and
// shorter than the input when some items fail.
std::vector<std::wstring> CDlgNetDisk::ConfirmRecycle(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> removed;
  if (paths.empty()) return removed;
  wchar_t question[1024];
  if (paths.size() == 1)
    std::swprintf(question, 1024, L"确认要把 <b>%ls</b> 放入回收站吗？", FileNamePart(paths[0]).c_str());
  else
    std::swprintf(question, 1024, L"确认要把 <c #0000A0>%ls</c> 等 <c #F00000>%d</c> 项放入回收站吗？",
                  FileNamePart(paths[0]).c_str(), static_cast<int>(paths.size()));
  // The question comes before any change; every answer other than yes leaves the items and their
  // downloads alone.
  if (m_pHost->AskUser(*this, question, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return removed;
  int lastCode = 0;
  std::vector<std::wstring> failed;
  for (const std::wstring& path : paths) {
    desk::FileItemRecord record;
    // A running or waiting download is cancelled before its item is removed, so the transfer does
    // not carry on for an item that is gone.
    if (m_binding.GetFileInfo(path, record) &&
        (record.state == skyapi::kItemDownloading || record.state == skyapi::kItemWaitDown))
      m_binding.CancelDownload(path, 1);
    const int code = m_binding.RemoveItem(path, 0);
    // One failure does not stop the rest. The codes overwrite each other: if two of three items
    // fail, the tip counts 2 and gives the reason of the second failure.
    if (code != 0) {
      lastCode = code;
      failed.push_back(FileNamePart(path));
      continue;
    }
    // The cached picture goes after the removal has succeeded; an item that could not be removed
    // keeps its picture.
    GetFileInfoManager()->RemoveImage(path);
    removed.push_back(path);
  }
  if (!failed.empty()) {
    wchar_t text[1024];
    const std::wstring reason = desk::GetFileOpErrorText(lastCode);
    if (failed.size() > 1)
      std::swprintf(text, 1024, L"无法删除 %d 项，%ls。", static_cast<int>(failed.size()), reason.c_str());
    else
      std::swprintf(text, 1024, L"无法删除“%ls”，%ls。", failed[0].c_str(), reason.c_str());
    m_pHost->SendTipMessage(text);
  }
  return removed;
}

void CDlgNetDisk::NewFolder() {
  const std::wstring target = GetTargetFolder();
  if (target.empty()) return;
  if (m_binding.CreateNewFolder(target)) {
    // As with a new document, the list must expect the row before the refresh can deliver it.
    m_wndList.RenameNextNewItem();  // the new row opens for renaming when it is listed
    RequestListRefresh();
  } else {
    m_pHost->SendTipMessage(L"新建文件夹失败，当前路径太长。");
  }
}

// A key chosen for the first time sorts ascending, except the date, which starts with the newest.
// Choosing the current key again reverses the direction.
void CDlgNetDisk::SortBy(int id) {
  const int current = m_wndList.GetSortKey();
  int key = 0;
  bool descending = false;
  switch (id) {
    case kFileMenuSortName: key = 0; break;
    case kFileMenuSortDate: key = 1, descending = true; break;
    case kFileMenuSortType: key = 2; break;
    case kFileMenuSortSize: key = 3; break;
    case kFileMenuSortLocation: key = 4; break;
    default: return;
  }
  // This overrides the defaults above. From a list sorted by name, the date gives key 1
  // descending; the date once more finds key 1 current and gives ascending.
  if (key == current) descending = m_wndList.IsSortDescending() == 0;
  m_wndList.SetSortColumn(key, descending, 1);
}

void CDlgNetDisk::OpenWith(int id, const std::vector<std::wstring>& selected) {
  std::wstring program;
  if (id == kFileMenuChooseProgram) {
    program = L"OpenAs_RunDLL";  // the desktop's chooser of programs
  } else {
    std::vector<OpenWithApp> programs;
    // The index counts from the first open-with id. The handlers are fetched anew here, so an
    // index the present list no longer reaches is dropped rather than read out of range.
    const size_t index = static_cast<size_t>(id - kFileMenuFirstOpenWith);
    if (!m_menuBuilder.GetOpenWithHandlers(programs) || index >= programs.size()) return;
    program = programs[index].commandLine;
  }
  desk::FileItemRecord record;
  // Opening needs exactly one item, known to the binding and not a folder; other selections end
  // without a message.
  if (selected.size() != 1 || !m_binding.GetFileInfo(selected[0], record) || record.isFolder) return;
  // Fetched first when it is not on disk; the program opens it once it is.
  m_binding.DownloadFile(selected[0], 2, program);
}

void CDlgNetDisk::SetViewIconSize(int id) {
  // An id other than the first three counts as the largest view, so callers must pass one of the
  // four view commands.
  const int size = id == kFileMenuViewDetail ? 16 : id == kFileMenuViewMedium ? 48 : id == kFileMenuViewLarge ? 96 : 256;
  if (size == m_nIconSize) return;
  SetIconSizeAndLayout(size, size, 1);
  SaveFolderIconSize(size);
  // The rows' pictures were made for the old size: the folder is listed again to give them.
  RequestListRefresh();
}

void CDlgNetDisk::CancelTransfers() {
  for (const std::wstring& path : SelectedPaths()) {
    desk::FileItemRecord record;
    if (!m_binding.GetFileInfo(path, record)) continue;
    // Downloads and uploads are cancelled through different calls, and items in other states are
    // left alone. No question is asked here, unlike OnCancelRowTransfer, which confirms before it
    // gives up an upload.
    if (record.state == skyapi::kItemDownloading || record.state == skyapi::kItemWaitDown)
      m_binding.CancelDownload(path, 1);
    else if (record.state == skyapi::kItemUploading || record.state == skyapi::kItemWaitUp)
      m_binding.CancelOutUpload(path);
  }
}

void CDlgNetDisk::DownloadToCache() {
  std::vector<std::wstring> paths;
  for (const std::wstring& path : SelectedPaths()) {
    desk::FileItemRecord record;
    // Items already in step with the cloud are filtered out first, so that the tip below can
    // replace a download with nothing to do.
    if (m_binding.GetFileInfo(path, record) && record.state != skyapi::kItemSynced) paths.push_back(path);
  }
  SetTimer(m_hWnd, kTimerToolbar, 1000, nullptr);
  if (paths.empty()) {
    m_pHost->SendTipMessage(L"所选文件已经下载到本地缓存。");
    return;
  }
  for (const std::wstring& path : paths) m_binding.DownloadToCache(path);
}

void CDlgNetDisk::DownloadSelection(int id) {
  const std::wstring target =
      TrimSlashes(id == kFileMenuDownloadTo ? m_pHost->ChooseDownloadFolder(m_hWnd) : m_pHost->DesktopFolder());
  // An empty folder, for instance from a chooser left without a choice, ends the command quietly.
  if (target.empty()) return;
  // A target inside the sync folder is refused, and the tip points to the command that fetches
  // items into the local cache.
  if (m_pHost->IsInSyncFolder(*this, target)) {
    m_pHost->SendTipMessage(L"不支持的操作。为了防止误操作，\r\n请使用右键->下载到本地缓存。");
    return;
  }
  // The rows' records, read under the list's lock, go to the application's copy window.
  std::vector<FileCopyItem> items;
  // The records belong to the list and are reached through raw pointers, so the lock has to cover
  // the loop until each one is copied.
  m_wndList.Lock();
  for (int row : m_wndList.GetSelectedItems(true)) {
    const auto* record = static_cast<const FileListItem*>(m_wndList.GetItemData(row));
    if (record == nullptr) continue;
    // A full copy is taken, because the list may change or free its record once the lock is
    // released.
    FileCopyItem item(*record);
    const CString name = m_wndList.GetItemName(row);
    // The list's name for the row replaces the path in the copied record, unless that name is
    // empty.
    if (!name.IsEmpty()) item.path = name.GetString();
    items.push_back(std::move(item));
  }
  m_wndList.Unlock();
  if (m_nClipboardMode != 2) m_vecCutPaths.clear();
  // The host is called after the unlock, so its copy window does not hold up the list.
  if (!items.empty()) m_pHost->StartCopyToFolder(*this, std::move(items), target);
  SetTimer(m_hWnd, kTimerToolbar, 1000, nullptr);
}

// Hands the paths to the binding one by one, where DownloadSelection goes through the host's copy
// window. False means the folder was empty or refused; true does not promise that a download
// started, as unknown paths are skipped.
bool CDlgNetDisk::DownloadInto(const std::vector<std::wstring>& paths, const std::wstring& folder) {
  const std::wstring target = TrimSlashes(folder);
  if (target.empty()) return false;
  if (m_pHost->IsInSyncFolder(*this, target)) {
    m_pHost->SendTipMessage(L"不支持的操作。为了防止误操作，\r\n请使用右键->下载到本地缓存。");
    return false;
  }
  for (const std::wstring& path : paths) {
    desk::FileItemRecord record;
    if (m_binding.GetFileInfo(path, record)) m_binding.DownloadTo(path, target);
  }
  SetTimer(m_hWnd, kTimerToolbar, 1000, nullptr);
  return true;
}

void CDlgNetDisk::OpenLocation() {
  const std::vector<std::wstring> paths = SelectedPaths();
  if (paths.size() != 1) return;
  const std::wstring parent = ParentOf(paths[0]);
  if (parent.empty()) return;
  {
    // The key is shared under m_csShared. The inner block frees the mutex before ShowFolder, which
    // could otherwise block if it needs the same lock.
    std::lock_guard<std::mutex> hold(m_csShared);
    m_strSelectKey = paths[0];
  }
  // The item to select is stored first, so it is there by the time the parent's listing comes in.
  ShowFolder(parent);
}

void CDlgNetDisk::CancelShares() {
  const std::vector<std::wstring> paths = SelectedKnownPaths();
  if (paths.empty()) return;
  if (m_pHost->AskUser(*this, L"取消分享后，该文件的分享链接全部失效，无法再访问。\r\n\r\n您确定要取消分享吗？",
                       kCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  // The sink is set before the first request, so that no answer can arrive without a receiver. The
  // answers come back through OnShareCancelled.
  m_binding.SetShareSink(this);
  for (const std::wstring& path : paths) m_binding.CancelShareByPath(path);
}

// Decodes the engine's answer and posts it, leaving the message box and the list to
// OnCancelShareResult, which runs on the window's thread. The raw record is not used after the
// call.
void CDlgNetDisk::OnShareCancelled(const void* record, uint32_t length) {
  if (record == nullptr || m_hWnd == nullptr) return;
  using Records = PostedRecords<skydesk::ShareCancelState>;
  const std::uintptr_t state =
      Records::Hand(std::make_unique<skydesk::ShareCancelState>(skydesk::DecodeShareCancelled(record, length)));
  // Once posted, the state belongs to the message and its handler takes it. If the post fails no
  // handler will run, so it is taken back and freed here.
  if (!PostMessageW(m_hWnd, WM_CANCEL_SHARE_RESULT, static_cast<WPARAM>(state), 0)) Records::Take(state);
}

// Takes back the path of every `Message` still queued to the window.
template <UINT Message>
static void TakeQueuedPaths(HWND window) {
  // The message number is the template's argument because it selects the matching path type; using
  // it as both ends of the filter leaves other messages in the queue.
  MSG queued{};
  while (PeekMessageW(&queued, window, Message, Message, PM_REMOVE)) NetDiskPath<Message>::Take(queued.wParam);
}

// What is posted to the view and not handled yet when it goes: folder paths, the hovered
// folder of a drag, cancelled shares and the reward requests' replies.
void CDlgNetDisk::ReleaseQueuedRecords(HWND window) {
  if (window == nullptr) return;  // a null filter would take other windows' messages
  // PM_REMOVE takes the message out together with its record, so no handler can claim the same
  // record later. A new message that carries a record needs its own line here.
  TakeQueuedPaths<WM_LIST_REFRESH>(window);
  TakeQueuedPaths<WM_NETDISK_SHOW_PARENT>(window);
  TakeQueuedPaths<WM_SELECT_TREE_PATH>(window);
  TakeQueuedPaths<WM_REMOVE_TREE_PATH>(window);
  TakeQueuedPaths<WM_NETDISK_THUMB_READY>(window);
  TakeQueuedPaths<WM_NAVIGATE_PATH>(window);
  MSG queued{};
  // The hovered folder travels in lParam, while the cancelled shares below travel in wParam; the
  // drain must read the same parameter as the sender filled.
  while (PeekMessageW(&queued, window, WM_LIST_DRAG_HOVER_OPEN, WM_LIST_DRAG_HOVER_OPEN, PM_REMOVE))
    TakeListHoverFolder(queued.lParam);
  while (PeekMessageW(&queued, window, WM_CANCEL_SHARE_RESULT, WM_CANCEL_SHARE_RESULT, PM_REMOVE))
    PostedRecords<skydesk::ShareCancelState>::Take(queued.wParam);
  for (UINT posted : {netdisk::WM_REWARD_TASKS_INFO, netdisk::WM_TASK118_RESULT, netdisk::WM_TASK301_RESULT,
                      netdisk::WM_TASK305_RESULT})
    while (PeekMessageW(&queued, window, posted, posted, PM_REMOVE)) netdisk::TakeReplyBody(queued.lParam);
}

LRESULT CDlgNetDisk::OnCancelShareResult(WPARAM wParam) {
  const auto state = PostedRecords<skydesk::ShareCancelState>::Take(static_cast<std::uintptr_t>(wParam));
  // A value without a waiting record yields null, for instance when the record was already taken
  // back.
  if (state == nullptr) return 0;
  if (state->state != skydesk::kShareSucceeded) {
    m_pHost->AskUser(*this, L"无法取消分享链接，请稍后重试。", kCaption, MB_OK | MB_ICONERROR);
    return 0;
  }
  // The answer names the item by its shortUrl field, which is mapped to a local path here because
  // the list finds its rows by that path.
  const std::wstring local = TrimSlashes(m_binding.ToLocalPath(state->shortUrl));
  if (local.empty()) return 0;
  // The binding's mark is cleared whether or not the item is listed at the moment, so a later
  // listing does not depend on the row found below.
  m_binding.SetShareMark(local, 0);
  m_wndList.Lock();
  const int row = m_wndList.FindItem(local.c_str());
  // A negative row means the item is not in the folder on show. Otherwise the record and the drawn
  // overlay are changed under one lock, so they stay in agreement.
  if (row >= 0) {
    if (auto* item = static_cast<FileListItem*>(m_wndList.GetItemData(row))) item->shared = 0;
    m_wndList.SetCellOverlay(row, 0, 6, 2, 0);
  }
  m_wndList.Unlock();
  return 0;
}

LRESULT CDlgNetDisk::OnListItemClick(WPARAM list, LPARAM lParam) {
  m_binding.ClearPendingPaths();
  // The high word selects the kind of click and the low word is passed on. An lParam of 0x00060003
  // posts 3, while one with another high word posts nothing.
  if (HIWORD(lParam) == 6) PostMessageW(m_hWnd, WM_LIST_CELLBUTTONCLICK, list, LOWORD(lParam));
  return 0;
}

LRESULT CDlgNetDisk::OnCancelRowTransfer(WPARAM list, int row) {
  if (reinterpret_cast<HWND>(list) != m_wndList.GetSafeHwnd()) return 0;
  // The row whose badge was clicked, where the engine's updates have moved it since.
  m_wndList.Lock();
  row = m_wndList.TakeBadgeRow(row);
  // The path is copied while the lock is held; from here on the item is known by its path, as row
  // numbers may shift after the unlock.
  const std::wstring path = row >= 0 ? m_wndList.GetItemName(row).GetString() : std::wstring();
  m_wndList.Unlock();
  desk::FileItemRecord record;
  if (path.empty() || !m_binding.GetFileInfo(path, record)) return 0;
  // The state is read afresh after the click. A download is dropped at once, since the cloud still
  // has the file, while an upload is confirmed first.
  if (record.state == skyapi::kItemDownloading || record.state == skyapi::kItemWaitDown) {
    m_binding.CancelDownload(path, 1);
  } else if (record.state == skyapi::kItemUploading || record.state == skyapi::kItemWaitUp) {
    if (m_pHost->AskUser(*this, L"文件还未上传到云盘，您确认要取消上传吗？", L"取消", MB_YESNO | MB_ICONQUESTION) == IDYES)
      m_binding.CancelOutUpload(path);
  }
  return 0;
}

LRESULT CDlgNetDisk::OnListCommand(int id, LPARAM lParam) {
  // List commands are ignored in the recycle bin, before anything is counted.
  if (m_binding.IsRecycleBinPath(CurrentPath())) return 0;
  const std::vector<std::wstring> selected = SelectedPaths();
  // The event is counted before the command runs, so it also covers commands that then find
  // nothing to do or are cancelled in a dialog.
  if (const int event = ListCommandEvent(id); event != 0) m_pHost->RecordStatEvent(event);
  if (id == kFileMenuPaste) {
    // A paste from the menu (lParam set) and one by the keys count apart.
    m_binding.SendStat(StatClick(L"file_operations", 1, lParam != 0 ? 2 : 3));
    m_pHost->RecordStatEvent(lParam != 0 ? 249 : 250);
  }
  switch (id) {
    case kFileMenuSortName:
    case kFileMenuSortDate:
    case kFileMenuSortType:
    case kFileMenuSortSize:
    case kFileMenuSortLocation: SortBy(id); return 0;
    case kSortAscending:
    // The direction changes and the sort key stays as it is.
    case kSortDescending: m_wndList.SetSortColumn(m_wndList.GetSortKey(), id == kSortDescending, 1); return 0;
    case kFileMenuViewDetail:
    case kFileMenuViewMedium:
    case kFileMenuViewLarge:
    case kFileMenuViewHuge: SetViewIconSize(id); return 0;
    case kFileMenuDelete: ConfirmRecycle(selected); return 0;
    case kFileMenuNewFolder: NewFolder(); return 0;
    case kFileMenuRename: {
      const std::vector<int> rows = m_wndList.GetSelectedItems(true);
      // Renaming edits a single label, so a selection of several rows starts no edit.
      if (rows.size() == 1) m_wndList.BeginLabelEdit(rows[0], 0, true);
      return 0;
    }
    case kFileMenuCopy: CopySelectionToClipboard(true); return 0;
    case kFileMenuCut: CopySelectionToClipboard(false); return 0;
    case kFileMenuPaste: PasteFromClipboard(); return 0;
    case kFileMenuOpen:
    case kCmdOpenButton:
      if (selected.size() == 1) OpenListItem(selected[0]);
      return 0;
    case kFileMenuRefresh: RequestListRefresh(); return 0;
    case kFileMenuRetryTransfers: m_binding.RestartSync(); return 0;
    case kFileMenuUpload:
      // Posted rather than called, so the upload request is handled after this command has
      // returned.
      PostMessageW(m_hWnd, WM_LIST_UPLOAD_REQUEST, reinterpret_cast<WPARAM>(m_wndList.GetSafeHwnd()), 0);
      return 0;
    case kFileMenuCancelTransfer: CancelTransfers(); return 0;
    case kFileMenuDownloadCache: DownloadToCache(); return 0;
    case kFileMenuDownloadTo:
    case kFileMenuDownloadDesktop: DownloadSelection(id); return 0;
    case kFileMenuShare: {
      // Several results of a search are refused before the sharing engine is set up.
      if (selected.size() > 1 && desk::IsSearchResultPath(CurrentPath())) {
        m_pHost->SendTipMessage(L"搜索视图目前只支持单文件（夹）分享。");
        return 0;
      }
      const std::vector<std::wstring> known = SelectedKnownPaths();
      if (known.empty()) return 0;
      skydesk::BindingSharingEngine engine(m_binding);
      ShareLinkHooks hooks = ShareDialogHooks(*m_pHost);
      // The hook is added for a new share; showing an existing one runs the dialog without it, so
      // no reward is claimed there.
      hooks.linkCreated = [this] { ClaimRewardTask305(); };  // the share reward task
      // The engine is a local and the hooks refer to the view and its host, so the dialog must be
      // done with them when this call returns.
      RunShareLinkDialog(m_hWnd, engine, known, hooks);
      return 0;
    }
    case kFileMenuShowShare: {
      desk::FileItemRecord record;
      if (selected.size() != 1 || !m_binding.GetFileInfo(selected[0], record)) return 0;
      skydesk::BindingSharingEngine engine(m_binding);
      RunShareLinkDialog(m_hWnd, engine, selected, ShareDialogHooks(*m_pHost));
      return 0;
    }
    case kFileMenuCancelShare: CancelShares(); return 0;
    case kFileMenuProperties:
      // The greyed menu entry is not relied on alone: the command is checked again, then posted to
      // the window, where OnShowProperties reads the selection anew.
      if (OffersCommand(id)) PostMessageW(m_hWnd, WM_NETDISK_PROPERTIES, 0, 0);
      return 0;
    case kFileMenuHistoryVersions:
      if (OffersCommand(id)) PostMessageW(m_hWnd, WM_NETDISK_HISTORY, 0, 0);
      return 0;
    case kFileMenuToSafeBox: MoveSelectionIntoSafeBox(); return 0;
    case kFileMenuMoveTo: MoveSelectionTo(); return 0;
    case kFileMenuOpenLocation: OpenLocation(); return 0;
    case kFileMenuPrioritize:
      // A result of 0 is reported to the user as a task that already has priority.
      if (selected.size() == 1 && m_binding.PrioritizeTask(selected[0]) == 0)
        m_pHost->SendTipMessage(L"该任务已经在优先传输中。");
      return 0;
    default:
      // New documents are recognised by their id range, and the template is checked again because
      // the menu may have been built from an older set.
      if (id >= kFileMenuFirstNewFile && id < kFileMenuFirstNewFile + kFileMenuListLimit) {
        if (OffersCommand(id)) NewDocument(id - kFileMenuFirstNewFile);
        return 0;
      }
      // The carried commands with a case of their own have returned above, which leaves the
      // open-with programs and the chooser for OpenWith.
      if (CarriesCommand(id)) OpenWith(id, selected);
      return 0;  // the commands the view does not carry out are greyed in its menus
  }
}
