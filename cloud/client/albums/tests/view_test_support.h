// What the view tests share: a host window that records what the views post to it, a host
// interface with its own two menus, and picture files.
#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "album_test_support.h"
#include "albums/main_wnd.h"
#include "albums/view_base.h"
#include "list_rows.h"
#include "skin_package_fixture.h"
#include "ui/menu.h"

namespace album_test {

// A top-level window that records the private messages posted to it.
class RecordingHost {
 public:
  struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  RecordingHost(int width = 800, int height = 600) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &RecordingHost::Proc;
      wc.lpszClassName = L"AlbumViewTestHost";
      return RegisterClassW(&wc) != 0;
    }();
    if (registered)
      hwnd = CreateWindowExW(0, L"AlbumViewTestHost", L"album view", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                             nullptr, nullptr, nullptr, nullptr);
    if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingHost() {
    if (hwnd) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      DestroyWindow(hwnd);
    }
  }
  int Count(UINT message) const {
    int n = 0;
    for (const Posted& p : posted) n += p.message == message;
    return n;
  }
  const Posted* Last(UINT message) const {
    for (auto it = posted.rbegin(); it != posted.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }
  HWND hwnd = nullptr;
  std::vector<Posted> posted;
  // Called for every message recorded (a host answers 2170 with the view's RefreshThumbs).
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;

 private:
  static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<RecordingHost*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && m >= WM_USER) {
      self->posted.push_back({m, w, l});
      if (self->onMessage) self->onMessage(m, w, l);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  }
};

class RecordingMainWnd : public skydesk::IMainWnd {
 public:
  CUIControl* GetViewGroup() override { return nullptr; }
  CUIControl* GetGroup(int) override { return nullptr; }
  CUIMenuButton* GetMenuButton(bool rightClick) override {
    if (!haveMenus) return nullptr;
    return rightClick ? &rightMenu : &toolbarMenu;
  }
  void OnGroupModeChanged(int mode) override { modes.push_back(mode); }
  bool haveMenus = true;
  CUIMenuButton rightMenu, toolbarMenu;
  std::vector<int> modes;
};

// "<id> <text>" of the entries of one level of a menu, "-" in front when disabled, "*"
// when checked, "|" for a separator.
inline std::vector<std::string> MenuLevel(CUIMenuButton& menu, int parent = -1) {
  std::vector<std::string> out;
  for (CUISubMenu* e : menu.LevelItems(parent)) {
    if (e->GetId() == skydesk::kMenuSeparator) {
      out.push_back("|");
      continue;
    }
    out.push_back((e->IsEnabled() ? "" : "-") + std::string(e->GetCheck() ? "*" : "") + std::to_string(e->GetId()) +
                  " " + win::WideToUtf8(e->GetText().GetData()));
  }
  return out;
}

// A PNG (or, when not decodable, a file that is no picture) under the folder.
inline CString PictureFile(const std::filesystem::path& folder, const std::string& name, bool decodable = true,
                           Gdiplus::ARGB colour = 0xFF336699) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path p = folder / name;
  if (decodable) std::ofstream(p, std::ios::binary) << skintest::PngBytes(40, 30, colour, folder);
  else std::ofstream(p, std::ios::binary) << "\x89PNG truncated";
  return CString(win::Utf8ToWide(p.string()).c_str());
}

}  // namespace album_test
