// The properties window: the field texts of one file, one folder, the cloud root and of
// several items (checked as tables over a scripted source), the size and date texts, and
// the rows the window shows with its separators and height by item kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>

#include "dialogs_test_support.h"
#include "skydesk/dlg_property.h"

namespace desk {
namespace {

constexpr uint64_t kEpoch = 116444736000000000ULL;  // 1970-01-01 as a FILETIME
uint64_t At(int64_t unixSeconds) { return kEpoch + static_cast<uint64_t>(unixSeconds) * 10000000ULL; }

class ScriptedSource : public IPropertySource {
 public:
  bool DescribePath(const std::wstring& path, PropertyItem& item) override {
    const auto found = items.find(path);
    if (found == items.end()) return false;
    item = found->second;
    item.path = path;
    return true;
  }
  std::wstring DiskRoot() override { return L"C:\\Cloud\\"; }
  std::wstring DisplayPath(const std::wstring& path) override {
    // The cloud root reads "我的云盘".
    return L"我的云盘\\" + (path.size() > 9 ? path.substr(9) : std::wstring());
  }
  std::wstring TypeName(const std::wstring& path, bool folder) override {
    if (folder) return L"文件夹";
    if (path.ends_with(L".exe")) return L"应用程序";
    if (path.ends_with(L".txt")) return L"文本文档";
    return L"文件";
  }
  std::wstring ProgramDescription(const std::wstring& path) override {
    const auto found = descriptions.find(path);
    return found != descriptions.end() ? found->second : std::wstring();
  }
  std::wstring OpensWith(const std::wstring& extension) override {
    const auto found = programs.find(extension);
    return found != programs.end() ? found->second : std::wstring();
  }
  Gdiplus::Image* ItemPicture(const std::wstring&, bool) override {
    ++pictures;
    return new Gdiplus::Bitmap(48, 48, Gdiplus::PixelFormat32bppARGB);
  }

  std::map<std::wstring, PropertyItem> items;
  std::map<std::wstring, std::wstring> descriptions, programs;
  int pictures = 0;
};

PropertyItem File(uint64_t size) {
  PropertyItem item;
  item.size = size;
  item.created = At(1700000000);
  item.modified = At(1700003600);
  return item;
}
PropertyItem Folder(int files, int folders) {
  PropertyItem item;
  item.folder = true;
  item.files = files;
  item.folders = folders;
  item.created = At(1700000000);
  item.modified = At(1700000000);
  return item;
}

class PropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    source.items[L"C:\\Cloud\\"] = Folder(10, 2);
    source.items[L"C:\\Cloud\\"].size = 2048;
    source.items[L"C:\\Cloud\\tools\\setup.exe"] = File(1536);
    source.items[L"C:\\Cloud\\docs\\a.txt"] = File(10);
    source.items[L"C:\\Cloud\\docs\\b.txt"] = File(20);
    source.items[L"C:\\Cloud\\docs\\x"] = Folder(3, 1);
    source.items[L"C:\\Cloud\\docs\\y"] = Folder(3, 1);
  }
  std::map<int, std::wstring> Texts(std::vector<std::wstring> paths) {
    std::vector<PropertyItem> items;
    for (const auto& p : paths) {
      PropertyItem item;
      if (source.DescribePath(p, item)) items.push_back(item);
    }
    return PropertyFieldTexts(items, source);
  }
  ScriptedSource source;
};

TEST_F(PropertyTest, SizeAndDateTexts) {
  EXPECT_EQ(PropertySizeText(1536), L"1.5 KB (1,536 字节)");
  EXPECT_EQ(PropertySizeText(0), L"0 KB (0 字节)");
  EXPECT_EQ(PropertyDateText(At(1700000000)), L"2023年11月14日，22:13:20");
  for (uint64_t unknown : {uint64_t{0}, ~uint64_t{0}, kEpoch - 1})
    EXPECT_EQ(PropertyDateText(unknown), L"1970年01月01日，00:00:00") << unknown;
  EXPECT_EQ(DisplayParent(L"我的云盘\\docs\\a.txt"), L"我的云盘\\docs");
  EXPECT_EQ(DisplayParent(L"我的云盘\\docs\\\\"), L"我的云盘");
  EXPECT_EQ(DisplayParent(L"我的云盘"), L"");
}

TEST_F(PropertyTest, OneItemFieldsByKind) {
  source.programs[L".txt"] = L"";
  struct Case {
    const wchar_t* path;
    std::map<int, std::wstring> expected;  // every other field empty
  } cases[] = {
      {L"C:\\Cloud\\tools\\setup.exe",
       {{8001, L"setup.exe 属性"}, {1001, L"setup.exe"}, {1003, L"应用程序 (.exe)"}, {1005, L"未知"},
        {1009, L"我的云盘\\tools"}, {1013, L"1.5 KB (1,536 字节)"}, {1017, L"2023年11月14日，22:13:20"},
        {1019, L"2023年11月14日，23:13:20"}}},
      {L"C:\\Cloud\\docs\\a.txt",
       {{8001, L"a.txt 属性"}, {1001, L"a.txt"}, {1003, L"文本文档 (.txt)"}, {1007, L"未知应用程序"},
        {1009, L"我的云盘\\docs"}, {1013, L"1 KB (10 字节)"}, {1017, L"2023年11月14日，22:13:20"},
        {1019, L"2023年11月14日，23:13:20"}}},
      {L"C:\\Cloud\\docs\\x",
       {{8001, L"x 属性"}, {1001, L"x"}, {1003, L"文件夹"}, {1009, L"我的云盘\\docs"}, {1011, L"3 个文件，1 个文件夹"},
        {1013, L"0 KB (0 字节)"}, {1017, L"2023年11月14日，22:13:20"}, {1019, L"2023年11月14日，22:13:20"}}},
      {L"C:\\Cloud\\",
       {{8001, L"属性"}, {1001, L"我的云盘"}, {1011, L"10 个文件，2 个文件夹"}, {1015, L"2.0 KB (2,048 字节)"}}},
  };
  for (const Case& c : cases) {
    std::map<int, std::wstring> got = Texts({c.path});
    std::erase_if(got, [](const auto& entry) { return entry.second.empty(); });
    EXPECT_EQ(got, c.expected) << c.path;
  }
  // A program with a description, and a text file whose extension has a program.
  source.descriptions[L"C:\\Cloud\\tools\\setup.exe"] = L"Setup Program";
  source.programs[L".txt"] = L"Text Editor";
  EXPECT_EQ(Texts({L"C:\\Cloud\\tools\\setup.exe"})[1005], L"Setup Program");
  EXPECT_EQ(Texts({L"C:\\Cloud\\docs\\a.txt"})[1007], L"Text Editor");
}

TEST_F(PropertyTest, SeveralItemsCountTypesAndParents) {
  auto t = Texts({L"C:\\Cloud\\docs\\x", L"C:\\Cloud\\docs\\y", L"C:\\Cloud\\docs\\a.txt"});
  EXPECT_EQ(t[8001], L"x... 属性");
  EXPECT_EQ(t[1001], L"7 个文件，4 个文件夹");
  EXPECT_EQ(t[1003], L"不同类型");
  EXPECT_EQ(t[1009], L"全部位于  我的云盘\\docs");
  EXPECT_EQ(t[1013], L"1 KB (10 字节)");
  EXPECT_TRUE(t[1017].empty() && t[1019].empty() && t[1005].empty() && t[1007].empty());

  t = Texts({L"C:\\Cloud\\docs\\a.txt", L"C:\\Cloud\\docs\\b.txt", L"C:\\Cloud\\tools\\setup.exe"});
  EXPECT_EQ(t[1001], L"3 个文件");
  EXPECT_EQ(t[1009], L"不同的文件夹");
  EXPECT_EQ(t[1013], L"1.5 KB (1,566 字节)");
  t = Texts({L"C:\\Cloud\\docs\\a.txt", L"C:\\Cloud\\docs\\b.txt"});
  EXPECT_EQ(t[1003], L"类型均为  文本文档");
  t = Texts({L"C:\\Cloud\\docs\\x", L"C:\\Cloud\\docs\\y"});
  EXPECT_EQ(t[1001], L"6 个文件，4 个文件夹");
  EXPECT_EQ(t[1003], L"类型均为  文件夹");
  EXPECT_TRUE(Texts({}).empty());
}

class PropertyWindowTest : public PropertyTest {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    dlgtest::UseDefaultSkin();
  }
  std::unique_ptr<CDlgProperty> Open(std::vector<std::wstring> paths) {
    auto dlg = std::make_unique<CDlgProperty>(nullptr, source);
    dlg->SetPaths(paths);
    EXPECT_NE(dlg->Create(nullptr, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 100, 100), nullptr);
    dlgtest::Show(*dlg);
    return dlg;
  }
  static int Height(CDlgProperty& dlg) {
    RECT rc{0, 0, 0, 0};
    GetWindowRect(dlg.GetHWND(), &rc);
    return rc.bottom - rc.top;
  }
  // The shown rows' label ids, each with its top relative to the content's top (6).
  static std::vector<std::pair<int, int>> ShownRows(CDlgProperty& dlg) {
    std::vector<std::pair<int, int>> rows;
    for (const auto& row : CDlgProperty::Rows())
      if (dlg.GetControl(row.labelId)->IsVisible()) rows.push_back({row.labelId, dlg.GetControl(row.labelId)->GetPos().top - 6});
    return rows;
  }
  static std::vector<int> LineTops(CDlgProperty& dlg) {
    std::vector<int> tops;
    for (int id = 1021; id <= 1022; ++id)
      if (dlg.GetControl(id)->IsVisible()) tops.push_back(dlg.GetControl(id)->GetPos().top - 6);
    return tops;
  }
};

TEST_F(PropertyWindowTest, AProgramFileShowsItsRowsWithTwoSeparators) {
  auto dlg = Open({L"C:\\Cloud\\tools\\setup.exe", L"C:\\Cloud\\gone.txt"});
  ASSERT_EQ(dlg->Items().size(), 1u) << "the unknown path is left out";
  EXPECT_EQ(Height(*dlg), 437);
  // Type, description | location, size | created, modified; opens-with hidden.
  EXPECT_EQ(ShownRows(*dlg), (std::vector<std::pair<int, int>>{
                                 {1002, 110}, {1004, 140}, {1008, 190}, {1012, 220}, {1016, 270}, {1018, 300}}));
  EXPECT_EQ(LineTops(*dlg), (std::vector<int>{180, 260}));
  EXPECT_EQ(dlg->GetControl(1005)->GetText(), CStdString(L"未知"));
  EXPECT_EQ(dlg->GetControl(8001)->GetText(), CStdString(L"setup.exe 属性"));
  EXPECT_EQ(source.pictures, 1);
  dlgtest::SaveWindowPicture(dlg->GetHWND(), "SKYDESK_PICTURES", "properties_file", true);
  RECT value = dlg->GetControl(1003)->GetPos();
  EXPECT_EQ(value.left, 6 + 100);
  EXPECT_EQ(value.right - value.left, (396 - 12) - 144);
  dlgtest::Click(*dlg, CDlgProperty::kClose);
  EXPECT_TRUE(dlgtest::PumpUntilGone(dlg->GetHWND()));
  EXPECT_EQ(dlg->GetResult(), IDCANCEL);
}

TEST_F(PropertyWindowTest, TheRootAFolderAndSeveralItemsTakeTheirHeights) {
  auto root = Open({L"C:\\Cloud\\"});
  EXPECT_EQ(Height(*root), 400);
  EXPECT_EQ(root->GetControl(1001)->GetText(), CStdString(L"我的云盘"));
  EXPECT_EQ(ShownRows(*root), (std::vector<std::pair<int, int>>{{1014, 110}, {1010, 140}}));
  EXPECT_TRUE(LineTops(*root).empty());

  auto folder = Open({L"C:\\Cloud\\docs\\x"});
  EXPECT_EQ(Height(*folder), 400);
  // Type, location, size, contains | created, modified.
  EXPECT_EQ(ShownRows(*folder), (std::vector<std::pair<int, int>>{
                                    {1002, 110}, {1008, 140}, {1012, 170}, {1010, 200}, {1016, 250}, {1018, 280}}));
  EXPECT_EQ(LineTops(*folder), (std::vector<int>{240}));

  auto several = Open({L"C:\\Cloud\\docs\\a.txt", L"C:\\Cloud\\docs\\x", L"C:\\Cloud\\docs\\y"});
  EXPECT_EQ(Height(*several), 300);
  EXPECT_TRUE(LineTops(*several).empty());

  auto none = Open({L"C:\\Cloud\\gone"});
  EXPECT_EQ(Height(*none), 300);
  EXPECT_TRUE(ShownRows(*none).empty());
  EXPECT_EQ(none->GetControl(1001)->GetText(), CStdString(L""));
  for (auto* dlg : {root.get(), folder.get(), several.get(), none.get()}) DestroyWindow(dlg->GetHWND());
}

}  // namespace
}  // namespace desk
