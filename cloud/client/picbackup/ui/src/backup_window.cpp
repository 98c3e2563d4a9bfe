// CDlgPictureBackup: the picture backup page, its layout and the routing of its children's
// messages.
#include "picbackup_ui/backup_window.h"

#include <cstdlib>

#include "albums/album_message_box.h"
#include "albums/photo_list_ctrl.h"
#include "foundation/ui_config.h"
#include "picbackup_ui/backup_viewer.h"
#include "picbackup_ui/hidden_pictures_view.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"

namespace picbackup_ui {

namespace {

// Places four panes, the operation band, folder tree, picture list and toolbar, into groups of the
// skin, and passes messages between them. The panes post to this window, and HandleMessage turns
// each request into calls on the others or on the manager. Layout runs through the groups: moving
// the splitter resizes them, and their resize notifications in Notify then fit the pane windows.
// m_listening is set once the page has come up and decides whether its destruction also stops the
// manager.
constexpr const wchar_t* kOperateGroup = L"grpOperate";
constexpr const wchar_t* kLeftPaneGroup = L"grpLeftPane";
constexpr const wchar_t* kFileListGroup = L"grpFileList";
constexpr const wchar_t* kToolbarGroup = L"grpToolbar";
constexpr const wchar_t* kSplitterName = L"lineSplitter";
constexpr const wchar_t* kMenuName = L"Menu";
constexpr const wchar_t* kLeftWidthKey = L"PicBackupLeftWidth";
// The anchor left out is what stays fixed: a column without the right one keeps its width, a band
// without the bottom one keeps its height.
constexpr UINT kStretchAll = UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_RIGHT | UIANCHOR_BOTTOM;
constexpr UINT kStretchColumn = UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_BOTTOM;
constexpr UINT kStretchBand = UIANCHOR_LEFT | UIANCHOR_TOP | UIANCHOR_RIGHT;
constexpr int kFinishPage = 4;
constexpr int kScanFinishedPage = 2;

// Both limits belong to the range.
bool InLeftWidthRange(int width) { return width >= kLeftWidthMin && width <= kLeftWidthMax; }

POINT PointOf(LPARAM lParam) {
  // Each half goes through short, because screen coordinates are negative on a monitor left of or
  // above the primary one: 0xFFF6 becomes -10, not 65526.
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

bool WindowContains(HWND hwnd, POINT screen) {
  RECT rc{};
  return hwnd != nullptr && IsWindow(hwnd) && GetWindowRect(hwnd, &rc) && PtInRect(&rc, screen);
}

}  // namespace

int ReadPicBackupLeftWidth(CUIConfig& config) {
  const int width = config.GetUserInt(kLeftWidthKey, kLeftWidthDefault);
  // A stored width outside the range is replaced by the default, not moved to the nearer limit.
  return InLeftWidthRange(width) ? width : kLeftWidthDefault;
}

bool StorePicBackupLeftWidth(CUIConfig& config, int width) {
  // A width outside the range never reaches the configuration, so the earlier value stays and the
  // result is false.
  return InLeftWidthRange(width) && config.SetUserInt(kLeftWidthKey, width);
}

CDlgPictureBackup::CDlgPictureBackup(picbackup::CPictureBackupManager& manager, IPictureBackupPaneHost& app,
                                     CUIConfig* config)
    : m_manager(manager),
      m_config(config),
      m_operate(manager, app),
      m_leftPane(manager),
      m_fileList(std::make_shared<CViewPictureBackupFileList>(manager)),
      m_toolbar(manager, app) {
  SetSkinFile(kPictureBackupSkin);
  m_inform = [](HWND owner, const CString& heading, const CString& text, const CString& caption) {
    skydesk::ShowPictureBackupMessageBox(owner, heading, text, caption, MB_OK | MB_ICONINFORMATION);
  };
  m_showHidden = [this](HWND owner) {
    CViewPictureBackupHide hidden(m_manager);
    hidden.DoModal(owner);
  };
}

CDlgPictureBackup::~CDlgPictureBackup() {
  // The children's windows and the manager's thread go while the members still exist.
  if (HasWindow(m_hWnd)) DestroyWindow(m_hWnd);
  if (m_listening) m_manager.RemoveNotify(this);
}

HWND CDlgPictureBackup::Create(HWND parent, const RECT& rc) {
  if (CreateDialogWindow(parent, WS_CHILD) == nullptr) return nullptr;
  // The window is created without WS_VISIBLE and is only placed here; showing it is up to the
  // caller.
  SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return m_hWnd;
}

bool CDlgPictureBackup::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  // The toolbar and the folder tree register with the manager while their windows are created, so
  // they are already listening when Startup runs.
  CreateViews();
  ReloadSkin();
  m_manager.Startup();
  m_manager.AddNotify(this);
  // From here on WM_DESTROY stops the manager. A failed base initialisation returns before this
  // point and leaves the manager alone.
  m_listening = true;
  // A manager the session started before the page loaded without it: the band would wait
  // on its loading page, the scan button disabled, for a load that is over.
  if (const int phase = m_manager.LoadedPhase(); phase != 0 && m_manager.GetState() == picbackup::kStateIdle)
    m_operate.OnPictureLoaded(phase);
  return true;
}

void CDlgPictureBackup::CreateViews() {
  // A group the skin does not have leaves its pane without a window, which is why later code
  // checks HasWindow before using a pane.
  if (CUIControl* group = Group(kOperateGroup)) m_operate.Create(group->GetPos(), m_hWnd, this);
  if (CUIControl* group = Group(kLeftPaneGroup)) m_leftPane.Create(group->GetPos(), m_hWnd, this);
  if (CUIControl* group = Group(kFileListGroup)) {
    m_fileList->SetViewerRunner(MakePictureBackupViewerRunner(m_manager));
    m_fileList->Create(group->GetPos(), m_hWnd, this);
  }
  if (CUIControl* group = Group(kToolbarGroup)) m_toolbar.Create(group->GetPos(), m_hWnd, this);
  // Comes last, because the forced move resizes the groups and the panes have to exist to be
  // fitted to them.
  PlaceSplitter();
}

bool CDlgPictureBackup::ReloadSkin() {
  const bool reloaded = CUIXmlSkinDialog::ReloadSkin();
  if (HasWindow(m_operate.GetHWND())) m_operate.ReloadSkin();
  if (HasWindow(m_leftPane.GetHWND())) m_leftPane.ReloadSkin();
  if (HasWindow(m_toolbar.GetHWND())) m_toolbar.ReloadSkin();
  if (HasWindow(ListWindow())) m_fileList->ApplySkin();
  if (auto* splitter = dynamic_cast<CUILabelLine*>(FindControl(kSplitterName))) {
    TUIImageInfo image;
    if (CSkinManager* skin = GetSkinManager(); skin != nullptr && skin->GetImage(L"bg_panel_splitter.png", image))
      splitter->SetImage(image.pImage);
  }
  return reloaded;
}

void CDlgPictureBackup::ReleaseThumbnails() { m_fileList->ClearAllThumbs(); }

HWND CDlgPictureBackup::ListWindow() const { return m_fileList->GetListHwnd(); }

// ---- IMainWnd ----

CUIControl* CDlgPictureBackup::GetViewGroup() { return Group(kFileListGroup); }

CUIControl* CDlgPictureBackup::GetGroup(int kind) {
  switch (kind) {
    case skydesk::kGroupOperationBar: return Group(kOperateGroup);
    case skydesk::kGroupLeftPane: return Group(kLeftPaneGroup);
    case skydesk::kGroupFileList: return Group(kFileListGroup);
    case skydesk::kGroupToolbar: return Group(kToolbarGroup);
    default: return nullptr;
  }
}

CUIMenuButton* CDlgPictureBackup::GetMenuButton(bool) { return dynamic_cast<CUIMenuButton*>(FindControl(kMenuName)); }

// ---- layout ----

void CDlgPictureBackup::Place(CUIControl* control, const RECT& rc, UINT stretch) {
  // Lookups by name may give null, so callers can pass their result on unchecked.
  if (control == nullptr) return;
  control->SetPos(rc);
  if (CUIDialogLayout* root = GetRootLayout()) root->SetStretch(control, stretch);
}

void CDlgPictureBackup::PlaceSplitter() {
  int width = m_config != nullptr ? ReadPicBackupLeftWidth(*m_config) : kLeftWidthDefault;
  // Width 0 folds the column away while the tree has no top nodes. The move then puts the line at
  // 0, and OnSplitterMoved gives the list the full width.
  if (!m_leftPane.HasFolders()) width = 0;
  auto* splitter = dynamic_cast<CUILabelLine*>(FindControl(kSplitterName));
  if (splitter == nullptr) return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // Visible, so that the forced move reports itself and the groups follow.
  splitter->SetVisible(true);
  splitter->MoveTo(width, client.top, 0, true);
  splitter->SetVisible(width != 0);
}

void CDlgPictureBackup::OnSplitterMoved() {
  CUIControl* splitter = FindControl(kSplitterName);
  if (splitter == nullptr) return;
  // The line's rectangle sets both neighbours: with the line from 200 to 204, the folder column
  // ends at 200 and the list starts at 204.
  const RECT line = splitter->GetPos();
  if (m_config != nullptr) StorePicBackupLeftWidth(*m_config, line.left);
  if (CUIDialogLayout* root = GetRootLayout()) root->SetStretch(splitter, kStretchColumn);
  if (CUIControl* left = Group(kLeftPaneGroup)) {
    RECT rc = left->GetPos();
    rc.right = line.left;
    Place(left, rc, kStretchColumn);
  }
  if (CUIControl* list = Group(kFileListGroup)) {
    RECT rc = list->GetPos();
    // With the column folded away the list also takes the strip under the hidden line.
    rc.left = line.left == 0 ? 0 : line.right;
    Place(list, rc, kStretchAll);
  }
}

void CDlgPictureBackup::OnFileListResized(int width) {
  // A drag from 600 over 640 to 680 restarts the timer at each step and refits the list once at
  // the end. Going from 680 to 650, or changing the height alone, refits it at once.
  if (width > m_lastListWidth) {
    // Widening: refit once the steps settle.
    KillTimer(m_hWnd, kTimerRefitList);
    SetTimer(m_hWnd, kTimerRefitList, 5, nullptr);
  } else {
    FitWindowToGroup(ListWindow(), this, skydesk::kGroupFileList);
  }
  m_lastListWidth = width;
}

void CDlgPictureBackup::ShowGroup(const wchar_t* name, HWND child, bool show) {
  CUIControl* group = Group(name);
  if (group == nullptr) return;
  // The group and the pane's window are separate things, so both have to be switched. SW_SHOWNA
  // shows the window without taking the activation.
  group->SetVisible(show);
  if (HasWindow(child)) ::ShowWindow(child, show ? SW_SHOWNA : SW_HIDE);
}

void CDlgPictureBackup::LayoutPanes(int previous, int next) {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  // Leaving the finish page is undone before the next page is looked at, so a change from 4 to 2
  // first brings the panes back and then handles the scan result.
  if (previous == kFinishPage) {
    Place(Group(kOperateGroup), RECT{client.left, client.top, client.right, client.top + m_savedOperateHeight},
          kStretchBand);
    ShowGroup(kLeftPaneGroup, m_leftPane.GetHWND(), true);
    ShowGroup(kFileListGroup, ListWindow(), true);
    ShowGroup(kToolbarGroup, m_toolbar.GetHWND(), true);
    // Posted, so the counts are worked out after this layout pass has returned.
    PostMessageW(m_hWnd, kMsgSelectionChanged, 0, 0);
  }
  if (next == kScanFinishedPage) {
    PostMessageW(m_hWnd, kMsgSelectionChanged, 0, 0);
  } else if (next == kFinishPage) {
    Place(Group(kOperateGroup), client, kStretchAll);
    ShowGroup(kLeftPaneGroup, m_leftPane.GetHWND(), false);
    // The operation band already fills the client area here, so its former height is taken from
    // the top of the list group, which lies below it. With that top at 90, the band gets a height
    // of 90 when the finish page is left.
    if (CUIControl* list = Group(kFileListGroup)) m_savedOperateHeight = list->GetPos().top;
    ShowGroup(kFileListGroup, ListWindow(), false);
    ShowGroup(kToolbarGroup, m_toolbar.GetHWND(), false);
  }
}

// ---- commands ----

void CDlgPictureBackup::OnSelectionChanged() {
  std::uint64_t selected = 0;
  // Without a list control the count stays 0 and is still passed on, which clears an earlier one.
  // The lock is held just for reading the selection.
  if (auto list = m_fileList->GetListCtrl()) {
    m_fileList->LockList();
    selected = list->GetSelectedItems(0).size();
    m_fileList->UnlockList();
  }
  // The 64-bit count travels as a high and a low half: 5 selected pictures give 0 and 5.
  m_operate.SetSelectedCount(static_cast<DWORD>(selected >> 32), static_cast<DWORD>(selected & 0xFFFFFFFFu));
  int photos = 0, others = 0;
  m_fileList->CountSelectedByKind(&photos, &others);
  m_toolbar.SetSelectionInfo(photos, others);
}

void CDlgPictureBackup::OnToolbarCommand(int command) {
  if (command == kToolbarIgnored) {
    // One hidden folder or one hidden picture is enough to open the list of hidden items. With
    // neither, the user is told how to ignore something.
    if (!m_manager.GetHiddenFolders().empty() || !m_manager.GetHiddenPictures().empty()) {
      if (m_showHidden) m_showHidden(m_hWnd);
    } else if (m_inform) {
      m_inform(m_hWnd, L"不想某些照片出现在扫描结果里？",
               L"・忽略单张照片：在扫描结果里右键点击该照片\r\n・忽略整个目录：在扫描结果左侧右键单击该目录",
               L"Vexa云盘 - 备份照片");
    }
  }
  m_fileList->SelectAll(command);
}

// ---- input ----

BOOL CDlgPictureBackup::PreTranslateMessage(MSG* msg) {
  // A disabled page, as it is under a modal dialog, leaves its messages to the normal dispatch.
  if (msg == nullptr || !HasWindow(m_hWnd) || !IsWindowEnabled(m_hWnd)) return FALSE;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) {
    m_leftPane.PreTranslateMessage(msg);
    m_fileList->Refresh();
    // Reporting the key as handled keeps it from being dispatched as well, since WM_KEYDOWN in
    // HandleMessage would refresh the list again.
    return TRUE;
  }
  if (msg->message != WM_MOUSEWHEEL) return FALSE;
  // The wheel scrolls the view under the cursor, not the focused one.
  const POINT at = PointOf(msg->lParam);
  // Stays FALSE with the cursor over neither view, and the wheel message then takes its usual way.
  BOOL handled = FALSE;
  if (WindowContains(m_leftPane.GetHWND(), at)) handled = m_leftPane.PreTranslateMessage(msg);
  if (auto list = m_fileList->GetListCtrl(); list && WindowContains(list->GetSafeHwnd(), at))
    handled = list->PreTranslateMessage(msg);
  return handled;
}

void CDlgPictureBackup::Notify(TNotifyUI& msg) {
  // A notification without a sender gets an empty name, which matches none of the groups.
  const CStdString name = msg.pSender != nullptr ? msg.pSender->GetName() : CStdString();
  switch (msg.Type) {
    case NotifyExpand:
      if (name == kSplitterName) OnSplitterMoved();
      return;
    case NotifyMenuCommand:
      // Posted, so the command runs after the menu's notification has returned.
      PostMessageW(m_hWnd, kMsgMenuCommand, msg.wParam, msg.lParam);
      return;
    case NotifyGroupResize:
      if (name == kOperateGroup) m_operate.FitToGroup();
      else if (name == kLeftPaneGroup) m_leftPane.FitToGroup();
      else if (name == kFileListGroup) OnFileListResized(LOWORD(static_cast<DWORD_PTR>(msg.lParam)));
      else if (name == kToolbarGroup) m_toolbar.FitToGroup();
      return;
    default:
      return;
  }
}

LRESULT CDlgPictureBackup::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      // Only a page that came up takes the manager down with it: one whose skin could not be
      // loaded never started it, and the session's manager goes on with its scan.
      if (m_listening) {
        m_manager.Stop();
        m_manager.RemoveNotify(this);
      }
      // Cleared so that the destructor does not remove the registration a second time.
      m_listening = false;
      m_fileList->Destroy();
      {
        MSG queued{};  // a node's filter asked for as the window closed is not applied
        // Each queued message carries just the number of a record. Taking the record and dropping
        // the returned pointer frees it; removing the message alone would leave it held.
        while (PeekMessageW(&queued, m_hWnd, WM_PICBACKUP_FOLDER_FILTER, WM_PICBACKUP_FOLDER_FILTER, PM_REMOVE))
          PostedRecords<FolderFilterPath>::Take(static_cast<std::uintptr_t>(queued.wParam));
      }
      break;
    case WM_KEYDOWN:
      // Besides its own keys the page gets those that CPictureBackupChildPane posts to its parent,
      // so list navigation also works with the focus in such a pane.
      if (wParam == VK_F5) m_fileList->Refresh();
      else if (CPictureBackupListCtrl* list = m_fileList->List()) list->OnNavigationKey(static_cast<int>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam != kTimerRefitList) break;
      // Stops the repeating timer, so one refit follows each burst of resizing.
      KillTimer(m_hWnd, kTimerRefitList);
      FitWindowToGroup(ListWindow(), this, skydesk::kGroupFileList);
      return 0;
    case kMsgUpdateTopButtons:
    // Posted by the folder pane when its top nodes have been created, which is when HasFolders
    // turns true and the column can open.
    case WM_PICBACKUP_PLACE_SPLITTER:
      PlaceSplitter();
      return 0;
    case WM_PICBACKUP_LAYOUT:
      // The low word is the page being left and the high word the page being entered: 0x00020004
      // means from 4 to 2.
      LayoutPanes(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_PICBACKUP_SUBMIT_SELECTION:
      // Other values are consumed without effect.
      if (wParam == 3) {
        std::vector<CString> unchecked;
        m_fileList->GetUncheckedKeys(unchecked, false);
        std::vector<std::wstring> keys;
        keys.reserve(unchecked.size());
        for (const CString& key : unchecked) keys.emplace_back(key.GetString());
        // What the user left unchecked goes to the manager as its ignore list, converted from
        // CString to std::wstring above.
        m_manager.SetIgnoreList(keys, 1);
      }
      return 0;
    case WM_PICBACKUP_FOLDER_FILTER: {
      // Take passes ownership here, so the record is freed on both ways out of this case.
      const std::unique_ptr<FolderFilterPath> path = PostedRecords<FolderFilterPath>::Take(static_cast<std::uintptr_t>(wParam));
      if (!path) return 0;  // a number of no node's filter
      // The node's path is first resolved to the folder key. lParam is the tag of the activated
      // node and goes along as the kind of picture to show.
      m_fileList->SetFilter(CString(m_manager.Keys().ResolveFolderKey(path->path).c_str()), static_cast<int>(lParam));
      return 0;
    }
    case WM_PICBACKUP_SELECTION_STATE:
      m_toolbar.EnableSelectionButtons(wParam != 0);
      return 0;
    case WM_PICBACKUP_TOOLBAR_COMMAND:
      OnToolbarCommand(static_cast<int>(wParam));
      return 0;
    case skydesk::kViewHeaderMessage:
      return 0;
    case WM_PICBACKUP_LIST_COUNT:
      // The toolbar handles the same message number, so it is passed on with its parameters
      // unchanged.
      if (HasWindow(m_toolbar.GetHWND())) PostMessageW(m_toolbar.GetHWND(), msg, wParam, lParam);
      return 0;
    case skydesk::kViewRowsChangedMessage:
      m_fileList->RefreshThumbs(wParam, lParam);
      return 0;
    case kMsgSelectionChanged:
      // The list takes in the change first; OnSelectionChanged then reads the counts from it.
      m_fileList->OnSelChanged(wParam, lParam);
      OnSelectionChanged();
      return 0;
    case skydesk::kViewOpenItemMessage: {
      // The rows may have moved since the list posted the open: the row it names now.
      const auto list = m_fileList->GetListCtrl();
      const int row = list ? list->TakeOpenedRow(wParam, lParam) : static_cast<int>(lParam);
      // A negative row opens nothing.
      if (row >= 0) m_fileList->OpenItem(static_cast<int>(wParam), row);
      return 0;
    }
    case kMsgContextMenu:
      m_fileList->OnContextMenu(reinterpret_cast<HWND>(wParam), PointOf(lParam));
      return 0;
    case kMsgMenuCommand:
      m_fileList->OnCommand(static_cast<int>(wParam), lParam);
      return 0;
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace picbackup_ui
