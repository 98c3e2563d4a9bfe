// Data protection for the user: CryptProtectData / CryptUnprotectData. A protected blob
// can be opened only by the same user on this machine (it is sealed with AES-256-GCM under
// a per-user key file, 0600, <ConfigRoot>/protect.key, made on first use) and only with the
// same optional entropy. Blob layout: "SPDB", version 1, 12-byte nonce, description length
// (4 bytes LE) and UTF-8 description, ciphertext, 16-byte tag; the header and the entropy are
// authenticated with the data. A wrong entropy, another key or any changed byte fails with
// ERROR_INVALID_DATA. Output memory comes from LocalAlloc and is released with LocalFree.
#pragma once
#include "win/types.h"

struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using PDATA_BLOB = DATA_BLOB*;
using CRYPT_INTEGER_BLOB = DATA_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT {
  DWORD cbSize;
  DWORD dwPromptFlags;
  HWND hwndApp;
  LPCWSTR szPrompt;
};

constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;  // accepted; the key is still the user's
constexpr DWORD CRYPTPROTECT_AUDIT = 0x10;
constexpr DWORD CRYPTPROTECT_VERIFY_PROTECTION = 0x40;

// The prompt structure is accepted and ignored: nothing is ever shown.
BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);
// description (optional) receives the text given when protecting, from LocalAlloc.
BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out);

using HLOCAL = void*;
constexpr UINT LMEM_FIXED = 0x0;
constexpr UINT LMEM_ZEROINIT = 0x40;
constexpr UINT LPTR = 0x40;
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);  // nullptr on success, like Windows
