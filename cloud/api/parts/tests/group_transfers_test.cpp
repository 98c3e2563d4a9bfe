// Shared-group transfers: requests and cancellations from the client's interface become
// group tasks at the engine's step, and ended tasks leave.
#include "parts/group_transfers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "parts_engine.h"
#include "parts/transfer_parts.h"
#include "win/time.h"

namespace skyapi {
namespace {

// What one notification leaves behind for the tests; the group server argument and the two unnamed
// numbers of the call are dropped.
struct GroupEvent {
  std::wstring path, context;
  int finished, type, code;
};

// Stands in for the client's end of the reporting: notifications are stored in order of arrival,
// so a test can check their number as well as their content.
class RecordingParts : public TransferParts {
 public:
  using TransferParts::TransferParts;
  void NotifyGroupEvent(const std::wstring& serverPath, const std::wstring&, const std::wstring& context, int finished,
                        int, int type, int code) override {
    events.push_back({serverPath, context, finished, type, code});
  }
  std::vector<GroupEvent> events;
};

class Groups : public testing::PartsEngine<RecordingParts> {
 protected:
  // Counts by substring of the request URL, so a method name that merely begins with the given
  // text would be counted too.
  size_t Sent(const std::string& method) {
    size_t n = 0;
    for (auto& t : first.tasks) n += t->url.find("method=" + method) != std::string::npos;
    return n;
  }
};

// Without a local folder the whole remote path is kept below groups/context; with one, only the
// last name is appended, so /a/b.txt into /home/x/ gives /home/x/b.txt. An empty result means
// refusal, and the context is checked as strictly as the path.
TEST(GroupDownloadTarget, CacheOrFolderAndNoPartThatLeavesThem) {
  const std::wstring groups = L"/root/.Vexacache/groups";
  struct Case {
    std::wstring remote, local, context, target;
  } cases[] = {
      {L"/a/b.txt", L"", L"g1", L"/root/.Vexacache/groups/g1/a/b.txt"},
      {L"\\a\\b.txt", L"", L"g1", L"/root/.Vexacache/groups/g1/a/b.txt"},
      {L"/a/b.txt", L"/home/x/", L"g1", L"/home/x/b.txt"},
      {L"/name", L"/home/x", L"g1", L"/home/x/name"},
      {L"/a/../../b.txt", L"", L"g1", L""},
      {L"/a//b.txt", L"", L"g1", L""},
      {L"/a/./b.txt", L"", L"g1", L""},
      {L"/..", L"/home/x", L"g1", L""},
      {L"/", L"/home/x", L"g1", L""},
      {L"", L"", L"g1", L""},
      {L"/a.txt", L"", L"..", L""},
      {L"/a.txt", L"", L"", L""},
      {L"/a.txt", L"", L"g/../..", L""},
  };
  for (const Case& c : cases) {
    GroupQueueItem item{c.remote, c.local, c.context, L"", 0};
    EXPECT_EQ(GroupTransfers::DownloadTarget(groups, item), c.target) << c.remote << L" " << c.context;
  }
}

TEST_F(Groups, RequestsWakeTheEngineOnceAndBecomeGroupTasks) {
  IGroupManagerNew& groups = parts.Groups();
  groups.QueueDownload(L"/docs/a.txt", L"g1", L"grp.host", nullptr);
  groups.QueueDownload(L"/docs/b.txt", L"g1", L"grp.host", dir.Wide("out").c_str());
  EXPECT_EQ(engine.QueueLength(), 1u);  // two wakes, one queue entry
  // Queued requests become tasks only here, which is why the counts are read after the step.
  parts.GroupTransferStep();
  EXPECT_EQ(parts.Groups().DownloadCount(), 2u);
  EXPECT_EQ(Sent("GroupSync.getDownloadInfo"), 2u);
  // The group's own server.
  EXPECT_EQ(first.tasks.back()->url.rfind("http://grp.host/", 0), 0u) << first.tasks.back()->url;
  EXPECT_TRUE(log.Has(L"Req Info gid g1, /docs/b.txt"));
  EXPECT_FALSE(parts.OutsideTransfersIdle());

  // Path letter case does not matter; the context's does. The second cancel finds nothing.
  groups.CancelDownload(L"/DOCS/A.TXT", L"G1", 1);
  // Of the three cancels this one alone matches: G1 differs in case from the context, and by the
  // third the task is already taken.
  groups.CancelDownload(L"/DOCS/A.TXT", L"g1", 1);
  groups.CancelDownload(L"/docs/a.txt", L"g1", 0);
  parts.GroupTransferStep();
  EXPECT_EQ(parts.Groups().DownloadCount(), 1u);
  // The path is logged as it was queued, not as the cancel spelled it.
  EXPECT_EQ(log.Count(L"[GROUP] cancel DOWN del_resume(1) g1 : /docs/a.txt"), 1u);
  // The shorter text matches a cancel with either del_resume value, so a count of one shows that
  // the other two did nothing.
  EXPECT_EQ(log.Count(L"[GROUP] cancel DOWN"), 1u);
}

TEST_F(Groups, AnUploadOfAMissingFileFailsAndIsReportedOnce) {
  parts.Groups().QueueUpload(L"/up/x.txt", L"g2", L"grp.host", dir.Wide("missing.txt").c_str());
  parts.GroupTransferStep();
  EXPECT_EQ(parts.Groups().UploadCount(), 0u);
  ASSERT_EQ(parts.events.size(), 1u);
  EXPECT_EQ(parts.events[0].path, L"/up/x.txt");
  EXPECT_EQ(parts.events[0].context, L"g2");
  EXPECT_EQ(parts.events[0].type, 10);
  EXPECT_EQ(parts.events[0].code, 50000002);
  // A further step must find no trace of the failed upload, or the client would hear of it twice.
  parts.GroupTransferStep();
  EXPECT_EQ(parts.events.size(), 1u);
  EXPECT_TRUE(parts.OutsideTransfersIdle());
}

TEST_F(Groups, AnUploadIsCancelledByPathAndContext) {
  // The file has to exist, otherwise the upload would fail within the step and leave nothing to
  // cancel.
  TempDir::Write(dir.Path("file.txt"), "group file");
  parts.Groups().QueueUpload(L"/up/file.txt", L"g3", L"grp.host", dir.Wide("file.txt").c_str());
  parts.GroupTransferStep();
  ASSERT_EQ(parts.Groups().UploadCount(), 1u);
  EXPECT_EQ(Sent("GroupSync.getAddr"), 1u);
  parts.Groups().CancelUpload(L"/UP/FILE.txt", L"g3");
  parts.GroupTransferStep();
  EXPECT_EQ(parts.Groups().UploadCount(), 0u);
  EXPECT_TRUE(log.Has(L"[GROUP] cancel Up g3 : /up/file.txt"));
  // Unlike a failure, a cancel asked for by the client sends no notification.
  EXPECT_TRUE(parts.events.empty());
}

// The first request climbs out through its remote path, the second through its context; both are
// stopped before any request is sent, yet each is still reported as finished.
TEST_F(Groups, ADownloadThatWouldLeaveItsFolderIsRefused) {
  parts.Groups().QueueDownload(L"/../../etc/x", L"g1", L"grp.host", nullptr);
  parts.Groups().QueueDownload(L"/a.txt", L"..", L"grp.host", nullptr);
  parts.GroupTransferStep();
  EXPECT_EQ(parts.Groups().DownloadCount(), 0u);
  EXPECT_EQ(first.tasks.size(), 0u);
  // Must stop the test on a mismatch, since the next line indexes the list.
  ASSERT_EQ(parts.events.size(), 2u);
  EXPECT_EQ(parts.events[0].finished, 1);
  EXPECT_EQ(log.Count(L"[GROUP] refused DOWN"), 2u);
}

}  // namespace
}  // namespace skyapi
