// The virtual folders, view roots and path helpers of the file views.
#include "binding/virtual_paths.h"

#include <cwctype>
#include <string_view>

namespace desk {

namespace {

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool Is(const wchar_t* text, const wchar_t* root) { return text && std::wstring(text) == root; }

// The text without blanks at its ends.
std::wstring_view TrimBlanks(std::wstring_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::iswspace(s[a])) ++a;
  while (b > a && std::iswspace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

}  // namespace

const wchar_t* CategoryExtFilter(int index) {
  switch (index) {
    case 0: return kDocumentExtFilter;
    case 1: return kPictureExtFilter;
    case 2: return kMusicExtFilter;
    case 3: return kVideoExtFilter;
    default: return nullptr;
  }
}

std::wstring CategoryFolderPath(int index) {
  static const wchar_t* const names[] = {kDocumentsName, kPicturesName, kMusicName, kVideosName};
  if (index < 0 || index > 3) return {};
  return std::wstring(kCategoryRootName) + L"/" + names[index];
}

int CategoryFolderIndex(const std::wstring& path) {
  static const std::wstring paths[] = {CategoryFolderPath(0), CategoryFolderPath(1), CategoryFolderPath(2),
                                       CategoryFolderPath(3)};
  for (int i = 0; i < 4; ++i)
    if (path == paths[i]) return i;
  return -1;
}

bool IsCategoryOrVirtualPath(const std::wstring& path) { return CategoryFolderIndex(path) >= 0; }

bool IsPhotosFolderName(const std::wstring& path) { return TrimBlanks(path) == kPhotosName; }
bool IsFromBrowserPath(const std::wstring& path) { return path == kFromBrowserName; }

bool IsSearchResultPath(const std::wstring& path) {
  return !path.empty() && path[0] == L'"' && path.find(kSearchResultName, 1) != std::wstring::npos;
}

bool IsCategoryRootPath(const std::wstring& path) { return TrimTrailingSlashes(path) == kCategoryRootName; }
bool IsRecycleBinPath(const std::wstring& path) { return TrimTrailingSlashes(path) == kRecycleBinName; }

bool IsBrowserRoot(const wchar_t* text) { return Is(text, L"?browser"); }
bool IsMyShareRoot(const wchar_t* text) { return Is(text, L"?myshare"); }
bool IsRecycleRoot(const wchar_t* text) { return Is(text, L"?recycle"); }
bool IsHistoryRoot(const wchar_t* text) { return Is(text, L"?history"); }
bool IsSafeBoxRoot(const wchar_t* text) { return Is(text, L"?safebox"); }
bool IsViewRoot(const wchar_t* text) { return text && text[0] == L'?'; }

std::wstring GetViewRootDisplayName(const wchar_t* root) {
  if (IsBrowserRoot(root)) return L"来自浏览器";
  if (IsMyShareRoot(root)) return L"我的分享";
  if (IsHistoryRoot(root)) return L"操作历史";
  if (IsSafeBoxRoot(root)) return L"保险箱";
  if (IsRecycleRoot(root)) return L"回收站";
  return {};
}

std::wstring GetCategoryRootPath(const std::wstring& name) {
  if (name == L"?category") return kCategoryRootName;
  if (name == L"?document") return CategoryFolderPath(0);
  if (name == L"?picture") return CategoryFolderPath(1);
  if (name == L"?music") return CategoryFolderPath(2);
  if (name == L"?video") return CategoryFolderPath(3);
  return {};
}

bool IsPlayableVideo(const std::wstring& path) {
  const std::wstring name = NamePart(path);
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  // Searched as text: an extension that is the tail of a longer entry also matches.
  const std::wstring probe = LowerCasePath(name.substr(dot)) + L";";
  return std::wstring(kPlayableVideoList).find(probe) != std::wstring::npos;
}

std::wstring LowerCasePath(std::wstring path) {
  for (wchar_t& c : path) c = LowerAscii(c);
  return path;
}

std::wstring TrimTrailingSlashes(std::wstring path) {
  while (!path.empty() && path.back() == L'/') path.pop_back();
  return path;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  return true;
}

bool IsAtOrUnder(const std::wstring& path, const std::wstring& folder) {
  const std::wstring p = TrimTrailingSlashes(path), f = TrimTrailingSlashes(folder);
  if (EqualsNoCase(p, f)) return true;
  return p.size() > f.size() && p[f.size()] == L'/' && StartsWithNoCase(p, f);
}

std::wstring NamePart(const std::wstring& path) {
  const size_t at = path.rfind(L'/');
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring ParentPart(const std::wstring& path) {
  const size_t at = path.rfind(L'/');
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  std::wstring left = TrimTrailingSlashes(folder);
  size_t skip = 0;
  while (skip < name.size() && name[skip] == L'/') ++skip;
  return left + L"/" + name.substr(skip);
}

}  // namespace desk
