/*
 * Hosts a tree of lightweight controls in one window and gives it the behaviour of a dialog.
 * WM_CREATE builds the root and the paint manager, so controls can be added only between that
 * message and WM_DESTROY; after it the lookups return null and the calls by id do nothing. Window
 * messages go to the paint manager first, and keys pass through PreTranslateMessage, which shares
 * them out between the focused control, the Enter and Escape buttons and an edit's own window. The
 * dialog also keeps its shadow window aligned and switches between layered drawing and a cut
 * window region when the display changes.
 */
#include "ui/skin_dialog.h"

#include <string>

#include "ui/button.h"
#include "ui/control_registry.h"
#include "ui/edit_ctrl.h"
#include "ui/edit_interface.h"
#include "ui/label.h"
#include "ui/layout.h"
#include "ui/list_control.h"
#include "ui/message_box.h"
#include "ui/progress_bar.h"
#include "ui/shadow.h"
#include "ui/ui_resource.h"
#include "ui/ui_theme.h"
#include "win/frame.h"

namespace {

constexpr LPARAM kRefocusEdit = 1;  // WM_SKINDLG_FOCUS: give the focus back to an edit that had it

// Kinds count from 1: 1 gives CUIButton, 4 CUIComboBox and 26 CUIContainer, while 0 and 27 give
// null. The position in the table is the number callers pass, so a new class belongs at the end;
// inserted earlier, it would shift every kind after it.
const char* KindClass(int kind) {
  static const char* const kClasses[] = {
      "CUIButton",      "CUILabel",         "CUIEdit",         "CUIComboBox",   "CUIProgressBar",  "CUIMenuButton",
      "CUILabelLine",   "CUISliderctrl",    "CUIList",         "CUIFileList",   "CUIVScrollBar",   "CUIPageSheet",
      "CUIGroup",       "CUIFilePathCtrl",  "CUIDiskList",     "CUITree",       "CUICalendar",     "CUISearchCtrl",
      "CUIAnimation",   "CUIAnimationBar",  "CUIImage",        "CUIButtonExt",  "CUIVerticalLayout",
      "CUIHorizontalLayout", "CUITileLayout", "CUIContainer"};
  constexpr int count = static_cast<int>(sizeof(kClasses) / sizeof(kClasses[0]));
  return kind >= 1 && kind <= count ? kClasses[kind - 1] : nullptr;
}

void NameById(CUIControl* control, int id, const RECT& rc) {
  control->SetID(static_cast<UINT>(id));
  control->SetPos(rc);
  // The name is the id in decimal, so a control with id 1001 is also called "1001".
  control->SetName(std::to_wstring(id).c_str());
}

}  // namespace

CSkinDialog::CSkinDialog(UINT templateId, HWND parent) : m_nTemplateId(templateId), m_hParent(parent) {}

// Repeats the shadow part of OnDestroy for a dialog that never got WM_DESTROY. Whichever runs
// first sets the pointer to null, so the shadow is deleted once.
CSkinDialog::~CSkinDialog() {
  if (m_pShadow != nullptr) {
    if (IsWindow(m_pShadow->GetHWND())) DestroyWindow(m_pShadow->GetHWND());
    delete m_pShadow;
    m_pShadow = nullptr;
  }
}

LPCWSTR CSkinDialog::GetWindowClassName() const { return L"SkinDialog"; }
UINT CSkinDialog::GetClassStyle() const { return CS_DBLCLKS; }

BOOL CSkinDialog::OnInitDialog() {
  SetResourceInstance(GetResourceInstance());
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_pRoot = new CUIDialogLayout();
  m_pm.Init(m_hWnd);
  m_pm.AttachRoot(m_pRoot);
  m_pm.AddNotifier(this);
  return TRUE;
}

LRESULT CSkinDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Handled ahead of the manager, because OnInitDialog is what binds the manager to this window.
  if (msg == WM_CREATE) {
    OnInitDialog();
    return 0;
  }
  LRESULT result = 0;
  if (m_pm.GetPaintWindow() != nullptr && m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  switch (msg) {
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_SKINDLG_FOCUS:
      if (wParam != 0 && lParam == kRefocusEdit) {
        // Only while that edit still has the dialog's focus, without its editor, in the active dialog.
        auto* edit = dynamic_cast<CUIEdit*>(GetControl(static_cast<int>(wParam)));
        if (edit != nullptr && m_pm.GetFocus() == edit && edit->GetEditWindow() == nullptr && ::GetActiveWindow() == m_hWnd)
          edit->SetFocus();
      } else if (wParam != 0) {
        if (CUIControl* c = GetControl(static_cast<int>(wParam))) c->SetFocus();
        // An explicit request replaces whatever focus was still pending, even if no control has
        // this id.
        m_pm.SetPendingFocus(nullptr);
      }
      return 0;
    // The refocus is posted rather than done here, so it runs after the activation has finished;
    // the WM_SKINDLG_FOCUS branch then checks again whether it still applies.
    case WM_ACTIVATE: {
      const LRESULT r = CWindowWnd::HandleMessage(msg, wParam, lParam);  // the focus goes to the window
      // As a dialog does, the activation hands the focus back to the control that had it. An edit's
      // editor is a pop-up window over a layered dialog: the desktop may report the dialog's own
      // activation after the editor took the focus, which closes the editor; it opens again.
      if (LOWORD(wParam) != WA_INACTIVE)
        if (auto* edit = dynamic_cast<CUIEdit*>(m_pm.GetFocus()))
          PostMessageW(m_hWnd, WM_SKINDLG_FOCUS, static_cast<WPARAM>(edit->GetID()), kRefocusEdit);
      return r;
    }
    case WM_SHOWWINDOW: {
      const LRESULT r = CWindowWnd::HandleMessage(msg, wParam, lParam);
      OnShowWindow(wParam != 0);
      return r;
    }
    case WM_NCHITTEST: {
      bool handled = false;
      const LRESULT r = OnNcHitTest(lParam, handled);
      if (handled) return r;
      break;
    }
    case WM_DISPLAYCHANGE:
      OnDisplayChange();
      break;
    case WM_WINDOWPOSCHANGED: {
      const LRESULT r = CWindowWnd::HandleMessage(msg, wParam, lParam);
      // Raised or re-stacked (a remade window is put back on top): the shadow follows.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (pos != nullptr && (pos->flags & SWP_NOZORDER) == 0) OnZOrderChanged();
      return r;
    }
    default:
      break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// Climbs from a child to its parent and from a pop-up to its owner. An edit inside a pop-up list
// owned by the dialog is found in two steps: edit to list, list to dialog. A chain that ends in
// null belongs to some other window.
bool CSkinDialog::HoldsWindow(HWND hwnd) const {
  for (HWND h = hwnd; h != nullptr; h = (GetWindowLongW(h, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(h) : GetWindow(h, GW_OWNER))
    if (h == m_hWnd) return true;
  return false;
}

IUIEdit* CSkinDialog::FocusedEditTyping(HWND hwnd) {
  if (hwnd == nullptr || hwnd == m_hWnd || m_pm.GetFocus() == nullptr) return nullptr;
  // The property is an untyped pointer, so it is compared with the IUIEdit of the focused control
  // before anyone uses it. A window without the property, or one whose edit has lost the focus,
  // gives null.
  auto* edit = static_cast<IUIEdit*>(GetPropW(hwnd, UI_EDIT_PROP));
  return edit != nullptr && edit == m_pm.GetFocus()->GetInterface(L"UIEdit") ? edit : nullptr;
}

bool CSkinDialog::EnterButtonReady() {
  auto* button = m_nEnterId > 0 ? dynamic_cast<CUIButton*>(GetControl(m_nEnterId)) : nullptr;
  return button != nullptr && button->IsVisible() && button->IsEnabled();
}

bool CSkinDialog::TranslateModalMessage(MSG& msg) {
  // Messages for windows outside this dialog keep the base handling, so their keys never trigger
  // this dialog's buttons.
  if (m_hWnd == nullptr || !HoldsWindow(msg.hwnd)) return CWindowWnd::TranslateModalMessage(msg);
  if (WalkLoopKeys(&msg)) return true;
  return PreTranslateMessage(&msg);
}

void CSkinDialog::OnDefaultKey(bool enter) {
  // Ids of 0 or below mean that no button is bound to the key, and an id that belongs to something
  // other than a CUIButton is ignored too.
  const int id = enter ? m_nEnterId : m_nEscId;
  if (id > 0)
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id))) button->Activate();
}

// True means the message is used up and must not be dispatched; false lets it go on to its window.
bool CSkinDialog::PreTranslateMessage(const MSG* msg) {
  if (msg == nullptr) return false;
  if (IUIEdit* edit = msg->message == WM_KEYDOWN ? FocusedEditTyping(msg->hwnd) : nullptr) {
    // The edit box's editor is a window of its own (over a layered dialog a pop-up, which has
    // the activation itself). Enter there is the dialog's OK, as on the dialog; a dialog without
    // a usable Enter button hears of it when the editor closes with it.
    const WPARAM key = msg->wParam;
    if (key == VK_RETURN) {
      const bool editTakesEnter = (edit->GetEditStyle() & (ES_MULTILINE | ES_WANTRETURN)) != 0 ||
                                  edit->GetKeyForwardWindow() != nullptr ||
                                  (m_pm.GetFocus()->GetControlFlags() & UIFLAG_WANTRETURN) != 0;
      // Returning false leaves Enter to the editor: it wants the key for itself, forwards it
      // elsewhere, or there is no visible and enabled button to press.
      if (editTakesEnter || !EnterButtonReady()) return false;
      OnDefaultKey(true);
      return true;
    }
    if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) return false;  // the caret's
  }
  const bool navigationKey = msg->message == WM_KEYDOWN &&
                             (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_LEFT ||
                              msg->wParam == VK_RIGHT || msg->wParam == VK_UP || msg->wParam == VK_DOWN);
  // The two halves ask different things. For a key press the dialog must be the active window, so
  // the focus may be in a child; for a typed character the dialog itself must have the keyboard
  // focus. Other keys, such as Tab, go to TranslateUIMessage.
  if ((navigationKey && GetActiveWindow() == m_hWnd) || (msg->message == WM_CHAR && ::GetFocus() == m_hWnd)) {
    // Enter on a focused button presses that button (it does so itself), never the Enter button:
    // Cancel with the focus must not confirm. Only while this window has the keys: Enter typed in
    // a window of its own inside the dialog (a list) is not the button's. Taken before the key:
    // the press may end the dialog.
    const bool enterOnButton = msg->wParam == VK_RETURN && PressesOnKeys(m_pm.GetFocus());
    const bool keyPressesFocus = enterOnButton && ::GetFocus() == m_hWnd;
    LRESULT ignored = 0;
    // Three cases meet here. With a button focused and the keyboard in the dialog, the manager
    // delivers Enter and the work ends. With a button focused but the keyboard in a child window,
    // the manager is skipped and Enter goes to the bound button. Otherwise the focused control
    // gets the key first, and Enter or Escape then presses the bound button as well.
    if (keyPressesFocus || !enterOnButton) m_pm.MessageHandler(msg->message, msg->wParam, msg->lParam, ignored);
    if (keyPressesFocus) return true;
    if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) {
      // A typed character presses only the bound button (no dialog's fallback for a key).
      if (msg->message == WM_KEYDOWN) OnDefaultKey(msg->wParam == VK_RETURN);
      else CSkinDialog::OnDefaultKey(msg->wParam == VK_RETURN);
    }
    // The focus control has had the key: dispatching it again would deliver it twice.
    return true;
  }
  return TranslateUIMessage(msg);
}

bool CSkinDialog::SetControlStretch(CUIControl* control, UINT mode) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pRoot == nullptr || control == nullptr) return false;
  m_pRoot->SetStretch(control, mode);
  return true;
}

void CSkinDialog::RemoveControlStretch(CUIControl* control) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pRoot != nullptr) m_pRoot->RemoveStretch(control);
}

bool CSkinDialog::UseLayered() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return false;
  // A child window is always drawn the ordinary way here, whatever the display offers.
  if ((GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD) != 0) return false;
  return IsDisplay32BitCached();
}

bool CSkinDialog::IsShown() {
  // Tests the dialog's own style bit, so it stays true while a parent is hidden; IsWindowVisible
  // would also ask the parents.
  return m_hWnd != nullptr && IsWindow(m_hWnd) && (GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

int CSkinDialog::MessageBox(LPCWSTR text, LPCWSTR caption, UINT style) {
  // Declared outside the block because caption may point into it until the box closes. A null
  // caption takes the window title, cut to 255 characters.
  std::wstring title;
  if (caption == nullptr) {
    wchar_t buf[256] = {};
    if (m_hWnd != nullptr) GetWindowTextW(m_hWnd, buf, 256);
    title = buf;
    caption = title.c_str();
  }
  return UIMessageBoxWnd(m_hWnd, text, caption, style);
}

// ---- controls by id -------------------------------------------------------------------

// The group a control added by id goes into: one whose rectangle holds the control's, a
// visible one first. Of several such groups the one made last is taken: groups lie in the root
// in the order they were made, so a later one lies over an earlier one, and a control put into
// the earlier group would be under it (its clicks taken by the group on top).
CUIContainer* CSkinDialog::TargetContainer(const RECT& rc) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (bool visibleOnly : {true, false}) {
    for (auto it = m_containers.rbegin(); it != m_containers.rend(); ++it) {
      CUIContainer* c = *it;
      if (visibleOnly && !c->IsVisible()) continue;
      RECT both{0, 0, 0, 0};
      const RECT pos = c->GetPos();
      // The intersection equals the control's rectangle only if the group holds all of it. For a
      // group at 10,10 to 200,100, a control at 20,20 to 80,40 matches; one at 150,20 to 250,40 is
      // cut to 200 on the right and does not. An empty rectangle intersects nothing and so ends up
      // in the root.
      if (::IntersectRect(&both, &pos, &rc) && ::EqualRect(&both, &rc)) return c;
    }
  }
  return m_pRoot;
}

CUIControl* CSkinDialog::AddControl(const char* className, int id, const RECT& rc, LPCWSTR text, bool toRoot) {
  // The mutex has to be recursive: AddGroup takes it and then comes here, and TargetContainer
  // takes it again.
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pRoot == nullptr) return nullptr;
  CUIControl* control = CreateUIControl(className);
  if (control == nullptr) return nullptr;
  NameById(control, id, rc);
  if (text != nullptr) control->SetText(text);
  // The group is chosen by the position the control reports after SetPos, not by the rectangle
  // passed in, so the two agree even if a control adjusts its own size.
  CUIContainer* target = toRoot ? m_pRoot : TargetContainer(control->GetPos());
  static_cast<IContainerUI*>(target)->Add(control);
  return control;
}

CUIControl* CSkinDialog::AddByClass(const char* className, int id, const RECT& rc, LPCWSTR text) {
  return AddControl(className, id, rc, text, false);
}

CUIControl* CSkinDialog::AddToRoot(const char* className, int id, const RECT& rc, LPCWSTR text) {
  return AddControl(className, id, rc, text, true);
}

// The cast is unchecked, so Type must be the class registered under ClassName or one of its bases.
// A failed creation passes through as null.
#define SKIN_DIALOG_ADD(Name, Type, ClassName)                                                  \
  Type* CSkinDialog::Name(int id, int left, int top, int right, int bottom, LPCWSTR text) {     \
    return static_cast<Type*>(AddByClass(ClassName, id, RECT{left, top, right, bottom}, text)); \
  }
SKIN_DIALOG_ADD(AddButton, CUIButton, "CUIButton")
SKIN_DIALOG_ADD(AddAutoFixedButton, CUIButton, "CUIAutoFixedButton")
SKIN_DIALOG_ADD(AddLabel, CUILabel, "CUILabel")
SKIN_DIALOG_ADD(AddEdit, CUIControl, "CUIEdit")
SKIN_DIALOG_ADD(AddProgressBar, CUIProgressBar, "CUIProgressBar")
SKIN_DIALOG_ADD(AddLabelLine, CUIControl, "CUILabelLine")
SKIN_DIALOG_ADD(AddSliderCtrl, CUIControl, "CUISliderctrl")
SKIN_DIALOG_ADD(AddList, CUIList, "CUIList")
SKIN_DIALOG_ADD(AddFilePathCtrl, CUIControl, "CUIFilePathCtrl")
SKIN_DIALOG_ADD(AddTree, CUIControl, "CUITree")
SKIN_DIALOG_ADD(AddSearchCtrl, CUIControl, "CUISearchCtrl")
SKIN_DIALOG_ADD(AddDiskList, CUIControl, "CUIDiskList")
SKIN_DIALOG_ADD(AddAnimation, CUIControl, "CUIAnimation")
SKIN_DIALOG_ADD(AddImage, CUIControl, "CUIImage")
SKIN_DIALOG_ADD(AddVerticalLayout, CUIContainer, "CUIVerticalLayout")
SKIN_DIALOG_ADD(AddTileLayout, CUIContainer, "CUITileLayout")
#undef SKIN_DIALOG_ADD

CUIControl* CSkinDialog::AddMenuButton(int id, int left, int top, int right, int bottom, LPCWSTR text) {
  // Goes straight to the root even when its rectangle lies inside a group.
  return AddToRoot("CUIMenuButton", id, RECT{left, top, right, bottom}, text);
}

CUIControl* CSkinDialog::AddPageSheet(int id, int left, int top, int right, int bottom, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pRoot == nullptr) return nullptr;
  CUIControl* sheet = CreateUIControl("CUIPageSheet");
  if (sheet == nullptr) return nullptr;
  // The sheet joins the root before it gets its id, position and text, the reverse of the order in
  // AddControl. Like groups, it is never nested in a group.
  static_cast<IContainerUI*>(m_pRoot)->Add(sheet);
  NameById(sheet, id, RECT{left, top, right, bottom});
  if (text != nullptr) sheet->SetText(text);
  return sheet;
}

CUIGroup* CSkinDialog::AddGroup(int id, int left, int top, int right, int bottom, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  auto* group = static_cast<CUIGroup*>(AddToRoot("CUIGroup", id, RECT{left, top, right, bottom}, text));
  // This entry is what makes a group a target for later controls. A CUIGroup made through
  // AddByClass or CreateControl is not listed and receives nothing by position.
  if (group != nullptr) m_containers.push_back(group);
  return group;
}

// The control is only created, named and placed; it belongs to no container until the caller adds
// it to one. An unknown kind gives null.
CUIControl* CSkinDialog::CreateControl(int kind, int id, int left, int top, int right, int bottom) {
  const char* className = KindClass(kind);
  CUIControl* control = className != nullptr ? CreateUIControl(className) : nullptr;
  if (control != nullptr) NameById(control, id, RECT{left, top, right, bottom});
  return control;
}

CUIControl* CSkinDialog::GetControl(int id) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pRoot == nullptr) return nullptr;
  return m_pm.FindControlById(id);
}

CUIControl* CSkinDialog::FindControlAt(POINT pt) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pRoot == nullptr) return nullptr;
  return m_pm.FindControlAt(pt);
}

void CSkinDialog::SetControlEnabled(int id, bool enabled) {
  if (CUIControl* c = GetControl(id)) c->SetEnabled(enabled);
}

void CSkinDialog::SetControlVisible(int id, bool visible) {
  if (CUIControl* c = GetControl(id)) c->SetVisible(visible, false);
}

void CSkinDialog::SetControlText(int id, LPCWSTR text) {
  if (CUIControl* c = GetControl(id)) c->SetText(text);
}

void CSkinDialog::SetControlToolTip(int id, LPCWSTR text) {
  if (CUIControl* c = GetControl(id)) c->SetToolTip(text);
}

// False also when the id is missing or belongs to a control that is not a button.
bool CSkinDialog::IsButtonChecked(int id) {
  auto* button = dynamic_cast<CUIButton*>(GetControl(id));
  return button != nullptr && static_cast<IUIChecked*>(button)->IsChecked();
}

void CSkinDialog::SetButtonChecked(int id, bool checked) {
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(id))) static_cast<IUIChecked*>(button)->SetChecked(checked);
}

void CSkinDialog::SetDefaultButtons(int enterId, int escId) {
  m_nEnterId = enterId;
  m_nEscId = escId;
}

// A visible dialog gets the focus change by message at once. Otherwise the id is remembered for
// OnShowWindow, which posts the same message when the dialog appears.
void CSkinDialog::SetInitialFocus(int id) {
  if (m_hWnd != nullptr && IsWindowVisible(m_hWnd)) {
    m_nPendingFocusId = 0;
    PostMessageW(m_hWnd, WM_SKINDLG_FOCUS, static_cast<WPARAM>(id), 0);
    return;
  }
  m_nPendingFocusId = id;
  if (CUIControl* c = GetControl(id)) m_pm.SetPendingFocus(c);
}

// ---- layout, background and look ---------------------------------------------------------

void CSkinDialog::SetLayoutPos(const RECT& rc) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pRoot != nullptr) m_pRoot->SetPos(rc);
}

bool CSkinDialog::GetLayoutPos(RECT& rc) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pRoot == nullptr) return false;
  rc = m_pRoot->GetPos();
  return true;
}

void CSkinDialog::SetBkColor(COLORREF color, int alpha) {
  if (m_pRoot == nullptr) return;
  tagTUIColorInfo info;
  info.crColor = color;
  info.nAlpha = alpha;
  m_pRoot->SetColorAttribute(L"bkcolor", info);
}

void CSkinDialog::AddBkImage(Gdiplus::Image* image, const RECT& source, const RECT& draw, UINT referPosMode,
                             UINT drawMode, const RECT& styleBox) {
  if (m_pRoot != nullptr) m_pRoot->AddBkImage(image, source, draw, referPosMode, drawMode, styleBox);
}

void CSkinDialog::ClearBkImages() {
  if (m_pRoot != nullptr) m_pRoot->ClearBkImages();
}

void CSkinDialog::SetDefaultComboBoxImage(const TUIImageInfo& image) { SetDefaultComboImage(image); }
// The leading :: is needed: without it the name would find this member and call itself without
// end.
void CSkinDialog::SetDefaultCheckBoxImage(const TUIImageInfo& image) { ::SetDefaultCheckBoxImage(image); }
void CSkinDialog::SetDefaultRadioBoxImage(const TUIImageInfo& image) { SetDefaultRadioImage(image); }

bool CSkinDialog::UpdateLayered(int alpha, bool force) {
  if (m_hWnd == nullptr) return false;
  const LONG_PTR ex = GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
  if ((ex & WS_EX_LAYERED) == 0) SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  return m_pm.UpdateLayeredWindow(nullptr, alpha, force);
}

// The order is left, right, top, bottom, not that of a RECT. The shadow keeps its place until the
// next move, resize or restacking.
void CSkinDialog::SetShadowMargins(int left, int right, int top, int bottom) {
  m_nShadowLeft = left;
  m_nShadowRight = right;
  m_nShadowTop = top;
  m_nShadowBottom = bottom;
}

void CSkinDialog::SetRegionImage(Gdiplus::Image* image, COLORREF colorKey, int alphaThreshold) {
  // Only stored: OnDisplayChange uses it when the dialog has to do without layering. The image is
  // not copied, so it must stay valid as long as that message can arrive.
  m_pRegionImage = image;
  m_clrColorKey = colorKey;
  m_nAlphaThreshold = alphaThreshold;
}

void CSkinDialog::CreateShadow() {
  if (m_pShadow != nullptr || m_hWnd == nullptr) return;
  if ((GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_POPUP) == 0 || !IsDisplay32BitCached()) return;
  m_pShadow = new CUIShadowWnd();
  // The rectangle is a placeholder; the real size and place come from PlaceShadow.
  m_pShadow->Create(m_hWnd, RECT{0, 0, 250, 250});
}

void CSkinDialog::SetShadowImage(const TUIImageInfo& image) {
  if (m_pShadow != nullptr) m_pShadow->SetShadowImage(image);
}

void CSkinDialog::PlaceShadow(bool resize, bool move) {
  if (m_pShadow == nullptr || !IsWindow(m_pShadow->GetHWND())) return;
  RECT rc{0, 0, 0, 0};
  GetWindowRect(m_hWnd, &rc);
  // The margins widen the window's rectangle on every side. A window at 100,100 to 500,400 with
  // margins of 10 gives a shadow at 90,90 with a size of 420 by 320. OnSize applies only the size
  // and OnMove only the position, through the flags below.
  const int x = rc.left - m_nShadowLeft, y = rc.top - m_nShadowTop;
  const int cx = rc.right - rc.left + m_nShadowLeft + m_nShadowRight;
  const int cy = rc.bottom - rc.top + m_nShadowTop + m_nShadowBottom;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!resize) flags |= SWP_NOSIZE;
  if (!move) flags |= SWP_NOMOVE;
  SetWindowPos(m_pShadow->GetHWND(), nullptr, x, y, cx, cy, flags);
  m_pShadow->UpdateLayered();
}

void CSkinDialog::OnSize() { PlaceShadow(true, false); }
void CSkinDialog::OnMove() { PlaceShadow(false, true); }

void CSkinDialog::OnZOrderChanged() {
  if (m_pShadow == nullptr || !IsWindow(m_pShadow->GetHWND())) return;
  RECT rc{0, 0, 0, 0};
  GetWindowRect(m_hWnd, &rc);
  // Naming the dialog as the window to insert after puts the shadow directly beneath it, which is
  // why SWP_NOZORDER is absent here.
  SetWindowPos(m_pShadow->GetHWND(), m_hWnd, rc.left - m_nShadowLeft, rc.top - m_nShadowTop, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE);
  m_pShadow->UpdateLayered();
}

HRGN CSkinDialog::BuildRegion(Gdiplus::Image* image, const RECT& rc, COLORREF colorKey, int alphaThreshold) {
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image);
  if (bitmap == nullptr) return nullptr;
  const Gdiplus::PixelFormat format = bitmap->GetPixelFormat();
  // An image with an alpha channel is cut where alpha is below the threshold; a 24-bit one is cut
  // where the colour equals the key. Other formats, and images that are not bitmaps, give null.
  const bool alpha = format == Gdiplus::PixelFormat32bppARGB || format == Gdiplus::PixelFormat32bppPARGB;
  if (!alpha && format != Gdiplus::PixelFormat24bppRGB) return nullptr;
  HRGN region = CreateRectRgn(rc.left, rc.top, rc.right, rc.bottom);
  const int width = static_cast<int>(bitmap->GetWidth()), height = static_cast<int>(bitmap->GetHeight());
  // Runs of cut pixels on a row are removed together: the same region as pixel by pixel.
  for (int y = 0; y < height; ++y) {
    int runStart = -1;
    // x runs one step past the last pixel so that a run reaching the right edge is closed too. In
    // a row of 4 with pixels 2 and 3 cut, the run starts at 2 and is removed at x = 4 as the
    // rectangle from 2 to 4.
    for (int x = 0; x <= width; ++x) {
      bool cut = false;
      if (x < width) {
        Gdiplus::Color c;
        bitmap->GetPixel(x, y, &c);
        cut = alpha ? c.GetA() < alphaThreshold : RGB(c.GetR(), c.GetG(), c.GetB()) == colorKey;
      }
      if (cut && runStart < 0) runStart = x;
      if (!cut && runStart >= 0) {
        HRGN run = CreateRectRgn(runStart, y, x, y + 1);
        CombineRgn(region, region, run, RGN_DIFF);
        DeleteObject(run);
        runStart = -1;
      }
    }
  }
  return region;
}

bool CSkinDialog::ApplyWindowRegion(Gdiplus::Image* image, COLORREF colorKey, int alphaThreshold) {
  if (m_hWnd == nullptr) return false;
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  HRGN region = BuildRegion(image, client, colorKey, alphaThreshold);
  if (region == nullptr) return false;
  // Windows owns the region once this call succeeds, so it is not deleted here.
  SetWindowRgn(m_hWnd, region, TRUE);
  return true;
}

// ---- messages -----------------------------------------------------------------------------

void CSkinDialog::OnShowWindow(bool show) {
  // Reads m_bNotShown before it is updated below, so a repeated show of a dialog already on screen
  // does not pull the focus back.
  if (show && m_bNotShown && m_nPendingFocusId != 0)
    PostMessageW(m_hWnd, WM_SKINDLG_FOCUS, static_cast<WPARAM>(m_nPendingFocusId), 0);
  m_bNotShown = !show;
  if (m_pShadow != nullptr && IsWindow(m_pShadow->GetHWND())) ::ShowWindow(m_pShadow->GetHWND(), show ? SW_SHOW : SW_HIDE);
}

LRESULT CSkinDialog::OnNcHitTest(LPARAM lParam, bool& handled) {
  handled = false;
  // Pop-ups keep the normal hit test. In any other dialog the outer 5 pixels at the left and right
  // answer HTTRANSPARENT, so the mouse goes to the window of the same thread underneath. With a
  // client width of 300, x from 5 to 294 stays the dialog's, while 2 and 296 pass through.
  if ((GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_POPUP) != 0) return 0;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(m_hWnd, &pt);
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  client.left += 5;
  client.right -= 5;
  if (::PtInRect(&client, pt)) return 0;
  handled = true;
  return HTTRANSPARENT;
}

void CSkinDialog::OnDisplayChange() {
  // Has to come first, because UseLayered asks for the cached display depth.
  ResetDisplayCache();
  const LONG_PTR ex = GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
  if (UseLayered()) {
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);
    // Replaces a region cut earlier with the full client area, since a layered window takes its
    // shape from alpha.
    SetWindowRgn(m_hWnd, CreateRectRgn(client.left, client.top, client.right, client.bottom), TRUE);
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    m_pm.UpdateLayeredWindow(nullptr, -1, false);
    m_pm.ResetLayeredState();
    return;
  }
  if ((ex & WS_EX_LAYERED) != 0) {
    // Layering is removed before the region is applied, as the shape must now come from the stored
    // image. Without one, BuildRegion returns null and the region stays as it is.
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    m_pm.ResetLayeredState();
  }
  ApplyWindowRegion(m_pRegionImage, m_clrColorKey, m_nAlphaThreshold);
}

void CSkinDialog::OnDestroy() {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Root and group list are emptied together under the lock and before the manager lets go of
    // the tree, so a call by id arriving during the teardown finds nothing instead of a control
    // about to go.
    m_pRoot = nullptr;
    m_containers.clear();
  }
  m_pm.RemoveNotifier(this);
  m_pm.Detach();
  m_pm.AttachRoot(nullptr);
  if (m_pShadow != nullptr) {
    if (IsWindow(m_pShadow->GetHWND())) DestroyWindow(m_pShadow->GetHWND());
    delete m_pShadow;
    m_pShadow = nullptr;
  }
}
