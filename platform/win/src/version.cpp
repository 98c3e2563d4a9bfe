/*
 * Reads version data from a dedicated section of an ELF file and serves it through the Windows
 * version calls. A caller asks for the size, allocates a buffer, has it filled and then queries
 * that buffer. The size and fill calls each open and parse the file anew, with no state kept
 * between them, while the query looks only at the caller's buffer.
 */
#include "win/version.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include "win/error.h"
#include "win/text.h"

namespace {

constexpr char kSection[] = ".vexa_version";

// The version section of an ELF64 little-endian file; empty when there is none or the
// headers do not hold together.
std::vector<char> ReadVersionSection(LPCWSTR file) {
  if (file == nullptr) return {};
  std::ifstream in(win::WideToUtf8(file), std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
  auto readAt = [&](std::uint64_t offset, void* out, std::uint64_t length) {
    // Written as a subtraction because offset + length could wrap around for values taken from the
    // file.
    if (offset > size || length > size - offset) return false;
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(length)));
  };
  Elf64_Ehdr header{};
  if (!readAt(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
    return {};
  auto section = [&](unsigned index, Elf64_Shdr& out) {
    return readAt(header.e_shoff + std::uint64_t{index} * sizeof(Elf64_Shdr), &out, sizeof out);
  };
  Elf64_Shdr names{};
  if (!section(header.e_shstrndx, names) || names.sh_size > (1u << 20)) return {};
  // The extra zero byte ends the last name even if the table does not, so strcmp cannot run past
  // the buffer.
  std::vector<char> table(names.sh_size + 1, '\0');
  if (!readAt(names.sh_offset, table.data(), names.sh_size)) return {};
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr s{};
    // An unreadable or badly named section is skipped, but a matching one of the wrong size ends
    // the search.
    if (!section(i, s) || s.sh_name >= names.sh_size) continue;
    if (std::strcmp(table.data() + s.sh_name, kSection) != 0 || s.sh_type != SHT_PROGBITS) continue;
    // The lower bound guarantees that the data can hold the structure VerQueryValueW hands out.
    if (s.sh_size < sizeof(VS_FIXEDFILEINFO) || s.sh_size > 4096) return {};
    std::vector<char> data(s.sh_size);
    if (!readAt(s.sh_offset, data.data(), s.sh_size)) return {};
    return data;
  }
  return {};
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle) {
  if (handle) *handle = 0;
  const std::vector<char> data = ReadVersionSection(file);
  if (data.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(data.size());
}

BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD length, LPVOID out) {
  const std::vector<char> data = ReadVersionSection(file);
  if (data.empty() || out == nullptr) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // A short buffer receives as many bytes as fit, and the call then returns FALSE.
  std::memcpy(out, data.data(), std::min<size_t>(length, data.size()));
  return length >= data.size();
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  // Only the root query is answered. The returned pointer aliases the caller's block, so it lives
  // only as long as the block and must not be freed separately.
  if (block == nullptr || subBlock == nullptr || buffer == nullptr || std::wcscmp(subBlock, L"\\") != 0) return FALSE;
  *buffer = const_cast<void*>(block);
  if (length) *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
