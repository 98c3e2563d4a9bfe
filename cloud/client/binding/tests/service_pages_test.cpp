// The posting pages that carry a service page's sign-in to the browser: the address with the
// token never comes back, the page only the user can read posts every pair, old pages go.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "binding/service_pages.h"
#include "binding_support.h"

namespace desk::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFF;
}

class ServicePages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* before = std::getenv("SUITE_RUNTIME_DIR")) before_ = before;
    setenv("SUITE_RUNTIME_DIR", win::WideToUtf8(scratch.Path("run")).c_str(), 1);
  }
  void TearDown() override {
    if (before_) setenv("SUITE_RUNTIME_DIR", before_->c_str(), 1);
    else unsetenv("SUITE_RUNTIME_DIR");
  }
  TempFolder scratch;

 private:
  std::optional<std::string> before_;
};

TEST_F(ServicePages, AddressesWithoutTheSignInAreHandedOnAsTheyAre) {
  for (const std::wstring address : {L"https://example.com/help", L"http://h/intf.php?method=User.x&qid=1",
                                     L"http://h/a?tokens=1&xtoken=2", L"file.html", L""}) {
    EXPECT_FALSE(CarriesSignIn(address)) << win::WideToUtf8(address);
    EXPECT_EQ(BrowserTargetFor(address), address);
  }
  EXPECT_FALSE(fs::exists(win::WideToUtf8(scratch.Path("run/pages")))) << "no page written for them";
}

TEST_F(ServicePages, TheSignInGoesIntoAPageOnlyTheUserReadsThatPostsEveryPair) {
  const std::wstring address =
      L"http://127.0.0.1:4/intf.php?method=User.loginJump&qid=10001&devname=my+pc%26%22x%22&token=S3CRET%2B1"
      L"&sign=abc&dest_addr=fhistory%26nid%3D7%26#top";
  ASSERT_TRUE(CarriesSignIn(address));
  const std::wstring target = BrowserTargetFor(address);
  ASSERT_FALSE(target.empty());
  EXPECT_EQ(target.find(L"S3CRET"), std::wstring::npos);
  const fs::path page = win::WideToUtf8(target);
  EXPECT_EQ(page.parent_path(), fs::path(win::WideToUtf8(ServicePageFolder())));
  EXPECT_EQ(ModeOf(page), 0600u);
  EXPECT_EQ(ModeOf(page.parent_path()), 0700u);
  const std::string text = ReadText(page);
  EXPECT_NE(text.find("<form method=\"post\" accept-charset=\"utf-8\" "
                      "action=\"http://127.0.0.1:4/intf.php?method=User.loginJump\">"),
            std::string::npos)
      << text;
  // Every other pair as it was meant, decoded and escaped for the page; the fragment is no pair.
  for (const char* field :
       {"name=\"qid\" value=\"10001\"", "name=\"devname\" value=\"my pc&amp;&quot;x&quot;\"",
        "name=\"token\" value=\"S3CRET+1\"", "name=\"sign\" value=\"abc\"",
        "name=\"dest_addr\" value=\"fhistory&amp;nid=7&amp;\""})
    EXPECT_NE(text.find(field), std::string::npos) << field << "\n" << text;
  EXPECT_EQ(text.find("top"), std::string::npos) << text;
  EXPECT_NE(text.find("onload=\"document.forms[0].submit()\""), std::string::npos);

  // A second page is a file of its own; one the browser has long read goes at the next.
  const std::wstring second = BrowserTargetFor(address);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, target);
  fs::last_write_time(page, fs::file_time_type::clock::now() - std::chrono::minutes(6));
  ASSERT_FALSE(BrowserTargetFor(address).empty());
  EXPECT_FALSE(fs::exists(page));
  EXPECT_TRUE(fs::exists(fs::path(win::WideToUtf8(second))));
}

TEST_F(ServicePages, WithoutAPrivateFolderNothingIsHandedOn) {
  // The runtime folder cannot be made: a file stands where it would be.
  WriteFile(scratch.Path("run"), "x");
  EXPECT_EQ(BrowserTargetFor(L"http://h/intf.php?method=User.loginJump&token=T&sign=s"), L"");
  // A folder of the pages that others could enter is made the user's own again.
  fs::remove(win::WideToUtf8(scratch.Path("run")));
  fs::create_directories(win::WideToUtf8(scratch.Path("run/pages")));
  fs::permissions(win::WideToUtf8(scratch.Path("run")), fs::perms::owner_all);
  fs::permissions(win::WideToUtf8(scratch.Path("run/pages")), fs::perms::all);
  ASSERT_FALSE(BrowserTargetFor(L"http://h/intf.php?method=User.loginJump&token=T&sign=s").empty());
  EXPECT_EQ(ModeOf(win::WideToUtf8(scratch.Path("run/pages"))), 0700u);
}

}  // namespace
}  // namespace desk::testing
