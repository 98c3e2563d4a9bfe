// Path helpers over CString. Paths are native: the separator is '/'. There is no path
// length limit here, so the long-path prefix is never needed: AddLongPathPrefix and
// ShortenLongPath leave every path as it is and answer false.
#pragma once
#include <string>

#include "mfc/coll.h"
#include "mfc/cstring.h"

bool AddLongPathPrefix(CString& path);
bool ShortenLongPath(CString& path);

// Joins a folder and a name: separators doubled inside either are collapsed (a folder
// that starts with "//" keeps it), an absolute name stands alone, otherwise trailing
// separators of the folder and leading ones of the name are dropped around one '/'.
CString CombinePath(const CString& folder, const CString& name);
CString JoinPath(CString folder, CString name);
CString GetParentPath(const CString& path);
CString RemoveLastPathPart(const CString& path);
CString GetFileNameEx(const CString& path, bool withExtension);
CString GetFileNameWithExt(const CString& path);
CString GetFileExt(const CString& path);
CString GetFileNameFromPath(const CString& path);
CString GetExtensionLower(const CString& path, bool withDot);
// Whether path is folder or lies inside it (compared exactly: names are case-sensitive).
bool IsSubPath(const CString& folder, const CString& path);

CString GetExeDir();
CString GetModuleFilePath();
CString GetModuleSiblingPath(const CString& name);
CString GetProgramBaseName();
std::string GetModuleDirUtf8();
CString FindBesideOrAbove(const CString& relativePath);
CString GetSpecialFolder(int csidl);
// The client's per-user data folder: application data + "/VexaCloudUI".
CString GetAppDataDir(bool create);

CString Utf8ToWideCString(const char* utf8);

// Splits a text at any of the delimiter characters (empty tokens kept, a trailing
// delimiter gives a last empty token, an empty text no token).
class CStringTokenizer {
 public:
  CStringTokenizer(const CString& text, const CString& delimiters);
  virtual ~CStringTokenizer();
  int GetCount() const;
  // Throws std::invalid_argument for an index outside the tokens.
  virtual CString GetAt(int index) const;

 private:
  CString delimiters_;
  CString quotes_;
  CString source_;
  int length_ = 0;
  CStringArray tokens_;
};
