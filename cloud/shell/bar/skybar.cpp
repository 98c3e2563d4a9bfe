// skybar: the module that serves the file manager's cloud bar (the browser helper object
// CExplorerBand) and skybar's own context menu (CShellContextMenu), with their registration
// scripts, type library and the export that closes every file-manager window with a bar.
#include <cwctype>
#include <vector>

#include "bar/context_menu.h"
#include "bar/explorer_band.h"
#include "bar/module_ops.h"
#include "bar/protocol.h"
#include "com/ocidl.h"
#include "win/file.h"
#include "win/version.h"

WIN_FILE_VERSION(1, 0, 0, 1130);

namespace {

constexpr const wchar_t* kAppId = L"{587D88E2-0391-48EA-AB31-4541CEE38B8D}";
constexpr GUID kLibId = {0x7FC74430, 0x9619, 0x47D3, {0x8F, 0xDA, 0x36, 0xC8, 0x04, 0xC1, 0x58, 0x36}};
// The category of classes that may run in an app container.
constexpr CATID kAppContainerCategory = {0x59FB2056, 0xD625, 0x48D0, {0xA9, 0x44, 0x1A, 0x85, 0xB5, 0xAB, 0x26, 0x40}};

// Script 101: the application identifier.
const char kAppIdScript[] = R"(HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'ZovodUvaru'
    'ZovodUvaru.DLL'
    {
      val AppID = s '%APPID%'
    }
  }
})";

// Script 103: the band and its browser-helper-object key.
const char kBandScript[] = R"(HKCR
{
  ZovodUvaru.ExplorerBand.1 = s 'Vexa云盘状态栏'
  {
    CLSID = s '{FF8EF35D-7990-4DF6-A9E5-F7D548C298AE}'
  }
  ZovodUvaru.ExplorerBand = s 'Vexa云盘状态栏'
  {
    CLSID = s '{FF8EF35D-7990-4DF6-A9E5-F7D548C298AE}'
    CurVer = s 'ZovodUvaru.ExplorerBand.1'
  }
  NoRemove CLSID
  {
    ForceRemove {FF8EF35D-7990-4DF6-A9E5-F7D548C298AE} = s 'Vexa云盘状态栏'
    {
      ProgID = s 'ZovodUvaru.ExplorerBand.1'
      VersionIndependentProgID = s 'ZovodUvaru.ExplorerBand'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{7FC74430-9619-47D3-8FDA-36C804C15836}'
    }
  }
}
HKLM
{
  NoRemove SOFTWARE
  {
    NoRemove Microsoft
    {
      NoRemove Windows
      {
        NoRemove CurrentVersion
        {
          NoRemove Explorer
          {
            NoRemove 'Browser Helper Objects'
            {
              ForceRemove {FF8EF35D-7990-4DF6-A9E5-F7D548C298AE}
            }
          }
        }
      }
    }
  }
})";

// Script 104: the context menu for files, folders and folder backgrounds.
const char kMenuScript[] = R"(HKCR
{
  ZovodUvaru.ShellContextMenu.1 = s 'Vexa云盘右键菜单'
  {
    CLSID = s '{143B1A70-77D9-4398-A494-146324FF40E8}'
  }
  ZovodUvaru.ShellContextMenu = s 'Vexa云盘右键菜单'
  {
    CLSID = s '{143B1A70-77D9-4398-A494-146324FF40E8}'
    CurVer = s 'ZovodUvaru.ShellContextMenu.1'
  }
  NoRemove CLSID
  {
    ForceRemove {143B1A70-77D9-4398-A494-146324FF40E8} = s 'Vexa云盘右键菜单'
    {
      ProgID = s 'ZovodUvaru.ShellContextMenu.1'
      VersionIndependentProgID = s 'ZovodUvaru.ShellContextMenu'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{7FC74430-9619-47D3-8FDA-36C804C15836}'
    }
  }
  NoRemove *
  {
    NoRemove shellex
    {
      NoRemove ContextMenuHandlers
      {
        skybar = s '{143B1A70-77D9-4398-A494-146324FF40E8}'
      }
    }
  }
  NoRemove Directory
  {
    NoRemove Background
    {
      NoRemove ShellEx
      {
        NoRemove ContextMenuHandlers
        {
          skybar = s '{143B1A70-77D9-4398-A494-146324FF40E8}'
        }
      }
    }
    NoRemove ShellEx
    {
      NoRemove ContextMenuHandlers
      {
        skybar = s '{143B1A70-77D9-4398-A494-146324FF40E8}'
      }
    }
  }
  NoRemove Folder
  {
    NoRemove ShellEx
    {
      NoRemove ContextMenuHandlers
      {
        skybar = s '{143B1A70-77D9-4398-A494-146324FF40E8}'
      }
    }
  }
})";

com::CDllModule& Module() {
  static com::CDllModule module({com::ObjectFor<bar::CExplorerBand>(bar::CLSID_ExplorerBand, kBandScript),
                                 com::ObjectFor<bar::CShellContextMenu>(bar::CLSID_SkybarContextMenu, kMenuScript)},
                                kAppIdScript);
  static const bool once = [] {
    module.AddReplacement(L"APPID", kAppId);
    module.SetTypeLibrary({&kLibId, 1, 0, L"ZovodUvaru 1.0 Type Library",
                           {{&bar::IID_IExplorerBand, L"IExplorerBand"},
                            {&bar::IID_IShellContextMenu, L"IShellContextMenu"}}});
    const std::wstring& path = module.ModulePath();
    bar::CVexaCloudExplorerInjectObj::SetModuleFolder(path.substr(0, path.find_last_of(L'/')));
    return true;
  }();
  (void)once;
  return module;
}

bool InWebBrowser() {
  wchar_t path[520] = {};
  GetModuleFileNameW(nullptr, path, 520);
  return bar::IsWebBrowserProgram(path);
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out) *out = nullptr;
  // The band is registered as a browser helper object, but never runs inside the browser.
  if (InWebBrowser()) return E_NOINTERFACE;
  return Module().GetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return Module().CanUnloadNow(); }

STDAPI DllRegisterServer() {
  const HRESULT hr = Module().RegisterServer();
  com::CComPtr<ICatRegister> categories;
  if (SUCCEEDED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                 reinterpret_cast<void**>(&categories))) &&
      categories) {
    CATID ids[] = {kAppContainerCategory};
    categories->RegisterClassImplCategories(bar::CLSID_ExplorerBand, 1, ids);
  }
  return hr;
}

STDAPI DllUnregisterServer() { return Module().UnregisterServer(); }
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) { return Module().Install(install, commandLine); }

// Sends every bar window the close code; each bar closes its file-manager window.
extern "C" __attribute__((visibility("default"))) int CloseExplorerWithZizudOdu() {
  bar::CloseEveryBarWindow();
  return 0;
}
