// Entry checks and file writing shared by the payload's readers (payload.cpp, parallel_7z.cpp).
#pragma once
#include <archive_entry.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace setup::detail {

// The entry's path when it may be written below a folder: relative, no "." or ".."
// component, no empty component; empty when it is refused.
std::wstring SafeEntryPath(struct archive_entry* entry);
// Writes all of size bytes to the open file; false on a write error.
bool WriteAll(int fd, const char* at, size_t size);
// Keeps the executable bits of the family's programs (never set-id bits) and closes the file.
bool FinishFile(int fd, mode_t mode);
// Opens file for writing from the start (made when missing); -1 on failure.
int OpenForWriting(const std::wstring& file);
// Sets the file's modification time to the entry's, when it carries one.
void SetModified(const std::wstring& file, bool isSet, long long seconds);

}  // namespace setup::detail
