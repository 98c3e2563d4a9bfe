// Readers of skyintro.xml and the binding of the security suite's common library.
#include "intro/tour_data.h"

#include <cwchar>

#include "intro/paths.h"
#include "intro/text.h"
#include "intro/xml_archive.h"
#include "public/public_dll.h"
#include "win/file.h"
#include "win/module.h"

namespace intro {

namespace {

// The C library's wide-to-integer conversion: optional sign, leading digits, else 0.
int WideToInt(const std::wstring& text) { return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10)); }

bool ReadText(const CXMLArchiveItem& item, const wchar_t* name, std::wstring* out) {
  return item.ReadString(name, out, L"");
}

// A trimmed, unescaped text attribute into *field when present.
void ReadPath(const CXMLArchiveItem& item, const wchar_t* name, std::wstring* field) {
  std::wstring text;
  if (ReadText(item, name, &text)) *field = UnescapeLineBreaks(TrimText(text));
}

RECT ParseRect(const std::wstring& text) {
  std::vector<int> numbers;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(L',', start);
    const std::wstring piece = TrimText(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (!piece.empty()) numbers.push_back(WideToInt(piece));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  if (numbers.size() != 4) return RECT{0, 0, 0, 0};
  return RECT{numbers[0], numbers[1], numbers[2], numbers[3]};
}

void ReadEntries(const CXMLArchiveItemList& list, SuiteObject* system, std::vector<PreFunInfo>* target) {
  for (long i = 0; i < list.GetCount(); ++i) {
    const CXMLArchiveItem item = list.GetItem(i);
    int show = 0;
    item.ReadInt(L"Show", &show, 0);
    if (show <= 0) continue;
    std::wstring exclude;
    if (ReadText(item, L"ExcludeSystem", &exclude) && MatchesExcludedSystem(exclude, system)) continue;
    PreFunInfo entry;
    entry.show = show;
    item.ReadInt(L"id", &entry.id, 0);
    ReadPath(item, L"StatePicPath", &entry.statePicPath);
    ReadPath(item, L"IconPath", &entry.iconPath);
    ReadPath(item, L"ButtonPicPath", &entry.buttonPicPath);
    std::wstring text;
    if (ReadText(item, L"ButtonPicCount", &text)) {
      text = UnescapeLineBreaks(TrimText(text));
      entry.buttonPicCount = text.empty() ? 3 : WideToInt(text);
    }
    if (ReadText(item, L"ButtonRect", &text)) entry.buttonRect = ParseRect(TrimText(text));
    ReadPath(item, L"PrePicture", &entry.prePicture);
    item.ReadInt(L"EntryType", &entry.entryType, 0);
    if (ReadText(item, L"EntryText", &text)) entry.entryText = UnescapeLineBreaks(text);
    ReadPath(item, L"AppPath", &entry.appPath);
    ReadPath(item, L"Param", &entry.param);
    ReadPath(item, L"StartDir", &entry.startDir);
    ReadPath(item, L"NotifyWinClassName", &entry.notifyWinClassName);
    int message = 0;
    item.ReadInt(L"NotifyWinMsg", &message, 0);
    if (message >= 0) entry.notifyWinMsg = message;
    item.ReadInt(L"NotifyMsgWParam", &entry.notifyMsgWParam, 0);
    item.ReadInt(L"NotifyMsgLParam", &entry.notifyMsgLParam, 0);
    const CXMLArchiveItemList children = item.GetChildList(L"ChildPreFunInfo");
    if (children.GetCount() > 0) ReadEntries(children, system, &entry.children);
    target->push_back(std::move(entry));
  }
}

std::wstring& SuiteFolder() {
  static std::wstring folder;
  return folder;
}

}  // namespace

std::wstring UnescapeLineBreaks(std::wstring text) {
  ReplaceAll(text, L"\\n", L"\n");
  return text;
}

// ---- UIConfigTables ---------------------------------------------------------------------

bool UIConfigTables::Load(const std::wstring& path, const std::wstring& root) {
  if (loaded_) return true;
  CXMLArchive archive(path, 0, kDataDeclaration);
  if (!archive.IsOpen()) {
    items_.clear();
    return false;
  }
  const CXMLArchiveItemList list = archive.SelectNodes(root + L"\\UIConfig/Text/TextItem");
  for (long i = 0; i < list.GetCount(); ++i) {
    const CXMLArchiveItem item = list.GetItem(i);
    int used = 0;
    item.ReadInt(L"Used", &used, 0);
    if (used == 0) continue;
    UIConfigItem entry;
    if (!ReadText(item, L"Name", &entry.name) || !ReadText(item, L"Type", &entry.type) ||
        !ReadText(item, L"Value", &entry.value))
      continue;
    entry.name = TrimText(entry.name);
    entry.type = TrimText(entry.type);
    entry.value = TrimText(entry.value);
    items_.push_back(std::move(entry));
  }
  loaded_ = true;
  return true;
}

bool UIConfigTables::GetText(const std::wstring& name, std::wstring* out) const {
  for (const auto& item : items_)
    if (EqualNoCase(item.name, name)) {
      *out = UnescapeLineBreaks(item.value);
      return true;
    }
  return false;
}

// ---- CModuleFunPre ------------------------------------------------------------------------

HRESULT CModuleFunPre::Load(const wchar_t* path, int /*length*/) {
  if (loaded_) return S_OK;
  if (path == nullptr) return E_FAIL;
  CXMLArchive archive(path, 0, kDataDeclaration);
  if (!archive.IsOpen()) return E_FAIL;
  SuiteObject* system = systemSet_ ? system_ : SuiteObjectAt(GetSuiteCommonInstance(), kSuiteSystemObject);
  ReadEntries(archive.SelectNodes(L"FunPre/PreFunList/PreFunInfo"), system, &entries_);
  loaded_ = true;
  return S_OK;
}

HRESULT CModuleFunPre::Clear() {
  entries_.clear();
  loaded_ = false;
  return S_OK;
}

HRESULT CModuleFunPre::GetCount(int* out) {
  *out = static_cast<int>(entries_.size());
  return S_OK;
}

HRESULT CModuleFunPre::GetItem(int index, PreFunInfo* out) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return E_FAIL;
  *out = entries_[index];
  return S_OK;
}

HRESULT CModuleFunPre::GetItemById(int id, PreFunInfo* out) {
  for (const auto& e : entries_)
    if (e.id == id) {
      *out = e;
      return S_OK;
    }
  return E_FAIL;
}

// ---- the system test and the suite's library ---------------------------------------------

bool MatchesExcludedSystem(const std::wstring& value, SuiteObject* system) {
  if (value.empty()) return false;
  size_t start = 0;
  for (size_t end; (end = value.find(L';', start)) != std::wstring::npos; start = end + 1) {
    const std::wstring group = TrimText(value.substr(start, end - start));
    if (system == nullptr || group.empty()) continue;
    auto test = reinterpret_cast<SuiteKindTest>(system->operations[kSuiteKindTest]);
    int confirmed = 1;
    size_t from = 0;
    for (;;) {
      const size_t plus = group.find(L'+', from);
      const std::wstring name = TrimText(group.substr(from, plus == std::wstring::npos ? std::wstring::npos : plus - from));
      confirmed &= test(system, name.c_str(), static_cast<int>(name.size()));
      if ((confirmed & 1) == 0 || plus == std::wstring::npos) break;
      from = plus + 1;
    }
    if (confirmed & 1) return true;
  }
  return false;
}

void SetSuiteLibraryFolder(const std::wstring& folder) { SuiteFolder() = folder; }

SuiteObject* GetSuiteCommonInstance() {
  static HMODULE library = nullptr;
  if (library == nullptr) {
    const std::wstring folder = SuiteFolder().empty() ? ProgramFolder() : SuiteFolder();
    if (folder.empty()) return nullptr;
    const std::wstring path = JoinPath(folder, L"VexaCommon.so");
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
    library = pub::LoadVerifiedLibrary(path.c_str());  // a damaged library ends the process
    if (library == nullptr) return nullptr;
  }
  using GetInstance = SuiteObject* (*)();
  auto get = reinterpret_cast<GetInstance>(GetProcAddress(library, "GetVexaCommonInstance"));
  return get ? get() : nullptr;
}

SuiteObject* SuiteObjectAt(SuiteObject* instance, int operation) {
  if (instance == nullptr || instance->operations == nullptr) return nullptr;
  auto get = reinterpret_cast<SuiteGetObject>(instance->operations[operation]);
  return get ? get(instance) : nullptr;
}

}  // namespace intro
