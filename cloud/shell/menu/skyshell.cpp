// skyshell: the module that serves the save and share menu handler to the file manager,
// registered machine-wide or, through DllInstall "user", for the current user.
#include "com/atlbase.h"
#include "shell/context_menu.h"

namespace {

// The application identifier.
const char kAppIdScript[] = R"(HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'skyshell'
    'skyshell.DLL'
    {
      val AppID = s '%APPID%'
    }
  }
})";

// The class and its handler keys for every file, shortcut files and folders.
const char kMenuScript[] = R"(HKCR
{
  skyshell.ShellContextMenu.1 = s 'Vexa云盘右键菜单'
  {
    CLSID = s '{1D39A523-4DF5-4562-8FFF-08C740632F4F}'
  }
  skyshell.ShellContextMenu = s 'Vexa云盘右键菜单'
  {
    CLSID = s '{1D39A523-4DF5-4562-8FFF-08C740632F4F}'
    CurVer = s 'skyshell.ShellContextMenu.1'
  }
  NoRemove CLSID
  {
    ForceRemove {1D39A523-4DF5-4562-8FFF-08C740632F4F} = s 'Vexa云盘右键菜单'
    {
      ProgID = s 'skyshell.ShellContextMenu.1'
      VersionIndependentProgID = s 'skyshell.ShellContextMenu'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{55AE9505-318A-49A6-8D28-6EBAC07504A2}'
    }
  }
  NoRemove *
  {
    NoRemove shellex
    {
      NoRemove ContextMenuHandlers
      {
        skyshell = s '{1D39A523-4DF5-4562-8FFF-08C740632F4F}'
      }
    }
  }
  NoRemove lnkfile
  {
    NoRemove shellex
    {
      NoRemove ContextMenuHandlers
      {
        skyshell = s '{1D39A523-4DF5-4562-8FFF-08C740632F4F}'
      }
    }
  }
  NoRemove Directory
  {
    NoRemove ShellEx
    {
      NoRemove ContextMenuHandlers
      {
        skyshell = s '{1D39A523-4DF5-4562-8FFF-08C740632F4F}'
      }
    }
  }
})";

com::CDllModule& Module() {
  static com::CDllModule module({com::ObjectFor<shell::CShellContextMenu>(shell::CLSID_ShellContextMenu, kMenuScript)},
                                kAppIdScript);
  static const bool once = [] {
    module.AddReplacement(L"APPID", shell::kSkyshellAppId);
    const std::wstring& path = module.ModulePath();
    module.SetTypeLibrary({&shell::LIBID_skyshellLib, 1, 0, L"skyshell 1.0 Type Library",
                           {{&shell::IID_IShellContextMenu, L"IShellContextMenu"}}});
    shell::CShellContextMenu::SetModuleFolder(path.substr(0, path.find_last_of(L'/')));
    return true;
  }();
  (void)once;
  return module;
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) { return Module().GetClassObject(clsid, iid, out); }
STDAPI DllCanUnloadNow() { return Module().CanUnloadNow(); }
STDAPI DllRegisterServer() { return Module().RegisterServer(); }
STDAPI DllUnregisterServer() { return Module().UnregisterServer(); }
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) { return Module().Install(install, commandLine); }
