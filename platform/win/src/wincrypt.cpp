// CryptoAPI AES over OpenSSL: provider contexts, imported keys and CBC encryption.
#include "win/wincrypt.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "win/error.h"

namespace {

struct Provider {
  std::wstring container;
};

// An imported key with its cipher settings. iv starts a message; chain replaces it while midStream
// is true.
struct Key {
  std::vector<BYTE> bytes;
  DWORD mode = CRYPT_MODE_CBC;
  BYTE iv[16] = {};
  // The chaining value of a run of non-final calls.
  BYTE chain[16] = {};
  bool midStream = false;
};

// State shared by all the calls, guarded by lock. Providers and keys draw handles from one
// counter, so no number is issued twice between them, and starting at 1 leaves 0 to mean no
// handle.
struct Registry {
  std::mutex lock;
  std::set<std::wstring> containers;
  std::map<ULONG_PTR, std::unique_ptr<Provider>> providers;
  std::map<ULONG_PTR, std::unique_ptr<Key>> keys;
  ULONG_PTR next = 1;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// CryptImportKey admits only 16, 24 or 32 bytes, so the last branch stands for 32.
const EVP_CIPHER* Cipher(size_t keyLength, DWORD mode) {
  if (mode == CRYPT_MODE_ECB) {
    return keyLength == 16 ? EVP_aes_128_ecb() : keyLength == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  }
  return keyLength == 16 ? EVP_aes_128_cbc() : keyLength == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}

}  // namespace

BOOL CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR, DWORD type, DWORD flags) {
  if (!provider) return Fail(ERROR_INVALID_PARAMETER);
  *provider = 0;
  if (type != PROV_RSA_AES) return Fail(NTE_BAD_PROV_TYPE);
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  // A null container and an empty name are the same entry.
  const std::wstring name = container ? container : L"";
  if (flags & CRYPT_DELETEKEYSET) {
    // Deleting removes only the name. Contexts already open on it keep their handles, and
    // *provider stays 0.
    if (!r.containers.erase(name)) return Fail(NTE_BAD_KEYSET);
    return TRUE;
  }
  // A named container must exist, or be created with CRYPT_NEWKEYSET. A verify context skips the
  // container set altogether and accepts no further flags.
  if (!(flags & CRYPT_VERIFYCONTEXT)) {
    const bool exists = r.containers.count(name) != 0;
    if (flags & CRYPT_NEWKEYSET) {
      if (exists) return Fail(NTE_EXISTS);
      r.containers.insert(name);
    } else if (!exists) {
      return Fail(NTE_BAD_KEYSET);
    }
  } else if (flags & ~CRYPT_VERIFYCONTEXT) {
    return Fail(NTE_BAD_FLAGS);
  }
  const ULONG_PTR handle = r.next++;
  r.providers[handle] = std::make_unique<Provider>(Provider{name});
  *provider = handle;
  return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags) {
  if (flags) return Fail(NTE_BAD_FLAGS);
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  // Keys are stored apart from providers, so those imported through this context remain until
  // CryptDestroyKey.
  if (!r.providers.erase(provider)) return Fail(NTE_BAD_UID);
  return TRUE;
}

BOOL CryptImportKey(HCRYPTPROV provider, const BYTE* data, DWORD length, HCRYPTKEY pubKey, DWORD, HCRYPTKEY* key) {
  if (!key || !data) return Fail(ERROR_INVALID_PARAMETER);
  *key = 0;
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  if (!r.providers.count(provider)) return Fail(NTE_BAD_UID);
  if (pubKey != 0) return Fail(NTE_BAD_KEY);
  // The blob is a header, a 4-byte key length and the key bytes. This check covers the first two
  // parts before they are read.
  if (length < sizeof(BLOBHEADER) + 4) return Fail(NTE_BAD_DATA);
  BLOBHEADER header;
  std::memcpy(&header, data, sizeof header);
  if (header.bType != PLAINTEXTKEYBLOB) return Fail(NTE_BAD_TYPE);
  if (header.bVersion != CUR_BLOB_VERSION) return Fail(NTE_BAD_VER);
  DWORD keyLength = 0;
  std::memcpy(&keyLength, data + sizeof header, 4);
  const DWORD expected = header.aiKeyAlg == CALG_AES_128 ? 16 : header.aiKeyAlg == CALG_AES_192 ? 24
                         : header.aiKeyAlg == CALG_AES_256 ? 32 : 0;
  if (expected == 0) return Fail(NTE_BAD_ALGID);
  // Testing keyLength against the expected size first also bounds it to 32, so the sum cannot
  // overflow. Bytes after the key are ignored.
  if (keyLength != expected || length < sizeof header + 4 + keyLength) return Fail(NTE_BAD_DATA);
  auto made = std::make_unique<Key>();
  made->bytes.assign(data + sizeof header + 4, data + sizeof header + 4 + keyLength);
  const ULONG_PTR handle = r.next++;
  r.keys[handle] = std::move(made);
  *key = handle;
  return TRUE;
}

BOOL CryptDestroyKey(HCRYPTKEY key) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.keys.find(key);
  if (it == r.keys.end()) return Fail(NTE_BAD_KEY);
  std::fill(it->second->bytes.begin(), it->second->bytes.end(), BYTE{0});
  r.keys.erase(it);
  return TRUE;
}

BOOL CryptSetKeyParam(HCRYPTKEY key, DWORD param, const BYTE* data, DWORD) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.keys.find(key);
  if (it == r.keys.end()) return Fail(NTE_BAD_KEY);
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  Key& k = *it->second;
  if (param == KP_MODE) {
    DWORD mode = 0;
    std::memcpy(&mode, data, 4);
    if (mode != CRYPT_MODE_CBC && mode != CRYPT_MODE_ECB) return Fail(NTE_BAD_DATA);
    k.mode = mode;
  } else if (param == KP_IV) {
    std::memcpy(k.iv, data, 16);
    // A new IV ends any run in progress; otherwise the next call would go on from the old chaining
    // value.
    k.midStream = false;
  } else {
    return Fail(NTE_BAD_TYPE);
  }
  return TRUE;
}

BOOL CryptEncrypt(HCRYPTKEY key, ULONG_PTR hash, BOOL final, DWORD flags, BYTE* data, DWORD* dataLength,
                  DWORD bufferLength) {
  if (!dataLength) return Fail(ERROR_INVALID_PARAMETER);
  if (hash != 0 || flags != 0) return Fail(NTE_BAD_FLAGS);
  Registry& r = Reg();
  // Held through the whole encryption, so the key cannot be destroyed midway and chaining updates
  // follow one another in order.
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.keys.find(key);
  if (it == r.keys.end()) return Fail(NTE_BAD_KEY);
  Key& k = *it->second;
  const DWORD plain = *dataLength;
  // Only the final call pads, so earlier pieces must be whole 16-byte blocks.
  if (!final && plain % 16 != 0) return Fail(NTE_BAD_DATA);
  // Padding adds 1 to 16 bytes: a final 5 bytes need 16, and a final 16 need 32. A non-final 32
  // stays 32.
  const DWORD needed = final ? (plain / 16 + 1) * 16 : plain;
  // A null buffer asks only for the size and leaves the chaining state alone.
  if (!data) {
    *dataLength = needed;
    return TRUE;
  }
  if (bufferLength < needed) {
    *dataLength = needed;
    return Fail(ERROR_MORE_DATA);
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const BYTE* iv = k.midStream ? k.chain : k.iv;
  int written = 0, last = 0;
  // Encrypting into a separate buffer leaves the caller's data unchanged if OpenSSL fails.
  std::vector<BYTE> out(needed + 16);
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), Cipher(k.bytes.size(), k.mode), nullptr, k.bytes.data(), iv) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), final ? 1 : 0) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out.data(), &written, data, static_cast<int>(plain)) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
    return Fail(NTE_FAIL);
  }
  const DWORD total = static_cast<DWORD>(written + last);
  std::memcpy(data, out.data(), total);
  if (final) {
    // The next message starts again from iv.
    k.midStream = false;
  } else if (total >= 16) {
    // In CBC the last ciphertext block acts as the IV of what follows, so split calls give the
    // same output as one. After 32 bytes, chain holds bytes 16 to 31. An empty piece has no block
    // and leaves the state as it was.
    std::memcpy(k.chain, data + total - 16, 16);
    k.midStream = true;
  }
  *dataLength = total;
  return TRUE;
}
