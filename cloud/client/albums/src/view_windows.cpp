/*
 * Holds the process-wide hooks through which album code opens windows: a borrowed
 * IAlbumViewWindows pointer and a table of prompt callbacks. New prompts pass through WithDefaults
 * before they are stored, so a callback left empty falls back to a built-in one. Neither accessor
 * takes a lock.
 */
#include "albums/view_windows.h"

#include <string>

#include "albums/album_message_box.h"
#include "shell/upload_picker.h"

namespace skydesk {

namespace {

IAlbumViewWindows* g_windows = nullptr;

// Fills only empty callbacks; passing {} therefore restores the defaults.
AlbumViewPrompts WithDefaults(AlbumViewPrompts prompts) {
  if (!prompts.imageBox) prompts.imageBox = &ShowAlbumImageMessageBox;
  if (!prompts.messageBox)
    prompts.messageBox = [](HWND owner, const CString& text, const CString& caption, int type, bool noDefault) {
      return ShowAlbumMessageBox(owner, text, caption, type, noDefault);
    };
  if (!prompts.pickPictures)
    prompts.pickPictures = [](HWND owner, std::vector<CString>& files) {
      CMyFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                           L"图像文件(*.png;*.jpg;*.jpeg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp||", owner, 1);
      if (dialog.DoModal() != IDOK) return false;
      std::vector<std::wstring> chosen;
      dialog.GetFileList(chosen);
      for (const std::wstring& f : chosen) files.push_back(CString(f.c_str()));
      return !files.empty();
    };
  // With no folder picker installed, the prompt answers as if cancelled.
  if (!prompts.pickFolder) prompts.pickFolder = [](HWND, CString&) { return false; };
  return prompts;
}

AlbumViewPrompts& Prompts() {
  static AlbumViewPrompts prompts = WithDefaults({});
  return prompts;
}

}  // namespace

// The pointer isn't owned: clear it with nullptr before the object dies.
void SetAlbumViewWindows(IAlbumViewWindows* windows) { g_windows = windows; }
IAlbumViewWindows* GetAlbumViewWindows() { return g_windows; }

void SetAlbumViewPrompts(const AlbumViewPrompts& prompts) { Prompts() = WithDefaults(prompts); }
const AlbumViewPrompts& GetAlbumViewPrompts() { return Prompts(); }

}  // namespace skydesk
