// The process's control container: its sites make the outside video player's control
// straight from the player's own file (signature-checked, no COM registration needed), and
// every other control as the framework does. Whether the player's control came this way is
// kept for the player code (IsPlayerControlLoaded).
#pragma once
#include <string>

#include "mfc/occ.h"

namespace desk {

// {F3D0D36F-23F8-4682-A195-74C92B03D4AF}
inline constexpr CLSID CLSID_PlayerControl = {0xF3D0D36F, 0x23F8, 0x4682, {0xA1, 0x95, 0x74, 0xC9, 0x2B, 0x03, 0xD4, 0xAF}};

class CCustomZaviSite : public COleControlSite {
 public:
  CCustomZaviSite(COleControlContainer* container, std::wstring playerFile)
      : COleControlSite(container), playerFile_(std::move(playerFile)) {}
  HRESULT CreateOrLoad(REFCLSID clsid, void* persist, BOOL storage, const wchar_t* license) override;

 private:
  std::wstring playerFile_;
};

class CCustomOccManager : public COccManager {
 public:
  // The player's file: beside the program when empty.
  explicit CCustomOccManager(std::wstring playerFile = {});
  COleControlSite* CreateSite(COleControlContainer* container) override;

 private:
  std::wstring playerFile_;
};

}  // namespace desk
