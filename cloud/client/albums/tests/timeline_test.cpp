// The all-photo time line: the first fetch (getBgsp, full pages, increments), the cache
// written at the end and read at the next start, stale replies, and damaged caches.
#include <filesystem>
#include <fstream>

#include "album_test_support.h"
#include "albums/node_storage.h"
#include "foundation/record_file.h"

using namespace album_test;

namespace {

// Builds one list reply. Photo i gets i both as its nid and as its add time, so a higher number
// means a newer photo: Page(s, 1000, 1000, 1) holds nids 1000 to 1999. With isnext 1 the session
// asks for another page; 0 ends the run. Left empty, bgsp and nid give the reply no sync point.
std::unique_ptr<AllPhotoListReply> Page(uint32_t sequence, int first, int count, int isnext, const wchar_t* bgsp = L"",
                                        const wchar_t* nid = L"") {
  auto r = std::make_unique<AllPhotoListReply>();
  r->sequence = static_cast<int>(sequence);
  r->isnext = isnext;
  r->bgsp = bgsp;
  r->nid = nid;
  for (int i = first; i < first + count; ++i)
    r->entries.push_back(std::make_unique<PhotoInfo>(Photo(CString(std::to_wstring(i).c_str()), i)));
  return r;
}

std::filesystem::path Native(const CString& path) { return win::WideToUtf8(path.view()); }

// The session is not started in SetUp: each test calls Start itself, directly or through
// FirstFetch, so it can place or damage cache files between two sessions first.
class TimelineTest : public AlbumSession {
 protected:
  // Sequences count from 1 and tasks are stored from index 0, hence the minus one; at() throws for
  // a sequence that was never sent. The lock is held because the task list belongs to the library.
  std::string Url(uint32_t sequence) {
    std::lock_guard<std::mutex> hold(library.lock);
    return library.tasks.at(sequence - 1)->startUrl;
  }
  PhotoAblumEntry& All() { return store().AllPhotoEntry(); }
  // From no cache to a saved list of 3,000 photos at sync point 600/77.
  void FirstFetch() {
    Start();
    ASSERT_EQ(CountOf("AllPhoto.getBgsp"), 1);
    // The sync point is taken before the pages are fetched. Changes made while they arrive are
    // then covered by the increments that start from 500.
    AnswerBgsp(L"500", L"0");
    const uint32_t full = Last("AllPhoto.getGlobalList");
    ASSERT_NE(full, 0u);
    EXPECT_NE(Url(full).find("bgsp=500"), std::string::npos);
    Answer(kResultAllGlobal, Page(full, 0, 1000, 1, L"500", L"999"));
    Answer(kResultAllGlobal, Page(Last("AllPhoto.getGlobalList"), 1000, 1000, 1, L"500", L"1999"));
    // Three requests so far: the first one and one more for each answered page that had isnext 1.
    EXPECT_EQ(CountOf("AllPhoto.getGlobalList"), 3);
    Answer(kResultAllGlobal, Page(Last("AllPhoto.getGlobalList"), 2000, 1000, 0));
    // The page with isnext 0 ends the full list, and increments follow at once. That page carried
    // no bgsp, yet the request still asks from 500.
    const uint32_t incr = Last("AllPhoto.getIncrList");
    ASSERT_NE(incr, 0u);
    EXPECT_NE(Url(incr).find("bgsp=500"), std::string::npos);
    // One increment reply both adds and removes: photo 3000 is new, and the entry with status 1
    // takes photo 5 out. The count stays 3000 (3000 + 1 - 1), and 600/77 becomes the next sync
    // point.
    auto changes = Page(incr, 3000, 1, 0, L"600", L"77");
    auto gone = std::make_unique<PhotoInfo>(Photo(L"5"));
    gone->status = 1;
    changes->entries.push_back(std::move(gone));
    Answer(kResultAllIncr, std::move(changes));
    EXPECT_EQ(controller().OutstandingAllPhotoRequestForTest(), 0u);
  }
};

}  // namespace

TEST_F(TimelineTest, AFirstFetchIsSavedAndTheNextSessionShowsItAtOnceAndAsksOnlyIncrements) {
  FirstFetch();
  // Listeners can tell the sources apart: full pages come as kind 9 and increments as kind 5. The
  // removal in the mixed reply is told separately, after its additions.
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"add  n=1000 kind=9 code=0", "add  n=1000 kind=9 code=0",
                                                      "add  n=1000 kind=9 code=0", "add  n=1 kind=5 code=0",
                                                      "deleteitems  n=1 code=0"}));
  EXPECT_EQ(All().photo_count, 3000);
  EXPECT_EQ(U8(All().Photos().front()->nid), "3000");
  const CString cache = controller().AllPhotoCachePath();
  EXPECT_TRUE(std::filesystem::exists(Native(cache)));
  EXPECT_TRUE(std::filesystem::exists(Native(cache + L".1")));
  EXPECT_FALSE(std::filesystem::exists(Native(cache + L".2")));  // 3,000 short lines: one chunk
  RecordFileSetHeader head;
  ASSERT_TRUE(ReadNodeStorageHead(cache, head));
  // The header keeps the sync point as numbers, bgsp in owner and nid in extra, so it can be read
  // without loading the chunks.
  EXPECT_EQ(head.owner, 600u);
  EXPECT_EQ(head.extra, 77u);

  model().RemoveNotify(&listener);
  model().Uninit();
  listener.lines.clear();
  // The recorded requests run on across sessions, so the second start is measured against these
  // counts instead of zero.
  const int bgspBefore = CountOf("AllPhoto.getBgsp"), fullBefore = CountOf("AllPhoto.getGlobalList");
  Start();
  // The cache arrives as a single addition of all photos, told before any reply of this session
  // has come in.
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"add  n=3000 kind=9 code=0"}));
  EXPECT_EQ(U8(All().Photos().front()->nid), "3000");  // newest add_time first
  EXPECT_EQ(U8(All().Photos().back()->nid), "0");
  EXPECT_EQ(CountOf("AllPhoto.getBgsp"), bgspBefore);
  EXPECT_EQ(CountOf("AllPhoto.getGlobalList"), fullBefore);
  const uint32_t incr = Last("AllPhoto.getIncrList");
  EXPECT_NE(Url(incr).find("bgsp=600"), std::string::npos);
  EXPECT_NE(Url(incr).find("nid=77"), std::string::npos);
  EXPECT_EQ(controller().OutstandingAllPhotoRequestForTest(), incr);

  // A reply to a request that a newer one replaced is logged and dropped.
  Answer(kResultAllIncr, Page(incr - 1, 9000, 2, 0));
  // The log names the awaited request first and the reply's own sequence second. The two photos of
  // the dropped reply reach neither the list nor the count.
  EXPECT_EQ(log.back(), "[ReqAllPhotoGetList] [id:" + std::to_string(incr) + "/" + std::to_string(incr - 1) +
                            "][count:2]");
  EXPECT_EQ(All().photo_count, 3000);

  // A deletion of a photo the list does not hold is logged and changes nothing else.
  auto unknown = Page(incr, 0, 0, 0, L"601", L"78");
  auto gone = std::make_unique<PhotoInfo>(Photo(L"424242"));
  gone->status = 1;
  unknown->entries.push_back(std::move(gone));
  // This answer is still accepted, so the stale reply before it did not end the wait for incr.
  Answer(kResultAllIncr, std::move(unknown));
  EXPECT_NE(std::find(log.begin(), log.end(), "[ALlPhotoGlobalIncr] nid:424242 not found"), log.end());
  EXPECT_EQ(controller().AllPhotoListForTest().size(), 3000u);
  // The cache is written again although no photo changed: the sync point moved from 600 to 601,
  // and the next session must continue from there.
  ASSERT_TRUE(ReadNodeStorageHead(controller().AllPhotoCachePath(), head));
  EXPECT_EQ(head.owner, 601u);

  // That save holds the list newest first: the next session takes it in the same order.
  model().RemoveNotify(&listener);
  model().Uninit();
  listener.lines.clear();
  Start();
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"add  n=3000 kind=9 code=0"}));
  EXPECT_EQ(U8(All().Photos().front()->nid), "3000");
  EXPECT_EQ(U8(All().Photos().back()->nid), "0");
  EXPECT_EQ(U8((*std::next(All().Photos().begin()))->nid), "2999");
}

// A cache in another order (an older save) is shown newest addition first; photos added at
// the same time keep their order in the file.
TEST_F(TimelineTest, ACacheOutOfOrderIsShownNewestFirstAndTiesKeepTheirFileOrder) {
  FirstFetch();
  const CString cache = controller().AllPhotoCachePath();
  model().RemoveNotify(&listener);
  model().Uninit();
  listener.lines.clear();
  // By time this gives b and e (9), then a, c and f (5), then d (1). Only a stable sort yields
  // "beacfd" every time, as equal times must keep their file order.
  const std::pair<const wchar_t*, int> saved[] = {{L"a", 5}, {L"b", 9}, {L"c", 5}, {L"d", 1}, {L"e", 9}, {L"f", 5}};
  std::list<PhotoInfo> list;
  for (const auto& [nid, time] : saved) list.push_back(Photo(nid, time));
  // The sync point has to differ from the stored 600/77, because a save with an unchanged one
  // writes nothing.
  ASSERT_TRUE(SaveNodeStorage(L"700", L"1", cache, list));
  Start();
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"add  n=6 kind=9 code=0"}));
  std::string shown, kept;
  for (const auto& photo : All().Photos()) shown += U8(photo->nid);
  // The controller's own list is checked besides the shown one, since both must have the same
  // order.
  for (const PhotoInfo& photo : controller().AllPhotoListForTest()) kept += U8(photo.nid);
  EXPECT_EQ(shown, "beacfd");
  EXPECT_EQ(kept, "beacfd");
}

TEST_F(TimelineTest, ADamagedOrStaleChunkRebuildsTheCacheFromANewSyncPoint) {
  FirstFetch();
  const CString cache = controller().AllPhotoCachePath();
  model().Uninit();
  // Damage one payload byte of the chunk: its CRC no longer matches.
  {
    // Opening for both reading and writing keeps the existing content; out alone would truncate
    // the file. The block closes the stream, so the byte is on disk before Start reads the chunk.
    std::fstream f(Native(cache + L".1"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(40);
    f.put('\x55');
  }
  log.clear();
  const int bgspBefore = CountOf("AllPhoto.getBgsp");
  Start();
  EXPECT_NE(std::find(log.begin(), log.end(), "[NodeStorage] load FAILED \r\n"), log.end());
  EXPECT_EQ(CountOf("AllPhoto.getBgsp"), bgspBefore + 1);
  EXPECT_FALSE(std::filesystem::exists(Native(cache)));
  EXPECT_FALSE(std::filesystem::exists(Native(cache + L".1")));
  // The damaged cache is dropped whole, and the list stays empty until the new getBgsp is
  // answered.
  EXPECT_EQ(All().photo_count, 0);

  // A chunk of another save (other stamps) fails the same way.
  std::list<PhotoInfo> one{Photo(L"1")}, two{Photo(L"2")};
  ASSERT_TRUE(SaveNodeStorage(L"10", L"1", cache, one));
  const std::filesystem::path saved = Native(cache + L".1");
  std::filesystem::copy_file(saved, saved.string() + ".keep");
  ASSERT_TRUE(SaveNodeStorage(L"11", L"1", cache, two));
  // The chunk from save 10 now sits beside the head of save 11. Each file is intact in itself, so
  // only comparing their stamps can reveal the mix.
  std::filesystem::rename(saved.string() + ".keep", saved);
  CString bgsp, nid;
  std::list<PhotoInfo> records;
  EXPECT_FALSE(LoadNodeStorage(cache, bgsp, nid, records));
  // A failed load hands out no records, not even those it could read.
  EXPECT_TRUE(records.empty());
}

TEST(NodeStorage, LinesKeepTheirFieldsAndBadLinesAreSkipped) {
  SuiteRoots roots;
  const CString cache = CString(win::Utf8ToWide((roots.Root("SUITE_DATA_HOME") / "all_phtot.dat").string()).c_str());
  PhotoInfo odd = Photo(L"1", 7);
  odd.fname = L"a|b\nc.jpg";
  odd.fsize = 5000000000ull;
  odd.create_time = -1;  // written as unsigned
  // Separators in a file name become spaces when written, but a nid is written as it is. This '|'
  // splits the line into ten fields instead of nine, so loading skips it and keeps its neighbours.
  PhotoInfo broken = Photo(L"2|x", 8);
  EXPECT_EQ(FormatNodeStorageLine(odd), L"1|h1|a b c.jpg|10001|5000000000|4294967295|0|0|7\n");
  std::list<PhotoInfo> list{odd, broken, Photo(L"3", 9)};
  ASSERT_TRUE(SaveNodeStorage(L"42", L"9", cache, list));
  // Saving the same sync point again writes nothing.
  const auto stamp = std::filesystem::last_write_time(Native(cache));
  RecordFileSetHeader before, after;
  ASSERT_TRUE(ReadNodeStorageHead(cache, before));
  // The empty list shows that the sync point is compared first: the save succeeds without looking
  // at the records. With a new sync point, as with 43 below, an empty list fails.
  ASSERT_TRUE(SaveNodeStorage(L"42", L"9", cache, {}));
  ASSERT_TRUE(ReadNodeStorageHead(cache, after));
  EXPECT_EQ(before.generation, after.generation);
  EXPECT_EQ(std::filesystem::last_write_time(Native(cache)), stamp);

  CString bgsp, nid;
  std::list<PhotoInfo> records;
  ASSERT_TRUE(LoadNodeStorage(cache, bgsp, nid, records));
  EXPECT_EQ(U8(bgsp), "42");
  EXPECT_EQ(U8(nid), "9");
  ASSERT_EQ(records.size(), 2u);  // the nid with '|' made its line unreadable
  EXPECT_EQ(U8(records.front().fname), "a b c.jpg");
  EXPECT_EQ(records.front().fsize, 5000000000ull);
  EXPECT_EQ(U8(records.back().nid), "3");

  PhotoInfo parsed;
  // A line must have exactly nine fields; eight and ten are both refused.
  EXPECT_FALSE(ParseNodeStorageLine(L"1|2|3|4|5|6|7|8", parsed));
  EXPECT_FALSE(ParseNodeStorageLine(L"1|2|3|4|5|6|7|8|9|10", parsed));
  // Text in a number field does not reject the line: "big" and "x" are read as 0.
  ASSERT_TRUE(ParseNodeStorageLine(L"n|h|f|q|big|x|1|2|3", parsed));
  EXPECT_EQ(parsed.fsize, 0u);
  EXPECT_EQ(parsed.create_time, 0);
  EXPECT_EQ(FindAnyOf(L"ab|c", L"|\n"), 2);
  EXPECT_EQ(FindAnyOf(L"abc", L"|\n"), -1);

  // An empty list is not cached: the save fails and leaves no file.
  EXPECT_FALSE(SaveNodeStorage(L"43", L"9", cache, {}));
  // The failed save also removes the good cache of sync point 42 that was there before.
  EXPECT_FALSE(std::filesystem::exists(Native(cache)));
  EXPECT_FALSE(std::filesystem::exists(Native(cache + L".1")));
}

TEST(NodeStorage, AListPastTheChunkSizeContinuesInASecondChunkWithTheNextRecord) {
  SuiteRoots roots;
  const CString cache = CString(win::Utf8ToWide((roots.Root("SUITE_DATA_HOME") / "all_phtot.dat").string()).c_str());
  std::list<PhotoInfo> list;
  // The names alone come to 600,000 characters, enough to need a second chunk, where 3,000 short
  // lines fit in one.
  for (int i = 0; i < 6000; ++i) {
    PhotoInfo p = Photo(CString(std::to_wstring(i).c_str()), i);
    p.fname = CString(std::wstring(100, L'x').c_str());
    list.push_back(p);
  }
  ASSERT_TRUE(SaveNodeStorage(L"1", L"2", cache, list));
  EXPECT_TRUE(std::filesystem::exists(Native(cache + L".2")));
  CString bgsp, nid;
  std::list<PhotoInfo> records;
  ASSERT_TRUE(LoadNodeStorage(cache, bgsp, nid, records));
  ASSERT_EQ(records.size(), 6000u);
  int i = 0;
  // Counting up from 0 shows that no record is lost, repeated or moved where the chunks meet. The
  // times rise too, so loading keeps file order; newest first is arranged when a session starts.
  for (const PhotoInfo& record : records) ASSERT_EQ(U8(record.nid), std::to_string(i++));
}

TEST_F(TimelineTest, AGetBgspErrorIsToldAndStopsTheTimeLine) {
  Start();
  auto failed = std::make_unique<BgspReply>();
  failed->errNo = 50001;
  Answer(kResultBgsp, std::move(failed));
  // Listeners get the service's error code with an empty addition, so a view can show the failure.
  // No request stays outstanding.
  EXPECT_EQ(listener.lines, (std::vector<std::string>{"add  n=0 kind=9 code=50001"}));
  EXPECT_EQ(CountOf("AllPhoto.getGlobalList"), 0);
  EXPECT_EQ(controller().OutstandingAllPhotoRequestForTest(), 0u);
}
