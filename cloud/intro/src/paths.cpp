// The folder beside the program and the paths of skyintro's files in it.
#include "intro/paths.h"

#include <vector>

#include "win/file.h"

namespace intro {

namespace {
std::wstring& Override() {
  static std::wstring folder;
  return folder;
}
}  // namespace

std::wstring ProgramFolder() {
  if (!Override().empty()) return Override();
  std::vector<wchar_t> buffer(4096);
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::wstring();
  std::wstring path(buffer.data(), n);
  const size_t slash = path.find_last_of(L'/');
  if (slash == std::wstring::npos) return std::wstring();
  path.resize(slash);
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

void SetProgramFolder(const std::wstring& folder) { Override() = folder; }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  return folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

std::wstring ImagePackagePath() { return JoinPath(ProgramFolder(), L"skyintro.ui"); }
std::wstring SkinPicture(const std::wstring& name) { return ProgramFolder() + L"/Skin/" + name; }
std::wstring SoftwarePicture(const std::wstring& name) { return ProgramFolder() + L"/software/" + name; }
std::wstring DataFilePath() {
  const std::wstring folder = ProgramFolder();
  return folder.empty() ? std::wstring() : JoinPath(folder, L"skyintro.xml");
}

}  // namespace intro
