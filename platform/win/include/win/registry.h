// The registry on file-backed hives under the platform configuration root
// (<ConfigRoot>/registry/HKCU.hive, HKLM.hive, HKCR.hive, HKU.hive), shared by every program
// of the user: written atomically (temporary file, then rename) under a lock, and re-read
// when another process changed it. Key and value names are compared without regard to case;
// subkeys enumerate in name order, values in the order they were created.
// Data sizes are in bytes of this platform: string values are wchar_t text (4 bytes a
// character) with their terminating null(s).
// A damaged hive reads as empty: lookups fail with ERROR_REGISTRY_CORRUPT; the first write
// moves the damaged file aside (".bad") and starts a new hive.
#pragma once
#include "win/types.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
using LSTATUS = LONG;

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY out);
LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                        void* security, PHKEY out, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
// Older forms: full access, no options.
LSTATUS RegOpenKeyW(HKEY root, LPCWSTR subKey, PHKEY out);
LSTATUS RegCreateKeyW(HKEY root, LPCWSTR subKey, PHKEY out);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
LSTATUS RegDeleteKeyW(HKEY root, LPCWSTR subKey);
LSTATUS RegDeleteTreeW(HKEY root, LPCWSTR subKey);
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD reserved, LPWSTR cls,
                      LPDWORD clsLen, LPFILETIME lastWrite);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataLen);
// Shell helpers over the same hives. SHGetValueW expands REG_EXPAND_SZ (%NAME% from the
// environment) and reports it as REG_SZ; SHSetValueW creates the key; SHDeleteKeyW deletes the
// key with everything below it.
LSTATUS SHGetValueW(HKEY root, LPCWSTR subKey, LPCWSTR value, LPDWORD type, LPVOID data, LPDWORD size);
LSTATUS SHSetValueW(HKEY root, LPCWSTR subKey, LPCWSTR value, DWORD type, LPCVOID data, DWORD size);
LSTATUS SHDeleteValueW(HKEY root, LPCWSTR subKey, LPCWSTR value);
LSTATUS SHDeleteKeyW(HKEY root, LPCWSTR subKey);
