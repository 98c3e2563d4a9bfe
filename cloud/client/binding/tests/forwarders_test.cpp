// Sharing, groups and the safe box, the play address and the duplicate search: requests to
// the engine and their answers to the sinks and windows that registered for them.
#include "foundation/posted_records.h"
#include "binding_support.h"
#include "front/duplicate_search.h"
#include "request/byte_record.h"
#include "skyapi/group_manager.h"
#include "skyapi/safe_box.h"

namespace desk::testing {
namespace {

// Drives the binding with a fake engine: a test makes a request, hands the engine's numbered
// answer in through engine->Deliver, then reads what reached a sink, the host or a window's
// message queue. Sinks and windows must be registered before the delivery they are to hear.
// Windows get a number in wParam, which PostedRecords turns into an owned record, so each number
// is taken once. Arrays lent by the engine have to go back to it, and the tests count the free
// calls to prove that.
class ForwardersTest : public BindingTest {};

// Takes the interface as its base because the two sinks share these three callbacks but are
// unrelated types. Each entry keeps the callback's name and number, so one vector comparison
// checks routing, order and the passed value together.
template <class Sink>
struct ShareRecorder : Sink {
  std::vector<std::string> got;
  void OnShareCreated(const void*, uint32_t n) override { got.push_back("created " + std::to_string(n)); }
  void OnShareCancelled(const void*, uint32_t n) override { got.push_back("cancelled " + std::to_string(n)); }
  void OnSharePasswordSet(const void*, uint32_t n) override { got.push_back("password " + std::to_string(n)); }
};
struct ShareSink : ShareRecorder<IShareResultSink> {
  void OnLinkSent(const void*, uint32_t n) override { got.push_back("sent " + std::to_string(n)); }
};
struct ListSink : ShareRecorder<IShareListSink> {
  void OnShareList(const void*, uint32_t n) override { got.push_back("list " + std::to_string(n)); }
};

TEST_F(ForwardersTest, ShareAnswersReachTheirSinks) {
  // An empty list is refused with -1 before the engine is called, hence the count of 0 on the next
  // line.
  EXPECT_EQ(binding->CreateShare({}), -1);
  EXPECT_EQ(engine->Count("CreateShare"), 0u);
  EXPECT_EQ(binding->CreateShare({At(L"a"), At(L"b")}), 1);
  EXPECT_EQ(engine->Last("CreateShare")->n, 2);
  EXPECT_EQ(binding->SendShareLink(L"u", L"n", {}), -1);
  ShareSink result;
  ListSink list;
  binding->SetShareSink(&result);
  binding->SetShareListSink(&list);
  // Each buffer has exactly the length announced in its delivery. The sinks echo that length, so
  // "created 4940" shows which answer arrived.
  std::vector<unsigned char> created(4940), cancelled(1688), password(2712), sent(1296);
  engine->Deliver(703, 4940, created.data());
  engine->Deliver(704, 1688, cancelled.data());
  engine->Deliver(705, 2712, password.data());
  engine->Deliver(706, 1296, sent.data());
  // For 5005 the number is a count of elements, not bytes: 2 entries of 3216 bytes give "list 2".
  // The test does not release the array itself; the binding has to give it back through
  // FreeBuffer2.
  void* array = std::calloc(2, 3216);
  engine->Deliver(5005, 2, array);
  EXPECT_EQ(result.got, (std::vector<std::string>{"created 4940", "cancelled 1688", "password 2712", "sent 1296"}));
  // Answers 703 to 705 go to both sinks, 706 only to the share sink and 5005 only to the list
  // sink.
  EXPECT_EQ(list.got, (std::vector<std::string>{"created 4940", "cancelled 1688", "password 2712", "list 2"}));
  EXPECT_EQ(engine->Count("FreeBuffer2"), 1u);  // the list goes back to the engine
  // Both sinks are locals, so they are unregistered before they go out of scope. The repeated 703
  // must then leave the size at 4.
  binding->SetShareSink(nullptr);
  binding->SetShareListSink(nullptr);
  engine->Deliver(703, 4940, created.data());
  EXPECT_EQ(result.got.size(), 4u);
}

TEST_F(ForwardersTest, ShareMarksGoToTheEnginesStatusCacheOnceBound) {
  ZErozeimpl unbound(&host);
  EXPECT_EQ(unbound.SetShareMark(At(L"a.txt"), 1), 0);
  EXPECT_EQ(engine->Count("GetCacheItem"), 0u);
  EXPECT_EQ(binding->SetShareMark(At(L"a.txt"), 1), 1);
  ASSERT_TRUE(engine->Last("GetCacheItem").has_value());
  EXPECT_EQ(engine->Last("GetCacheItem")->a, At(L"a.txt"));
  EXPECT_EQ(engine->Last("GetCacheItem")->n, 1);
  // A mark of 0 is forwarded like any other value, not taken as "nothing to do".
  EXPECT_EQ(binding->SetShareMark(At(L"docs"), 0), 1);
  EXPECT_EQ(engine->Last("GetCacheItem")->a, At(L"docs"));
  EXPECT_EQ(engine->Last("GetCacheItem")->n, 0);
}

TEST_F(ForwardersTest, GroupAndSafeBoxInterfacesAreAskedAgainUntilTheEngineGivesOne) {
  // No interface is set on the engine yet, so both calls answer 0. Each still counts as one
  // question to the engine, and the failed answer must not be remembered.
  EXPECT_EQ(binding->GroupAddDownload(L"/r", L"c", L"g", L"/l"), 0);
  EXPECT_EQ(binding->SafeBoxCleanThumbs(), 0);
  struct Group : skyapi::IGroupManagerNew {
    int downloads = 0;
    // Returning a running count makes the results 1 and 2 below prove that both calls reached this
    // one object and that its return value is passed through.
    int32_t QueueDownload(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override { return ++downloads; }
    int32_t CancelDownload(const wchar_t*, const wchar_t*, uint32_t) override { return 1; }
    int32_t QueueUpload(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override { return 1; }
    int32_t CancelUpload(const wchar_t*, const wchar_t*) override { return 1; }
  } group;
  struct Box : skyapi::ISafeBox {
    int32_t AddDownload(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override { return 1; }
    int32_t CancelDownload(const wchar_t*, const wchar_t*, uint32_t) override { return 1; }
    int32_t AddUpload(const wchar_t*, const wchar_t*, const wchar_t*) override { return 1; }
    int32_t CancelUpload(const wchar_t*) override { return 1; }
    int32_t CleanThumbs() override { return 3; }
  } box;
  engine->group = &group;
  engine->safeBox = &box;
  EXPECT_EQ(binding->GroupAddDownload(L"/r", L"c", L"g", L"/l"), 1);
  EXPECT_EQ(binding->GroupAddDownload(L"/r", L"c", L"g", L"/l"), 2);
  EXPECT_EQ(binding->SafeBoxCleanThumbs(), 3);
  EXPECT_EQ(engine->Count("GetGroupManager"), 2u);  // a null answer, then one kept
  EXPECT_EQ(engine->Count("GetSafeBox"), 2u);
  // Transfer records reach the managers on the engine's thread.
  std::vector<unsigned char> record(2960);
  engine->Deliver(4001, 2960, record.data());
  engine->Deliver(4501, 2960, record.data());
  EXPECT_EQ(host.groupRecords, std::vector<uint32_t>{2960});
  EXPECT_EQ(host.safeBoxRecords, std::vector<uint32_t>{2960});
}

// Builds a record with text fields sized in 16-bit units: 408 + 4096 * 2 = 8600 is where the
// address starts, and 8600 + 2048 * 2 = 12696 is where the name starts. Bytes not written stay
// zero.
std::vector<unsigned char> PlayRecord(uint32_t result, uint32_t value, const std::wstring& path,
                                      const std::wstring& address, const std::wstring& name) {
  std::vector<unsigned char> r(17816);
  cloudreq::PutU32LE(r.data(), result);
  cloudreq::PutU32LE(r.data() + 4, value);
  cloudreq::PutUtf16Field(r.data() + 408, 4096, path);
  cloudreq::PutUtf16Field(r.data() + 8600, 2048, address);
  cloudreq::PutUtf16Field(r.data() + 12696, 2048, name);
  return r;
}

TEST_F(ForwardersTest, APlayAddressGoesToTheMainWindowOrAFailureAsANotice) {
  host.player = true;
  // The path field carries a suffix after '|'; the window is expected to get only "/v/clip.mp4".
  auto ok = PlayRecord(0, 0, L"/v/clip.mp4|ctx", L"http://play/1", L"clip");
  engine->Deliver(5001, static_cast<uint32_t>(ok.size()), ok.data());
  // A nonzero result turns the record into a notice: 21 travels in wParam and 3109 in lParam, with
  // no record to take.
  auto failed = PlayRecord(21, 3109, L"/v/clip.mp4|ctx", L"", L"");
  engine->Deliver(5001, static_cast<uint32_t>(failed.size()), failed.data());
  engine->Deliver(5001, 100, ok.data());  // cut short: logged, nothing posted
  const std::vector<MSG> posted = main.Take();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].message, static_cast<UINT>(WM_PLAY_URL_READY));
  std::unique_ptr<VideoPlayRecord> play = PostedRecords<VideoPlayRecord>::Take(posted[0].wParam);
  ASSERT_NE(play, nullptr) << "the posted number names the record";
  EXPECT_EQ(play->path, L"/v/clip.mp4");
  EXPECT_EQ(play->address, L"http://play/1");
  EXPECT_EQ(play->name, L"clip");
  EXPECT_EQ(posted[1].message, static_cast<UINT>(WM_ENGINE_NOTICE));
  EXPECT_EQ(posted[1].wParam, 21u);
  EXPECT_EQ(posted[1].lParam, 3109);
  EXPECT_TRUE(host.Logged(L"play address record of 100 bytes dropped"));
  // Without the player nothing is posted for an address.
  host.player = false;
  // The same valid record as before, so only the player flag differs. The earlier Take emptied the
  // queue, and anything found now would come from this delivery.
  engine->Deliver(5001, static_cast<uint32_t>(ok.size()), ok.data());
  EXPECT_TRUE(main.Take().empty());
}

// The record is static and wiped on each call, so a returned pointer holds its contents only until
// the next call. The block is a fresh request to the engine each time, and whoever receives the
// result must give it back.
skyapi::DuplicateResultRecord* DuplicateResult(FakeEngine& engine, const std::wstring& status) {
  static skyapi::DuplicateResultRecord record;
  std::memset(&record, 0, sizeof record);
  uint32_t count = 0;
  record.block = engine.GetPathInfoList(L"/d", 1, &count);
  record.count = count;
  record.duplicates = count;
  CopyText(record.error, status);
  return &record;
}

TEST_F(ForwardersTest, ADuplicateSearchPostsItsResultsAndALimitNoticeCarriesNoArray) {
  // These two entries below /d are what the path listing returns, hence the count of 2 checked in
  // every result.
  engine->Know(L"/d/a");
  engine->Know(L"/d/b");
  MessageWindow dupWindow;
  EXPECT_EQ(binding->FindDuplicateFiles(L"/", dupWindow.hwnd), 1);
  skyapi::DuplicateProgressRecord progress{};
  progress.percent = 40;
  CopyText(progress.text, L"/d/a");
  engine->Deliver(5003, sizeof progress, &progress);
  // An empty status gives the plain result 1795. "limit" gives two messages, the notice 1797 and
  // then the result 1795; "memory" gives 1798 and "error" 1796. With 1800 for the progress first,
  // that makes six.
  for (const wchar_t* status : {L"", L"limit", L"memory", L"error"}) {
    auto* r = DuplicateResult(*engine, status);
    engine->Deliver(5002, sizeof *r, r);
  }
  std::vector<UINT> messages;
  int arrays = 0;
  for (const MSG& m : dupWindow.Take()) {
    messages.push_back(m.message);
    if (m.message == WM_DUP_PROGRESS) {
      const std::unique_ptr<DuplicateProgressCopy> p = PostedRecords<DuplicateProgressCopy>::Take(m.wParam);
      ASSERT_NE(p, nullptr) << "the progress is handed out by number";
      EXPECT_EQ(p->percent, 40u);
      EXPECT_EQ(p->path, L"/d/a");
    } else if (m.message == WM_DUP_RESULT || m.message == WM_DUP_LIMIT) {
      const std::unique_ptr<DuplicateResultCopy> r = PostedRecords<DuplicateResultCopy>::Take(m.wParam);
      ASSERT_NE(r, nullptr) << "the result is handed out by number";
      EXPECT_EQ(r->count, 2u);
      // The limit notice has a count but a null block, since the result after it owns the array.
      // Freeing from both would release it twice.
      if (r->block) {
        ++arrays;
        binding->FreePathInfoList(r->block);
      }
    } else {
      EXPECT_EQ(m.wParam, 0u);
    }
  }
  EXPECT_EQ(messages, (std::vector<UINT>{1800, 1795, 1797, 1795, 1798, 1796}));
  EXPECT_EQ(arrays, 2);  // one per result, never twice
  // After the window is gone: the result's array goes back, progress is dropped.
  DestroyWindow(dupWindow.hwnd);
  // Arrays were already freed in the loop above, so only the difference from this baseline tells
  // whether the undeliverable result was returned.
  const size_t freedBefore = engine->Count("FreePathInfoList");
  auto* r = DuplicateResult(*engine, L"");
  engine->Deliver(5002, sizeof *r, r);
  engine->Deliver(5003, sizeof progress, &progress);
  EXPECT_EQ(engine->Count("FreePathInfoList"), freedBefore + 1);
  binding->StopFindDuplicate();
  EXPECT_EQ(engine->Count("StopFindDuplicate"), 1u);
}

}  // namespace
}  // namespace desk::testing
