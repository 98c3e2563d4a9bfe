// CryptoAPI AES for the programs that encrypt with a key they import in plain text: provider
// contexts (key containers kept per process), PLAINTEXTKEYBLOB import, the key's mode and IV,
// and CryptEncrypt in CBC mode with PKCS#5 padding on the last block, over OpenSSL. Only
// AES keys (128, 192, 256) of PROV_RSA_AES are offered; decryption, hashing and signatures
// are not. Errors are the NTE_* codes of the thread's last error, as Windows sets them.
#pragma once
#include "win/types.h"

using HCRYPTPROV = ULONG_PTR;
using HCRYPTKEY = ULONG_PTR;
using ALG_ID = unsigned int;

constexpr DWORD PROV_RSA_AES = 24;
constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;
constexpr DWORD CRYPT_NEWKEYSET = 0x8;
constexpr DWORD CRYPT_DELETEKEYSET = 0x10;

constexpr BYTE PLAINTEXTKEYBLOB = 0x8;
constexpr BYTE CUR_BLOB_VERSION = 2;
constexpr ALG_ID CALG_AES_128 = 0x660E;
constexpr ALG_ID CALG_AES_192 = 0x660F;
constexpr ALG_ID CALG_AES_256 = 0x6610;

constexpr DWORD KP_IV = 1;
constexpr DWORD KP_MODE = 4;
constexpr DWORD CRYPT_MODE_CBC = 1;
constexpr DWORD CRYPT_MODE_ECB = 2;

constexpr DWORD ERROR_DEV_NOT_EXIST = 55;
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

// The CryptoAPI error codes (HRESULT values as DWORD).
constexpr DWORD NTE_BAD_UID = 0x80090001;
constexpr DWORD NTE_BAD_HASH = 0x80090002;
constexpr DWORD NTE_BAD_KEY = 0x80090003;
constexpr DWORD NTE_BAD_LEN = 0x80090004;
constexpr DWORD NTE_BAD_DATA = 0x80090005;
constexpr DWORD NTE_BAD_VER = 0x80090007;
constexpr DWORD NTE_BAD_ALGID = 0x80090008;
constexpr DWORD NTE_BAD_FLAGS = 0x80090009;
constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000B;
constexpr DWORD NTE_BAD_HASH_STATE = 0x8009000C;
constexpr DWORD NTE_NO_KEY = 0x8009000D;
constexpr DWORD NTE_NO_MEMORY = 0x8009000E;
constexpr DWORD NTE_EXISTS = 0x8009000F;
constexpr DWORD NTE_PERM = 0x80090010;
constexpr DWORD NTE_NOT_FOUND = 0x80090011;
constexpr DWORD NTE_DOUBLE_ENCRYPT = 0x80090012;
constexpr DWORD NTE_BAD_PROVIDER = 0x80090013;
constexpr DWORD NTE_BAD_PROV_TYPE = 0x80090014;
constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
constexpr DWORD NTE_PROV_TYPE_ENTRY_BAD = 0x80090018;
constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
constexpr DWORD NTE_KEYSET_ENTRY_BAD = 0x8009001A;
constexpr DWORD NTE_BAD_KEYSET_PARAM = 0x8009001F;
constexpr DWORD NTE_FAIL = 0x80090020;
constexpr DWORD NTE_SYS_ERR = 0x80090021;
constexpr DWORD NTE_SILENT_CONTEXT = 0x80090022;
constexpr DWORD NTE_FIXEDPARAMETER = 0x80090025;
constexpr DWORD NTE_INVALID_HANDLE = 0x80090026;
constexpr DWORD NTE_INVALID_PARAMETER = 0x80090027;
constexpr DWORD NTE_BUFFER_TOO_SMALL = 0x80090028;
constexpr DWORD NTE_BUFFERS_OVERLAP = 0x8009002B;
constexpr DWORD NTE_DECRYPTION_FAILURE = 0x8009002C;
constexpr DWORD NTE_INTERNAL_ERROR = 0x8009002D;

struct BLOBHEADER {
  BYTE bType;
  BYTE bVersion;
  WORD reserved;
  ALG_ID aiKeyAlg;
};

// Named containers live as long as the process (or until CRYPT_DELETEKEYSET); a context of
// CRYPT_VERIFYCONTEXT needs none. Without CRYPT_NEWKEYSET a missing container fails with
// NTE_BAD_KEYSET, with it an existing one fails with NTE_EXISTS. The provider name may be
// null or any name: every AES provider is this one.
BOOL CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR providerName, DWORD type, DWORD flags);
BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags);
// A PLAINTEXTKEYBLOB: BLOBHEADER, the key length (DWORD) and the key bytes; no wrapping key.
// A new key is in CBC mode with a zero IV.
BOOL CryptImportKey(HCRYPTPROV provider, const BYTE* data, DWORD length, HCRYPTKEY pubKey, DWORD flags,
                    HCRYPTKEY* key);
BOOL CryptDestroyKey(HCRYPTKEY key);
// KP_MODE (a DWORD: CRYPT_MODE_CBC or CRYPT_MODE_ECB) and KP_IV (16 bytes).
BOOL CryptSetKeyParam(HCRYPTKEY key, DWORD param, const BYTE* data, DWORD flags);
// Encrypts *dataLength bytes in place; with `final` the last block is padded (PKCS#5) and the
// chaining starts again from the IV afterwards. Null data: the needed length in
// *dataLength. A buffer smaller than the result: ERROR_MORE_DATA with the needed length.
BOOL CryptEncrypt(HCRYPTKEY key, ULONG_PTR hash, BOOL final, DWORD flags, BYTE* data, DWORD* dataLength,
                  DWORD bufferLength);
