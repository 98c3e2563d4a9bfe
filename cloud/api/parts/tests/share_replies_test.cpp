// The sharing and media replies reach the client as fixed-layout records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "parts_engine.h"
#include "request/command_table.h"
#include "skyapi/client_api.h"

namespace skyapi {
namespace {

// Sends a command, answers it with a chosen body and checks the bytes that the client's callback
// receives. Exchange plays the HTTP library and then works off the engine's messages, so the
// outcome is there when it returns. Record copies the data into calls, and U32 and Text read
// fields at byte offsets, which pins the layout independently of any struct declaration. The
// shared-names reply is checked through MarkShared instead.
struct Call {
  uint32_t code;
  uint32_t size;
  std::vector<unsigned char> data;
};

// Records the items that the shared-names reply marks.
class MarkingParts : public TransferParts {
 public:
  using TransferParts::TransferParts;
  void MarkShared(const std::wstring& cloudPath) override { marked.push_back(cloudPath); }
  std::vector<std::wstring> marked;
};

class ShareReplies : public testing::PartsEngine<MarkingParts> {
 protected:
  // The base set-up comes first, as it attaches the libraries and the parts. The fixture goes
  // along as the callback's context and comes back as self.
  void SetUp() override {
    PartsEngine::SetUp();
    engine.SetCallback(&Record, this);
  }
  static void Record(void* self, uint32_t code, uint32_t size, const void* data) {
    auto* me = static_cast<ShareReplies*>(self);
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t length = size;
    // For this code size counts records, not bytes: two shares make 2 * 3216 = 6432 bytes to copy.
    if (code == CLOUDMSG_SHARE_LIST) length = size * 3216;  // an array of records the client frees
    me->calls.push_back({code, size, std::vector<unsigned char>(bytes, bytes + length)});
    // The list's memory is handed over to the receiver, so it is freed here, and only after the
    // copy above. The other records are not the receiver's to free.
    if (code == CLOUDMSG_SHARE_LIST) std::free(const_cast<void*>(data));
  }
  // Sends the command and answers it with the body (HTTP status 200).
  void Exchange(int command, engine::CSignRequest params, const std::string& body) {
    engine.Commands().SendCommand(command, kHostApi, params, L"", 0, nullptr, L"");
    ASSERT_FALSE(first.tasks.empty());
    testing::FakeTask* task = first.tasks.back().get();
    // The result below holds a bare pointer to the text, so the text is stored first and stays
    // alive while the messages are handled.
    bodies.push_back(body);
    HttpTaskResult r{};
    r.version = 1;
    r.state = 2;
    r.httpStatus = 200;
    r.body = bodies.back().c_str();
    r.bodyLength = static_cast<uint32_t>(bodies.back().size());
    r.url = task->url.c_str();
    r.attempts = 1;
    task->callback->OnHttpTaskEvent(task, &r);
    EngineMessage m;
    while (engine.PopEngineMessage(m)) engine.Dispatch(m);
  }
  // Searches from the newest call back and gives null if the code never came. The pointer leads
  // into calls, which may move when it grows, so fetch it again after another Exchange.
  const Call* Last(uint32_t code) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->code == code) return &*it;
    return nullptr;
  }
  static uint32_t U32(const Call& c, size_t at) {
    uint32_t v;
    std::memcpy(&v, c.data.data() + at, 4);
    return v;
  }
  // Text fields are 16-bit units, low byte first, and wchar_t may be wider, so the units are put
  // together one by one. Reading ends at a zero unit or after the given number of units.
  static std::wstring Text(const Call& c, size_t at, size_t units) {
    std::wstring t;
    for (size_t i = 0; i < units; ++i) {
      const uint16_t u = static_cast<uint16_t>(c.data[at + 2 * i] | (c.data[at + 2 * i + 1] << 8));
      if (!u) break;
      t += static_cast<wchar_t>(u);
    }
    return t;
  }

  std::vector<Call> calls;
  std::vector<std::string> bodies;
};

// The offsets follow from two bytes per unit: the error text at 12 has 200 units and ends at 412,
// the name has 300 and ends at 1012, the address has 512 and ends at 2036.
TEST_F(ShareReplies, ACreatedShareAndAFailedOne) {
  engine::CSignRequest params;
  params.AddParamUInt("client_context", 7);
  Exchange(kCmdShareCreate, params,
           "<response errno=\"0\" name=\"a.txt\" url=\"http://s/u\" shorturl=\"http://s/x\" password=\"ab12\" "
           "preview=\"p\"/>");
  const Call* c = Last(CLOUDMSG_SHARE_CREATED);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size, 4940u);
  // The context number from the request comes back in the record, which lets a client match the
  // reply to what it asked.
  EXPECT_EQ(U32(*c, 0), 7u);
  EXPECT_EQ(U32(*c, 4), 0u);
  EXPECT_EQ(Text(*c, 412, 300), L"a.txt");
  EXPECT_EQ(Text(*c, 1012, 512), L"http://s/u");
  EXPECT_EQ(Text(*c, 2036, 512), L"http://s/x");
  EXPECT_EQ(Text(*c, 3060, 300), L"ab12");
  EXPECT_EQ(Text(*c, 3660, 512), L"p");
  // The log tells only whether there is a password, not the password itself.
  EXPECT_TRUE(log.Has(L"[resp] share create a.txt -> http://s/u, have_password(1)"));

  Exchange(kCmdShareCreate, params, "<response errno=\"31001\" errmsg=\"no such file\"/>");
  c = Last(CLOUDMSG_SHARE_CREATED);
  EXPECT_EQ(U32(*c, 4), 10u);
  EXPECT_EQ(U32(*c, 8), 31001u);
  EXPECT_EQ(Text(*c, 12, 200), L"no such file");
  // A failed share leaves the name empty, so nothing of the successful reply before it shows
  // through.
  EXPECT_EQ(Text(*c, 412, 300), L"");
  EXPECT_TRUE(log.Has(L"[resp] share create failed 31001"));
}

TEST_F(ShareReplies, CancelPasswordAndSentLink) {
  engine::CSignRequest byPath;
  byPath.AddParamW(L"path", L"\\docs\\a.txt");
  Exchange(kCmdShareCancelNode, byPath, "<response errno=\"0\"/>");
  const Call* c = Last(CLOUDMSG_SHARE_CANCELLED);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size, 1688u);
  // The reply names no path; this one is taken from the request's parameters, as is the short
  // address in the password record below.
  EXPECT_EQ(Text(*c, 0, 512), L"\\docs\\a.txt");
  EXPECT_EQ(U32(*c, 1024), 0u);

  engine::CSignRequest pwd;
  pwd.AddParamW(L"shorturl", L"http://s/x");
  Exchange(kCmdSharePassword, pwd, "<response errno=\"0\" password=\"zz99\"/>");
  c = Last(CLOUDMSG_SHARE_PASSWORD);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Text(*c, 0, 512), L"http://s/x");
  EXPECT_EQ(Text(*c, 1024, 512), L"zz99");
  EXPECT_TRUE(log.Has(L"[resp] share password enable(1) http://s/x"));

  engine::CSignRequest send;
  send.AddParamUInt("client_context", 3);
  Exchange(kCmdShareSendLink, send, "<response errno=\"0\"><msgprompt retstatus=\"2\" retmsg=\"sent\"/></response>");
  c = Last(CLOUDMSG_LINK_SENT);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(U32(*c, 0), 3u);
  EXPECT_EQ(U32(*c, 12), 2u);
  EXPECT_EQ(Text(*c, 16, 512), L"sent");
  // Without the prompt the reply fields stay empty.
  Exchange(kCmdShareSendLink, send, "<response errno=\"0\"/>");
  EXPECT_EQ(U32(*Last(CLOUDMSG_LINK_SENT), 12), 0u);
}

// Both commands fill the same record: "origin" or "url" goes to 8600, "normal" or "play_url" to
// 12696. The context before them takes 4096 units, and 408 + 2 * 4096 = 8600.
TEST_F(ShareReplies, PlayAddressesOfPlainAndGroupVideos) {
  engine::CSignRequest plain;
  plain.AddParamW(L"context", L"ctx-1");
  Exchange(kCmdVideoPlayUrl, plain, "<response errno=\"0\" origin=\"http://v/o\" normal=\"http://v/n\"/>");
  const Call* c = Last(CLOUDMSG_PLAY_URL);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size, 17816u);
  EXPECT_EQ(Text(*c, 408, 4096), L"ctx-1");
  EXPECT_EQ(Text(*c, 8600, 2048), L"http://v/o");
  EXPECT_EQ(Text(*c, 12696, 2048), L"http://v/n");
  Exchange(kCmdGroupVideoUrl, plain, "<response errno=\"0\" url=\"http://g/u\" play_url=\"http://g/p\"/>");
  c = Last(CLOUDMSG_PLAY_URL);
  EXPECT_EQ(Text(*c, 8600, 2048), L"http://g/u");
  EXPECT_EQ(Text(*c, 12696, 2048), L"http://g/p");
  // A reply that is no XML at all: a failure record, no crash.
  Exchange(kCmdVideoPlayUrl, plain, "<<not xml");
  c = Last(CLOUDMSG_PLAY_URL);
  EXPECT_NE(U32(*c, 0), 0u);
  EXPECT_EQ(Text(*c, 8600, 2048), L"");
  EXPECT_TRUE(log.Has(L"[resp] live play failed"));
}

TEST_F(ShareReplies, TheShareListIsAnArrayOfRecordsAndAFailureSendsNothing) {
  Exchange(kCmdShareList, {},
           "<response errno=\"0\">"
           "<linklist fpath=\"/docs\" name=\"a.txt\" sid=\"11\" nid=\"12\" update_time=\"13\" total_hits=\"4\" "
           "is_use_password=\"1\" password=\"abcdef\" fhash=\"h1\" node_count=\"1\" file_size=\"99\" status=\"0\" "
           "url=\"http://s/1\" thumb=\"t\"/>"
           "<linklist fpath=\"/\" name=\"b\" sid=\"21\"/></response>");
  const Call* c = Last(CLOUDMSG_SHARE_LIST);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->size, 2u);
  // Folder and name are joined into one path, with the slashes turned into backslashes.
  EXPECT_EQ(Text(*c, 0, 512), L"\\docs\\a.txt");
  uint64_t sid;
  std::memcpy(&sid, c->data.data() + 1024, 8);
  EXPECT_EQ(sid, 11u);
  EXPECT_EQ(U32(*c, 1048), 4u);
  EXPECT_EQ(Text(*c, 1056, 5), L"abcd");  // at most four characters
  EXPECT_EQ(Text(*c, 1168, 512), L"http://s/1");
  // The second record begins at byte 3216. Its folder "/" becomes one backslash and the join adds
  // another, hence two before the name.
  EXPECT_EQ(Text(*c, 3216, 512), L"\\\\b");
  EXPECT_TRUE(log.Has(L"[resp] Get Share List 2 items"));

  // Last would still find the earlier list after the failure, so the number of calls is what shows
  // that nothing new was sent.
  const size_t before = calls.size();
  Exchange(kCmdShareList, {}, "<response errno=\"5\"/>");
  EXPECT_EQ(calls.size(), before);
  EXPECT_TRUE(log.Has(L"[resp] Get Share List failed 5"));
}

// The names reach MarkShared in the order and spelling of the reply. The failed reply adds no mark
// and takes none back, so the count stays at 2.
TEST_F(ShareReplies, SharedNamesMarkTheirItemsAndAFailureOnlyLogs) {
  Exchange(kCmdShareNames, {}, "<response errno=\"0\"><namelist name=\"\\docs\\a.txt\"/><namelist name=\"\\b\"/></response>");
  EXPECT_EQ(parts.marked, (std::vector<std::wstring>{L"\\docs\\a.txt", L"\\b"}));
  EXPECT_TRUE(log.Has(L"[resp] Share List 2 items"));
  Exchange(kCmdShareNames, {}, "<response errno=\"7\"/>");
  EXPECT_EQ(parts.marked.size(), 2u);
  EXPECT_TRUE(log.Has(L"[resp] Share List failed 7"));
}

}  // namespace
}  // namespace skyapi
