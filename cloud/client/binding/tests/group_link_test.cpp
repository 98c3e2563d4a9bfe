// The group manager on the binding's group link: its transfers reach the engine's group
// queue, the engine's 4001 records come back to it on the engine's thread, and sign-out
// resets it.
#include <cstring>
#include <fstream>
#include <set>

#include "binding_support.h"
#include "groups/group_manager.h"
#include "request/byte_record.h"

namespace desk::testing {
namespace {

// The engine's group queue, as far as the link calls it.
struct GroupQueue : skyapi::IGroupManagerNew {
  struct Call {
    std::string op;
    std::wstring remote, context, address, local;
    uint32_t flags = 0;
  };
  std::mutex lock;
  std::vector<Call> calls;
  int32_t QueueDownload(const wchar_t* r, const wchar_t* c, const wchar_t* a, const wchar_t* l) override {
    return Add({"down", r, c, a, l, 0});
  }
  int32_t CancelDownload(const wchar_t* r, const wchar_t* c, uint32_t f) override {
    return Add({"cancel down", r, c, L"", L"", f});
  }
  int32_t QueueUpload(const wchar_t* r, const wchar_t* c, const wchar_t* a, const wchar_t* l) override {
    return Add({"up", r, c, a, l, 0});
  }
  int32_t CancelUpload(const wchar_t* r, const wchar_t* c) override { return Add({"cancel up", r, c, L"", L"", 0}); }
  int32_t Add(Call call) {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(std::move(call));
    return 1;
  }
};

std::vector<unsigned char> GroupRecord(const std::wstring& path, const std::wstring& gid, uint32_t percent,
                                       uint32_t done, uint32_t category = 0, uint32_t code = 0) {
  std::vector<unsigned char> r(2960);
  cloudreq::PutUtf16Field(r.data(), 1280, path);
  cloudreq::PutUtf16Field(r.data() + 2560, 64, gid);
  cloudreq::PutU32LE(r.data() + 2688, percent);
  cloudreq::PutU32LE(r.data() + 2692, done);
  cloudreq::PutU32LE(r.data() + 2696, category);
  cloudreq::PutU32LE(r.data() + 2700, code);
  return r;
}

TEST(GroupTransferRecord, ReadsItsFieldsAndRefusesRecordsThatCannotBeTrusted) {
  skydesk::GroupTransferEvent e;
  const auto full = GroupRecord(L"\\a\\b.jpg", L"g1", 40, 1, 21, 3001);
  ASSERT_TRUE(ReadGroupTransferRecord(full.data(), 2960, e));
  EXPECT_EQ(e.remotePath, L"\\a\\b.jpg");
  EXPECT_EQ(e.gid, L"g1");
  EXPECT_EQ(e.percent, 40);
  EXPECT_EQ(e.done, 1);
  EXPECT_EQ(e.errorCategory, 21);
  EXPECT_EQ(e.errorCode, 3001);
  // Figures past their range stay in it: a percent above 100, a code that would turn negative.
  const auto wild = GroupRecord(L"/x", L"g1", 5000, 7, 0xFFFFFFFFu, 0x80000000u);
  ASSERT_TRUE(ReadGroupTransferRecord(wild.data(), 2960, e));
  EXPECT_EQ(e.percent, 100);
  EXPECT_EQ(e.done, 1);
  EXPECT_GT(e.errorCategory, 0);
  EXPECT_GT(e.errorCode, 0);
  // Cut short, missing, or naming no file: refused.
  EXPECT_FALSE(ReadGroupTransferRecord(full.data(), 2959, e));
  EXPECT_FALSE(ReadGroupTransferRecord(nullptr, 2960, e));
  EXPECT_FALSE(ReadGroupTransferRecord(GroupRecord(L"", L"g1", 1, 0).data(), 2960, e));
  // A path that fills its field without a terminator is read to the field's end.
  const auto long_ = GroupRecord(std::wstring(1300, L'p'), L"g1", 1, 0);
  ASSERT_TRUE(ReadGroupTransferRecord(long_.data(), 2960, e));
  EXPECT_LE(e.remotePath.size(), 1280u);
}

class GroupLinkTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    engine->group = &queue;
    manager.SetDefaultGroupHost(L"grp.test");
    manager.SetOwner(owner.hwnd, &binding->GroupEngine());
    // An empty listing of the root gives the group its cache (uploads need one).
    manager.UpdateFolderCache({L"g1", L"/", 0, 0}, {});
  }
  void TearDown() override {
    manager.ClearOwner();
    BindingTest::TearDown();
  }
  void Deliver(const std::vector<unsigned char>& record) {
    engine->Deliver(skyapi::CLOUDMSG_GROUP_EVENT, static_cast<uint32_t>(record.size()), record.data());
  }
  std::wstring LocalFile(const std::string& name, const std::string& content) {
    const std::wstring path = temp.Path(name);
    std::ofstream(win::WideToUtf8(path), std::ios::binary) << content;
    return path;
  }
  // The transfer updates posted to the owner, taken; other messages are kept in `others`.
  std::vector<std::unique_ptr<skydesk::GroupTransferItem>> Updates() {
    std::vector<std::unique_ptr<skydesk::GroupTransferItem>> out;
    for (const MSG& m : owner.Take()) {
      if (m.message == skydesk::WM_GROUP_TRANSFER_UPDATE)
        out.push_back(skydesk::TakeGroupResult<skydesk::GroupTransferItem>(m.lParam));
      else
        others.push_back(m);
    }
    return out;
  }

  // The engine's notice of a picture stored for a local path.
  void DeliverStored(const std::wstring& localPath) {
    auto stored = std::make_unique<skyapi::ThumbReadyRecord>();
    std::memset(stored.get(), 0, sizeof *stored);
    stored->count = 1;
    CopyText(stored->entries[0].localPath, localPath);
    engine->Deliver(skyapi::CLOUDMSG_THUMB_READY, sizeof *stored, stored.get());
  }

  GroupQueue queue;
  MessageWindow owner;
  skydesk::CCloudCmdGroup manager;
  std::vector<MSG> others;
};

TEST_F(GroupLinkTest, UploadsReachTheGroupQueueAndTheirEventsComeBackToTheManager) {
  EXPECT_EQ(binding->GroupEngine().AttachedCount(), 1u);
  const std::wstring file = LocalFile("a.txt", "hello");
  ASSERT_EQ(manager.UploadToGroup(L"g1", {file}, L"/docs", nullptr), 1);
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    ASSERT_EQ(queue.calls.size(), 1u);
    EXPECT_EQ(queue.calls[0].op, "up");
    EXPECT_EQ(queue.calls[0].remote, L"/docs/a.txt");
    EXPECT_EQ(queue.calls[0].context, L"g1");
    EXPECT_EQ(queue.calls[0].address, L"grp.test");
    EXPECT_EQ(queue.calls[0].local, file);
  }

  // Half way, then the end: both reach the manager, which reports the item and the batch.
  Deliver(GroupRecord(L"/docs/a.txt", L"g1", 50, 0));
  Deliver(GroupRecord(L"/docs/a.txt", L"g1", 100, 1));
  auto updates = Updates();
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.back()->file.path, L"/docs/a.txt");
  EXPECT_EQ(updates.back()->done, 1);
  EXPECT_EQ(updates.back()->percent, 100);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0].message, static_cast<UINT>(skydesk::WM_GROUP_BATCH_DONE));
  EXPECT_EQ(others[0].wParam, 1u);  // one done
  EXPECT_EQ(others[0].lParam, 0);   // none failed
  uint64_t total = 0, done = 0;
  EXPECT_EQ(manager.GetTransferProgress(&total, &done), 100);
  EXPECT_EQ(total, 5u);

  // A record cut short, or one that names no file, is dropped with a log line.
  const auto cut = GroupRecord(L"/docs/a.txt", L"g1", 100, 1);
  engine->Deliver(skyapi::CLOUDMSG_GROUP_EVENT, 100, cut.data());
  Deliver(GroupRecord(L"", L"g1", 100, 1));
  EXPECT_TRUE(Updates().empty());
  EXPECT_TRUE(host.Logged(L"group transfer record of 100 bytes dropped"));
  EXPECT_TRUE(host.Logged(L"group transfer record of 2960 bytes dropped"));
}

TEST_F(GroupLinkTest, AFailureKeepsItsCodeAndCancelReachesTheQueueForTheRunningItems) {
  const std::wstring a = LocalFile("a.bin", std::string(100, 'a')), b = LocalFile("b.bin", std::string(300, 'b'));
  ASSERT_EQ(manager.UploadToGroup(L"g1", {a, b}, L"/", nullptr), 1);
  Deliver(GroupRecord(L"/a.bin", L"g1", 0, 1, 10, 50000002));
  auto updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->errorCategory, 10);
  EXPECT_EQ(updates[0]->errorCode, 50000002);
  int code = 0, percent = 0;
  EXPECT_EQ(manager.GetTransferState(L"g1", L"/a.bin", &code, &percent), 1);
  EXPECT_EQ(code, 50000002);
  uint64_t total = 0;
  manager.GetTransferProgress(&total, nullptr);
  EXPECT_EQ(total, 300u);  // the failed item's bytes left the total

  ASSERT_EQ(manager.CancelTransfers(L"g1", 0), 1);
  std::lock_guard<std::mutex> hold(queue.lock);
  ASSERT_EQ(queue.calls.size(), 3u);  // two uploads, one cancel: the failed item had ended
  EXPECT_EQ(queue.calls[2].op, "cancel up");
  EXPECT_EQ(queue.calls[2].remote, L"/b.bin");
}

TEST_F(GroupLinkTest, SignOutResetsTheManagerAndADetachedManagerHearsNothing) {
  std::vector<skydesk::CloudFileInfo> listing;
  ASSERT_EQ(manager.GetCachedFolderListing({L"g1", L"/", 0, 0}, listing, false), 1);
  ASSERT_EQ(binding->ClearUserData(), 1);
  EXPECT_EQ(manager.GetCachedFolderListing({L"g1", L"/", 0, 0}, listing, false), 0);

  manager.ClearOwner();
  EXPECT_EQ(binding->GroupEngine().AttachedCount(), 0u);
  manager.SetOwner(owner.hwnd, nullptr);  // the owner stays; only the link is gone
  Deliver(GroupRecord(L"/x.bin", L"g1", 100, 1));
  EXPECT_TRUE(Updates().empty());
}

TEST_F(GroupLinkTest, PictureRequestsBecomeTheEnginesThumbnailRecords) {
  skydesk::GroupThumbItem item;
  item.size = 42;
  item.target = temp.Path("Cache/bob/.Vexacache/logos/g1.jpg");
  item.source = L"http://grp.test/logo/g1.jpg";
  binding->GroupEngine().SetThumbSize(L"256_256");
  binding->GroupEngine().AddThumbItems({item, item});
  EXPECT_EQ(engine->Last("ThumbSetSize")->a, L"256_256");
  ASSERT_TRUE(engine->Last("RequestThumb"));
  EXPECT_EQ(engine->Last("RequestThumb")->n, 2);
  // The mirror root and folder questions are the binding's own answers.
  EXPECT_EQ(binding->GroupEngine().GetDiskRoot(), binding->GetDiskRoot());
  engine->Know(root + L"/docs", skyapi::kItemSynced, true);
  engine->Know(root + L"/a.txt");
  EXPECT_EQ(binding->GroupEngine().GetFolderFlag(root + L"/docs"), 1);
  EXPECT_EQ(binding->GroupEngine().GetFolderFlag(root + L"/a.txt"), 0);
  EXPECT_EQ(binding->GroupEngine().GetFolderFlag(root + L"/unknown"), -1);
}

// The engine fetches only what its latest picture request names: the groups' and the safe
// box's requests each name the other's pictures still awaited (of the same size), until the
// engine reports them stored or the user signs out.
TEST_F(GroupLinkTest, PictureRequestsOfTheGroupsAndTheSafeBoxKeepEachOthersAwaitedPictures) {
  ViewRecorder after;  // hears a stored picture after the link's relay
  binding->AddObserver(&after);
  auto item = [](const std::wstring& target) {
    skydesk::GroupThumbItem it;
    it.target = target;
    it.source = L"http://grp.test/p/" + target;
    it.logo = true;
    return it;
  };
  auto asked = [&] {
    std::set<std::wstring> paths;
    const std::wstring text = engine->Last("RequestThumb")->a;
    for (size_t at = 0, end; (end = text.find(L'\n', at)) != std::wstring::npos; at = end + 1)
      paths.insert(text.substr(at, end - at));
    return paths;
  };
  using Paths = std::set<std::wstring>;
  GroupEngineLink& link = binding->GroupEngine();
  binding->SetThumbSize(L"256_256");
  link.AddThumbItems({item(L"/logos/g1.jpg"), item(L"/logos/g2.jpg")});
  link.AddThumbItems(PictureRequester::kSafeBox, {item(L"/box/a.jpg")});
  EXPECT_EQ(asked(), (Paths{L"/box/a.jpg", L"/logos/g1.jpg", L"/logos/g2.jpg"}));
  // A requester's new request replaces its own earlier one, not the other's.
  link.AddThumbItems({item(L"/logos/g3.jpg")});
  EXPECT_EQ(asked(), (Paths{L"/logos/g3.jpg", L"/box/a.jpg"}));
  link.RequestPictures(PictureRequester::kGroupGuide, {});
  EXPECT_EQ(link.AwaitedPictureCount(), 2u);

  // Stored pictures are no longer awaited.
  DeliverStored(L"/box/a.jpg");
  ASSERT_TRUE(after.Wait([](ViewRecorder& v) { return !v.thumbs.empty(); }));
  EXPECT_EQ(link.AwaitedPictureCount(), 1u);
  link.AddThumbItems({item(L"/logos/g4.jpg")});
  EXPECT_EQ(asked(), (Paths{L"/logos/g4.jpg"}));

  // Another size: the engine fetches one at a time, so the awaited logos wait until the
  // pictures of the other size are in, and are then asked for at their own size.
  binding->SetThumbSize(L"128_128");
  link.AddThumbItems(PictureRequester::kSafeBox, {item(L"/box/b.jpg"), item(L"/box/b2.jpg")});
  EXPECT_EQ(asked(), (Paths{L"/box/b.jpg", L"/box/b2.jpg"}));
  const size_t requests = engine->Count("RequestThumb");
  DeliverStored(L"/box/b.jpg");
  ASSERT_TRUE(after.Wait([](ViewRecorder& v) { return v.thumbs.size() == 2; }));
  EXPECT_EQ(engine->Count("RequestThumb"), requests);  // b2 of this size still awaited
  EXPECT_EQ(binding->GetThumbSize(), L"128_128");
  DeliverStored(L"/box/b2.jpg");
  ASSERT_TRUE(after.Wait([](ViewRecorder& v) { return v.thumbs.size() == 3; }));
  EXPECT_EQ(binding->GetThumbSize(), L"256_256");
  EXPECT_EQ(engine->Last("ThumbSetSize")->a, L"256_256");
  EXPECT_EQ(asked(), (Paths{L"/logos/g4.jpg"}));
  // A picture stored at one size leaves the same path awaited at another.
  binding->SetThumbSize(L"128_128");
  link.AddThumbItems({item(L"/logos/g4.jpg")});
  EXPECT_EQ(link.AwaitedPictureCount(), 2u);
  // A view that set its own size meanwhile keeps it: nothing is switched behind its back.
  binding->SetThumbSize(L"58_58");
  DeliverStored(L"/logos/g4.jpg");  // of the engine's size 58: not one the link awaits
  ASSERT_TRUE(after.Wait([](ViewRecorder& v) { return v.thumbs.size() == 4; }));
  EXPECT_EQ(binding->GetThumbSize(), L"58_58");
  EXPECT_EQ(link.AwaitedPictureCount(), 2u);
  binding->SetThumbSize(L"256_256");
  link.AddThumbItems(PictureRequester::kSafeBox, {item(L"/box/c.jpg")});
  EXPECT_EQ(asked(), (Paths{L"/box/c.jpg", L"/logos/g4.jpg"}));

  // Signed out: nothing is awaited any more.
  ASSERT_EQ(binding->ClearUserData(), 1);
  EXPECT_EQ(link.AwaitedPictureCount(), 0u);
  link.AddThumbItems({item(L"/logos/g5.jpg")});
  EXPECT_EQ(asked(), (Paths{L"/logos/g5.jpg"}));
  binding->RemoveObserver(&after);
}

// With no manager attached the link still hears stored pictures while some are awaited.
TEST_F(GroupLinkTest, TheSafeBoxsAwaitedPicturesLeaveWhenStoredWithoutAManager) {
  manager.ClearOwner();
  skydesk::GroupThumbItem it;
  it.target = L"/box/a.jpg";
  it.source = L"http://s.test/a";
  it.size = 3;
  binding->SetThumbSize(L"128_128");
  binding->GroupEngine().AddThumbItems(PictureRequester::kSafeBox, {it});
  EXPECT_EQ(binding->GroupEngine().AwaitedPictureCount(), 1u);
  ViewRecorder after;
  binding->AddObserver(&after);
  DeliverStored(L"/box/a.jpg");
  ASSERT_TRUE(after.Wait([](ViewRecorder& v) { return !v.thumbs.empty(); }));
  EXPECT_EQ(binding->GroupEngine().AwaitedPictureCount(), 0u);
  binding->RemoveObserver(&after);
}

}  // namespace
}  // namespace desk::testing
