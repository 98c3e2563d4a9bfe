// CExplorerBand: skybar's browser helper object, one per file-manager window.
//
// The file manager hands it the window's site (SetSite); the band keeps the window's bar
// object, listens to the browser's DWebBrowserEvents2 and on every completed navigation
// looks the location up in the account table: inside a sync folder the bar shows (or is
// re-targeted to) the owning account, outside every sync folder it is hidden once. When the
// window quits, the band tells skydesk that this window's bar goes away (33782, state 2).
#pragma once
#include <string>

#include "bar/accounts.h"
#include "bar/bar_object.h"
#include "com/atlbase.h"
#include "com/browser_interfaces.h"

namespace bar {

inline constexpr CLSID CLSID_ExplorerBand = {0xFF8EF35D, 0x7990, 0x4DF6, {0xA9, 0xE5, 0xF7, 0xD5, 0x48, 0xC2, 0x98, 0xAE}};
inline constexpr IID IID_IExplorerBand = {0x4E923D16, 0xA26C, 0x45EB, {0xB5, 0x41, 0x0D, 0x7E, 0x95, 0x58, 0x2F, 0x12}};

class CExplorerBand : public com::CComObjectRoot,
                      public IObjectWithSite,
                      public com::IDispEventSimpleImpl<CExplorerBand, &DIID_DWebBrowserEvents2>,
                      public IBarOwner {
 public:
  CExplorerBand();
  ~CExplorerBand() override;

  HRESULT FinalConstruct();
  HRESULT InternalQueryInterface(REFIID iid, void** out);
  static const std::vector<com::SinkEntry<CExplorerBand>>& SinkMap();

  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(REFIID riid, void** site) override;

  HRESULT NavigateComplete2(IDispatch* frame, VARIANT* url);
  HRESULT OnQuit();
  void UpdateForFolder(const std::wstring& location, bool force);
  void ReloadAccounts() override;
  void RecheckAccounts() override;

  // Read-outs (tests).
  CVexaCloudExplorerInjectObj& Bar() { return m_bar; }
  const AccountTable& Accounts() const { return m_accounts; }
  const std::wstring& LastFolder() const { return m_lastFolder; }

 private:
  void ReleaseBrowser();
  void NotifyBarClosing();
  // The browser's present location against the account table, forced.
  void UpdateForLocation();

  com::CComPtr<IUnknown> m_site;
  com::CComPtr<IShellBrowser> m_shellBrowser;
  com::CComPtr<IWebBrowser2> m_webBrowser;
  CVexaCloudExplorerInjectObj m_bar;
  AccountTable m_accounts;
  std::wstring m_lastFolder;
};

}  // namespace bar
