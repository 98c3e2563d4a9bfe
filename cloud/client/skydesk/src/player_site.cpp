/*
 * Creates the player control straight from a given module file through its DllGetClassObject,
 * without needing a class registration. CCustomOccManager hands its file path to each site it
 * makes; CCustomZaviSite::CreateOrLoad then fills m_pObject, records the outcome with
 * SetPlayerControlLoaded and continues in the base class. Other controls go directly to the base.
 */
#include "skydesk/player_site.h"

#include "public/public_dll.h"
#include "skydesk/media_player_support.h"
#include "win/module.h"

namespace desk {

HRESULT CCustomZaviSite::CreateOrLoad(REFCLSID clsid, void* persist, BOOL storage, const wchar_t* license) {
  if (IsEqualCLSID(clsid, CLSID_PlayerControl) && m_pObject == nullptr) {
    IUnknown* made = nullptr;
    // The player's file runs code in this process: only once its signature is accepted.
    if (HMODULE player = pub::LoadVerifiedLibrary(playerFile_.c_str())) {
      auto getClass = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(player, "DllGetClassObject"));
      IClassFactory* factory = nullptr;
      if (getClass != nullptr && !FAILED(getClass(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
          factory != nullptr) {
        void* object = nullptr;
        if (!FAILED(factory->CreateInstance(nullptr, IID_IOleObject, &object))) made = static_cast<IUnknown*>(object);
        factory->Release();
      }
    }
    // The site takes over the reference from CreateInstance. After any failure this stays null,
    // and the base call below still runs.
    m_pObject = made;
    SetPlayerControlLoaded(made != nullptr);
  }
  return COleControlSite::CreateOrLoad(clsid, persist, storage, license);
}

CCustomOccManager::CCustomOccManager(std::wstring playerFile)
    : playerFile_(playerFile.empty() ? GetPlayerExePath() : std::move(playerFile)) {}

COleControlSite* CCustomOccManager::CreateSite(COleControlContainer* container) {
  return new CCustomZaviSite(container, playerFile_);
}

}  // namespace desk
