// Safe-box transfers: requests and cancellations from the client's interface become safe-box
// tasks at the engine's step, each sending the safe key it was queued with, and ended tasks
// leave.
#include "parts/safe_box.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "parts_engine.h"
#include "parts/transfer_parts.h"

namespace skyapi {
namespace {

// Calls the safe-box interface as a client would and checks three outlets: the requests recorded
// by the fake HTTP library, the events kept by RecordingParts, and the log. Adds and cancels are
// only accepted at the call and take effect in SafeBoxStep, so a test must run the step before it
// looks at tasks, requests or events. As requests get no answer, a started download stays in the
// list until a cancel removes it.
struct SafeBoxEvent {
  std::wstring path, nid;
  int finished, type, code;
};

class RecordingParts : public TransferParts {
 public:
  using TransferParts::TransferParts;
  // Keeps the event and does not pass it to the base class, so a test sees the notification itself
  // and nothing that would follow from it.
  void NotifySafeBoxEvent(const std::wstring& serverPath, const std::wstring&, const std::wstring& nid, int finished,
                          int, int type, int code) override {
    events.push_back({serverPath, nid, finished, type, code});
  }
  std::vector<SafeBoxEvent> events;
};

class SafeBox : public testing::PartsEngine<RecordingParts> {
 protected:
  // Looks for the method as a piece of the URL and returns the matches in sending order. The
  // pointers belong to first.tasks and hold only as long as the tasks stay there.
  std::vector<testing::FakeTask*> Sent(const std::string& method) {
    std::vector<testing::FakeTask*> found;
    for (auto& t : first.tasks)
      if (t->url.find("method=" + method) != std::string::npos) found.push_back(t.get());
    return found;
  }
};

// An empty target means refusal. A given folder takes just the last part of the path, yet the
// parts before it are still checked: "/./a.jpg" into "/in" is refused although "a.jpg" alone would
// fit. An empty part, as in "/photos//a.jpg", is refused too.
TEST(SafeBoxDownloadTarget, CacheMirrorsTheTreeAFolderTakesTheNameAndNoPartLeaves) {
  const std::wstring cache = L"/root/.Vexacache/safebox";
  struct Case {
    std::wstring path, folder, target;
  } cases[] = {
      {L"/photos/a.jpg", L"", L"/root/.Vexacache/safebox/photos/a.jpg"},
      {L"\\photos\\a.jpg", L"", L"/root/.Vexacache/safebox/photos/a.jpg"},
      {L"/photos/a.jpg", L"/in", L"/in/a.jpg"},
      {L"/a.jpg", L"/in/", L"/in/a.jpg"},
      {L"/photos/../../../etc/passwd", L"", L""},
      {L"/photos//a.jpg", L"", L""},
      {L"/./a.jpg", L"/in", L""},
      {L"/..", L"/in", L""},
      {L"", L"", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SafeBoxTransfers::DownloadTarget(cache, {L"n", c.path, c.folder, L"", 0}), c.target) << c.path;
}

// The id, the path and an upload's local file are required. The key and a download's folder may be
// null, as the accepted download below shows.
TEST_F(SafeBox, MissingTextsAreRefusedAndAcceptedRequestsWakeTheEngine) {
  ISafeBox& box = parts.SafeBox();
  EXPECT_EQ(box.AddDownload(L"k", nullptr, L"/a", nullptr), 0);
  EXPECT_EQ(box.AddDownload(L"k", L"n1", nullptr, nullptr), 0);
  EXPECT_EQ(box.CancelDownload(nullptr, L"/a", 0), 0);
  EXPECT_EQ(box.CancelDownload(L"n1", nullptr, 0), 0);
  EXPECT_EQ(box.AddUpload(L"k", nullptr, L"/x"), 0);
  EXPECT_EQ(box.AddUpload(L"k", L"/a", nullptr), 0);
  EXPECT_EQ(box.CancelUpload(nullptr), 0);
  EXPECT_EQ(engine.QueueLength(), 0u);
  parts.SafeBoxStep();
  EXPECT_TRUE(first.tasks.empty());

  EXPECT_EQ(box.AddDownload(nullptr, L"n1", L"/a.jpg", nullptr), 1);
  // Accepted although no such upload exists, because the match is made at the step and not at the
  // call.
  EXPECT_EQ(box.CancelUpload(L"/unknown"), 1);
  // Two accepted requests leave one message in the queue: a wake that is already waiting serves
  // both.
  EXPECT_EQ(engine.QueueLength(), 1u);
  parts.SafeBoxStep();
  EXPECT_EQ(parts.SafeBox().DownloadCount(), 1u);
  EXPECT_FALSE(log.Has(L"cancel Up"));  // a cancel of nothing is dropped silently
}

// The step between the two adds lets the first task start under KEY1 before KEY2 arrives, so a key
// shared between tasks would show in the checks below.
TEST_F(SafeBox, EachTaskSendsTheKeyItWasQueuedWith) {
  ISafeBox& box = parts.SafeBox();
  box.AddDownload(L"KEY1", L"n1", L"/photos/a.jpg", nullptr);
  parts.SafeBoxStep();
  box.AddDownload(L"KEY2", L"n2", L"/photos/b.jpg", nullptr);
  parts.SafeBoxStep();
  const auto requests = Sent("SSync.getDownloadInfo");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0]->Header("Cookie").find("safe_key=KEY1"), std::string::npos) << requests[0]->Header("Cookie");
  EXPECT_NE(requests[1]->Header("Cookie").find("safe_key=KEY2"), std::string::npos) << requests[1]->Header("Cookie");
  // The first task still holds its own key after the second request.
  EXPECT_EQ(parts.SafeBox().Downloads()[0]->SafeKey(), L"KEY1");
  EXPECT_EQ(parts.SafeBox().Downloads()[1]->SafeKey(), L"KEY2");
}

TEST_F(SafeBox, DownloadCancelsMatchPathLetterCaseAsideAndTheNidExactly) {
  ISafeBox& box = parts.SafeBox();
  box.AddDownload(L"k", L"nA", L"/docs/a.txt", nullptr);
  // Same path as the first download, so only the nid can tell the two apart; the separate folder
  // keeps their targets distinct.
  box.AddDownload(L"k", L"nB", L"/docs/a.txt", dir.Wide("out").c_str());
  parts.SafeBoxStep();
  ASSERT_EQ(parts.SafeBox().DownloadCount(), 2u);

  box.CancelDownload(L"NA", L"/docs/a.txt", 1);  // nid letter case differs: no match
  box.CancelDownload(L"nA", L"/DOCS/A.TXT", 1);
  parts.SafeBoxStep();
  ASSERT_EQ(parts.SafeBox().DownloadCount(), 1u);
  EXPECT_EQ(parts.SafeBox().Downloads()[0]->GetItem().nid, L"nB");
  // The line carries the path as it was queued, not in the letter case of the cancel. The shorter
  // pattern after it counts cancels of any nid, so 1 there proves that the "NA" cancel matched
  // nothing.
  EXPECT_EQ(log.Count(L"[SAFE_BOX] cancel DOWN del_resume(1) nA : /docs/a.txt"), 1u);
  EXPECT_EQ(log.Count(L"[SAFE_BOX] cancel DOWN"), 1u);
}

// The refusal comes at the step and before any task exists, so nothing is sent and the client
// learns of it through the event alone.
TEST_F(SafeBox, ADownloadThatWouldLeaveItsFolderIsRefusedAndReported) {
  parts.SafeBox().AddDownload(L"k", L"n1", L"/../../etc/x", nullptr);
  parts.SafeBoxStep();
  EXPECT_EQ(parts.SafeBox().DownloadCount(), 0u);
  EXPECT_TRUE(first.tasks.empty());
  ASSERT_EQ(parts.events.size(), 1u);
  EXPECT_EQ(parts.events[0].nid, L"n1");
  EXPECT_EQ(parts.events[0].type, 10);
  EXPECT_EQ(parts.events[0].code, 50000002);
  EXPECT_TRUE(log.Has(L"[SAFE_BOX] refused DOWN n1 : /../../etc/x"));
}

TEST_F(SafeBox, AnUploadOfAMissingFileStopsAndIsReportedOnce) {
  parts.SafeBox().AddUpload(L"k", L"/up/x.txt", dir.Wide("missing.txt").c_str());
  parts.SafeBoxStep();
  EXPECT_EQ(parts.SafeBox().UploadCount(), 0u);
  ASSERT_EQ(parts.events.size(), 1u);
  EXPECT_EQ(parts.events[0].path, L"/up/x.txt");
  EXPECT_EQ(parts.events[0].finished, 0);
  EXPECT_EQ(parts.events[0].type, 10);
  EXPECT_EQ(parts.events[0].code, 50000002);
  // A second step would report the upload again if the ended task were still in the list.
  parts.SafeBoxStep();
  EXPECT_EQ(parts.events.size(), 1u);
  EXPECT_TRUE(parts.OutsideTransfersIdle());
}

// Adds are worked off before cancels within a step. The upload therefore starts and sends its
// first request with its key, and the cancel then finds it, letter case aside. In the other order
// the cancel would match nothing and the upload would stay. A cancel raises no event.
TEST_F(SafeBox, AnUploadAddedAndCancelledBeforeOneStepGoesInThatStep) {
  // The file has to exist, or the upload would stop by itself with an event, as in the test
  // before.
  TempDir::Write(dir.Path("file.txt"), "safe file");
  parts.SafeBox().AddUpload(L"KU", L"/up/file.txt", dir.Wide("file.txt").c_str());
  parts.SafeBox().CancelUpload(L"/UP/File.txt");
  parts.SafeBoxStep();
  EXPECT_EQ(parts.SafeBox().UploadCount(), 0u);
  const auto requests = Sent("SSync.getAddr");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0]->Header("Cookie").find("safe_key=KU"), std::string::npos);
  EXPECT_TRUE(log.Has(L"[SAFE_BOX] cancel Up  : /up/file.txt"));
  EXPECT_TRUE(parts.events.empty());
}

// This works at the call, without a step: the cache folder itself is gone on return, and the
// cleaner has run once.
TEST_F(SafeBox, CleanThumbsEmptiesTheCacheFolderAndTheThumbnails) {
  const std::filesystem::path cache(parts.SafeBoxCacheFolder());
  std::filesystem::create_directories(cache / "photos");
  TempDir::Write((cache / "photos" / "a.jpg").string(), "x");
  int cleaned = 0;
  parts.SetSafeBoxThumbCleaner([&] { ++cleaned; });
  EXPECT_EQ(parts.SafeBox().CleanThumbs(), 1);
  EXPECT_FALSE(std::filesystem::exists(cache));
  EXPECT_EQ(cleaned, 1);
}

}  // namespace
}  // namespace skyapi
