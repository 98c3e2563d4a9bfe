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
#include "win/testing/recording.h"

namespace album_test {

// A top-level window that records the private messages posted to it; `onMessage` is called for
// every message recorded (a host answers 2170 with the view's RefreshThumbs).
class RecordingHost : public win::testing::RecordingWindow {
 public:
  using Posted = win::testing::Posted;
  RecordingHost(int width = 800, int height = 600)
      : RecordingWindow({.className = L"AlbumViewTestHost", .title = L"album view", .width = width, .height = height}) {}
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
