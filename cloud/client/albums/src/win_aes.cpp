// AES-CBC encryption through the CryptoAPI layer.
#include "albums/win_aes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "win/error.h"

namespace skydesk {

namespace {

// Container name used when the caller gives none; the constructor then also sets
// DeleteKeySetOnClose so the container does not outlive the object.
constexpr const wchar_t* kTemporaryContainer = L"Temporary - OK to Delete";
constexpr const wchar_t* kProviderName = L"Microsoft Enhanced RSA and AES Cryptographic Provider";

struct ProviderRow {
  DWORD flags;
  bool needsNewKeySet;
};
// Tried in this order: open an existing key set, create one, then settle for a context without
// persisted keys. AcquireContext's loop bound is the literal 3, so a new row needs that bound
// changed too.
constexpr ProviderRow kProviders[] = {{0, false}, {CRYPT_NEWKEYSET, true}, {CRYPT_VERIFYCONTEXT, false}};

// Upper-case hex without prefix or padding, so 5 gives "5"; callers add the 0x. A DWORD needs at
// most 8 digits, well within the 16 characters.
std::string Hex(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

// Without ThrowOnError a failed acquisition still yields an object, but one with no provider, on
// which SetKey and SetKeyWithIv return false. With ThrowOnError the exception leaves the
// constructor, so the destructor doesn't run.
WinAES::WinAES(const wchar_t* container, unsigned flags) : flags_(flags) {
  if (container) {
    container_ = container;
  } else {
    container_ = kTemporaryContainer;
    flags_ |= DeleteKeySetOnClose;
  }
  try {
    AcquireContext(container_.c_str());
  } catch (const WinAESException&) {
    if (flags_ & ThrowOnError) throw;
  }
}

WinAES::~WinAES() {
  // The key handle belongs to the provider context, so it has to go before the context is
  // released.
  DestroyKey();
  if (provider_) CryptReleaseContext(provider_, 0);
  provider_ = 0;
  if ((flags_ & DeleteKeySetOnClose) && providerIndex_ >= 0) {
    // CRYPT_DELETEKEYSET gives back no usable handle, so there is nothing to release afterwards.
    HCRYPTPROV ignored = 0;
    CryptAcquireContextW(&ignored, container_.c_str(), kProviderName, PROV_RSA_AES, CRYPT_DELETEKEYSET);
  }
}

// Single exit for errors: throws with ThrowOnError, otherwise returns false, which lets callers
// write return Fail(...). The message is lost in the non-throwing mode; where a caller sets the
// last-error code, it does so before coming here.
bool WinAES::Fail(const std::string& message) {
  // Raised here and turned into false below unless the caller wants the exception.
  try {
    throw WinAESException(message);
  } catch (const WinAESException&) {
    if (flags_ & ThrowOnError) throw;
  }
  return false;
}

void WinAES::DestroyKey() {
  if (key_) CryptDestroyKey(key_);
  key_ = 0;
  // An IV is a parameter of the key handle, so it is gone with the key and Encrypt must refuse
  // until SetIv runs again.
  ivSet_ = false;
}

bool WinAES::AcquireContext(const wchar_t* container) {
  // Each row is tried with the given container, then with the null name, which means the default
  // container. That makes up to six attempts, or four when AllowNewKeySet is off and the creating
  // row is skipped.
  for (const wchar_t* name : {container, static_cast<const wchar_t*>(nullptr)}) {
    for (int row = 0; row < 3; ++row) {
      if (kProviders[row].needsNewKeySet && !(flags_ & AllowNewKeySet)) continue;
      HCRYPTPROV provider = 0;
      if (CryptAcquireContextW(&provider, name, nullptr, PROV_RSA_AES, kProviders[row].flags)) {
        provider_ = provider;
        providerIndex_ = row;
        return true;
      }
    }
  }
  return Fail("AcquireContext: CryptAcquireContext failed");
}

bool WinAES::SetKeyWithIv(const unsigned char* key, size_t keyLength, const unsigned char* iv, size_t ivLength) {
  // The old key goes before any check, so a call with bad arguments leaves the object without a
  // key rather than with the previous one.
  DestroyKey();
  if (!provider_) return Fail("SetKeyWithIv: Provider is not valid");
  if (!key) return Fail("SetKeyWithIv: Key buffer is not valid");
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) return Fail("SetKeyWithIv: Key size is not valid");
  if (!iv) return Fail("SetKeyWithIv: IV buffer is not valid");
  if (ivLength != 16) return Fail("SetKeyWithIv: IV size is not valid");
  // With ThrowOnError, SetKey and SetIv throw their own message from inside; the wrapping text
  // here is reached only when they return false.
  if (!SetKey(key, keyLength)) return Fail("SetKeyWithIv: SetKey failed");
  if (!SetIv(iv, ivLength)) return Fail("SetKeyWithIv: SetIv failed");
  return true;
}

bool WinAES::SetKey(const unsigned char* key, size_t keyLength) {
  DestroyKey();
  if (!provider_) return Fail("SetKey: Provider is not valid");
  if (!key) return Fail("SetKey: Key buffer is NULL");
  ALG_ID alg = 0;
  if (keyLength == 16) alg = CALG_AES_128;
  else if (keyLength == 24) alg = CALG_AES_192;
  else if (keyLength == 32) alg = CALG_AES_256;
  else return Fail("SetKey: Key size is not valid");
  // PLAINTEXTKEYBLOB layout: the 8-byte header, a 4-byte key length, then the raw key. A 32-byte
  // key makes 8 + 4 + 32 = 44 bytes.
  std::vector<BYTE> blob(sizeof(BLOBHEADER) + 4 + keyLength);
  // The blob holds the key in the clear: wiped on every path out.
  struct Wipe {
    std::vector<BYTE>& bytes;
    ~Wipe() { std::memset(bytes.data(), 0, bytes.size()); }
  } wipe{blob};
  const BLOBHEADER header{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, alg};
  const DWORD length = static_cast<DWORD>(keyLength);
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, &length, 4);
  if (blob.size() < sizeof header + 4 + keyLength) return Fail("SetKey: Unable to copy key");
  std::memcpy(blob.data() + sizeof header + 4, key, keyLength);
  HCRYPTKEY handle = 0;
  if (!CryptImportKey(provider_, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &handle))
    return Fail("SetKey: Import key failed");
  // Stored before the mode is set, so DestroyKey can release the handle even if the next call
  // fails. Encrypt still refuses it, since ivSet_ is false until SetIv succeeds.
  key_ = handle;
  const DWORD mode = CRYPT_MODE_CBC;
  if (!CryptSetKeyParam(key_, KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0)) return Fail("SetKey: Set CBC mode failed");
  return true;
}

bool WinAES::SetIv(const unsigned char* iv, size_t ivLength) {
  // Cleared first, so a failed attempt to change the IV blocks encryption instead of continuing
  // with the old one.
  ivSet_ = false;
  if (!key_) return Fail("SetIv: key is not valid");
  if (!iv) return Fail("SetIv: IV buffer is NULL");
  // CryptSetKeyParam takes no length for KP_IV and reads a whole block from the pointer, 16 bytes
  // for AES, so the size must be checked here.
  if (ivLength != 16) return Fail("SetIv: IV block size is not valid");
  if (!CryptSetKeyParam(key_, KP_IV, iv, 0)) return Fail("SetIv: Set IV failed");
  const DWORD mode = CRYPT_MODE_CBC;
  if (!CryptSetKeyParam(key_, KP_MODE, reinterpret_cast<const BYTE*>(&mode), 0)) return Fail("SetIv: Set CBC mode failed");
  ivSet_ = true;
  return true;
}

// Encrypts in place: buffer holds dataLength plain bytes on entry and outLength cipher bytes on
// success. outLength stays 0 on failure. Needs a key and then an IV set beforehand.
bool WinAES::Encrypt(unsigned char* buffer, size_t bufferSize, size_t dataLength, size_t& outLength) {
  outLength = 0;
  if (!key_) {
    SetLastError(NTE_BAD_KEY);
    return Fail("Encrypt(1): Key is not valid");
  }
  if (!buffer) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return Fail("Encrypt(1): Buffer is NULL");
  }
  // CBC padding always adds 1 to 16 bytes, so the buffer must exceed the data: 5 bytes become 16,
  // and 16 become 32.
  if (bufferSize < MaxCipherLen(dataLength)) {
    SetLastError(NTE_BUFFER_TOO_SMALL);
    return Fail("Encrypt(1): Buffer is too small");
  }
  if (!ivSet_) {
    SetLastError(NTE_INVALID_PARAMETER);
    return Fail("Encrypt(1): IV has not been set");
  }
  DWORD length = static_cast<DWORD>(dataLength);
  // TRUE marks the final block, which makes CryptoAPI add the padding. length goes in as the plain
  // size and comes back as the cipher size.
  if (!CryptEncrypt(key_, 0, TRUE, 0, buffer, &length, static_cast<DWORD>(bufferSize))) {
    // Read at once, before building the message can make calls that change it.
    const DWORD code = GetLastError();
    return Fail(std::string("Encrypt(1): CryptEncrypt failed - ") + ErrorName(code) + " (0x" + Hex(code) + ")");
  }
  outLength = length;
  return true;
}

// Copies the plain text into cipher and runs the in-place overload there. cipherLength is the
// capacity on entry and the bytes written on success; it becomes 0 if the encryption step fails,
// but keeps its value when an argument check fails. A null plain is accepted with length 0 and
// yields one block of padding.
bool WinAES::Encrypt(const unsigned char* plain, size_t plainLength, unsigned char* cipher, size_t& cipherLength) {
  if (!plain && plainLength != 0) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return Fail("Encrypt(2): Plain text buffer is not valid");
  }
  if (!cipher) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return Fail("Encrypt(2): Cipher text buffer is not valid");
  }
  const auto p = reinterpret_cast<uintptr_t>(plain), c = reinterpret_cast<uintptr_t>(cipher);
  // The comparison is inclusive, so buffers that merely touch are refused too: 16 plain bytes at
  // 1000 and a cipher buffer at 1016 count as overlapping.
  if (plain && c + cipherLength >= p && p + plainLength >= c) {
    SetLastError(NTE_BUFFERS_OVERLAP);
    return Fail("Encrypt(2): Buffers overlap");
  }
  // Guards only the copy below; room for padding is checked by the in-place overload.
  if (cipherLength < plainLength) {
    SetLastError(NTE_BUFFER_TOO_SMALL);
    return Fail("Encrypt(2): Unable to prepare plaintext buffer");
  }
  if (plainLength) std::memcpy(cipher, plain, plainLength);
  size_t out = 0;
  bool ok = false;
  // The inner exception is held back so that cipherLength is zeroed in both error modes before
  // Fail reports again with this overload's prefix.
  try {
    ok = Encrypt(cipher, cipherLength, plainLength, out);
  } catch (const WinAESException&) {
    ok = false;
  }
  if (!ok) {
    const DWORD code = GetLastError();
    cipherLength = 0;
    return Fail(std::string("Encrypt(2): Encryption failed - ") + ErrorName(code) + " (0x" + Hex(code) + ")");
  }
  cipherLength = out;
  return true;
}

// On success the caller owns out and frees it with delete[]; on failure out and outLength are
// untouched. A null plain returns false even with ThrowOnError and even for length 0, whereas
// other failures may throw, in which case the unique_ptr frees the buffer.
bool WinAES::EncryptToNew(const unsigned char* plain, size_t plainLength, unsigned char*& out, size_t& outLength) {
  if (!plain) return false;
  auto buffer = std::make_unique<unsigned char[]>(MaxCipherLen(plainLength));
  size_t length = MaxCipherLen(plainLength);
  if (!Encrypt(plain, plainLength, buffer.get(), length)) return false;
  out = buffer.release();
  outLength = length;
  return true;
}

// Returns string literals, so the result needs no freeing. Codes not listed give "Unknown", which
// is why the messages also carry the number, as in ERROR_ACCESS_DENIED (0x5).
const char* WinAES::ErrorName(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED: return "ERROR_ACCESS_DENIED";
    case ERROR_INVALID_HANDLE: return "ERROR_INVALID_HANDLE";
    case ERROR_DEV_NOT_EXIST: return "ERROR_DEV_NOT_EXIST";
    case ERROR_INVALID_PARAMETER: return "ERROR_INVALID_PARAMETER";
    case NTE_BAD_UID: return "NTE_BAD_UID";
    case NTE_BAD_HASH: return "NTE_BAD_HASH";
    case NTE_BAD_KEY: return "NTE_BAD_KEY";
    case NTE_BAD_LEN: return "NTE_BAD_LEN";
    case NTE_BAD_DATA: return "NTE_BAD_DATA";
    case NTE_BAD_VER: return "NTE_BAD_VER";
    case NTE_BAD_ALGID: return "NTE_BAD_ALGID";
    case NTE_BAD_FLAGS: return "NTE_BAD_FLAGS";
    case NTE_BAD_TYPE: return "NTE_BAD_TYPE";
    case NTE_BAD_KEY_STATE: return "NTE_BAD_KEY_STATE";
    case NTE_BAD_HASH_STATE: return "NTE_BAD_HASH_STATE";
    case NTE_NO_KEY: return "NTE_NO_KEY";
    case NTE_NO_MEMORY: return "NTE_NO_MEMORY";
    case NTE_EXISTS: return "NTE_EXISTS";
    case NTE_PERM: return "NTE_PERM";
    case NTE_NOT_FOUND: return "NTE_NOT_FOUND";
    case NTE_DOUBLE_ENCRYPT: return "NTE_DOUBLE_ENCRYPT";
    case NTE_BAD_PROVIDER: return "NTE_BAD_PROVIDER";
    case NTE_BAD_PROV_TYPE: return "NTE_BAD_PROV_TYPE";
    case NTE_BAD_KEYSET: return "NTE_BAD_KEYSET";
    case NTE_PROV_TYPE_NOT_DEF: return "NTE_PROV_TYPE_NOT_DEF";
    case NTE_PROV_TYPE_ENTRY_BAD: return "NTE_PROV_TYPE_ENTRY_BAD";
    case NTE_KEYSET_NOT_DEF: return "NTE_KEYSET_NOT_DEF";
    case NTE_KEYSET_ENTRY_BAD: return "NTE_KEYSET_ENTRY_BAD";
    case NTE_BAD_KEYSET_PARAM: return "NTE_BAD_KEYSET_PARAM";
    case NTE_FAIL: return "NTE_FAIL";
    case NTE_SYS_ERR: return "NTE_SYS_ERR";
    case NTE_SILENT_CONTEXT: return "NTE_SILENT_CONTEXT";
    case NTE_FIXEDPARAMETER: return "NTE_FIXEDPARAMETER";
    case NTE_INVALID_HANDLE: return "NTE_INVALID_HANDLE";
    case NTE_INVALID_PARAMETER: return "NTE_INVALID_PARAMETER";
    case NTE_BUFFER_TOO_SMALL: return "NTE_BUFFER_TOO_SMALL";
    case NTE_BUFFERS_OVERLAP: return "NTE_BUFFERS_OVERLAP";
    case NTE_DECRYPTION_FAILURE: return "NTE_DECRYPTION_FAILURE";
    case NTE_INTERNAL_ERROR: return "NTE_INTERNAL_ERROR";
    default: return "Unknown";
  }
}

}  // namespace skydesk
