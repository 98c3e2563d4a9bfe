// The account table from both trees and the lookup of file-manager locations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bar/accounts.h"
#include "config_fixture.h"
#include "win/folders.h"
#include "win/text.h"

namespace bar {
namespace {

namespace fs = std::filesystem;

class Accounts : public ConfigTree {
 protected:
  void SetUp() override {
    ConfigTree::SetUp();
    wchar_t path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, TRUE));
    appData_ = win::WideToUtf8(path);
  }
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  // A sync folder whose desktop.ini names `qid`.
  fs::path SyncFolder(const std::string& rel, const std::string& qid) {
    const fs::path folder = root_ / rel;
    Write(folder / "desktop.ini", "[Vexacloud]\r\nqid=" + qid + "\r\n");
    return folder;
  }
  void Older(const std::string& id, const std::string& syncpath, const std::string& more = "") {
    Write(fs::path(appData_) / "VexaCloudWin" / id / "config.ini", "[user]\r\nsyncpath=" + syncpath + "\r\n" + more);
  }
  void Desk(const std::string& id, const std::string& nimbal, const std::string& more = "") {
    Write(fs::path(appData_) / "VexaCloudWin2" / id / "config.ini", "[user]\r\nsyncpathnimbal=" + nimbal + "\r\n" + more);
  }
  std::wstring Owner(const AccountTable& t, const std::wstring& location) {
    SyncAccount a;
    return FindAccountForPath(t, location, a) ? a.accountId : L"-";
  }
  std::string appData_;
};

TEST_F(Accounts, BothTreesGiveTheirAccountsAndTheInnerOfNestedFoldersWins) {
  const fs::path outer = SyncFolder("d/sync", "old1");
  const fs::path inner = SyncFolder("d/sync/team", "desk1");
  Older("old1", outer.string(), "username=old@x\r\nnickname=Old\r\nheader_image=/h.png\r\n");
  Desk("desk1", (root_ / "elsewhere/team").string() + "|" + (root_ / "d/sync").string(), "username=d@x\r\n");
  AccountTable t;
  EXPECT_EQ(LoadAccounts(t), 1);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].syncFolder, win::Utf8ToWide(inner.string())) << "longest first";
  EXPECT_EQ(t[0].kind, kSkydeskAccount);
  EXPECT_EQ(t[1].kind, kOlderClientAccount);
  EXPECT_EQ(t[1].nickName, L"Old");
  EXPECT_EQ(t[1].headImage, L"/h.png");
  EXPECT_EQ(Owner(t, win::Utf8ToWide((inner / "x").string())), L"desk1");
  EXPECT_EQ(Owner(t, win::Utf8ToWide((outer / "x").string())), L"old1");
  EXPECT_EQ(Owner(t, win::Utf8ToWide(outer.string())), L"old1") << "the sync folder itself counts";
  EXPECT_EQ(Owner(t, win::Utf8ToWide(outer.string() + "x")), L"-") << "a sibling that shares the prefix";
  EXPECT_EQ(Owner(t, win::Utf8ToWide((root_ / "D/sync/x").string())), L"-") << "paths compare with their case";
}

TEST_F(Accounts, AccountsWhoseFilesDoNotHoldUpAreLeftOut) {
  const fs::path a = SyncFolder("a", "Acc1");          // qid differs in letter case only
  const fs::path b = root_ / "b";                        // no desktop.ini
  fs::create_directories(b);
  SyncFolder("c/Work", "acc3");
  Older("acc1", a.string());
  Older("acc2", b.string());
  Older(".hidden", a.string());
  Desk("acc3", (root_ / "c").string());                  // a single piece: the base only
  Desk("acc4", "||");                                    // nothing but separators
  Desk("acc5", "/x/..|" + (root_ / "c").string());       // a piece naming ".."
  Write(fs::path(appData_) / "VexaCloudWin2" / "acc6" / "config.ini", "garbage \x01\x02 [[[");
  AccountTable t;
  LoadAccounts(t);
  EXPECT_TRUE(t.empty()) << (t.empty() ? "" : win::WideToUtf8(t[0].accountId));
  EXPECT_EQ(Owner(t, win::Utf8ToWide(a.string())), L"-");
}

TEST_F(Accounts, FileUrlsAreDecodedAndBadEscapesNameNoFolder) {
  const fs::path f = SyncFolder("Sync/My Files", "q1");
  Older("q1", f.string());
  AccountTable t;
  LoadAccounts(t);
  ASSERT_EQ(t.size(), 1u);
  const std::string base = "file://" + (root_ / "Sync").string();
  EXPECT_EQ(Owner(t, win::Utf8ToWide(base + "/My%20Files/%E6%96%87")), L"q1");
  EXPECT_EQ(Owner(t, win::Utf8ToWide("FILE://" + (root_ / "Sync").string() + "/My%20Files")), L"q1");
  EXPECT_EQ(Owner(t, win::Utf8ToWide(base + "/My%2")), L"-");
  EXPECT_EQ(Owner(t, win::Utf8ToWide(base + "/My%20Files/%zz")), L"-") << "a bad escape";
  EXPECT_EQ(Owner(t, win::Utf8ToWide(base + "/My%20Files/%FF")), L"-") << "not UTF-8";
  std::wstring path;
  ASSERT_TRUE(LocationToPath(L"file:///home/a%2Fb", path));
  EXPECT_EQ(path, L"/home/a/b");
}

}  // namespace
}  // namespace bar
