// Shared libraries with Win32 names over the dynamic loader. An HMODULE is the
// loader's handle; every LoadLibrary adds a reference that FreeLibrary drops.
#pragma once
#include <string>

#include "win/types.h"

using FARPROC = void (*)();

constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;

HMODULE LoadLibraryW(LPCWSTR path);
// Flags are accepted; LOAD_LIBRARY_AS_DATAFILE is refused (ERROR_NOT_SUPPORTED).
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// A module already loaded in the process (by its path, or by a file name that a
// loaded module's path ends with); the program itself for nullptr. No reference added.
HMODULE GetModuleHandleW(LPCWSTR name);

namespace win {
// Full path of a loaded module (nullptr: the running program); empty when unknown.
std::wstring ModulePath(HMODULE module);
}  // namespace win
