// The status cache with its folder summaries, and the directory views served from it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "front/status_cache.h"
#include "front/view.h"
#include "front_support.h"

using namespace skyapi;

namespace {

const std::wstring kRoot = L"/r/Sync";

// Stands in for both hosts at once: the cache and the views call back into this one object, which
// answers from its fields and records what it is told. Tests set fields, call in through Put, the
// cache or a view, then read the recorded vectors.
struct Host : ICacheHost, IViewHost {
  // Returned afresh by SyncPass, EngineState and PublicStatus at each call, so a test changes what
  // the cache or a view sees by assigning between two calls.
  uint32_t pass = 1, state = 6, status = 5;
  std::vector<std::pair<FileItemRecord, uint32_t>> notices;
  std::vector<int> taskOps;
  int errors = 0;
  struct Message {
    uint32_t code;
    std::wstring viewPath;
    uint32_t total;
    std::vector<FileItemRecord> items;
    std::wstring words;
  };
  std::vector<Message> messages;
  // Declared after the vectors that the callbacks fill, so they are built before the cache and
  // destroyed after it. The cache keeps working against this object, so a Host must stay where it
  // was made.
  CCache cache{*this};

  std::wstring Root() override { return kRoot; }
  std::wstring LocalPath(const std::wstring& relative) override { return kRoot + relative; }
  uint32_t SyncPass() override { return pass; }
  uint32_t EngineState() override { return state; }
  void AddTaskRecord(int, const CloudNode&, int operation) override { taskOps.push_back(operation); }
  void AddErrorRecord(const CloudNode&) override { ++errors; }
  void PostItemChange(const FileItemRecord& record, uint32_t kind) override { notices.emplace_back(record, kind); }
  uint32_t PublicStatus() override { return status; }
  bool IsDownloading(const std::wstring&) override { return false; }
  void Notify(uint32_t code, uint32_t size, const void* data) override {
    // A fatal assertion returns from the function, so a record of another size is not read through
    // the cast below.
    ASSERT_EQ(size, sizeof(ViewItemRecord));
    const auto* r = static_cast<const ViewItemRecord*>(data);
    messages.push_back({code, r->viewPath, r->total, std::vector<FileItemRecord>(r->items, r->items + r->count),
                        r->matchedWords});
    // The items were copied above, so the array can go. With code 202 the array does not belong to
    // the receiver and must not be freed here.
    if (code != 202) FreeViewArray(r->items);
  }
  CCache& Cache() override { return cache; }
  // Cuts by length without comparing the prefix: the path must lie under kRoot, and one shorter
  // than the root makes substr throw.
  std::wstring CloudPath(const std::wstring& path) override { return path.substr(kRoot.size()); }

  // Stores one entry under the root. The relative path starts with a slash, and the name is what
  // follows the last one: "/d/a" gives "a". The time is the same for every entry, so tests differ
  // only in the values passed.
  void Put(const std::wstring& rel, uint32_t s, uint64_t size = 0, bool folder = false, uint64_t done = 0,
           uint32_t version = 1) {
    CloudNode n;
    n.serverPath = rel;
    n.name = rel.substr(rel.rfind(L'/') + 1);
    n.size = size;
    n.isFolder = folder;
    n.transferred = done;
    n.ver = version;
    n.mtime = 1700000000;
    cache.Update(kRoot + rel, n, s, false, false, true);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
  // the caller gets the zeroed record. Zeroing first matters, since the call can succeed without
  // writing the state, as the ignored path in DeleteRenameAndIgnoredNames shows.
  FileItemRecord Info(const std::wstring& rel) {
    FileItemRecord r;
    Zero(r);
    EXPECT_TRUE(cache.GetFileInfoProgress(kRoot + rel, r)) << win::WideToUtf8(rel);
    return r;
  }
};

}  // namespace

TEST(StatusCache, UpdateNotifiesOnlyOnChangesAndHandsOverTransfers) {
  Host h;
  CloudNode n;
  n.serverPath = L"/a.txt";
  n.name = L"a.txt";
  // False for a path the cache did not hold, true for the repeat below; the result tells whether
  // the entry was there, not whether a notice went out.
  EXPECT_FALSE(h.cache.Update(kRoot + L"/a.txt", n, kItemWaitUp, true, false, true));
  EXPECT_EQ(h.taskOps, std::vector<int>{3});
  EXPECT_EQ(h.notices.size(), 1u);
  EXPECT_TRUE(h.cache.Update(kRoot + L"/a.txt", n, kItemWaitUp, true, false, true));
  EXPECT_EQ(h.notices.size(), 1u);  // same state: stored, no notice
  // The trailing slash reaches the same entry: the change from waiting to error gives the second
  // notice, and the lookup without the slash below finds the entry.
  h.cache.Update(kRoot + L"/a.txt/", n, kItemError, true, false, true);
  EXPECT_EQ(h.notices.size(), 2u);
  EXPECT_EQ(h.errors, 1);
  n.name = L"1A2B3C4D.tmp";
  h.cache.Update(kRoot + L"/1A2B3C4D.tmp", n, kItemWaitUp, true, false, true);
  EXPECT_EQ(h.notices.size(), 2u);  // a random temporary name waiting for upload is not shown
  FileItemRecord r;
  ASSERT_TRUE(h.cache.GetItem(kRoot + L"/a.txt", r));
  // The entry is in the error state by now, but firstState keeps the state it was first stored
  // with.
  EXPECT_EQ(r.firstState, static_cast<uint32_t>(kItemWaitUp));
  EXPECT_EQ(std::wstring(r.localPath), kRoot + L"/a.txt");
}

TEST(StatusCache, FolderSummaries) {
  Host h;
  h.Put(L"/d", kItemSynced, 0, true);
  h.Put(L"/d/a", kItemUploading, 100);
  h.Put(L"/d/b", kItemWaitDown, 100);
  FileItemRecord r;
  ASSERT_TRUE(h.cache.GetFileInfo(kRoot + L"/d", r));
  // The folder's own stored state is synced; the children decide, and an uploading child wins over
  // one waiting for download.
  EXPECT_EQ(r.state, static_cast<uint32_t>(kItemUploading));

  Host n;
  n.Put(L"/d", kItemSynced, 0, true);
  n.Put(L"/d/x", kItemNotDown, 10);
  ASSERT_TRUE(n.cache.GetFileInfo(kRoot + L"/d", r));
  EXPECT_EQ(r.state, static_cast<uint32_t>(kItemNotDown));
  EXPECT_EQ(r.progress, 0);

  Host p;
  p.Put(L"/d", kItemUploading, 0, true);
  p.Put(L"/d/a", kItemUploading, 100, false, 50);
  p.Put(L"/d/b", kItemUploading, 100, false, 0);
  p.pass = 2;
  p.Put(L"/d/old", kItemSynced, 1000);  // written in this pass: counts with its size
  p.pass = 1;
  FileItemRecord d = p.Info(L"/d");
  // 50 of the 200 uploading bytes are done, which is 25 %. The synced 1000 bytes count in the size
  // (100 + 100 + 1000) and the file count but not here; with them the figure would be 1050 / 1200,
  // or 87 %.
  EXPECT_EQ(d.progress, 25);
  EXPECT_EQ(d.size, 1200);
  EXPECT_EQ(d.subFileCount, 3);

  Host e;
  e.Put(L"/empty", kItemUploading, 0, true);
  // Nothing is stored between the two readings, so the differing answers show that a childless
  // folder's state is worked out at the query from EngineState: its stored uploading state stands
  // at 3 and becomes synced, 100 %, at 6.
  e.state = 3;
  EXPECT_EQ(e.Info(L"/empty").state, static_cast<uint32_t>(kItemUploading));
  e.state = 6;
  EXPECT_EQ(e.Info(L"/empty").state, static_cast<uint32_t>(kItemSynced));
  EXPECT_EQ(e.Info(L"/empty").progress, 100);
}

TEST(StatusCache, DeleteRenameAndIgnoredNames) {
  Host h;
  h.Put(L"/d", kItemSynced, 0, true);
  h.Put(L"/d/a", kItemSynced, 1);
  h.Put(L"/d/b", kItemSynced, 1, false, 0, 0);
  h.Put(L"/d/s", kItemSynced, 0, true);
  // '-' is 0x2D and '/' is 0x2F, so the order is /d, /d-x, /d/a. A walk that stopped at the first
  // key outside "/d/" would miss the children.
  h.Put(L"/d-x", kItemSynced, 1);  // sorts between the folder and its children
  // Five entries were put and one is left, so four went, with four notices; the returned 3 is
  // therefore not the number of entries removed.
  EXPECT_EQ(h.cache.Delete(kRoot + L"/d", true), 3);
  EXPECT_EQ(h.notices.size(), 4u);
  EXPECT_EQ(h.cache.Size(), 1u);

  Host r;
  r.Put(L"/old", kItemSynced, 0, true);
  r.Put(L"/old/f", kItemSynced, 1);
  r.cache.Rename(kRoot + L"/old", kRoot + L"/new");
  FileItemRecord rec;
  EXPECT_FALSE(r.cache.GetItem(kRoot + L"/old", rec));
  // Renaming a folder moves its children's entries but makes none for the new folder itself.
  EXPECT_FALSE(r.cache.GetItem(kRoot + L"/new", rec));
  EXPECT_TRUE(r.cache.GetItem(kRoot + L"/new/f", rec));

  Zero(rec);
  EXPECT_TRUE(r.cache.GetFileInfo(kRoot + L"/x/.dropbox.cache/y", rec));
  EXPECT_EQ(rec.state, static_cast<uint32_t>(kItemIgnore));
  Zero(rec);
  // A marker value: for an ignored path this call returns true and leaves the state as it was,
  // while GetFileInfo above writes kItemIgnore.
  rec.state = 77;
  EXPECT_TRUE(r.cache.GetFileInfoProgress(kRoot + L"/x/.dropbox.cache/y", rec));
  EXPECT_EQ(rec.state, 77u);
}

TEST(StatusCache, CompactListPointsIntoItsOwnBlock) {
  Host h;
  h.Put(L"/d", kItemSynced, 0, true);
  h.Put(L"/d/a", kItemSynced, 1);
  h.Put(L"/d/b", kItemSynced, 2);
  h.Put(L"/d/s", kItemSynced, 0, true);
  h.Put(L"/d/s/deep", kItemSynced, 3);
  uint32_t count = 0;
  PathInfoEntry* block = h.cache.GetPathInfoList(kRoot + L"/d", false, &count);
  ASSERT_NE(block, nullptr);
  // Without recursion the direct children a, b and s are listed, not the folder itself or
  // /d/s/deep; the recursive call below adds deep and makes four.
  ASSERT_EQ(count, 3u);
  const auto* begin = reinterpret_cast<const uint8_t*>(block);
  for (uint32_t i = 0; i < count; ++i) {
    const auto* text = reinterpret_cast<const uint8_t*>(block[i].path);
    // The path texts lie in the same allocation behind the start of the entries, so one
    // FreeCacheBuffer releases both and no path may be used after it.
    EXPECT_GT(text, begin);
    EXPECT_EQ(std::wstring(block[i].path).substr(0, kRoot.size() + 3), kRoot + L"/d/");
  }
  FreeCacheBuffer(block);
  FileItemRecord* all = h.cache.GetPathInfo(kRoot + L"/d", true, &count);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(count, 4u);
  FreeCacheBuffer(all);
}

TEST(Views, DirectoryBatchesFollowTheLimit) {
  Host h;
  for (wchar_t c = L'a'; c <= L'e'; ++c) h.Put(std::wstring(L"/d/") + c, kItemSynced, 1);
  h.Put(L"/d", kItemSynced, 0, true);
  CViewInterface view(h);
  ViewRequest r;
  r.kind = 1;
  CopyText(r.path, kRoot + L"/d/");
  // Five entries at two a batch give 2 + 2 + 1, hence three messages; a limit of -1 below puts all
  // five in one.
  r.limit = 2;
  view.Handle(r);
  ASSERT_EQ(h.messages.size(), 3u);
  EXPECT_EQ(h.messages[0].items.size(), 2u);
  EXPECT_EQ(h.messages[2].items.size(), 1u);
  // The request ended in a slash; the view path is kept without it.
  EXPECT_EQ(h.messages[2].viewPath, kRoot + L"/d");
  EXPECT_EQ(view.CurrentView(), kRoot + L"/d");
  h.messages.clear();
  r.limit = -1;
  view.Handle(r);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0].items.size(), 5u);
  h.messages.clear();
  CopyText(r.path, kRoot + L"/none");
  view.Handle(r);
  // A folder the cache does not know gets no message at all, unlike the known but empty one below.
  EXPECT_TRUE(h.messages.empty());
  // An empty folder gets one empty batch, so its listing ends.
  h.Put(L"/empty", kItemSynced, 0, true);
  CopyText(r.path, kRoot + L"/empty");
  view.Handle(r);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_TRUE(h.messages[0].items.empty());
  EXPECT_EQ(h.messages[0].viewPath, kRoot + L"/empty");
  h.messages.clear();
  h.status = 1;  // signed in, not yet compared: nothing is listed
  CopyText(r.path, kRoot + L"/d");
  view.Handle(r);
  EXPECT_TRUE(h.messages.empty());
}

TEST(Views, SearchBatchCarriesTotalAndMatchedWords) {
  Host h;
  h.Put(L"/测试报告.doc", kItemSynced, 1);
  h.Put(L"/其他.doc", kItemSynced, 1);
  h.Put(L"/ceshi-notes.txt", kItemSynced, 1);
  CViewInterface view(h);
  ViewRequest r;
  r.kind = 7;
  // For a search the path field carries the words typed, not a path.
  CopyText(r.path, L"ceshi");
  r.limit = 1;
  view.Handle(r);
  ASSERT_EQ(h.messages.size(), 1u);
  // The total counts all matches although the limit lets one item through: "ceshi" is found
  // literally in one name and as the pinyin of 测试 in another, and both forms are handed back as
  // matched words.
  EXPECT_EQ(h.messages[0].total, 2u);
  EXPECT_EQ(h.messages[0].items.size(), 1u);
  EXPECT_EQ(h.messages[0].words, L"ceshi 测试");
  h.messages.clear();
  CopyText(r.path, L"");
  view.Handle(r);
  ASSERT_EQ(h.messages.size(), 1u);
  // An empty search still answers, with one batch without items.
  EXPECT_TRUE(h.messages[0].items.empty());
  EXPECT_EQ(view.CurrentView(), L"");
}

TEST(Views, SingleEntryChangesReachTheCurrentViewOnly) {
  Host h;
  h.Put(L"/d", kItemSynced, 0, true);
  h.Put(L"/d/a", kItemSynced, 1);
  h.Put(L"/other/b", kItemSynced, 1);
  CViewInterface view(h);
  ViewRequest list;
  list.kind = 1;
  CopyText(list.path, kRoot + L"/d");
  view.Handle(list);
  h.messages.clear();
  ViewRequest change;
  change.kind = 2;
  ASSERT_TRUE(h.cache.GetItem(kRoot + L"/d/a", change.record));
  view.Handle(change);
  ASSERT_TRUE(h.cache.GetItem(kRoot + L"/other/b", change.record));
  view.Handle(change);
  // Two changes were sent; the one for /other/b was dropped because the current view is /d.
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0].code, 200u);
  EXPECT_EQ(std::wstring(h.messages[0].items[0].localPath), kRoot + L"/d/a");
  // The record is still that of /other/b, outside the current view, yet a finished download is
  // reported, under code 202.
  change.record.downloadDone = 1;
  view.Handle(change);
  EXPECT_EQ(h.messages.back().code, 202u);
  ViewRequest clear;
  clear.kind = 4;
  // A clear request with flag 0 leaves the view open; flag 1 closes it, after which a change in /d
  // is no longer reported.
  clear.clearFlag = 0;
  view.Handle(clear);
  EXPECT_EQ(view.CurrentView(), kRoot + L"/d");
  clear.clearFlag = 1;
  view.Handle(clear);
  h.messages.clear();
  ASSERT_TRUE(h.cache.GetItem(kRoot + L"/d/a", change.record));
  view.Handle(change);
  EXPECT_TRUE(h.messages.empty());
}
