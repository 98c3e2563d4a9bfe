// The drive picker: layout, the volume list, the preview and the choice.
#include "dialogs/disk_list.h"

#include "foundation/path_util.h"
#include "ui/disk_list.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/skin_manager.h"

namespace {
// Lets the user pick a drive and shows which folder that choice leads to. OnInitDialog fills
// m_volumes and m_sAppData first, then has the controls set up, and at last loads the list. Clicks
// and double clicks arrive in Notify, which calls TakeSelection to copy the list's choice into
// m_sSelected and to rewrite the preview. PreviewFor works out that text and relies on VolumeOf to
// tell whether two paths lie on the same mounted volume.
constexpr const wchar_t* kCacheFolder = L"VexaCloudUI";
constexpr int kPanelDraw = 11;
}  // namespace

CDlgDiskList::CDlgDiskList(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

CUIDiskList* CDlgDiskList::List() { return dynamic_cast<CUIDiskList*>(GetControl(kList)); }

// Returns the longest mount point that contains the path, or an empty string if none does. With
// mounts "/" and "/media/usb", the path "/media/usb/x" lies under both and the longer one wins.
std::wstring CDlgDiskList::VolumeOf(const std::wstring& path) const {
  std::wstring best;
  for (const win::VolumeEntry& v : m_volumes) {
    const std::wstring& mount = v.mountPoint;
    const bool prefix = path.compare(0, mount.size(), mount) == 0;
    // A matching prefix is not enough: "/media/usb2" starts with "/media/usb", but its next
    // character is '2' and not '/', so it is not under that mount. A mount that itself ends in
    // '/', such as the root, needs no further separator.
    const bool under =
        path == mount || (prefix && (mount.back() == L'/' || (path.size() > mount.size() && path[mount.size()] == L'/')));
    if (under && mount.size() > best.size()) best = mount;
  }
  return best;
}

// Trailing separators go first, though a lone "/" is kept so that the root stays a valid path. If
// the drive shares a volume with m_sAppData, that folder is returned unchanged; otherwise the
// cache folder is appended, so "/media/usb/" gives "/media/usb/VexaCloudUI".
std::wstring CDlgDiskList::PreviewFor(const std::wstring& drive) const {
  std::wstring root = drive;
  while (root.size() > 1 && (root.back() == L'/' || root.back() == L'\\')) root.pop_back();
  // The same drive is the same volume here.
  if (!m_sAppData.empty() && !VolumeOf(root).empty() && VolumeOf(m_sAppData) == VolumeOf(root)) return m_sAppData;
  // The root already ends in its separator, so adding another would give "//VexaCloudUI".
  return root == L"/" ? root + kCacheFolder : root + L"/" + kCacheFolder;
}

BOOL CDlgDiskList::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // Must be read before m_volumes is filled below, because afterwards a preset list and a listed
  // one look the same. It decides between LoadVolumes and LoadDrives.
  const bool given = !m_volumes.empty();
  if (!given) m_volumes = win::ListMountedVolumes();
  if (m_sAppData.empty()) m_sAppData = static_cast<LPCWSTR>(GetAppDataDir(false));
  StandardStart(576, 446, false);
  SetDefaultButtons(kOk, kCancel);
  // The list is looked up after StandardStart because it needs the control to exist.
  if (CUIDiskList* list = List()) {
    if (given) {
      std::vector<CUIDiskList::Volume> tiles;
      for (const win::VolumeEntry& v : m_volumes) tiles.push_back(CUIDiskList::Volume{v.mountPoint, v.label, v.removable, 0, 0});
      list->LoadVolumes(tiles, m_sSelected);
    } else {
      list->LoadDrives(m_sSelected);
    }
  }
  return TRUE;
}

void CDlgDiskList::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int w = c.right - c.left, h = c.bottom - c.top;
  AddButton(kOk, c.right - 176, c.bottom - 38, c.right - 101, c.bottom - 15, L"确定");
  AddButton(kCancel, c.right - 95, c.bottom - 38, c.right - 20, c.bottom - 15, L"取消");
  AddLabel(kPrompt, c.left + 20, c.top + 45, c.left + 20 + w - 40, c.top + 65);
  // The arithmetic reduces to c.right - 20 and c.bottom - 88, which leaves the lower 88 pixels for
  // the path line and the buttons.
  const RECT frame{c.left + 20, c.top + 70, c.left + 20 + w - 40, c.top + 70 + h - 158};
  AddGroup(kFrame, frame.left, frame.top, frame.right, frame.bottom);
  AddDiskList(kList, frame.left + 3, frame.top + 3, frame.right - 3, frame.bottom - 3);
  AddLabel(kWhere, c.left + 20, c.top + 357, c.left + 60, c.top + 377, L"位置");
  if (auto* edit = dynamic_cast<CUIEdit*>(AddEdit(kPreview, c.left + 54, c.top + 355, c.left + 542, c.top + 377))) {
    edit->SetEditMargin(4, 4);
    // The preview starts with m_sDataRoot and keeps it until TakeSelection writes a path for a
    // chosen drive.
    edit->SetText(m_sDataRoot.c_str());
    edit->SetEnabled(false);  // a read-only preview
  }
}

void CDlgDiskList::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  DressButton(kOk, true);
  DressButton(kCancel, false);
  TUIImageInfo image;
  if (auto* group = dynamic_cast<CUIGroup*>(GetControl(kFrame)); group != nullptr && LoadImage(L"bg_common_tab.png", image)) {
    image.rcStyleBox = RECT{6, 6, 6, 6};
    group->SetImage(image, kPanelDraw);
  }
  if (CUIDiskList* list = List()) {
    TUIFontInfo font;
    if (Skin() != nullptr && Skin()->GetFont(L"default", font)) list->SetItemTextStyles(font, font, font, font);
    if (LoadImage(L"list_scroll_v.png", image, 4)) list->SetVScrollImage(image);
    if (LoadImage(L"list_status_bg.png", image, 8)) list->SetItemStatusImage(image);
    if (LoadImage(L"prg_detail_info.png", image, 2)) {
      image.rcStyleBox = RECT{5, 0, 5, 0};
      list->SetProgressBarImage(image);
    }
  }
  if (auto* edit = dynamic_cast<CUIEdit*>(GetControl(kPreview)); edit != nullptr && LoadImage(L"edit_common.png", image, 4))
    edit->SetBkImage(image.pImage, 4, 3, 3, 3, 3);
}

void CDlgDiskList::InitControlTexts() {
  SetControlText(kFrameTitle, L"选择磁盘");
  SetControlText(kPrompt, m_sPrompt.c_str());
}

// With no drive selected, m_sSelected and the preview keep their earlier values.
void CDlgDiskList::TakeSelection() {
  CUIDiskList* list = List();
  if (list == nullptr) return;
  const std::wstring drive = list->GetSelectedDrive();
  if (drive.empty()) return;
  m_sSelected = drive;
  SetControlText(kPreview, PreviewFor(drive).c_str());
}

void CDlgDiskList::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyClick) {
    if (id == kOk) {
      // The choice is stored before the dialog ends, so that m_sSelected is current when the modal
      // call returns.
      TakeSelection();
      EndDialog(IDOK);
    } else if (id == kList) {
      TakeSelection();
    } else if (id == kCancel || id == kFrameClose) {
      EndDialog(IDCANCEL);
    }
  } else if (msg.Type == NotifyItemActivate) {
    // A double click on a tile: the tile's list is one of its ancestors.
    for (CUIControl* c = msg.pSender->GetParent(); c != nullptr; c = c->GetParent()) {
      // Climbs from the sender's parent until it meets the list. An activation outside the list
      // runs out of parents and is ignored.
      if (static_cast<int>(c->GetID()) != kList) continue;
      TakeSelection();
      EndDialog(IDOK);
      return;
    }
  }
}
