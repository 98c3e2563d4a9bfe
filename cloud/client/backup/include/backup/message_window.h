// CMessageWindow: a hidden message-only window of its own for an object, found by its
// caption, that receives posted messages on the thread that created it.
//
// Strings in messages: a message that carries a string (WM_IPC_FILE_SAVED, the volume and
// cancel messages, WM_AUTOBACKUP_FILECHANGE) carries the number PostOwnString got for it
// from PostedRecords, never its address. The receiver takes it with TakeOwnString, which
// gives only a string handed out in this process and not taken yet: a number made up by
// another process, the address of a string, or a number taken already gives nothing.
#pragma once
#include <string>

#include "win/types.h"
#include "win/user.h"

namespace backup {

class CMessageWindow {
 public:
  CMessageWindow() = default;
  virtual ~CMessageWindow();
  CMessageWindow(const CMessageWindow&) = delete;
  CMessageWindow& operator=(const CMessageWindow&) = delete;

  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool Create(const std::wstring& caption);
  void Destroy();
  HWND Handle() const { return hwnd_; }

 private:
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

// The message window of this process with that caption (the latest made), as FindWindowExW
// below HWND_MESSAGE finds it; other processes never see these windows. Null when none.
HWND FindMessageWindow(const wchar_t* caption);

// Posts a string; false (and nothing left behind) when the post fails.
bool PostOwnString(HWND hwnd, UINT message, const std::wstring& text, LPARAM lParam = 0);
// Makes a string for a message without posting it (the caller posts it or gives it back
// with TakeOwnString).
WPARAM MakeOwnString(const std::wstring& text);
// True and the text when wParam is the number of a string handed out and not taken yet; the
// string is taken (once).
bool TakeOwnString(WPARAM wParam, std::wstring& text);
// Frees the strings still queued for a window that goes, in either parameter of any of its
// messages (only numbers of strings still handed out are taken); how many were freed.
size_t ReleaseQueuedOwnStrings(HWND window);

}  // namespace backup
