// The net-disk view: set-up, listing over the binding, list notices and commands.
#include "netdisk/dlg_netdisk.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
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

namespace {

using netdisk_paths::ExtensionOf;
using netdisk_paths::FileNameOf;
using netdisk_paths::FileTimeToUnix;
using netdisk_paths::Lower;
using netdisk_paths::ParentOf;
using netdisk_paths::TrimSlashes;

std::wstring PathOf(const desk::FileItemRecord& item) {
  return std::wstring(item.localPath, wcsnlen(item.localPath, skyapi::kPathChars));
}

std::wstring Trim(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

std::wstring TransferText(int percent) {
  wchar_t text[64];
  std::swprintf(text, 64, L"正在传输(%d%%)", percent);
  return text;
}

const struct {
  int id;
  const wchar_t* text;
  const wchar_t* icon;
  const wchar_t* background;
} kToolbar[] = {
    {CDlgNetDisk::kBtnUpload, L"上传文件", L"instagram\\btn_ic_upload.png", L"instagram\\btn_toolbar_bk.png"},
    {CDlgNetDisk::kBtnNew, L"新建", L"instagram\\btn_ic_add.png", L"instagram\\btn_toolbar_down_bk.png"},
    {CDlgNetDisk::kBtnDownload, L"下载", L"bar\\btn_icon_download.png", L"instagram\\btn_toolbar_bk.png"},
    {CDlgNetDisk::kBtnShare, L"分享", L"bar\\btn_share.png", L"instagram\\btn_toolbar_bk.png"},
    {CDlgNetDisk::kBtnDelete, L"删除", L"bar\\btn_delete.png", L"instagram\\btn_toolbar_bk.png"},
    {CDlgNetDisk::kBtnOpen, L"打开", L"bar\\btn_open.png", L"instagram\\btn_toolbar_bk.png"}};

// The text styles of the tool bar's buttons: normal, focused, hot, disabled.
constexpr const wchar_t* kToolbarStyles[] = {L"instagram_tree_normal", L"instagram_tree_focus", L"instagram_tree_hot",
                                             L"instagram_tree_gray"};

constexpr int kToolbarTop = 4, kToolbarHeight = 28, kListTop = 66;
constexpr const wchar_t* kCaption = L"Vexa云盘";

// The parents of the menus' submenus: enabled while one of their entries is.
constexpr int kMenuParents[] = {kFileMenuOpenWithParent, kFileMenuDownloadParent, kFileMenuViewParent,
                                kFileMenuSortParent, kFileMenuNewParent};

bool IsMenuParent(int id) { return std::find(std::begin(kMenuParents), std::end(kMenuParents), id) != std::end(kMenuParents); }

// Greys every entry of a level whose command the view does not carry out; a parent whose
// entries are all greyed is greyed too. True when an entry of the level stays enabled.
bool DisableUncarried(CUIMenuButton& menu, int parent, CDlgNetDisk& view) {
  bool anyEnabled = false;
  for (CUISubMenu* item : menu.LevelItems(parent)) {
    const int id = item->GetId();
    if (id == kFileMenuSeparator) continue;
    const bool carried = IsMenuParent(id) ? DisableUncarried(menu, id, view) : view.OffersCommand(id);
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
  if (dnd == nullptr) return false;
  IDataObject* data = win::NewDataObject();
  if (data == nullptr) return false;
  FORMATETC own{};
  SetFormatEtc(&own, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
  STGMEDIUM ownMedium{};
  ownMedium.tymed = TYMED_HGLOBAL;
  ownMedium.hGlobal = MakeOwnClipboardBlock(source, paths);
  bool ok = ownMedium.hGlobal != nullptr && data->SetData(&own, &ownMedium, TRUE) == S_OK;
  const DWORD effect = cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  FORMATETC fx{};
  SetFormatEtc(&fx, static_cast<CLIPFORMAT>(RegisterPreferredDropEffectFormat()), nullptr, DVASPECT_CONTENT, -1,
               TYMED_HGLOBAL);
  STGMEDIUM mx{};
  mx.tymed = TYMED_HGLOBAL;
  mx.hGlobal = win::MakeGlobalBytes(reinterpret_cast<const BYTE*>(&effect), sizeof effect);
  ok = ok && mx.hGlobal != nullptr && data->SetData(&fx, &mx, TRUE) == S_OK;
  ok = ok && dnd->OfferSelectionOnClipboard(data);
  ok = ok && OleSetClipboard(data) == S_OK;
  if (!ok) dnd->WithdrawClipboardOffer();
  data->Release();
  return ok;
}

std::wstring FileNamePart(const std::wstring& path) { return FileNameOf(TrimSlashes(path)); }

constexpr int kVideoCategory = 3;  // the binding's type categories: documents, pictures, music, videos

// The usage click of a control or command for the statistics endpoint.
std::wstring StatClick(const wchar_t* action, int from, int fangshi) {
  return std::wstring(L"pellor/userclick.html?types=nimbal&action=") + action + L"&from=" + std::to_wstring(from) +
         L"&fangshi=" + std::to_wstring(fangshi) + L"&ver={ver}&mid={mid}&zt={zt}&pid={pid}";
}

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

// The usage events the list commands count as they run; 0 for none.
int ListCommandEvent(int id) {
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
    default: return id >= kFileMenuFirstOpenWith && id <= kFileMenuChooseProgram ? 90 : 0;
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
  // The tool bar: 1014, 1015, 1016, 1018, 1017, 1019 from the left, a pixel apart.
  int left = 8;
  for (const auto& b : kToolbar) {
    AddButton(b.id, left, kToolbarTop + 32, left + 80, kToolbarTop + 32 + kToolbarHeight, b.text);
    left += 81;
  }
  AddButton(kBtnView, 896 - 256, kToolbarTop + 32, 896 - 180, kToolbarTop + 32 + kToolbarHeight, L"查看");
  AddButton(kBtnSort, 896 - 176, kToolbarTop + 32, 896 - 100, kToolbarTop + 32 + kToolbarHeight, L"排序");
  AddButton(kBtnTasks, 896 - 96, kToolbarTop + 32, 896 - 8, kToolbarTop + 32 + kToolbarHeight, L"新手任务");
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
    AddButton(kBtnSideBar, 896 - 336, kToolbarTop + 32, 896 - 260, kToolbarTop + 32 + kToolbarHeight, L"侧边栏");
    tree->SetItemHeight(23);
    tree->SetIndent(12);
    tree->SetItemPadding(0, 0, 9, 0);
    tree->SetBkColor(RGB(0xFD, 0xFA, 0xF6));
  } else {
    // Without a tree of its own the button folds the main window's tree away and back.
    AddButton(kBtnSideBar, 896 - 336, kToolbarTop + 32, 896 - 260, kToolbarTop + 32 + kToolbarHeight, L"侧边栏");
  }
  AddMenuButton(kMenuButton, 0, 0, 0, 0);
  // The buttons at the tool bar's right end: their picture left of their text.
  for (int id : {int(kBtnSideBar), int(kBtnView), int(kBtnSort)})
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id))) {
      button->SetIconRect(4, 2, 28, 26);
      button->SetTextRect(28, 0, 76, kToolbarHeight);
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
      const RECT pos = button->GetPos();
      button->SetIcon(image, 4);
      button->SetIconRect(0, 2, 32, kToolbarHeight - 2);
      button->SetTextRect(28, 0, pos.right - pos.left, kToolbarHeight);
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

bool CDlgNetDisk::IsVirtual(const std::wstring& path) {
  return desk::IsCategoryOrVirtualPath(path) || desk::IsCategoryRootPath(path) || desk::IsRecycleBinPath(path) ||
         desk::IsSearchResultPath(path) || desk::IsFromBrowserPath(path);
}

std::wstring CDlgNetDisk::RowNameOf(const std::wstring& path, bool isFolder) {
  std::wstring name = FileNameOf(path);
  // A ".lnk" extension in any case (as ExtensionOf and Lower would find it).
  const size_t n = name.size();
  if (!isFolder && n >= 4 && name.find_last_of(L'.') == n - 4 && std::towlower(name[n - 3]) == L'l' &&
      std::towlower(name[n - 2]) == L'n' && std::towlower(name[n - 1]) == L'k')
    name.resize(n - 4);
  return name;
}

std::wstring CDlgNetDisk::GetEmptyFolderText(const std::wstring& path) {
  if (m_binding.IsCategoryDocuments(path)) return L"您的云盘中没有文档。";
  if (m_binding.IsCategoryPictures(path)) return L"您的云盘中没有图片。";
  if (m_binding.IsCategoryMusic(path)) return L"您的云盘中没有音乐。";
  if (m_binding.IsCategoryVideos(path)) return L"您的云盘中没有视频。";
  if (desk::IsSearchResultPath(path)) return L"没有与搜索条件匹配的项。";
  return L"该文件夹为空。";
}

std::wstring CDlgNetDisk::CurrentPath() {
  std::lock_guard<std::mutex> hold(m_csRefresh);
  return m_strCurPath;
}

std::wstring CDlgNetDisk::PendingPath() { return m_strPendingPath; }

bool CDlgNetDisk::IsUpdateDone() {
  std::lock_guard<std::mutex> hold(m_csState);
  return m_bUpdateDone != 0;
}

bool CDlgNetDisk::IsRefreshing() {
  std::lock_guard<std::mutex> hold(m_csRefresh);
  return m_bIsRefreshing != 0;
}

int CDlgNetDisk::TransferMark(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(m_csShared);
  auto it = m_mapTransfers.find(Lower(path));
  return it == m_mapTransfers.end() ? -1 : it->second;
}

int CDlgNetDisk::IsViewIdle() { return m_hWnd != nullptr && !IsWindowVisible(m_hWnd) ? 1 : 0; }

void CDlgNetDisk::ShowFolder(const std::wstring& path, bool keepRows) {
  if (m_hWnd == nullptr) return;
  PostNetDiskPath<WM_LIST_REFRESH>(m_hWnd, path, keepRows ? 1 : 0);
}

void CDlgNetDisk::RequestListRefresh() { ShowFolder(CurrentPath(), true); }

// ---- listing --------------------------------------------------------------------------

LRESULT CDlgNetDisk::OnListRefresh(WPARAM pathNumber, LPARAM keepRows) {
  const auto asked = NetDiskPath<WM_LIST_REFRESH>::Take(pathNumber);
  return asked != nullptr ? ListFolder(std::move(asked->text), keepRows) : 0;
}

LRESULT CDlgNetDisk::ListFolder(std::wstring path, LPARAM lParam) {
  path = TrimSlashes(path);
  if (lParam == 0) m_wndList.SetPlaceholderState(1, L"", true);
  const int viewId = m_pHost->GetCurrentViewId();
  if (viewId == 4 && !m_pHost->CanAct()) return 0;
  if (viewId != 1) {
    std::lock_guard<std::mutex> hold(m_csState);
    m_bUpdateDone = 1;
    return 0;
  }
  const bool updateDone = IsUpdateDone();
  if (m_binding.IsFirstUpdatePending()) {
    lParam = 0;
  } else if ((!updateDone && IsWindowVisible(m_hWnd)) ||
             (GetTickCount() - m_dwFolderRenameTick < 500 && desk::IsCategoryOrVirtualPath(path))) {
    // The update that runs is dropped: the binding ignores its begin and end until the
    // next RefreshView, which the timer's repeat of this request makes.
    m_binding.SetEngineReady();
    m_strPendingPath = path.empty() ? CurrentPath() : path;
    m_nPendingKeepRows = static_cast<int>(lParam);
    SetTimer(m_hWnd, kTimerPending, 20, nullptr);
    return 0;
  }
  m_strPendingPath.clear();
  m_nPendingKeepRows = 0;

  const std::wstring current = CurrentPath();
  if (path.empty()) path = current;
  if (path.empty()) return 0;
  const std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
  // The guide page stands in for the disk root's list until the guide ends.
  if (m_pGuidePage && !m_pGuidePage->ShouldListRoot() && path == root) return 0;
  desk::FileItemRecord record;
  if (!root.empty() && Lower(path) != Lower(root) && desk::StartsWithNoCase(path, root + L"/") &&
      !m_binding.GetFileInfo(path, record)) {
    PostNetDiskPath<WM_NETDISK_SHOW_PARENT>(m_hWnd, ParentOf(path));
    return 0;
  }
  const bool search = desk::IsSearchResultPath(path);
  m_wndList.SetColumnVisible(1, IsVirtual(path) && !desk::IsCategoryRootPath(path));
  m_wndList.ShowPlaceholderRow(!search, L"上传文件");
  // Each folder keeps the icon size and the order the user chose for it (by its path bar
  // text); the order comes with lParam 0, so that it is not stored again.
  if (CUIConfig* config = m_pHost->UiConfig()) {
    const CString key(PathBarText(path).c_str());
    const int size = config->GetFolderIconSize(key);
    if (size != m_nIconSize) SetIconSizeAndLayout(size, size, 0);
    int column = 0, descending = 0, found = 0;
    config->GetFolderOrder(key, column, descending, &found);
    if (found != 0) m_wndList.SetSortColumn(column, descending != 0, 0);
  }
  m_binding.SetThumbSize(m_nIconSize == 256 ? L"256_256" : L"128_128");
  if (!current.empty() && Lower(current) != Lower(path)) {
    OnDirReset();
    m_pHost->SetStatusTexts(L"", L"");
  }
  {
    std::lock_guard<std::mutex> hold(m_csRefresh);
    m_bIsRefreshing = 1;
  }
  m_binding.RefreshView(path, static_cast<int>(lParam));
  SetTimer(m_hWnd, kTimerLoadingText, 500, nullptr);
  m_wndList.SetRootPath(path.c_str());
  m_bPartialListing.store(0);

  // Going up or refreshing selects the row last selected in the folder shown.
  const std::wstring lowCurrent = Lower(current), lowPath = Lower(path);
  {
    std::lock_guard<std::mutex> hold(m_csShared);
    if (!m_bRestoreSel && m_strSelectKey.empty() && !current.empty() &&
        (lowCurrent == lowPath || desk::StartsWithNoCase(current, path + L"/")))
      m_bRestoreSel = 1;
    if (m_bRestoreSel) {
      auto it = m_mapFolderSel.find(lowPath);
      m_strSelectKey = it == m_mapFolderSel.end() ? std::wstring() : it->second;
      m_bRestoreSel = 0;
    }
  }
  {
    std::lock_guard<std::mutex> hold(m_csRefresh);
    m_strCurPath = path;
  }
  UpdatePathBar(path);
  UpdateToolbar();
  // Into or out of a place with an empty state of its own (the recycle bin, the category
  // root): the list or that state.
  const HWND list = m_wndList.GetSafeHwnd();
  if (list != nullptr && (EmptyPlaceShown() != 0 || !IsWindowVisible(list)))
    PostMessageW(m_hWnd, netdisk::WM_NETDISK_RELAYOUT, 0, 0);
  return 0;
}

void CDlgNetDisk::OnItemUpdateBegin(uint32_t count, const std::wstring& /*folder*/, uint32_t /*total*/) {
  {
    std::wstring root = TrimSlashes(m_binding.GetDiskRoot());
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    m_cellTexts = CellTextCache{};
    m_cellTexts.active = true;
    m_cellTexts.root = std::move(root);
  }
  m_bListingIntoEmpty.store(m_wndList.GetItemCount(1) == 0);
  if (m_binding.IsEngineReady()) return;
  {
    std::lock_guard<std::mutex> hold(m_csState);
    m_bUpdateDone = 0;
  }
  if (count > 1) m_wndList.SetDrawEnabled(false, false, false, false);
  m_bItemsChanged.store(0);
  m_bFolderAdded.store(0);
}

CString CDlgNetDisk::LocationText(const std::wstring& path) {
  // The display path maps the disk root at the front only, so the local paths up to the
  // same last separator share their location (the root itself aside).
  const size_t end = path.find_last_of(L"/\\");
  const std::wstring_view folder =
      end == std::wstring::npos ? std::wstring_view() : std::wstring_view(path).substr(0, end);
  bool cached = false;
  {
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    cached = m_cellTexts.active && !folder.empty() && path[0] == L'/' && !desk::EqualsNoCase(path, m_cellTexts.root);
    if (cached && m_cellTexts.folder == folder) return m_cellTexts.location;
  }
  std::wstring location = m_binding.GetDisplayPath(path);
  const size_t slash = location.find_last_of(L"/\\");
  if (slash != std::wstring::npos) location.resize(slash);
  CString text(std::move(location));
  if (cached) {
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    if (m_cellTexts.active) {
      m_cellTexts.folder.assign(folder);
      m_cellTexts.location = text;
    }
  }
  return text;
}

void CDlgNetDisk::FillCells(int row, const desk::FileItemRecord& item, const std::wstring& path, bool fresh) {
  const bool folder = item.isFolder != 0;
  m_wndList.SetItemText(row, 2, CString(FileInfoManager::FormatTime(FileTimeToUnix(item.modified))), nullptr, false);
  m_wndList.SetItemText(row, 3, CString(GetFileInfoManager()->GetTypeName(path, folder)), nullptr, false);
  if (!folder) m_wndList.SetItemText(row, 4, CString(FormatSizeText(item.size)), nullptr, false);
  else if (!fresh) m_wndList.SetItemText(row, 4, CString(), nullptr, false);
  m_wndList.SetItemText(row, 1, LocationText(path), nullptr, false);
}

void CDlgNetDisk::ApplyTransferColumns(int row, const desk::FileItemRecord& item, const std::wstring& path,
                                       bool fresh) {
  const uint32_t state = item.state;
  const bool downloading = state == skyapi::kItemDownloading || state == 9;
  const bool uploading = state == skyapi::kItemUploading || state == 8;
  if (downloading || uploading) {
    m_wndList.SetCellBadge(row, 0, 1, true);
    m_wndList.SetCellEditable(row, 0, uploading);
    m_wndList.SetItemProgress(row, item.progress);
    m_wndList.SetItemText(row, 5, TransferText(item.progress).c_str(), nullptr, false);
    m_wndList.SetItemText(row, 6, L"取消", nullptr, false);
    if (uploading) {
      std::lock_guard<std::mutex> hold(m_csShared);
      m_mapTransfers[Lower(path)] = 0;
    }
    return;
  }
  // A row just added has no badge, progress or transfer texts to take away.
  if (!fresh) {
    m_wndList.SetCellBadge(row, 0, 0, true);
    m_wndList.SetItemProgress(row, -1);
    m_wndList.SetItemText(row, 5, L"", nullptr, false);
    m_wndList.SetItemText(row, 6, L"", nullptr, false);
  }
  m_wndList.SetCellEditable(row, 0, true);
  std::lock_guard<std::mutex> hold(m_csShared);
  if (m_mapTransfers.empty()) return;
  auto it = m_mapTransfers.find(Lower(path));
  if (it != m_mapTransfers.end()) it->second = 1;
}

int CDlgNetDisk::OnDirEntry(const desk::FileItemRecord& item, uint32_t flags) {
  const std::wstring path = TrimSlashes(PathOf(item));
  const bool folder = item.isFolder != 0;
  const std::wstring name = RowNameOf(path, folder);
  if (name.empty() || name == L"." || name == L"..") return 0;
  FileInfoManager* icons = GetFileInfoManager();
  const int iconIndex = folder && (item.subFileCount != 0 || item.subFolderCount != 0)
                            ? icons->GetFolderIconIndexForView()
                            : icons->GetIconIndex(path, folder);
  const int width = m_nIconSize;
  Gdiplus::Image* image = icons->GetIconImage(iconIndex, width == 16 ? 16 : width);
  const bool select = (flags & desk::kDirEntryPending) != 0;
  const bool previewable = !folder && m_pHost->IsPreviewableFile(*this, path);
  int added = 0;

  m_wndList.Lock();
  const CString key(path);
  auto addRow = [&] {
    const int at = m_wndList.AddItem(m_wndList.GetItemCount(1), CString(name), key, select, image);
    if (at < 0) return at;
    m_bItemsChanged.store(1);
    if (folder) m_bFolderAdded.store(1);
    FillCells(at, item, path, true);
    auto* record = new FileListItem(HeadOfRecord(item));
    record->iconIndex = iconIndex;
    record->fileCount = item.subFileCount;
    record->folderCount = item.subFolderCount;
    m_wndList.SetItemData(at, record);
    m_wndList.SetItemName(at, key);
    added = 1;
    return at;
  };
  // Into a list that was empty the entries are new: the add itself refuses a row already
  // there, which is then looked up.
  const bool addFirst = (flags & 1) && m_bListingIntoEmpty.load();
  int row = addFirst ? addRow() : -1;
  if (row < 0) row = m_wndList.FindItem(key);
  if (row < 0 && (flags & 1) && !addFirst) {
    row = addRow();
  } else if (added == 0 && row >= 0 && (flags & 2)) {
    m_wndList.SetItemText(row, 0, name.c_str(), image, select);
    FillCells(row, item, path, false);
    if (auto* record = static_cast<FileListItem*>(m_wndList.GetItemData(row))) {
      if (!folder && record->size != static_cast<uint64_t>(item.size)) m_bThumbsChanged.store(1);
      record->Assign(HeadOfRecord(item));
    }
  }
  if (row >= 0) {
    ApplyTransferColumns(row, item, path, added != 0);
    // The share mark always, the video mark while the row is hot; a row just added has
    // neither to take away.
    if (added == 0 || item.shared) m_wndList.SetCellOverlay(row, 0, 6, 2, item.shared ? 7 : 0);
    if (added == 0 || previewable) m_wndList.SetCellOverlay(row, 0, 7, 4, previewable ? 6 : 0);
  }
  m_wndList.Unlock();

  if (flags & desk::kDirEntryLocal) {
    bool settled = false;
    {
      std::lock_guard<std::mutex> hold(m_csShared);
      auto it = m_mapTransfers.empty() ? m_mapTransfers.end() : m_mapTransfers.find(Lower(path));
      if (it != m_mapTransfers.end() && it->second == 1) {
        m_mapTransfers.erase(it);
        settled = true;
      }
    }
    if (settled) m_binding.RequestThumbnails({path});
  }
  if (select && (item.state == skyapi::kItemSynced || item.state == skyapi::kItemNotDown) && m_hWnd != nullptr)
    PostMessageW(m_hWnd, WM_NETDISK_ITEM_SETTLED, 0, 0);
  return added;
}

int CDlgNetDisk::OnDirEntryRemoved(const desk::FileItemRecord& item) {
  const std::wstring path = TrimSlashes(PathOf(item));
  FileListItem* record = nullptr;
  m_wndList.Lock();
  const int row = m_wndList.FindItem(path.c_str());
  if (row >= 0) {
    record = static_cast<FileListItem*>(m_wndList.GetItemData(row));
    m_wndList.RemoveItem(row);
  }
  m_wndList.Unlock();
  if (record != nullptr) {
    m_bItemsChanged.store(1);
    delete record;
  }
  {
    std::lock_guard<std::mutex> hold(m_csShared);
    m_mapTransfers.erase(Lower(path));
  }
  GetFileInfoManager()->RemoveImage(path);
  // A folder gone from the cloud leaves the left tree too (on the window thread).
  if (item.isFolder != 0 && m_hWnd != nullptr) {
    PostNetDiskPath<WM_REMOVE_TREE_PATH>(m_hWnd, path);
  }
  return 1;
}

void CDlgNetDisk::OnDirReset() {
  {
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    m_cellTexts.folder.clear();
    m_cellTexts.location.Empty();
  }
  std::vector<FileListItem*> records;
  m_wndList.Lock();
  const int wasDrawing = m_wndList.IsDrawEnabled();
  m_wndList.SetDrawEnabled(false, false, false, false);
  const int count = m_wndList.GetItemCount(1);
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    if (auto* r = static_cast<FileListItem*>(m_wndList.GetItemData(i))) records.push_back(r);
  m_wndList.DeleteAllItems();
  if (wasDrawing) m_wndList.SetDrawEnabled(true, true, false, true);
  m_wndList.Unlock();
  for (FileListItem* r : records) delete r;
}

void CDlgNetDisk::OnItemUpdateEnd(uint32_t count, const std::wstring& folder, uint32_t total) {
  {
    std::lock_guard<std::mutex> hold(m_csCellTexts);
    m_cellTexts = CellTextCache{};
  }
  m_bListingIntoEmpty.store(false);
  // The update counts as done once its end has been carried out, list drawing switched on
  // again included: whoever waits for the end then finds the list as the end leaves it.
  const auto markDone = [this] {
    std::lock_guard<std::mutex> hold(m_csState);
    m_bUpdateDone = 1;
  };
  if (m_binding.IsEngineReady()) return markDone();
  bool first = false, otherFolder = false;
  {
    std::lock_guard<std::mutex> hold(m_csRefresh);
    otherFolder = !folder.empty() && folder[0] == L'/' && Lower(TrimSlashes(folder)) != Lower(m_strCurPath);
    if (!otherFolder) {
      first = m_bIsRefreshing != 0 || m_bFirstListing.load() != 0;
      m_bIsRefreshing = 0;
    }
  }
  if (otherFolder) return markDone();
  if (count == 0) m_bItemsChanged.store(1);
  if (m_bItemsChanged.load()) {
    const int rows = m_wndList.GetItemCount(1);
    const std::wstring shown = CurrentPath();
    if (rows > 0) m_wndList.SetPlaceholderState(0, L"", true);
    else if (m_nIconSize == 16 || desk::IsSearchResultPath(shown))
      m_wndList.SetPlaceholderState(1, GetEmptyFolderText(shown).c_str(), true);
    else
      m_wndList.SetPlaceholderState(0, L"", true);
    std::wstring key;
    {
      std::lock_guard<std::mutex> hold(m_csShared);
      key.swap(m_strSelectKey);
    }
    if (!key.empty()) m_wndList.SelectItemByKey(key.c_str());
    if (m_hWnd != nullptr) PostMessageW(m_hWnd, WM_NETDISK_ITEMS_CHANGED, 0, 0);
  }
  if (!m_wndList.IsDrawEnabled()) m_wndList.SetDrawEnabled(true, true, first, true);
  m_bThumbsChanged.store(0);
  m_bFirstListing.store(0);
  if (count != total && total > 0) m_bPartialListing.store(1);
  markDone();
  if (m_hWnd != nullptr)
    PostMessageW(m_hWnd, WM_NETDISK_UPDATE_ENDED, 0, static_cast<LPARAM>((std::min<uint32_t>(count, 0xFFFF) << 16) | (first ? 1u : 0u)));
}

void CDlgNetDisk::SelectAllItems(int select) { m_wndList.SelectAllItems(select != 0); }

int CDlgNetDisk::GetAllItemNames(std::vector<std::wstring>& paths) {
  m_wndList.Lock();
  const int count = m_wndList.GetItemCount(1);
  for (int i = 0; i < count; ++i) paths.emplace_back(m_wndList.GetItemName(i).GetString());
  m_wndList.Unlock();
  return 1;
}

// ---- list notices ---------------------------------------------------------------------

std::vector<std::wstring> CDlgNetDisk::SelectedPaths() {
  std::vector<std::wstring> paths;
  m_wndList.Lock();
  for (int row : m_wndList.GetSelectedItems(true)) {
    std::wstring name = m_wndList.GetItemName(row).GetString();
    if (!name.empty()) paths.push_back(std::move(name));
  }
  m_wndList.Unlock();
  return paths;
}

LRESULT CDlgNetDisk::OnListSelChanged(WPARAM wParam) {
  if (reinterpret_cast<HWND>(wParam) == m_wndList.GetSafeHwnd() && IsWindowEnabled(m_hWnd)) m_binding.ClearPendingPaths();
  FollowTaskTipSelection();
  const std::vector<int> rows = m_wndList.GetSelectedItems(true);
  const std::wstring folderKey = Lower(CurrentPath());
  std::wstring name, detail;
  if (rows.size() == 1) {
    m_wndList.Lock();
    auto* record = static_cast<FileListItem*>(m_wndList.GetItemData(rows[0]));
    const std::wstring key = m_wndList.GetItemKey(rows[0]).GetString();
    const bool hasSize = record != nullptr && !record->isFolder;
    const std::uint64_t size = record != nullptr ? record->size : 0;
    m_wndList.Unlock();
    if (record == nullptr) return 0;
    name = m_wndList.GetCellText(rows[0], 0).GetString();
    if (hasSize) detail = FormatSizeText(size);
    m_mapFolderSel[folderKey] = Lower(key);
  } else {
    if (m_mapFolderSel.count(folderKey)) m_mapFolderSel[folderKey].clear();
    if (rows.empty()) {
      if (m_bPartialListing.load()) name = L"(文件太多，未完全加载)";
    } else {
      std::uint64_t sum = 0;
      m_wndList.Lock();
      for (int row : rows)
        if (auto* r = static_cast<FileListItem*>(m_wndList.GetItemData(row))) sum += r->size;
      m_wndList.Unlock();
      detail = FormatSizeText(sum);
    }
  }
  m_pHost->SetStatusTexts(name, detail);
  UpdateToolbar();
  return 0;
}

LRESULT CDlgNetDisk::OnListPrepareDrag(int row) {
  const std::wstring path = m_wndList.GetItemName(row).GetString();
  if (path.empty()) return 0;
  m_wndList.Lock();
  const auto* record = static_cast<const FileListItem*>(m_wndList.GetItemData(row));
  const int iconIndex = record != nullptr ? record->iconIndex : -1;
  m_wndList.Unlock();
  // The dragged rows show the large picture of the row the drag starts on.
  if (Gdiplus::Image* image = GetFileInfoManager()->GetImageOrIcon(path, 96, iconIndex)) m_wndList.SetDragImage(image);
  return 0;  // a drag is never refused
}

LRESULT CDlgNetDisk::OnListSortChanged(LPARAM byUser) {
  if (byUser == 0) return 0;
  // The folder shown keeps the order the user gave it; each key counts its own click.
  const int key = m_wndList.GetSortKey();
  if (CUIConfig* config = m_pHost->UiConfig())
    config->SetFolderOrder(CString(PathBarText(CurrentPath()).c_str()), key, m_wndList.IsSortDescending() != 0 ? 1 : 0);
  if (key >= 0 && key <= 4) m_binding.SendStat(StatClick(L"control", 32, key + 1));
  return 0;
}

LRESULT CDlgNetDisk::OnListItemOpen(WPARAM how, LPARAM row) {
  // Enter (1) and a double click (2) count apart.
  if (how == 1 || how == 2) {
    m_binding.SendStat(StatClick(L"file_operations", 9, how == 1 ? 4 : 1));
    m_pHost->RecordStatEvent(how == 1 ? 269 : 266);
  }
  OpenListItem(m_wndList.GetItemName(static_cast<int>(row)).GetString());
  return 0;
}

int CDlgNetDisk::OpenListItem(const std::wstring& path) {
  desk::FileItemRecord record;
  if (path.empty() || !m_binding.GetFileInfo(path, record)) return 0;
  if (record.isFolder) {
    CreateDirectoryTree(CString(path.c_str()));
    ShowFolder(path);
    return 1;
  }
  // A picture opens in the picture viewer over the pictures of its folder.
  if (m_binding.IsImageType(path) && m_pHost->ViewPictures(*this, FolderPictures(path), path)) return 1;
  if (record.state == skyapi::kItemUploading || record.state == 8) return 1;  // not while uploading
  m_pHost->OpenSyncedFile(path);
  return 1;
}

std::vector<std::wstring> CDlgNetDisk::FolderPictures(const std::wstring& picture) {
  // The rows of the folder shown in their order, files of the binding's picture types; a
  // picture of another folder (a search result's) stands alone.
  std::vector<std::wstring> rows;
  m_wndList.Lock();
  const int count = m_wndList.GetItemCount(1);
  for (int row = 0; row < count; ++row) {
    const auto* record = static_cast<const FileListItem*>(m_wndList.GetItemData(row));
    if (record == nullptr || record->isFolder) continue;
    rows.emplace_back(m_wndList.GetItemName(row).GetString());
  }
  m_wndList.Unlock();
  std::vector<std::wstring> pictures;
  for (std::wstring& row : rows)
    if (m_binding.IsImageType(row)) pictures.push_back(std::move(row));
  if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) pictures = {picture};
  return pictures;
}

LRESULT CDlgNetDisk::OnListRenameDone(ItemRenameInfo* info) {
  if (info == nullptr) return 1;
  std::wstring newName = Trim(info->newText.GetString());
  while (!newName.empty() && newName.back() == L'.') newName.pop_back();
  newName = Trim(newName);
  if (newName.empty()) return 1;
  if (newName.find_last_of(L'.') == 0) {
    m_pHost->SendTipMessage(L"重命名失败，必须输入文件名。");
    return 1;
  }
  const std::wstring oldPath = info->name.GetString();
  m_wndList.Lock();
  auto* record = static_cast<FileListItem*>(m_wndList.GetItemData(info->row));
  const bool folder = record != nullptr && record->isFolder;
  m_wndList.Unlock();
  std::wstring newPath = ParentOf(oldPath);
  if (newPath != L"/") newPath += L"/";
  newPath += newName;
  const std::wstring oldName = FileNameOf(oldPath);
  if (!folder) {
    const std::wstring ext = ExtensionOf(oldName);
    if (Lower(ext) == L".lnk") {
      newName += ext;
      newPath += ext;
    }
  }
  if (oldName == newName) return 1;
  const int code = m_binding.RenameFile(oldPath, newPath);
  if (code != 0) {
    m_pHost->SendTipMessage(std::wstring(L"重命名失败, ") + desk::GetFileOpErrorText(code));
    return 1;
  }
  m_wndList.Lock();
  const int row = m_wndList.FindItem(oldPath.c_str());
  if (row >= 0) {
    m_wndList.ChangeItemKey(oldPath.c_str(), newPath.c_str());
    m_wndList.SetItemName(row, newPath.c_str());
  }
  m_wndList.Unlock();
  GetFileInfoManager()->CancelRequest(oldPath);
  GetFileInfoManager()->RenameImage(oldPath, newPath);
  if (folder) m_dwFolderRenameTick = GetTickCount();
  return 0;
}

LRESULT CDlgNetDisk::OnListQueryIsFolder(int row) {
  m_wndList.Lock();
  auto* record = static_cast<FileListItem*>(m_wndList.GetItemData(row));
  const LRESULT folder = record != nullptr && record->isFolder ? 1 : 0;
  m_wndList.Unlock();
  return folder;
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
  // Open: one row that is not on its way up.
  bool open = false;
  if (selected == 1) {
    const std::vector<std::wstring> paths = SelectedPaths();
    desk::FileItemRecord record{};
    const int state = !paths.empty() && m_binding.GetFileInfo(paths[0], record) ? static_cast<int>(record.state) : 0;
    open = state != skyapi::kItemUploading && state != skyapi::kItemWaitUp;
  }
  SetControlEnabled(kBtnOpen, open);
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
    case kBtnOpen: post(11008, 75); return;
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

// ---- context menu and item commands ---------------------------------------------------

CUIMenuButton* CDlgNetDisk::MenuButton() { return dynamic_cast<CUIMenuButton*>(GetControl(kMenuButton)); }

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
      return id == kFileMenuChooseProgram ||
             (id >= kFileMenuFirstOpenWith && id < kFileMenuFirstOpenWith + kFileMenuListLimit);
  }
}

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
  return index >= 0 && index < kFileMenuListLimit && static_cast<size_t>(index) < m_binding.NewDocumentTemplates().size();
}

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
  if (!m_pHost->IsSafeBoxOpen()) {
    m_pHost->AskUser(*this, L"请先登录保险箱再进行转入操作！", kCaption, MB_OK | MB_ICONINFORMATION);
    m_pHost->ShowSafeBoxEntry();
    return;
  }
  const std::vector<std::wstring> paths = SelectedKnownPaths();
  if (paths.empty()) return;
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
  for (const desk::NewDocumentTemplate& t : m_binding.NewDocumentTemplates()) {
    ShellNewItem entry;
    entry.extension = t.extension;
    entry.menuText = t.typeName;
    entry.newName = t.templateName;
    for (const ShellNewItem& s : shell)
      if (s.extension == t.extension && s.menuText == t.typeName) entry.icon = s.icon;
    entries.push_back(std::move(entry));
  }
  return entries;
}

void CDlgNetDisk::NewDocument(int index) {
  const std::wstring target = GetTargetFolder();
  if (target.empty()) return;
  if (m_binding.CreateNewFile(target, index)) {
    m_wndList.RenameNextNewItem();  // the new row opens for renaming when it is listed
    RequestListRefresh();
  } else {
    m_pHost->SendTipMessage(L"新建文件失败，当前路径太长。");
  }
}

LRESULT CDlgNetDisk::OnShowProperties() {
  if (!m_pHost->HasPropertiesWindow()) return 0;
  std::vector<std::wstring> paths = SelectedPaths();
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
  if (reinterpret_cast<HWND>(list) != m_wndList.GetSafeHwnd()) return 0;
  const std::wstring folder = CurrentPath();
  if (m_binding.IsRecycleBinPath(folder) || desk::IsCategoryRootPath(folder)) return 1;
  CUIMenuButton* menu = MenuButton();
  if (menu == nullptr) return 1;
  m_menuBuilder.SetFolderPath(folder);
  const std::vector<std::wstring> paths = SelectedPaths();
  menu->CloseMenu();
  menu->RemoveAll();
  RECT listRect{0, 0, 0, 0};
  GetWindowRect(m_wndList.GetSafeHwnd(), &listRect);
  POINT origin{listRect.left, listRect.top};
  ScreenToClient(m_hWnd, &origin);
  const int x = origin.x + GET_X_LPARAM(point) - 2, y = origin.y + GET_Y_LPARAM(point) + 2;
  menu->SetPos(RECT{x, y, x, y});
  m_menuBuilder.BuildNetDiskMenu(menu, paths);
  DisableUncarried(*menu, -1, *this);
  // The button itself receives the chosen entry and hands it to Notify.
  menu->SetMenuOwner(menu);
  menu->Activate();
  return 1;
}

CUIMenuButton* CDlgNetDisk::EmptyMenuBelow(int buttonId) {
  CUIMenuButton* menu = MenuButton();
  CUIControl* button = GetControl(buttonId);
  if (menu == nullptr || button == nullptr) return nullptr;
  menu->CloseMenu();
  menu->RemoveAll();
  const RECT anchor = button->GetPos();
  menu->SetPos(RECT{anchor.left - 2, anchor.bottom + 2, anchor.left - 2, anchor.bottom + 2});
  return menu;
}

void CDlgNetDisk::ShowNewMenu() {
  CUIMenuButton* menu = EmptyMenuBelow(kBtnNew);
  if (menu == nullptr) return;
  menu->AddMenuItem(kFileMenuNewFolder, FileMenuText(kFileMenuNewFolder));
  const std::vector<ShellNewItem> entries = NewDocumentEntries();
  const int count = std::min<int>(static_cast<int>(entries.size()), kFileMenuListLimit);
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
  const int current = m_wndList.GetSortKey();
  for (const auto& k : keys) {
    if (k.key == 4 && !m_wndList.IsColumnVisible(1)) continue;
    if (CUISubMenu* item = menu->AddMenuItem(k.id, k.text)) item->SetCheck(k.key == current);
  }
  menu->AddMenuItem(kFileMenuSeparator, L"");
  const bool descending = m_wndList.IsSortDescending() != 0;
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
  TUIImageInfo check;
  const bool hasCheck = LoadImage(L"bar\\menu_check.png", check, 2);
  for (const auto& v : views) {
    CStdString text;
    if (Skin() == nullptr || !Skin()->GetText(v.key, text) || text.IsEmpty()) continue;
    CUISubMenu* item = menu->AddMenuItem(v.id, text.GetData());
    if (item == nullptr || v.size != m_nIconSize) continue;
    // The skin's check picture where it has one; the tick in any case.
    item->SetCheck(true);
    if (hasCheck) item->SetIconImage(check);
  }
  menu->SetMenuOwner(menu);
  menu->Activate();
}

std::wstring CDlgNetDisk::GetTargetFolder() {
  std::wstring path = CurrentPath();
  if (path.empty() || m_binding.IsRecycleBinPath(path)) return {};
  if (desk::IsCategoryOrVirtualPath(path)) path = m_binding.MapVirtualPath(path);
  path = TrimSlashes(path);
  if (path.empty()) return {};
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryTree(CString(path.c_str()));
  // A folder just made locally is known to the engine a moment later.
  for (int i = 0; i < 11 && !m_binding.HasFile(path); ++i) {
    HANDLE stop = m_binding.StopEvent();
    if (stop != nullptr ? WaitForSingleObject(stop, 100) == WAIT_OBJECT_0 : (Sleep(100), false)) break;
  }
  return path;
}

void CDlgNetDisk::CopySelectionToClipboard(bool copy) {
  std::vector<std::wstring> paths = SelectedPaths();
  if (paths.empty()) return;
  if (m_nClipboardMode != 2 || !copy) m_vecCutPaths.clear();
  if (!copy) m_vecCutPaths = paths;
  m_nClipboardMode = copy ? 1 : 2;
  m_vecClipboardPaths = paths;
  m_strClipboardSource = m_binding.GetViewPath();
  if (m_strClipboardSource.empty()) m_strClipboardSource = CurrentPath();
  if (!PutOnClipboard(m_pListDnd, m_strClipboardSource, paths, !copy)) {
    m_nClipboardMode = 0;
    m_vecClipboardPaths.clear();
    m_vecCutPaths.clear();
    return;
  }
  if (!copy) {
    m_wndList.InstallClipboardViewer();
    SetTimer(m_hWnd, kTimerMarkCut, 200, nullptr);
  }
}

void CDlgNetDisk::PasteFromClipboard() {
  const std::wstring shown = CurrentPath();
  if (shown.empty() || desk::IsCategoryRootPath(shown) || desk::IsSearchResultPath(shown)) return;
  std::wstring source;
  const bool own = HasOwnClipboardData(source) != 0;
  if (own && (m_binding.IsGroupPath(source) || m_binding.IsSafeBoxPath(source))) return;
  std::vector<std::wstring> files;
  PasteFilesFromClipboard(files, m_hWnd, false);
  // The marker stands for cloud items (a copy of this or another view): it is no file to paste.
  files.erase(std::remove_if(files.begin(), files.end(), [](const std::wstring& f) { return IsOwnClipboardMarkerFile(f); }),
              files.end());
  bool cut = IsClipboardCut(m_hWnd);
  if (own) {
    std::vector<std::wstring> ownFiles;
    GetClipboardFileList(ownFiles);
    // While the clipboard still holds what this view put there, the view's own record of
    // the copy or cut holds; another view's data is taken as the clipboard gives it.
    if (!m_vecClipboardPaths.empty() && (ownFiles.empty() || ownFiles == m_vecClipboardPaths)) {
      source = m_strClipboardSource;
      cut = m_nClipboardMode == 2;
      files = m_vecClipboardPaths;
    } else if (!ownFiles.empty()) {
      files = std::move(ownFiles);
    }
    if (files.empty()) return;
    const std::wstring target = GetTargetFolder();
    if (target.empty()) return;
    if (cut) {
      if (source.empty() || Lower(TrimSlashes(source)) == Lower(target)) return;
      m_binding.CopyFilesInEx(files, target, nullptr, m_hWnd);
      if (m_pListDnd != nullptr) m_pListDnd->WithdrawClipboardOffer();
      EmptyClipboardFor(m_hWnd);
      m_nClipboardMode = 0;
      m_vecClipboardPaths.clear();
      m_vecCutPaths.clear();
      return;
    }
    if (desk::IsCategoryOrVirtualPath(shown)) {
      const int category = m_binding.GetCategoryIndex(shown);
      for (const std::wstring& file : files) {
        if (m_binding.GetFileTypeCategory(L"*" + Lower(ExtensionOf(FileNamePart(file)))) != category) {
          m_pHost->SendTipMessage(L"无法复制不属于该分类的文件");
          return;
        }
      }
    }
    m_binding.CopyFilesInWithProgress(files, target, nullptr, m_hWnd);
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
  if (host.HasWebLinks()) hooks.openServicePage = [&host](const std::wstring& key) { host.OpenWebLink(key); };
  hooks.recordStat = [&host](int event) { host.RecordStatEvent(event); };
  hooks.writeLog = [&host](const std::wstring& line) { host.WriteLog(L"app", line); };
  return hooks;
}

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
  picker.SetInitialPath(m_strLastMoveTarget);
  if (m_pHost->RunFolderPicker(picker, m_hWnd) != IDOK) return;
  const std::wstring target = picker.GetSelectedPath();
  if (target.empty()) return;
  m_strLastMoveTarget = target;
  if (Lower(TrimSlashes(target)) == Lower(TrimSlashes(CurrentPath()))) return;
  m_binding.CopyFilesInEx(paths, target, nullptr, m_hWnd);
}

std::vector<std::wstring> CDlgNetDisk::ConfirmRecycle(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> removed;
  if (paths.empty()) return removed;
  wchar_t question[1024];
  if (paths.size() == 1)
    std::swprintf(question, 1024, L"确认要把 <b>%ls</b> 放入回收站吗？", FileNamePart(paths[0]).c_str());
  else
    std::swprintf(question, 1024, L"确认要把 <c #0000A0>%ls</c> 等 <c #F00000>%d</c> 项放入回收站吗？",
                  FileNamePart(paths[0]).c_str(), static_cast<int>(paths.size()));
  if (m_pHost->AskUser(*this, question, kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return removed;
  int lastCode = 0;
  std::vector<std::wstring> failed;
  for (const std::wstring& path : paths) {
    desk::FileItemRecord record;
    if (m_binding.GetFileInfo(path, record) &&
        (record.state == skyapi::kItemDownloading || record.state == skyapi::kItemWaitDown))
      m_binding.CancelDownload(path, 1);
    const int code = m_binding.RemoveItem(path, 0);
    if (code != 0) {
      lastCode = code;
      failed.push_back(FileNamePart(path));
      continue;
    }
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
    m_wndList.RenameNextNewItem();  // the new row opens for renaming when it is listed
    RequestListRefresh();
  } else {
    m_pHost->SendTipMessage(L"新建文件夹失败，当前路径太长。");
  }
}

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
  if (key == current) descending = m_wndList.IsSortDescending() == 0;
  m_wndList.SetSortColumn(key, descending, 1);
}

void CDlgNetDisk::OpenWith(int id, const std::vector<std::wstring>& selected) {
  std::wstring program;
  if (id == kFileMenuChooseProgram) {
    program = L"OpenAs_RunDLL";  // the desktop's chooser of programs
  } else {
    std::vector<OpenWithApp> programs;
    const size_t index = static_cast<size_t>(id - kFileMenuFirstOpenWith);
    if (!m_menuBuilder.GetOpenWithHandlers(programs) || index >= programs.size()) return;
    program = programs[index].commandLine;
  }
  desk::FileItemRecord record;
  if (selected.size() != 1 || !m_binding.GetFileInfo(selected[0], record) || record.isFolder) return;
  // Fetched first when it is not on disk; the program opens it once it is.
  m_binding.DownloadFile(selected[0], 2, program);
}

void CDlgNetDisk::SetViewIconSize(int id) {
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
  if (target.empty()) return;
  if (m_pHost->IsInSyncFolder(*this, target)) {
    m_pHost->SendTipMessage(L"不支持的操作。为了防止误操作，\r\n请使用右键->下载到本地缓存。");
    return;
  }
  // The rows' records, read under the list's lock, go to the application's copy window.
  std::vector<FileCopyItem> items;
  m_wndList.Lock();
  for (int row : m_wndList.GetSelectedItems(true)) {
    const auto* record = static_cast<const FileListItem*>(m_wndList.GetItemData(row));
    if (record == nullptr) continue;
    FileCopyItem item(*record);
    const CString name = m_wndList.GetItemName(row);
    if (!name.IsEmpty()) item.path = name.GetString();
    items.push_back(std::move(item));
  }
  m_wndList.Unlock();
  if (m_nClipboardMode != 2) m_vecCutPaths.clear();
  if (!items.empty()) m_pHost->StartCopyToFolder(*this, std::move(items), target);
  SetTimer(m_hWnd, kTimerToolbar, 1000, nullptr);
}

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
    std::lock_guard<std::mutex> hold(m_csShared);
    m_strSelectKey = paths[0];
  }
  ShowFolder(parent);
}

void CDlgNetDisk::CancelShares() {
  const std::vector<std::wstring> paths = SelectedKnownPaths();
  if (paths.empty()) return;
  if (m_pHost->AskUser(*this, L"取消分享后，该文件的分享链接全部失效，无法再访问。\r\n\r\n您确定要取消分享吗？",
                       kCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  m_binding.SetShareSink(this);
  for (const std::wstring& path : paths) m_binding.CancelShareByPath(path);
}

void CDlgNetDisk::OnShareCancelled(const void* record, uint32_t length) {
  if (record == nullptr || m_hWnd == nullptr) return;
  using Records = PostedRecords<skydesk::ShareCancelState>;
  const std::uintptr_t state =
      Records::Hand(std::make_unique<skydesk::ShareCancelState>(skydesk::DecodeShareCancelled(record, length)));
  if (!PostMessageW(m_hWnd, WM_CANCEL_SHARE_RESULT, static_cast<WPARAM>(state), 0)) Records::Take(state);
}

// Takes back the path of every `Message` still queued to the window.
template <UINT Message>
static void TakeQueuedPaths(HWND window) {
  MSG queued{};
  while (PeekMessageW(&queued, window, Message, Message, PM_REMOVE)) NetDiskPath<Message>::Take(queued.wParam);
}

// What is posted to the view and not handled yet when it goes: folder paths, the hovered
// folder of a drag, cancelled shares and the reward requests' replies.
void CDlgNetDisk::ReleaseQueuedRecords(HWND window) {
  if (window == nullptr) return;  // a null filter would take other windows' messages
  TakeQueuedPaths<WM_LIST_REFRESH>(window);
  TakeQueuedPaths<WM_NETDISK_SHOW_PARENT>(window);
  TakeQueuedPaths<WM_SELECT_TREE_PATH>(window);
  TakeQueuedPaths<WM_REMOVE_TREE_PATH>(window);
  TakeQueuedPaths<WM_NETDISK_THUMB_READY>(window);
  TakeQueuedPaths<WM_NAVIGATE_PATH>(window);
  MSG queued{};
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
  if (state == nullptr) return 0;
  if (state->state != skydesk::kShareSucceeded) {
    m_pHost->AskUser(*this, L"无法取消分享链接，请稍后重试。", kCaption, MB_OK | MB_ICONERROR);
    return 0;
  }
  const std::wstring local = TrimSlashes(m_binding.ToLocalPath(state->shortUrl));
  if (local.empty()) return 0;
  m_binding.SetShareMark(local, 0);
  m_wndList.Lock();
  const int row = m_wndList.FindItem(local.c_str());
  if (row >= 0) {
    if (auto* item = static_cast<FileListItem*>(m_wndList.GetItemData(row))) item->shared = 0;
    m_wndList.SetCellOverlay(row, 0, 6, 2, 0);
  }
  m_wndList.Unlock();
  return 0;
}

LRESULT CDlgNetDisk::OnListItemClick(WPARAM list, LPARAM lParam) {
  m_binding.ClearPendingPaths();
  if (HIWORD(lParam) == 6) PostMessageW(m_hWnd, WM_LIST_CELLBUTTONCLICK, list, LOWORD(lParam));
  return 0;
}

LRESULT CDlgNetDisk::OnCancelRowTransfer(WPARAM list, int row) {
  if (reinterpret_cast<HWND>(list) != m_wndList.GetSafeHwnd()) return 0;
  const std::wstring path = m_wndList.GetItemName(row).GetString();
  desk::FileItemRecord record;
  if (path.empty() || !m_binding.GetFileInfo(path, record)) return 0;
  if (record.state == skyapi::kItemDownloading || record.state == skyapi::kItemWaitDown) {
    m_binding.CancelDownload(path, 1);
  } else if (record.state == skyapi::kItemUploading || record.state == skyapi::kItemWaitUp) {
    if (m_pHost->AskUser(*this, L"文件还未上传到云盘，您确认要取消上传吗？", L"取消", MB_YESNO | MB_ICONQUESTION) == IDYES)
      m_binding.CancelOutUpload(path);
  }
  return 0;
}

LRESULT CDlgNetDisk::OnListCommand(int id, LPARAM lParam) {
  if (m_binding.IsRecycleBinPath(CurrentPath())) return 0;
  const std::vector<std::wstring> selected = SelectedPaths();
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
    case kSortDescending: m_wndList.SetSortColumn(m_wndList.GetSortKey(), id == kSortDescending, 1); return 0;
    case kFileMenuViewDetail:
    case kFileMenuViewMedium:
    case kFileMenuViewLarge:
    case kFileMenuViewHuge: SetViewIconSize(id); return 0;
    case kFileMenuDelete: ConfirmRecycle(selected); return 0;
    case kFileMenuNewFolder: NewFolder(); return 0;
    case kFileMenuRename: {
      const std::vector<int> rows = m_wndList.GetSelectedItems(true);
      if (rows.size() == 1) m_wndList.BeginLabelEdit(rows[0], 0, true);
      return 0;
    }
    case kFileMenuCopy: CopySelectionToClipboard(true); return 0;
    case kFileMenuCut: CopySelectionToClipboard(false); return 0;
    case kFileMenuPaste: PasteFromClipboard(); return 0;
    case kFileMenuOpen:
    case 11008:
      if (selected.size() == 1) OpenListItem(selected[0]);
      return 0;
    case kFileMenuRefresh: RequestListRefresh(); return 0;
    case kFileMenuRetryTransfers: m_binding.RestartSync(); return 0;
    case kFileMenuUpload:
      PostMessageW(m_hWnd, WM_LIST_UPLOAD_REQUEST, reinterpret_cast<WPARAM>(m_wndList.GetSafeHwnd()), 0);
      return 0;
    case kFileMenuCancelTransfer: CancelTransfers(); return 0;
    case kFileMenuDownloadCache: DownloadToCache(); return 0;
    case kFileMenuDownloadTo:
    case kFileMenuDownloadDesktop: DownloadSelection(id); return 0;
    case kFileMenuShare: {
      if (selected.size() > 1 && desk::IsSearchResultPath(CurrentPath())) {
        m_pHost->SendTipMessage(L"搜索视图目前只支持单文件（夹）分享。");
        return 0;
      }
      const std::vector<std::wstring> known = SelectedKnownPaths();
      if (known.empty()) return 0;
      skydesk::BindingSharingEngine engine(m_binding);
      ShareLinkHooks hooks = ShareDialogHooks(*m_pHost);
      hooks.linkCreated = [this] { ClaimRewardTask305(); };  // the share reward task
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
      if (OffersCommand(id)) PostMessageW(m_hWnd, WM_NETDISK_PROPERTIES, 0, 0);
      return 0;
    case kFileMenuHistoryVersions:
      if (OffersCommand(id)) PostMessageW(m_hWnd, WM_NETDISK_HISTORY, 0, 0);
      return 0;
    case kFileMenuToSafeBox: MoveSelectionIntoSafeBox(); return 0;
    case kFileMenuMoveTo: MoveSelectionTo(); return 0;
    case kFileMenuOpenLocation: OpenLocation(); return 0;
    case kFileMenuPrioritize:
      if (selected.size() == 1 && m_binding.PrioritizeTask(selected[0]) == 0)
        m_pHost->SendTipMessage(L"该任务已经在优先传输中。");
      return 0;
    default:
      if (id >= kFileMenuFirstNewFile && id < kFileMenuFirstNewFile + kFileMenuListLimit) {
        if (OffersCommand(id)) NewDocument(id - kFileMenuFirstNewFile);
        return 0;
      }
      if (CarriesCommand(id)) OpenWith(id, selected);
      return 0;  // the commands the view does not carry out are greyed in its menus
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
    case netdisk::WM_NETDISK_LAYOUT: LayoutList(); return 0;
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

void CDlgNetDisk::PositionToolbar(int width) {
  // The controls at the tool bar's right end keep their distance to the view's right edge;
  // the path bar takes what is left between them and the navigation buttons.
  if (width <= 0) return;
  auto place = [this](int id, int left, int top, int right) {
    if (CUIControl* control = GetControl(id)) control->SetPos(RECT{left, top, right, top + kToolbarHeight});
  };
  const int second = kToolbarTop + 32;
  place(kBtnRefresh, width - 72, kToolbarTop, width - 12);
  place(kSearchBox, width - 276, kToolbarTop, width - 76);
  place(kPathLabel, 180, kToolbarTop, std::max(280, width - 280));
  place(kBtnSideBar, width - 336, second, width - 260);
  place(kBtnView, width - 256, second, width - 180);
  place(kBtnSort, width - 176, second, width - 100);
  place(kBtnTasks, width - 96, second, width - 8);
}

