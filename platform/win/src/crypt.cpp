// Data protection with AES-256-GCM under a per-user or the machine's key file.
#include "win/crypt.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "config_file.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/text.h"

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr BYTE kMagic[4] = {'S', 'P', 'D', 'B'};
// The version byte also names the key: 1 the user's, 2 the machine's (authenticated with
// the rest of the header, so it cannot be switched).
constexpr BYTE kVersionUser = 1;
constexpr BYTE kVersionMachine = 2;
constexpr std::size_t kFixedHeader = 4 + 1 + kNonceSize + 4;  // magic, version, nonce, description length

struct Key {
  BYTE bytes[kKeySize];
  ~Key() { OPENSSL_cleanse(bytes, sizeof(bytes)); }
};

// The two keys. A user's key is the user's own (0600 in the user's configuration folder).
// The machine's key is what CRYPTPROTECT_LOCAL_MACHINE seals with: every user of the
// machine may open such a blob, as on Windows, so the key file is readable by all (0644)
// in the machine's configuration folder (0755), and only its owner may change it. The
// owner must be root or the user reading it: a key planted by another user would let that
// user read what is sealed with it.
enum class Scope { User, Machine };

std::string KeyPath(Scope scope) {
  return scope == Scope::User ? win::WideToUtf8(win::ConfigRoot()) + "/protect.key"
                              : win::WideToUtf8(win::MachineConfigRoot()) + "/protect-machine.key";
}

// Reads the key; ENOENT when there is none yet. Refuses a file that is not the user's own
// (a machine key: that anyone but root or the user can write).
int ReadKey(const std::string& path, Scope scope, Key& key) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  auto owned = [&] {
    return scope == Scope::User ? st.st_uid == ::geteuid()
                                : (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & 022) == 0;
  };
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode) || !owned()) {
    err = EACCES;
  } else if (st.st_size != static_cast<off_t>(kKeySize) ||
             ::read(fd, key.bytes, kKeySize) != static_cast<ssize_t>(kKeySize)) {
    err = EILSEQ;
  } else if (scope == Scope::User && (st.st_mode & 077) != 0) {
    ::fchmod(fd, 0600);
  }
  ::close(fd);
  return err;
}

// Makes the key on first use. Two processes racing both end up with the one that was
// linked into place first. Making the machine key needs the right to write the machine's
// folder (root, or whoever the folder was made for); without it the call fails with EACCES.
int CreateKey(const std::string& path, Scope scope, Key& key) {
  if (scope == Scope::Machine && !win::CreateFolderTree(win::MachineConfigRoot(), 0755)) return EACCES;
  if (RAND_bytes(key.bytes, static_cast<int>(kKeySize)) != 1) return EIO;
  std::string temp = path + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  if (::fchmod(fd, scope == Scope::User ? 0600 : 0644) != 0 ||
      ::write(fd, key.bytes, kKeySize) != static_cast<ssize_t>(kKeySize) || ::fsync(fd) != 0)
    err = errno ? errno : EIO;
  ::close(fd);
  if (err == 0 && ::link(temp.c_str(), path.c_str()) != 0) err = errno;
  ::unlink(temp.c_str());
  if (err == EEXIST) return ReadKey(path, scope, key);
  return err;
}

int LoadKey(Scope scope, Key& key, bool create) {
  std::string path = KeyPath(scope);
  int err = ReadKey(path, scope, key);
  if (err == ENOENT && create) err = CreateKey(path, scope, key);
  return err;
}

void PutU32(std::vector<BYTE>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

std::uint32_t GetU32(const BYTE* p) {
  return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}

// Additional authenticated data: the blob header followed by the entropy with its length.
std::vector<BYTE> AssociatedData(const BYTE* header, std::size_t headerSize, const DATA_BLOB* entropy) {
  std::vector<BYTE> aad(header, header + headerSize);
  DWORD n = entropy && entropy->pbData ? entropy->cbData : 0;
  PutU32(aad, n);
  if (n) aad.insert(aad.end(), entropy->pbData, entropy->pbData + n);
  return aad;
}

struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

bool Seal(const Key& key, const BYTE* nonce, const std::vector<BYTE>& aad, const BYTE* in, int inLen, BYTE* out,
          BYTE* tag) {
  CipherCtx c;
  int len = 0;
  return c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
         EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes, nonce) == 1 &&
         EVP_EncryptUpdate(c.ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1 &&
         (inLen == 0 || EVP_EncryptUpdate(c.ctx, out, &len, in, inLen) == 1) &&
         EVP_EncryptFinal_ex(c.ctx, out + (inLen ? len : 0), &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
}

bool Open(const Key& key, const BYTE* nonce, const std::vector<BYTE>& aad, const BYTE* in, int inLen,
          const BYTE* tag, BYTE* out) {
  CipherCtx c;
  int len = 0;
  BYTE tagCopy[kTagSize];
  std::memcpy(tagCopy, tag, kTagSize);
  return c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
         EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes, nonce) == 1 &&
         EVP_DecryptUpdate(c.ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1 &&
         (inLen == 0 || EVP_DecryptUpdate(c.ctx, out, &len, in, inLen) == 1) &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tagCopy) == 1 &&
         EVP_DecryptFinal_ex(c.ctx, out + (inLen ? len : 0), &len) == 1;
}

bool BadBlob(const DATA_BLOB* b) { return !b || (b->cbData && !b->pbData); }

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}

BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                      DWORD flags, DATA_BLOB* out) {
  if (BadBlob(in) || !out || (entropy && BadBlob(entropy)) || in->cbData > 0x7FFF0000u)
    return Fail(ERROR_INVALID_PARAMETER);
  Scope scope = (flags & CRYPTPROTECT_LOCAL_MACHINE) ? Scope::Machine : Scope::User;
  Key key;
  if (int err = LoadKey(scope, key, true)) return Fail(err == EILSEQ ? ERROR_INVALID_DATA : ErrnoToWin32(err));

  std::string desc = win::WideToUtf8(description ? description : L"");
  std::vector<BYTE> header(kMagic, kMagic + 4);
  header.push_back(scope == Scope::User ? kVersionUser : kVersionMachine);
  BYTE nonce[kNonceSize];
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return Fail(ERROR_INVALID_FUNCTION);
  header.insert(header.end(), nonce, nonce + kNonceSize);
  PutU32(header, static_cast<std::uint32_t>(desc.size()));
  header.insert(header.end(), desc.begin(), desc.end());

  std::size_t total = header.size() + in->cbData + kTagSize;
  auto* blob = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, total));
  if (!blob) return FALSE;
  std::memcpy(blob, header.data(), header.size());
  BYTE* cipher = blob + header.size();
  std::vector<BYTE> aad = AssociatedData(header.data(), header.size(), entropy);
  if (!Seal(key, nonce, aad, in->pbData, static_cast<int>(in->cbData), cipher, cipher + in->cbData)) {
    LocalFree(blob);
    return Fail(ERROR_INVALID_FUNCTION);
  }
  out->pbData = blob;
  out->cbData = static_cast<DWORD>(total);
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                        DWORD, DATA_BLOB* out) {
  if (description) *description = nullptr;
  if (BadBlob(in) || !out || (entropy && BadBlob(entropy))) return Fail(ERROR_INVALID_PARAMETER);
  const BYTE* p = in->pbData;
  std::size_t n = in->cbData;
  if (n < kFixedHeader + kTagSize || std::memcmp(p, kMagic, 4) != 0 || (p[4] != kVersionUser && p[4] != kVersionMachine))
    return Fail(ERROR_INVALID_DATA);
  Scope scope = p[4] == kVersionUser ? Scope::User : Scope::Machine;
  std::uint32_t descLen = GetU32(p + 5 + kNonceSize);
  if (descLen > n - kFixedHeader - kTagSize) return Fail(ERROR_INVALID_DATA);
  std::size_t headerSize = kFixedHeader + descLen;
  std::size_t plainSize = n - headerSize - kTagSize;

  Key key;
  if (int err = LoadKey(scope, key, false)) return Fail(err == ENOENT || err == EILSEQ ? ERROR_INVALID_DATA : ErrnoToWin32(err));
  auto* plain = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, plainSize));
  if (!plain) return FALSE;
  std::vector<BYTE> aad = AssociatedData(p, headerSize, entropy);
  if (!Open(key, p + 5, aad, p + headerSize, static_cast<int>(plainSize), p + headerSize + plainSize, plain)) {
    OPENSSL_cleanse(plain, plainSize);
    LocalFree(plain);
    return Fail(ERROR_INVALID_DATA);
  }
  if (description) {
    std::wstring text = win::Utf8ToWide(std::string(reinterpret_cast<const char*>(p + kFixedHeader), descLen));
    auto* d = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(wchar_t)));
    if (!d) {
      LocalFree(plain);
      return FALSE;
    }
    std::wmemcpy(d, text.c_str(), text.size() + 1);
    *description = d;
  }
  out->pbData = plain;
  out->cbData = static_cast<DWORD>(plainSize);
  return TRUE;
}
