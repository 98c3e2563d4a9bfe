// The file manager's browser side as its browser helper objects see it: the object-with-site
// interface each helper implements, the site's service provider, the shell browser with its
// active shell view, the web-browser automation object with its DWebBrowserEvents2
// connection point. Only the operations that the helpers call are declared. A file manager
// host (outside/filemanager) implements them; the extension modules call them.
#pragma once
#include "com/ocidl.h"
#include "com/oleauto.h"
#include "win/ole.h"
#include "win/user.h"

inline constexpr IID IID_IObjectWithSite = {0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};
inline constexpr IID IID_IServiceProvider = {0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
inline constexpr IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellBrowser = {0x000214E2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellView = {0x000214E3, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
// The service under which the site hands out its web-browser object.
inline constexpr GUID SID_SWebBrowserApp = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID SID_SShellBrowser = IID_IShellBrowser;
inline constexpr IID DIID_DWebBrowserEvents2 = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// Dispatch ids of DWebBrowserEvents2 that the file manager fires.
constexpr DISPID DISPID_COMMANDSTATECHANGE = 105;
constexpr DISPID DISPID_NAVIGATECOMPLETE2 = 252;  // (IDispatch* frame, VARIANT* URL as a BSTR)
constexpr DISPID DISPID_ONQUIT = 253;             // ()

// GetItemObject's item sets.
constexpr UINT SVGIO_BACKGROUND = 0x0;
constexpr UINT SVGIO_SELECTION = 0x1;
constexpr UINT SVGIO_ALLVIEW = 0x2;

struct IObjectWithSite : IUnknown {
  virtual HRESULT SetSite(IUnknown* site) = 0;
  virtual HRESULT GetSite(REFIID riid, void** site) = 0;
};

struct IServiceProvider : IUnknown {
  virtual HRESULT QueryService(REFGUID service, REFIID riid, void** object) = 0;
};

struct IOleWindow : IUnknown {
  virtual HRESULT GetWindow(HWND* window) = 0;
};

struct IShellView : IOleWindow {
  virtual HRESULT Refresh() = 0;
  // SVGIO_SELECTION with IID_IDataObject: the selected items as CF_HDROP.
  virtual HRESULT GetItemObject(UINT items, REFIID riid, void** object) = 0;
};

struct IShellBrowser : IOleWindow {
  virtual HRESULT QueryActiveShellView(IShellView** view) = 0;
};

struct IWebBrowser2 : IDispatch {
  // The location shown, as a "file:" URL.
  virtual HRESULT get_LocationURL(BSTR* url) = 0;
};
