// Small helpers of the public module: hexadecimal text, MD5 digests of buffers, texts
// and files, a short size text, extensions, file versions, file sizes, the
// application-data folder and UTF-8 conversion.
#pragma once
#include <cstdint>
#include <string>

#include "win/types.h"

namespace pub {

// Formats at most 2046 characters and appends them; returns the new length.
size_t AppendFormatText(std::wstring& text, const wchar_t* format, ...);
std::wstring Utf8ToCString(const char* utf8);
std::wstring FormatSizeShort(std::int64_t size);
std::wstring ToHexString(const std::uint8_t* bytes, size_t length, const wchar_t* separator);
// Reads two hexadecimal characters at positions 0, 2 + w, 2(2 + w) ... into bytes.
// False for a null text or output, and when the bytes would pass capacity.
bool HexToBytes(const wchar_t* hex, std::uint8_t* out, size_t capacity, int separatorWidth);
bool GetFileSizeNoRedirect(const wchar_t* path, std::uint64_t* size);
std::wstring GetExtensionWithDot(const std::wstring& text);
std::wstring RemoveExtension(const std::wstring& text);
int Md5Buffer(const void* bytes, size_t length, std::uint8_t digest[16]);
bool Md5File(const wchar_t* path, std::uint8_t digest[16]);
bool Md5FileHex(const wchar_t* path, std::wstring& hex);
std::wstring Md5HexOfNarrowText(const std::string& text);
std::wstring Md5HexOfText(const std::wstring& text);
std::wstring GetAppDataPathCreate();
// "%d.%d.%d.%d" of the file version in a PE image's version resource.
bool GetFileVersionText(const wchar_t* modulePath, wchar_t* out, size_t capacity);

}  // namespace pub
