// The bar of one file-manager window.
#include "bar/bar_object.h"

#include <algorithm>
#include <cwctype>

#include "bar/accounts.h"
#include "bar/module_ops.h"
#include "bar/protocol.h"
#include "bar/window_class.h"
#include "shell/host_check.h"
#include "win/error.h"
#include "win/file.h"
#include "win/frame.h"
#include "win/sync.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/time.h"

namespace bar {

namespace {

constexpr UINT_PTR kSubclassId = 0x5B0B;

std::wstring& ModuleFolder() {
  static std::wstring folder;
  return folder;
}

bool ClassIs(HWND hwnd, const wchar_t* name) {
  wchar_t cls[260] = {};
  if (!hwnd || GetClassNameW(hwnd, cls, 260) == 0) return false;
  return EqualsNoCase(cls, name);
}

HWND Child(HWND parent, const wchar_t* cls) { return parent ? FindWindowExW(parent, nullptr, cls, nullptr) : nullptr; }

bool Exists(HWND hwnd) { return hwnd != nullptr && IsWindow(hwnd); }

// The window's rectangle in the host's client coordinates.
RECT InHost(HWND window, HWND host) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The process that owns skydesk's cloud-bar window, or 0 when it is missing.
DWORD ClientProcess() {
  HWND client = FindWindowW(kClientWindowClass, nullptr);
  DWORD pid = 0;
  if (client) GetWindowThreadProcessId(client, &pid);
  return pid;
}

void RegisterBarClass(WNDPROC proc) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kBarWindowClass;
  RegisterModuleClass(wc);
}

}  // namespace

void CVexaCloudExplorerInjectObj::SetModuleFolder(const std::wstring& folder) { ModuleFolder() = folder; }

CVexaCloudExplorerInjectObj::CVexaCloudExplorerInjectObj(IBarOwner* band) : m_band(band) {}

CVexaCloudExplorerInjectObj::~CVexaCloudExplorerInjectObj() {
  DetachBar();
  DestroyBarWindow();
  m_shellBrowser.Release();
}

void CVexaCloudExplorerInjectObj::DestroyBarWindow() {
  if (m_barWindow && IsWindow(m_barWindow)) {
    SetWindowLongPtrW(m_barWindow, GWLP_USERDATA, 0);
    DestroyWindow(m_barWindow);
  }
  m_barWindow = nullptr;
}

bool CVexaCloudExplorerInjectObj::AllWindowsExist() const {
  return Exists(m_item) && Exists(m_view) && Exists(m_host) && Exists(m_topBand.Window());
}

// ---- browser and view windows ---------------------------------------------------------

HRESULT CVexaCloudExplorerInjectObj::AttachToBrowser(IUnknown* site) {
  if (m_created) {
    DetachBar();
    DestroyBarWindow();
    m_shellBrowser.Release();
    m_created = false;
  }
  if (site == nullptr) return S_OK;
  com::CComPtr<IServiceProvider> provider;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider)
    return E_FAIL;
  if (FAILED(provider->QueryService(SID_SShellBrowser, IID_IShellBrowser, reinterpret_cast<void**>(&m_shellBrowser))) ||
      !m_shellBrowser)
    return E_FAIL;
  RegisterBarClass(&CVexaCloudExplorerInjectObj::BarProc);
  m_barWindow = CreateWindowExW(0, kBarWindowClass, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                nullptr, nullptr, nullptr, this);
  if (m_barWindow == nullptr) {
    m_shellBrowser.Release();
    return E_FAIL;
  }
  m_created = true;
  m_clientWindow = nullptr;
  m_clientLooked = false;
  SetTimer(m_barWindow, kClientWatchTimer, kClientWatchMs, nullptr);
  return S_OK;
}

com::CComPtr<IShellView> CVexaCloudExplorerInjectObj::ActiveView() {
  com::CComPtr<IShellView> view;
  if (m_shellBrowser) m_shellBrowser->QueryActiveShellView(&view);
  return view;
}

HWND CVexaCloudExplorerInjectObj::FindExplorerFrame() {
  com::CComPtr<IShellView> view = ActiveView();
  HWND window = nullptr;
  if (!view || FAILED(view->GetWindow(&window)) || !window) return nullptr;
  for (HWND w = GetParent(window); w != nullptr; w = GetParent(w))
    if (ClassIs(w, L"CabinetWClass") || ClassIs(w, L"ExploreWClass")) return w;
  return nullptr;
}

bool CVexaCloudExplorerInjectObj::FindViewWindowsVista(HWND frame) {
  HWND tab = Child(frame, L"ShellTabWindowClass");
  HWND dui = Child(tab, L"DUIViewWndClassName");
  HWND direct = Child(dui, L"DirectUIHWND");
  if (!Exists(tab) || !Exists(dui) || !Exists(direct)) return false;
  struct Found {
    HWND host = nullptr, view = nullptr, item = nullptr;
  } found;
  EnumChildWindows(
      direct,
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* f = reinterpret_cast<Found*>(param);
        if (!ClassIs(hwnd, L"CtrlNotifySink")) return TRUE;
        HWND view = Child(hwnd, L"SHELLDLL_DefView");
        if (!view) return TRUE;
        HWND item = Child(view, L"DirectUIHWND");
        if (!item) item = Child(view, L"SysListView32");
        if (!item) return TRUE;
        *f = {hwnd, view, item};
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  if (!Exists(found.host) || !Exists(found.view) || !Exists(found.item)) return false;
  m_host = found.host;
  m_view = found.view;
  m_item = found.item;
  return true;
}

HRESULT CVexaCloudExplorerInjectObj::AttachToView() {
  if (!m_created) return E_FAIL;
  DetachBar();
  m_selectionCount = -1;
  m_viewSubclassed = m_itemSubclassed = false;
  HWND frame = FindExplorerFrame();
  if (!frame) return E_FAIL;
  if (IsWindowsXP() || !IsVistaOrLater() || !FindViewWindowsVista(frame)) return E_FAIL;
  m_topBand.Destroy();
  m_topBand.SetBarWindow(m_barWindow);
  if (!m_topBand.Create(m_host)) return E_FAIL;
  ShowWindow(m_topBand.Window(), SW_HIDE);
  m_topBand.SetHeadImage(m_headImage);
  m_topBand.SetAccountTexts(m_userName, m_nickName, m_accountId, m_kind, true);
  m_focusWindow = GetFocus();
  m_lastHostRect = {0, 0, 0, 0};
  m_attached = true;
  m_lastAsk = GetTickCount();
  m_askWait = kAskAgainMs;
  m_heightTaken = false;
  if (m_barWindow && !SkydeskSignedInElsewhere())
    RequestZizudOduDialog(m_barWindow, m_topBand.Window(), m_accountId, m_userName, m_kind, 0);
  return S_OK;
}

bool CVexaCloudExplorerInjectObj::SkydeskSignedInElsewhere() const {
  // What a skydesk window said holds while that window stands: a new one is a new sign-in.
  return m_signedInWindow != nullptr && FindWindowW(kClientWindowClass, nullptr) == m_signedInWindow &&
         !AccountIdEquals(m_signedIn, m_accountId);
}

void CVexaCloudExplorerInjectObj::HeardSignedInAccount(const std::wstring& accountId) {
  const bool elsewhere = SkydeskSignedInElsewhere();
  m_signedInWindow = FindWindowW(kClientWindowClass, nullptr);
  m_signedIn = accountId;
  // The bar's account has just signed in: the next layout asks at once.
  if (elsewhere && !SkydeskSignedInElsewhere()) m_askWait = 0;
}

void CVexaCloudExplorerInjectObj::AskAgainUntilAnswered() {
  // Only skydesk is known to name the dialog it made again; the older client might make a
  // second one.
  if (!m_attached || !m_barWindow || m_kind == kOlderClientAccount || m_accountId.empty()) return;
  // Docked with the height skydesk gives its dialog: all answers came.
  if (m_topBand.ClientDialog() != nullptr && m_heightTaken) return;
  if (GetTickCount() - m_lastAsk < m_askWait) return;
  // skydesk makes dialogs only for the account signed in to it: while another one is (or
  // none), asking is of no use, until skydesk signs this one in.
  if (SkydeskSignedInElsewhere() || FindWindowW(kClientWindowClass, nullptr) == nullptr) return;
  m_lastAsk = GetTickCount();
  m_askWait = std::min(std::max<DWORD>(m_askWait * 2, kAskAgainMs), kAskAgainMaxMs);
  RequestZizudOduDialog(m_barWindow, m_topBand.Window(), m_accountId, m_userName, m_kind, 0);
}

void CVexaCloudExplorerInjectObj::WatchClientWindow() {
  HWND client = FindWindowW(kClientWindowClass, nullptr);
  const bool looked = m_clientLooked;
  m_clientLooked = true;
  if (client == m_clientWindow) return;
  m_clientWindow = client;
  // A skydesk window that came since the last look (skydesk signed in anew): the bar asks
  // again at once, unless that window said another account is signed in to it.
  if (looked) m_askWait = 0;
  if (client != nullptr && m_band) m_band->RecheckAccounts();
}

int CVexaCloudExplorerInjectObj::LayoutBar(bool show, bool force) {
  if (!AllWindowsExist()) return 0;
  RECT r{};
  GetClientRect(m_host, &r);
  if (!show) {
    m_lastHostRect = {0, 0, 0, 0};
    ShowWindow(m_topBand.Window(), SW_HIDE);
    const RECT v = InHost(m_view, m_host);
    SetWindowPos(m_view, nullptr, v.left, r.top, v.right - v.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
  }
  if (force || !EqualRect(&r, &m_lastHostRect)) {
    m_lastHostRect = r;
    SetWindowPos(m_topBand.Window(), nullptr, r.left, r.top, r.right - r.left, m_barHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const RECT v = InHost(m_view, m_host);
    SetWindowPos(m_view, nullptr, v.left, r.top + m_barHeight, v.right - v.left, r.bottom - (r.top + m_barHeight),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!m_topBand.CheckClientDialog() && m_barHeight != kDefaultBarHeight) {
    m_barHeight = kDefaultBarHeight;
    LayoutBar(true, true);
  }
  return 1;
}

// ---- subclass procedures ----------------------------------------------------------------

LRESULT CVexaCloudExplorerInjectObj::ViewPositionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                                      DWORD_PTR) {
  auto* self = reinterpret_cast<CVexaCloudExplorerInjectObj*>(id);
  if (msg == WM_WINDOWPOSCHANGING && Exists(self->m_host)) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    RECT host{};
    GetClientRect(self->m_host, &host);
    pos->x = 0;
    pos->y = self->m_barHeight;
    pos->cx = host.right;
    pos->cy = host.bottom - self->m_barHeight;
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

LRESULT CVexaCloudExplorerInjectObj::ItemWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                                    DWORD_PTR) {
  return reinterpret_cast<CVexaCloudExplorerInjectObj*>(id)->OnItemWindowMessage(hwnd, msg, wParam, lParam);
}

LRESULT CVexaCloudExplorerInjectObj::OnItemWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsVistaOrLater()) {
    if (msg == WM_WINDOWPOSCHANGING && Exists(m_view)) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      RECT view{};
      GetClientRect(m_view, &view);
      pos->x = 0;
      pos->y = 0;
      pos->cx = view.right;
      pos->cy = view.bottom;
      return 0;
    }
    const bool input = msg == WM_KEYUP || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_RBUTTONDOWN ||
                       msg == WM_RBUTTONUP || (msg == WM_MOUSEMOVE && wParam == MK_LBUTTON);
    if (input && Exists(m_barWindow)) PostMessageW(m_barWindow, WM_ZIZUDODU_SELECTION_CHECK, 0, 0);
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

void CVexaCloudExplorerInjectObj::SubclassViewWindows() {
  const auto id = reinterpret_cast<UINT_PTR>(this);
  if (IsVistaOrLater() || IsWindowsXP()) {
    if (!m_viewSubclassed) m_viewSubclassed = SetWindowSubclass(m_view, &ViewPositionProc, id, 0) != 0;
    if (!m_itemSubclassed) m_itemSubclassed = SetWindowSubclass(m_item, &ItemWindowProc, id, 0) != 0;
  }
  if (m_barWindow) SetTimer(m_barWindow, kLayoutTimer, kTimerMs, nullptr);
}

void CVexaCloudExplorerInjectObj::UnsubclassViewWindows() {
  const auto id = reinterpret_cast<UINT_PTR>(this);
  if (m_viewSubclassed && Exists(m_view)) RemoveWindowSubclass(m_view, &ViewPositionProc, id);
  if (m_itemSubclassed && Exists(m_item)) RemoveWindowSubclass(m_item, &ItemWindowProc, id);
  m_viewSubclassed = m_itemSubclassed = false;
}

// ---- account and layout ------------------------------------------------------------------

void CVexaCloudExplorerInjectObj::LayoutAfterAttach() {
  if (IsExplorerBarEnabled() && m_created && m_attached && LayoutBar(true, true) == 1) SubclassViewWindows();
}

HRESULT CVexaCloudExplorerInjectObj::SetAccountInfo(bool show, const std::wstring& syncFolder,
                                                    const std::wstring& accountId, const std::wstring& userName,
                                                    const std::wstring& nickName, const std::wstring& headImage,
                                                    int kind) {
  if (!m_created) return E_FAIL;
  if (show) {
    m_syncFolder = syncFolder;
    m_accountId = accountId;
    m_userName = userName;
    m_nickName = nickName;
    m_headImage = headImage;
    m_kind = kind;
    if (FAILED(AttachToView())) {
      if (m_barWindow) {
        m_retryCounter = kAttachRetries;
        SetTimer(m_barWindow, kAttachRetryTimer, kTimerMs, nullptr);
      }
    } else {
      LayoutAfterAttach();
    }
  } else {
    if (m_attached) {
      if (m_barWindow) KillTimer(m_barWindow, kLayoutTimer);
      UnsubclassViewWindows();
      LayoutBar(false, true);
    }
    m_syncFolder.clear();
    m_accountId.clear();
    m_userName.clear();
    m_nickName.clear();
    m_headImage.clear();
    m_kind = 0;
    DetachBar();
  }
  return S_OK;
}

void CVexaCloudExplorerInjectObj::OnTimer(UINT_PTR id) {
  if (id == kClientWatchTimer) {
    WatchClientWindow();
  } else if (id == kAttachRetryTimer) {
    if (FAILED(AttachToView())) {
      if (--m_retryCounter < 0 && m_barWindow) KillTimer(m_barWindow, kAttachRetryTimer);
      return;
    }
    if (m_barWindow) KillTimer(m_barWindow, kAttachRetryTimer);
    LayoutAfterAttach();
  } else if (id == kLayoutTimer) {
    if (AllWindowsExist()) {
      LayoutBar(true, false);
      AskAgainUntilAnswered();
    } else {
      // The file manager made its view windows anew: attach to the new ones. The strings
      // are copied first, as SetAccountInfo stores them again.
      const std::wstring folder = m_syncFolder, account = m_accountId, user = m_userName, nick = m_nickName,
                         head = m_headImage;
      SetAccountInfo(true, folder, account, user, nick, head, m_kind);
    }
  }
}

HRESULT CVexaCloudExplorerInjectObj::DetachBar() {
  if (!m_created || !m_attached) return E_FAIL;
  if (m_barWindow) {
    KillTimer(m_barWindow, kAttachRetryTimer);
    KillTimer(m_barWindow, kLayoutTimer);
  }
  m_selectionCount = -1;
  UnsubclassViewWindows();
  m_host = m_view = m_item = nullptr;
  m_lastHostRect = {0, 0, 0, 0};
  m_topBand.Destroy();
  m_attached = false;
  return S_OK;
}

HRESULT CVexaCloudExplorerInjectObj::ShowBar(bool show, bool force) {
  if (!m_created || !m_attached) return E_FAIL;
  if (!show) {
    if (m_barWindow) KillTimer(m_barWindow, kLayoutTimer);
    UnsubclassViewWindows();
    LayoutBar(false, force);
  } else if (LayoutBar(true, force) == 1) {
    SubclassViewWindows();
  }
  return S_OK;
}

int CVexaCloudExplorerInjectObj::SetBarHeight(int height) {
  m_barHeight = height;
  if (IsExplorerBarEnabled() && m_created && m_attached && LayoutBar(true, true) == 1) SubclassViewWindows();
  return 1;
}

// ---- skydesk's dialog ------------------------------------------------------------------

std::wstring CVexaCloudExplorerInjectObj::FindSyncClientExe(const std::wstring& moduleFolder) {
  auto acceptable = [](const std::wstring& path) {
    return PathFileExistsW(path.c_str()) && !PathIsDirectoryW(path.c_str()) && shell::CheckFileCertificate(path);
  };
  if (!moduleFolder.empty()) {
    const std::wstring beside = moduleFolder + L"/" + kOlderClientProgram;
    if (acceptable(beside)) return beside;
  }
  wchar_t folder[1024] = {};
  DWORD size = sizeof folder - sizeof(wchar_t);
  DWORD type = 0;
  if (SHGetValueW(HKEY_LOCAL_MACHINE, kOlderClientAppPaths, L"Path", &type, folder, &size) != ERROR_SUCCESS ||
      folder[0] == 0)
    return {};
  std::wstring path = folder;
  if (path.back() != L'/') path += L'/';
  path += kOlderClientProgram;
  return acceptable(path) ? path : std::wstring();
}

int CVexaCloudExplorerInjectObj::RequestZizudOduDialog(HWND barWindow, HWND hostWindow, const std::wstring& accountId,
                                                       const std::wstring& userName, int kind, int start) {
  if (FindWindowW(kClientWindowClass, nullptr) != nullptr) {
    CreateInfo info{HandleField(barWindow), accountId, userName, 1, static_cast<uint32_t>(start), HandleField(hostWindow)};
    SendToClient(kind != 0 ? ZIZUDODU_CMD_CREATE_DIALOG : ZIZUDODU_CMD_CREATE_DIALOG_SYNC, Encode(info));
    return 1;
  }
  if (start == 0) return 1;
  const std::wstring program = FindSyncClientExe(ModuleFolder());
  if (program.empty()) return 0;
  std::wstring command = OlderClientCommand(program, HandleField(barWindow), accountId, userName);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return 1;
}

int CVexaCloudExplorerInjectObj::AttachClientDialog(const void* record, size_t size) {
  DialogInfo info;
  if (!Decode(record, size, info)) return 0;
  if (!AccountIdEquals(info.accountId, m_accountId) || !Exists(m_topBand.Window())) return 1;
  // Only a window of the process that runs skydesk's cloud-bar window is taken in: any other
  // handle named here would be pulled out of its own program into this band.
  HWND dialog = WindowOf(info.dialog);
  DWORD owner = 0;
  if (!Exists(dialog) || GetWindowThreadProcessId(dialog, &owner) == 0 || owner == 0 || owner != ClientProcess())
    return 1;
  // skydesk names the dialog again when asked again (for a height notice missed): it stays.
  if (m_topBand.ClientDialog() == dialog && m_topBand.CheckClientDialog()) return 1;
  // Another dialog (skydesk signed in anew): its height notice is still to come.
  m_heightTaken = false;
  m_topBand.SetClientDialog(dialog);
  if (Exists(m_focusWindow)) SetFocus(m_focusWindow);
  if (m_barWindow) PostMessageW(m_barWindow, WM_ZIZUDODU_SELECTION_CHECK, 0, 0);
  return 1;
}

int CVexaCloudExplorerInjectObj::OnBarState(const void* record, size_t size) {
  StateInfo state;
  if (!Decode(record, size, state)) return 0;
  // skydesk's notices name the account signed in to it.
  HeardSignedInAccount(state.accountId);
  if (!AccountIdEquals(state.accountId, m_accountId)) return 0;
  switch (state.state) {
    case kStateMaximize: MaximizeExplorerWindow(); break;
    case kStateRefresh: RefreshActiveView(); break;
    case kStateHeight:
      SetBarHeight(static_cast<int>(state.value));
      // Taken only with skydesk's dialog docked: without it the bar keeps its own height.
      m_heightTaken = m_heightTaken || m_topBand.CheckClientDialog();
      break;
    default: break;
  }
  return 1;
}

// ---- window commands and selection -------------------------------------------------------

HWND CVexaCloudExplorerInjectObj::GetExplorerRootWindow() {
  com::CComPtr<IShellView> view = ActiveView();
  HWND window = nullptr;
  if (!view || FAILED(view->GetWindow(&window)) || !Exists(window)) return nullptr;
  HWND root = GetAncestor(window, GA_ROOT);
  return Exists(root) ? root : nullptr;
}

int CVexaCloudExplorerInjectObj::CloseExplorerWindow() {
  HWND root = GetExplorerRootWindow();
  return root && PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0) ? 1 : 0;
}

int CVexaCloudExplorerInjectObj::MaximizeExplorerWindow() {
  HWND root = GetExplorerRootWindow();
  return root && PostMessageW(root, WM_SYSCOMMAND, SC_MAXIMIZE, 0) ? 1 : 0;
}

int CVexaCloudExplorerInjectObj::RefreshActiveView() {
  com::CComPtr<IShellView> view = ActiveView();
  if (!view) return 0;
  view->Refresh();
  return 1;
}

int CVexaCloudExplorerInjectObj::GetSelectedItems(std::vector<std::wstring>* paths) {
  if (paths) paths->clear();
  com::CComPtr<IShellView> view = ActiveView();
  if (!view) return 0;
  com::CComPtr<IDataObject> data;
  if (FAILED(view->GetItemObject(SVGIO_SELECTION, IID_IDataObject, reinterpret_cast<void**>(&data))) || !data) return 0;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return 0;
  int count = 0;
  if (GlobalLock(medium.hGlobal) != nullptr) {
    auto drop = static_cast<HDROP>(medium.hGlobal);
    count = static_cast<int>(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
    for (int i = 0; paths && i < count; ++i) {
      const UINT length = DragQueryFileW(drop, static_cast<UINT>(i), nullptr, 0);
      std::wstring path(length + 1, L'\0');
      DragQueryFileW(drop, static_cast<UINT>(i), path.data(), length + 1);
      path.resize(length);
      paths->push_back(std::move(path));
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return count;
}

void CVexaCloudExplorerInjectObj::NotifySelectionChanged() {
  const int n = GetSelectedItems(nullptr);
  if (n == m_selectionCount) return;
  if (m_selectionCount == -1 || (n == 0) != (m_selectionCount == 0)) {
    HWND root = GetExplorerRootWindow();
    if (FindWindowW(kClientWindowClass, nullptr) && root)
      SendToClient(ZIZUDODU_CMD_SELECTION_CHANGED,
                   Encode(bar::SelectionCount{m_accountId, HandleField(root), static_cast<uint32_t>(n)}));
  }
  m_selectionCount = n;
}

int CVexaCloudExplorerInjectObj::SendSelectedPaths(const void* record, size_t size) {
  DialogInfo query;
  if (!Decode(record, size, query) || !FindWindowW(kClientWindowClass, nullptr)) return 0;
  if (!AccountIdEquals(query.accountId, m_accountId) || !m_topBand.CheckClientDialog() ||
      WindowOf(query.dialog) != m_topBand.ClientDialog())
    return 0;
  SelectionPaths reply{m_accountId, query.dialog, {}};
  GetSelectedItems(&reply.paths);
  SendToClient(ZIZUDODU_CMD_SELECTION, Encode(reply));
  return 1;
}

// ---- the bar window ------------------------------------------------------------------------

LRESULT CVexaCloudExplorerInjectObj::OnCopyData(const COPYDATASTRUCT* data) {
  if (data == nullptr) return 0;
  const void* record = data->lpData;
  const size_t size = data->cbData;
  if (data->dwData == ZIZUDODU_CMD_CLOSE_EXPLORER) {
    CloseExplorerWindow();
    return 0;
  }
  if (record == nullptr) return 0;
  switch (data->dwData) {
    case ZIZUDODU_CMD_DIALOG_CREATED:
      AttachClientDialog(record, size);
      break;
    case ZIZUDODU_CMD_SHOW:
    case ZIZUDODU_CMD_SHOW_EX: {
      ShowInfo show;
      if (Decode(record, size, show)) ShowBar(show.show != 0, true);
      break;
    }
    case ZIZUDODU_CMD_RELOAD_ACCOUNT: {
      AccountInfo info;
      if (!Decode(record, size, info)) break;
      HeardSignedInAccount(info.accountId);
      if (m_band) m_band->ReloadAccounts();
      break;
    }
    case ZIZUDODU_CMD_BAR_STATE:
      OnBarState(record, size);
      break;
    case ZIZUDODU_CMD_QUERY_SELECTION:
      SendSelectedPaths(record, size);
      break;
    case ZIZUDODU_CMD_PROBE: {
      ProbeInfo probe;
      return Decode(record, size, probe) && probe.field == 0 ? 1 : 0;
    }
    default:
      break;
  }
  return 0;
}

bool CVexaCloudExplorerInjectObj::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_CREATE:
      return true;
    case WM_DESTROY:
      m_topBand.Destroy();
      return true;
    case WM_COPYDATA:
      result = OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return true;
    case WM_TIMER:
      OnTimer(wParam);
      return true;
    case WM_ZIZUDODU_REQUEST_DIALOG:
      RequestZizudOduDialog(m_barWindow, reinterpret_cast<HWND>(lParam), m_accountId, m_userName, m_kind, 1);
      return true;
    case WM_ZIZUDODU_SELECTION_CHECK:
      NotifySelectionChanged();
      return true;
    default:
      return false;
  }
}

LRESULT CVexaCloudExplorerInjectObj::BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<CVexaCloudExplorerInjectObj*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  if (self && self->ProcessWindowMessage(hwnd, msg, wParam, lParam, result)) return result;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace bar
