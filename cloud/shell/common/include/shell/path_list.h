// The paths the file manager's menus hand to skydesk: the PathListBlock record of
// WM_COPYDATA codes 1 and 2, and the path-list file "$Vexacloudtest$.ini" that is left for
// skydesk when it is not running. skydesk, skyshell and skybar all read and write them
// through these functions, so the bytes have one definition.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// Largest byte count N a receiver accepts (N must stay below this).
constexpr uint64_t kPathListLimit = 536870913ull;

// PathListBlock: u64 little-endian byte count N, then N bytes of UTF-16LE paths, each
// followed by U+0000, then one more U+0000; then `trailingZeros` zero bytes that no
// receiver reads (skyshell sends 8, so cbData is N + 16; skydesk's own senders 1).
std::vector<uint8_t> EncodePathListBlock(const std::vector<std::wstring>& paths, size_t trailingZeros);
// The non-empty paths of a block; false for a missing, short, odd, unterminated or
// over-long block, or one with no path. Bytes beyond 8 + N are not read.
bool DecodePathListBlock(const void* data, size_t size, std::vector<std::wstring>& out);

constexpr const wchar_t* kPathListFileName = L"$Vexacloudtest$.ini";
// Longest path a reader takes from the file (characters, without the terminator).
constexpr size_t kPathListFileMaxPath = 1023;

// The folders the file may lie in, in the order skydesk looks: the temporary folder, then
// skydesk's folder under the roaming application data.
std::vector<std::wstring> PathListFolders();
// True for a folder that only this user can write (owned by the user, no group or other
// write bit, not a link). A list anywhere else could be planted by another user.
bool IsPrivateFolder(const std::wstring& folder);

// Writes the file ([Section] Count, 0 .. Count-1) into the first private folder of
// PathListFolders(), making skydesk's application-data folder (0700) when the temporary
// folder is shared. An older file is deleted first; the new one is created exclusively
// (never through a link another user left) with mode 0600. The folder written to comes
// back in `folder`. Each path is written in quotes, so blanks and quotes at its ends survive
// the reading. False with no paths, with a path holding a line break (the file cannot carry
// it) or when no private folder can be had.
bool WritePathListFile(const std::vector<std::wstring>& paths, std::wstring* folder = nullptr);
// Reads and deletes the file in one folder. The list is taken only from a private folder
// and only as this user's own regular file with one link; false when there is none or it
// was refused (a refused file is left alone). Paths longer than kPathListFileMaxPath are
// left out.
bool ReadPathListFile(const std::wstring& folder, std::vector<std::wstring>& paths);

}  // namespace shell
