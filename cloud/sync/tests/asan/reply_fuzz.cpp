// The reply parser under AddressSanitizer: malformed, truncated, empty, huge and deeply
// nested replies give 60000 or 60001 and never read out of bounds. The mutation loop is
// bounded by count, and seeded, so a failure reruns the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "sync/request/reply_records.h"

using namespace skysync;

namespace {

// Well-formed replies of different shapes, from a configuration with padded, mixed-case addresses
// to a bare error. The edits start from these, so a mutated body often stays close enough to valid
// XML to get past the first checks.
const char* const kSeeds[] = {
    "<?xml version=\"1.0\"?><response errno=\"0\" ver=\"7\" cip=\"1.2.3.4\" test_addr=\"/t\"><cfg limit=\"5\"/>"
    "<api http=\"HTTP://Api.X \" addr_1=\"a,b,c\" addr_2=\"d,e\" backup=\"z\"/><q http=\"q.x\"/></response>",
    "<response errno=\"0\" btotal=\"2\" fsize=\"9\"><block_info bidx=\"0\" bsize=\"4\" boffset=\"0\" bhash=\"h\"/>"
    "<block_info bidx=\"1\" bsize=\"5\" boffset=\"4\" bhash=\"i\"/></response>",
    "<response errno=\"0\" server_time=\"100\"><devices devtype=\"pc\" devid=\"1\" devname=\"n\" time=\"5\"/></response>",
    "<response errno=\"0\" ver=\"3\" gsp=\"g\"><node_list nid=\"n1\" pid=\"p\" name=\"/a/b/\" type=\"1\"/></response>",
    "<response errno=\"31001\" errmsg=\"bad\"/>",
    "<response errno=\"0\" ver=\"4\" position=\"9\"><dir_info fname=\"/a/\" nid=\"1\" pid=\"0\"/>"
    "<file_info fname=\"/a/f\" nid=\"2\" pid=\"1\" fsize=\"3\" fhash=\"h\"/></response>",
    "<response errno=\"0\" tk=\"t\" http=\"up.x\" addr_2=\"u,n,p\" backup=\"b1,b2\" reward_size=\"5\"/>",
};
// Drawn independently of the seed, so a body is also parsed under a command it was not written
// for, such as a device list read as an upload request.
const int32_t kCommands[] = {kCmdGetConfig, kCmdMetaInfo, kCmdDevices, kCmdGlobalNodes, kCmdUploadRequest,
                             kCmdDownloadInfo, kCmdUploadAddr, kCmdGetDirList, kCmdLogin, kCmdHashList,
                             kCmdAllNodes, kCmdClientTask};

// Holds what must be true of any outcome, since the right answer for a random body is unknown: a
// protocol error carries one of two codes, and a failure carries no half-filled record.
void ExpectSane(const ReplyOutcome& out) {
  if (out.type == kErrServerProtocol) {
    EXPECT_TRUE(out.code == kReplyUnusable || out.code == kReplyCorrupt);
  }
  if (out.type != kErrOk) {
    EXPECT_EQ(out.record, nullptr);
  }
}

TEST(ReplyFuzz, MutatedRepliesNeverCrash) {
  std::mt19937 random(20261217);
  // SYNC_FUZZ_ROUNDS raises the count for a long run by hand.
  const char* rounds = std::getenv("SYNC_FUZZ_ROUNDS");
  const long total = rounds ? std::atol(rounds) : 40000;
  // Shared by all rounds, so anything a mutated reply leaves in it is still there for the next
  // one.
  cloudreq::AddressRegistry registry;
  for (long round = 0; round < total; ++round) {
    std::string body = kSeeds[random() % std::size(kSeeds)];
    const int edits = 1 + static_cast<int>(random() % 6);
    // A cut at offset 0 can empty the body, and the modulo below would then divide by zero. The
    // empty body is still parsed.
    for (int e = 0; e < edits && !body.empty(); ++e) {
      const size_t at = random() % body.size();
      switch (random() % 4) {
        case 0: body[at] = static_cast<char>(random() % 256); break;
        // The count may run past the end; erase and substr clamp it.
        case 1: body.erase(at, 1 + random() % 8); break;
        case 2: body.resize(at); break;  // truncated
        default: body.insert(at, body.substr(random() % body.size(), random() % 16)); break;
      }
    }
    ReplyInput in;
    in.command = kCommands[random() % std::size(kCommands)];
    in.currentUserId = L"u1";
    in.registry = &registry;
    // The length is passed because an edit can put a NUL byte inside the body.
    ExpectSane(ParseReply(in, body.data(), body.size()));
    PollInput poll;
    poll.httpStatus = 200;
    int32_t serverTime = 0;
    ParseVersionReply(poll, body.data(), body.size(), serverTime);
  }
}

TEST(ReplyFuzz, HugeAndDeeplyNestedReplies) {
  ReplyInput in;
  in.command = kCmdGlobalNodes;
  std::string deep = "<response errno=\"0\">";
  // Six megabytes of elements that are never closed; a parser recursing once per level would
  // exhaust its stack.
  for (int i = 0; i < 2000000; ++i) deep += "<a>";
  const ReplyOutcome nested = ParseReply(in, deep.data(), deep.size());
  EXPECT_EQ(nested.code, kReplyUnusable);
  std::string huge = "<response errno=\"0\" ver=\"1\">";
  for (int i = 0; i < 50000; ++i) huge += "<node_list nid=\"n" + std::to_string(i) + "\" name=\"x\"/>";
  huge += "</response>";
  const ReplyOutcome many = ParseReply(in, huge.data(), huge.size());
  // Must stop the test on null, because the next line dereferences the record.
  ASSERT_NE(many.record, nullptr);
  EXPECT_EQ(static_cast<NodesRecord*>(many.record.get())->nodes.size(), 50000u);
  const ReplyOutcome empty = ParseReply(in, "", 0);
  EXPECT_EQ(empty.code, kReplyUnusable);
}

}  // namespace
