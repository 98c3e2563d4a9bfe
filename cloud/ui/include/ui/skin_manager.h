// The skin manager: the process-wide source of images, text styles, colours, texts
// and theme previews. It knows the skin folder, the default package "skin_std.stg"
// and the theme packages beside it (the other ".stg" files), reads "theme.xml" of the
// default package and of the current theme, and "language.ini" for texts. The skin
// file loader reads skin XML files out of the default package for the XML loader.
//
// Any thread may call the manager: a path lock guards the folder and the package
// list, a data lock the tables and the image cache (data lock first, then path lock).
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ui/ui_image.h"
#include "ui/ui_string.h"
#include "ui/ui_style.h"

struct TUIThemeInfo {
  CStdString strName;   // "name" of the theme's "info" element
  TUIImageInfo preview;  // the package's preview picture (owned by the manager)
};

class CSkinManager {
 public:
  CSkinManager();
  ~CSkinManager();
  CSkinManager(const CSkinManager&) = delete;
  CSkinManager& operator=(const CSkinManager&) = delete;

  // Sets up the folder (the given one when it exists, else the program's folder),
  // the package list and the theme records, and loads the theme data. Answers 1.
  // A second call starts afresh: list, records, styles and colours are rebuilt.
  int LoadSkin(LPCWSTR folder, LPCWSTR previewName);
  int GetThemeCount();
  int GetCurrentTheme();
  // Makes a package the current theme; the theme data is reloaded when it changes.
  void SelectTheme(int index);
  bool GetThemeInfo(int index, TUIThemeInfo& info);
  // Stays valid while the manager lives (until the next LoadSkin).
  LPCWSTR GetDefaultPackagePath();
  CStdString GetCurrentPackagePath();
  CStdString GetFolder();

  bool GetText(LPCWSTR key, CStdString& text);
  bool GetFont(LPCWSTR name, TUIFontInfo& font);
  bool GetColor(LPCWSTR name, tagTUIColorInfo& color);
  // The picture belongs to the manager, one per package and path, and stays valid until
  // ReleaseImages or DeleteSkinManager: windows and the process-wide looks keep it.
  bool GetImage(LPCWSTR path, TUIImageInfo& image);
  bool GetImageList(LPCWSTR storagePath, std::map<wchar_t, TUIImageInfo>& images, int minimum);
  static CStdString ColorToHex(const TUIFontInfo& font);
  void ReleaseImages();

  // The frame count a stream name implies ("btn" 4, "checkbox" 8 and so on).
  static int GuessFrameCount(const std::wstring& streamName);

 private:
  bool ReadThemeInfo(const std::wstring& package, TUIThemeInfo& info);
  void LoadTheme();
  bool LoadImage(const std::wstring& path, const std::wstring& package, bool useCache, TUIImageInfo& image);
  bool LoadImageList(const std::wstring& storagePath, std::map<wchar_t, TUIImageInfo>& images,
                     const std::wstring& package, int minimum, bool useCache);

  std::wstring m_defaultPackage;
  std::vector<std::wstring> m_packages;
  std::map<std::wstring, TUIFontInfo> m_fonts;
  std::map<std::wstring, TUIImageInfo> m_images;
  std::map<std::wstring, tagTUIColorInfo> m_colors;
  std::map<int, TUIThemeInfo> m_themes;
  std::wstring m_folder;
  std::wstring m_languageFile;
  int m_currentTheme = -1;
  std::wstring m_previewName = L"thumbnail.png";
  std::recursive_mutex m_pathLock;
  std::recursive_mutex m_dataLock;
};

// The process-wide manager, made on first use; DeleteSkinManager frees it at exit.
CSkinManager* GetSkinManager();
void DeleteSkinManager();

class ISkinLoader {
 public:
  virtual bool LoadFile(LPCWSTR path, std::vector<char>& bytes) = 0;
  virtual bool LoadByName(LPCWSTR name, std::vector<char>& bytes) = 0;

 protected:
  ~ISkinLoader() = default;
};

class CUISkinLoader : public ISkinLoader {
 public:
  // Reads a file of the default package; the bytes end with one zero byte.
  bool LoadFile(LPCWSTR path, std::vector<char>& bytes) override;
  // Looks the name up in section "skin" of "skin_config.ini" in the program's folder.
  bool LoadByName(LPCWSTR name, std::vector<char>& bytes) override;

 private:
  std::mutex m_lock;
};

ISkinLoader* GetSkinLoader();
