// The maker's base library: export table (entry 10: a file's trust verdict) and the
// signature object, both answering from the module signature check.
#include <atomic>
#include <cstdint>

#include "public/public_dll.h"
#include "public/zr_cert.h"
#include "public/zr_error.h"

#define VEXA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Kind numbering of the trust verdict: 1 certificate entry, 3 resource, 4 trailer.
std::int32_t TrustKind(std::int32_t kind) {
  return kind <= zr::kKindEntryFormat3 ? 1 : kind;
}

struct FileVerdict {
  bool read = false;
  std::int32_t verdict = 0;
  std::int32_t kind = -1;
};

FileVerdict Judge(const wchar_t* path) {
  FileVerdict v;
  std::uint8_t buffer[zr::kSignatureBufferSize];
  zr::SignatureCheckResult result;
  result.buffer = buffer;
  result.capacity = sizeof buffer;
  v.read = path && zr::CheckFileSignature(path, &result, &v.verdict);
  if (v.read && result.status == 0) v.kind = result.kind;
  return v;
}

class SignatureObject final : public pub::IVexaSignature {
 public:
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == pub::CLSID_VexaSignature)) return E_NOINTERFACE;
    AddRef();
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  int Open(const wchar_t* path, int) override {
    file_ = Judge(path);
    return file_.read ? 1 : 0;
  }
  int Reserved2() override { return 0; }
  int Reserved3() override { return 0; }
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int Reserved6() override { return 0; }
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int Reserved9() override { return 0; }
  int Reserved10() override { return 0; }
  int Reserved11() override { return 0; }
  int Reserved12() override { return 0; }
  int Reserved13() override { return 0; }
  int Reserved14() override { return 0; }
  int Reserved15() override { return 0; }
  int Reserved16() override { return 0; }
  int Reserved17() override { return 0; }
  int Reserved18() override { return 0; }
  // Property 3: resource verdict in bits 8-11; 4: certificate-entry verdict in bits
  // 12-15; 5: trailer verdict in bits 16-19.
  int QueryProperty(int property, DWORD* value) override {
    if (!value || !file_.read) return 0;
    const std::int32_t kind = TrustKind(file_.kind);
    const DWORD verdict = static_cast<DWORD>(file_.verdict) & 0xF;
    switch (property) {
      case 3: *value = kind == 3 ? verdict << 8 : 0; return 1;
      case 4: *value = kind == 1 ? verdict << 12 : 0; return 1;
      case 5: *value = kind == 4 ? verdict << 16 : 0; return 1;
      default: return 0;
    }
  }

 private:
  ~SignatureObject() = default;
  std::atomic<ULONG> refs_{1};
  FileVerdict file_;
};

}  // namespace

// Export entry 10: non-zero when the file carries a maker signature that verifies
// (expired or not); writes the kind (1 certificate entry, 3 resource, 4 trailer).
VEXA_EXPORT int VexaCheckFileTrust(const wchar_t* path, std::int32_t* kind) {
  if (kind) *kind = -1;
  FileVerdict v = Judge(path);
  if (!v.read || (v.verdict != zr::kVerdictExpired && v.verdict != zr::kVerdictValid)) return 0;
  if (kind) *kind = TrustKind(v.kind);
  return 1;
}

VEXA_EXPORT int InitLibs(pub::VexaExportBlock* block) {
  zr::AttachErrorStore();  // this library's copy of the public module joins the process store
  if (!block) return 1;
  if (block->capacity <= 10) return 1;
  block->table[10] = reinterpret_cast<void*>(&VexaCheckFileTrust);
  block->capacity = 11;
  return 0;
}

VEXA_EXPORT HRESULT CreateObject(const GUID* clsid, void** object) {
  if (!clsid || !object) return E_POINTER;
  *object = nullptr;
  if (!(*clsid == pub::CLSID_VexaSignature)) return CLASS_E_CLASSNOTAVAILABLE;
  *object = static_cast<pub::IVexaSignature*>(new SignatureObject);
  return S_OK;
}
