// AR02 record files (one checksummed, scrambled payload per file with four caller values)
// and whole-section access to Unicode INI files.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "mfc/cstring.h"
#include "win/types.h"

constexpr DWORD kArchiveMagic = 0x32305241;  // "AR02"
constexpr DWORD kArchiveHeaderSize = 28;

struct ArchiveHeader {
  DWORD magic = kArchiveMagic;
  DWORD checksum = 0;  // Crc32 of the plain payload
  DWORD values[4] = {};
  DWORD length = 0;  // payload bytes
};

// Little-endian header bytes <-> record.
void EncodeArchiveHeader(const ArchiveHeader& header, BYTE out[kArchiveHeaderSize]);
ArchiveHeader DecodeArchiveHeader(const BYTE in[kArchiveHeaderSize]);

// Writes header and scrambled payload to a temporary file beside `path` and renames it
// over `path`, so a reader sees the old file or the whole new one. 1 when the whole file
// was written, else 0 (and no new file is left). A null or empty payload deletes the file,
// even a read-only one, and answers 0.
int WriteArchiveFile(const wchar_t* path, const void* payload, int length, DWORD value1, DWORD value2,
                     DWORD value3, DWORD value4);

// The file image: the 28-byte header, the unscrambled payload and four zero bytes. Null
// for a missing, short (31 bytes or less), foreign, truncated, overlong or damaged file.
// `imageSize`, when given, receives header + payload bytes (without the four zeros).
std::unique_ptr<BYTE[]> ReadArchiveFile(const wchar_t* path, size_t* imageSize = nullptr);

// An INI file used section by section.
struct CIniFile {
  CString path;
};

constexpr DWORD kIniSectionChars = 0x8000;

// Keeps the path and, when no file exists there, creates one holding only the UTF-16
// byte-order mark so that the profile functions keep it in UTF-16.
void SetIniFile(CIniFile& ini, const wchar_t* path);
// The section's lines, trimmed, empty ones left out, in file order.
std::vector<CString> ReadIniSection(const CIniFile& ini, const wchar_t* section);
// Replaces the section with key + separator + value per entry, in map order. A section
// that would not fit into 32,768 characters is not written (FALSE, ERROR_INSUFFICIENT_BUFFER).
BOOL WriteIniSection(const CIniFile& ini, const wchar_t* section, const std::map<CString, CString>& entries,
                     const wchar_t* separator);
