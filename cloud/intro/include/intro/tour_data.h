// The tour's data file, skyintro.xml: the UIConfig texts (UIConfigTables, held by the
// application) and the slide list (CModuleFunPre, held by the tour window), read through
// the XML archive. Also the binding of the security suite's common library, which answers
// the system test behind ExcludeSystem and opens the links of UrlLink entries.
//
// Grammar as read (attribute names are case-sensitive):
//   FunPre/UIConfig/Text/TextItem   Used (int, taken when not 0), Name, Type, Value (text,
//                                   all three required; trimmed)
//   FunPre/PreFunList/PreFunInfo    Show (int, taken when > 0), ExcludeSystem, id,
//                                   StatePicPath, IconPath, ButtonPicPath, ButtonPicCount
//                                   (3 when absent or empty), ButtonRect ("l,t,r,b"),
//                                   PrePicture, EntryType, EntryText (not trimmed), Param,
//                                   AppPath, StartDir, NotifyWinClassName, NotifyWinMsg,
//                                   NotifyMsgWParam, NotifyMsgLParam
//   .../PreFunInfo/ChildPreFunInfo  sub-entries, the same rules, to any depth
// A backslash followed by "n" in a text stands for a line feed.
#pragma once
#include <string>
#include <vector>

#include "intro/text.h"
#include "win/types.h"
#include "win/unknwn.h"

namespace intro {

// Button actions of an entry.
enum EntryType : int {
  kNoEntry = 0,
  kChangeSkinButton = 1,
  kButton = 2,       // notify the window the entry names
  kStaticLink = 3,   // the same
  kUrlLink = 4,      // hand Param to the suite's common library
};

struct UIConfigItem {
  std::wstring name, type, value;
};

class UIConfigTables {
 public:
  // Reads the texts under root once; later calls after a success answer true at once.
  bool Load(const std::wstring& path, const std::wstring& root);
  // The Value of the first item named name (case-insensitive), line breaks unescaped.
  bool GetText(const std::wstring& name, std::wstring* out) const;
  void GetCaption(std::wstring* out) const { GetText(L"Caption", out); }
  const std::vector<UIConfigItem>& Items() const { return items_; }

 private:
  std::vector<UIConfigItem> items_;
  bool loaded_ = false;
};

struct PreFunInfo {
  int id = 0;
  int show = 0;
  std::wstring statePicPath;
  std::wstring iconPath;
  std::wstring buttonPicPath;
  int buttonPicCount = 3;
  std::wstring prePicture;
  int entryType = kNoEntry;
  std::wstring entryText;
  std::wstring appPath;
  std::wstring param;
  std::wstring startDir;
  std::wstring notifyWinClassName;
  int notifyWinMsg = 0;
  int notifyMsgWParam = 0;
  int notifyMsgLParam = 0;
  RECT buttonRect{0, 0, 0, 0};
  std::vector<PreFunInfo> children;
};

// The suite's objects: a table of operations, each taking the object first.
struct SuiteObject {
  void* const* operations;
};
// The system object's kind test: operation 18 (name, length in characters).
using SuiteKindTest = int (*)(SuiteObject* self, const wchar_t* name, int length);
// The URL object's operation 12 (the entry's Param).
using SuiteOpenUrl = int (*)(SuiteObject* self, const wchar_t* text);
// The instance's operations 0 (URL object) and 2 (system object).
using SuiteGetObject = SuiteObject* (*)(SuiteObject* self);
constexpr int kSuiteUrlObject = 0;
constexpr int kSuiteSystemObject = 2;
constexpr int kSuiteKindTest = 18;
constexpr int kSuiteOpenUrl = 12;

// The common library beside the program ("VexaCommon.so"), loaded after its signature
// check; null when it is not there. A failed load is tried again at the next call.
SuiteObject* GetSuiteCommonInstance();
SuiteObject* SuiteObjectAt(SuiteObject* instance, int operation);
// Where GetSuiteCommonInstance looks (default: the program's folder); for tests.
void SetSuiteLibraryFolder(const std::wstring& folder);

// True when the ExcludeSystem value drops the slide on this system, as the system object
// confirms ("A+B;C;": both A and B, or C). Without a system object nothing matches.
bool MatchesExcludedSystem(const std::wstring& value, SuiteObject* system);

class CModuleFunPre {
 public:
  CModuleFunPre() = default;
  virtual ~CModuleFunPre() { Clear(); }
  virtual HRESULT Load(const wchar_t* path, int length);
  virtual HRESULT Clear();
  virtual HRESULT GetCount(int* out);
  virtual HRESULT GetItem(int index, PreFunInfo* out);
  virtual HRESULT GetItemById(int id, PreFunInfo* out);

  // The system object that ExcludeSystem asks (default: the suite library's); for tests.
  void SetSystemObject(SuiteObject* system) {
    system_ = system;
    systemSet_ = true;
  }

 private:
  std::vector<PreFunInfo> entries_;
  bool loaded_ = false;
  SuiteObject* system_ = nullptr;
  bool systemSet_ = false;
};

// The declaration text every open of the data file names.
inline constexpr const wchar_t* kDataDeclaration = L"version='1.0' encoding='utf-16'";

std::wstring UnescapeLineBreaks(std::wstring text);

}  // namespace intro
