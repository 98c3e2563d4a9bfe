// A small program to look at the window layer on a real X display:
//   winlayer_demo frame          a framed window sized by its edges; a right click opens a
//                                pop-up menu with a submenu and prints the picked id
//   winlayer_demo drag FILE...   drags the files out (press and move), Ctrl+C copies them
//   winlayer_demo drop [FOLDER]  takes dropped files, Ctrl+V pastes files; prints them; with a
//                                folder it also copies the dropped files into it and tells
//                                the shell of each new copy, as a file manager does
//   winlayer_demo modal          a window disabled under a dialog it owns, as while a modal
//                                dialog runs: a click on the window brings the dialog up
// Every line it prints starts with the mode, so that a script can wait for it.
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "win/clipboard.h"
#include "win/dragdrop.h"
#include "win/frame.h"
#include "win/menu.h"
#include "win/remote.h"
#include "win/shellnotify.h"
#include "win/text.h"
#include "win/window.h"

namespace {

// Set in main before the window is created, because Proc chooses its behaviour by it from the
// first message on.
std::string g_mode;
// The arguments after the mode: the files offered in drag mode, while drop mode takes the first
// one as its folder.
std::vector<std::wstring> g_files;
std::wstring g_folder;  // drop mode: the folder dropped files are copied into
std::wstring g_status = L"ready";

// Flushes at once, since output to a pipe is buffered and a waiting script would not see the line.
// It changes the status text without repainting, so message handlers call InvalidateRect
// afterwards.
void Say(const std::wstring& what) {
  std::printf("%s: %s\n", g_mode.c_str(), win::WideToUtf8(what).c_str());
  std::fflush(stdout);
  g_status = what;
}

void PaintStatus(HWND h, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH bg = CreateSolidBrush(RGB(250, 250, 245));
  FillRect(dc, &rc, bg);
  DeleteObject(bg);
  SetBkMode(dc, TRANSPARENT);
  // Widens the mode byte by byte, which is enough for the ASCII mode names.
  std::wstring text = L"[" + std::wstring(g_mode.begin(), g_mode.end()) + L"] " + g_status;
  DrawTextW(dc, text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
}

// A handle that gives no file list reads as an empty one, so callers need no separate error path.
std::vector<std::wstring> FilesIn(HDROP drop) {
  return win::DropFilePaths(drop).value_or(std::vector<std::wstring>{});
}

std::wstring Join(const std::vector<std::wstring>& v) {
  std::wstring s;
  for (const auto& p : v) s += (s.empty() ? L"" : L" ") + p;
  return s;
}

// The caller owns the one reference returned and must release it.
IDataObject* FilesObject() {
  IDataObject* data = win::NewDataObject();
  FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = win::MakeDropFiles(g_files);
  // TRUE hands the memory block over to the data object, so it is not freed here.
  data->SetData(&f, &m, TRUE);
  return data;
}

// Lives on the stack of the mouse handler while DoDragDrop runs, so the reference counts are
// constants and nothing deletes it.
class Source final : public IDropSource {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT QueryContinueDrag(BOOL escape, DWORD) override { return escape ? DRAGDROP_S_CANCEL : S_OK; }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Copies the files into the drop folder and announces each copy (SHCNE_CREATE).
void CopyIntoFolder(const std::vector<std::wstring>& files) {
  for (const std::wstring& file : files) {
    // With an error code copy_file reports failure instead of throwing, so one file that cannot be
    // copied is named and the rest still go through.
    std::error_code ec;
    // Keeps just the last path component: /a/x.txt and /b/x.txt both become x.txt in the folder,
    // and the later one overwrites the earlier.
    const std::filesystem::path copy = std::filesystem::path(g_folder) / std::filesystem::path(file).filename();
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      Say(L"not copied " + file);
      continue;
    }
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, copy.wstring().c_str(), nullptr);
    Say(L"copied " + copy.wstring());
  }
}

// Lives on main's stack, so the reference counts are constants; main must revoke the registration
// before the object goes away.
class Target final : public IDropTarget {
 public:
  explicit Target(HWND h) : hwnd_(h) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // The effect arrives as what the source allows and leaves as what this window takes. A source
  // that allows just a move ends with 0, which is DROPEFFECT_NONE.
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Remembered because DragOver is not given the data object.
    files_ = data->QueryGetData(&f) == S_OK;
    *effect = files_ ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = files_ ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) == S_OK) {
      // The paths are copied out before the medium is released, so they remain valid for the
      // copying below.
      const std::vector<std::wstring> files = FilesIn(m.hGlobal);
      Say(L"dropped " + Join(files));
      ReleaseStgMedium(&m);
      if (!g_folder.empty()) CopyIntoFolder(files);
      *effect &= DROPEFFECT_COPY;
    } else {
      *effect = DROPEFFECT_NONE;
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
    return S_OK;
  }

 private:
  HWND hwnd_;
  bool files_ = false;
};

// The drag's picture: a blue card with the file count on a grey key colour.
void SetDragImage(IDataObject* data) {
  constexpr COLORREF kKey = RGB(128, 128, 128);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 100, 100);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 100, 100};
  HBRUSH key = CreateSolidBrush(kKey);
  FillRect(mem, &all, key);
  DeleteObject(key);
  RECT card{10, 10, 90, 80};
  HBRUSH blue = CreateSolidBrush(RGB(40, 90, 160));
  FillRect(mem, &card, blue);
  DeleteObject(blue);
  SetBkMode(mem, TRANSPARENT);
  SetTextColor(mem, RGB(255, 255, 255));
  const std::wstring count = std::to_wstring(g_files.size()) + L" files";
  DrawTextW(mem, count.c_str(), -1, &card, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The bitmap is taken out of the DC before it is handed to the helper.
  SelectObject(mem, old);
  IDragSourceHelper* helper = nullptr;
  // The picture is optional: if no helper can be made, the drag runs without it.
  if (win::CreateDragDropHelper(IID_IDragSourceHelper, reinterpret_cast<void**>(&helper)) == S_OK) {
    // The pointer sits at (50, 90) in the image: centred, and 10 pixels below the card, whose
    // bottom edge is at 80.
    SHDRAGIMAGE image{{100, 100}, {50, 90}, bmp, kKey};
    helper->InitializeFromBitmap(&image, data);
    helper->Release();
  }
  DeleteObject(bmp);
  DeleteDC(mem);
}

// True from a press in drag mode until the release or the start of the drag.
bool g_pressed = false;
POINT g_pressAt{};

// Serves the main window and, in modal mode, the dialog too, as both are of the same class.
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_NCCALCSIZE:
      // With a nonzero wParam, rgrc[0] comes in as the new window rectangle and goes out as the
      // client area: 400x300 leaves 388x288. In the other modes it stays unchanged, so the client
      // area fills the window despite WS_THICKFRAME.
      if (g_mode == "frame" && w) {  // a 6-pixel frame all round
        auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
        p->rgrc[0].left += 6;
        p->rgrc[0].top += 6;
        p->rgrc[0].right -= 6;
        p->rgrc[0].bottom -= 6;
      }
      return 0;
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(h);
      RECT wr;
      GetWindowRect(h, &wr);
      // A window DC has its origin at the window's corner, so the screen rectangle is moved to
      // 0,0.
      RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
      HBRUSH b = CreateSolidBrush(RGB(40, 90, 160));
      FillRect(dc, &all, b);
      DeleteObject(b);
      ReleaseDC(h, dc);
      return 0;
    }
    case WM_NCHITTEST: {
      if (g_mode != "frame") return HTCLIENT;
      RECT r;
      GetWindowRect(h, &r);
      const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      // The point is in screen coordinates, hence the window rectangle. The 6 must match the frame
      // cut off in WM_NCCALCSIZE.
      const bool left = x < r.left + 6, right = x >= r.right - 6, top = y < r.top + 6, bottom = y >= r.bottom - 6;
      // Corners are tested before edges, because a corner point also lies on two edges. With the
      // window at 100,100 and 400x300 in size, (497, 397) is past 494 and 394 and gives the bottom
      // right corner.
      if (bottom && right) return HTBOTTOMRIGHT;
      if (bottom && left) return HTBOTTOMLEFT;
      if (top && right) return HTTOPRIGHT;
      if (top && left) return HTTOPLEFT;
      if (right) return HTRIGHT;
      if (left) return HTLEFT;
      if (bottom) return HTBOTTOM;
      if (top) return HTTOP;
      return HTCLIENT;
    }
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{200, 150};
      return 0;
    case WM_EXITSIZEMOVE: {
      RECT r;
      GetWindowRect(h, &r);
      Say(L"sized to " + std::to_wstring(r.right - r.left) + L"x" + std::to_wstring(r.bottom - r.top));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_RBUTTONUP: {
      HMENU sub = CreatePopupMenu();
      AppendMenuW(sub, MF_STRING, 301, L"保存到云盘");
      AppendMenuW(sub, MF_STRING, 302, L"分享给好友");
      HMENU menu = CreatePopupMenu();
      AppendMenuW(menu, MF_STRING, 101, L"打开");
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"云盘");
      POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      // The message carries client coordinates, but TrackPopupMenu wants screen ones.
      ClientToScreen(h, &pt);
      // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; a menu
      // closed without a choice prints "picked 0".
      const int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, h, nullptr);
      // Destroys the submenu as well, since it is attached to this menu.
      DestroyMenu(menu);
      Say(L"picked " + std::to_wstring(id));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDOWN:
      g_pressed = g_mode == "drag";
      g_pressAt = POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      return 0;
    case WM_LBUTTONUP: g_pressed = false; return 0;
    case WM_MOUSEMOVE:
      // A drag needs more than 4 pixels of movement on one axis: from x = 50, 54 is still a click
      // and 55 starts the drag.
      if (g_pressed && (std::abs(GET_X_LPARAM(l) - g_pressAt.x) > 4 || std::abs(GET_Y_LPARAM(l) - g_pressAt.y) > 4)) {
        // Cleared first, because DoDragDrop handles the mouse itself until the drag ends and the
        // button release may not reach this window. Left set, the next move could start another
        // drag.
        g_pressed = false;
        IDataObject* data = FilesObject();
        SetDragImage(data);
        Source source;
        DWORD effect = 0;
        const HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
        data->Release();
        Say(hr == DRAGDROP_S_DROP ? L"drag ended with copy" : L"drag cancelled");
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_KEYDOWN:
      // For letters the virtual key code is the capital's character code, and the 0x8000 bit means
      // that Ctrl is down.
      if ((GetKeyState(VK_CONTROL) & 0x8000) && w == 'C' && g_mode == "drag") {
        IDataObject* data = FilesObject();
        OleSetClipboard(data);
        // Can be released at once, as OleSetClipboard has already copied the data.
        data->Release();
        Say(L"copied " + Join(g_files));
      } else if ((GetKeyState(VK_CONTROL) & 0x8000) && w == 'V' && g_mode == "drop") {
        if (OpenClipboard(h)) {
          // The block belongs to the clipboard: it is read while the clipboard is open and not
          // freed here.
          HDROP drop = GetClipboardData(CF_HDROP);
          Say(drop != nullptr ? L"pasted " + Join(FilesIn(drop)) : std::wstring(L"nothing to paste"));
          CloseClipboard();
        }
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      PaintStatus(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    // Ends the message loop without destroying the window, so main can still revoke its drop
    // target. Closing the dialog in modal mode ends the program too.
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: winlayer_demo frame | drag FILE... | drop [FOLDER] | modal\n");
    return 2;
  }
  g_mode = argv[1];
  for (int i = 2; i < argc; ++i) g_files.push_back(win::Utf8ToWide(argv[i]));
  if (g_mode == "drop" && !g_files.empty()) g_folder = g_files.front();
  // The copies are announced to the user's other processes too.
  if (!g_folder.empty()) win::StartMessageBus();
  win::EnsureGui();
  // OLE must be running on this thread before the drop target is registered or a drag is started.
  OleInitialize(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = L"WinlayerDemo";
  wc.style = CS_DBLCLKS;
  RegisterClassW(&wc);
  // The drop window stands clear of a drag window, which spans 100 to 500, so both can be on
  // screen for a drag between them.
  const int x = g_mode == "drop" ? 600 : 100;
  HWND h = CreateWindowExW(0, L"WinlayerDemo", L"winlayer demo", WS_POPUP | WS_THICKFRAME, x, 100, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
  Target target(h);
  if (g_mode == "drop") RegisterDragDrop(h, &target);
  ShowWindow(h, SW_SHOW);
  if (g_mode == "modal") {
    // For a pop-up window the parent argument names its owner, which keeps the dialog above the
    // main window.
    HWND dlg = CreateWindowExW(0, L"WinlayerDemo", L"winlayer dialog", WS_POPUP, 200, 180, 200, 120, h, nullptr,
                               nullptr, nullptr);
    ShowWindow(dlg, SW_SHOW);
    EnableWindow(h, FALSE);
  }
  // Said after the window is shown and the drop target registered, so a script that waits for this
  // line can begin.
  Say(L"ready");
  MSG m;
  // Stops on WM_QUIT, which gives 0, and on an error, which gives -1.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // Must come before OLE is shut down and before target leaves scope.
  if (g_mode == "drop") RevokeDragDrop(h);
  OleUninitialize();
  return 0;
}
