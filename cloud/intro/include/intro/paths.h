// Where skyintro finds its files: everything lies beside the program.
#pragma once
#include <string>

namespace intro {

// The program's folder without a trailing slash; empty when it cannot be determined.
// SetProgramFolder moves it (tests, and the entry that already knows it).
std::wstring ProgramFolder();
void SetProgramFolder(const std::wstring& folder);
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// The image package that every picture of the program is loaded through.
std::wstring ImagePackagePath();
// Picture paths as the windows ask for them: folder/Skin/name and folder/software/name.
std::wstring SkinPicture(const std::wstring& name);
std::wstring SoftwarePicture(const std::wstring& name);
// The data file.
std::wstring DataFilePath();

}  // namespace intro
