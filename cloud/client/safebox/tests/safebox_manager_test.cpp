// The safe-box manager against the cloud service stand-in: the password and its key, the
// listing cache, the file commands and the transports, with a message-only window pumped the
// way the safe-box window pumps it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "safebox_test_support.h"
#include "temp_folder.h"
#include "win/fs_path.h"

using namespace skydesk;

namespace {

using manager_test::Posted;
using manager_test::TakeHanded;
using safebox_test::FakeBinding;
using safebox_test::kMe;
using safebox_test::RequestsCounted;
using safebox_test::SafeBoxManagerTest;

}  // namespace

TEST_F(SafeBoxManagerTest, ThePasswordOpensTheBoxOnlyItsDigestTravelsAndLockingEndsIt) {
  ASSERT_TRUE(manager.CheckSafeBoxOpen());
  Posted state;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_OPEN_STATE, &state));
  EXPECT_EQ(state.wParam, static_cast<WPARAM>(SAFEBOX_ERR_NOT_ENABLED));

  ASSERT_TRUE(standIn.server.EnableSafeBox(kMe, "密码pw", 600));
  ASSERT_TRUE(manager.CheckSafeBoxOpen());
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_OPEN_STATE, &state));
  EXPECT_EQ(state.wParam, 0u);
  EXPECT_EQ(state.lParam, 1);              // no key held: the password page
  EXPECT_FALSE(manager.CreateDir(L"/a"));  // locked

  ASSERT_TRUE(manager.CheckPassword(L"wrong"));
  EXPECT_EQ(Result(WM_SAFEBOX_PASSWORD_RESULT), 31305);
  EXPECT_TRUE(manager.GetSafeKey().empty());
  // The stand-in compares "pass" with the MD5 of the UTF-8 bytes: the digest is of the bytes.
  ASSERT_TRUE(manager.CheckPassword(L"密码pw"));
  EXPECT_EQ(Result(WM_SAFEBOX_PASSWORD_RESULT), 0);
  EXPECT_EQ(manager.GetSafeKey().size(), 32u);
  EXPECT_EQ(manager.KeepAliveMs(), 600000);

  ASSERT_TRUE(manager.CheckSafeBoxOpen());
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_OPEN_STATE, &state));
  EXPECT_EQ(state.lParam, 0);
  const std::wstring key = manager.GetSafeKey();
  ASSERT_TRUE(manager.SaveSafeKey());
  ASSERT_TRUE(Drain());
  EXPECT_EQ(manager.GetSafeKey(), key);

  // A key the service ended: every file command answers 1002, and the key stays for the
  // views to decide.
  ASSERT_TRUE(standIn.server.ExpireSafeKeys(kMe));
  ASSERT_TRUE(manager.ListFolder(L"/", true));
  Posted failed;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LISTING_FAILED, &failed));
  EXPECT_EQ(failed.wParam, static_cast<WPARAM>(SAFEBOX_ERR_KEY_INVALID));
  EXPECT_EQ(*TakeHanded<std::wstring>(failed.lParam), L"/");

  const int cleans = binding.cleans;
  manager.Lock();
  EXPECT_TRUE(manager.GetSafeKey().empty());
  EXPECT_EQ(binding.cleans, cleans + 1);
}

// A lock leaves nothing of the box readable on the disk: the plain copies in the cache
// folder (a file opened, a picture viewed in full, a folder copied for another program) go,
// a link goes without what it points at, the folder stays, and every window is told.
TEST_F(SafeBoxManagerTest, LockingDeletesTheCachedCopiesAndTellsTheWindows) {
  namespace fs = std::filesystem;
  TempFolder temp;
  binding.diskRoot = temp.WidePath("disk");
  manager.Reset();  // forgets the cache folder of the earlier root
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LOCKED));
  Open();
  const fs::path cache = win::FsPath(manager.CacheFolder());
  ASSERT_EQ(cache, temp.Path("disk") / ".Vexacache" / "safebox");
  fs::create_directories(cache / "pics" / "deep");
  TempFolder::WriteBytes(win::FsPath(manager.RemoteToLocalPath(L"/opened.txt")), "secret");
  TempFolder::WriteBytes(win::FsPath(manager.RemoteToLocalPath(L"/pics/deep/full.jpg")), "picture");
  const fs::path outside = temp.Path("mine.txt");
  TempFolder::WriteBytes(outside, "the user's own");
  fs::create_symlink(outside, cache / "link.txt");
  fs::create_directory_symlink(temp.Path("disk"), cache / "loop");

  manager.Lock();
  EXPECT_TRUE(manager.IsLocked());
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_TRUE(fs::is_empty(cache));
  EXPECT_EQ(TempFolder::ReadBytes(outside), "the user's own");
  EXPECT_TRUE(fs::is_directory(temp.Path("disk")));
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_LOCKED));

  // Signing out locks too; a cache folder that is not there is nothing to delete.
  fs::remove_all(cache);
  TempFolder::WriteBytes(temp.Path("disk") / ".Vexacache" / "groups", "a group's");
  manager.Reset();
  EXPECT_TRUE(WaitFor(WM_SAFEBOX_LOCKED));
  EXPECT_TRUE(fs::exists(temp.Path("disk") / ".Vexacache" / "groups"));
}

TEST(SafeBoxKeyCookie, OnlyTheCookieNamedSafeKeyGivesTheKey) {
  struct Case {
    const char* header;
    bool found;
    const wchar_t* key;
  } cases[] = {
      {"a=1; safe_key=k2; path=/", true, L"k2"},
      {"safe_key=abc", true, L"abc"},
      {"safe_key=", true, L""},
      {"xsafe_key=evil; path=/", false, L""},
      {"path=/; Max-Age=60", false, L""},
      {"", false, L""},
      {"x=1;safe_key=first; safe_key=second", true, L"first"},
  };
  for (const Case& c : cases) {
    std::wstring key = L"held";
    EXPECT_EQ(CCloudSafeBoxMgr::SafeKeyFromCookieHeader(c.header, key), c.found) << c.header;
    EXPECT_EQ(key, c.key) << c.header;
  }
}

TEST_F(SafeBoxManagerTest, ListingsAreCachedUntilForcedMarkedOrMovedInto) {
  Open();
  EXPECT_FALSE(manager.ListFolder(L"/a", false));  // never listed as a child: unknown
  ASSERT_TRUE(manager.CreateDir(L"/a"));
  Posted made;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_MKDIR_RESULT, &made));
  auto request = TakeHanded<SafeBoxNameRequest>(made.lParam);
  EXPECT_EQ(request->result, 0);
  EXPECT_EQ(request->path, L"/a");
  ASSERT_EQ(MakeDir(L"/b"), 0);
  ASSERT_EQ(MakeDir(L"/a/c"), 0);

  EXPECT_EQ(List(L"/"), (std::vector<std::wstring>{L"a", L"b"}));
  // Listed: answered from the cache, nothing sent.
  ASSERT_TRUE(manager.ListFolder(L"/", false));
  EXPECT_EQ(manager.PendingCount(), 0u);
  Posted cached;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LISTING, &cached));
  EXPECT_EQ(*TakeHanded<std::wstring>(cached.lParam), L"/");
  EXPECT_EQ(List(L"/a"), std::vector<std::wstring>{L"c"});
  ASSERT_EQ(MakeDir(L"/a/c/d"), 0);
  EXPECT_EQ(List(L"/a/c"), std::vector<std::wstring>{L"d"});
  EXPECT_TRUE(List(L"/a/c/d").empty());

  // A move of /a/c into /b marks what it changed: the folder left, the one gone into, and
  // the listings held under the moved folder's old path; every later listing of them goes to
  // the service. A folder it did not change is still answered from the cache.
  ASSERT_TRUE(manager.ListFolder(L"/b", true));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LISTING, &cached));
  TakeHanded<std::wstring>(cached.lParam);
  ASSERT_TRUE(manager.Move({L"/a/c"}, L"/b"));
  Posted moved;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_MOVE_RESULT, &moved));
  EXPECT_EQ(moved.wParam, 0u);
  EXPECT_EQ(*TakeHanded<std::wstring>(moved.lParam), L"/a");
  for (const wchar_t* changed : {L"/a/c/d", L"/a/c", L"/a", L"/b"}) {
    ASSERT_TRUE(manager.ListFolder(changed, false)) << win::WideToUtf8(changed);
    EXPECT_EQ(manager.PendingCount(), 1u) << win::WideToUtf8(changed) << " was answered from the cache";
    ASSERT_TRUE(WaitFor(WM_SAFEBOX_LISTING, &cached));
    TakeHanded<std::wstring>(cached.lParam);
  }
  ASSERT_TRUE(manager.ListFolder(L"/", false));
  EXPECT_EQ(manager.PendingCount(), 0u);
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LISTING, &cached));
  TakeHanded<std::wstring>(cached.lParam);
  std::vector<CloudFileInfo> children;
  ASSERT_TRUE(manager.GetCachedChildren(L"/b", children));
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].path, L"/b/c");
  EXPECT_TRUE(children[0].folder);
  EXPECT_EQ(children[0].ownerId, L"63001");

  // The folder picker's folders-only listing learns node ids without the cache.
  ASSERT_TRUE(manager.ListSubfolders(7, L"/"));
  Posted subs;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_SUBFOLDERS, &subs));
  EXPECT_EQ(subs.wParam, 7u);
  EXPECT_EQ(*TakeHanded<std::vector<std::wstring>>(subs.lParam), (std::vector<std::wstring>{L"/a", L"/b"}));
  EXPECT_FALSE(manager.ListSubfolders(0, L"/"));
}

TEST(SafeBoxListingCache, ARelistingDropsTheChildrenGoneAndTheListingsBelowThem) {
  CCloudSafeBoxMgr manager;
  auto entry = [](const std::wstring& path, bool folder, int64_t nid) {
    CloudFileInfo info;
    info.path = path;
    info.name = path.substr(path.rfind(L'/') + 1);
    info.folder = folder;
    info.nid = nid;
    return info;
  };
  manager.UpdateListingCache(L"/", {entry(L"/A", true, 1), entry(L"/ab", true, 2), entry(L"/x", false, 3)});
  manager.UpdateListingCache(L"/a", {entry(L"/A/f", false, 4)});
  manager.UpdateListingCache(L"/ab", {entry(L"/ab/g", false, 5)});
  CloudFileInfo info;
  ASSERT_TRUE(manager.GetCachedFileInfo(L"/a/F", info));  // keys ignore case
  EXPECT_EQ(info.nid, 4);

  manager.UpdateListingCache(L"/", {entry(L"/x", false, 3)});
  std::vector<CloudFileInfo> children;
  EXPECT_FALSE(manager.GetCachedChildren(L"/a", children));
  EXPECT_FALSE(manager.GetCachedChildren(L"/ab", children));  // its path begins with /a
  EXPECT_FALSE(manager.GetCachedFileInfo(L"/a/f", info));
  EXPECT_FALSE(manager.GetCachedFileInfo(L"/a", info));
  ASSERT_TRUE(manager.GetCachedChildren(L"/", children));
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].nid, 3);
}

TEST_F(SafeBoxManagerTest, RenamesRecyclesAndTransportsBothWays) {
  Open();
  // A file of the user's own space, moved into the safe box and back out again.
  ASSERT_TRUE(standIn.server.CreateGroup({.gid = "s1", .name = "s", .creator = kMe}));
  ASSERT_TRUE(standIn.server.PutGroupFile("s1", "/x.txt", kMe, "content"));
  ASSERT_EQ(Call("File.createDir", {{"fname", "/mine/"}}), "0");
  ASSERT_TRUE(standIn.client->StoreKnownContent("/mine/f.txt", "content"));
  ASSERT_TRUE(standIn.client->StoreKnownContent("/mine/g.txt", "content"));
  ASSERT_TRUE(
      manager.TransportToSafeBox(L"/", {L"/mirror/mine/f.txt", L"/mirror/mine/unknown.txt", L"/mirror/mine/g.txt"}));
  Posted carried;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_TRANSPORT_RESULT, &carried));
  EXPECT_EQ(carried.wParam, 0u);
  EXPECT_EQ(carried.lParam, 0);
  EXPECT_EQ(List(L"/"), (std::vector<std::wstring>{L"f.txt", L"g.txt"}));

  // A rename of letter case only is sent.
  ASSERT_TRUE(manager.Rename(L"/f.txt", L"F.txt"));
  Posted renamed;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_RENAME_RESULT, &renamed));
  auto request = TakeHanded<SafeBoxNameRequest>(renamed.lParam);
  EXPECT_EQ(request->result, 0);
  EXPECT_EQ(request->newName, L"F.txt");
  EXPECT_EQ(List(L"/"), (std::vector<std::wstring>{L"F.txt", L"g.txt"}));

  ASSERT_TRUE(manager.TransportFromSafeBox(L"/mine", {L"/F.txt", L"/not-cached"}));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_TRANSPORT_RESULT, &carried));
  EXPECT_EQ(carried.wParam, 0u);
  EXPECT_EQ(*TakeHanded<std::wstring>(carried.lParam), L"/mine");
  EXPECT_FALSE(Call("File.getNodeByName", {{"name", "/mine/F.txt"}}, "nid").empty());

  // Of three paths one is not cached: the other two are recycled.
  EXPECT_EQ(List(L"/"), std::vector<std::wstring>{L"g.txt"});
  ASSERT_EQ(MakeDir(L"/d"), 0);
  EXPECT_EQ(List(L"/"), (std::vector<std::wstring>{L"d", L"g.txt"}));
  EXPECT_FALSE(manager.Recycle({L"/none"}));
  ASSERT_TRUE(manager.Recycle({L"/d/x", L"/d", L"/g.txt"}));
  Posted recycled;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_DELETE_RESULT, &recycled));
  EXPECT_EQ(recycled.wParam, 0u);
  EXPECT_EQ(*TakeHanded<std::wstring>(recycled.lParam), L"/d");
  EXPECT_TRUE(List(L"/").empty());
}

TEST_F(SafeBoxManagerTest, ThumbnailListingsAreFetchedOncePerSizeUntilTheFolderIsListedAgain) {
  Open();
  ASSERT_EQ(MakeDir(L"/p"), 0);
  EXPECT_EQ(List(L"/"), std::vector<std::wstring>{L"p"});
  // No picture there: the listing of thumbnails still marks the folder as fetched.
  ASSERT_TRUE(manager.GetThumbnails(L"/", L"128_128"));
  EXPECT_EQ(manager.PendingCount(), 1u);
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_THUMBS_LISTED));
  ASSERT_TRUE(manager.GetThumbnails(L"/", L"128_128"));
  EXPECT_EQ(manager.PendingCount(), 0u);
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_THUMBS_LISTED));
  // A re-listing empties the folder's thumbnail marks.
  List(L"/");
  ASSERT_TRUE(manager.GetThumbnails(L"/", L"128_128"));
  EXPECT_EQ(manager.PendingCount(), 1u);
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_THUMBS_LISTED));
}

TEST(SafeBoxPaths, CachePathsStayInsideTheCacheFolder) {
  FakeBinding binding;  // outlives the manager, whose end cleans the thumbnails
  CCloudSafeBoxMgr manager;
  manager.SetBinding(&binding);
  EXPECT_EQ(manager.CacheFolder(), L"/mirror/.Vexacache/safebox");
  EXPECT_EQ(manager.RemoteToLocalPath(L"/a/b.txt"), L"/mirror/.Vexacache/safebox/a/b.txt");
  EXPECT_EQ(manager.RemoteToLocalPath(L"\\a\\b.txt\\"), L"/mirror/.Vexacache/safebox/a/b.txt");
  EXPECT_EQ(manager.RemoteToLocalPath(L"/"), L"/mirror/.Vexacache/safebox");
  for (const wchar_t* bad : {L"/a/../../x", L"/./a", L"/a//b", L"/..", L"a/.."})
    EXPECT_EQ(manager.RemoteToLocalPath(bad), L"") << bad;

  std::wstring remote;
  EXPECT_TRUE(manager.LocalToRemotePath(L"/mirror/.Vexacache/safebox", remote));
  EXPECT_EQ(remote, L"/");
  EXPECT_TRUE(manager.LocalToRemotePath(L"/mirror/.Vexacache/safebox/", remote));
  EXPECT_EQ(remote, L"/");
  EXPECT_TRUE(manager.LocalToRemotePath(L"/MIRROR/.vexacache/safebox/a/b.txt", remote));
  EXPECT_EQ(remote, L"/a/b.txt");
  EXPECT_FALSE(manager.LocalToRemotePath(L"/mirror/other/a", remote));
  EXPECT_FALSE(manager.LocalToRemotePath(L"/mirror/.Vexacache/safeboxes/a", remote));
  EXPECT_EQ(remote, L"");
}

TEST_F(SafeBoxManagerTest, RepliesToCommandsSentBeforeALockNeitherReopenTheBoxNorFillTheCache) {
  Open();
  ASSERT_EQ(MakeDir(L"/a"), 0);
  // The listing is answered with the key in its cookie, but the box was locked meanwhile.
  ASSERT_TRUE(manager.ListFolder(L"/", true));
  manager.Lock();
  Posted failed;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LISTING_FAILED, &failed));
  EXPECT_EQ(failed.wParam, static_cast<WPARAM>(SAFEBOX_ERR_KEY_INVALID));
  TakeHanded<std::wstring>(failed.lParam);
  EXPECT_TRUE(manager.GetSafeKey().empty());
  std::vector<CloudFileInfo> children;
  EXPECT_FALSE(manager.GetCachedChildren(L"/", children));

  // Sign-out: locked and the caches gone, the root known again.
  Open();
  EXPECT_EQ(List(L"/"), std::vector<std::wstring>{L"a"});
  manager.Reset();
  EXPECT_TRUE(manager.GetSafeKey().empty());
  EXPECT_EQ(manager.KeepAliveMs(), 0);
  EXPECT_FALSE(manager.GetCachedChildren(L"/", children));
  CloudFileInfo info;
  EXPECT_FALSE(manager.GetCachedFileInfo(L"/a", info));
  EXPECT_TRUE(manager.GetCachedFileInfo(L"/", info));
}

// The service's refusal of a key (1002) counts against the opening its request went under:
// answered after a lock and a new password, it does not mark the new opening's key refused
// (the windows lock on it only then); sent in this opening, it does, until the next lock.
TEST_F(SafeBoxManagerTest, ARefusalCountsOnlyForTheOpeningItsRequestWentUnder) {
  const struct {
    const char* what;
    std::function<bool()> send;
    UINT answer;
    std::function<void(LPARAM)> take;  // the answer's record
  } commands[] = {
      {"a listing", [&] { return manager.ListFolder(L"/", true); }, WM_SAFEBOX_LISTING_FAILED,
       [](LPARAM record) { TakeHanded<std::wstring>(record); }},
      {"a new folder", [&] { return manager.CreateDir(L"/n"); }, WM_SAFEBOX_MKDIR_RESULT,
       [](LPARAM record) { TakeHanded<SafeBoxNameRequest>(record); }},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.what);
    Open();
    ASSERT_TRUE(standIn.server.ExpireSafeKeys(kMe));
    ASSERT_TRUE(c.send());
    manager.Lock();
    Open();  // the refusal is answered meanwhile, to a request of the opening before
    Posted answer;
    ASSERT_TRUE(WaitFor(c.answer, &answer));
    c.take(answer.lParam);
    EXPECT_FALSE(manager.KeyRefusedInThisOpening()) << "an old opening's refusal counts against the new one";

    ASSERT_TRUE(standIn.server.ExpireSafeKeys(kMe));
    ASSERT_TRUE(c.send());
    ASSERT_TRUE(WaitFor(c.answer, &answer));
    c.take(answer.lParam);
    EXPECT_EQ(answer.message, c.answer);
    EXPECT_TRUE(manager.KeyRefusedInThisOpening());
    manager.Lock();
    EXPECT_FALSE(manager.KeyRefusedInThisOpening());
    Drain();
  }
}

TEST_F(SafeBoxManagerTest, EveryCommandsFailureReachesItsWindowAsACodeAndLeavesTheCacheAsItWas) {
  Open();
  ASSERT_EQ(MakeDir(L"/a"), 0);
  ASSERT_EQ(MakeDir(L"/b"), 0);
  ASSERT_EQ(List(L"/"), (std::vector<std::wstring>{L"a", L"b"}));
  // The code each message carries: in wParam, or in the name record.
  auto codeOf = [](const Posted& posted) {
    if (posted.message == WM_SAFEBOX_MKDIR_RESULT || posted.message == WM_SAFEBOX_RENAME_RESULT)
      return TakeHanded<SafeBoxNameRequest>(posted.lParam)->result;
    if (posted.message != WM_SAFEBOX_TRANSPORT_RESULT || posted.lParam != 0) TakeHanded<std::wstring>(posted.lParam);
    return static_cast<int>(posted.wParam);
  };
  struct Operation {
    const char* method;
    UINT message;
    std::function<bool()> send;
  } operations[] = {
      {"SFile.getNodeListByNid", WM_SAFEBOX_LISTING_FAILED, [&] { return manager.ListFolder(L"/", true); }},
      {"SFile.recycle", WM_SAFEBOX_DELETE_RESULT, [&] { return manager.Recycle({L"/a"}); }},
      {"SFile.createDir", WM_SAFEBOX_MKDIR_RESULT, [&] { return manager.CreateDir(L"/c"); }},
      {"SFile.rename", WM_SAFEBOX_RENAME_RESULT, [&] { return manager.Rename(L"/a", L"z"); }},
      {"SFile.move", WM_SAFEBOX_MOVE_RESULT, [&] { return manager.Move({L"/a"}, L"/b"); }},
      {"SFile.transportFromSafeBoxP", WM_SAFEBOX_TRANSPORT_RESULT,
       [&] { return manager.TransportFromSafeBox(L"/", {L"/a"}); }},
      {"SFile.transportToSafeBoxP", WM_SAFEBOX_TRANSPORT_RESULT,
       [&] { return manager.TransportToSafeBox(L"/", {L"/mirror/x"}); }},
      {"Authority.checkPass", WM_SAFEBOX_PASSWORD_RESULT, [&] { return manager.CheckPassword(L"密码pw"); }},
  };
  struct Fault {
    cloudservice::testing::FaultSpec spec;
    int code;
    int alsoCode = -1;  // a cut document: before the root element (60000) or inside it (60001)
  } faults[] = {
      // (Network failures go on to the command base's retry addresses; their code is the
      // shared FailureCode's, tested with the group manager.)
      {{.truncate = true}, 60000, 60001},
      {{.errnoValue = SAFEBOX_ERR_KEY_INVALID}, SAFEBOX_ERR_KEY_INVALID},
      {{.errnoValue = SAFEBOX_ERR_PATH_TOO_LONG}, SAFEBOX_ERR_PATH_TOO_LONG},
  };
  const std::wstring key = manager.GetSafeKey();
  for (const Operation& op : operations) {
    for (const Fault& fault : faults) {
      auto spec = fault.spec;
      spec.method = op.method;
      ASSERT_TRUE(standIn.server.SetFault(spec));
      ASSERT_TRUE(op.send()) << op.method;
      Posted posted;
      ASSERT_TRUE(WaitFor(op.message, &posted)) << op.method << " " << fault.code;
      const int code = codeOf(posted);
      EXPECT_TRUE(code == fault.code || code == fault.alsoCode) << op.method << " " << code;
    }
  }
  // The failed replies changed neither the cache nor the key (a cut reply may still have
  // been carried out by the service).
  EXPECT_EQ(manager.GetSafeKey(), key);
  std::vector<CloudFileInfo> children;
  ASSERT_TRUE(manager.GetCachedChildren(L"/", children));
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0].path, L"/a");
}

// After a lock the box has no key: every command that reads or changes its files, whoever
// calls it, is false, sends nothing (the service counts no request of its method) and
// answers nothing from the cache; once the box is opened again they go as before.
TEST_F(SafeBoxManagerTest, ALockedBoxSendsNoFileCommandAndAnswersNoneFromTheCache) {
  Open();
  ASSERT_EQ(MakeDir(L"/a"), 0);
  ASSERT_EQ(MakeDir(L"/b"), 0);
  ASSERT_EQ(List(L"/"), (std::vector<std::wstring>{L"a", L"b"}));
  ASSERT_TRUE(manager.GetThumbnails(L"/", L"128_128"));
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_THUMBS_LISTED));
  manager.Lock();
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LOCKED));

  struct Command {
    const char* what;
    const char* method;  // what the service would have been asked
    std::function<bool()> send;
  } commands[] = {
      {"listing", "SFile.getNodeListByNid", [&] { return manager.ListFolder(L"/", true); }},
      {"listing held in the cache", "SFile.getNodeListByNid", [&] { return manager.ListFolder(L"/", false); }},
      {"an upload's listing", "SFile.getNodeListByNid", [&] { return manager.ListFolderForUpload(L"/"); }},
      {"a download's listing", "SFile.getNodeListByNid", [&] { return manager.ListFolderForDownload(L"/a"); }},
      {"the picker's folders", "SFile.getNodeListByNid", [&] { return manager.ListSubfolders(1, L"/"); }},
      {"thumbnails", "SFile.getNodeListByNid", [&] { return manager.GetThumbnails(L"/", L"64_64"); }},
      {"thumbnails held in the cache", "SFile.getNodeListByNid",
       [&] { return manager.GetThumbnails(L"/", L"128_128"); }},
      {"recycle", "SFile.recycle", [&] { return manager.Recycle({L"/a"}); }},
      {"new folder", "SFile.createDir", [&] { return manager.CreateDir(L"/c"); }},
      {"rename", "SFile.rename", [&] { return manager.Rename(L"/a", L"z"); }},
      {"move within", "SFile.move", [&] { return manager.Move({L"/a"}, L"/b"); }},
      {"move out", "SFile.transportFromSafeBoxP", [&] { return manager.TransportFromSafeBox(L"/", {L"/a"}); }},
      {"move in", "SFile.transportToSafeBoxP", [&] { return manager.TransportToSafeBox(L"/", {L"/mirror/x"}); }},
      {"keep-alive", "SFile.saveSafeKey", [&] { return manager.SaveSafeKey(); }},
  };
  // Each method's requests are counted by the service (answered as usual, a little late).
  constexpr int kWatched = 50;
  std::set<std::string> methods;
  for (const Command& c : commands) methods.insert(c.method);
  for (const std::string& method : methods)
    ASSERT_TRUE(standIn.server.SetFault({.method = method, .count = kWatched, .delayMs = 1}));
  for (const Command& c : commands) {
    const size_t pending = manager.PendingCount();
    EXPECT_FALSE(c.send()) << c.what;
    EXPECT_EQ(manager.PendingCount(), pending) << c.what << " was sent";
  }
  ASSERT_TRUE(Drain());
  // Whatever the calls posted is in before this mark.
  constexpr UINT kMark = WM_APP + 71;
  ASSERT_TRUE(PostMessageW(owner.hwnd(), kMark, 0, 0));
  ASSERT_TRUE(WaitFor(kMark));
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_LISTING)) << "the locked box was listed from the cache";
  EXPECT_FALSE(owner.Saw(WM_SAFEBOX_THUMBS_LISTED)) << "the locked box's thumbnails were answered";
  for (const std::string& method : methods)
    EXPECT_EQ(RequestsCounted(standIn.server, method, kWatched), 0) << method << " reached the service";
  ASSERT_TRUE(standIn.server.ClearFaults());

  // Opened again, the same commands go.
  Open();
  EXPECT_EQ(List(L"/"), (std::vector<std::wstring>{L"a", L"b"}));
  ASSERT_TRUE(manager.Rename(L"/a", L"z"));
  Posted renamed;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_RENAME_RESULT, &renamed));
  EXPECT_EQ(TakeHanded<SafeBoxNameRequest>(renamed.lParam)->result, 0);
  EXPECT_EQ(List(L"/"), (std::vector<std::wstring>{L"b", L"z"}));
}

// A folder that left its parent's listing takes the listings held below it along, and only
// those: a sibling whose name merely begins with the same letters keeps its listing.
TEST_F(SafeBoxManagerTest, AFolderGoneFromItsParentTakesOnlyTheListingsBelowIt) {
  const auto folder = [](const std::wstring& path) {
    CloudFileInfo info;
    info.path = path;
    info.name = path.substr(path.rfind(L'/') + 1);
    info.folder = true;
    return info;
  };
  manager.UpdateListingCache(L"/", {folder(L"/A"), folder(L"/ab"), folder(L"/a-b"), folder(L"/a b")});
  for (const wchar_t* listed : {L"/A", L"/A/x", L"/ab", L"/ab/y", L"/a-b", L"/a b"})
    manager.UpdateListingCache(listed, {folder(std::wstring(listed) + L"/z")});
  manager.UpdateListingCache(L"/", {folder(L"/ab"), folder(L"/a-b"), folder(L"/a b")});  // /A is gone
  const struct {
    const wchar_t* path;
    bool kept;
  } cases[] = {{L"/a", false},   {L"/A/x", false}, {L"/a/X", false}, {L"/ab", true},
               {L"/ab/y", true}, {L"/a-b", true},  {L"/a b", true}};
  for (const auto& c : cases) {
    std::vector<CloudFileInfo> children;
    EXPECT_EQ(manager.GetCachedChildren(c.path, children), c.kept) << win::WideToUtf8(c.path);
  }
}

// A mark sends the folder's next listing to the service; the fresh listing that answers it
// ends the mark, but a listing asked before the mark was set does not, whenever it comes.
TEST_F(SafeBoxManagerTest, AMarkEndsWithTheFirstListingAskedAfterIt) {
  Open();
  ASSERT_EQ(MakeDir(L"/b"), 0);
  ASSERT_EQ(MakeDir(L"/m"), 0);
  List(L"/");
  EXPECT_TRUE(List(L"/b").empty());
  const auto sendsOnShow = [&](const wchar_t* path) {
    EXPECT_TRUE(manager.ListFolder(path, false));
    const bool sent = manager.PendingCount() == 1;
    Posted listed;
    EXPECT_TRUE(WaitFor(WM_SAFEBOX_LISTING, &listed));
    TakeHanded<std::wstring>(listed.lParam);
    return sent;
  };
  // Marked, listed once, then answered from the cache again.
  manager.MarkForRefresh(L"/b");
  EXPECT_TRUE(sendsOnShow(L"/b"));
  EXPECT_FALSE(sendsOnShow(L"/b")) << "the mark outlived the fresh listing";

  // A listing on its way as /m moves into /b: its answer may predate the move.
  ASSERT_TRUE(standIn.server.HoldAt("SFile.getNodeListByNid", {.atAnswer = true}));
  ASSERT_TRUE(manager.ListFolder(L"/b", true));
  ASSERT_TRUE(standIn.server.WaitHeld("SFile.getNodeListByNid"));
  ASSERT_TRUE(manager.Move({L"/m"}, L"/b"));
  Posted moved;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_MOVE_RESULT, &moved));
  EXPECT_EQ(moved.wParam, 0u);
  TakeHanded<std::wstring>(moved.lParam);
  ASSERT_TRUE(standIn.server.ReleaseHold("SFile.getNodeListByNid"));
  Posted early;
  ASSERT_TRUE(WaitFor(WM_SAFEBOX_LISTING, &early));
  TakeHanded<std::wstring>(early.lParam);
  EXPECT_TRUE(sendsOnShow(L"/b")) << "a listing asked before the move ended its mark";
  EXPECT_FALSE(sendsOnShow(L"/b"));
}
