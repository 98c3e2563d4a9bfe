// The uploads under way in memory: what is not used for a day goes, what is used stays, and a
// service that takes uploads for days holds about one day's worth of them.
#include "upload_sessions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cloudservice {
namespace {

using Clock = UploadSessions::Clock;
using std::chrono::hours;
using std::chrono::seconds;

class UploadSessionsTest : public ::testing::Test {
 protected:
  Clock::time_point now_{hours(1000)};
  UploadSessions sessions{[this] { return now_; }};

  void Advance(Clock::duration by) { now_ += by; }
  void Upload(const std::string& name, bool placed) {
    UploadTicket ticket;
    ticket.tk = "tk-" + name;
    ticket.account = 1;
    ticket.fhash = "hash-" + name;
    sessions.PutTicket(ticket);
    ASSERT_TRUE(sessions.PutTransfer("tid-" + name, 1, ticket.tk, "key", {BlockRef{1, "b-" + name, 10, 0}}));
    sessions.KeepContent(ticket.fhash, 10, {BlockRef{1, "b-" + name, 10, 0}});
    if (placed) sessions.ContentStored(ticket.fhash);
  }
  bool HasTicket(const std::string& name) { return sessions.Ticket(1, "tk-" + name).has_value(); }
  bool HasTransfer(const std::string& name) {
    std::string tk;
    std::vector<BlockRef> blocks;
    return sessions.Transfer("tid-" + name, 1, &tk, &blocks, nullptr);
  }
  bool HasBlock(const std::string& name) {
    std::string key;
    BlockRef block;
    return sessions.TransferBlock("tid-" + name, 1, 1, &key, &block);
  }
  bool HasContent(const std::string& name) { return sessions.Content("hash-" + name, 10, nullptr); }
};

const seconds kIdle(UploadSessions::kIdleSeconds);

// A ticket whose upload goes on (its blocks, its commit) keeps working long past the age since
// it was given; one left alone for the age is gone, with its transfer, as after a restart.
TEST_F(UploadSessionsTest, ATicketInUseStaysAndAnIdleOneGoesWithItsTransfers) {
  Upload("busy", false);
  Upload("idle", false);
  for (int i = 0; i < 3; ++i) {
    Advance(kIdle - seconds(1));
    EXPECT_TRUE(HasBlock("busy")) << "round " << i;  // a block's upload keeps its ticket too
  }
  EXPECT_TRUE(HasTicket("busy"));
  EXPECT_TRUE(HasTransfer("busy"));
  EXPECT_FALSE(HasTicket("idle"));
  EXPECT_FALSE(HasTransfer("idle"));
  EXPECT_FALSE(HasBlock("idle"));
  EXPECT_FALSE(sessions.SetTicketEtk("tk-idle", "etk"));

  Advance(kIdle);
  EXPECT_FALSE(HasTicket("busy"));
  EXPECT_FALSE(HasTransfer("busy"));

  // Given again under the same token, a ticket that went is a new one.
  Upload("idle", false);
  EXPECT_TRUE(HasTicket("idle"));
  EXPECT_TRUE(HasTransfer("idle"));
}

// Committed content waits for its placement while it is asked for; placed, it stays a minute
// for the reads that began before; unplaced and unasked for a day, it goes.
TEST_F(UploadSessionsTest, ContentPlacedOrLeftIdleIsNoLongerHeld) {
  Upload("placed", true);
  Upload("asked", false);
  Upload("left", false);
  Advance(seconds(UploadSessions::kPlacedKeepSeconds - 1));
  EXPECT_TRUE(HasContent("placed"));
  Advance(seconds(1));
  EXPECT_FALSE(HasContent("placed"));

  Advance(kIdle - seconds(UploadSessions::kPlacedKeepSeconds + 1));
  EXPECT_TRUE(HasContent("asked"));
  Advance(seconds(1));
  EXPECT_TRUE(HasContent("asked"));
  EXPECT_FALSE(HasContent("left"));
}

// Uploads that never come back, some placed and some not, for ten days: the sweep as new ones
// come keeps what is held to about the last day's, without a lookup of the old ones.
TEST_F(UploadSessionsTest, TheSweepKeepsWhatIsHeldBoundedOverManyUploads) {
  constexpr int kPerHour = 200, kHours = 240;
  for (int hour = 0; hour < kHours; ++hour) {
    for (int i = 0; i < kPerHour; ++i) Upload(std::to_string(hour) + "-" + std::to_string(i), i % 2 == 0);
    Advance(hours(1));
  }
  const UploadSessions::Counts held = sessions.Held();
  const size_t lastDay = (kIdle / hours(1)) * kPerHour;
  EXPECT_LE(held.tickets, lastDay);
  EXPECT_LE(held.transfers, lastDay);
  // The placed ones go a minute after their placement: only the last batch's are left.
  EXPECT_LE(held.contents, lastDay / 2 + kPerHour / 2);
  EXPECT_GE(held.tickets, lastDay - kPerHour) << "the last day's uploads are all there";
  EXPECT_TRUE(HasTicket(std::to_string(kHours - 23) + "-0"));
  EXPECT_FALSE(HasTicket(std::to_string(kHours - 24) + "-0"));
}

}  // namespace
}  // namespace cloudservice
