// The browser window and its site.
#include "filemanager/explorer_window.h"

#include <atomic>

#include "win/error.h"
#include "win/registry.h"
#include "win/remote.h"
#include "win/text.h"

namespace filemanager {

namespace {

// Builds a nested chain of windows from frame to item list, drives a FolderView inside it, and
// shows browser helper objects a site through which they can reach the window. Open creates the
// windows, then the site, then the helpers, and then announces the first folder; Close undoes
// this, with the quit event going out while the helpers are still connected. One window procedure
// serves the whole chain: it finds the owning object and the window's role in window properties
// and hands the message to Handle. User input there ends in Navigate, Select or a context menu,
// and each change of folder is announced to the helpers as a navigation. The site can outlive the
// window, so Close cuts its back pointer.
enum Role : int { kFrame = 1, kFill, kViewHost, kShellView, kItems };
// Roles start at 1 because GetPropW returns null for a missing property. Role 0 therefore marks a
// window that MakeChild did not create, and WM_SIZE leaves such a child alone.
constexpr const wchar_t* kRoleProp = L"FileManagerRole";
constexpr const wchar_t* kOwnerProp = L"FileManagerOwner";

// The slash counts as unreserved so that FileUrl keeps the path separators; everything outside
// this set is percent-encoded.
bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// A client rectangle starts at 0,0, so right and bottom are the width and height. If GetClientRect
// fails, the zeroed rectangle gives 0 by 0.
void ClientSize(HWND hwnd, int& w, int& h) {
  RECT r{};
  GetClientRect(hwnd, &r);
  w = r.right;
  h = r.bottom;
}

}  // namespace

std::wstring FileUrl(const std::wstring& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The byte must be unsigned: 0xC3 then splits into 12 and 3, giving "C3", while a signed char
  // could make the table index negative.
  for (unsigned char c : win::WideToUtf8(path)) {
    if (Unreserved(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return win::Utf8ToWide(url);
}

// ---- the site ------------------------------------------------------------------------------

// One object answers the browser's interfaces; the window it serves is forgotten when it
// closes, after which every call fails.
class BrowserSite final : public IServiceProvider,
                          public IShellBrowser,
                          public IShellView,
                          public IWebBrowser2,
                          public IConnectionPointContainer {
 public:
  // The window is borrowed, not owned. The object starts with one reference, which belongs to
  // ExplorerWindow and is given up in Close; helpers may hold further ones for longer.
  explicit BrowserSite(ExplorerWindow* window) : m_window(window), m_events(this, DIID_DWebBrowserEvents2) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IServiceProvider))
      *out = static_cast<IServiceProvider*>(this);
    else if (IsEqualIID(iid, IID_IShellBrowser))
      *out = static_cast<IShellBrowser*>(this);
    else if (IsEqualIID(iid, IID_IShellView))
      *out = static_cast<IShellView*>(this);
    else if (IsEqualIID(iid, IID_IWebBrowser2) || IsEqualIID(iid, IID_IDispatch))
      *out = static_cast<IWebBrowser2*>(this);
    else if (IsEqualIID(iid, IID_IConnectionPointContainer))
      *out = static_cast<IConnectionPointContainer*>(this);
    else
      return E_NOINTERFACE;
    // Reached only when an interface matched, so the caller owns one reference for each successful
    // query.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_ref); }
  ULONG Release() override {
    // The count is kept in a local because the object may be gone by the time it is returned.
    const LONG left = --m_ref;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IServiceProvider
  HRESULT QueryService(REFGUID service, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!m_window) return E_FAIL;
    // Both service ids lead back to this same object; riid then picks which of its interfaces the
    // caller gets.
    if (IsEqualIID(service, SID_SShellBrowser) || IsEqualIID(service, SID_SWebBrowserApp)) return QueryInterface(riid, object);
    return E_NOINTERFACE;
  }

  // IShellBrowser / IShellView (one view at a time: the active one)
  HRESULT GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = m_window ? m_window->ShellView() : nullptr;
    return *window ? S_OK : E_FAIL;
  }
  HRESULT QueryActiveShellView(IShellView** view) override {
    if (!view) return E_POINTER;
    *view = nullptr;
    // Between DestroyView and the next MakeShellView there is no view window, and the query fails
    // just as it does after closing.
    if (!m_window || !m_window->ShellView()) return E_FAIL;
    *view = static_cast<IShellView*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT Refresh() override {
    if (!m_window) return E_FAIL;
    m_window->RefreshView();
    return S_OK;
  }
  HRESULT GetItemObject(UINT items, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The low four bits say which items are meant and the higher ones are flags, so 0x80000001
    // still asks for the selection. Other item sets and other interfaces are refused.
    if (!m_window || (items & 0xF) != SVGIO_SELECTION || !IsEqualIID(riid, IID_IDataObject)) return E_NOINTERFACE;
    // Detach passes the smart pointer's reference to the caller without releasing it. The data
    // object holds the selection as it is now and does not follow later changes.
    com::CComPtr<IDataObject> data = MakeSelectionData(m_window->Selection());
    *object = data.Detach();
    return S_OK;
  }

  // IWebBrowser2
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT get_LocationURL(BSTR* url) override {
    if (!url) return E_POINTER;
    *url = m_window ? SysAllocString(FileUrl(m_window->Folder()).c_str()) : nullptr;
    return *url ? S_OK : E_FAIL;
  }

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!IsEqualIID(riid, DIID_DWebBrowserEvents2)) return CONNECT_E_NOCONNECTION;
    *point = &m_events;
    // The connection point is a member, not a separate allocation, but the caller still receives a
    // counted reference to it.
    m_events.AddRef();
    return S_OK;
  }

  // Helpers that connected through FindConnectionPoint get the event with two arguments: the
  // browser object and the URL.
  void FireNavigateComplete(const std::wstring& url) {
    VARIANT text{};
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(url.c_str());
    VARIANT args[2]{};
    // The URL goes by reference to a VARIANT, so the local it points at must stay alive until
    // FireInvoke returns.
    args[0].vt = VT_BYREF | VT_VARIANT;  // URL (the last argument comes first)
    args[0].pvarVal = &text;
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = static_cast<IWebBrowser2*>(this);
    DISPPARAMS params{args, nullptr, 2, 0};
    m_events.FireInvoke(DISPID_NAVIGATECOMPLETE2, &params);
    // Frees the URL string. The dispatch pointer in args was stored without AddRef, so args must
    // not be cleared, or the site would lose a reference it still needs.
    VariantClear(&text);
  }
  void FireQuit() {
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    m_events.FireInvoke(DISPID_ONQUIT, &params);
  }
  // From here on the null checks in the site's methods fail calls from helpers that kept a
  // reference, instead of letting them reach a closed window.
  void Forget() { m_window = nullptr; }

 private:
  ~BrowserSite() = default;
  std::atomic<LONG> m_ref{1};
  ExplorerWindow* m_window;
  com::CConnectionPoint m_events;
};

// ---- the windows -------------------------------------------------------------------------

ExplorerWindow::ExplorerWindow() : m_view(L"/") {}

ExplorerWindow::~ExplorerWindow() { Close(); }

// Null before Open has made the site and after Close has dropped it. The pointer is returned
// without an added reference.
IUnknown* ExplorerWindow::Site() const { return m_site ? static_cast<IServiceProvider*>(m_site) : nullptr; }

HWND ExplorerWindow::MakeChild(const wchar_t* cls, HWND parent, int role) {
  WNDCLASSW wc{};
  // The class is registered on first use only. "DirectUIHWND" is needed twice in one chain, and
  // RecreateView asks for known classes again.
  if (!GetClassInfoW(nullptr, cls, &wc)) {
    wc.lpfnWndProc = &ExplorerWindow::Proc;
    wc.lpszClassName = cls;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.style = CS_DBLCLKS;
    RegisterClassW(&wc);
  }
  int w = 0, h = 0;
  if (parent) ClientSize(parent, w, h);
  // Without a parent the window becomes an overlapped frame with a provisional size that Open
  // replaces; with one, it starts at the parent's full client size.
  HWND hwnd = CreateWindowExW(0, cls, L"", parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN : WS_OVERLAPPEDWINDOW,
                              0, 0, parent ? w : 720, parent ? h : 420, parent, nullptr, nullptr, nullptr);
  if (hwnd) {
    // The properties can be set only once the handle exists, so messages sent during creation find
    // no owner and go to DefWindowProcW.
    SetPropW(hwnd, kRoleProp, reinterpret_cast<HANDLE>(static_cast<intptr_t>(role)));
    SetPropW(hwnd, kOwnerProp, reinterpret_cast<HANDLE>(this));
  }
  return hwnd;
}

// Needs m_viewHost. The item list is a child of the shell view, so destroying the shell view takes
// both away.
void ExplorerWindow::MakeShellView() {
  m_shellView = MakeChild(L"SHELLDLL_DefView", m_viewHost, kShellView);
  m_items = MakeChild(L"DirectUIHWND", m_shellView, kItems);
}

bool ExplorerWindow::Open(const std::wstring& folder, int width, int height, bool visible) {
  // An open window is not opened twice; the caller must Close it first.
  if (m_frame) return false;
  m_frame = MakeChild(L"CabinetWClass", nullptr, kFrame);
  if (!m_frame) return false;
  // The frame gets its size before it has children, so each child created below starts at the
  // right size.
  SetWindowPos(m_frame, nullptr, 40, 40, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  HWND tab = MakeChild(L"ShellTabWindowClass", m_frame, kFill);
  HWND dui = MakeChild(L"DUIViewWndClassName", tab, kFill);
  HWND direct = MakeChild(L"DirectUIHWND", dui, kFill);
  m_viewHost = MakeChild(L"CtrlNotifySink", direct, kViewHost);
  MakeShellView();
  m_view.SetFolder(folder);
  SetWindowTextW(m_frame, folder.c_str());
  // The site must exist before LoadHelpers, which passes Site() to every helper it creates.
  m_site = new BrowserSite(this);
  LoadHelpers();
  if (visible) ShowWindow(m_frame, SW_SHOW);
  // Sent last so that helpers which connected during SetSite also hear about the first folder.
  m_site->FireNavigateComplete(FileUrl(m_view.Folder()));
  return true;
}

void ExplorerWindow::LoadHelpers() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBrowserHelperObjectsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  // The names are collected and the key closed before any helper is created, so no helper code
  // runs during the enumeration.
  std::vector<std::wstring> names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // RegEnumKeyExW overwrites the length with the name's own, so it has to start at the full
    // buffer size in every round.
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  for (const std::wstring& name : names) {
    CLSID clsid{};
    // Each subkey is named by a class id. A name that does not parse, or a class that cannot be
    // created, is skipped and the others still load.
    if (FAILED(CLSIDFromString(name.c_str(), &clsid))) continue;
    com::CComPtr<IObjectWithSite> helper;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                reinterpret_cast<void**>(&helper))) ||
        !helper)
      continue;
    helper->SetSite(Site());
    m_helpers.push_back(std::move(helper));
  }
}

void ExplorerWindow::Navigate(const std::wstring& folder) {
  // Open and Close set and clear m_frame and m_site together, so this test also covers the use of
  // m_site below.
  if (!m_frame) return;
  m_view.SetFolder(folder);
  SetWindowTextW(m_frame, m_view.Folder().c_str());
  if (m_items) InvalidateRect(m_items, nullptr, FALSE);
  m_site->FireNavigateComplete(FileUrl(m_view.Folder()));
}

void ExplorerWindow::Close() {
  // A helper may call back into the window while it handles the quit event or loses its site;
  // m_closing turns a nested Close into a no-op.
  if (!m_frame || m_closing) return;
  m_closing = true;
  m_site->FireQuit();
  // Taking the site away lets helpers disconnect and drop their references while the window and
  // its back pointer still exist.
  for (auto& helper : m_helpers) helper->SetSite(nullptr);
  m_helpers.clear();
  m_site->Forget();
  m_site->Release();
  m_site = nullptr;
  // The members are cleared before the frame is destroyed, so code that runs during destruction
  // already sees a closed window.
  HWND frame = m_frame;
  m_frame = m_viewHost = m_shellView = m_items = nullptr;
  DestroyWindow(frame);
  m_closing = false;
}

void ExplorerWindow::DestroyView() {
  if (m_shellView) DestroyWindow(m_shellView);
  // Windows destroys m_items along with its parent, so both handles are cleared. Painting requests
  // and the site's window queries test them for null.
  m_shellView = m_items = nullptr;
}

// Gives the view new window handles under the same host; folder, rows and selection live in m_view
// and survive.
void ExplorerWindow::RecreateView() {
  if (!m_viewHost) return;
  DestroyView();
  MakeShellView();
}

void ExplorerWindow::SelectRows(const std::vector<int>& rows) {
  // Row -1 matches nothing, so this call just clears the selection. The next ones toggle, which
  // means a row listed twice ends up unselected.
  m_view.Select(-1, false);
  for (int row : rows) m_view.Select(row, true);
  if (m_items) InvalidateRect(m_items, nullptr, FALSE);
}

void ExplorerWindow::RefreshView() {
  ++m_refreshes;
  m_view.Refresh();
  if (m_items) InvalidateRect(m_items, nullptr, FALSE);
}

void ExplorerWindow::FillParent(HWND child) {
  HWND parent = GetParent(child);
  int w = 0, h = 0;
  ClientSize(parent, w, h);
  SetWindowPos(child, nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT ExplorerWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<ExplorerWindow*>(GetPropW(hwnd, kOwnerProp));
  const int role = static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(hwnd, kRoleProp)));
  // This is the last message a window receives, so its properties are removed here. Owner and role
  // were read beforehand and remain usable for this one call.
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, kOwnerProp);
    RemovePropW(hwnd, kRoleProp);
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(hwnd, role, msg, wParam, lParam);
}

LRESULT ExplorerWindow::Handle(HWND hwnd, int role, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      // Each window keeps its children at its full size, as the file manager does; the
      // shell view is placed at the host's top, whatever a helper made of it before.
      for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        const int childRole = static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(c, kRoleProp)));
        // Resizing a child sends it WM_SIZE in turn, so one change of the frame runs down the
        // whole chain.
        if (childRole != 0) FillParent(c);
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off: 0xF032, from
      // a double click on the title bar, becomes SC_MAXIMIZE, 0xF030.
      if (role == kFrame && (wParam & 0xFFF0) == SC_CLOSE) {
        Close();
        return 0;
      }
      if (role == kFrame && (wParam & 0xFFF0) == SC_MAXIMIZE) {
        m_maximized = true;
        ShowWindow(hwnd, SW_MAXIMIZE);
        return 0;
      }
      break;
    case WM_CLOSE:
      // DefWindowProcW would destroy the frame directly; going through Close lets the helpers get
      // their quit event first.
      if (role == kFrame) {
        Close();
        return 0;
      }
      break;
    case WM_PAINT:
      if (role == kItems) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        int w = 0, h = 0;
        ClientSize(hwnd, w, h);
        Gdiplus::Graphics g(dc);
        m_view.Paint(g, w, h);
        EndPaint(hwnd, &ps);
        return 0;
      }
      // The window class has no background brush, so these containers have to fill their own area.
      if (role == kViewHost || role == kFill) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (role == kItems) {
        // A click below the last row gives -1, which clears the selection, or changes nothing when
        // Ctrl is held.
        m_view.Select(m_view.RowAt(GET_Y_LPARAM(lParam)), (wParam & MK_CONTROL) != 0);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (role == kItems) {
        const int row = m_view.RowAt(GET_Y_LPARAM(lParam));
        // For a click outside the rows IsFolderRow(-1) is false, so the empty path never reaches
        // Navigate.
        if (m_view.IsFolderRow(row)) Navigate(m_view.PathAt(GET_Y_LPARAM(lParam)));
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (role == kItems && wParam == VK_BACK) {
        std::wstring folder = m_view.Folder();
        const size_t slash = folder.find_last_of(L'/');
        // Backspace goes to the parent: "/home/user" has its last slash at 5 and gives "/home";
        // "/home" has it at 0 and gives "/"; the root stays where it is.
        if (slash != std::wstring::npos && folder != L"/") Navigate(slash == 0 ? L"/" : folder.substr(0, slash));
        return 0;
      }
      break;
    case WM_RBUTTONUP:
      if (role == kItems) {
        const std::wstring path = m_view.PathAt(GET_Y_LPARAM(lParam));
        ContextMenu menu;
        // Outside the rows the menu is about the open folder itself, passed as the single path
        // with the background handlers.
        if (path.empty()) menu.Build({m_view.Folder()}, SelectionKind::Background);
        else menu.Build({path}, KindOf(path));
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        // With TPM_RETURNCMD the chosen id comes back as the result and no WM_COMMAND is sent; 0
        // means nothing was chosen. The menu object must live until Invoke, since it holds the
        // handlers.
        const UINT id =
            static_cast<UINT>(TrackPopupMenuEx(menu.Menu(), TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, hwnd, nullptr));
        if (id != 0) menu.Invoke(id);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int RunExplorerWindow(const std::wstring& folder) {
  // The cloud client in another process finds the bar windows and docks its dialog here.
  win::StartMessageBus();
  ExplorerWindow window;
  if (!window.Open(folder)) return 1;
  MSG msg{};
  // Close posts no quit message, so IsOpen has to be tested before each wait; otherwise the loop
  // would block after the window is gone.
  while (window.IsOpen() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace filemanager
