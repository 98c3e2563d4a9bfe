// Data protection: CryptProtectData / CryptUnprotectData. A protected blob can be opened
// only by the same user on this machine (it is sealed with AES-256-GCM under a per-user key
// file, 0600, <ConfigRoot>/protect.key, made on first use) and only with the same optional
// entropy. With CRYPTPROTECT_LOCAL_MACHINE it is sealed under the machine's key instead,
// <MachineConfigRoot>/protect-machine.key (0644 in a 0755 folder, owned by root or the user
// who made it; a key that anyone else can write is refused), which every user of the machine
// can open; making that key on first use needs the right to write the machine's folder
// (ERROR_ACCESS_DENIED otherwise). Unprotecting takes the key the blob names; the flag is
// not needed there. Blob layout: "SPDB", version (1 user, 2 machine), 12-byte nonce, description length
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
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;  // the machine's key, not the user's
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
