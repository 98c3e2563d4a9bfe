// The "New" submenu entries (CNewMenuItems) and the open-with program list (COpenWithList)
// of the file views, from the shell's templates and associations (win/shellassoc.h). Icons
// are painted on menu-check-sized bitmaps that the owning object frees.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "win/gdi.h"

// A menu-check-sized (at most 16 x 16) bitmap filled with the colour, the PNG drawn over it;
// null when the picture cannot be read.
HBITMAP MenuBitmapFromIconFile(const std::wstring& pngFile, COLORREF fill);

struct ShellNewItem {
  std::wstring extension;  // ".txt"
  std::wstring menuText;
  HBITMAP icon = nullptr;  // owned by CNewMenuItems
  std::wstring newName;    // base name of new files; empty: "新建" + menu text
  std::wstring templateFile;
  std::vector<unsigned char> data;
};

class CNewMenuItems {
 public:
  static CNewMenuItems& Instance();
  ~CNewMenuItems();
  // Loads the list once, then gives a sorted copy: "文本文档" first, then texts beginning with
  // "Microsoft", then the rest in ordinal order.
  bool GetItems(std::vector<ShellNewItem>& out);
  // Creates path (never over an existing file) with the item's data, then its template.
  bool CreateNewFile(const std::wstring& path, const ShellNewItem& item);
  void Clear();

 private:
  void Load();
  std::vector<ShellNewItem> items_;
};

struct OpenWithApp {
  HBITMAP icon = nullptr;  // owned by the list
  std::wstring displayName;
  std::wstring commandLine;  // "%1" stands for the file
};

class COpenWithList {
 public:
  COpenWithList() = default;
  ~COpenWithList();
  COpenWithList(const COpenWithList&) = delete;
  COpenWithList& operator=(const COpenWithList&) = delete;
  // 0 for ".exe" (an empty list), else 1.
  int LoadForExtension(const std::wstring& extension);
  bool GetHandlers(std::vector<OpenWithApp>& out) const;
  // The user's default program of the extension.
  bool Load(const std::wstring& extension, OpenWithApp& app);
  std::wstring GetFirstProgramName(const std::wstring& extension);
  void Clear();

 private:
  HBITMAP IconOf(const std::wstring& program, const std::wstring& icon);
  std::vector<OpenWithApp> apps_;
  std::wstring extension_ = L".jpg";
  std::map<std::wstring, HBITMAP> iconsByProgram_;  // one bitmap per program, freed with the list
};
