// Structured storage: OLE2 compound files (a file system inside one file) read and
// written with the Windows interface shape: StgOpenStorage / StgCreateDocfile give an
// IStorage; storages hold nested storages and streams (IStream), enumerated with
// EnumElements. Objects are reference counted (AddRef / Release); StgPtr holds one.
//
// Reading: StgOpenStorage opens an existing compound file read-only (STGM_READ; other
// access modes fail with STG_E_INVALIDFLAG). Element names are compared without regard
// to case, as compound files do. A file that is not a compound file, or whose
// directory is damaged, fails with STG_E_FILEALREADYEXISTS (Windows' answer for "exists
// but is not a storage"); a missing file with STG_E_FILENOTFOUND. Stream contents are
// read on demand; a damaged sector chain makes Read fail with STG_E_READFAULT.
//
// Writing: StgCreateDocfile (STGM_CREATE | STGM_WRITE or STGM_READWRITE) makes an empty
// storage in memory; CreateStorage / CreateStream add elements (names of 1 to 31
// characters without '/', '\\', ':' or '!'), and Commit on the root, or the last
// Release of the root, writes the whole file (replacing the file atomically). Commit
// reports a failed write with STG_E_WRITEFAULT.
//
// Objects of one open file are used by one thread at a time.
#pragma once
#include <string>
#include <utility>

#include "win/types.h"

constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_DIRECT = 0x00000000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;

constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STGC_DEFAULT = 0;

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);
constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);

// Element description. The name is a string of its own here (no task-memory block to free).
struct STATSTG {
  std::wstring pwcsName;
  DWORD type = 0;  // STGTY_STORAGE or STGTY_STREAM
  ULARGE_INTEGER cbSize{};
  DWORD grfMode = 0;
};

class IStgUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IStgUnknown() = default;
};

class IStream : public IStgUnknown {
 public:
  // Reads up to cb bytes at the current position; *read (when given) gets the count.
  // Reading at or past the end gives S_OK with 0 bytes.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* read) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* written) = 0;
  // A position before the start fails with STG_E_INVALIDFUNCTION; past the end is allowed.
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

class IEnumSTATSTG : public IStgUnknown {
 public:
  // S_OK when celt elements were fetched, S_FALSE when fewer (the end was reached).
  virtual HRESULT Next(ULONG celt, STATSTG* elements, ULONG* fetched) = 0;
  virtual HRESULT Reset() = 0;
};

class IStorage : public IStgUnknown {
 public:
  virtual HRESULT CreateStream(LPCWSTR name, DWORD mode, DWORD reserved1, DWORD reserved2, IStream** out) = 0;
  virtual HRESULT OpenStream(LPCWSTR name, void* reserved1, DWORD mode, DWORD reserved2, IStream** out) = 0;
  virtual HRESULT CreateStorage(LPCWSTR name, DWORD mode, DWORD reserved1, DWORD reserved2, IStorage** out) = 0;
  virtual HRESULT OpenStorage(LPCWSTR name, IStorage* priority, DWORD mode, void* exclude, DWORD reserved,
                              IStorage** out) = 0;
  virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** out) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

HRESULT StgOpenStorage(LPCWSTR path, IStorage* priority, DWORD mode, void* exclude, DWORD reserved, IStorage** out);
HRESULT StgCreateDocfile(LPCWSTR path, DWORD mode, DWORD reserved, IStorage** out);
// S_OK when the file is a compound file, S_FALSE when it is not, STG_E_FILENOTFOUND when missing.
HRESULT StgIsStorageFile(LPCWSTR path);

namespace win {
// Owns one reference of a storage object.
template <class T>
class StgPtr {
 public:
  StgPtr() = default;
  StgPtr(const StgPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  StgPtr(StgPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  StgPtr& operator=(StgPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~StgPtr() { reset(); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters: releases what is held and hands out the slot.
  T** put() {
    reset();
    return &p_;
  }

 private:
  T* p_ = nullptr;
};
}  // namespace win
