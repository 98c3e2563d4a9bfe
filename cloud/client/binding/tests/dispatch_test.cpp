// Engine events through the worker: listing batches keyed by path, the update pass and its
// flags, deletes, thumbnails in blocks of 20, the sign-in task and award events, and bad
// records.
#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>

#include "binding_support.h"
#include "win/file.h"

namespace desk::testing {
namespace {

// Feeds engine events through a FakeEngine into the bound ZErozeimpl and checks what the recording
// views and the host heard. In the fixture tests a record goes in on the test thread and is mostly
// handled by the binding's worker, so a test waits on recorded state before it asserts. Events
// that must meet in one pass go through DeliverTogether, which delivers them from a progress call
// on the worker while it is still busy. The ObserverRemoval tests have no engine and call the
// binding's notification directly, to check who is called while views leave.
class DispatchTest : public BindingTest {
 protected:
  // Listing allocates its item array and has no destructor, so the receiver must give the array
  // back. Deliver a Listing in full only once, or one array would be freed twice.
  void DeliverListing(uint32_t code, Listing& l) { engine->Deliver(code, sizeof l.record, &l.record); }
  // A second view; it outlives the worker (TearDown stops the binding first).
  ViewRecorder idle;
};

// Entry n lands in block n / 20 at slot n % 20: entry 20 opens the second block, and entry 44 is
// slot 4 of the third.
TEST(ThumbBatches, FortyFiveEntriesBecomeBlocksOfTwentyTwentyAndFive) {
  std::vector<skyapi::ThumbReadyRecord::Entry> entries(45);
  for (size_t i = 0; i < entries.size(); ++i) CopyText(entries[i].localPath, L"/p/" + std::to_wstring(i));
  const auto blocks = CutThumbBatches(entries);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0]->count, 20u);
  EXPECT_EQ(blocks[1]->count, 20u);
  EXPECT_EQ(blocks[2]->count, 5u);
  EXPECT_EQ(std::wstring(blocks[1]->entries[0].localPath), L"/p/20");
  EXPECT_EQ(std::wstring(blocks[2]->entries[4].localPath), L"/p/44");
  // The slot just past the count must read as an empty path, so a partly filled block may not
  // carry leftover bytes.
  EXPECT_EQ(blocks[2]->entries[5].localPath[0], 0);
}

// The delete names A.TXT while the update named a.txt: the batch's key ignores case, so the later
// delete replaces the update, and the view hears the delete's spelling.
TEST_F(DispatchTest, AnUpdateAndADeleteOfOnePathInOneBatchLeaveOnlyTheLater) {
  Listing update(root, {Item(At(L"a.txt")), Item(At(L"b.txt"))});
  Listing remove(root, {Item(At(L"A.TXT"))});
  DeliverTogether([&] {
    DeliverListing(skyapi::CLOUDMSG_VIEW_UPDATE, update);
    DeliverListing(skyapi::CLOUDMSG_VIEW_DELETE, remove);
  });
  // The update and the delete each end a pass of their own, hence two. The vectors are read
  // without the lock below, which relies on the worker having nothing more to report.
  ASSERT_TRUE(WaitEnds(2));
  ASSERT_EQ(view.entries.size(), 1u);
  EXPECT_EQ(view.entries[0].path, At(L"b.txt"));
  ASSERT_EQ(view.removed.size(), 1u);
  EXPECT_EQ(view.removed[0], At(L"A.TXT"));
  // Both engine arrays went back.
  EXPECT_TRUE(engine->WaitFreed(2));
}

// A folder listing is under way from the view's request until its items have been handed
// out; a folder the engine does not know ends at once.
TEST_F(DispatchTest, AFolderListingIsPendingFromItsRequestUntilItsItemsAreOut) {
  EXPECT_FALSE(binding->IsNavigationPending());
  ASSERT_EQ(binding->RefreshView(root, 0), 1);
  EXPECT_TRUE(binding->IsNavigationPending());
  // Taken before the delivery, so that the wait below can only be met by the pass this listing
  // causes.
  const int before = view.UpdateEnds();
  Listing listing(root, {Item(At(L"a.txt"))});
  DeliverListing(skyapi::CLOUDMSG_VIEW_UPDATE, listing);
  ASSERT_TRUE(WaitEnds(before + 1));
  // Read straight after the end notice with no further wait: the pending state has to be cleared
  // before the views hear that the update ended.
  EXPECT_FALSE(binding->IsNavigationPending());
  EXPECT_EQ(binding->RefreshView(At(L"nowhere"), 0), 0);
  EXPECT_FALSE(binding->IsNavigationPending());
}

// A new listing of the view drops the listings and re-listings still queued, not the
// engine's other news: a status and the idle notice that came just before it still reach
// the views and the host (the sign-in waits for that idle when the disk root is empty), and
// so does a stored picture, which the engine reports only once (a group's logo waits for it).
TEST_F(DispatchTest, ANewListingDropsTheQueuedListingsButNotTheEnginesStatusIdleOrPictures) {
  // Reads progressCodes without locking. Wait already holds the recorder's lock when it calls
  // this, and locking again would hang.
  auto statuses = [](ViewRecorder& v) {
    return std::count(v.progressCodes.begin(), v.progressCodes.end(), uint32_t{skyapi::CLOUDMSG_STATUS});
  };
  // The sign-in's own status reaches the views after its ready notice.
  ASSERT_TRUE(view.Wait([&](ViewRecorder& v) { return statuses(v) == 1; }));
  // Without the wait above, the sign-in's own status could arrive after this count and pass for
  // the one delivered below.
  const auto statusesBefore = statuses(view);
  const size_t listingsBefore = engine->Count("ViewDirectory");
  Listing stale(root, {Item(At(L"stale.txt"))});
  auto picture = std::make_unique<skyapi::ThumbReadyRecord>();
  std::memset(picture.get(), 0, sizeof *picture);
  picture->count = 1;
  CopyText(picture->entries[0].localPath, At(L"logo.jpg"));
  CopyText(picture->entries[0].thumbPath, At(L"thumbs/logo.jpg"));
  // RefreshView comes last and still inside the worker's own call, so everything delivered before
  // it is queued and unhandled when the new request sorts the queue.
  DeliverTogether([&] {
    DeliverListing(skyapi::CLOUDMSG_VIEW_UPDATE, stale);
    engine->Deliver(skyapi::CLOUDMSG_THUMB_READY, sizeof *picture, picture.get());
    engine->Deliver(skyapi::CLOUDMSG_FLUSH_VIEW, 0, nullptr);
    const SyncStatusRecord done = Status(5);
    engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, done.bytes);
    engine->Deliver(skyapi::CLOUDMSG_IDLE, 0, nullptr);
    binding->RefreshView(root, 0);
  });
  EXPECT_TRUE(host.WaitFor([&] { return host.syncStates >= 1; })) << "the idle notice was dropped";
  EXPECT_TRUE(view.Wait([&](ViewRecorder& v) { return statuses(v) > statusesBefore; })) << "the status was dropped";
  EXPECT_TRUE(engine->WaitFreed(1)) << "the stale listing gave its array back";
  // The queued CLOUDMSG_FLUSH_VIEW would have asked for a listing too; exactly one more request
  // shows that it was dropped.
  EXPECT_EQ(engine->Count("ViewDirectory"), listingsBefore + 1) << "only the new listing was asked for";
  for (const auto& e : view.entries) EXPECT_NE(e.path, At(L"stale.txt"));
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return !v.thumbs.empty(); })) << "the stored picture was dropped";
  EXPECT_EQ(view.thumbs, std::vector<std::wstring>{At(L"logo.jpg")});
}

TEST_F(DispatchTest, TheUpdatePassMarksLocalAndPendingItemsAndLeavesOutOthersViews) {
  // Registered as "New/" but listed as "new": the match has to ignore both case and the trailing
  // slash.
  binding->AddPendingPath(At(L"New/"));
  Listing update(root, {Item(At(L"synced.txt")), Item(At(L"up.txt"), skyapi::kItemUploading),
                        Item(At(L"new"), skyapi::kItemNotDown, true), Item(At(L"sub/deep.txt")),
                        Item(At(L"ignored.tmp"), skyapi::kItemIgnore)},
                 9);
  DeliverListing(skyapi::CLOUDMSG_VIEW_UPDATE, update);
  ASSERT_TRUE(WaitEnds(1));
  std::map<std::wstring, uint32_t> flags;
  for (const auto& e : view.entries) flags[e.path] = e.flags;
  // Of the five items two are left out: the ignored one and the one inside sub.
  EXPECT_EQ(flags.size(), 3u);
  // The synced item has bits 1, 2 and 4, and the uploading one lacks 4. The pending folder gets
  // 0x10 on top of 7, although its state is kItemNotDown.
  EXPECT_EQ(flags[At(L"synced.txt")], 7u);
  EXPECT_EQ(flags[At(L"up.txt")], 3u);
  EXPECT_EQ(flags[At(L"new")], 7u | 0x10u);
  EXPECT_EQ(flags.count(At(L"sub/deep.txt")), 0u);  // two levels below the view
  EXPECT_EQ(view.events.front().substr(0, 5), "ready");
  // The begin notice carries the record's own numbers, before items are left out: 5 items listed,
  // and the total of 9 given to the Listing, although only 3 entries follow.
  EXPECT_NE(std::find(view.events.begin(), view.events.end(),
                      "begin 5 " + win::WideToUtf8(root) + " 9"),
            view.events.end());
}

TEST_F(DispatchTest, AListingOfAFolderNoLongerShownIsLoggedAndReachesNoView) {
  Listing other(At(L"elsewhere"), {Item(At(L"elsewhere/x.txt"))});
  DeliverListing(skyapi::CLOUDMSG_VIEW_UPDATE, other);
  ASSERT_TRUE(host.WaitFor([&] {
    // Walks the log by hand because WaitFor holds the host's lock here; Logged would lock the same
    // non-recursive mutex again.
    for (const std::wstring& l : host.log)
      if (l.find(L"ZErozeimpl::CatelogCacheMsg() " + root + L" != " + At(L"elsewhere")) != std::wstring::npos)
        return true;
    return false;
  }));
  EXPECT_TRUE(engine->WaitFreed(1));
  EXPECT_EQ(view.Count("entry"), 0u);
}

TEST_F(DispatchTest, AnIdleViewHearsRemovalsButNoEntries) {
  // Set before the view is added, as the worker reads this plain field without a lock.
  idle.idle = 1;
  binding->AddObserver(&idle);
  Listing update(root, {Item(At(L"a.txt"))});
  Listing remove(root, {Item(At(L"gone.txt"))});
  DeliverTogether([&] {
    DeliverListing(skyapi::CLOUDMSG_VIEW_UPDATE, update);
    DeliverListing(skyapi::CLOUDMSG_VIEW_DELETE, remove);
  });
  ASSERT_TRUE(WaitEnds(2));
  EXPECT_EQ(idle.Count("entry"), 0u);
  EXPECT_EQ(idle.Count("removed"), 1u);
  EXPECT_EQ(binding->RemoveObserver(&idle), 1);
  EXPECT_EQ(binding->RemoveObserver(&idle), 0);
}

// A view leaving while a notification on another thread is inside its call: the removal
// returns only after that call has ended (the view may be freed right after), and messages
// the call sends to the leaving thread meanwhile are taken, not waited on for ever.
TEST(ObserverRemoval, WaitsForACallOnAnotherThreadAndTakesWhatItSends) {
  ZErozeimpl binding(nullptr);
  // Both events are manual-reset and stay set, so a thread that starts waiting after the signal
  // still gets through.
  HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr), aboutToRemove = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> removerWindow{nullptr};
  std::atomic<bool> removeReturned{false}, callEnded{false};
  // -1 means the message has not been seen, 1 that it was taken while RemoveObserver was still
  // running, 0 that it came only after the return.
  std::atomic<int> sentSeenWhileRemoving{-1};
  struct Blocking : ViewRecorder {
    std::function<void()> call;
    int OnEngineReady() override { return call(), 1; }
  } view;
  // SendMessageW to another thread's window blocks until that thread takes the message. The
  // remover is inside RemoveObserver by then, so a removal that merely waited would leave both
  // threads stuck. callEnded is set only after the message was answered.
  view.call = [&] {
    SetEvent(entered);
    WaitForSingleObject(aboutToRemove, INFINITE);
    SendMessageW(removerWindow.load(), WM_APP + 7, 0, 0);
    callEnded = true;
  };
  binding.AddObserver(&view);

  // A window procedure must be a plain function pointer, so the lambda below cannot capture; these
  // statics lead it to the test's locals.
  static std::atomic<bool>* s_returned;
  static std::atomic<int>* s_seen;
  s_returned = &removeReturned;
  s_seen = &sentSeenWhileRemoving;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_APP + 7) return s_seen->store(s_returned->load() ? 0 : 1), 1;
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = L"desk_observer_removal_window";
  RegisterClassW(&wc);
  // The notifier may start only once the window exists, because the view's call sends to it. The
  // window is made on the remover thread since sent messages are handled by the thread that
  // created their window.
  std::promise<void> made;
  std::thread remover([&] {
    removerWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    made.set_value();
    WaitForSingleObject(entered, INFINITE);  // the notification is inside the view's call
    SetEvent(aboutToRemove);
    const int answer = binding.RemoveObserver(&view);
    removeReturned = true;
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(callEnded.load()) << "the removal returned while the view was still being called";
    MSG msg;  // without the wait the call's message arrives only now
    while (sentSeenWhileRemoving.load() < 0 && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    DestroyWindow(removerWindow.load());
  });
  made.get_future().wait();
  std::thread notifier([&] { binding.OnEngineReady(); });
  notifier.join();
  remover.join();
  EXPECT_EQ(sentSeenWhileRemoving.load(), 1) << "the call's message was taken only after the removal returned";
  CloseHandle(aboutToRemove);
  CloseHandle(entered);
}

// A view removed by another view's call in the same pass is not called after it left; one
// leaving from its own call is not waited for.
TEST(ObserverRemoval, AViewRemovedDuringAPassIsNotCalledLaterInIt) {
  ZErozeimpl binding(nullptr);
  struct Calling : ViewRecorder {
    std::function<void()> call;
    int OnEngineReady() override {
      ViewRecorder::OnEngineReady();
      if (call) call();
      return 1;
    }
  } first, second, self;
  // Only the first pass removes the second view; a repeat in the next pass would find it gone and
  // fail the expected answer of 1.
  int firstCalls = 0;
  first.call = [&] {
    if (firstCalls++ == 0) EXPECT_EQ(binding.RemoveObserver(&second), 1);
  };
  // Waiting here for the running call to end would never finish, as that call is the one asking.
  self.call = [&] { EXPECT_EQ(binding.RemoveObserver(&self), 1); };
  // The order matters: first has to be called before second, so that second is still ahead in the
  // pass when it is removed.
  binding.AddObserver(&first);
  binding.AddObserver(&second);
  binding.AddObserver(&self);
  binding.OnEngineReady();
  EXPECT_EQ(first.ready, 1);
  EXPECT_EQ(second.ready, 0);
  EXPECT_EQ(self.ready, 1);
  binding.OnEngineReady();
  EXPECT_EQ(first.ready, 2);
  EXPECT_EQ(self.ready, 1);
}

TEST_F(DispatchTest, ADeleteOfAFileChangedLocallySinceTheListingKeepsItsRow) {
  const std::wstring changed = At(L"changed.txt"), same = At(L"same.txt");
  WriteFile(changed, "new");
  WriteFile(same, "old");
  WIN32_FILE_ATTRIBUTE_DATA facts{};
  ASSERT_TRUE(GetFileAttributesExW(same.c_str(), GetFileExInfoStandard, &facts));
  FileItemRecord a = Item(changed), b = Item(same);
  a.modified = 1;  // the file on disk is newer
  // The file time comes in two 32-bit halves; a high half of 1 and a low half of 2 make
  // 4294967298. An exact match with the disk marks the file as unchanged, so its row may go.
  b.modified = (static_cast<uint64_t>(facts.ftLastWriteTime.dwHighDateTime) << 32) | facts.ftLastWriteTime.dwLowDateTime;
  Listing remove(root, {a, b, Item(At(L"never-there.txt"))});
  DeliverListing(skyapi::CLOUDMSG_VIEW_DELETE, remove);
  ASSERT_TRUE(WaitEnds(1));
  // The removals come in path order, not in the order delivered: never-there.txt was last in the
  // record but is reported before same.txt.
  EXPECT_EQ(view.removed, (std::vector<std::wstring>{At(L"never-there.txt"), same}));
}

TEST_F(DispatchTest, AKeptRowsRefreshRemovesTheRowsTheNewListingLacks) {
  // Pruning compares the names the view answers with the new listing: stays.txt is in both,
  // went.txt only here, so only went.txt is removed.
  view.rows = {At(L"stays.txt"), At(L"went.txt")};
  binding->ViewPath(0);  // keeps the rows: the next pass prunes
  EXPECT_EQ(engine->Last("ViewDirectory")->n, -1);
  Listing update(root, {Item(At(L"stays.txt"))});
  DeliverListing(skyapi::CLOUDMSG_VIEW_UPDATE, update);
  ASSERT_TRUE(WaitEnds(1));
  EXPECT_EQ(view.removed, std::vector<std::wstring>{At(L"went.txt")});
  binding->ViewPath(1);
  EXPECT_EQ(engine->Last("ViewDirectory")->n, 1000);
  // Checked without a wait, so the reset must reach the view before ViewPath returns. The count of
  // one also shows that ViewPath(0) sent none.
  EXPECT_EQ(view.resets, 1);
}

TEST_F(DispatchTest, FortyFiveThumbnailsReachTheViewsInOrder) {
  binding->SetThumbSize(L"128_128");
  auto first = std::make_unique<skyapi::ThumbReadyRecord>();
  auto second = std::make_unique<skyapi::ThumbReadyRecord>();
  auto stale = std::make_unique<skyapi::ThumbReadyRecord>();
  std::memset(first.get(), 0, sizeof *first);
  std::memset(second.get(), 0, sizeof *second);
  std::memset(stale.get(), 0, sizeof *stale);
  first->count = 20;
  second->count = 20;
  stale->count = 1;
  CopyText(second->sizeText, L"128_128");
  CopyText(stale->sizeText, L"256_256");  // made for another size: dropped
  CopyText(stale->entries[0].localPath, L"stale");
  for (int i = 0; i < 20; ++i) {
    CopyText(first->entries[i].localPath, At(L"p" + std::to_wstring(i)));
    CopyText(second->entries[i].localPath, At(L"p" + std::to_wstring(20 + i)));
  }
  auto third = std::make_unique<skyapi::ThumbReadyRecord>();
  std::memset(third.get(), 0, sizeof *third);
  third->count = 5;
  for (int i = 0; i < 5; ++i) CopyText(third->entries[i].localPath, At(L"p" + std::to_wstring(40 + i)));
  // The record of the wrong size sits between two good ones, so dropping it must not disturb the
  // order of the rest.
  DeliverTogether([&] {
    for (auto* r : {first.get(), stale.get(), second.get(), third.get()})
      engine->Deliver(skyapi::CLOUDMSG_THUMB_READY, sizeof *r, r);
  });
  // Waits for at least 45 and then asserts exactly 45, so a stale picture that slipped in among
  // them would show.
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.thumbs.size() >= 45; }));
  ASSERT_EQ(view.thumbs.size(), 45u);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(view.thumbs[i], At(L"p" + std::to_wstring(i)));
}

TEST_F(DispatchTest, SignInTaskAndAwardEventsStoreTheLotteryAndReachEveryView) {
  skyapi::UserTaskRecord task;
  task.PutU32(4, 1);
  engine->Deliver(skyapi::CLOUDMSG_USER_TASK, skyapi::UserTaskRecord::kSize, task.bytes);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.lotteryState == 1; }));
  EXPECT_EQ(engine->userInts[L"LastLottery"], 0);

  struct Case {
    uint64_t award;
    int stored;
  };
  // The award is stored in units of 1 << 20, rounded up: 1 gives 1, 5767168 (five and a half
  // units) gives 6, and 0 stays 0.
  for (const Case c : {Case{1, 1}, Case{0, 0}, Case{(uint64_t(5) << 20) + (uint64_t(1) << 19), 6}}) {
    skyapi::SignResultRecord sign;
    sign.PutU64(4, c.award);
    // Put back to a value no case reports, or the wait below would be met at once by the previous
    // case's 0.
    view.lotteryState = -2;
    engine->Deliver(skyapi::CLOUDMSG_SIGN_RESULT, skyapi::SignResultRecord::kSize, sign.bytes);
    // The stored values and the award are read next without another wait, so both have to be in
    // place before this notice goes out.
    ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.lotteryState == 0; }));
    EXPECT_EQ(engine->userInts[L"LastLottery"], c.stored) << c.award;
    EXPECT_EQ(view.awardLow, static_cast<uint32_t>(c.award));
    EXPECT_FALSE(engine->userStrings[L"LastLotteryTime"].empty());
  }
  skyapi::SignResultRecord failed;
  // A nonzero code in the first field marks a failure, which the views hear as an award with all
  // bits set in both halves.
  failed.PutU32(0, 20);
  engine->Deliver(skyapi::CLOUDMSG_SIGN_RESULT, skyapi::SignResultRecord::kSize, failed.bytes);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.awardLow == 0xFFFFFFFFu && v.awardHigh == 0xFFFFFFFFu; }));
  engine->Deliver(skyapi::CLOUDMSG_USER_TASK, 0, nullptr);
  ASSERT_TRUE(view.Wait([](ViewRecorder& v) { return v.lotteryState == -1; }));
}

TEST_F(DispatchTest, IdleAndDiskCheckReachTheirConsumers) {
  struct Sink : IDiskCheckSink {
    std::atomic<int> told{0};
    void OnDiskCheck() override { ++told; }
  } sink;
  binding->SetDiskCheckSink(&sink);
  skyapi::FastUploadStatsRecord check;
  check.PutU32(0, 42);
  engine->Deliver(skyapi::CLOUDMSG_FAST_UPLOAD_STATS, skyapi::FastUploadStatsRecord::kSize, check.bytes);
  EXPECT_EQ(sink.told.load(), 1);  // at once, on the engine's thread
  skyapi::FastUploadStatsRecord copy;
  binding->GetDiskCheckRecord(copy);
  EXPECT_EQ(copy.U32(0), 42u);
  // The sink is a local of this test while the binding lives until the fixture ends, so it must be
  // unhooked before it goes out of scope.
  binding->SetDiskCheckSink(nullptr);
  engine->Deliver(skyapi::CLOUDMSG_IDLE, 0, nullptr);
  ASSERT_TRUE(host.WaitFor([&] { return host.syncStates == 1; }));
}

TEST_F(DispatchTest, BadRecordsAreDroppedWithoutTouchingTheirData) {
  // Cut short, entries promised without an array, thumbnails beyond the block.
  Listing good(root, {Item(At(L"ok.txt"))});
  skyapi::ViewItemRecord noArray{};
  std::memset(&noArray, 0, sizeof noArray);
  CopyText(noArray.viewPath, root);
  noArray.count = 3;
  auto many = std::make_unique<skyapi::ThumbReadyRecord>();
  std::memset(many.get(), 0, sizeof *many);
  many->count = 25;
  // An unterminated folder text.
  skyapi::ViewItemRecord unterminated{};
  std::fill(std::begin(unterminated.viewPath), std::end(unterminated.viewPath), L'x');
  DeliverTogether([&] {
    // The same record follows in full at the end. The short one must be dropped without freeing
    // its array, or the good one would arrive with a dead pointer.
    engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, 16, &good.record);
    engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof noArray, &noArray);
    engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, 0, nullptr);
    engine->Deliver(skyapi::CLOUDMSG_THUMB_READY, sizeof *many, many.get());
    engine->Deliver(skyapi::CLOUDMSG_VIEW_DELETE, sizeof unterminated, &unterminated);
    // Sent last, so that its single entry shows the worker got past the bad records before it.
    engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof good.record, &good.record);
  });
  ASSERT_TRUE(WaitEnds(1));
  EXPECT_EQ(view.entries.size(), 1u);
  EXPECT_TRUE(host.Logged(L"listing record of 16 bytes dropped"));
  EXPECT_TRUE(host.Logged(L"thumbnail record with 25 entries dropped"));
  // Nothing is asserted for these: events without data, and the cut-short one after them, only
  // have to be survived, up to the stop in TearDown.
  for (uint32_t code : {202u, 403u, 2000u, 5001u, 5002u, 5003u, 703u, 5005u, 4001u}) engine->Deliver(code, 0, nullptr);
  engine->Deliver(skyapi::CLOUDMSG_VIEW_DONE, 8, &good.record);
}

TEST_F(DispatchTest, EventsWithoutAMainWindowAreDroppedAndTheirArraysGivenBack) {
  binding->SetMainWindow(nullptr);
  Listing update(root, {Item(At(L"a.txt"))});
  DeliverListing(skyapi::CLOUDMSG_VIEW_UPDATE, update);
  // Checked without a wait: with no main window the array goes back before Deliver returns, not
  // later on the worker.
  EXPECT_EQ(engine->freedCount.load(), 1u);
  const SyncStatusRecord s = Status(2);
  engine->Deliver(skyapi::CLOUDMSG_STATUS, SyncStatusRecord::kSize, s.bytes);
  // The status was dropped too, so the sign-in made in SetUp still stands.
  EXPECT_TRUE(binding->IsSignedIn());
}

}  // namespace
}  // namespace desk::testing
