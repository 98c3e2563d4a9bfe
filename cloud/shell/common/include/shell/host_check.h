// What the extensions check of their surroundings: whether the process that loaded them is
// the file manager, and whether a program file carries the maker's valid signature.
#pragma once
#include <string>

namespace shell {

// True when the running program is the file manager host: its image file is named
// "explorer" (letter case aside), as the host of outside/filemanager is.
bool IsFileManagerProcess();

// The maker's signature check of a program file: true only when the file opens and its
// signature verifies (valid, or valid and expired; not missing, not broken).
bool CheckFileCertificate(const std::wstring& path);

}  // namespace shell
