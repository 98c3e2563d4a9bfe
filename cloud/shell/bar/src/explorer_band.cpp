// skybar's browser helper object.
#include "bar/explorer_band.h"

#include <cwctype>
#include <utility>

#include "bar/module_ops.h"
#include "bar/protocol.h"

namespace bar {

CExplorerBand::CExplorerBand() : m_bar(this) {}

CExplorerBand::~CExplorerBand() { ReleaseBrowser(); }

HRESULT CExplorerBand::FinalConstruct() {
  // skydesk's copy-data and show messages reach a file manager of any integrity level.
  AllowMessageThroughFilter(WM_COPYDATA);
  AllowMessageThroughFilter(0x0049);
  AllowMessageThroughFilter(WM_SHOWWINDOW);
  LoadAccounts(m_accounts);
  return S_OK;
}

HRESULT CExplorerBand::InternalQueryInterface(REFIID iid, void** out) {
  using Events = com::IDispEventSimpleImpl<CExplorerBand, &DIID_DWebBrowserEvents2>;
  return com::QueryInterfaces(iid, out, com::Iface<IObjectWithSite>(this, IID_IObjectWithSite),
                              com::Iface<Events>(this, IID_IDispatch), com::Iface<Events>(this, DIID_DWebBrowserEvents2));
}

const std::vector<com::SinkEntry<CExplorerBand>>& CExplorerBand::SinkMap() {
  static const std::vector<com::SinkEntry<CExplorerBand>> map = {
      com::Sink<&CExplorerBand::NavigateComplete2>(DISPID_NAVIGATECOMPLETE2),
      com::Sink<&CExplorerBand::OnQuit>(DISPID_ONQUIT),
  };
  return map;
}

void CExplorerBand::ReleaseBrowser() {
  m_shellBrowser.Release();
  if (m_webBrowser) {
    if (IsAdvised()) DispEventUnadvise(m_webBrowser);
    m_webBrowser.Release();
  }
}

HRESULT CExplorerBand::SetSite(IUnknown* site) {
  if (site != m_site.p) {
    if (site) site->AddRef();
    m_site.Attach(site);
  }
  m_bar.AttachToBrowser(site);
  ReleaseBrowser();
  if (site == nullptr) return S_OK;
  com::CComPtr<IServiceProvider> provider;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider) return S_OK;
  provider->QueryService(SID_SShellBrowser, IID_IShellBrowser, reinterpret_cast<void**>(&m_shellBrowser));
  provider->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&m_webBrowser));
  if (m_shellBrowser && m_webBrowser && !IsAdvised()) DispEventAdvise(m_webBrowser);
  return S_OK;
}

HRESULT CExplorerBand::GetSite(REFIID riid, void** site) {
  if (!site) return E_POINTER;
  *site = nullptr;
  if (!m_site) return E_FAIL;
  return m_site->QueryInterface(riid, site);
}

HRESULT CExplorerBand::NavigateComplete2(IDispatch*, VARIANT* url) {
  if (url == nullptr) return S_OK;
  const BSTR text = url->vt == VT_BSTR ? url->bstrVal : url->vt == (VT_BYREF | VT_BSTR) && url->pbstrVal ? *url->pbstrVal : nullptr;
  if (text != nullptr) UpdateForFolder(std::wstring(text, SysStringLen(text)), false);
  return S_OK;
}

HRESULT CExplorerBand::OnQuit() {
  NotifyBarClosing();
  ReleaseBrowser();
  return S_OK;
}

void CExplorerBand::NotifyBarClosing() {
  const std::wstring account = m_bar.GetAccountId();
  HWND client = FindWindowW(kClientWindowClass, nullptr);
  if (client == nullptr || account.empty()) return;
  SendRecord(client, ZIZUDODU_CMD_BAR_STATE, Encode(StateInfo{account, kStateBarClosing, 0}));
}

void CExplorerBand::UpdateForFolder(const std::wstring& location, bool force) {
  SyncAccount account;
  if (FindAccountForPath(m_accounts, location, account)) {
    if (!force && EqualsNoCase(location, m_lastFolder)) return;
    m_lastFolder = location;
    m_bar.SetAccountInfo(true, account.syncFolder, account.accountId, account.userName, account.nickName,
                         account.headImage, account.kind);
    return;
  }
  if (force || !m_lastFolder.empty()) {
    m_lastFolder.clear();
    m_bar.SetAccountInfo(false, L"", L"", L"", L"", L"", 0);
  }
}

void CExplorerBand::ReloadAccounts() {
  if (!m_webBrowser) return;
  LoadAccounts(m_accounts);
  UpdateForLocation();
}

void CExplorerBand::RecheckAccounts() {
  if (!m_webBrowser) return;
  AccountTable fresh;
  LoadAccounts(fresh);
  if (fresh == m_accounts) return;
  m_accounts = std::move(fresh);
  UpdateForLocation();
}

void CExplorerBand::UpdateForLocation() {
  BSTR url = nullptr;
  if (SUCCEEDED(m_webBrowser->get_LocationURL(&url)) && url != nullptr) {
    const std::wstring location(url, SysStringLen(url));
    SysFreeString(url);
    UpdateForFolder(location, true);
  }
}

}  // namespace bar
