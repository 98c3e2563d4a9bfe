// The pop-up settings of the maker's security suite. Before skydesk shows a pop-up of its
// own it asks the suite's utility library whether pop-ups are allowed now (the suite's
// server can switch them off, and the suite knows whether one of its family's pop-ups is
// on screen), and tells it when one is shown and when it closes. Without the suite every
// pop-up is allowed.
//
// The library's object is reached by GUID and called by slot (after the three IUnknown
// operations, slots 3 to 7 are not used here).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "win/unknwn.h"

namespace desk {

// The utility library's pop-up object.
struct IVexaPopup : IUnknown {
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT PopupIsEnableFromSvr(void* request, void* answer) = 0;  // 8
  virtual HRESULT PopupIsExist() = 0;                                   // 9: 1 when none is on screen
  virtual HRESULT SetPopupExistFlag() = 0;                              // 10
  virtual HRESULT ClearPopupExistFlag() = 0;                            // 11

 protected:
  ~IVexaPopup() = default;
};

// {AEF59C5A-6695-4F74-96A8-3F02A233F028}
inline constexpr GUID CLSID_VexaPopup = {0xAEF59C5A, 0x6695, 0x4F74, {0x96, 0xA8, 0x3F, 0x02, 0xA2, 0x33, 0xF0, 0x28}};

#pragma pack(push, 1)
// The request of slot 8 (218 bytes, little-endian; texts UTF-16 with their NUL).
struct PopupRequest {
  uint32_t size;             // 218
  char16_t productCode[33];  // "Vexapellor"
  char16_t productWord[33];  // "pellor"
  char16_t version[33];      // the client's "a.b.c.d"
  uint32_t word202;          // 24
  uint32_t word206;          // 0
  uint32_t word210;          // 4
  uint32_t word214;          // 15000
};
#pragma pack(pop)
static_assert(sizeof(PopupRequest) == 218);
static_assert(offsetof(PopupRequest, productCode) == 4 && offsetof(PopupRequest, productWord) == 70 &&
              offsetof(PopupRequest, version) == 136 && offsetof(PopupRequest, word202) == 202 &&
              offsetof(PopupRequest, word214) == 214);

// The answer of slot 8: five words, the second the enable flag.
struct PopupAnswer {
  uint32_t word0;
  uint32_t bEnablePopup;  // preset to 1
  uint32_t word8;
  uint32_t word12;
  uint32_t word16;
};
static_assert(sizeof(PopupAnswer) == 20 && offsetof(PopupAnswer, bEnablePopup) == 4);

// The request as sent; a version longer than the field is cut, its NUL kept.
PopupRequest MakePopupRequest(const std::wstring& version);
PopupAnswer MakePopupAnswer();

// The suite's program path as the App Paths entry names it ("" without the suite).
std::wstring SuiteProgramPath();

class CUtilPopup {
 public:
  using Log = std::function<void(const std::wstring& line)>;
  // `log` receives the lines of the calls (none when empty).
  explicit CUtilPopup(Log log = {}) : log_(std::move(log)) {}
  ~CUtilPopup() { Release(); }
  CUtilPopup(const CUtilPopup&) = delete;
  CUtilPopup& operator=(const CUtilPopup&) = delete;

  // Finds and loads the suite's utility library beside the suite's program (once it
  // loaded, nothing more); true always.
  bool Setup();
  // A pop-up object of the caller's in place of the library's (tests); taken over.
  void SetupWith(IVexaPopup* popup);
  // True when a pop-up may be shown: no suite, or its server allows them and none of its
  // family is on screen.
  bool IsEnabledFromServer();
  // 0 when the pop-up may go up (also without the suite), else the suite's refusal.
  HRESULT SetPopupExistFlag();
  void ClearPopupExistFlag();
  // Gives the object back (the main window does when it goes).
  void Release();
  bool IsLoaded() const { return loaded_ != 0; }

 private:
  void Write(const std::wstring& line) const {
    if (log_) log_(line);
  }

  int32_t loaded_ = 0;
  IVexaPopup* popup_ = nullptr;
  Log log_;
};

}  // namespace desk
