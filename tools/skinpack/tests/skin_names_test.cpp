// The default skin against its users: every picture the client's sources load from the skin
// (a wide literal ending in ".png") and every picture the skin's own XML sources name is in
// the built package bin/skin_std.stg, read through the skin manager the client uses. The
// names are gathered from the source tree when the test runs, so a picture named in new
// code and not drawn by skinart fails here rather than leaving a hole in the running program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "netdisk/reward_tasks.h"
#include "ui/skin_manager.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

// The folders whose sources load pictures from the default skin. Left out: cloud/intro and
// cloud/setup, which read the pictures of their own folders and packages (drawn by
// "skinart --intro" and by cloud/setup/skin).
const char* const kClientFolders[] = {"cloud/client", "cloud/ui/src", "cloud/ui/include", "cloud/shell"};

// Folders below those that name pictures of their own: tests, benchmarks, demos and fuzz
// inputs.
bool IsSkippedFolder(const fs::path& folder) {
  static const std::set<std::string> skipped = {"tests", "test", "bench", "demo", "fuzz"};
  return skipped.count(folder.filename().string()) != 0;
}

// Literals that end in ".png" and are no picture of the skin.
const std::set<std::string> kNotSkinPictures = {
    ".png",  // the file type the file lists, the thumbnails and the safe box test names for
    // The phone installer's send button: the picture would carry the button's caption.
    // Without it the client gives the button the common look and its caption as text,
    // which a picture without words cannot better.
    "PhoneInstaller\\btn_send_msg.png",
};

// Sources whose names use '/' between folders: their callers turn it into the package's
// '\\' before they ask the skin (the auto backup's state icons).
const std::set<std::string> kSlashSources = {"cloud/client/backup/src/autobackup.cpp"};

// Names the client builds at run time (a literal with a format or a number appended), from
// the values it builds them from: the task pane's rows, the task tip's modes, the page turn.
std::vector<std::string> RuntimeNames() {
  std::vector<std::string> names;
  using namespace netdisk;
  for (int task : {kTaskFirstSignIn, kTaskDragUpload, kTaskShare, kTaskPhone, kTaskPhotoBackup})
    names.push_back("new_user_task\\task_" + std::to_string(task) + ".png");
  for (int tip = 1; tip <= 3; ++tip) names.push_back("new_user_task\\task_tip_" + std::to_string(tip) + ".png");
  for (int n = 2; n <= 10; ++n) names.push_back("turn_page\\turn_page_" + std::to_string(n) + ".png");
  return names;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Picture name -> the first source line that names it.
std::map<std::string, std::string> SourceNames(const fs::path& root) {
  std::map<std::string, std::string> names;
  const std::regex literal(R"re(L"([^"\\]*(?:\\\\[^"\\]*)*\.png)")re");
  for (const char* folder : kClientFolders) {
    const fs::path top = root / folder;
    if (!fs::is_directory(top)) continue;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && IsSkippedFolder(it->path())) {
        it.disable_recursion_pending();
        continue;
      }
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::istringstream lines(ReadText(it->path()));
      std::string line;
      for (int number = 1; std::getline(lines, line); ++number)
        for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m) {
          std::string name = (*m)[1].str();
          for (size_t at; (at = name.find("\\\\")) != std::string::npos;) name.replace(at, 2, "\\");
          if (kNotSkinPictures.count(name) || name.find('%') != std::string::npos) continue;
          const std::string file = fs::relative(it->path(), root).generic_string();
          if (kSlashSources.count(file)) std::replace(name.begin(), name.end(), '/', '\\');
          names.emplace(name, file + ":" + std::to_string(number));
        }
    }
  }
  return names;
}

// Picture name -> the first line of the default skin's XML sources that names it
// (path="..." of an image or background).
std::map<std::string, std::string> SkinXmlNames(const fs::path& root) {
  std::map<std::string, std::string> names;
  const fs::path top = root / "cloud/ui/skin/std";
  const std::regex path(R"re(path="([^"]+\.png)")re");
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file() || it->path().extension() != ".xml") continue;
    std::istringstream lines(ReadText(it->path()));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
      for (std::sregex_iterator m(line.begin(), line.end(), path), end; m != end; ++m)
        names.emplace((*m)[1].str(), fs::relative(it->path(), root).generic_string() + ":" + std::to_string(number));
  }
  return names;
}

TEST(DefaultSkinNames, EveryPictureTheClientNamesIsInThePackage) {
  const char* source = std::getenv("SUITE_SOURCE_DIR");
  const char* build = std::getenv("SUITE_BINARY_DIR");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(build, nullptr);
  const fs::path bin = fs::path(build) / "bin";
  ASSERT_TRUE(fs::exists(bin / "skin_std.stg")) << "the default skin is built by the skin_std target";

  std::map<std::string, std::string> names = SourceNames(source);
  // The scan finds the client's pictures (a few hundred of them), the common dialogs' among them.
  ASSERT_TRUE(names.count("prize\\bg_prize.png")) << "the scan missed the sources";
  ASSERT_TRUE(names.count("bg_common_frame.png")) << "the scan missed the sources";
  for (const std::string& name : RuntimeNames()) names.emplace(name, "built at run time");
  const auto xmlNames = SkinXmlNames(source);
  ASSERT_TRUE(xmlNames.count("public\\dlg_bg.png")) << "the scan missed the skin's XML sources";
  names.insert(xmlNames.begin(), xmlNames.end());

  CSkinManager skins;
  skins.LoadSkin(win::Utf8ToWide(bin.string()).c_str(), L"");
  std::vector<std::string> missing;
  for (const auto& [name, where] : names) {
    TUIImageInfo image;
    if (!skins.GetImage(win::Utf8ToWide(name).c_str(), image) || image.pImage == nullptr)
      missing.push_back(name + "  (" + where + ")");
  }
  std::string list;
  for (const std::string& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << names.size() << " pictures are not in the default skin:"
                               << list;
}

// Text styles the client asks the skin for by name (the prize dialog's, the photo import's,
// the extra functions', the groups', the photo lists' and the lottery's). The skin manager
// answers a missing name with the default style, so the test reads the styles the default
// skin's theme.xml defines.
TEST(DefaultSkinNames, TheTextStylesTheClientAsksForAreInTheSkin) {
  const char* source = std::getenv("SUITE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string theme = ReadText(fs::path(source) / "cloud/ui/skin/std/theme.xml");
  std::set<std::string> defined;
  const std::regex key(R"re(<font\s+key="([^"]+)")re");
  for (std::sregex_iterator m(theme.begin(), theme.end(), key), end; m != end; ++m) defined.insert((*m)[1].str());
  ASSERT_TRUE(defined.count("default"));
  const char* const styles[] = {
      "prize_bold", "prize_normal", "new_user_task_new", "new_user_task_done", "new_user_task_error",
      "com_dlg_14", "task_complete_btn_ok_n", "funtions_title", "new_user_task_title", "prize_title",
      "phone_installer_title", "extent_function_title", "extent_function_desc", "group_tree_item_btn_n",
      "group_tree_item_btn_f", "group_tree_item_btn_p", "group_tree_item_btn_d", "group_list_empty_btn_n",
      "group_list_empty_btn_small_n", "instagram_title", "instagram_count", "instagram_list_photo_count",
      "photo_view_title", "photo_view_sub_title", "photo_view_info", "photo_view_no_item_title",
      "pic_backup_list_item_progress", "lottery_dlg_label", "lottery_dlg_label_number", "lottery_dlg_label_error",
      "lottery_link_n", "lottery_link_f", "lottery_link_p", "lottery_link_d"};
  for (const char* style : styles) EXPECT_TRUE(defined.count(style)) << style;
}

// The scan itself: escaped folder separators, formats and the file-type literal.
TEST(DefaultSkinNames, TheScanReadsFoldersAndSkipsWhatIsNoPicture) {
  std::string folder = (fs::temp_directory_path() / "skin-names-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const fs::path root = folder;
  fs::create_directories(root / "cloud/client/x/src");
  fs::create_directories(root / "cloud/client/x/tests");
  std::ofstream(root / "cloud/client/x/src/a.cpp")
      << "Load(L\"prize\\\\bg_prize.png\"); Load(L\"a.png\", L\"b\\\\c\\\\d.png\");\n"
         "if (ext == L\".png\") {}\nswprintf(n, 9, L\"task_%d.png\", id);\n";
  std::ofstream(root / "cloud/client/x/tests/t.cpp") << "Load(L\"only_in_test.png\");\n";
  const auto names = SourceNames(root);
  std::vector<std::string> found;
  for (const auto& [name, where] : names) found.push_back(name);
  EXPECT_EQ(found, (std::vector<std::string>{"a.png", "b\\c\\d.png", "prize\\bg_prize.png"}));
  EXPECT_EQ(names.at("a.png"), "cloud/client/x/src/a.cpp:1");
  fs::remove_all(root);
}

}  // namespace
