// The group manager wired to skyapi.so through the binding, against the cloud service
// stand-in: the group's logo comes as the stand-in's scaled picture, a group folder with two
// sub-folders and seven files comes down byte for byte with at most five files in the engine
// at once, and a local file goes up into the group.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "group_wire_support.h"

namespace desk::groupwire {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stands between the manager and the binding's group link, and counts how many files are in
// the engine when each one is handed to it.
class CountingLink : public skydesk::IGroupEngineBinding {
 public:
  CountingLink(skydesk::IGroupEngineBinding& link, skydesk::CCloudCmdGroup& manager) : link_(link), manager_(manager) {}
  std::wstring GetDiskRoot() override { return link_.GetDiskRoot(); }
  void AddObserver(void* m) override { link_.AddObserver(m); }
  void RemoveObserver(void* m) override { link_.RemoveObserver(m); }
  std::wstring ToCloudPath(const std::wstring& p) override { return link_.ToCloudPath(p); }
  void SetThumbSize(const std::wstring& s) override { link_.SetThumbSize(s); }
  void AddThumbItems(const std::vector<skydesk::GroupThumbItem>& items) override { link_.AddThumbItems(items); }
  void GroupAddDownload(const std::wstring& remote, const std::wstring& gid, const std::wstring& host,
                        const std::wstring& local) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      handed_.emplace_back(gid, remote);
      int running = 0;
      for (const auto& [g, r] : handed_) {
        int code = 0, percent = 0;
        running += manager_.GetTransferState(g, r, &code, &percent) == 0 && code == 0 ? 1 : 0;
      }
      mostRunning = std::max(mostRunning, running);
    }
    link_.GroupAddDownload(remote, gid, host, local);
  }
  void GroupQueueUpload(const std::wstring& local, const std::wstring& host, const std::wstring& gid,
                        const std::wstring& remote) override {
    link_.GroupQueueUpload(local, host, gid, remote);
  }
  void GroupCancelUpload(const std::wstring& r, const std::wstring& g) override { link_.GroupCancelUpload(r, g); }
  void GroupCancelDownload(const std::wstring& r, const std::wstring& g, int d) override {
    link_.GroupCancelDownload(r, g, d);
  }
  int GetFolderFlag(const std::wstring& p) override { return link_.GetFolderFlag(p); }
  int HandedOut() {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(handed_.size());
  }
  int mostRunning = 0;

 private:
  skydesk::IGroupEngineBinding& link_;
  skydesk::CCloudCmdGroup& manager_;
  std::mutex lock_;
  std::vector<std::pair<std::wstring, std::wstring>> handed_;
};

TEST(GroupManagerOverSkyapi, TheLogoArrivesAFolderComesDownByteForByteFiveAtATimeAndAFileGoesUp) {
  enginetest::TempTree scratch;
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  // Made before the engine, so that the engine has stopped before the manager goes.
  skydesk::CCloudCmdGroup manager;
  SignedInEngine engine(server, "10001");
  ASSERT_TRUE(engine.Start()) << "skyapi.so was not bound or never signed in";

  // Seven files of different sizes, two of them larger than a block.
  ASSERT_TRUE(server.CreateGroup({.gid = "g1", .name = "车间", .creator = "10001"}));
  std::map<std::string, std::string> contents;
  const char* paths[] = {"/team/1.txt",     "/team/2.bin",     "/team/s1/3.txt", "/team/s1/4.bin",
                         "/team/s2/5.txt",  "/team/s2/6.bin",  "/team/s2/7.txt"};
  for (int i = 0; i < 7; ++i) {
    std::string content(static_cast<size_t>(1000 + i * 150000), static_cast<char>('a' + i));
    for (size_t at = 0; at < content.size(); at += 4099) content[at] = static_cast<char>('A' + (at * 31 + i) % 26);
    contents[paths[i]] = content;
    ASSERT_TRUE(server.PutGroupFile("g1", paths[i], "10001", content)) << paths[i];
  }

  ASSERT_TRUE(server.SetGroupLogo("g1", cs::BitmapPicture(320, 200)));

  CountingLink link(engine.binding.GroupEngine(), manager);
  GroupOwner owner(manager);
  manager.SetOwner(owner.window.hwnd, &link);
  manager.SetAccountIdSource([] { return std::wstring(L"10001"); });
  ASSERT_EQ(manager.RequestGroupList(true), 1);
  ASSERT_TRUE(owner.PumpUntil([&] { return owner.Take(skydesk::WM_GROUP_LIST_LOADED); }, std::chrono::seconds(60)))
      << owner.KeptText() << " pending " << manager.PendingCount();

  // The logo: the engine fetches the stand-in's scaled copy and its notice reaches the
  // manager through the binding's worker, which completes the list with the local file.
  manager.LoadLogos(0);
  ASSERT_TRUE(owner.PumpUntil([&] { return owner.Take(skydesk::WM_GROUP_LIST_CURRENT); }, std::chrono::seconds(60)));
  std::vector<skydesk::CloudGroupInfo> groups;
  manager.GetGroupList(groups);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_FALSE(groups[0].logoFile.empty()) << "the logo never arrived";
  const std::string logo = ReadAll(fs::path(win::WideToUtf8(groups[0].logoFile)));
  ASSERT_GT(logo.size(), 4u);
  EXPECT_EQ(logo.substr(0, 2), "\xFF\xD8") << "not a JPEG";
  EXPECT_EQ(cs::JpegSize(logo), (std::pair<int, int>{256, 160}));  // 320 x 200 fitted into 256 x 256

  skydesk::CloudFileInfo team;
  team.path = L"/team";
  team.name = L"team";
  team.folder = true;
  const fs::path target = win::WideToUtf8(scratch.Path("dl"));
  fs::create_directories(target);
  ASSERT_EQ(manager.DownloadFiles(L"g1", {team}, win::Utf8ToWide(target.string())), 1);
  ASSERT_TRUE(owner.PumpUntil([&] { return owner.ended + owner.failed >= 7; }))
      << owner.ended << " ended, " << owner.failed << " failed";
  EXPECT_EQ(owner.failed, 0) << owner.lastError;
  EXPECT_EQ(link.HandedOut(), 7);
  EXPECT_LE(link.mostRunning, skydesk::CCloudCmdGroup::kEngineSlots);
  EXPECT_EQ(link.mostRunning, skydesk::CCloudCmdGroup::kEngineSlots);  // the sixth waited for an end
  for (const auto& [path, content] : contents) {
    const fs::path local = target / path.substr(1);
    EXPECT_TRUE(ReadAll(local) == content) << local << ": " << ReadAll(local).size() << " of " << content.size();
  }
  uint64_t total = 0, done = 0;
  EXPECT_EQ(manager.GetTransferProgress(&total, &done), 100);
  EXPECT_EQ(done, total);

  // A local file goes up into the group folder the window shows: the batch ends, and the
  // folder listed again holds it.
  auto listTeam = [&](std::vector<skydesk::CloudFileInfo>& listing) {
    listing.clear();
    if (manager.ListGroupFolder({L"g1", L"/team", 0, 0}, true) != 1) return false;
    const int id = manager.CurrentListingId();
    return owner.PumpUntil([&] { return manager.PendingCount() == 0 && manager.CurrentListingId() == id; }) &&
           manager.GetCachedFolderListing({L"g1", L"/team", 0, 0}, listing, false) == 1;
  };
  std::vector<skydesk::CloudFileInfo> listing;
  ASSERT_TRUE(listTeam(listing));
  EXPECT_EQ(listing.size(), 4u);  // two files, two folders
  const fs::path up = win::WideToUtf8(scratch.Path("up.bin"));
  const std::string upContent(300000, 'u');
  std::ofstream(up, std::ios::binary) << upContent;
  ASSERT_EQ(manager.UploadToGroup(L"g1", {win::Utf8ToWide(up.string())}, L"/team", nullptr), 1);
  GroupOwner::Kept batch{};
  ASSERT_TRUE(owner.PumpUntil([&] { return owner.Take(skydesk::WM_GROUP_BATCH_DONE, &batch); }));
  EXPECT_EQ(batch.wParam, 1u);
  EXPECT_EQ(batch.lParam, 0);
  ASSERT_TRUE(listTeam(listing));
  auto found = std::find_if(listing.begin(), listing.end(), [](const auto& f) { return f.name == L"up.bin"; });
  ASSERT_NE(found, listing.end()) << "the uploaded file is not in the group folder";
  EXPECT_EQ(found->size, static_cast<int64_t>(upContent.size()));

  manager.ClearOwner();
}

}  // namespace
}  // namespace desk::groupwire
