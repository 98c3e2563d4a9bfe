#include "foundation/path_util.h"

#include <stdexcept>

#include "foundation/file_util.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/shell.h"
#include "win/text.h"

namespace {

// Collapses each pair of separators into one, in one left-to-right pass.
CString CollapseSeparators(CString text) {
  text.Replace(L'\\', L'/');
  text.Replace(L"//", L"/");
  return text;
}

}  // namespace

bool AddLongPathPrefix(CString&) { return false; }

bool ShortenLongPath(CString&) { return false; }

CString CombinePath(const CString& folder, const CString& name) {
  const bool network = folder.GetLength() >= 2 && folder[0] == L'/' && folder[1] == L'/';
  CString f = CollapseSeparators(folder);
  if (network) f.Insert(0, L'/');
  CString n = CollapseSeparators(name);
  // A name starting with exactly one separator is an absolute path and stands alone;
  // with more than one they are only extra separators.
  CString raw = name;
  raw.Replace(L'\\', L'/');
  if (raw.GetLength() >= 1 && raw[0] == L'/' && !(raw.GetLength() >= 2 && raw[1] == L'/')) return n;
  f.TrimRight(L'/');
  n.TrimLeft(L'/');
  return f + L"/" + n;
}

CString JoinPath(CString folder, CString name) { return CombinePath(folder, name); }

CString GetParentPath(const CString& path) {
  CString p = path;
  p.TrimRight(L'/');
  return RemoveLastPathPart(p);
}

CString RemoveLastPathPart(const CString& path) {
  int slash = path.ReverseFind(L'/');
  if (slash < 0) return CString();
  CString parent = path.Left(slash);
  parent.TrimRight(L'/');
  return parent;
}

CString GetFileNameEx(const CString& path, bool withExtension) {
  CString name = PathFindFileNameW(path);
  if (!withExtension) {
    int dot = name.ReverseFind(L'.');
    if (dot >= 0) name = name.Left(dot);
  }
  return name;
}

CString GetFileNameWithExt(const CString& path) { return GetFileNameEx(path, true); }

CString GetFileExt(const CString& path) { return CString(PathFindExtensionW(path)); }

CString GetFileNameFromPath(const CString& path) {
  CString name = path;
  int back = name.ReverseFind(L'\\');
  if (back >= 0) name = name.Mid(back + 1);
  int slash = name.ReverseFind(L'/');
  if (slash >= 0) name = name.Mid(slash + 1);
  return name;
}

CString GetExtensionLower(const CString& path, bool withDot) {
  for (int i = path.GetLength() - 1; i >= 0; --i) {
    const wchar_t c = path[i];
    if (c == L'\\' || c == L'/') return CString();
    if (c == L'.') {
      CString ext = path.Mid(withDot ? i : i + 1);
      for (int k = 0; k < ext.GetLength(); ++k) ext.SetAt(k, static_cast<wchar_t>(towlower(ext[k])));
      return ext;
    }
  }
  return CString();
}

bool IsSubPath(const CString& folder, const CString& path) {
  CString f = folder, p = path;
  f.TrimRight(L'/');
  p.TrimRight(L'/');
  if (p.GetLength() < f.GetLength() || p.Left(f.GetLength()) != f) return false;
  return p.GetLength() == f.GetLength() || p[f.GetLength()] == L'/';
}

CString GetExeDir() {
  CString path = GetModuleFilePath();
  if (path.IsEmpty()) return CString();
  return RemoveLastPathPart(path);
}

CString GetModuleFilePath() { return CString(win::ProgramPath().c_str()); }

CString GetModuleSiblingPath(const CString& name) {
  wchar_t folder[MAX_PATH] = {};
  CString program = GetModuleFilePath();
  if (program.GetLength() >= MAX_PATH) return CString();
  wcscpy(folder, program);
  PathRemoveFileSpecW(folder);
  wchar_t out[MAX_PATH] = {};
  return PathCombineW(out, folder, name) ? CString(out) : CString();
}

CString GetProgramBaseName() {
  CString path = GetModuleFilePath();
  if (path.Find(L'/') < 0) path = L"VexaPallis.dll";
  return GetFileNameEx(path, false);
}

std::string GetModuleDirUtf8() {
  const std::wstring path = win::ProgramPath();
  const size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return std::string();
  return win::WideToUtf8(path.substr(0, slash));
}

CString FindBesideOrAbove(const CString& relativePath) {
  CString beside = CombinePath(GetExeDir(), relativePath);
  if (PathFileExistsW(beside)) return beside;
  wchar_t out[MAX_PATH] = {};
  CString above = CString(L"../") + relativePath;
  return PathCombineW(out, GetExeDir(), above) ? CString(out) : CString();
}

CString GetSpecialFolder(int csidl) {
  wchar_t path[262] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return CString();
  return CString(path);
}

CString GetAppDataDir(bool create) {
  wchar_t path[MAX_PATH] = {};
  if (SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE) != TRUE) return CString();
  CString folder = path;
  folder.TrimRight(L'/');
  folder += L"/VexaCloudUI";
  if (create && !PathFileExistsW(folder)) CreateDirectoryTree(folder);
  return folder;
}

CString Utf8ToWideCString(const char* utf8) {
  std::wstring out;
  if (!utf8 || !win::Utf8ToWideStrict(utf8, out)) return CString();
  return CString(out.c_str());
}

CStringTokenizer::CStringTokenizer(const CString& text, const CString& delimiters)
    : delimiters_(delimiters), source_(text), length_(text.GetLength()) {
  tokens_.SetSize(0, 10);
  int start = 0;
  while (start < length_) {
    int split = start;
    while (split < length_) {
      const wchar_t c = source_[split];
      if (delimiters_.Find(c) >= 0) break;
      if (quotes_.Find(c) >= 0) {
        int close = source_.Find(c, split + 1);
        split = close < 0 ? length_ : close + 1;
        continue;
      }
      ++split;
    }
    tokens_.Add(source_.Mid(start, split - start));
    if (split >= length_) break;
    if (split == length_ - 1) {
      tokens_.Add(CString());
      break;
    }
    start = split + 1;
  }
}

CStringTokenizer::~CStringTokenizer() = default;

int CStringTokenizer::GetCount() const { return static_cast<int>(tokens_.GetSize()); }

CString CStringTokenizer::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) throw std::invalid_argument("CStringTokenizer::GetAt");
  return tokens_.GetAt(index);
}
