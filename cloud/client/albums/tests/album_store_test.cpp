// The album entry, the store with its caches and "cover_cache.cfg", and the model's
// session, lookups and per-album settings.
#include <filesystem>
#include <fstream>

#include "album_test_support.h"
#include "foundation/text_file.h"

using namespace album_test;

namespace {

// Hands over a fresh heap copy each time, because AddPhoto and AddPhotos take ownership through
// unique_ptr.
std::unique_ptr<PhotoInfo> P(const wchar_t* nid) { return std::make_unique<PhotoInfo>(Photo(nid)); }

// Lists the nids in the order the entry holds them, so one comparison checks both which photos are
// there and where they stand.
std::vector<std::string> Order(const PhotoAblumEntry& e) {
  std::vector<std::string> out;
  for (auto& p : e.Photos()) out.push_back(U8(p->nid));
  return out;
}

}  // namespace

TEST(PhotoAblumEntry, PhotosAreIndexedOnceAndBlocksKeepTheirOrder) {
  PhotoAblumEntry e;
  // The second argument is the position to insert at, and -1 appends. The result says whether the
  // photo went in: a nid already held or a null pointer gives false and leaves photo_count alone.
  ASSERT_TRUE(e.AddPhoto(P(L"x"), -1));
  ASSERT_TRUE(e.AddPhoto(P(L"y"), -1));
  EXPECT_FALSE(e.AddPhoto(P(L"x"), 0));  // already indexed: nothing changes
  EXPECT_FALSE(e.AddPhoto(nullptr, -1));
  EXPECT_EQ(e.photo_count, 2);
  std::vector<std::unique_ptr<PhotoInfo>> block;
  // The block repeats y, which the entry already holds. That one is skipped and stays in its old
  // place, while a, b and c go in together at 0 ahead of x and y, so photo_count goes from 2 to 5
  // and `added` reports three.
  for (const wchar_t* n : {L"a", L"y", L"b", L"c"}) block.push_back(P(n));
  std::vector<PhotoInfo*> added;
  EXPECT_TRUE(e.AddPhotos(std::move(block), 0, &added));
  EXPECT_EQ(Order(e), (std::vector<std::string>{"a", "b", "c", "x", "y"}));
  EXPECT_EQ(added.size(), 3u);
  EXPECT_EQ(e.photo_count, 5);
  // An empty block adds nothing and so returns false.
  EXPECT_FALSE(e.AddPhotos({}, -1));
  // Position 1 puts m between a and b, which makes six photos. Removing b brings the count back to
  // 5, and removing a nid that is not held changes nothing.
  e.AddPhoto(P(L"m"), 1);
  EXPECT_EQ(Order(e)[1], "m");
  e.RemovePhoto(L"b");
  e.RemovePhoto(L"nope");
  EXPECT_EQ(Order(e), (std::vector<std::string>{"a", "m", "c", "x", "y"}));
  EXPECT_EQ(e.photo_count, 5);
  EXPECT_FALSE(e.HasPhoto(L"b"));
  // The flag decides whether photo_count is reset too: with false it stays at 5, with true it
  // becomes 0.
  e.ClearPhotos(false);
  EXPECT_EQ(e.photo_count, 5);
  e.ClearPhotos(true);
  EXPECT_EQ(e.photo_count, 0);
}

class AlbumStoreTest : public AlbumSession {};

TEST_F(AlbumStoreTest, InitListsBothKindsOnceAndLoadsTheAllPhotoAlbum) {
  Start();
  EXPECT_EQ(CountOf("Xiangce.getList"), 1);
  EXPECT_EQ(CountOf("Xiangce.getHots"), 1);
  EXPECT_EQ(CountOf("AllPhoto.getBgsp"), 1);  // no cache yet
  // Reading a list is answered from the store and sends no request, so the count below is still
  // the one from the session start. RefreshAblumList does ask again, for both kinds.
  model().GetAblumList(5);
  model().Init();  // a second Init does nothing
  EXPECT_EQ(CountOf("Xiangce.getList"), 1);
  model().RefreshAblumList();
  EXPECT_EQ(CountOf("Xiangce.getList"), 2);
  EXPECT_EQ(CountOf("Xiangce.getHots"), 2);
}

TEST_F(AlbumStoreTest, TypeListsAreDroppedOnlyForTheTypeThatChanged) {
  Start();
  store().AddAblum(Album(L"a1", L"A", 2), false, kPhotoKindAlbum);
  store().AddAblum(Album(L"a2", L"B", 3), false, kPhotoKindAlbum);
  store().AddAblum(Album(L"h1", L"H", 2), false, kPhotoKindHot);
  // The returned pointers refer to lists kept between calls. The test compares `twos` by address
  // later to see that its list was not rebuilt; `threes` must not be used once an album of type 3
  // is added.
  const auto* twos = model().GetAblumList(2);
  const auto* threes = model().GetAblumList(3);
  ASSERT_EQ(threes->size(), 1u);
  // With true the new album goes to the front, so a3 comes before a2 in the list fetched again.
  store().AddAblum(Album(L"a3", L"C", 3), true, kPhotoKindAlbum);
  EXPECT_EQ(model().GetAblumList(2), twos);  // kept
  ASSERT_EQ(model().GetAblumList(3)->size(), 2u);
  EXPECT_EQ(U8(model().GetAblumList(3)->front()->xid), "a3");
  // 5 gives all albums of kPhotoKindAlbum whatever their type (a1, a2, a3) and 7 the one of
  // kPhotoKindHot. 6 and 8 have no list at all, which is null and not an empty list.
  EXPECT_EQ(model().GetAblumList(5)->size(), 3u);
  EXPECT_EQ(model().GetAblumList(7)->size(), 1u);
  EXPECT_EQ(model().GetAblumList(6), nullptr);
  EXPECT_EQ(model().GetAblumList(8), nullptr);
  // An empty xid finds the all-photos entry under either kind, while h1 is found only under the
  // kind it was added with.
  EXPECT_EQ(store().FindPhotoAblum(L"", kPhotoKindHot), &store().AllPhotoEntry());
  EXPECT_EQ(store().FindPhotoAblum(L"", kPhotoKindAlbum), &store().AllPhotoEntry());
  EXPECT_EQ(store().FindPhotoAblum(L"h1", kPhotoKindAlbum), nullptr);
  store().ClearAblums(kPhotoKindAlbum);
  ASSERT_NE(model().GetAblumList(2), nullptr);
  EXPECT_TRUE(model().GetAblumList(2)->empty());
}

TEST_F(AlbumStoreTest, NewAlbumRowsTakeTheFirstFreeNameOfTheirType) {
  Start();
  store().AddAblum(Album(L"a", L"", 2), false, kPhotoKindAlbum);
  store().AddAblum(Album(L"b", L" (2)", 2), false, kPhotoKindAlbum);
  store().AddAblum(Album(L"c", L" (3)", 1), false, kPhotoKindAlbum);  // another type
  // The number is searched per type: " (2)" is taken in type 2, and the " (3)" in type 1 does not
  // count, so " (3)" is free. Type 4 has no albums and gets no number.
  auto row = model().NewAblumItem(2);
  EXPECT_EQ(U8(row->name), " (3)");
  EXPECT_EQ(U8(row->xid), "-1");
  EXPECT_EQ(U8(model().NewAblumItem(4)->name), "");
}

TEST_F(AlbumStoreTest, ViewTypesLiveInTheSettingsAndMultiSelectOnlyInTheSession) {
  Start();
  EXPECT_EQ(model().GetSortType(), 1);
  config->SetUserInt(L"PhotoAblumSortType", 3);
  model().SetEnvironment(env);
  EXPECT_EQ(model().GetSortType(), 3);
  model().SetPhotoViewType(L"x", 1);  // before any read: stored, not cached
  // The 2 is only the default for a missing setting, so getting 1 proves the value was stored.
  EXPECT_EQ(config->GetPhotoViewType(L"x", 2), 1);
  EXPECT_EQ(model().GetPhotoViewType(L"x"), 1);
  model().SetPhotoViewType(L"x", -1);
  EXPECT_EQ(model().GetPhotoViewType(L"x"), 2);
  model().SetMultiSelect(L"x", 1);  // before a read: lost
  // This read is what makes the next SetMultiSelect stick.
  EXPECT_FALSE(model().GetMultiSelect(L"x"));
  model().SetMultiSelect(L"x", 1);
  EXPECT_TRUE(model().GetMultiSelect(L"x"));
  model().Uninit();
  model().Init();
  EXPECT_FALSE(model().GetMultiSelect(L"x"));
}

TEST_F(AlbumStoreTest, CoverCacheKeepsOneSizePerAlbumInItsFileFormat) {
  Start();
  const CString file = store().CoverCacheFile();
  ASSERT_FALSE(file.IsEmpty());
  store().SetAblumCover(L"b", L"/c/b.jpg", L"250_250");
  store().SetAblumCover(L"a", L"/c/a1.jpg", L"128_128");
  store().SetAblumCover(L"a", L"/c/a2.jpg", L"250_250");  // replaces the other size
  std::ifstream in(win::WideToUtf8(file.view()), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The file is read while the session still runs, so SetAblumCover itself has to write it. Lines
  // are sorted by xid: b was set first, yet a comes first.
  EXPECT_EQ(bytes, "\xFF\xFE" + win::WideToUtf16Le(L"a|250_250|/c/a2.jpg\r\nb|250_250|/c/b.jpg\r\n"));

  // One-field lines are skipped, a two-field line is a cover with no path (asked no more).
  WriteUnicodeTextFile(file.GetString(), {L"onlyxid", L"x|250_250", L"y|250_250|/c/y.jpg|extra", L"y|128_128|/c/y2.jpg"});
  model().Uninit();
  model().Init();
  const int coversBefore = CountOf("Xiangce.getCover");
  std::vector<CString> out;
  // The result has one entry per xid asked for, in the same order, with an empty path where none
  // is known yet, even for the empty xid.
  model().GetAblumCovers({L"x", L"y", L"onlyxid", L""}, out, L"250_250");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(U8(out[0]), "");
  EXPECT_EQ(U8(out[1]), "");  // the later line of y replaced the size
  EXPECT_EQ(CountOf("Xiangce.getCover"), coversBefore + 2);  // y and onlyxid; not x, not ""
  CString path;
  // A cached cover is found only under its own size, and asking for y in 250_250 above did not
  // push out the 128_128 one.
  EXPECT_TRUE(store().GetCachedCover(L"y", L"128_128", path));
  EXPECT_EQ(U8(path), "/c/y2.jpg");
}

TEST_F(AlbumStoreTest, ThumbnailsAreAskedOnceUntilAnsweredAndAgainAfterAFailure) {
  Start();
  PhotoAblumEntry* album = store().AddAblum(Album(L"x1", L"A", 2), false, kPhotoKindAlbum);
  album->EnsureLoaded();
  album->AddPhoto(std::make_unique<PhotoInfo>(Photo(L"n1")), -1);
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"n1", L"250_250", 6)), "");
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"n1", L"250_250", 6)), "");  // in flight
  EXPECT_EQ(CountOf("Photo.getThumb"), 1);
  EXPECT_EQ(controller().PendingThumbCountForTest(6), 1u);

  // A failed thumbnail is forgotten: the next look asks again.
  Answer(kResultThumb, ThumbAnswer(Last("Photo.getThumb"), L"n1", L"250_250", 50001, L""));
  // A failure also reaches the listener, with its code, and ends the pending state; otherwise the
  // next look would not ask again.
  EXPECT_EQ(listener.lines.back(), "thumb x1 n1 250_250 kind=6 code=50001");
  EXPECT_EQ(controller().PendingThumbCountForTest(6), 0u);
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"n1", L"250_250", 6)), "");
  EXPECT_EQ(CountOf("Photo.getThumb"), 2);

  Answer(kResultThumb, ThumbAnswer(Last("Photo.getThumb"), L"n1", L"250_250", 0, L"/t/n1.jpg"));
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"n1", L"250_250", 6)), "/t/n1.jpg");
  EXPECT_EQ(CountOf("Photo.getThumb"), 2);

  // A photo the album does not hold is asked for once, into the empty key's path.
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"zz", L"250_250", 6)), "");
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"zz", L"250_250", 6)), "");
  EXPECT_EQ(CountOf("Photo.getThumb"), 3);

  // Forgetting without force keeps a known path but drops a nid whose path is pending,
  // with all its sizes.
  store().SetPhotoThumb(L"n1", L"", L"128_128");
  // n1 now has a path for 250_250 and a pending 128_128. The first call finds a path and leaves
  // everything; the second finds the pending size and drops n1 whole, so 250_250 has to be
  // requested again.
  store().ForgetPendingThumb(L"n1", L"250_250", false);
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"n1", L"250_250", 6)), "/t/n1.jpg");
  store().ForgetPendingThumb(L"n1", L"128_128", false);
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"n1", L"250_250", 6)), "");
  EXPECT_EQ(CountOf("Photo.getThumb"), 4);

  // Cancelling the kind cancels the requests and forgets what they left pending.
  controller().CancelThumbRequests(6);
  EXPECT_EQ(controller().PendingThumbCountForTest(6), 0u);
  // zz was still waiting for its first answer; only because the cancel forgot it does this look
  // send the fifth request.
  EXPECT_EQ(U8(store().GetPhotoThumb(L"x1", L"zz", L"250_250", 6)), "");
  EXPECT_EQ(CountOf("Photo.getThumb"), 5);
}

TEST_F(AlbumStoreTest, OriginalsAreDownloadedOnceKnownAndNotForUnknownPhotos) {
  Start();
  PhotoAblumEntry* album = store().AddAblum(Album(L"x1", L"A", 2), false, kPhotoKindAlbum);
  album->EnsureLoaded();
  album->AddPhoto(std::make_unique<PhotoInfo>(Photo(L"n1")), -1);
  // The first look returns an empty path and starts the download; the path is there once the
  // notice below has been handled.
  EXPECT_EQ(U8(model().GetOriginalPhoto(L"x1", L"n1")), "");
  EXPECT_EQ(manager.DownloadCountForTest(), 1u);
  auto done = std::make_unique<DownloadDoneNotice>();
  done->xid = L"x1";
  done->nid = L"n1";
  done->localPath = L"/files/IMG_n1.JPG";
  Answer(kResultOriginal, std::move(done));
  EXPECT_EQ(listener.lines.back(), "downloaded x1 n1");
  EXPECT_EQ(U8(model().GetOriginalPhoto(L"x1", L"n1")), "/files/IMG_n1.JPG");
  // Unlike a thumbnail, the original of a nid the album does not hold is not requested, so the
  // download count stays at 1.
  EXPECT_EQ(U8(model().GetOriginalPhoto(L"x1", L"unknown")), "");
  EXPECT_EQ(manager.DownloadCountForTest(), 1u);
}
