// The properties window: the items' records, their field texts and the row layout.
#include "skydesk/dlg_property.h"

#include <cwctype>
#include <ctime>

#include "binding/zeroze_impl.h"
#include "foundation/text_format.h"
#include "groups/group_manager.h"
#include "shell/file_info_manager.h"
#include "shell/shell_menus.h"
#include "ui/button.h"
#include "ui/edit_ctrl.h"
#include "ui/label.h"
#include "win/shellassoc.h"
#include "win/text.h"
#include "win/time.h"
#include "win/version.h"

namespace desk {

namespace {

constexpr int kTypeValue = 1003, kDescriptionValue = 1005, kOpensWithValue = 1007, kLocationValue = 1009,
              kContainsValue = 1011, kSizeValue = 1013, kUsedValue = 1015, kCreatedValue = 1017, kModifiedValue = 1019;
constexpr int kHeightFile = 437, kHeightFolder = 400, kHeightSeveral = 300;

std::wstring TrimTrailing(std::wstring text, const wchar_t* separators) {
  while (!text.empty() && std::wcschr(separators, text.back()) != nullptr) text.pop_back();
  return text;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring NameOf(const std::wstring& path) {
  const std::wstring trimmed = TrimTrailing(path, L"\\/");
  const size_t cut = trimmed.find_last_of(L"\\/");
  return cut == std::wstring::npos ? trimmed : trimmed.substr(cut + 1);
}

// ".txt" of "a.txt"; "" for a name without a dot.
std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

bool IsProgramExtension(const std::wstring& extension) {
  const std::wstring e = Lower(extension);
  return e == L".dll" || e == L".exe";
}

std::wstring CountText(int files, int folders, bool always) {
  std::wstring text;
  if (always || files > 0) text += std::to_wstring(files) + L" 个文件";
  if (always || (files > 0 && folders > 0)) text += L"，";
  if (always || folders > 0) text += std::to_wstring(folders) + L" 个文件夹";
  return text;
}

void OneItemTexts(const PropertyItem& item, IPropertySource& source, std::map<int, std::wstring>& t) {
  const bool root =
      !item.path.empty() && Lower(TrimTrailing(item.path, L"\\/")) == Lower(TrimTrailing(source.DiskRoot(), L"\\/"));
  const std::wstring name = NameOf(item.path);
  const std::wstring extension = ExtensionOf(name);
  t[CComSkinDialog::kFrameTitle] = root ? L"属性" : name + L" 属性";
  t[CDlgProperty::kName] = root ? L"我的云盘" : name;
  t[kLocationValue] = DisplayParent(source.DisplayPath(item.path));
  if (root) {
    t[kContainsValue] = CountText(item.files, item.folders, true);
    t[kUsedValue] = PropertySizeText(item.size);
    return;
  }
  t[kTypeValue] = source.TypeName(item.path, item.folder);
  if (!item.folder && !extension.empty()) t[kTypeValue] += L" (" + extension + L")";
  if (!item.folder && IsProgramExtension(extension)) {
    const std::wstring description = source.ProgramDescription(item.path);
    t[kDescriptionValue] = description.empty() ? L"未知" : description;
  } else if (!item.folder) {
    const std::wstring program = extension.empty() ? std::wstring() : source.OpensWith(extension);
    t[kOpensWithValue] = program.empty() ? L"未知应用程序" : program;
  }
  if (item.folder) t[kContainsValue] = CountText(item.files, item.folders, true);
  t[kSizeValue] = PropertySizeText(item.size);
  t[kCreatedValue] = PropertyDateText(item.created);
  t[kModifiedValue] = PropertyDateText(item.modified);
}

void SeveralItemTexts(const std::vector<PropertyItem>& items, IPropertySource& source, std::map<int, std::wstring>& t) {
  t[CComSkinDialog::kFrameTitle] = NameOf(items.front().path) + L"... 属性";
  int files = 0, folders = 0;
  uint64_t size = 0;
  std::wstring type, parent;
  bool sameType = true, sameParent = true;
  for (size_t i = 0; i < items.size(); ++i) {
    const PropertyItem& item = items[i];
    if (item.folder) {
      folders += item.folders + 1;
      files += item.files;
    } else {
      files += 1;
    }
    size += item.size;
    const std::wstring itemType = source.TypeName(item.path, item.folder);
    const std::wstring itemParent = DisplayParent(source.DisplayPath(item.path));
    if (i == 0) {
      type = itemType;
      parent = itemParent;
    } else {
      sameType = sameType && itemType == type;
      sameParent = sameParent && itemParent == parent;
    }
  }
  t[CDlgProperty::kName] = CountText(files, folders, false);
  t[kTypeValue] = sameType ? L"类型均为  " + type : L"不同类型";
  t[kLocationValue] = sameParent ? L"全部位于  " + parent : L"不同的文件夹";
  t[kSizeValue] = PropertySizeText(size);
}

// ---- the source over the client's parts ----

class BindingPropertySource : public IPropertySource {
 public:
  BindingPropertySource(ZErozeimpl& binding, skydesk::CCloudCmdGroup& groups) : binding_(binding), groups_(groups) {}

  bool DescribePath(const std::wstring& path, PropertyItem& item) override {
    std::wstring gid, remote;
    if (skydesk::CCloudCmdGroup::SplitGroupLocalPath(path, gid, remote) != 0 && !gid.empty()) {
      skydesk::CloudFileInfo info;
      if (groups_.GetGroupCacheFileInfo(gid, remote, info) == 0) return false;
      item.folder = info.folder;
      item.size = info.size > 0 ? static_cast<uint64_t>(info.size) : 0;
      item.created = ToFileTime(info.ctime);
      item.modified = ToFileTime(info.mtime);
      item.path = path;
      if (info.folder) groups_.CountCachedFolderTree(gid, remote, &item.folders, &item.files);
      return true;
    }
    skyapi::FileItemRecord record;
    skyapi::Zero(record);
    if (!binding_.GetFileInfo(path, record)) return false;
    item.folder = record.isFolder != 0;
    item.modified = record.modified;
    item.created = record.created;
    item.size = record.size > 0 ? static_cast<uint64_t>(record.size) : 0;
    item.files = record.subFileCount;
    item.folders = record.subFolderCount;
    item.path = path;
    return true;
  }
  std::wstring DiskRoot() override { return binding_.GetDiskRoot(); }
  std::wstring DisplayPath(const std::wstring& path) override {
    if (binding_.IsGroupPath(path) != 0) return groups_.GetDisplayPathFromLocalPath(path, true);
    return binding_.GetDisplayPath(path);
  }
  std::wstring TypeName(const std::wstring& path, bool folder) override {
    FileInfoManager* icons = GetFileInfoManager();
    return icons != nullptr ? icons->GetTypeName(path, folder) : std::wstring();
  }
  std::wstring ProgramDescription(const std::wstring& path) override {
    DWORD handle = 0;
    const DWORD length = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (length == 0) return {};
    std::vector<unsigned char> block(length);
    if (!GetFileVersionInfoW(path.c_str(), handle, length, block.data())) return {};
    struct Translation {
      WORD language, codePage;
    };
    Translation* translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translations), &size) ||
        size < sizeof(Translation))
      return {};
    wchar_t key[64];
    swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", translations->language, translations->codePage);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(block.data(), key, reinterpret_cast<LPVOID*>(&text), &size) || text == nullptr) return {};
    return std::wstring(text, wcsnlen(text, size));
  }
  std::wstring OpensWith(const std::wstring& extension) override {
    win::AssocHandler handler;
    if (win::AssocUserChoice(extension, handler) && !handler.name.empty()) return handler.name;
    COpenWithList list;
    return list.GetFirstProgramName(extension);
  }
  Gdiplus::Image* ItemPicture(const std::wstring& path, bool folder) override {
    FileInfoManager* icons = GetFileInfoManager();
    if (icons == nullptr) return nullptr;
    const int index = folder ? icons->GetFolderIconIndex() : icons->GetIconIndex(path, false);
    return icons->GetImageCopy(path, 48, index);
  }

 private:
  static uint64_t ToFileTime(int64_t seconds) {
    const FILETIME ft = win::UnixSecondsToFileTime(seconds);
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  }

  ZErozeimpl& binding_;
  skydesk::CCloudCmdGroup& groups_;
};

}  // namespace

std::unique_ptr<IPropertySource> MakeBindingPropertySource(ZErozeimpl& binding, skydesk::CCloudCmdGroup& groups) {
  return std::make_unique<BindingPropertySource>(binding, groups);
}

void RunPropertyDialog(HWND owner, ZErozeimpl& binding, skydesk::CCloudCmdGroup& groups,
                       const std::vector<std::wstring>& paths) {
  const auto source = MakeBindingPropertySource(binding, groups);
  CDlgProperty dialog(owner, *source);
  dialog.SetPaths(paths);
  if (dialog.Create(owner, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, CDlgProperty::kWidth,
                    dialog.WindowHeight()) == nullptr)
    return;
  dialog.DoModal(owner);
}

std::wstring PropertySizeText(uint64_t bytes) {
  return FormatSizeText(bytes) + L" (" + win::Utf8ToWide(FormatWithThousands(bytes)) + L" 字节)";
}

std::wstring PropertyDateText(uint64_t fileTime) {
  // 100-ns intervals between 1601 and 1970.
  constexpr uint64_t kEpoch = 116444736000000000ULL;
  const time_t seconds =
      fileTime == 0 || fileTime == ~0ULL || fileTime < kEpoch ? 0 : static_cast<time_t>((fileTime - kEpoch) / 10000000ULL);
  std::tm local{};
  localtime_r(&seconds, &local);
  wchar_t text[64];
  swprintf(text, 64, L"%04d年%02d月%02d日，%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::wstring DisplayParent(const std::wstring& displayPath) {
  const std::wstring trimmed = TrimTrailing(displayPath, L"\\");
  const size_t cut = trimmed.rfind(L'\\');
  return cut == std::wstring::npos ? std::wstring() : TrimTrailing(trimmed.substr(0, cut), L"\\");
}

std::map<int, std::wstring> PropertyFieldTexts(const std::vector<PropertyItem>& items, IPropertySource& source) {
  std::map<int, std::wstring> texts;
  if (items.size() == 1) OneItemTexts(items.front(), source, texts);
  else if (items.size() > 1) SeveralItemTexts(items, source, texts);
  return texts;
}

// ---- the dialog ----

const std::vector<CDlgProperty::Row>& CDlgProperty::Rows() {
  static const std::vector<Row> rows{
      {1002, 1003, L"文件类型："}, {1004, 1005, L"描述："},     {1006, 1007, L"打开方式："},
      {1008, 1009, L"位置："},     {1012, 1013, L"大小："},     {1014, 1015, L"已用空间："},
      {1010, 1011, L"包含："},     {1016, 1017, L"创建时间："}, {1018, 1019, L"修改时间："},
  };
  return rows;
}

CDlgProperty::CDlgProperty(HWND owner, IPropertySource& source) : CComSkinDialog(kTemplateId, owner), m_source(source) {}

CDlgProperty::~CDlgProperty() = default;

void CDlgProperty::SetPaths(const std::vector<std::wstring>& paths) {
  m_items.clear();
  for (const std::wstring& path : paths) {
    PropertyItem item;
    if (m_source.DescribePath(path, item)) m_items.push_back(item);
  }
  m_texts = PropertyFieldTexts(m_items, m_source);
}

std::wstring CDlgProperty::GetFieldText(int id) const {
  const auto found = m_texts.find(id);
  return found != m_texts.end() ? found->second : std::wstring();
}

int CDlgProperty::WindowHeight() const {
  if (m_items.size() != 1) return kHeightSeveral;
  return m_items.front().folder || GetFieldText(kName) == L"我的云盘" ? kHeightFolder : kHeightFile;
}

std::vector<int> CDlgProperty::SeparatorRows() const {
  if (m_items.size() != 1) return {};
  if (WindowHeight() == kHeightFile) return {2, 4};
  return {4};
}

BOOL CDlgProperty::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, 437, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow(true);
  CreateFrameControls();
  InitFrameSkin();
  SetControlText(kFrameTitle, L"属性");
  Layout();
  if (UseLayered()) UpdateLayered(-1, false);
  else ApplyWindowRegion(nullptr, 0, 50);
  SetDefaultButtons(0, kClose);
  return TRUE;
}

void CDlgProperty::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int w = c.right - c.left;
  AddLabel(kPicture, c.left + 22, c.top + 45, c.left + 70, c.top + 93);
  auto makeField = [this](int id, int left, int top, int width) {
    if (auto* edit = dynamic_cast<CUIEdit*>(AddEdit(id, left, top, left + width, top + 23))) {
      edit->SetTransparent(true);
      edit->SetReadOnly(true);
      edit->SetEditStyle(0x80);
    }
  };
  makeField(kName, c.left + 110, c.top + 57, 200);
  int y = c.top + 75;
  for (const Row& row : Rows()) {
    AddLabel(row.labelId, c.left + 22, y, c.left + 122, y + 23, row.caption);
    makeField(row.valueId, c.left + 110, y, w - 154);
    y += 30;
  }
  for (int id = kFirstLine; id <= kLastLine; ++id) {
    AddLabel(id, c.left + 22, c.top, c.left + 22 + (w - 44), c.top + 2);
    SetControlVisible(id, false);
  }
  AddButton(kClose, c.right - 95, c.bottom - 38, c.right - 20, c.bottom - 15, L"关闭");
}

void CDlgProperty::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo strip;
  if (auto* close = dynamic_cast<CUIButton*>(GetControl(kClose)); close != nullptr && LoadImage(L"btn_common_button1.png", strip, 4))
    close->SetImage(strip);
  SetButtonTextStyles(kClose, L"com_dlg_btn1_n", L"com_dlg_btn1_f", L"com_dlg_btn1_p", L"com_dlg_btn1_d");
  TUIImageInfo line;
  if (LoadImage(L"property_line.png", line))
    for (int id = kFirstLine; id <= kLastLine; ++id)
      if (auto* label = dynamic_cast<CUILabel*>(GetControl(id))) label->SetImage(line.pImage);
}

void CDlgProperty::Layout() {
  SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, WindowHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  SetLayoutPos(client);
  const RECT c = GetContentRect();
  const int w = c.right - c.left;
  auto place = [this](int id, int left, int top, int width, int height) {
    if (CUIControl* control = GetControl(id)) control->SetPos(RECT{left, top, left + width, top + height});
  };

  // The picture is made once and kept until the dialog goes.
  if (!m_picture && !m_items.empty())
    m_picture.reset(m_source.ItemPicture(m_items.front().path, m_items.front().folder));
  if (auto* picture = dynamic_cast<CUILabel*>(GetControl(kPicture)); picture != nullptr && m_picture)
    picture->SetImage(m_picture.get());
  place(kPicture, c.left + 22, c.top + 45, 48, 48);

  if (auto* title = dynamic_cast<CUILabel*>(GetControl(kFrameTitle))) {
    title->SetTextStyle(0x4024);
    title->SetText(GetFieldText(kFrameTitle).c_str());
  }
  place(kName, c.left + 100, c.top + 57, 200, 23);
  SetControlText(kName, GetFieldText(kName).c_str());
  place(kFirstLine, c.left + 22, c.top + 100, w - 44, 2);

  const std::vector<int> separators = SeparatorRows();
  int y = c.top + 110;
  int shown = 0;
  int nextLine = kFirstLine + 1;
  for (const Row& row : Rows()) {
    const std::wstring text = GetFieldText(row.valueId);
    const bool visible = !text.empty();
    SetControlVisible(row.labelId, visible);
    SetControlVisible(row.valueId, visible);
    if (!visible) continue;
    ++shown;
    place(row.labelId, c.left + 22, y, 90, 23);
    place(row.valueId, c.left + 100, y, w - 144, 23);
    SetControlText(row.valueId, text.c_str());
    if (std::find(separators.begin(), separators.end(), shown) != separators.end() && nextLine <= kLastLine) {
      y += 40;
      place(nextLine, c.left + 22, y, w - 44, 2);
      SetControlVisible(nextLine, true);
      ++nextLine;
      y += 10;
    } else {
      y += 30;
    }
  }
  place(kClose, c.right - 95, c.bottom - 38, 75, 23);
}

void CDlgProperty::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kFrameClose || id == kClose) EndDialog(IDCANCEL);
}

}  // namespace desk
