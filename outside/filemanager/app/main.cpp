// explorer: the file manager host.
//
//   explorer FOLDER
//       the folder window: entries with their overlays (asked again every second); a
//       right-click opens the entry's context menu.
//   explorer --browse FOLDER
//       the browser window with the registered browser helper objects (the cloud bar):
//       a click selects, a double click opens a folder, Backspace goes up.
//   explorer --picture FOLDER FILE
//       draws the folder window's view of FOLDER into the PNG file FILE.
//   explorer --list FOLDER
//       lists the folder's entries in name order, each with the overlay drawn on it:
//       "<name>\t<icon file>,<index>" or "<name>\t-" for none.
//   explorer --watch FOLDER
//       listens for the shell change notes about the folder's entries, as the folder window
//       does, and prints "<name>\t<icon file>,<index>" (or "<name>\t-") for each with the
//       overlay it has then; "watching FOLDER" first. Runs until ended.
//   explorer --menu [--background] [--no-drop] PATH... [--pick TEXT]
//       builds the context menu of the selection and prints it, one entry a line, nested
//       entries indented ("-" for a separator); with --pick runs the entry with that text
//       and prints "invoked 0x<HRESULT>". --background asks the folder's background
//       handlers; --no-drop offers the handlers a data object without CF_HDROP. With
//       --bitmaps each entry's line goes on with the pictures the menu shows for it, read
//       back from the menu: "\tchecked <picture>\tunchecked <picture>\titem <picture>", a
//       picture as "<width>x<height>:" and its pixels as RRGGBB, top row first, or "-".
//
// Exit codes: 0 done, 1 bad arguments, 2 COM did not start, 3 the picked entry is absent,
// 4 the picked command failed (or the picture could not be written).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "filemanager/explorer_window.h"
#include "filemanager/folder_window.h"
#include "filemanager/host.h"
#include "win/remote.h"
#include "win/text.h"

namespace {

void Print(const std::wstring& line) { std::printf("%s\n", win::WideToUtf8(line).c_str()); }

// "<width>x<height>:" and the pixels as RRGGBB, top row first; "-" for none.
std::wstring PictureText(HBITMAP bitmap) {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  if (!filemanager::ReadBitmapPixels(bitmap, &width, &height, &rgb)) return L"-";
  std::wstring text = std::to_wstring(width) + L"x" + std::to_wstring(height) + L":";
  wchar_t pixel[8];
  for (uint32_t c : rgb) {
    std::swprintf(pixel, 8, L"%06X", c);
    text += pixel;
  }
  return text;
}

void PrintEntries(const std::vector<filemanager::MenuEntry>& entries, int depth, bool bitmaps) {
  for (const filemanager::MenuEntry& e : entries) {
    std::wstring line(static_cast<size_t>(depth) * 2, L' ');
    line += e.text.empty() ? L"-" : e.text;
    if (!e.enabled) line += L" (disabled)";
    if (bitmaps && !e.text.empty())
      line += L"\tchecked " + PictureText(e.checkedBitmap) + L"\tunchecked " + PictureText(e.uncheckedBitmap) +
              L"\titem " + PictureText(e.itemBitmap);
    Print(line);
    PrintEntries(e.children, depth + 1, bitmaps);
  }
}

int List(const std::wstring& folder) {
  filemanager::OverlaySet overlays;
  overlays.Load();
  std::vector<std::wstring> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(win::WideToUtf8(folder), ec))
    names.push_back(win::Utf8ToWide(entry.path().filename().string()));
  std::sort(names.begin(), names.end());
  std::wstring base = folder;
  while (base.size() > 1 && base.back() == L'/') base.pop_back();
  for (const std::wstring& name : names) {
    const filemanager::OverlayHandler* h = overlays.OverlayFor(base + (base == L"/" ? L"" : L"/") + name);
    Print(name + L"\t" + (h ? h->iconFile + L"," + std::to_wstring(h->iconIndex) : std::wstring(L"-")));
  }
  return 0;
}

int Menu(const std::vector<std::wstring>& paths, bool background, bool withDrop, bool bitmaps, const std::wstring* pick) {
  filemanager::ContextMenu menu;
  const auto kind = background ? filemanager::SelectionKind::Background : filemanager::KindOf(paths.front());
  menu.Build(paths, kind, filemanager::MakeSelectionData(paths, withDrop));
  PrintEntries(menu.Entries(), 0, bitmaps);
  if (!pick) return 0;
  const UINT id = menu.FindCommand(*pick);
  if (id == 0) return 3;
  const HRESULT hr = menu.Invoke(id);
  std::printf("invoked 0x%08X\n", static_cast<unsigned>(hr));
  return SUCCEEDED(hr) ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.push_back(win::Utf8ToWide(argv[i]));
  if (args.empty()) {
    std::fprintf(stderr,
                 "usage: explorer FOLDER | --browse FOLDER | --list FOLDER | --watch FOLDER | --picture FOLDER FILE | --menu [--background] [--no-drop] [--bitmaps] "
                 "PATH... [--pick TEXT]\n");
    return 1;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  // As the desktop's file manager, every mode sees the user's other programs' windows: the
  // modules hand their commands to the client's windows and find the cloud bar's.
  win::StartMessageBus();
  int rc = 1;
  if (args[0] == L"--list" && args.size() == 2) {
    rc = List(args[1]);
  } else if (args[0] == L"--picture" && args.size() == 3) {
    filemanager::FolderView view(args[1]);
    view.Refresh();
    rc = view.SavePicture(args[2]) ? 0 : 4;
  } else if (args[0] == L"--watch" && args.size() == 2) {
    rc = filemanager::WatchFolder(args[1]);
  } else if (args[0] == L"--browse" && args.size() == 2) {
    rc = filemanager::RunExplorerWindow(args[1]);
  } else if (args.size() == 1 && args[0].rfind(L"--", 0) != 0) {
    rc = filemanager::RunFolderWindow(args[0]);
  } else if (args[0] == L"--menu") {
    bool background = false, withDrop = true, bitmaps = false;
    std::vector<std::wstring> paths;
    std::wstring pick;
    bool picking = false;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == L"--background") background = true;
      else if (args[i] == L"--no-drop") withDrop = false;
      else if (args[i] == L"--bitmaps") bitmaps = true;
      else if (args[i] == L"--pick" && i + 1 < args.size()) {
        pick = args[++i];
        picking = true;
      } else paths.push_back(args[i]);
    }
    if (!paths.empty()) rc = Menu(paths, background, withDrop, bitmaps, picking ? &pick : nullptr);
  }
  CoFreeUnusedLibraries();
  CoUninitialize();
  return rc;
}
