// The library's one copy of the rules by which paths are compared, cut, keyed and named.
// Local paths are native ("/"); they compare exactly, since names on this file system
// are case-sensitive. Names in the cloud space and typed words fold only A to Z.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "parts/conflict.h"  // ConflictBackupName
#include "request/cloud_node.h"
#include "win/types.h"

namespace skyapi {

struct FileItemRecord;

// The path is the root or lies below it (the engine's rule, shared here).
bool IsUnderRoot(const std::wstring& root, const std::wstring& path);
bool PathsEqual(std::wstring a, std::wstring b);
std::wstring GetParentDir(const std::wstring& path);
std::wstring GetFileName(const std::wstring& path);
void MakeLowerAscii(std::wstring& text);
void MakeLowerAsciiA(std::string& text);
std::wstring PathKey(const std::wstring& path);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// "%04u-%02u-%02u %02u:%02u:%02u:%03u"; local time when asked.
std::wstring FileTimeToText(uint64_t fileTime, bool local);
std::wstring TimeToText(int32_t unixSeconds, bool local);
std::wstring GetSpecialFolder(int csidl);
HANDLE OpenFileForWrite(const std::wstring& path);
// The backup name of a file in conflict, dated with the given local time (now when null).
bool IsRandomTempName(const std::wstring& path);
bool IsTempOrReservedName(const std::wstring& path);
std::wstring GetTextAfterMarker(const std::wstring& text, const std::wstring& marker);
void SyncItemFromFileItem(CloudNode& item, const FileItemRecord& record);

}  // namespace skyapi
