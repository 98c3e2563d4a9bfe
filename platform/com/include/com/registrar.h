// Registrar scripts: the text form in which a COM module describes the registry keys it
// writes on registration and removes on unregistration.
//
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove {1D39A523-4DF5-4562-8FFF-08C740632F4F} = s 'Menu handler'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Apartment'
//         }
//       }
//     }
//   }
//
// A block opens with a root (HKCR, HKCU, HKLM, HKU or their HKEY_ names). Each key line is
// an optional flag, a name, an optional "= type value" for the key's default value and an
// optional block of child keys and "val name = type value" lines. Types: s (string),
// d (32-bit number, decimal or 0x hex), b (hexadecimal bytes). Names and values may be
// quoted with single quotes ('' stands for one quote); a name such as {GUID} or * needs no
// quotes. %NAME% is replaced from the registrar's table (%% is one percent sign).
//
// Flags: NoRemove keeps the key on unregistration (its children are still processed);
// ForceRemove deletes the key with everything below it before it is written, and
// unregistration deletes it whole; Delete deletes the key on registration and writes
// nothing there. Every other key is removed on unregistration unless keys that the script
// did not write remain below it.
//
// The whole script is read before anything is written: a malformed script writes nothing
// and answers DISP_E_EXCEPTION with the reason in LastError(). Blocks nest at most 64 deep.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "win/unknwn.h"

namespace com {

class CRegistrar {
 public:
  // %NAME% -> value; names compare without regard to case.
  void AddReplacement(const std::wstring& name, const std::wstring& value);
  void ClearReplacements();
  // Per-user mode: keys under HKCR go to HKCU\Software\Classes instead.
  void SetPerUser(bool perUser) { m_perUser = perUser; }
  bool IsPerUser() const { return m_perUser; }

  // Script text in UTF-8.
  HRESULT Register(std::string_view script);
  HRESULT Unregister(std::string_view script);
  // Only reads: S_OK when the script is well formed.
  HRESULT Check(std::string_view script);

  const std::wstring& LastError() const { return m_error; }

  struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };

 private:
  HRESULT Run(std::string_view script, int mode);

  std::map<std::wstring, std::wstring, NoCase> m_replacements;
  bool m_perUser = false;
  std::wstring m_error;
};

}  // namespace com
