/*
 * Shows modal message boxes and a short-lived toast, both built from skin files. The
 * Show...MessageBox functions create a box on the stack, Init fills its labels, pictures and
 * buttons, RunBox applies caller overrides, and Run blocks until a click, key or timer closes it.
 * The toast lives on the heap, deletes itself after its window is gone, and is found again through
 * g_toast and a window property so that a new text reuses the visible window. Both close by a
 * posted WM_CLOSE, and the toast code belongs on the user-interface thread.
 */
#include "albums/album_message_box.h"

#include <memory>

#include "albums/album_model.h"
#include "ui/button.h"
#include "ui/image_ctrl.h"
#include "ui/label.h"
#include "ui/skin_manager.h"

namespace skydesk {

namespace {

// The low four bits of type choose the buttons and kWarningBits the picture. Type 0x34 gives 4,
// yes and no, and also has warning bits set; either bit alone is enough for the warning picture.
constexpr UINT kButtonSetMask = 0xF;
constexpr int kWarningBits = 0x30;
constexpr int kMaxPreviews = 3;
constexpr int kLonelyOkShift = 50;  // a box with only "ok" moves it toward the middle
constexpr int kToastHeight = 42;
constexpr int kToastAboveBottom = 60;
constexpr int kToastPadding = 40;
constexpr const wchar_t* kToastProperty = L"ToastWindow";

// The values equal the Win32 MB_OK to MB_RETRYCANCEL constants and are compared with the masked
// type, so the order must not change.
enum ButtonSet : int { kSetOk = 0, kSetOkCancel, kSetAbortRetryIgnore, kSetYesNoCancel, kSetYesNo, kSetRetryCancel };

// The process-wide toast window; user-interface thread only.
HWND g_toast = nullptr;

HWND OwnerOrMain(HWND owner) {
  // A null or destroyed owner is replaced by the main window, which may itself be null.
  if (owner != nullptr && IsWindow(owner)) return owner;
  return GetPhotoAblumModel().Environment().mainWindow;
}

void SetLabel(CUIXmlSkinHost& host, const wchar_t* name, const CString& text) {
  // Skins may lack a label; its text is then dropped.
  if (host.FindControl(name) != nullptr) host.SetText(name, text);
}

// Offers far more width than a text needs, so that the label reports its natural width.
int LabelWidth(CUIControl* label, int height) { return label->EstimateSize(SIZE{9999, height}).cx; }

}  // namespace

// ---- message box ----

CMessageBoxSkinWnd::~CMessageBoxSkinWnd() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  FreeImages();
}

void CMessageBoxSkinWnd::FreeImages() {
  // The picture control holds the raw bitmap pointers, so it is emptied before they are deleted. A
  // second call finds images_ empty, which matters because both WM_DESTROY and the destructor come
  // here.
  if (auto* set = dynamic_cast<CUIPhotoSet*>(FindControl(L"Images"))) set->Clear();
  for (Gdiplus::Bitmap* b : images_) delete b;
  images_.clear();
}

Gdiplus::Bitmap* CMessageBoxSkinWnd::LoadImageFile(const CString& path) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(path));
  // GDI+ can return an object even when the file could not be read, so the status decides. The
  // unique_ptr deletes such an object; on success the caller owns the bitmap.
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
  return bitmap.release();
}

bool CMessageBoxSkinWnd::Init(HWND owner, const wchar_t* skinFile, const CString& text, const CString& caption,
                              const std::vector<CString>* picturePaths, int type, bool noDefaultPicture, HWND parent) {
  if (CUIXmlSkinWindow::Init(owner, skinFile, caption, parent) == nullptr) return false;
  ::ShowWindow(m_hWnd, SW_HIDE);
  // The box is positioned while hidden; Run shows it after the texts, pictures and overrides are
  // in place.
  CenterWindow(true);
  caption_ = caption;
  type_ = type;
  SetLabel(*this, L"LabelCaption", caption);
  SetLabel(*this, L"LabelInfos", text);
  if (auto* set = dynamic_cast<CUIPhotoSet*>(FindControl(L"Images"))) {
    auto showSkinImage = [set](const wchar_t* path) {
      TUIImageInfo image;
      set->Clear();
      if (GetSkinManager()->GetImage(path, image)) set->AddPhoto(image);
    };
    // A null list and an empty one differ: null can lead only to the warning picture, while a list
    // from which nothing loads falls back to the default photo unless noDefaultPicture is set.
    if (picturePaths != nullptr) {
      for (const CString& path : *picturePaths)
        if (Gdiplus::Bitmap* b = LoadImageFile(path)) images_.push_back(b);
      if (!images_.empty()) {
        // The limit follows the number of paths, not of loaded files. With five paths of which two
        // load, it is 3 and two pictures are added.
        set->SetMaxCount(std::min(static_cast<int>(picturePaths->size()), kMaxPreviews));
        set->Clear();
        for (Gdiplus::Bitmap* b : images_) {
          TUIImageInfo image;
          // The control only borrows the bitmap; images_ stays the owner until FreeImages.
          image.pImage = b;
          image.rcSource = RECT{0, 0, static_cast<LONG>(b->GetWidth()), static_cast<LONG>(b->GetHeight())};
          set->AddPhoto(image);
        }
      } else if (!noDefaultPicture) {
        showSkinImage(kDefaultPhotoImage);
      }
    } else if ((type & kWarningBits) != 0) {
      // Probed first because showSkinImage clears the control before its own lookup; a missing
      // warning image thus leaves the skin's picture in place.
      TUIImageInfo probe;
      if (GetSkinManager()->GetImage(kWarningImage, probe)) showSkinImage(kWarningImage);
    }
  }
  // Reads type_, so it must follow the assignment above.
  SetButtons();
  return true;
}

void CMessageBoxSkinWnd::SetButtons() {
  CUIControl* ok = FindControl(L"ok");
  CUIControl* cancel = FindControl(L"cancel");
  // Sets that are not listed keep the skin's button texts. Only captions change here, and RunBox
  // can still override them because it runs after Init.
  switch (static_cast<int>(type_ & kButtonSetMask)) {
    case kSetOk:
      if (cancel != nullptr) cancel->SetVisible(false);
      if (ok != nullptr) {
        RECT rc = ok->GetPos();
        OffsetRect(&rc, kLonelyOkShift, 0);
        ok->SetPos(rc);
      }
      break;
    case kSetRetryCancel:
      if (ok != nullptr) ok->SetText(L"重试");
      break;
    case kSetYesNo:
      if (ok != nullptr) ok->SetText(L"是");
      if (cancel != nullptr) cancel->SetText(L"否");
      break;
    default:
      break;
  }
}

// Returns 0 for a key that is no answer in this button set, and HandleMessage then passes the key
// to the base. With the yes/no set, Y gives kBoxYes and R gives 0.
int CMessageBoxSkinWnd::KeyResult(WPARAM key) const {
  const int set = static_cast<int>(type_ & kButtonSetMask);
  switch (key) {
    case 'Y':
    case 'y':
      if (set == kSetOk || set == kSetOkCancel) return kBoxOk;
      if (set == kSetYesNoCancel || set == kSetYesNo) return kBoxYes;
      return 0;
    case 'N':
    case 'n':
      return set == kSetOkCancel ? kBoxCancel : kBoxNo;
    case 'R':
    case 'r':
      return set == kSetAbortRetryIgnore || set == kSetRetryCancel ? kBoxRetry : 0;
    default:
      return 0;
  }
}

void CMessageBoxSkinWnd::Answer(int result) {
  // The result is stored before the close is posted, since Run returns it once the modal loop
  // ends. Posting lets the current handler finish before the window goes away.
  result_ = result;
  PostMessage(WM_CLOSE);
}

void CMessageBoxSkinWnd::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const CStdString name = msg.pSender->GetName();
  // The control's name decides, not its caption: an "ok" button relabelled "重试" still answers
  // kBoxOk.
  if (name == L"ok") Answer(kBoxOk);
  else if (name == L"cancel") Answer(kBoxCancel);
  else if (name == L"BtnClose") Answer(kBoxClose);
}

LRESULT CMessageBoxSkinWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN) {
    if (const int result = KeyResult(wParam)) {
      Answer(result);
      return 0;
    }
  } else if (msg == WM_TIMER && wParam == kCloseTimer) {
    // A Win32 timer repeats until killed. Closing this way leaves result_ as it was.
    KillTimer(m_hWnd, kCloseTimer);
    PostMessage(WM_CLOSE);
    return 0;
  } else if (msg == WM_DESTROY) {
    // Releases the pictures before the base handles the destruction, while the picture control can
    // still be found.
    FreeImages();
  }
  return CUIXmlSkinWindow::HandleMessage(msg, wParam, lParam);
}

int CMessageBoxSkinWnd::Run() {
  if (m_hWnd == nullptr) return result_;
  ShowModal();
  return result_;
}

// ---- free functions of the box ----

namespace {

int RunBox(CMessageBoxSkinWnd& box, const wchar_t* okText, const wchar_t* cancelText, const RECT* size) {
  if (okText != nullptr && box.FindControl(L"ok") != nullptr) box.SetText(L"ok", okText);
  if (cancelText != nullptr && box.FindControl(L"cancel") != nullptr) box.SetText(L"cancel", cancelText);
  // A size override keeps the top left corner from Init's centring; null keeps the skin's size.
  if (size != nullptr)
    SetWindowPos(box.GetHWND(), nullptr, 0, 0, size->right - size->left, size->bottom - size->top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return box.Run();
}

}  // namespace

int ShowAlbumMessageBox(HWND owner, const CString& text, const CString& caption, int type, bool noDefaultPicture,
                        const wchar_t* okText, const wchar_t* cancelText, const RECT* size, bool reverse) {
  owner = OwnerOrMain(owner);
  CMessageBoxSkinWnd box;
  if (!box.Init(owner, reverse ? kAlbumMessageBoxReverseSkin : kAlbumMessageBoxSkin, text, caption, nullptr, type,
                noDefaultPicture, owner))
    return kBoxNone;
  return RunBox(box, okText, cancelText, size);
}

int ShowPictureBackupMessageBox(HWND owner, const CString& text, const CString& subText, const CString& caption,
                                int type, const wchar_t* okText, const wchar_t* cancelText, const RECT* size,
                                bool reverse) {
  owner = OwnerOrMain(owner);
  CMessageBoxSkinWnd box;
  if (!box.Init(owner, reverse ? kBackupMessageBoxReverseSkin : kBackupMessageBoxSkin, text, caption, nullptr, type,
                false, owner))
    return kBoxNone;
  // Set after Init because the label exists only once the skin is loaded.
  SetLabel(box, L"LabelSubInfos", subText);
  return RunBox(box, okText, cancelText, size);
}

int ShowAlbumImageMessageBox(HWND owner, const CString& text, const CString& caption,
                             const std::vector<CString>& picturePaths, int type, bool noDefaultPicture,
                             const wchar_t* okText) {
  owner = OwnerOrMain(owner);
  CMessageBoxSkinWnd box;
  if (!box.Init(owner, kAlbumMessageBoxSkin, text, caption, &picturePaths, type, noDefaultPicture, owner))
    return kBoxNone;
  return RunBox(box, okText, nullptr, nullptr);
}

// ---- toast ----

CToastSkinWnd::~CToastSkinWnd() {
  if (g_toast == m_hWnd) g_toast = nullptr;
}

HWND CToastSkinWnd::Create(HWND owner, const wchar_t* skinFile) {
  // These fields are set before the window is created because WM_CREATE is handled inside that
  // call.
  owner_ = owner;
  m_hOwner = owner;
  m_sSkinFile = skinFile != nullptr ? skinFile : L"";
  POINT origin{0, 0};
  if (owner != nullptr) ClientToScreen(owner, &origin);
  // The window takes neither input nor focus and stays off the taskbar. The 250 by 250 size is
  // provisional; Reposition sets the real one.
  return CWindowWnd::Create(owner, L"", WS_POPUP | WS_DISABLED, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, origin.x,
                            origin.y, 250, 250);
}

LRESULT CToastSkinWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      g_toast = m_hWnd;
      // Lets FindToastWindow get from the window handle back to this object.
      SetPropW(m_hWnd, kToastProperty, this);
      break;
    case WM_NCHITTEST:
      // Mouse hits pass through to the window underneath in the same thread.
      return HTTRANSPARENT;
    case WM_SHOWWINDOW:
      if (wParam) RefreshFrame();
      break;
    case WM_TIMER:
      if (wParam == kCloseTimer) {
        KillTimer(m_hWnd, kCloseTimer);
        PostMessage(WM_CLOSE);
        return 0;
      }
      break;
    case WM_DESTROY:
      RemovePropW(m_hWnd, kToastProperty);
      if (g_toast == m_hWnd) g_toast = nullptr;
      break;
    default:
      break;
  }
  return CUIXmlSkinWindow::HandleMessage(msg, wParam, lParam);
}

DWORD CToastSkinWnd::GetShowFlags() { return 0; }

void CToastSkinWnd::OnFinalMessage(HWND hwnd) {
  CUIXmlSkinWindow::OnFinalMessage(hwnd);
  // The object must come from new, and nothing may touch it after this call.
  delete this;
}

void CToastSkinWnd::SetInfoText(HWND owner, const CString& text) {
  CUIControl* label = FindControl(L"LabelInfos");
  if (label != nullptr) {
    label->SetText(text);
    RECT rc = label->GetPos();
    // The label is widened to the new text before Reposition sizes the window around it.
    rc.right = rc.left + LabelWidth(label, 20);
    label->SetPos(rc);
  }
  Reposition(owner);
}

void CToastSkinWnd::Reposition(HWND owner) {
  if (owner == nullptr) owner = owner_;
  if (owner == nullptr || !IsWindow(owner) || m_hWnd == nullptr) return;
  CUIControl* label = FindControl(L"LabelInfos");
  if (label == nullptr) return;
  RECT frame;
  GetWindowRect(owner, &frame);
  // For an owner spanning 100 to 900 with its bottom at 700 and a text 160 wide, the toast is 200
  // wide at x = (1000 - 200) / 2 = 400 and y = 640, ending 18 pixels above the owner's bottom
  // edge.
  const int width = LabelWidth(label, 30) + kToastPadding;
  const int x = (frame.left + frame.right - width) / 2;
  const int y = frame.bottom - kToastAboveBottom;
  SetWindowPos(m_hWnd, nullptr, x, y, width, kToastHeight, SWP_NOACTIVATE | SWP_NOZORDER);
  ::ShowWindow(m_hWnd, SW_SHOWNA);
}

CToastSkinWnd* FindToastWindow() {
  // IsWindow guards against a handle whose window is already gone.
  if (g_toast == nullptr || !IsWindow(g_toast)) return nullptr;
  return static_cast<CToastSkinWnd*>(GetPropW(g_toast, kToastProperty));
}

void ShowToast(HWND owner, const CString& text, int ms) {
  owner = OwnerOrMain(owner);
  if (owner == nullptr || !IsWindow(owner)) return;  // nothing to show it over
  if (CToastSkinWnd* toast = FindToastWindow()) {
    // The old timer is stopped and a full new period begins, so a text shown one second into a
    // three-second toast still gets its three seconds.
    KillTimer(toast->GetHWND(), kCloseTimer);
    toast->SetInfoText(owner, text);
    SetTimer(toast->GetHWND(), kCloseTimer, static_cast<UINT>(ms), nullptr);
    return;
  }
  auto* toast = new CToastSkinWnd();
  if (toast->Create(owner, kToastSkin) == nullptr) {
    // WM_CREATE may already have stored the handle before creation failed.
    g_toast = nullptr;
    delete toast;
    return;
  }
  toast->SetInfoText(owner, text);
  SetTimer(toast->GetHWND(), kCloseTimer, static_cast<UINT>(ms), nullptr);
  // Sent only for a newly created toast; the reuse path returns earlier.
  if (owner != nullptr) SendMessageW(owner, WM_ACTIVATE, WA_ACTIVE, 0);
}

}  // namespace skydesk
