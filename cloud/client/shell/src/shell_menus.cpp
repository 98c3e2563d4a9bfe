// "New" submenu entries and open-with programs.
#include "shell/shell_menus.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <memory>

#include "shell/clipboard.h"
#include "win/file.h"
#include "win/gdiplus.h"
#include "win/shell.h"
#include "win/shellassoc.h"
#include "win/shellinfo.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/user.h"

HBITMAP MenuBitmapFromIconFile(const std::wstring& pngFile, COLORREF fill) {
  if (pngFile.empty()) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> icon(Gdiplus::Bitmap::FromFile(pngFile.c_str()));
  if (!icon || icon->GetLastStatus() != Gdiplus::Ok || icon->GetWidth() == 0) return nullptr;
  // The window layer's menus draw their check marks at 16 x 16, the most these bitmaps take.
  const int cx = 16, cy = 16;
  Gdiplus::Bitmap canvas(cx, cy, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&canvas);
    Gdiplus::SolidBrush brush(Gdiplus::Color(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
    g.FillRectangle(&brush, 0, 0, cx, cy);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.DrawImage(icon.get(), 0, 0, cx, cy);
  }
  HBITMAP out = nullptr;
  canvas.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &out);
  return out;
}

namespace {

HBITMAP TypeIcon(const std::wstring& extension, COLORREF fill) {
  SHFILEINFOW info{};
  if (SHGetFileInfoW((L"*" + extension).c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX) == 0)
    return nullptr;
  return MenuBitmapFromIconFile(win::ShellIconFile(info.iIcon, 16), fill);
}

bool StartsWithMicrosoft(const std::wstring& text) {
  static const std::wstring kWord = L"microsoft";
  if (text.size() < kWord.size()) return false;
  for (size_t i = 0; i < kWord.size(); ++i)
    if (static_cast<wchar_t>(std::towlower(text[i])) != kWord[i]) return false;
  return true;
}

}  // namespace

// ---- CNewMenuItems ----

CNewMenuItems& CNewMenuItems::Instance() {
  // Never destroyed: its menu pictures are GDI objects, which cannot be freed once the
  // window layer is gone at the program's exit.
  static CNewMenuItems* instance = new CNewMenuItems;
  return *instance;
}

CNewMenuItems::~CNewMenuItems() { Clear(); }

void CNewMenuItems::Clear() {
  for (auto& item : items_)
    if (item.icon != nullptr) DeleteObject(item.icon);
  items_.clear();
}

void CNewMenuItems::Load() {
  Clear();
  const COLORREF menu = GetSysColor(COLOR_MENU);
  // The plain text document is always there, as an empty file.
  ShellNewItem text;
  text.extension = L".txt";
  text.menuText = L"文本文档";
  text.icon = TypeIcon(L".txt", menu);
  items_.push_back(text);
  for (const auto& t : win::ShellNewTemplates()) {
    if (t.extension == L".lnk" || t.extension == L".desktop" || t.name.empty()) continue;
    ShellNewItem item;
    item.extension = t.extension;
    item.menuText = t.name;
    item.newName = t.name;
    item.templateFile = t.path;
    item.icon = TypeIcon(t.extension, menu);
    items_.push_back(item);
  }
}

bool CNewMenuItems::GetItems(std::vector<ShellNewItem>& out) {
  if (items_.empty()) Load();
  out = items_;
  std::stable_sort(out.begin(), out.end(), [](const ShellNewItem& a, const ShellNewItem& b) {
    const bool at = a.menuText == L"文本文档", bt = b.menuText == L"文本文档";
    if (at != bt) return at;
    const bool am = StartsWithMicrosoft(a.menuText), bm = StartsWithMicrosoft(b.menuText);
    if (am != bm) return am;
    return a.menuText < b.menuText;
  });
  return true;
}

bool CNewMenuItems::CreateNewFile(const std::wstring& path, const ShellNewItem& item) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  if (!item.data.empty()) {
    DWORD written = 0;
    WriteFile(h, item.data.data(), static_cast<DWORD>(item.data.size()), &written, nullptr);
  }
  CloseHandle(h);
  if (!item.templateFile.empty()) {
    const std::wstring source = ExpandEnvironmentPath(item.templateFile.c_str());
    if (CopyFileW(source.c_str(), path.c_str(), FALSE)) {
      // The copy keeps the template's times; a new file is new.
      std::error_code ec;
      std::filesystem::last_write_time(std::filesystem::path(win::WideToUtf8(path)), std::filesystem::file_time_type::clock::now(), ec);
    }
  }
  return true;
}

// ---- COpenWithList ----

COpenWithList::~COpenWithList() { Clear(); }

void COpenWithList::Clear() {
  apps_.clear();
  for (auto& [program, bitmap] : iconsByProgram_)
    if (bitmap != nullptr) DeleteObject(bitmap);
  iconsByProgram_.clear();
}

HBITMAP COpenWithList::IconOf(const std::wstring& program, const std::wstring& icon) {
  auto it = iconsByProgram_.find(program);
  if (it != iconsByProgram_.end()) return it->second;
  HBITMAP bitmap = MenuBitmapFromIconFile(win::ShellIconFileByName(icon, 16), RGB(0xF1, 0xF1, 0xF1));
  iconsByProgram_[program] = bitmap;
  return bitmap;
}

int COpenWithList::LoadForExtension(const std::wstring& extension) {
  Clear();
  if (extension == L".exe") return 0;
  extension_ = extension;
  for (const auto& h : win::AssocHandlersForExtension(extension)) {
    OpenWithApp app;
    app.displayName = h.name;
    app.commandLine = ExpandEnvironmentPath(h.command.c_str());
    app.icon = IconOf(h.id, h.icon);
    apps_.push_back(app);
  }
  return 1;
}

bool COpenWithList::GetHandlers(std::vector<OpenWithApp>& out) const {
  out = apps_;
  return !out.empty();
}

bool COpenWithList::Load(const std::wstring& extension, OpenWithApp& app) {
  win::AssocHandler h;
  if (!win::AssocUserChoice(extension, h)) return false;
  app.displayName = h.name;
  app.commandLine = ExpandEnvironmentPath(h.command.c_str());
  app.icon = IconOf(h.id, h.icon);
  return true;
}

std::wstring COpenWithList::GetFirstProgramName(const std::wstring& extension) {
  const auto handlers = win::AssocHandlersForExtension(extension);
  return handlers.empty() ? L"" : handlers.front().name;
}
