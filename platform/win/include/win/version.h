// File versions: the fixed version record of a program or module. Our ELF files carry it
// in the section ".vexa_version", stamped at build time with WIN_FILE_VERSION in one
// source file of the program; the functions read it the way the version API reads a
// version resource.
#pragma once
#include "win/types.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // major << 16 | minor
  DWORD dwFileVersionLS;  // build << 16 | revision
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// Size of the file's version block; 0 (ERROR_RESOURCE_TYPE_NOT_FOUND) when it has none.
DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD length, LPVOID data);
// Only the root "\" is offered: it gives the fixed record.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

// Stamps the program or module this source file is linked into with version a.b.c.d.
#define WIN_FILE_VERSION(a, b, c, d)                                                                          \
  extern "C" __attribute__((used, section(".vexa_version"))) const unsigned int vexa_file_version_record[13] = { \
      0xFEEF04BDu, 0x00010000u, ((a) << 16) | (b), ((c) << 16) | (d), ((a) << 16) | (b), ((c) << 16) | (d),      \
      0x3Fu,       0u,          0x40004u,          1u,                0u,                0u,                0u}
