// PathListBlock and the path-list file.
#include "shell/path_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "win/folders.h"
#include "win/profile.h"
#include "win/text.h"

namespace shell {

namespace {

// skydesk's per-user data folder, where it looks when the temporary folder has no list.
std::wstring ClientDataFolder() {
  const std::wstring appData = win::SpecialFolder(CSIDL_APPDATA);
  return appData.empty() ? std::wstring() : appData + L"/VexaCloudUI";
}

bool IsOwnRegularFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
  close(fd);
  return ok;
}

}  // namespace

std::vector<uint8_t> EncodePathListBlock(const std::vector<std::wstring>& paths, size_t trailingZeros) {
  std::string text;
  for (const std::wstring& p : paths) {
    // A path is cut at an embedded NUL: the receiver could not tell it from the separator.
    text += win::WideToUtf16Le(p.substr(0, p.find(L'\0')));
    text.append(2, '\0');
  }
  text.append(2, '\0');
  const uint64_t n = text.size();
  std::vector<uint8_t> block(8 + n + trailingZeros, 0);
  for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(n >> (8 * i));
  std::memcpy(block.data() + 8, text.data(), n);
  return block;
}

bool DecodePathListBlock(const void* data, size_t size, std::vector<std::wstring>& out) {
  out.clear();
  if (data == nullptr || size < 8) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = (n << 8) | bytes[i];
  if (n >= kPathListLimit || n > size - 8 || n % 2 != 0 || n < 2) return false;
  const uint8_t* text = bytes + 8;
  if (text[n - 2] != 0 || text[n - 1] != 0) return false;  // the text must end in its NUL
  size_t start = 0;
  for (size_t i = 0; i < n; i += 2) {
    if (text[i] != 0 || text[i + 1] != 0) continue;
    if (i > start) out.push_back(win::Utf16LeToWide(std::string(reinterpret_cast<const char*>(text + start), i - start)));
    start = i + 2;
  }
  return !out.empty();
}

std::vector<std::wstring> PathListFolders() {
  std::vector<std::wstring> folders{win::TempDir()};
  const std::wstring data = ClientDataFolder();
  if (!data.empty()) folders.push_back(data);
  return folders;
}

bool IsPrivateFolder(const std::wstring& folder) {
  struct stat st {};
  if (folder.empty() || lstat(win::WideToUtf8(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool WritePathListFile(const std::vector<std::wstring>& paths, std::wstring* folderOut) {
  if (paths.empty()) return false;
  // A line break would end the value early: the reader would get the start of the name,
  // which may be another file. Such a list is not written at all.
  for (const std::wstring& p : paths)
    if (p.find_first_of(L"\r\n") != std::wstring::npos) return false;
  std::wstring folder;
  for (const std::wstring& f : PathListFolders()) {
    if (f == ClientDataFolder()) win::CreateFolderTree(f, 0700);
    if (IsPrivateFolder(f)) {
      folder = f;
      break;
    }
  }
  if (folder.empty()) return false;
  const std::wstring file = folder + L"/" + kPathListFileName;
  const std::string file8 = win::WideToUtf8(file);
  unlink(file8.c_str());
  const int fd = open(file8.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  bool ok = WritePrivateProfileStringW(L"Section", L"Count", std::to_wstring(paths.size()).c_str(), file.c_str());
  // Each path in quotes: the reader trims blanks around a value and takes off one pair of
  // quotes, so a name that begins or ends with a blank or a quote comes back whole.
  for (size_t i = 0; ok && i < paths.size(); ++i)
    ok = WritePrivateProfileStringW(L"Section", std::to_wstring(i).c_str(), (L"\"" + paths[i] + L"\"").c_str(),
                                    file.c_str());
  if (folderOut) *folderOut = folder;
  return ok;
}

bool ReadPathListFile(const std::wstring& folder, std::vector<std::wstring>& paths) {
  paths.clear();
  const std::wstring file = folder + L"/" + kPathListFileName;
  const std::string file8 = win::WideToUtf8(file);
  struct stat st {};
  if (lstat(file8.c_str(), &st) != 0) return false;
  if (!IsPrivateFolder(folder) || !IsOwnRegularFile(file8)) return false;
  const int count = static_cast<int>(GetPrivateProfileIntW(L"Section", L"Count", 0, file.c_str()));
  // A path longer than a reader takes is left out, not cut: a cut path names another file.
  std::vector<wchar_t> path(kPathListFileMaxPath + 2);
  for (int i = 0; i < count && i < 100000; ++i) {
    const DWORD n = GetPrivateProfileStringW(L"Section", std::to_wstring(i).c_str(), L"", path.data(),
                                             static_cast<DWORD>(path.size()), file.c_str());
    if (n > 0 && n <= kPathListFileMaxPath) paths.emplace_back(path.data(), n);
  }
  unlink(file8.c_str());
  return true;
}

}  // namespace shell
