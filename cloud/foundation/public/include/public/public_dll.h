// Loader of the maker's public libraries: each library is loaded once per process,
// only after its signature check accepts it, and hands out its export table and
// objects. Also the verdict sources of the verified load of every other library.
#pragma once
#include <string>

#include "win/sync.h"
#include "win/types.h"

namespace pub {

// File name of the maker's base library beside the program.
inline constexpr wchar_t kVexaBaseFileName[] = L"Vexabase.so";

struct VexaExportBlock {
  DWORD capacity;
  void* table[256];
};
using InitLibsProc = int (*)(VexaExportBlock* block);
using CreateObjectProc = HRESULT (*)(const GUID* clsid, void** object);
// Export entry 10 of the base library: non-zero when the file is a trusted maker
// module; writes the signature kind.
using CheckFileTrustProc = int (*)(const wchar_t* path, std::int32_t* kind);

// The base library's signature object: after the three IUnknown operations, its first
// operation opens a file, its nineteenth reads a property.
struct IVexaSignature {
  virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual int Open(const wchar_t* path, int flags) = 0;
  virtual int Reserved2() = 0;
  virtual int Reserved3() = 0;
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
  virtual int Reserved6() = 0;
  virtual int Reserved7() = 0;
  virtual int Reserved8() = 0;
  virtual int Reserved9() = 0;
  virtual int Reserved10() = 0;
  virtual int Reserved11() = 0;
  virtual int Reserved12() = 0;
  virtual int Reserved13() = 0;
  virtual int Reserved14() = 0;
  virtual int Reserved15() = 0;
  virtual int Reserved16() = 0;
  virtual int Reserved17() = 0;
  virtual int Reserved18() = 0;
  virtual int QueryProperty(int property, DWORD* value) = 0;

 protected:
  ~IVexaSignature() = default;
};
// {6066F80A-4B6D-4D49-B5DC-DB9D1DD07253}
inline constexpr GUID CLSID_VexaSignature = {0x6066F80A, 0x4B6D, 0x4D49, {0xB5, 0xDC, 0xDB, 0x9D, 0x1D, 0xD0, 0x72, 0x53}};

class CVexaPublicDLLCore {
 public:
  CVexaPublicDLLCore();
  virtual ~CVexaPublicDLLCore();
  bool Load(const wchar_t* path);
  bool LoadOnce(const wchar_t* path);
  HRESULT CreateObject(const GUID& clsid, void** object);
  bool GetExport(DWORD index, void** entry) const;
  bool IsLoaded() const { return module_ != nullptr; }
  CVexaPublicDLLCore(const CVexaPublicDLLCore&) = delete;
  CVexaPublicDLLCore& operator=(const CVexaPublicDLLCore&) = delete;

 private:
  HMODULE module_ = nullptr;
  CreateObjectProc createObject_ = nullptr;
  VexaExportBlock exports_{};
  CRITICAL_SECTION lock_;
  volatile LONG attempted_ = 0;
  LONG loaded_ = 0;
};

template <class T>
class CVexaPublicDLLHelper : public CVexaPublicDLLCore {
 public:
  static T& Instance() {
    static T instance;
    return instance;
  }
};

class CVexaBaseExportFuncs : public CVexaPublicDLLHelper<CVexaBaseExportFuncs> {};
class CVexaConfExportFuncs : public CVexaPublicDLLHelper<CVexaConfExportFuncs> {};
class CVexaUtilExportFuncs : public CVexaPublicDLLHelper<CVexaUtilExportFuncs> {};

bool LoadVexaBase(const wchar_t* path);
HMODULE LoadSignedLibrary(const wchar_t* nameOrPath);
bool FindVexaBasePath(wchar_t* buffer, size_t capacity);
// The security suite's self-protection answer for a process; the default when the
// suite's device is not there.
DWORD QuerySelfProtection(DWORD processId, DWORD defaultAnswer);
bool QuerySelfProtectionForProcess();
HRESULT CreateVexaSignatureObject(IVexaSignature** object);
bool IsTrustedModule(const wchar_t* path, std::int32_t* kind);

// Verified load of the other libraries of the program.
bool EnsureVexaBaseLoaded();
bool IsModuleTrusted(const wchar_t* path);
// Shown for a damaged file (text, caption) by the program's user interface, which also
// opens the download address when the user answers Yes; the process then ends.
using DamagedFilePrompt = bool (*)(const std::wstring& text, const std::wstring& caption);
void SetDamagedFilePrompt(DamagedFilePrompt prompt);
std::wstring DamagedFileText(const std::wstring& caption, const std::wstring& path);
bool VerifyModuleOrExit(const wchar_t* path);
HMODULE LoadVerifiedLibrary(const wchar_t* path);

}  // namespace pub
