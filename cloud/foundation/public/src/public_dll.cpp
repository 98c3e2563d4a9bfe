#include "public/public_dll.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "public/zr_cert.h"
#include "win/error.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/module.h"

namespace pub {

CVexaPublicDLLCore::CVexaPublicDLLCore() {
  exports_.capacity = 256;
  InitializeCriticalSection(&lock_);
}

CVexaPublicDLLCore::~CVexaPublicDLLCore() {
  DeleteCriticalSection(&lock_);
  if (module_) FreeLibrary(module_);
}

bool CVexaPublicDLLCore::Load(const wchar_t* path) {
  HMODULE module = LoadSignedLibrary(path);
  if (!module) return false;
  auto initLibs = reinterpret_cast<InitLibsProc>(GetProcAddress(module, "InitLibs"));
  createObject_ = reinterpret_cast<CreateObjectProc>(GetProcAddress(module, "CreateObject"));
  int result = 0;
  if (initLibs) {
    exports_.capacity = 256;
    result = initLibs(&exports_);
    if (exports_.capacity > 256) exports_.capacity = 256;  // never trust a larger count
  } else {
    result = createObject_ ? 0 : E_FAIL;
  }
  if (result == 0) {
    module_ = module;
    return true;
  }
  FreeLibrary(module);
  module_ = nullptr;
  createObject_ = nullptr;
  return false;
}

bool CVexaPublicDLLCore::LoadOnce(const wchar_t* path) {
  if (attempted_) return loaded_ != 0;
  EnterCriticalSection(&lock_);
  if (!attempted_) {
    loaded_ = Load(path) ? 1 : 0;
    InterlockedExchange(&attempted_, 1);
  }
  LeaveCriticalSection(&lock_);
  return loaded_ != 0;
}

HRESULT CVexaPublicDLLCore::CreateObject(const GUID& clsid, void** object) {
  if (!createObject_) return E_NOTIMPL;
  return createObject_(&clsid, object);
}

bool CVexaPublicDLLCore::GetExport(DWORD index, void** entry) const {
  if (!module_ || !entry || index >= exports_.capacity) return false;
  *entry = exports_.table[index];
  return true;
}

bool LoadVexaBase(const wchar_t* path) { return CVexaBaseExportFuncs::Instance().LoadOnce(path); }

HMODULE LoadSignedLibrary(const wchar_t* nameOrPath) {
  if (!nameOrPath || !*nameOrPath) return nullptr;
  if (HMODULE loaded = GetModuleHandleW(nameOrPath)) {
    std::wstring full = win::ModulePath(loaded);
    if (!full.empty() && full.size() < 520) return LoadLibraryW(full.c_str());
  }
  if (QuerySelfProtectionForProcess()) return LoadLibraryW(nameOrPath);
  if (!zr::HasLoadableSignature(nameOrPath)) return nullptr;
  return LoadLibraryW(nameOrPath);
}

bool FindVexaBasePath(wchar_t* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return false;
  std::wstring folder = win::ProgramDir();
  if (folder.size() > 260) folder.resize(260);
  for (const wchar_t* relative : {L"/", L"/../"}) {
    std::wstring candidate = folder + relative + kVexaBaseFileName;
    if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::wcsncpy(buffer, candidate.c_str(), capacity - 1);
      buffer[capacity - 1] = L'\0';
      return true;
    }
  }
  return false;
}

DWORD QuerySelfProtection(DWORD, DWORD defaultAnswer) {
  // The security suite's self-protection device does not exist on this platform, so
  // every query takes the path of a missing device.
  return defaultAnswer ? 1 : 0;
}

bool QuerySelfProtectionForProcess() { return QuerySelfProtection(GetCurrentProcessId(), 0) != 0; }

HRESULT CreateVexaSignatureObject(IVexaSignature** object) {
  return CVexaBaseExportFuncs::Instance().CreateObject(CLSID_VexaSignature, reinterpret_cast<void**>(object));
}

bool IsTrustedModule(const wchar_t* path, std::int32_t* kind) {
  void* entry = nullptr;
  if (CVexaBaseExportFuncs::Instance().GetExport(10, &entry) && entry)
    return reinterpret_cast<CheckFileTrustProc>(entry)(path, kind) != 0;
  IVexaSignature* signature = nullptr;
  if (FAILED(CreateVexaSignatureObject(&signature)) || !signature) return false;
  if (kind) *kind = -1;
  bool trusted = false;
  DWORD value = 0;
  if (signature->Open(path, 0)) {
    if (signature->QueryProperty(4, &value) && ((value >> 12) & 0xF) >= 2 && ((value >> 12) & 0xF) <= 3) {
      if (kind) *kind = 1;
      trusted = true;
    } else if (signature->QueryProperty(5, &value) && ((value >> 16) & 0xF) == 3) {
      if (kind) *kind = 4;
      trusted = true;
    } else if (signature->QueryProperty(3, &value) && ((value >> 8) & 0xF) == 3) {
      if (kind) *kind = 3;
      trusted = true;
    }
  }
  signature->Release();
  return trusted;
}

namespace {
volatile LONG g_baseAttempted = 0;
DamagedFilePrompt g_prompt = nullptr;
}  // namespace

bool EnsureVexaBaseLoaded() {
  if (g_baseAttempted) return true;
  wchar_t path[260] = {};
  bool ok = FindVexaBasePath(path, 260) && path[0] == L'/' && LoadVexaBase(path);
  InterlockedExchange(&g_baseAttempted, 1);
  return ok;
}

bool IsModuleTrusted(const wchar_t* path) {
  if (!EnsureVexaBaseLoaded()) return false;
  if (QuerySelfProtectionForProcess()) return true;
  std::int32_t kind = -1;
  return IsTrustedModule(path, &kind) && kind != 3;
}

void SetDamagedFilePrompt(DamagedFilePrompt prompt) { g_prompt = prompt; }

std::wstring DamagedFileText(const std::wstring& caption, const std::wstring& path) {
  return L"发现" + caption + L"的文件已被破坏，不是原版文件。\n请重新安装" + caption +
         L"并进行木马扫描。\n\n被破坏的文件：" + path + L"\n\n是否立即下载最新版？  ";
}

bool VerifyModuleOrExit(const wchar_t* path) {
  if (IsModuleTrusted(path)) return true;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return false;
  const std::wstring caption = L"Gardel";
  if (g_prompt) g_prompt(DamagedFileText(caption, path), caption);
  std::exit(0);
}

HMODULE LoadVerifiedLibrary(const wchar_t* path) {
  return VerifyModuleOrExit(path) ? LoadLibraryW(path) : nullptr;
}

}  // namespace pub
