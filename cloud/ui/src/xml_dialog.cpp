/*
 * Builds windows from XML skin files. The wrapper reads and parses a skin and walks it into a tree
 * of controls; a dialog attaches that tree to its paint manager when it is created and from then
 * on offers its messages to the manager before the default window procedure. The host helpers
 * reach controls by name through the same manager. The shadow dialog adds a second window that it
 * keeps behind itself in step with its own size, place and visibility. The container at the end
 * passes size, focus, showing and enabling between a parent window and its child dialogs.
 */
#include "ui/xml_dialog.h"

#include <cwchar>
#include <memory>

#include "ui/render.h"
#include "ui/skin_dialog.h"
#include "ui/skin_manager.h"
#include "ui/skin_package.h"
#include "ui/ui_theme.h"

// ---- wrapper ----

bool CUIDialogWrapperBase::Read(std::vector<char>& bytes) const {
  // m_bByName and m_skinFile must be set before this; a failed read is reported here, so callers
  // just give up.
  ISkinLoader* loader = GetSkinLoader();
  const bool ok = m_bByName ? loader->LoadByName(m_skinFile, bytes) : loader->LoadFile(m_skinFile, bytes);
  if (!ok) skin::Report(std::wstring(L"skin file ") + m_skinFile.GetData() + L" is missing");
  return ok;
}

// The path and the way to look it up are remembered, even if loading fails, because Reload reads
// the same skin again from them. A null path becomes an empty one.
bool CUIDialogWrapperBase::Load(LPCWSTR path, bool byName) {
  m_bByName = byName;
  m_skinFile = path != nullptr ? path : L"";
  std::vector<char> bytes;
  if (!Read(bytes)) return false;
  TiXmlDocument doc;
  if (!skin::ParseSkinXml(bytes.data(), bytes.size(), doc, m_skinFile.GetData())) return false;
  return Build(doc);
}

// Reading and parsing are finished before Rebuild starts, so a missing or broken file leaves the
// controls as they were. Without an earlier Load that named a file there is nothing to read.
bool CUIDialogWrapperBase::Reload() {
  if (m_skinFile.IsEmpty()) return false;
  std::vector<char> bytes;
  if (!Read(bytes)) return false;
  TiXmlDocument doc;
  if (!skin::ParseSkinXml(bytes.data(), bytes.size(), doc, m_skinFile.GetData())) return false;
  return Rebuild(doc);
}

bool CUIDialogWrapperBase::Build(const TiXmlDocument& doc) {
  CDialogXmlVisitor visitor(&m_factory);
  return visitor.Walk(doc);
}

// Walks the skin over the same factory as Build, but with the visitor that changes a skin instead
// of the one that creates the dialog.
bool CUIDialogWrapperBase::Rebuild(const TiXmlDocument& doc) {
  CChangeSkinVisitor visitor(&m_factory);
  return visitor.Walk(doc);
}

// ---- shared helpers ----

CUIControl* CUIXmlSkinHost::FindControl(LPCWSTR name) { return name != nullptr ? m_pm.FindControl(name) : nullptr; }

// This and the other helpers by name accept a null or unknown name: setters do nothing and queries
// give false or an empty text, so code can serve skins that lack a control.
void CUIXmlSkinHost::SetVisible(LPCWSTR name, bool visible, bool internal) {
  if (CUIControl* c = FindControl(name)) c->SetVisible(visible, internal);
}

bool CUIXmlSkinHost::IsControlVisible(LPCWSTR name) {
  CUIControl* c = FindControl(name);
  return c != nullptr && c->IsVisible();
}

bool CUIXmlSkinHost::SetText(LPCWSTR name, LPCWSTR text, bool alsoToolTip) {
  CUIControl* c = FindControl(name);
  if (c == nullptr) return false;
  c->SetText(text);
  if (alsoToolTip) c->SetToolTip(text);
  return true;
}

CStdString CUIXmlSkinHost::GetControlText(LPCWSTR name) {
  CUIControl* c = FindControl(name);
  return c != nullptr ? c->GetText() : CStdString();
}

void CUIXmlSkinHost::SetEnabled(LPCWSTR name, bool enabled) {
  if (CUIControl* c = FindControl(name)) c->SetEnabled(enabled);
}

bool CUIXmlSkinHost::IsControlEnabled(LPCWSTR name) {
  CUIControl* c = FindControl(name);
  return c != nullptr && c->IsEnabled();
}

// Null when there is no root or it is of another class, so callers check it before use.
CUIDialogLayout* CUIXmlSkinHost::GetRootLayout() { return dynamic_cast<CUIDialogLayout*>(m_wrapper.GetRoot()); }

void CUIXmlSkinHost::ClearBkImages() {
  if (CUIDialogLayout* root = GetRootLayout()) root->ClearBkImages();
}

CUILabel* CUIXmlSkinHost::FindLabel(LPCWSTR name) { return dynamic_cast<CUILabel*>(FindControl(name)); }

CUIButton* CUIXmlSkinHost::FindButton(LPCWSTR name) { return dynamic_cast<CUIButton*>(FindControl(name)); }

// Calling the bare layout a caption lets the system drag the window by any spot that no other
// control covers. A child window must not be dragged out of its parent, so it is client area
// throughout.
LRESULT CUIXmlSkinHost::SkinHitTest(HWND hwnd, POINT client) {
  if ((static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)) & WS_POPUP) == 0) return HTCLIENT;
  CUIControl* c = m_pm.FindControlAt(client);
  if (c != nullptr && wcscmp(c->GetClass(), L"DialogLayoutUI") == 0) return HTCAPTION;
  return HTCLIENT;
}

bool CUIXmlSkinHost::PushLayered(HWND hwnd) {
  const LONG ex = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
  // The style is added just once; the window must be layered before the manager can push its
  // picture to it.
  if ((static_cast<DWORD>(ex) & WS_EX_LAYERED) == 0) ::SetWindowLongW(hwnd, GWL_EXSTYLE, ex | static_cast<LONG>(WS_EX_LAYERED));
  return m_pm.UpdateLayeredWindow(nullptr, -1, false);
}

void CUIXmlSkinHost::ApplyRootRegion(HWND hwnd) {
  CUIDialogLayout* root = GetRootLayout();
  if (root == nullptr) return;
  // Once SetWindowRgn succeeds the system owns the region, so it is not deleted here.
  if (HRGN region = root->GetMaskRegion()) ::SetWindowRgn(hwnd, region, TRUE);
}

// ---- dialog ----

CUIXmlSkinDialog::CUIXmlSkinDialog() = default;
CUIXmlSkinDialog::~CUIXmlSkinDialog() = default;

LPCWSTR CUIXmlSkinDialog::GetWindowClassName() const { return L"XmlSkinDialog"; }
UINT CUIXmlSkinDialog::GetClassStyle() const { return CS_DBLCLKS; }

bool CUIXmlSkinDialog::IsPopup() const {
  return m_hWnd != nullptr && (static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)) & WS_POPUP) != 0;
}

// The result starts as cancel, so a window closed without EndDialog counts as cancelled. The 250
// by 250 size is provisional: OnInitDialog gives a pop-up the size of its skin. If that step
// fails, the window is destroyed again and the caller gets null.
HWND CUIXmlSkinDialog::CreateDialogWindow(HWND parent, DWORD style) {
  m_result = IDCANCEL;
  if (Create(parent, L"", style, 0, RECT{0, 0, 250, 250}) == nullptr) return nullptr;
  if (!OnInitDialog()) {
    ::DestroyWindow(m_hWnd);
    return nullptr;
  }
  return m_hWnd;
}

INT_PTR CUIXmlSkinDialog::DoModal(HWND parent) {
  if (CreateDialogWindow(parent, WS_POPUP) == nullptr) return IDCANCEL;
  SetOwner(parent);
  // Returns when the window is gone; m_result is read after that, so the object must outlive its
  // window.
  ShowModal();
  return m_result;
}

// Close merely posts WM_CLOSE, so the window lives on for a while after this returns. The result
// is stored first, ready for when the modal loop ends.
void CUIXmlSkinDialog::EndDialog(INT_PTR result) {
  m_result = result;
  Close();
}

// The skin is loaded before the manager is tied to the window, so a failure leaves nothing to undo
// there. Then the size is settled, OnSkinLoaded may add to the window, and RefreshFrame comes last
// because it needs the final size and, in the shadow dialog, the shadow made in OnSkinLoaded.
bool CUIXmlSkinDialog::OnInitDialog() {
  if (!m_wrapper.Load(m_skinFile, false)) {
    m_result = IDCANCEL;
    return false;
  }
  CUIControl* root = m_wrapper.GetRoot();
  m_pm.Init(m_hWnd);
  m_pm.AttachRoot(root);
  m_pm.AddNotifier(this);
  RECT used{0, 0, 0, 0};
  if (root != nullptr) {
    // A pop-up takes its size from the skin; a child keeps the size its parent gave it and
    // stretches the skin to fill it.
    if (IsPopup()) {
      used = root->GetPos();
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, used.right - used.left, used.bottom - used.top, SWP_NOZORDER | SWP_NOMOVE);
      CenterWindow();
    } else {
      ::GetClientRect(m_hWnd, &used);
      root->SetPos(used);
    }
  }
  OnSkinLoaded(used);
  RefreshFrame();
  return true;
}

// A dialog embedded as a child is a page of its parent, so neither Enter nor Escape may end it.
void CUIXmlSkinDialog::OnOK() {
  if (!IsPopup()) return;
  EndDialog(IDOK);
}

void CUIXmlSkinDialog::OnCancel() {
  if (!IsPopup()) return;
  EndDialog(IDCANCEL);
}

bool CUIXmlSkinDialog::ReloadSkin() {
  ClearBkImages();
  const bool ok = m_wrapper.Reload();
  if (ok) m_pm.Invalidate();
  return ok;
}

// A layered window gets its outline from the alpha of its picture; any other is cut to shape with
// a region.
void CUIXmlSkinDialog::RefreshFrame() {
  if (UseLayered())
    UpdateLayered();
  else
    ApplyWindowRegion();
}

void CUIXmlSkinDialog::UpdateLayered() { PushLayered(m_hWnd); }

void CUIXmlSkinDialog::ApplyWindowRegion() { ApplyRootRegion(m_hWnd); }

// Only a pop-up is layered: a layered child would keep showing its first picture, and its edit
// fields' editors would be pop-ups of the top window that never tell the page what is typed.
bool CUIXmlSkinDialog::UseLayered() { return IsPopup() && IsDisplay32BitCached(); }

void CUIXmlSkinDialog::OnSkinLoaded(const RECT&) {}

LRESULT CUIXmlSkinDialog::HitTest(POINT client) {
  if (!IsPopup()) return HTCLIENT;
  return SkinHitTest(m_hWnd, client);
}

void CUIXmlSkinDialog::Notify(TNotifyUI&) {}

LRESULT CUIXmlSkinDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST) {
    // The words are read as signed because screen coordinates are negative on a monitor left of or
    // above the main one: 0xFFF6 means -10, not 65526.
    POINT pt{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
             static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    ::ScreenToClient(m_hWnd, &pt);
    return HitTest(pt);
  }
  if (msg == WM_DESTROY) {
    // The manager lets go of this object and the control tree while both still exist. WM_DESTROY
    // itself then skips the manager below and goes to the window procedure.
    m_pm.RemoveNotifier(this);
    m_pm.Detach();
    m_pm.AttachRoot(nullptr);
  }
  LRESULT result = 0;
  if (msg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
    // The controls see the key first; then it ends the dialog as dialog keys do, except that
    // Enter on a focused button is that button's press alone (taken before the key: the press
    // may end the dialog).
    const bool keyPressesFocus = wParam == VK_RETURN && PressesOnKeys(m_pm.GetFocus());
    m_pm.MessageHandler(msg, wParam, lParam, result);
    if (keyPressesFocus) return 0;
    if (wParam == VK_ESCAPE)
      OnCancel();
    else
      OnOK();
    // Both keys stop here, even in a child dialog where OnOK and OnCancel do nothing.
    return 0;
  }
  if (msg != WM_DESTROY && m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

// ---- shadow ----

CUIXmlShadowDialog::~CUIXmlShadowDialog() {
  // The base destructor destroys the dialog's window with its messages kept from HandleMessage, so
  // the WM_DESTROY case there would not run and the shadow has to be destroyed here. After a
  // normal close the shadow window is already gone, hence the checks.
  if (m_pShadow != nullptr && m_pShadow->GetHWND() != nullptr && ::IsWindow(m_pShadow->GetHWND()))
    ::DestroyWindow(m_pShadow->GetHWND());
  delete m_pShadow;
}

void CUIXmlShadowDialog::SetShadowMargins(int left, int top, int right, int bottom) {
  m_nLeft = left;
  m_nTop = top;
  m_nRight = right;
  m_nBottom = bottom;
}

// The dialog's screen rectangle grown by the margins: a dialog from 100,100 to 400,300 with
// margins 5, 5, 5, 10 has its shadow from 95,95 to 405,310.
RECT CUIXmlShadowDialog::GetShadowRect() const {
  RECT rc{0, 0, 0, 0};
  if (m_hWnd != nullptr) ::GetWindowRect(m_hWnd, &rc);
  return RECT{rc.left - m_nLeft, rc.top - m_nTop, rc.right + m_nRight, rc.bottom + m_nBottom};
}

// A skin without a shadow picture leaves m_pShadow null, and the other shadow methods then do
// nothing. The margins come first since the rectangle is built from them, and the image last since
// it needs the window.
void CUIXmlShadowDialog::OnSkinLoaded(const RECT& rc) {
  CUIDialogLayout* root = GetRootLayout();
  if (root == nullptr) return;
  const TUIImageInfo shadow = root->GetShadowImage();
  if (shadow.pImage == nullptr) return;
  SetShadowMargins(shadow.rcShadow.left, shadow.rcShadow.top, shadow.rcShadow.right, shadow.rcShadow.bottom);
  CreateShadow(RECT{rc.left - m_nLeft, rc.top - m_nTop, rc.right + m_nRight, rc.bottom + m_nBottom});
  SetShadowImage(shadow);
}

// Makes at most one shadow, and none for a child dialog or a display without 32-bit colour, where
// a picture with alpha cannot be blended.
void CUIXmlShadowDialog::CreateShadow(const RECT& clientRect) {
  if (m_pShadow != nullptr) return;
  if (!IsDisplay32BitCached() || !IsPopup()) return;
  m_pShadow = new CUIShadowWnd();
  m_pShadow->Create(m_hWnd, clientRect);
}

void CUIXmlShadowDialog::SetShadowImage(const TUIImageInfo& image) {
  if (m_pShadow != nullptr) m_pShadow->SetShadowImage(image);
}

// The flags say what to leave alone, size or place. The shadow is never activated, so the dialog
// keeps the focus, and its picture is pushed again afterwards.
void CUIXmlShadowDialog::PlaceShadow(UINT flags) {
  if (m_pShadow == nullptr || m_pShadow->GetHWND() == nullptr) return;
  const RECT rc = GetShadowRect();
  ::SetWindowPos(m_pShadow->GetHWND(), nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 flags | SWP_NOACTIVATE);
  m_pShadow->UpdateLayered();
}

// The dialog is opaque: where its frame picture is see-through (the soft edge drawn around
// the body), the window shows the colour under the picture, a white band. A pop-up is cut
// to the body instead: the skin's mask when it has one, else the opaque part of its
// background pictures.
void CUIXmlShadowDialog::CutToOpaquePicture() {
  CUIDialogLayout* root = GetRootLayout();
  if (root == nullptr || !IsPopup()) return;
  if (HRGN mask = root->GetMaskRegion()) {
    ::SetWindowRgn(m_hWnd, mask, TRUE);
    return;
  }
  if (root->GetBkImageCount() == 0) return;
  RECT client{0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return;
  HDC mem = ::CreateCompatibleDC(nullptr);
  HBITMAP picture = CUIRender::CreateARGB32Bitmap(nullptr, w, h);
  // Either of the two may have failed alone, so each is released only if it was made.
  if (mem == nullptr || picture == nullptr) {
    if (picture != nullptr) ::DeleteObject(picture);
    if (mem != nullptr) ::DeleteDC(mem);
    return;
  }
  // The bitmap is taken out of the device context again before it is converted and deleted; GDI
  // does not delete a bitmap that is still selected.
  HGDIOBJ old = ::SelectObject(mem, picture);
  // The pictures alone: painted, an opaque window puts its colour under them.
  root->DrawBkPictures(mem);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  std::unique_ptr<Gdiplus::Bitmap> pixels(CUIRender::HBitmapToImage(picture, Gdiplus::PixelFormat32bppARGB));
  ::DeleteObject(picture);
  if (!pixels) return;
  HRGN body = CSkinDialog::BuildRegion(pixels.get(), client, 0, kOpaqueFrameAlpha);
  // The window takes over the region. Without one, the window keeps the shape it had.
  if (body != nullptr) ::SetWindowRgn(m_hWnd, body, TRUE);
}

// Cuts the dialog itself, then sizes and shows the shadow without moving it; its place is set by
// the move messages.
void CUIXmlShadowDialog::ApplyWindowRegion() {
  CutToOpaquePicture();
  if (m_pShadow != nullptr && m_pShadow->GetHWND() != nullptr) {
    const RECT rc = GetShadowRect();
    ::SetWindowPos(m_pShadow->GetHWND(), nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  }
}

LRESULT CUIXmlShadowDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: PlaceShadow(SWP_NOMOVE | SWP_NOZORDER); break;
    case WM_MOVE: {
      const LRESULT r = CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
      PlaceShadow(SWP_NOSIZE | SWP_NOZORDER);
      return r;
    }
    case WM_WINDOWPOSCHANGED: {
      // The default handling of this message sends WM_SIZE and WM_MOVE, so by the time it returns
      // the shadow has been sized. What remains is to put it directly behind the dialog, which is
      // why the z-order is not held back here.
      const LRESULT r = CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
      // The window layer does not describe the change: the shadow goes behind the
      // dialog whenever the dialog's place changed.
      if (m_pShadow != nullptr && m_pShadow->GetHWND() != nullptr) {
        const RECT rc = GetShadowRect();
        ::SetWindowPos(m_pShadow->GetHWND(), m_hWnd, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        m_pShadow->UpdateLayered();
      }
      return r;
    }
    case WM_SHOWWINDOW:
      if (m_pShadow != nullptr && m_pShadow->GetHWND() != nullptr)
        ::ShowWindow(m_pShadow->GetHWND(), wParam ? SW_SHOWNA : SW_HIDE);
      break;
    case WM_DESTROY:
      // The shadow's window goes with the dialog's, but the object stays until the destructor;
      // until then the handle checks elsewhere cover it.
      if (m_pShadow != nullptr && m_pShadow->GetHWND() != nullptr) ::DestroyWindow(m_pShadow->GetHWND());
      break;
    default: break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

// ---- container of child dialogs ----

HWND CDialogContainer::CreateContainer(HWND parent, DWORD style) {
  if (Create(parent, L"", style, 0, 0, 0, 896, 474) == nullptr) return nullptr;
  return m_hWnd;
}

LRESULT CDialogContainer::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      const int w = LOWORD(static_cast<DWORD_PTR>(lParam)), h = HIWORD(static_cast<DWORD_PTR>(lParam));
      // Each child fills the whole client area, so the children lie on top of each other and the
      // visible one is the current page.
      for (HWND child : m_children)
        if (::IsWindow(child)) ::MoveWindow(child, 0, 0, w, h, TRUE);
      break;
    }
    case WM_SETFOCUS: {
      const LRESULT r = CWindowWnd::HandleMessage(msg, wParam, lParam);
      // The container has nothing to type into itself, so the focus goes on to the first visible
      // child.
      for (HWND child : m_children)
        if (::IsWindowVisible(child)) {
          ::SetFocus(child);
          break;
        }
      return r;
    }
    case WM_SHOWWINDOW: {
      const LRESULT r = CWindowWnd::HandleMessage(msg, wParam, lParam);
      // The child's own style bit is tested because this message comes before the container is
      // shown, when IsWindowVisible would still be false for its children. The system does not
      // tell children that their parent is being shown; the message is posted so that the child
      // gets it after the change.
      for (HWND child : m_children)
        if (::IsWindow(child) && (static_cast<DWORD>(::GetWindowLongW(child, GWL_STYLE)) & WS_VISIBLE)) {
          ::PostMessageW(child, WM_SHOWWINDOW, wParam, lParam);
          break;
        }
      return r;
    }
    case WM_ENABLE: {
      const LRESULT r = CWindowWnd::HandleMessage(msg, wParam, lParam);
      HWND parent = ::GetParent(m_hWnd);
      // Disabling the container, as a modal dialog opened over it does, must block the window
      // around it too. The parent is touched only if its state differs.
      if (parent != nullptr && (::IsWindowEnabled(parent) != 0) != (wParam != 0))
        ::EnableWindow(parent, wParam ? TRUE : FALSE);
      return r;
    }
    // The handles are about to become invalid, and Windows may reuse their values for other
    // windows.
    case WM_DESTROY: m_children.clear(); break;
    default: break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}
