// Entry checks, file writing and the parallel runner shared by the payload's readers
// (payload.cpp, parallel_7z.cpp).
#pragma once
#include <archive_entry.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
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
// Runs job(0..count-1) on up to the machine's cores (fewer when no more threads can be
// started); false when any job fails or throws. No exception leaves a thread or this call.
bool RunParallel(size_t count, const std::function<bool(size_t)>& job);

}  // namespace setup::detail
