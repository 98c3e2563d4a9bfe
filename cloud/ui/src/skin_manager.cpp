#include "ui/skin_manager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <memory>

#include "ui/skin_package.h"
#include "ui/ui_theme.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/text.h"
#include "win/fs_path.h"

namespace fs = std::filesystem;

namespace {

std::wstring Lower(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return s;
}

std::wstring Combine(const std::wstring& folder, const std::wstring& name) {
  return win::FsWide(win::FsPath(folder) / win::FsPath(name));
}

const char* Attr(const TiXmlElement* e, const char* name) { return e->Attribute(name); }

TUIFontInfo ReadThemeFont(const TiXmlElement* e) {
  TUIFontInfo f;
  if (const char* v = Attr(e, "fontname")) {
    if (std::string(v) == "default")
      f.strFaceName = GetDefaultFontFace();
    else
      f.strFaceName = win::Utf8ToWide(v).c_str();
  }
  if (const char* v = Attr(e, "fontsize")) f.nSize = skin::ParseSkinInt(v, "fontsize");
  if (const char* v = Attr(e, "fontcolor")) f.crText = skin::ParseHexColor(v, "fontcolor");
  if (const char* v = Attr(e, "bold")) f.bBold = skin::ParseSkinBool(v);
  if (const char* v = Attr(e, "underline")) f.bUnderline = skin::ParseSkinBool(v);
  if (const char* v = Attr(e, "italic")) f.bItalic = skin::ParseSkinBool(v);
  if (const char* v = Attr(e, "glow")) f.bGlow = skin::ParseSkinBool(v);
  if (const char* v = Attr(e, "shadow")) f.bShadow = skin::ParseSkinBool(v);
  if (const char* v = Attr(e, "alphavalue")) f.nAlpha = skin::ParseSkinInt(v, "alphavalue");
  if (f.nAlpha == 0 || f.nAlpha == 255) f.nAlpha = 254;
  return f;
}

tagTUIColorInfo ReadThemeColor(const TiXmlElement* e) {
  tagTUIColorInfo c;
  if (const char* v = Attr(e, "value")) c.crColor = skin::ParseHexColor(v, "value");
  if (const char* v = Attr(e, "alphavalue")) c.nAlpha = skin::ParseSkinInt(v, "alphavalue");
  return c;
}

// Opens the package's "theme.xml" and parses it; false (reported) on any failure.
bool ParseThemeXml(const std::wstring& package, TiXmlDocument& doc) {
  auto stream = skin::OpenStreamPath(package, L"theme.xml");
  if (!stream) {
    skin::Report(L"no theme.xml in " + package);
    return false;
  }
  std::string bytes;
  if (!skin::ReadWholeStream(stream.get(), bytes)) {
    skin::Report(L"cannot read theme.xml of " + package);
    return false;
  }
  bytes.append(10, '\0');
  doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error() || !doc.RootElement()) {
    skin::Report(L"theme.xml of " + package + L" does not parse: " + win::Utf8ToWide(doc.ErrorDesc()));
    return false;
  }
  return true;
}

}  // namespace

CSkinManager::CSkinManager() = default;

CSkinManager::~CSkinManager() { ReleaseImages(); }

int CSkinManager::GuessFrameCount(const std::wstring& streamName) {
  const std::wstring n = Lower(streamName);
  static const struct {
    const wchar_t* word;
    int count;
  } kRules[] = {{L"btn", 4},      {L"icon", 1},     {L"bg", 1},       {L"edit", 3},
                {L"combo", 4},    {L"checkbox", 8}, {L"radiobox", 8}};
  for (const auto& r : kRules)
    if (n.find(r.word) != std::wstring::npos) return r.count;
  return 1;
}

int CSkinManager::LoadSkin(LPCWSTR folder, LPCWSTR previewName) {
  // The data lock first, as everywhere else: GetImage holds it while it asks for the
  // package paths, so taking the path lock first here deadlocks against it.
  std::lock_guard<std::recursive_mutex> dataLock(m_dataLock);
  std::lock_guard<std::recursive_mutex> pathLock(m_pathLock);
  std::error_code ec;
  if (folder && *folder && fs::is_directory(win::FsPath(folder), ec))
    m_folder = folder;
  else
    m_folder = win::ProgramDir();
  m_defaultPackage = Combine(m_folder, L"skin_std.stg");
  m_languageFile = Combine(m_folder, L"language.ini");
  for (auto& [index, theme] : m_themes) delete theme.preview.pImage;
  m_themes.clear();
  m_fonts.clear();
  m_currentTheme = -1;
  m_packages.clear();
  m_packages.push_back(m_defaultPackage);
  std::vector<std::wstring> others;
  for (auto it = fs::directory_iterator(win::FsPath(m_folder), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() == ".stg" && win::FsWide(p) != m_defaultPackage) others.push_back(win::FsWide(p));
  }
  // Directory order is arbitrary here; a sorted list keeps theme numbers stable.
  std::sort(others.begin(), others.end());
  m_packages.insert(m_packages.end(), others.begin(), others.end());
  if (previewName && *previewName) m_previewName = previewName;
  for (size_t i = 0; i < m_packages.size(); ++i) {
    TUIThemeInfo info;
    if (ReadThemeInfo(m_packages[i], info)) m_themes[static_cast<int>(i)] = info;
  }
  LoadTheme();
  return 1;
}

bool CSkinManager::ReadThemeInfo(const std::wstring& package, TUIThemeInfo& info) {
  TiXmlDocument doc;
  if (!ParseThemeXml(package, doc)) return false;
  info.strName = L"";
  if (const TiXmlElement* e = doc.RootElement()->FirstChildElement("info"))
    if (const char* name = e->Attribute("name")) info.strName = win::Utf8ToWide(name).c_str();
  return LoadImage(m_previewName, package, false, info.preview);
}

void CSkinManager::LoadTheme() {
  std::lock_guard<std::recursive_mutex> dataLock(m_dataLock);
  m_colors.clear();
  for (int pass = 0; pass < 2; ++pass) {
    std::wstring package;
    {
      std::lock_guard<std::recursive_mutex> pathLock(m_pathLock);
      package = m_defaultPackage;
      if (pass == 1 && m_currentTheme >= 0 && m_currentTheme < static_cast<int>(m_packages.size()))
        package = m_packages[static_cast<size_t>(m_currentTheme)];
    }
    TiXmlDocument doc;
    if (!ParseThemeXml(package, doc)) return;
    for (const TiXmlElement* group = doc.RootElement()->FirstChildElement(); group;
         group = group->NextSiblingElement()) {
      const std::string tag = group->ValueStr();
      if (tag != "fonts" && tag != "colors") continue;
      for (const TiXmlElement* e = group->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* key = e->Attribute("key");
        if (!key || !*key) continue;
        const std::wstring k = win::Utf8ToWide(key);
        if (tag == "fonts")
          m_fonts[k] = ReadThemeFont(e);
        else
          m_colors[k] = ReadThemeColor(e);
      }
    }
  }
}

int CSkinManager::GetThemeCount() {
  std::lock_guard<std::recursive_mutex> lock(m_pathLock);
  return static_cast<int>(m_packages.size());
}

int CSkinManager::GetCurrentTheme() {
  std::lock_guard<std::recursive_mutex> lock(m_pathLock);
  return m_currentTheme;
}

void CSkinManager::SelectTheme(int index) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_pathLock);
    if (index == m_currentTheme) return;
    m_currentTheme = index;
  }
  LoadTheme();
}

bool CSkinManager::GetThemeInfo(int index, TUIThemeInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(m_dataLock);
  auto it = m_themes.find(index);
  if (it == m_themes.end()) return false;
  info = it->second;
  return true;
}

LPCWSTR CSkinManager::GetDefaultPackagePath() {
  std::lock_guard<std::recursive_mutex> lock(m_pathLock);
  return m_defaultPackage.c_str();
}

CStdString CSkinManager::GetCurrentPackagePath() {
  std::lock_guard<std::recursive_mutex> lock(m_pathLock);
  if (m_currentTheme >= 0 && m_currentTheme < static_cast<int>(m_packages.size()))
    return m_packages[static_cast<size_t>(m_currentTheme)].c_str();
  return m_defaultPackage.c_str();
}

CStdString CSkinManager::GetFolder() {
  std::lock_guard<std::recursive_mutex> lock(m_pathLock);
  return m_folder.c_str();
}

bool CSkinManager::GetText(LPCWSTR key, CStdString& text) {
  std::wstring file;
  {
    std::lock_guard<std::recursive_mutex> lock(m_pathLock);
    file = m_languageFile;
  }
  wchar_t buffer[260] = {};
  if (!key || file.empty()) {
    text = L"";
    return false;
  }
  GetPrivateProfileStringW(L"text", key, L"", buffer, 260, file.c_str());
  text = buffer;
  return buffer[0] != 0;
}

bool CSkinManager::GetFont(LPCWSTR name, TUIFontInfo& font) {
  std::lock_guard<std::recursive_mutex> lock(m_dataLock);
  const std::wstring n = name ? name : L"";
  if (n != L"default") {
    auto it = m_fonts.find(n);
    if (it != m_fonts.end()) {
      font = it->second;
      return true;
    }
  }
  auto it = m_fonts.find(L"default");
  if (it == m_fonts.end()) return false;
  font = it->second;
  return true;
}

bool CSkinManager::GetColor(LPCWSTR name, tagTUIColorInfo& color) {
  std::lock_guard<std::recursive_mutex> lock(m_dataLock);
  const std::wstring n = name ? name : L"";
  if (n != L"default") {
    auto it = m_colors.find(n);
    if (it != m_colors.end()) {
      color = it->second;
      return true;
    }
  }
  auto it = m_colors.find(L"default");
  if (it == m_colors.end()) return false;
  color = it->second;
  return true;
}

CStdString CSkinManager::ColorToHex(const TUIFontInfo& font) {
  CStdString s;
  CStdString::Format(s, L"%02X%02X%02X", GetRValue(font.crText), GetGValue(font.crText), GetBValue(font.crText));
  return s;
}

bool CSkinManager::GetImage(LPCWSTR path, TUIImageInfo& image) {
  if (!path) return false;
  std::lock_guard<std::recursive_mutex> lock(m_dataLock);
  const std::wstring current = GetCurrentPackagePath().GetData();
  if (LoadImage(path, current, true, image)) return true;
  const std::wstring def = GetDefaultPackagePath();
  return current != def && LoadImage(path, def, true, image);
}

bool CSkinManager::LoadImage(const std::wstring& path, const std::wstring& package, bool useCache,
                             TUIImageInfo& image) {
  const auto parts = skin::SplitPackagePath(path);
  if (parts.empty()) return false;
  const std::wstring key = Lower(package + L"?" + path);
  if (useCache) {
    // A cached picture was decoded whole, and windows and the process-wide looks hold it
    // until the manager goes: a call on it that failed since (a frame cut outside it, a pixel
    // beyond it) leaves it in place, or they would draw a freed picture.
    auto it = m_images.find(key);
    if (it != m_images.end() && it->second.pImage) {
      image = it->second;
      return true;
    }
  }
  auto root = skin::OpenPackage(package);
  if (!root) return false;
  auto dir = skin::OpenStoragePath(root.get(), parts, parts.size() - 1);
  if (!dir) return false;
  win::StgPtr<IStream> stream;
  if (FAILED(dir->OpenStream(parts.back().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put())))
    return false;
  Gdiplus::Bitmap* bitmap = skin::ImageFromStream(stream.get());
  if (!bitmap) {
    skin::Report(L"image " + path + L" of " + package + L" cannot be decoded");
    return false;
  }
  TUIImageInfo info;
  info.pImage = bitmap;
  info.rcSource = RECT{0, 0, static_cast<LONG>(bitmap->GetWidth()), static_cast<LONG>(bitmap->GetHeight())};
  info.nFrameCount = GuessFrameCount(parts.back());
  info.nFramesPerRow = 4;
  info.nAlpha = 255;
  if (useCache) m_images[key] = info;
  image = info;
  return true;
}

bool CSkinManager::GetImageList(LPCWSTR storagePath, std::map<wchar_t, TUIImageInfo>& images, int minimum) {
  if (!storagePath) return false;
  std::lock_guard<std::recursive_mutex> lock(m_dataLock);
  const std::wstring current = GetCurrentPackagePath().GetData();
  if (LoadImageList(storagePath, images, current, minimum, true)) return true;
  const std::wstring def = GetDefaultPackagePath();
  return current != def && LoadImageList(storagePath, images, def, minimum, true);
}

bool CSkinManager::LoadImageList(const std::wstring& storagePath, std::map<wchar_t, TUIImageInfo>& images,
                                 const std::wstring& package, int minimum, bool useCache) {
  const auto parts = skin::SplitPackagePath(storagePath);
  if (parts.empty()) return false;
  const std::wstring prefix = Lower(package + L"?" + storagePath);
  images.clear();
  auto root = skin::OpenPackage(package);
  if (!root) return false;
  auto dir = skin::OpenStoragePath(root.get(), parts, parts.size());
  if (!dir) return false;
  win::StgPtr<IEnumSTATSTG> items;
  if (FAILED(dir->EnumElements(0, nullptr, 0, items.put()))) return false;
  STATSTG st;
  ULONG fetched = 0;
  while (items->Next(1, &st, &fetched) == S_OK && fetched == 1) {
    if (st.type != STGTY_STREAM) continue;
    const size_t dot = st.pwcsName.find(L'.');
    if (dot != 1 || st.pwcsName.substr(dot) != L".png") continue;
    const std::wstring cacheKey = Lower(win::FsWide(win::FsPath(prefix) / win::FsPath(st.pwcsName)));
    if (useCache) {
      auto it = m_images.find(cacheKey);
      if (it != m_images.end() && it->second.pImage) {
        images[st.pwcsName[0]] = it->second;
        continue;
      }
    }
    win::StgPtr<IStream> stream;
    if (FAILED(dir->OpenStream(st.pwcsName.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put())))
      continue;
    Gdiplus::Bitmap* bitmap = skin::ImageFromStream(stream.get());
    if (!bitmap) {
      skin::Report(L"image " + storagePath + L"\\" + st.pwcsName + L" cannot be decoded");
      continue;
    }
    TUIImageInfo info;
    info.pImage = bitmap;
    info.rcSource = RECT{0, 0, static_cast<LONG>(bitmap->GetWidth()), static_cast<LONG>(bitmap->GetHeight())};
    info.nFrameCount = 1;
    info.nFramesPerRow = 4;
    info.nAlpha = 255;
    if (useCache)
      m_images[cacheKey] = info;
    images[st.pwcsName[0]] = info;
  }
  // Without the cache the images belong to the caller's map; with it, to the manager.
  return static_cast<int>(images.size()) >= minimum;
}

void CSkinManager::ReleaseImages() {
  std::lock_guard<std::recursive_mutex> lock(m_dataLock);
  for (auto& [index, theme] : m_themes) {
    delete theme.preview.pImage;
    theme.preview.pImage = nullptr;
  }
  m_themes.clear();
  for (auto& [key, image] : m_images) delete image.pImage;
  m_images.clear();
}

namespace {
CSkinManager*& ManagerSlot() {
  static CSkinManager* manager = nullptr;
  return manager;
}
}  // namespace

CSkinManager* GetSkinManager() {
  CSkinManager*& m = ManagerSlot();
  if (!m) m = new CSkinManager();
  return m;
}

void DeleteSkinManager() {
  delete ManagerSlot();
  ManagerSlot() = nullptr;
}

bool CUISkinLoader::LoadFile(LPCWSTR path, std::vector<char>& bytes) {
  std::lock_guard<std::mutex> lock(m_lock);
  bytes.clear();
  if (!path) return false;
  const std::wstring package = GetSkinManager()->GetDefaultPackagePath();
  auto stream = skin::OpenStreamPath(package, path);
  if (!stream) return false;
  std::string data;
  if (!skin::ReadWholeStream(stream.get(), data)) {
    skin::Report(std::wstring(L"cannot read ") + path + L" of " + package);
    return false;
  }
  bytes.assign(data.begin(), data.end());
  bytes.push_back('\0');
  return true;
}

bool CUISkinLoader::LoadByName(LPCWSTR name, std::vector<char>& bytes) {
  const std::wstring config = Combine(win::ProgramDir(), L"skin_config.ini");
  std::vector<wchar_t> value(512);
  DWORD n = GetPrivateProfileStringW(L"skin", name, L"\n", value.data(), 512, config.c_str());
  if (std::wstring(value.data()) == L"\n") return false;
  if (n >= 505) {
    value.assign(4096, 0);
    GetPrivateProfileStringW(L"skin", name, L"\n", value.data(), 4096, config.c_str());
  }
  return LoadFile(value.data(), bytes);
}

ISkinLoader* GetSkinLoader() {
  static CUISkinLoader* loader = new CUISkinLoader();
  return loader;
}
