/*
 * Runs two modal skinned dialogs: one lets the user pick photos already in the cloud, the other
 * asks for the name of a new album. The picker hosts a whole all-pictures view and plays the part
 * of its host window: the list's messages arrive in its HandleMessage and are passed on to the
 * view, and menu commands reach the view through Notify. Both dialogs copy their result into a
 * member in OnOK, before the window and its controls go, so the two free functions can read it
 * after DoModal returns. The picker's view must be released while the window is being destroyed,
 * and exactly once.
 */
#include "albums/add_photo_dialogs.h"

#include <algorithm>

#include "albums/album_menus.h"
#include "albums/album_message_box.h"
#include "albums/photo_lists.h"
#include "albums/photo_views.h"
#include "lists/list_messages.h"
#include "ui/edit_ctrl.h"
#include "ui/image_ctrl.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"
#include "com/oleauto.h"

namespace skydesk {

namespace {

constexpr int kPickerIconSize = 80;
constexpr int kMoreLinesPerClick = 4;
constexpr const wchar_t* kPickerOverlayImage = L"instagram\\photo_overlay_small.png";
constexpr const wchar_t* kPickerMoreFont = L"group_list_empty_btn_small_n";

CString Format(const wchar_t* pattern, int n) {
  CString text;
  text.Format(pattern, n);
  return text;
}

bool Named(const TNotifyUI& msg, const wchar_t* name) {
  return msg.pSender != nullptr && msg.pSender->GetName() == CStdString(name);
}

// The static lives inside the function, so it is constructed on first use, whatever the order of
// static initialisation. The reference lets the setter assign to it.
std::function<void(CUIXmlShadowDialog&)>& DialogHook() {
  static std::function<void(CUIXmlShadowDialog&)> hook;
  return hook;
}

// Both dialogs call this as the last step of their OnInitDialog, so the hook finds the controls
// already filled. An empty hook is skipped.
void RunDialogHook(CUIXmlShadowDialog& dialog) {
  if (DialogHook()) DialogHook()(dialog);
}

}  // namespace

void SetAddPhotoDialogHook(std::function<void(CUIXmlShadowDialog&)> hook) { DialogHook() = std::move(hook); }

// ---- photos from the cloud ----

CDlgAddNetPhotoToInstagram::CDlgAddNetPhotoToInstagram(HWND parent) : m_parent(parent) {
  SetSkinFile(kAddNetPhotoSkin);
}

// DestroyWindow sends WM_DESTROY, which still reaches this class's HandleMessage because the
// destructor body is running. The second DestroyView covers a window that is already gone;
// m_viewDestroyed makes it do nothing after the first.
CDlgAddNetPhotoToInstagram::~CDlgAddNetPhotoToInstagram() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  DestroyView();
}

void CDlgAddNetPhotoToInstagram::DestroyView() {
  // The view's list waits for its drawing thread pumping messages; a close queued for this
  // window (EndDialog's) must not destroy it a second time from in there.
  if (!m_view || m_viewDestroyed) return;
  // Set before Destroy, not after, because messages pumped inside Destroy may lead back here.
  m_viewDestroyed = true;
  m_view->Destroy();
}

CUIControl* CDlgAddNetPhotoToInstagram::GetViewGroup() { return FindControl(L"GrpInstagrams"); }

CUIControl* CDlgAddNetPhotoToInstagram::GetGroup(int) { return nullptr; }

CUIMenuButton* CDlgAddNetPhotoToInstagram::GetMenuButton(bool) {
  return dynamic_cast<CUIMenuButton*>(FindControl(L"MenuToolbar"));
}

// The photo count shows only in mode 0. OnInitDialog calls this too, so that the label and the
// button start out matching the list's initial mode.
void CDlgAddNetPhotoToInstagram::OnGroupModeChanged(int mode) {
  SetVisible(L"LblFileCount", mode == 0);
  if (FindControl(L"BtnViews") != nullptr) SetText(L"BtnViews", CAlbumMenuBuilder::GetGroupModeName(mode));
}

// When the base fails, m_view stays null, which is one reason the other methods test it. The list
// is set up after Create because Create is what makes it.
bool CDlgAddNetPhotoToInstagram::OnInitDialog() {
  if (!CUIXmlShadowDialog::OnInitDialog()) return false;
  m_view = std::make_shared<CViewAllPictureList>();
  RECT area{0, 0, 0, 0};
  if (CUIControl* group = GetViewGroup()) area = group->GetPos();
  m_view->Create(area, m_hWnd, this);
  if (CAllPictureListCtrl* list = m_view->List()) {
    list->SetIconSize(kPickerIconSize, kPickerIconSize);
    // A picker takes no drops and renames nothing.
    list->SetSecondaryFlag(0);
    list->SetRenameDisabled(TRUE);
    list->SetMultiSelectAllowed(TRUE);
    // A plain click adds a photo to the choice or takes it out (not kept for the collection).
    m_view->SetMultiSelectMode(true, false);
    list->DisableGrip();
    if (CSkinManager* skin = GetSkinManager()) {
      TUIImageInfo overlay;
      // Comes after Create has applied the view's own skin, so this small overlay is the one that
      // stays on the list.
      if (LoadRowFrameImage(kPickerOverlayImage, overlay, kCheckBoxFrameEdges)) list->SetStateOverlayImage(overlay);
      TUIFontInfo more;
      if (skin->GetFont(kPickerMoreFont, more)) list->SetMoreStyle(more);
    }
    OnGroupModeChanged(list->GetGroupGranularity());
  }
  m_lblFiles = FindLabel(L"LblFiles");
  m_btnOk = FindControl(L"BtnOk");
  // The starting state matches an empty selection; OnSelectionChanged updates the same two
  // controls later. Either may be null when the skin lacks it.
  if (m_lblFiles != nullptr) m_lblFiles->SetText(Format(L"已选中 %d 张照片", 0));
  if (m_btnOk != nullptr) m_btnOk->SetEnabled(false);
  CenterWindow();
  RunDialogHook(*this);
  return true;
}

void CDlgAddNetPhotoToInstagram::OnOK() {
  if (!m_view || m_view->List() == nullptr) return;
  std::vector<CString> keys;
  m_view->GetSelectedKeys(keys);
  // Enter ends the dialog like "BtnOk", which stays disabled while nothing is selected.
  if (keys.empty()) return;
  // The keys are copied before the base ends the dialog, since destroying the view drops its rows.
  m_keys.insert(m_keys.end(), keys.begin(), keys.end());
  CUIXmlShadowDialog::OnOK();
}

// The closing buttons return without calling the base; everything else still goes on to it after
// the view has had its share. A choice in the menu opened by "BtnViews" comes back as
// NotifyMenuCommand with the command id in wParam.
void CDlgAddNetPhotoToInstagram::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick || msg.Type == NotifyLink) {
    if (Named(msg, L"BtnClose") || Named(msg, L"BtnCancel")) {
      OnCancel();
      return;
    }
    if (Named(msg, L"BtnOk")) {
      OnOK();
      return;
    }
    if (Named(msg, L"BtnViews") && m_view) {
      // The menu opens at the button's lower left corner: a button at left 10, top 5, bottom 25
      // gives the point (10, 25).
      const RECT pos = msg.pSender->GetPos();
      m_view->ShowViewsMenu(msg.pSender, pos.left, pos.bottom);
    } else if ((Named(msg, L"BtnSelAll") || Named(msg, L"BtnUnSelAll")) && m_view && m_view->List() != nullptr) {
      m_view->List()->SelectAllItems(Named(msg, L"BtnSelAll") ? TRUE : FALSE);
      OnSelectionChanged();
    }
  } else if (msg.Type == NotifyMenuCommand && m_view) {
    m_view->OnCommand(static_cast<int>(msg.wParam), 0);
  } else if (msg.Type == NotifyGroupResize && m_view) {
    m_view->Relayout();
  }
  CUIXmlShadowDialog::Notify(msg);
}

// Without a view the key list stays empty, so the label shows 0 and the OK button is disabled.
void CDlgAddNetPhotoToInstagram::OnSelectionChanged() {
  std::vector<CString> keys;
  if (m_view) m_view->GetSelectedKeys(keys);
  if (m_lblFiles != nullptr) m_lblFiles->SetText(Format(L"已选中 %d 张照片", static_cast<int>(keys.size())));
  if (m_btnOk != nullptr) m_btnOk->SetEnabled(!keys.empty());
}

void CDlgAddNetPhotoToInstagram::ShowRowCount() {
  if (!m_view || m_view->List() == nullptr || FindControl(L"LblFileCount") == nullptr) return;
  SetText(L"LblFileCount", Format(L"%d 张", m_view->List()->GetItemCount(1, 1)));
}

LRESULT CDlgAddNetPhotoToInstagram::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SHOWWINDOW:
      if (m_view) m_view->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
      break;
    case WM_CLOSE:
      // Drops a close that was queued before destruction began and is delivered while the view
      // waits.
      if (m_destroying) return 0;
      break;
    case WM_DESTROY:
      // Must precede DestroyView, whose message pumping relies on the WM_CLOSE case seeing this
      // flag. The list is a child window and still exists here, as a parent receives WM_DESTROY
      // before its children.
      m_destroying = true;
      DestroyView();
      break;
    case kViewHostSizeMessage:
      // The size is packed in lParam, width in the low word and height in the high one: 0x01900280
      // means 640 by 400.
      if (m_view)
        m_view->OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                       HIWORD(static_cast<DWORD_PTR>(lParam)));
      return 0;
    case WM_LIST_INVIEWCHANGED:
      // This answer starts the view's delayed thumbnail pass; without it, rows scrolled into view
      // would get no pictures.
      if (m_view) m_view->RefreshThumbs(wParam, lParam);
      ShowRowCount();
      return 0;
    case WM_LIST_SELCHANGED:
      OnSelectionChanged();
      return 0;
    case kListCommandMessage:
      // Of the list's key commands only F5's refresh means something in a picker; the keys of
      // the others are stopped before the list (TakeModalKey).
      if (m_view && static_cast<int>(wParam) == CPhotoListCtrlEx::CommandIdOfName(L"refresh"))
        m_view->OnCommand(static_cast<int>(wParam), 0);
      return 0;
    case WM_LIST_LINKCLICK: {
      // lParam only identifies the group key, which is looked up here and may be missing; then the
      // click does nothing.
      const auto link = TakeListGroupKey(static_cast<std::uintptr_t>(lParam));
      if (m_view && m_view->List() != nullptr && link)
        m_view->List()->ShowMoreLines(static_cast<int>(wParam), link->key, kMoreLinesPerClick);
      return 0;
    }
    default:
      break;
  }
  return CUIXmlShadowDialog::HandleMessage(msg, wParam, lParam);
}

// True means the key is used up, false leaves it to the usual handling. Only key presses aimed at
// the list or at the dialog window itself are considered, and none once the view has been
// destroyed.
bool CDlgAddNetPhotoToInstagram::TakeModalKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || m_hWnd == nullptr || !m_view || m_viewDestroyed) return false;
  const HWND list = m_view->GetListHwnd();
  const bool inList = list != nullptr && msg.hwnd == list;
  if (!inList && msg.hwnd != m_hWnd) return false;  // an editor or menu of its own
  switch (msg.wParam) {
    case VK_ESCAPE:
      // The skin has no "cancel" for its manager to press.
      OnCancel();
      return true;
    case VK_TAB:
      // GetKeyState is negative while a key is held, so a value of zero or more for Shift means
      // moving forward.
      MoveTabFocus(inList, GetKeyState(VK_SHIFT) >= 0);
      return true;
    case VK_RETURN:
      if (!inList) return false;
      OnOK();
      return true;
    case VK_DELETE:
    case VK_F2:
      // Nothing is deleted from a picker nor renamed in it.
      return inList;
    case 'C':
    case 'V':
    case 'X':
      // Nor copied, cut or pasted: the list would post its clipboard commands for Ctrl with
      // these. Ctrl+A stays the list's: it chooses every photo.
      return inList && GetKeyState(VK_CONTROL) < 0;
    default:
      return false;
  }
}

// The list is a window of its own while the other stops are controls drawn by the dialog, so this
// joins both into one ring. The caller has already checked that m_view exists.
void CDlgAddNetPhotoToInstagram::MoveTabFocus(bool fromList, bool forward) {
  CUIControl* root = m_pm.GetRoot();
  if (root == nullptr) return;
  const HWND list = m_view->GetListHwnd();
  // Null while the list is hidden, which leaves the view's area out of the ring.
  CUIControl* area = list != nullptr && IsWindowVisible(list) ? GetViewGroup() : nullptr;
  // The skin's tab stops one can see and use, in the skin's order, the view's area standing
  // for the list.
  struct Order {
    CUIControl* area;
    std::vector<CUIControl*> stops;
  } order{area, {}};
  // The callback returns null for every control, so the search never ends early and visits them
  // all. It captures nothing and therefore gets its state through the data pointer.
  root->FindControl(
      [](CUIControl* control, LPVOID data) -> CUIControl* {
        auto* o = static_cast<Order*>(data);
        const RECT pos = control->GetPos();
        const bool stop = (o->area != nullptr && control == o->area) ||
                          ((control->GetControlFlags() & UIFLAG_TABSTOP) != 0 && pos.right > pos.left && pos.bottom > pos.top);
        if (stop && std::find(o->stops.begin(), o->stops.end(), control) == o->stops.end()) o->stops.push_back(control);
        return nullptr;
      },
      &order, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
  // The walk meets the children of a container last one first, as a hit test wants them.
  std::vector<CUIControl*>& stops = order.stops;
  std::reverse(stops.begin(), stops.end());
  if (stops.empty()) return;
  const auto at = std::find(stops.begin(), stops.end(), fromList ? area : m_pm.GetFocus());
  const int n = static_cast<int>(stops.size());
  int next = 0;
  // Adding n - 1 steps back without going negative. With four stops, back from 0 gives (0 + 3) % 4
  // = 3, and forward from 3 gives 0. If the focus is on none of the stops, the walk starts at the
  // first, or at the last when going backwards.
  if (at != stops.end()) next = (static_cast<int>(at - stops.begin()) + (forward ? 1 : n - 1)) % n;
  else if (!forward) next = n - 1;
  if (stops[static_cast<size_t>(next)] == area) {
    // The manager's focus is cleared first, so no drawn control keeps it while the list receives
    // the keys.
    m_pm.SetFocus(nullptr);
    ::SetFocus(list);
    return;
  }
  m_pm.SetFocus(stops[static_cast<size_t>(next)]);
}

// `ids` is left untouched on cancel. An OK without any key also answers false.
bool PickStoredPhotosWithDialog(HWND parent, std::vector<CString>& ids) {
  CDlgAddNetPhotoToInstagram dialog(parent);
  if (dialog.DoModal() != IDOK) return false;
  ids = dialog.GetSelectedKeys();
  return !ids.empty();
}

// ---- the name of a new album ----

CDlgAddPhotoToInstagram::CDlgAddPhotoToInstagram(HWND parent) : m_parent(parent) { SetSkinFile(kNewAlbumNameSkin); }

CDlgAddPhotoToInstagram::~CDlgAddPhotoToInstagram() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  FreeImages();
}

void CDlgAddPhotoToInstagram::FreeImages() {
  // The photo set only points at the pictures: empty it before they go.
  if (auto* set = dynamic_cast<CUIPhotoSet*>(FindControl(L"Images"))) set->Clear();
  m_images.clear();
}

bool CDlgAddPhotoToInstagram::OnInitDialog() {
  if (!CUIXmlShadowDialog::OnInitDialog()) return false;
  auto* set = dynamic_cast<CUIPhotoSet*>(FindControl(L"Images"));
  if (set != nullptr && !m_paths.empty()) {
    for (const CString& path : m_paths) {
      // Counts loaded pictures, not paths, so a file that fails to load gives its place to the
      // next one.
      if (static_cast<int>(m_images.size()) == kMaxPreviews) break;
      if (Gdiplus::Bitmap* b = CMessageBoxSkinWnd::LoadImageFile(path)) m_images.emplace_back(b);
    }
    if (!m_images.empty()) {
      set->SetMaxCount(std::min(static_cast<int>(m_paths.size()), kMaxPreviews));
      set->Clear();
      for (const auto& b : m_images) {
        TUIImageInfo image;
        // Only a pointer: m_images owns the bitmap and must outlive its entry in the photo set.
        image.pImage = b.get();
        image.rcSource = RECT{0, 0, static_cast<LONG>(b->GetWidth()), static_cast<LONG>(b->GetHeight())};
        set->AddPhoto(image);
      }
    }
  }
  SetTimer(m_hWnd, kNewAlbumInfoTimer, kNewAlbumInfoDelayMs, nullptr);
  RunDialogHook(*this);
  return true;
}

void CDlgAddPhotoToInstagram::OnOK() {
  // Enter ends the dialog like "ok", which stays disabled while the name is empty.
  if (FindControl(L"ok") != nullptr && !IsControlEnabled(L"ok")) return;
  m_name = GetControlText(L"EditAblumName");
  CUIXmlShadowDialog::OnOK();
}

void CDlgAddPhotoToInstagram::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick) {
    if (Named(msg, L"ok")) {
      OnOK();
      return;
    }
    if (Named(msg, L"cancel") || Named(msg, L"BtnClose")) {
      OnCancel();
      return;
    }
  } else if (msg.Type == NotifyTextChanged && Named(msg, L"EditAblumName")) {
    // The text is not trimmed, so a name of spaces alone enables "ok".
    SetEnabled(L"ok", !GetControlText(L"EditAblumName").IsEmpty());
  }
  CUIXmlShadowDialog::Notify(msg);
}

LRESULT CDlgAddPhotoToInstagram::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kNewAlbumInfoTimer) {
    // WM_TIMER repeats until the timer is killed; killing it first makes this a single run.
    KillTimer(m_hWnd, kNewAlbumInfoTimer);
    if (FindControl(L"LabelTextInfo") != nullptr) SetText(L"LabelTextInfo", Format(L"共添加 %d 张照片", m_count));
    if (CUIControl* edit = FindControl(L"EditAblumName")) edit->SetFocus();
    return 0;
  }
  if (msg == WM_DESTROY) {
    // The dialog may close before the timer has fired. The pictures are released before the base
    // handles the message, while the photo set can still be found and emptied.
    KillTimer(m_hWnd, kNewAlbumInfoTimer);
    FreeImages();
  }
  return CUIXmlShadowDialog::HandleMessage(msg, wParam, lParam);
}

bool AskNewAlbumNameWithDialog(HWND parent, const std::vector<CString>& previews, int count, CString& name) {
  CDlgAddPhotoToInstagram dialog(parent);
  // Both values must be set before DoModal, because initialisation and the timer use them. `count`
  // is the number of photos being added and may exceed the number of previews. `name` changes only
  // on OK.
  dialog.SetImages(previews);
  dialog.SetCount(count);
  if (dialog.DoModal() != IDOK) return false;
  name = dialog.GetAlbumName();
  return true;
}

}  // namespace skydesk
