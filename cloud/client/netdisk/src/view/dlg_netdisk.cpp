// The net-disk view: set-up, listing over the binding, list notices and commands.
#include "netdisk/dlg_netdisk.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <tuple>

#include "../net_paths.h"
#include "binding/virtual_paths.h"
#include "dialogs/dlg_com_waiting.h"
#include "foundation/file_util.h"
#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "lists/list_messages.h"
#include "netdisk/cloud_copy.h"
#include "netdisk/cloud_dir_picker.h"
#include "netdisk/file_operate.h"
#include "netdisk/file_operate_prompts.h"
#include "sharing/share_link_dialog.h"
#include "sharing/share_records.h"
#include "shell/clipboard.h"
#include "shell/file_info_manager.h"
#include "shell/folder_dialog.h"
#include "shell/shell_menus.h"
#include "shell/thumbnail_common.h"
#include "shell/upload_picker.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/search_ctrl.h"
#include "ui/path_ctrl.h"
#include "ui/skin_manager.h"
#include "win/clipboard.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

#include "view_util.h"

namespace {

using netdisk_paths::Lower;
using netdisk_paths::TrimSlashes;
using netdisk_view::FileNamePart;
using netdisk_view::StatClick;

const struct {
  int id;
  const wchar_t* text;
  const wchar_t* icon;
  const wchar_t* background;
  int width;
} kToolbar[] = {
    {CDlgNetDisk::kBtnUpload, L"上传文件", L"instagram\\btn_ic_upload.png", L"instagram\\btn_toolbar_bk.png", 92},
    {CDlgNetDisk::kBtnNew, L"新建", L"instagram\\btn_ic_add.png", L"instagram\\btn_toolbar_down_bk.png", 72},
    {CDlgNetDisk::kBtnDownload, L"下载", L"bar\\btn_icon_download.png", L"instagram\\btn_toolbar_bk.png", 66},
    {CDlgNetDisk::kBtnShare, L"分享", L"bar\\btn_share.png", L"instagram\\btn_toolbar_bk.png", 66},
    {CDlgNetDisk::kBtnDelete, L"删除", L"bar\\btn_delete.png", L"instagram\\btn_toolbar_bk.png", 66},
    {CDlgNetDisk::kBtnOpen, L"打开", L"bar\\btn_open.png", L"instagram\\btn_toolbar_bk.png", 66}};

// The text styles of the tool bar's buttons: normal, focused, hot, disabled.
constexpr const wchar_t* kToolbarStyles[] = {L"instagram_tree_normal", L"instagram_tree_focus", L"instagram_tree_hot",
                                             L"instagram_tree_gray"};

constexpr int kToolbarTop = 4, kToolbarHeight = 28, kListTop = 66;
// The tool bar's row of buttons, in the band from kToolbarTop + 32 to kListTop.
constexpr int kButtonRowTop = kToolbarTop + 35, kButtonRowHeight = 24;

constexpr int kVideoCategory = 3;  // the binding's type categories: documents, pictures, music, videos

// The click each forwarded menu command counts; {0, 0} for none.
std::pair<int, int> CommandClick(int id, bool& fileOperation) {
  fileOperation = false;
  switch (id) {
    case kFileMenuSortName: return {55, 1};
    case kFileMenuSortDate: return {55, 2};
    case kFileMenuSortType: return {55, 3};
    case kFileMenuSortSize: return {55, 4};
    case kFileMenuViewDetail: return {54, 4};
    case kFileMenuViewMedium: return {54, 3};
    case kFileMenuViewLarge: return {54, 2};
    case kFileMenuViewHuge: return {54, 1};
    case 10019: return {51, 1};
    case kFileMenuCopy: return {49, 1};
    case kFileMenuCut: return {50, 1};
    case kFileMenuProperties: return {52, 1};
    default: break;
  }
  fileOperation = true;
  switch (id) {
    case kFileMenuDelete: return {4, 2};
    case kFileMenuRename: return {3, 1};
    case kFileMenuUpload: return {1, 5};
    case kFileMenuRefresh: return {5, 1};
    default: return {0, 0};
  }
}

// The usage event a forwarded menu command counts as it is chosen; 0 for none.
int CommandEvent(int id) {
  switch (id) {
    case kFileMenuDelete: return 355;
    case kFileMenuRename: return 259;
    case kFileMenuUpload: return 252;
    case kFileMenuRefresh: return 264;
    case kFileMenuToSafeBox: return 363;
    default: return 0;
  }
}

}  // namespace

int INetDiskViewHost::AskUser(CSkinDialog& view, const std::wstring& text, const std::wstring& caption, UINT style) {
  return view.MessageBox(text.c_str(), caption.c_str(), style);
}

std::wstring INetDiskViewHost::ChooseDownloadFolder(HWND owner) {
  CFolderDialog dialog(L"请选择想要下载的目标文件夹:", L"", owner, 65);
  return dialog.DoModal() == IDOK ? dialog.GetFolderPath() : std::wstring();
}

std::wstring INetDiskViewHost::DesktopFolder() {
  wchar_t path[MAX_PATH] = {};
  return SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE) ? std::wstring(path) : std::wstring();
}

bool INetDiskViewHost::IsPreviewableFile(CDlgNetDisk& view, const std::wstring& path) {
  const std::wstring extension = shell::LowerExtension(path);
  return extension.size() > 1 && view.Binding().GetFileTypeCategory(L"*" + extension) == kVideoCategory;
}

bool INetDiskViewHost::CanOpenLocally(CDlgNetDisk& view, const std::wstring& path) {
  if (path.empty() || !IsPreviewableFile(view, path)) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(win::WideToUtf8(path)), error);
}

int INetDiskViewHost::RunFolderPicker(CDlgCloudDir& picker, HWND owner) { return picker.DoModal(owner); }

bool INetDiskViewHost::ChooseUploadFiles(HWND, const std::wstring& filter, int foldersRefused,
                                         std::vector<std::wstring>& chosen) {
  CMyFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY, filter.c_str(), nullptr,
                       foldersRefused);
  if (dialog.DoModal() != IDOK) return false;
  dialog.GetFileList(chosen);
  return true;
}

bool INetDiskViewHost::IsMainWindowInFront(HWND view) {
  HWND top = view != nullptr ? GetAncestor(view, GA_ROOT) : nullptr;
  return top != nullptr && IsWindowVisible(top) && !IsIconic(top);
}

CDlgNetDisk::CDlgNetDisk(desk::ZErozeimpl& binding, INetDiskViewHost* host, HWND parent)
    : CComSkinDialog(kTemplateId, parent),
      m_binding(binding),
      m_pHost(host ? host : &m_defaultHost),
      m_menuContext(*this),
      m_menuBuilder(m_menuContext) {
  m_menuContext.isSyncRunning = [this] { return m_pHost->IsSyncRunning(); };
  m_menuBuilder.newMenuItems = [this] { return NewDocumentEntries(); };
}

CDlgNetDisk::MenuContext::MenuContext(CDlgNetDisk& view) : BindingFileMenuContext(view.m_binding, nullptr), m_view(view) {}
int CDlgNetDisk::MenuContext::GetFolderIconSize(const std::wstring& /*key*/) { return m_view.m_nIconSize; }
int CDlgNetDisk::MenuContext::GetCurrentFolderOrder() { return m_view.m_wndList.GetSortKey(); }

CDlgNetDisk::~CDlgNetDisk() {
  if (m_pDropHelper != nullptr) m_pDropHelper->Release();
  m_binding.SetShareSink(nullptr);  // waits for a result being delivered
  if (m_bRegistered.exchange(false)) m_binding.RemoveObserver(this);
}

BOOL CDlgNetDisk::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  SetupList();
  InitFrameSkin();
  SetupListDragDrop();
  SetupPathBar();
  BuildLeftTree();
  SetupRewardsAndGuide();
  LayoutList();  // the left pane as stored
  // The view's own target: the list's area while the list is hidden.
  if (m_dropWnd.Attach(m_hWnd)) m_bDropRegistered = Register(&m_dropWnd) != FALSE;
  void* helper = nullptr;
  if (SUCCEEDED(win::CreateDragDropHelper(IID_IDropTargetHelper, &helper)))
    m_pDropHelper = static_cast<IDropTargetHelper*>(helper);
  m_menuBuilder.SetWindow(m_hWnd);
  LoadFileListStateIcons(m_menuBuilder);
  m_binding.AddObserver(this);
  m_bRegistered.store(true);
  return TRUE;
}

void CDlgNetDisk::CreateFrameControls() {
  ResizeAndFillLayout(896, 474);
  AddButton(kBtnRoot, 8, kToolbarTop, 88, kToolbarTop + kToolbarHeight, L"所有文件");
  AddButton(kBtnBack, 92, kToolbarTop, 132, kToolbarTop + kToolbarHeight, L"后退");
  AddButton(kBtnForward, 136, kToolbarTop, 176, kToolbarTop + kToolbarHeight, L"前进");
  AddFilePathCtrl(kPathLabel, 180, kToolbarTop, 616, kToolbarTop + kToolbarHeight);
  AddSearchCtrl(kSearchBox, 620, kToolbarTop, 820, kToolbarTop + kToolbarHeight);
  AddButton(kBtnRefresh, 824, kToolbarTop, 884, kToolbarTop + kToolbarHeight, L"刷新");
  // The tool bar: 1014, 1015, 1016, 1018, 1017, 1019 from the left, a pixel apart; the
  // buttons at its right end follow the view's right edge (PositionToolbar places them all).
  int left = 3;
  for (const auto& b : kToolbar) {
    AddButton(b.id, left, kButtonRowTop, left + b.width, kButtonRowTop + kButtonRowHeight, b.text);
    left += b.width + 1;
  }
  AddButton(kBtnView, 896 - 75, kButtonRowTop, 896 - 3, kButtonRowTop + kButtonRowHeight, L"查看");
  AddButton(kBtnSort, 896 - 148, kButtonRowTop, 896 - 76, kButtonRowTop + kButtonRowHeight, L"排序");
  AddButton(kBtnTasks, 896 - 300, kButtonRowTop, 896 - 226, kButtonRowTop + kButtonRowHeight, L"新手任务");
  // The left pane: the stored width while it shows, else that width kept for its return.
  if (CUIConfig* config = m_pHost->UiConfig()) {
    m_nLeftWidth = config->GetNetDiskLeftWidth();
    if (config->GetNetDiskLeftPaneExpand() == 0) {
      m_nCollapsedLeftWidth = m_nLeftWidth;
      m_nLeftWidth = 0;
    }
  }
  auto* tree = m_pHost->ShowsFolderTree()
                   ? dynamic_cast<CUITree*>(AddTree(kFolderTree, 0, kListTop, std::max(m_nLeftWidth, 1), 474))
                   : nullptr;
  if (tree != nullptr) {
    // The splitter drags the pane between its narrowest and widest; the side-bar button
    // folds it away.
    if (auto* splitter = dynamic_cast<CUILabelLine*>(AddLabelLine(kSplitter, m_nLeftWidth, kListTop, m_nLeftWidth + 3, 474))) {
      splitter->SetAttribute(L"linedirection", L"vertical");
      splitter->SetCanMove(true);
      splitter->SetMoveRange(kLeftMax, kLeftMin);
      TUIImageInfo line;
      if (LoadImage(L"bg_panel_splitter.png", line)) splitter->SetImage(line.pImage);
    }
    AddButton(kBtnSideBar, 896 - 225, kButtonRowTop, 896 - 149, kButtonRowTop + kButtonRowHeight, L"侧边栏");
    tree->SetItemHeight(23);
    tree->SetIndent(12);
    tree->SetItemPadding(0, 0, 9, 0);
    tree->SetBkColor(RGB(0xFD, 0xFA, 0xF6));
  } else {
    // Without a tree of its own the button folds the main window's tree away and back.
    AddButton(kBtnSideBar, 896 - 225, kButtonRowTop, 896 - 149, kButtonRowTop + kButtonRowHeight, L"侧边栏");
  }
  AddMenuButton(kMenuButton, 0, 0, 0, 0);
  // The buttons at the tool bar's right end: their picture left of their text.
  for (int id : {int(kBtnSideBar), int(kBtnView), int(kBtnSort)})
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id))) {
      const RECT pos = button->GetPos();
      button->SetIconRect(0, 0, 32, kButtonRowHeight);
      button->SetTextRect(28, 0, pos.right - pos.left, kButtonRowHeight);
    }
  TUIImageInfo sortIcon;
  if (auto* sort = dynamic_cast<CUIButton*>(GetControl(kBtnSort)); sort != nullptr && LoadImage(L"bar\\btn_list_sort_type.png", sortIcon, 4))
    sort->SetIcon(sortIcon, sortIcon.nDrawMode);
  UpdateSideBarButton();
  UpdateSearchIcon();
  UpdateToolbar();
}

void CDlgNetDisk::InitFrameSkin() {
  ClearBkImages();
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  TUIImageInfo band;
  // The white page, with the address bar's and the tool bar's bands across the top.
  if (LoadImage(L"bg_white.png", band))
    AddBkImage(band.pImage, RECT{0, 0, 0, 0}, RECT{0, 0, client.right, client.bottom}, 1 | 2 | 4 | 8, 2, RECT{0, 0, 0, 0});
  if (LoadImage(L"bar\\bg_address.png", band))
    AddBkImage(band.pImage, RECT{0, 0, 0, 0}, RECT{0, 0, client.right, kToolbarTop + 32}, 1 | 2 | 4, 2,
               RECT{10, 10, 10, 10});
  if (LoadImage(L"bar\\bg_tool_bar.png", band))
    AddBkImage(band.pImage, RECT{0, 0, 0, 0}, RECT{0, kToolbarTop + 32, client.right, kListTop}, 1 | 2 | 4, 2,
               RECT{10, 10, 10, 10});
  // A button's nine-grid background and its picture, each only when the skin has it; a
  // picture stands left of the text.
  auto skinButton = [this](int id, const wchar_t* background, const wchar_t* icon) {
    auto* button = dynamic_cast<CUIButton*>(GetControl(id));
    if (button == nullptr) return;
    TUIImageInfo image;
    if (background != nullptr && LoadImage(background, image, 4)) {
      image.rcStyleBox = RECT{5, 5, 20, 5};
      button->SetImage(image);
    }
    if (icon != nullptr && LoadImage(icon, image, 4)) {
      // The 24-pixel picture stands centred in the button's height.
      const RECT pos = button->GetPos();
      const int height = pos.bottom - pos.top, top = std::max(0, (height - kButtonRowHeight) / 2);
      button->SetIcon(image, 4);
      button->SetIconRect(0, top, 32, std::min(height, top + kButtonRowHeight));
      button->SetTextRect(28, 0, pos.right - pos.left, height);
      button->SetTextStyle(DT_VCENTER | DT_SINGLELINE);
    }
  };
  skinButton(kBtnRoot, nullptr, L"bar\\btn_home.png");
  // The history buttons' pictures carry their arrows: their names become tooltips.
  for (const auto& [id, picture, tip] : {std::tuple{int(kBtnBack), L"bar\\btn_back.png", L"后退"},
                                         std::tuple{int(kBtnForward), L"bar\\btn_next.png", L"前进"}}) {
    skinButton(id, picture, nullptr);
    auto* button = dynamic_cast<CUIButton*>(GetControl(id));
    if (button == nullptr || button->GetImage().pImage == nullptr) continue;
    button->SetText(L"");
    button->SetToolTip(tip);
  }
  // Refresh opens no menu: the plain background, not the drop-down one with its arrow.
  skinButton(kBtnRefresh, L"instagram\\btn_toolbar_bk.png", L"instagram\\btn_ic_refresh.png");
  for (const auto& b : kToolbar) skinButton(b.id, b.background, b.icon);
  skinButton(kBtnSideBar, L"instagram\\btn_toolbar_bk.png", nullptr);
  skinButton(kBtnView, L"instagram\\btn_toolbar_down_bk.png", nullptr);
  skinButton(kBtnSort, L"instagram\\btn_toolbar_down_bk.png", nullptr);
  skinButton(kBtnTasks, L"instagram\\btn_toolbar_bk.png", L"bar\\tool_task_new.png");
  // Its text takes what the small picture leaves.
  if (auto* tasks = dynamic_cast<CUIButton*>(GetControl(kBtnTasks)); tasks != nullptr && tasks->GetIcon().pImage != nullptr) {
    const RECT pos = tasks->GetPos();
    tasks->SetIconRect(0, 0, 24, kButtonRowHeight);
    tasks->SetTextRect(22, 0, pos.right - pos.left, kButtonRowHeight);
  }
  for (int id : {int(kBtnUpload), int(kBtnNew), int(kBtnDownload), int(kBtnShare), int(kBtnDelete), int(kBtnOpen),
                 int(kBtnSideBar), int(kBtnView), int(kBtnSort), int(kBtnTasks)})
    SetButtonTextStyles(id, kToolbarStyles[0], kToolbarStyles[1], kToolbarStyles[2], kToolbarStyles[3]);
  // A list control's pictures by property, each where the skin has it.
  struct ListPicture {
    const wchar_t* property;
    const wchar_t* name;
    RECT insets;
    int frames;
  };
  auto dressList = [this](CUIBasicList& list, std::initializer_list<ListPicture> pictures) {
    for (const ListPicture& p : pictures) {
      TUIImageInfo image;
      if (!LoadImage(p.name, image, p.frames)) continue;
      image.rcStyleBox = p.insets;
      list.SetImageAttribute(p.property, image);
    }
  };
  // Four text styles (normal, hot, pushed, disabled), each falling back to the normal one.
  auto skinFonts = [this](const wchar_t* const (&names)[4], TUIFontInfo (&fonts)[4]) {
    if (Skin() == nullptr || !Skin()->GetFont(names[0], fonts[0])) return false;
    for (int i = 1; i < 4; ++i)
      if (!Skin()->GetFont(names[i], fonts[i])) fonts[i] = fonts[0];
    return true;
  };
  if (auto* search = dynamic_cast<CUISearchCtrl*>(GetControl(kSearchBox))) {
    TUIImageInfo frame;
    if (LoadImage(L"bar\\bg_search.png", frame, 4)) search->SetFrameImage(frame);
    TUIFontInfo fonts[4];
    if (skinFonts({L"note_search_n", L"note_search_f", L"note_search_p", L"note_search_d"}, fonts))
      search->SetEditTextStyles(fonts[0], fonts[1], fonts[2], fonts[3]);
    dressList(*search, {{L"list_bg", L"instagram\\menu_bk_toolbar.png", RECT{20, 15, 20, 30}, 1},
                        {L"item_status", L"instagram\\menu_item_bk.png", RECT{4, 4, 4, 4}, 2}});
  }
  // The context menu's host: its texts, frame, separators, row states, ticks and the
  // sub-menu arrow.
  if (CUIMenuButton* menu = MenuButton()) {
    TUIFontInfo fonts[4];
    if (skinFonts({L"instagram_menu_normal", L"instagram_menu_hot", L"instagram_menu_hot", L"instagram_menu_gray"},
                  fonts)) {
      for (int i = 0; i < 4; ++i)
        menu->SetFontAttribute(std::array{L"normal", L"focus", L"push", L"disable"}[static_cast<size_t>(i)], fonts[i]);
    }
    dressList(*menu, {{L"list_bg", L"instagram\\menu_bk_toolbar.png", RECT{20, 15, 20, 30}, 1},
                      {L"separator", L"instagram\\menu_sep.png", RECT{50, 0, 50, 0}, 1},
                      {L"item_status", L"instagram\\menu_item_bk.png", RECT{4, 4, 4, 4}, 2},
                      {L"checkbox", L"instagram\\menu_checkbox.png", RECT{0, 0, 0, 0}, 4}});
    TUIImageInfo arrow;
    if (LoadImage(L"instagram\\menu_sub_arrow.png", arrow)) menu->SetArrowImage(arrow);
  }
  // The list: grey row texts with black names and blue cancel links, and the skin's pictures
  // (header, row states, badges, the corner) and selection band; then those of its icon size.
  if (m_wndList.GetSafeHwnd() != nullptr) {
    m_wndList.SetTextColor(RGB(119, 119, 119));
    m_wndList.SetColumnTextColor(0, RGB(0, 0, 0));
    m_wndList.SetColumnTextColor(6, RGB(0, 0, 255));
    if (Skin() != nullptr) LoadListSkinImages(m_wndList, *Skin());
    ApplySizeImages();
  }
  // The left tree: its scroll bar, the chosen row's band and the branches' arrows.
  if (CUITree* tree = FolderTree()) {
    TUIImageInfo image;
    if (LoadImage(L"list_scroll_v.png", image)) tree->SetImageAttribute(L"vscrollbar", image);
    if (LoadImage(L"list_status_bg.png", image)) tree->SetItemStatusImage(image);
    if (LoadImage(L"arrow_expanded.png", image)) tree->SetExpandedImage(image);
    if (LoadImage(L"arrow_collapsed.png", image)) tree->SetCollapsedImage(image);
    if (LoadImage(L"checkbox.png", image)) tree->SetCheckBoxImage(image);
  }
}

void CDlgNetDisk::SetupList() {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  if (!m_wndList.Create(WS_CHILD | WS_VISIBLE, RECT{ListLeft(), kListTop, rc.right, rc.bottom}, m_hWnd, kListId)) return;
  const struct {
    const wchar_t* title;
    int width;
  } defaults[] = {{L"名称", 260}, {L"文件位置", 160}, {L"修改日期", 130}, {L"类型", 100},
                  {L"大小", 90},  {L"", 110},         {L"", 50}};
  auto columns = std::to_array(defaults);
  // The widths the user gave the columns (kept when the view goes).
  if (CUIConfig* config = m_pHost->UiConfig()) {
    columns[0].width = config->GetListFileNameWidth();
    columns[1].width = config->GetListFilePathWidthv2();
    columns[2].width = config->GetListFileTimeWidthv2();
    columns[3].width = config->GetListFileTypeWidth();
    columns[4].width = config->GetListFileSizeWidthv2();
  }
  for (const auto& c : columns) m_wndList.InsertColumn(m_wndList.GetColumnCount(), c.title, c.width, 0);
  m_wndList.SetColumnSortKeyText(0, true);
  m_wndList.SetColumnSortKeyText(3, true);
  m_wndList.SetColumnSort(0, 0, CFileListCtrlEx::CompareByName, 0);
  m_wndList.SetColumnSort(1, 4, CFileListCtrlEx::CompareByLocation, 0);
  m_wndList.SetColumnSort(2, 1, CFileListCtrlEx::CompareByTime, 0);
  m_wndList.SetColumnSort(3, 2, CFileListCtrlEx::CompareByType, 0);
  m_wndList.SetColumnSort(4, 3, CFileListCtrlEx::CompareBySize, 0);
  m_wndList.SetColumnVisible(1, false);
  m_wndList.SetColumnLink(6, true);
  m_wndList.ShowPlaceholderRow(true, L"上传文件");
  SetIconSizeAndLayout(m_nIconSize, m_nIconSize, 1);
  BuildPaneEntries();
  ApplyFolderAliases();
}

void CDlgNetDisk::SetIconSizeAndLayout(int width, int height, int relayout) {
  if (width != height || (width != 16 && width != 48 && width != 96 && width != 256)) return;
  m_nIconSize = width;  // the rows' pictures, the thumbnails and the view menu follow it
  m_wndList.SetIconSize(width, height, relayout);  // the list places its rows again in any case
  m_wndList.SetDisplayMode(width == 16 ? 1 : 0);  // 16 pixels: the detail list with its header
  // The rows in view want their pictures of the new size.
  if (width != 16 && m_hWnd != nullptr) SetTimer(m_hWnd, kTimerViewItems, 1000, nullptr);
  // The rows' share mark (overlay 6) and video mark (7) of the size; the detail list has no
  // video mark, and a share mark the skin lacks stays as it was.
  TUIImageInfo share;
  if (LoadImage((L"icon_share_" + std::to_wstring(width) + L".png").c_str(), share))
    m_wndList.SetOverlayIcon(6, share.pImage);
  TUIImageInfo video;
  const wchar_t* videoName = width == 16 ? nullptr : width == 48 ? L"icon_vedio_48.png" : L"icon_vedio_96.png";
  m_wndList.SetOverlayIcon(7, videoName != nullptr && LoadImage(videoName, video) ? video.pImage : nullptr);
  ApplySizeImages();
}

void CDlgNetDisk::ApplySizeImages() {
  // The rows' pictures of the size, and the view button's icon; a picture the skin lacks
  // leaves the one set before.
  if (Skin() != nullptr) LoadListSizeImages(m_wndList, *Skin(), m_nIconSize);
  const struct {
    int width;
    const wchar_t* view;
  } kViewIcons[] = {{16, L"bar\\btn_list_show_list.png"},
                    {48, L"bar\\btn_list_show_icon_48.png"},
                    {96, L"bar\\btn_list_show_icon_96.png"},
                    {256, L"bar\\btn_list_show_icon_256.png"}};
  TUIImageInfo image;
  for (const auto& set : kViewIcons)
    if (set.width == m_nIconSize && LoadImage(set.view, image, 4))
      if (auto* button = dynamic_cast<CUIButton*>(GetControl(kBtnView))) button->SetIcon(image, image.nDrawMode);
}

// ---- commands -------------------------------------------------------------------------

void CDlgNetDisk::UpdateToolbar() {
  const std::wstring path = CurrentPath();
  // The guide page in place of the list: nothing that needs its rows.
  const bool listShown = m_wndList.GetSafeHwnd() == nullptr || IsWindowVisible(m_wndList.GetSafeHwnd());
  // Uploads go into folders and categories; new items only into real folders.
  const bool upload = listShown && !path.empty() && !desk::IsCategoryRootPath(path) &&
                      !m_binding.IsRecycleBinPath(path) && !desk::IsSearchResultPath(path);
  SetControlEnabled(kBtnUpload, upload);
  SetControlEnabled(kBtnNew, upload && !IsVirtual(path) && !desk::IsPhotosFolderName(path));
  // Nothing acts on the rows of the recycle bin.
  std::vector<int> states;  // of the selected rows whose record can be read
  size_t selected = 0;
  if (listShown && !m_binding.IsRecycleBinPath(path)) {
    m_wndList.Lock();
    const std::vector<int> rows = m_wndList.GetSelectedItems(true);
    selected = rows.size();
    for (int row : rows)
      if (const auto* item = static_cast<const FileListItem*>(m_wndList.GetItemData(row))) states.push_back(item->state);
    m_wndList.Unlock();
  }
  auto all = [&](std::initializer_list<int> allowed) {
    return std::all_of(states.begin(), states.end(), [&](int state) {
      return std::find(allowed.begin(), allowed.end(), state) != allowed.end();
    });
  };
  // Downloads of what is in the cloud; shares also of what is on its way down.
  SetControlEnabled(kBtnDownload, selected > 0 && all({skyapi::kItemSynced, skyapi::kItemNotDown}));
  SetControlEnabled(kBtnShare, selected > 0 && all({skyapi::kItemSynced, skyapi::kItemDownloading,
                                                    skyapi::kItemWaitDown, skyapi::kItemNotDown}));
  SetControlEnabled(kBtnDelete, selected > 0);
  // Open: one row that is not on its way up. It shows only as "播放", for a file the client
  // plays from its local copy; for anything else the list's own open is the way.
  bool open = false, play = false;
  if (selected == 1) {
    const std::vector<std::wstring> paths = SelectedPaths();
    desk::FileItemRecord record{};
    const bool known = !paths.empty() && m_binding.GetFileInfo(paths[0], record);
    const int state = known ? static_cast<int>(record.state) : 0;
    open = state != skyapi::kItemUploading && state != skyapi::kItemWaitUp;
    play = known && record.isFolder == 0 && m_pHost->CanOpenLocally(*this, paths[0]);
  }
  SetControlEnabled(kBtnOpen, open);
  SetControlVisible(kBtnOpen, play);
  SetControlText(kBtnOpen, play ? L"播放" : L"打开");
  TUIImageInfo icon;
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kBtnOpen));
      button != nullptr && LoadImage(play ? L"bar\\btn_play.png" : L"bar\\btn_open.png", icon, 4))
    button->SetIcon(icon, 4);
}

void CDlgNetDisk::OnUpload() {
  // The folder shown (the binding's view path while it lists one of its own).
  std::wstring target = CurrentPath();
  if (target.empty()) target = m_binding.GetViewPath();
  if (target.empty() || m_binding.IsRecycleBinPath(target) || desk::IsSearchResultPath(target)) return;
  // A category offers its own patterns and takes no folders; the binding refuses its root.
  const wchar_t* category = m_binding.IsCategoryDocuments(target) ? L"所有文档"
                            : m_binding.IsCategoryPictures(target) ? L"所有图片"
                            : m_binding.IsCategoryMusic(target)    ? L"所有音乐"
                            : m_binding.IsCategoryVideos(target)   ? L"所有视频"
                                                                   : nullptr;
  const std::wstring filter =
      category != nullptr ? std::wstring(category) + L"|" + m_binding.GetCategoryFilter(&target) + L"||"
                          : std::wstring(L"所有文件(*.*)|*.*||");
  std::vector<std::wstring> sources;
  const bool chosen = m_pHost->ChooseUploadFiles(m_hWnd, filter, category != nullptr ? 1 : 0, sources);
  if (m_wndList.GetSafeHwnd() != nullptr) InvalidateRect(m_wndList.GetSafeHwnd(), nullptr, TRUE);
  // A path beginning with "::" names an item of the Windows shell's namespace, which would be
  // exported to a temporary file first; this system has no such items: it is left out.
  std::erase_if(sources, [](const std::wstring& source) { return source.rfind(L"::", 0) == 0; });
  if (chosen && !sources.empty()) m_binding.CopyFilesIn(sources, target, nullptr, m_hWnd);
}

LRESULT CDlgNetDisk::OnFileOperateItemDone(WPARAM cancelled, LPARAM itemNumber) {
  const std::unique_ptr<FileOperateItem> item = TakeFileOperateItem(itemNumber);
  if (item == nullptr) return 0;
  const std::wstring target = item->TargetPath();
  if (cancelled == 0) m_binding.SetShareMark(target, 0);  // a file copied in is not shared (yet)
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  if (!root.empty() && target.size() > root.size() + 1 && Lower(target.substr(0, root.size())) == Lower(root) &&
      target[root.size()] == L'/' && target.find(L'/', root.size() + 1) == std::wstring::npos)
    m_vecSavedPaths.push_back(target);
  // Only a source the application exported for this copy is deleted, never a user's file
  // that merely lies in the temporary folder.
  const std::wstring source = TrimSlashes(item->source);
  if (!source.empty() && m_pHost->TakeTemporaryExport(source)) DeleteFileW(source.c_str());
  return 0;
}

std::wstring CDlgNetDisk::ShowSavedTip(const std::vector<std::wstring>& paths) {
  if (paths.empty() || m_pHost->IsMainWindowInFront(m_hWnd)) return {};
  const std::wstring name = FileNamePart(paths[0]);
  const bool uploading = m_binding.IsUploading();
  wchar_t text[1024];
  if (paths.size() == 1)
    std::swprintf(text, 1024, uploading ? L"保存 %ls 到Vexa云盘" : L"您已经将 %ls 保存到Vexa云盘", name.c_str());
  else
    std::swprintf(text, 1024, uploading ? L"保存 %ls 等 %d 个项目到Vexa云盘" : L"您已经将 %ls 等 %d 个项目保存到Vexa云盘",
                  name.c_str(), static_cast<int>(paths.size()));
  m_pHost->ShowTrayBalloon(win::WideToUtf8(text));
  return text;
}

void CDlgNetDisk::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int sender = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyMenuCommand) {
    const int id = static_cast<int>(msg.wParam);
    // The sort menu's entries are the sort commands; 1045 to 1059 belong to no menu of the view.
    constexpr int kSortCommands[] = {kFileMenuSortName, kFileMenuSortDate, kFileMenuSortType, kFileMenuSortSize,
                                     kFileMenuSortLocation, kSortAscending, kSortDescending};
    if (id >= 1060 && id <= 1066) {
      PostMessageW(m_hWnd, WM_LIST_COMMAND, static_cast<WPARAM>(kSortCommands[id - 1060]), 0);
      return;
    }
    // The view menu's entries: the details list, then 48, 96 and 256 pixels.
    constexpr int kViewCommands[] = {kFileMenuViewDetail, kFileMenuViewMedium, kFileMenuViewLarge, kFileMenuViewHuge};
    if (id >= 1056 && id <= 1059) {
      m_binding.SendStat(StatClick(L"control", 31, 4 - (id - 1056)));
      SetViewIconSize(kViewCommands[id - 1056]);
      return;
    }
    if (id >= 1045 && id <= 1055) return;
    bool fileOperation = false;
    const auto [from, fangshi] = CommandClick(id, fileOperation);
    if (from != 0) m_binding.SendStat(StatClick(fileOperation ? L"file_operations" : L"control", from, fangshi));
    if (const int event = CommandEvent(id); event != 0) m_pHost->RecordStatEvent(event);
    PostMessageW(m_hWnd, WM_LIST_COMMAND, static_cast<WPARAM>(id), msg.lParam);
    return;
  }
  if (msg.Type == NotifySetFocus && sender != kFolderTree && sender != kMenuButton &&
      dynamic_cast<CUITreeElement*>(msg.pSender) == nullptr) {
    // Another control took the keys: the list's selection is no longer drawn as focused,
    // and the tree's follows it.
    m_wndList.SetFocused(0);
    if (CUITree* tree = FolderTree()) tree->SetAlwaysFocused(m_wndList.IsFocused() == 1);
  }
  if (msg.Type == NotifyAnimationEnd && sender == kGuideAnimation) {
    m_bGuideFinished = true;
    ShowEmptyState();
    return;
  }
  if (msg.Type == NotifyItemExpanded || msg.Type == NotifyItemCollapsed) {
    // The categories' entry keeps its state for the next start.
    auto* item = dynamic_cast<CUITreeElement*>(msg.pSender);
    CUIConfig* config = m_pHost->UiConfig();
    if (item != nullptr && config != nullptr && item->GetName() == L"?category")
      config->SetCatagotyItemsExpand(msg.Type == NotifyItemExpanded ? 1 : 0);
    return;
  }
  if (msg.Type == NotifySelectionChanged && sender == kFolderTree) {
    OnTreeSelectionChanged();
    return;
  }
  if (sender == kSearchBox && msg.Type == NotifyClick && msg.wParam == 0 && m_nSearchMode == 1) {
    // The button clears the box (a notice of its own), and the search then goes back.
    m_binding.SendStat(StatClick(L"control", 29, 1));
    if (auto* search = dynamic_cast<CUISearchCtrl*>(msg.pSender)) search->SetText(L"", true, true);
    UpdateSearchIcon();
    SetTimer(m_hWnd, kTimerSearch, 10, nullptr);
    return;
  }
  if (sender == kSearchBox && (msg.Type == NotifyKillFocus || (msg.Type == NotifyClick && msg.wParam == 0))) {
    if (msg.Type == NotifyClick) {
      m_binding.SendStat(StatClick(L"control", 28, 1));
      m_pHost->RecordStatEvent(50);
    }
    UpdateSearchIcon();
    SetTimer(m_hWnd, kTimerSearch, 10, nullptr);
    return;
  }
  if (sender == kSearchBox && (msg.Type == NotifyTextChanged || msg.Type == NotifySetFocus)) {
    m_bEnterPending = 0;
    UpdateSearchIcon();
    return;
  }
  if (sender == kSplitter && msg.Type == NotifyExpand) {
    OnSplitterMoved();
    return;
  }
  if (msg.Type == NotifySubFolders && sender == kPathLabel) {
    OnPathBarSubFolders();
    return;
  }
  if (msg.Type == NotifyPathNavigate && sender == kPathLabel) {
    OnPathBarNavigated();
    return;
  }
  if (msg.Type != NotifyClick) return;
  const bool listShown = m_wndList.GetSafeHwnd() != nullptr && IsWindowVisible(m_wndList.GetSafeHwnd());
  // A tool bar command counts its event only when it was posted.
  auto post = [&](int command, int event) {
    if (!listShown) return;
    PostMessageW(m_hWnd, WM_LIST_COMMAND, static_cast<WPARAM>(command), 0);
    if (event != 0) m_pHost->RecordStatEvent(event);
  };
  switch (sender) {
    case kBtnRefresh:
      m_binding.SendStat(StatClick(L"control", 27, 1));
      m_pHost->RecordStatEvent(49);
      RequestListRefresh();
      return;
    case kBtnSideBar:
      if (FolderTree() != nullptr) ToggleLeftPane();
      else if (const HWND main = m_pHost->MainWindow(m_hWnd)) PostMessageW(main, WM_MAIN_TOGGLE_LEFT_PANE, 0, 0);
      return;
    case kPathLabel: {
      // The bar's own click: its empty part (the editor), its drop-down button or a segment.
      constexpr struct {
        int from, event;
      } kBarClicks[] = {{25, 48}, {26, 47}, {24, 47}};
      if (msg.wParam < 1 || msg.wParam > 3) return;
      m_binding.SendStat(StatClick(L"control", kBarClicks[msg.wParam - 1].from, 1));
      m_pHost->RecordStatEvent(kBarClicks[msg.wParam - 1].event);
      return;
    }
    case kBtnBack:
      m_binding.SendStat(StatClick(L"control", 23, 1));
      m_pHost->RecordStatEvent(45);
      GoBack();
      return;
    case kBtnForward:
      m_binding.SendStat(StatClick(L"control", 22, 1));
      m_pHost->RecordStatEvent(44);
      GoForward();
      return;
    case kBtnRoot:
      m_pHost->RecordStatEvent(43);
      ShowFolder(TrimSlashes(m_binding.GetDiskRoot()));
      return;
    case kBtnUpload:
      if (!listShown) return;
      PostMessageW(m_hWnd, WM_LIST_UPLOAD_REQUEST, 0, 0);
      m_pHost->RecordStatEvent(65);
      return;
    case kBtnNew:
      if (!listShown) return;
      m_pHost->RecordStatEvent(66);
      ShowNewMenu();
      return;
    case kBtnDownload: post(kFileMenuDownloadTo, 68); return;
    case kBtnDelete: post(kFileMenuDelete, 0); return;
    case kBtnShare: post(kFileMenuShare, 69); return;
    case kBtnOpen: post(kCmdOpenButton, 75); return;
    case kBtnTasks:
      m_pHost->RecordStatEvent(12);
      m_pHost->SetNewHandTaskListShown();
      if (CUIConfig* config = m_pHost->UiConfig()) config->SetShowNewHandTaskList(1);
      PostMessageW(m_hWnd, netdisk::WM_SHOW_TASK_LIST, 1, 0);
      return;
    case kRecycleEntry:
      if (m_pHost->HasWebLinks()) m_pHost->OpenWebLink(L"recycle");
      return;
    case kCategoryFirst:
    case kCategoryFirst + 1:
    case kCategoryFirst + 2:
    case kCategoryFirst + 3: {
      const std::vector<std::wstring> folders = m_binding.GetCategoryFolders();
      const size_t i = static_cast<size_t>(sender - kCategoryFirst);
      m_binding.SendStat(StatClick(L"control", 41 + static_cast<int>(i), 2));
      m_pHost->RecordStatEvent(82 + static_cast<int>(i));
      if (i < folders.size() && !folders[i].empty()) ShowFolder(folders[i]);
      return;
    }
    case kBtnSort:
      if (listShown) ShowSortMenu();
      return;
    case kBtnView:
      if (listShown) ShowViewMenu();
      return;
    case kGuidePlay:
    case kGuideReplay:
      m_binding.SendStat(StatClick(L"control", 40, 1));
      StartGuide();
      return;
    case kGuideSkip:
    case kGuideFinish:
      // The guide ends for good; the list comes back with the disk root.
      if (m_pGuidePage) {
        m_pGuidePage->OnGuideEnded();
        m_pGuidePage->OnPageClosed();
      }
      m_bGuideFinished = false;
      ShowEmptyState();
      RequestListRefresh();
      return;
    default: return;
  }
}

void CDlgNetDisk::OnTimer(UINT_PTR id) {
  switch (id) {
    case kTimerPending:
      KillTimer(m_hWnd, kTimerPending);
      if (m_strPendingPath.empty()) return;
      ListFolder(m_strPendingPath, m_nPendingKeepRows);
      return;
    case kTimerLoadingText: {
      KillTimer(m_hWnd, kTimerLoadingText);
      const bool ended = IsUpdateDone();
      // An ended listing with rows keeps them; one that ended empty has put up its own
      // text already (its end normally stops this timer first).
      if (ended && (m_wndList.GetItemCount(1) > 0 || !IsRefreshing())) return;
      m_wndList.SetPlaceholderState(1, kLoadingText, true);
      return;
    }
    case kTimerMarkCut:
      KillTimer(m_hWnd, kTimerMarkCut);
      m_wndList.Lock();
      for (const std::wstring& path : m_vecCutPaths) {
        const int row = m_wndList.FindItem(path.c_str());
        if (row >= 0) m_wndList.SetItemCut(row, true);
      }
      m_wndList.Unlock();
      return;
    case kTimerDrawList:  // repeats until the list reports a drawing
      if (m_wndList.GetSafeHwnd() != nullptr) m_wndList.SetDrawEnabled(true, false, false, true);
      return;
    case kTimerRowImages:
      KillTimer(m_hWnd, kTimerRowImages);
      PostMessageW(m_hWnd, WM_LIST_INVIEWCHANGED, 0, 0);
      return;
    case kTimerLayout:
      KillTimer(m_hWnd, kTimerLayout);
      LayoutList();
      return;
    case kTimerToolbar:
      KillTimer(m_hWnd, kTimerToolbar);
      UpdateToolbar();
      return;
    case kTimerSearch:
      KillTimer(m_hWnd, kTimerSearch);
      // An Enter pressed elsewhere searches again for the text shown.
      ApplySearchText(m_bEnterPending != 0);
      m_bEnterPending = 0;
      return;
    case kTimerSelNotice:
      KillTimer(m_hWnd, kTimerSelNotice);
      PostMessageW(m_hWnd, WM_LIST_SELCHANGED, reinterpret_cast<WPARAM>(m_wndList.GetSafeHwnd()), 0);
      return;
    case kTimerPrizeCheck:
      KillTimer(m_hWnd, kTimerPrizeCheck);
      // The dialog waits for a calm moment: a second more each time.
      if (!PrizeCheckPasses()) {
        SetTimer(m_hWnd, kTimerPrizeCheck, 1000, nullptr);
        return;
      }
      ReleaseCapture();
      m_pRewardPane->ShowPrizeDialog();
      return;
    case kTimerSavedTip:
      KillTimer(m_hWnd, kTimerSavedTip);
      // Without a save from outside the paths wait for the next notice.
      if (!m_pHost->IsShellSaveActive()) return;
      ShowSavedTip(std::vector<std::wstring>(m_vecSavedPaths));
      m_pHost->SetShellSaveActive(false);
      m_vecSavedPaths.clear();
      return;
    default: OnLateTimer(id); return;
  }
}

LRESULT CDlgNetDisk::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LIST_REFRESH: return OnListRefresh(wParam, lParam);
    case WM_LIST_SELCHANGED: return OnListSelChanged(wParam);
    case WM_LIST_ITEM_OPEN: return OnListItemOpen(wParam, lParam);
    case WM_LIST_RENAME_DONE: return OnListRenameDone(TakeListRename(wParam).get());
    case WM_LIST_QUERY_IS_FOLDER: return OnListQueryIsFolder(static_cast<int>(wParam));
    case WM_LIST_PREPARE_DRAG: return OnListPrepareDrag(static_cast<int>(wParam));
    case WM_LIST_DRAG_HOVER_OPEN: return OnListDragHoverOpen(lParam);
    case WM_LIST_UPLOAD_REQUEST: OnUpload(); return 0;
    case WM_UPDATE_EXPAND_BUTTON: FollowLeftPaneSetting(); return 0;
    case WM_LIST_COMMAND: return OnListCommand(static_cast<int>(wParam), lParam);
    case WM_LIST_CONTEXT_MENU: return OnListContextMenu(wParam, lParam);
    case WM_CANCEL_SHARE_RESULT: return OnCancelShareResult(wParam);
    // A row the user just made came in selected and has settled: what may act on it now.
    case WM_NETDISK_ITEM_SETTLED: UpdateToolbar(); return 0;
    case WM_NETDISK_PROPERTIES: return OnShowProperties();
    case WM_NETDISK_HISTORY: return OnShowHistory();
    case WM_NAVIGATE_PATH: return OnNavigatePath(wParam, lParam);
    case WM_THUMBNAIL_READY: return OnFileImageReady(wParam);
    case WM_NETDISK_THUMB_READY: return OnThumbReadyPosted(wParam);
    case WM_LIST_INVIEWCHANGED: return OnListViewItemChange();
    case WM_LIST_DRAWN: KillTimer(m_hWnd, kTimerDrawList); return 0;
    case WM_LIST_SORT_CHANGED: return OnListSortChanged(lParam);
    case WM_LIST_SETFOCUS:
      // The list has the keys: the tree's chosen row stays drawn as active beside it.
      if (CUITree* tree = FolderTree()) tree->SetAlwaysFocused(true);
      return 0;
    case WM_SELECT_TREE_PATH: return OnSelectTreePath(wParam, lParam);
    case WM_REMOVE_TREE_PATH: return OnRemoveTreePath(wParam);
    case WM_NETDISK_RESET_ROOT: return OnResetRoot(wParam);
    case WM_LIST_ITEMCLICK: return OnListItemClick(wParam, lParam);
    case WM_LIST_CELLBUTTONCLICK: return OnCancelRowTransfer(wParam, static_cast<int>(lParam));
    // The carried items reach the rows through the engine (their paths are pending, so
    // they come selected); each refreshes its status item and is noted when it went into
    // the disk root. The end of a copy-in lists the folder shown again and, 3 s later,
    // gives the saved-items notice.
    case WM_NETDISK_UPDATE_ENDED:
      if (const auto shown = PostedRecords<UpdateEndedFolder>::Take(wParam))
        if (!shown->folder.empty() && shown->folder != CurrentPath()) ShowFolder(shown->folder);
      KillTimer(m_hWnd, kTimerLoadingText);
      SetTimer(m_hWnd, kTimerSelNotice, 1000, nullptr);
      SetTimer(m_hWnd, kTimerRowImages, 1000, nullptr);
      // A list that does not draw after its listing is switched on again, every 2 s until
      // it reports a drawing.
      SetTimer(m_hWnd, kTimerDrawList, 2000, nullptr);
      ShowEmptyState();
      return 0;
    // The reward tasks: the pane, the tip, the service's replies and the prize dialog.
    case netdisk::WM_SHOW_TASK_LIST:
      if (m_pRewardPane) m_pRewardPane->OnShowTaskList(wParam != 0, lParam == 0);
      return 0;
    case netdisk::WM_SHOW_TASK_TIP: return OnShowTaskTip(wParam, lParam);
    case netdisk::WM_REQUEST_REWARD_TASKS:
      if (m_pRewardPane && m_pHost->CanAct()) m_pRewardPane->RequestTasks();
      return 0;
    case netdisk::WM_REWARD_TASKS_INFO: {
      const std::string reply = netdisk::TakeReplyBody(lParam);
      if (m_pRewardPane) m_pRewardPane->OnRewardTasksInfo(reply);
      ArmTaskAlert();
      return 0;
    }
    case netdisk::WM_TASK118_RESULT:
    case netdisk::WM_TASK301_RESULT:
    case netdisk::WM_TASK305_RESULT: {
      const std::string reply = netdisk::TakeReplyBody(lParam);
      const int task = msg == netdisk::WM_TASK118_RESULT   ? netdisk::kTaskFirstSignIn
                       : msg == netdisk::WM_TASK301_RESULT ? netdisk::kTaskDragUpload
                                                           : netdisk::kTaskShare;
      if (m_pRewardPane) m_pRewardPane->OnTaskResult(task, reply);
      return 0;
    }
    case netdisk::WM_TASK_BUTTON_CLICK:
      if (m_pRewardPane) m_pRewardPane->OnTaskButton(static_cast<int>(wParam));
      return 0;
    case netdisk::WM_START_PRIZE_TIMER:
      SetTimer(m_hWnd, kTimerPrizeCheck, static_cast<UINT>(std::max<WPARAM>(wParam, 1)), nullptr);
      return 0;
    case netdisk::WM_ALL_TASKS_CLAIMED: return 0;
    // The list's corner: the guide page.
    case netdisk::WM_PLAY_USER_GUIDE: return OnShowGuidePage();
    case netdisk::WM_NETDISK_RELAYOUT:
      LayoutList();
      ShowEmptyState();
      return 0;
    case netdisk::WM_NETDISK_LAYOUT: return OnLayout();
    case WM_NETDISK_ITEMS_CHANGED: return OnItemsChanged();
    case WM_FILEOP_ITEM_DONE: return OnFileOperateItemDone(wParam, lParam);
    case WM_FILEOP_FINISHED:
      NoteUploadStarted();
      ArmTaskAlert();  // while the files go up, the reward tasks may be recalled
      RequestListRefresh();
      SetTimer(m_hWnd, kTimerSavedTip, 3000, nullptr);
      return 0;
    case WM_NETDISK_SHOW_PARENT:
      if (const auto parent = NetDiskPath<WM_NETDISK_SHOW_PARENT>::Take(wParam); parent && !parent->text.empty())
        ShowFolder(parent->text);
      return 0;
    case WM_TIMER:
      // The skin controls' timers (the guide's animation) go on to the paint manager.
      if (wParam < 2000 || wParam >= 2200) break;
      OnTimer(static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_SHOWWINDOW:
      if (wParam == 0 && m_pRewardPane) m_pRewardPane->CloseTaskTip();
      if (wParam != 0 && m_pRewardPane) m_pRewardPane->OnViewShown();
      break;
    case WM_SETFOCUS:
      if (m_wndList.GetSafeHwnd() != nullptr) SetFocus(m_wndList.GetSafeHwnd());
      return 0;
    case WM_DESTROY:
      m_binding.SetShareSink(nullptr);  // no share result is posted after this
      ReleaseQueuedRecords(m_hWnd);
      if (m_bRegistered.exchange(false)) m_binding.RemoveObserver(this);
      SaveColumnWidths();
      OnDirReset();
      KillTimer(m_hWnd, kTimerPrizeCheck);
      KillTimer(m_hWnd, kTimerTaskAlert);
      KillTimer(m_hWnd, kTimerAwaitPath);
      if (const HWND overlay = LoadingOverlay()) DestroyWindow(overlay);
      m_dlgLoading.reset();
      m_pRewardPane.reset();  // the tip and the pane go with the view
      m_pGuidePage.reset();
      if (m_bDropRegistered) {
        Revoke();
        m_bDropRegistered = false;
      }
      m_dropWnd.Detach();
      break;
    default: break;
  }
  const LRESULT r = CComSkinDialog::HandleMessage(msg, wParam, lParam);
  if (msg == WM_SIZE) LayoutList();
  if (msg == WM_ENABLE) OnEnable(wParam != 0);
  return r;
}

void CDlgNetDisk::LayoutList() {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int right = client.right - (IsTaskListShown() ? netdisk::kTaskPaneWidth : 0);
  const int left = ListLeft();
  if (m_wndList.GetSafeHwnd() != nullptr)
    MoveWindow(m_wndList.GetSafeHwnd(), left, kListTop, std::max(0, right - left),
               std::max<LONG>(0, client.bottom - kListTop), TRUE);
  PositionRecommendPane();
  SetTimer(m_hWnd, kTimerRecommendPane, 200, nullptr);
  if (CUITree* tree = FolderTree()) {
    const bool shown = m_nLeftWidth > 0;
    tree->SetVisible(shown);
    if (shown) tree->SetPos(RECT{0, kListTop, m_nLeftWidth, client.bottom});
    if (CUIControl* splitter = GetControl(kSplitter)) {
      splitter->SetVisible(shown);
      if (shown) splitter->SetPos(RECT{m_nLeftWidth, kListTop, m_nLeftWidth + 3, client.bottom});
    }
  }
  if (IsTaskListShown()) {
    const RECT pane = GetTaskListRect();
    MoveWindow(m_pRewardPane->Pane()->GetHWND(), pane.left, pane.top, pane.right - pane.left, pane.bottom - pane.top,
               TRUE);
  }
  PositionGuideButtons();
  PositionToolbar(client.right);
}

LRESULT CDlgNetDisk::OnLayout() {
  LayoutList();
  return 0;
}

LRESULT CDlgNetDisk::OnItemsChanged() {
  CUIFilePathCtrl* bar = PathBar();
  if (bar == nullptr) return 0;
  const std::wstring shown = CurrentPath();
  bool folders = false;
  if (desk::IsCategoryRootPath(shown)) {
    folders = true;
  } else if (IsVirtual(shown)) {
    folders = false;
  } else if (m_bFolderAdded.load() != 0) {
    folders = true;
  } else {
    CListItemsLock hold(m_wndList);
    const int rows = m_wndList.GetItemCount(1);
    const auto isFolder = [this](int row) {
      const auto* item = static_cast<const FileListItem*>(m_wndList.GetItemData(row));
      return item != nullptr && item->isFolder != 0;
    };
    folders = rows > 0 && (isFolder(0) || isFolder(rows - 1));
  }
  bar->SetShowLastArrow(folders);
  return 0;
}

void CDlgNetDisk::PositionToolbar(int width) {
  // The controls at the tool bar's right end keep their distance to the view's right edge;
  // the path bar takes what is left between them and the navigation buttons.
  if (width <= 0) return;
  auto place = [this](int id, int left, int top, int right, int height) {
    if (CUIControl* control = GetControl(id)) control->SetPos(RECT{left, top, right, top + height});
  };
  place(kBtnRefresh, width - 72, kToolbarTop, width - 12, kToolbarHeight);
  place(kSearchBox, width - 276, kToolbarTop, width - 76, kToolbarHeight);
  place(kPathLabel, 180, kToolbarTop, std::max(280, width - 280), kToolbarHeight);
  // The file buttons from the list's left edge (3 in when there is no pane), each its own
  // width and a pixel after the previous one; a hidden one keeps its place.
  int left = ListLeft() > 0 ? ListLeft() : 3;
  for (const auto& b : kToolbar) {
    place(b.id, left, kButtonRowTop, left + b.width, kButtonRowHeight);
    left += b.width + 1;
  }
  place(kBtnSideBar, width - 225, kButtonRowTop, width - 149, kButtonRowHeight);
  place(kBtnSort, width - 148, kButtonRowTop, width - 76, kButtonRowHeight);
  place(kBtnView, width - 75, kButtonRowTop, width - 3, kButtonRowHeight);
  // The tasks button, while it shows, left of the side bar: narrow enough to clear the
  // file buttons in the main window at its default size.
  place(kBtnTasks, width - 300, kButtonRowTop, width - 226, kButtonRowHeight);
}
