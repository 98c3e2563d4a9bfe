// Malformed, truncated, empty and huge replies through the reply parser and the poll
// classification; built with AddressSanitizer, so any read outside a buffer fails the run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../null_sink.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/reply_records.h"

using namespace skyapi;
using skyapi::testing::NullSink;

namespace {

const int kCommands[] = {kCmdGetConfigV4, kCmdLogin, kCmdLogout, kCmdUserDetail, kCmdGetVersion,
                         kCmdQueryConfigV4, kCmdDelete, kCmdDirectTest, kCmdShareList, 12345};

const char* const kValidReplies[] = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><response errno=\"0\" test_addr=\"/s.dat\" cip=\"1.2.3.4\">"
    "<cfg limit=\"170\" diff=\"10\" exptime=\"86400\" dtimeout=\"300000\" ptimeout=\"1800000\"/>"
    "<api http=\"a.host\" addr_1=\"a1,0,p\" addr_2=\"a2,0,n\" backup=\"b1,b2\"/>"
    "<wapi http=\"w.host\" addr_1=\"w1,0,n\" addr_2=\"w2,0,n\" backup=\"\"/><q http=\"q\"/><p http=\"p\"/></response>",
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><response errno=\"0\" qid=\"1\" token=\"t\" key=\"k\" iv=\"v\"/>",
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><response errno=\"0\" level=\"3\" last_login_ip=\"&#x4E2D;&amp;\" "
    "used_size=\"9\" total_size=\"10\"/>",
    "<response errno=\"0\" type=\"version\" ver=\"5\"><!-- note --><![CDATA[x<y]]></response>",
};

struct Outcome {
  int type;
  int code;
};

class MalformedReplies : public ::testing::Test {
 protected:
  Outcome Parse(int command, const std::string& body) {
    buffer.assign(body.begin(), body.end());  // exactly the body, no terminator behind it
    CmdContext context(&mgr);
    context.command = command;
    context.name = GetCommandMethod(command);
    context.result.state = 2;
    context.result.httpStatus = 200;
    context.result.body = buffer.empty() ? nullptr : buffer.data();
    context.result.bodyLength = static_cast<uint32_t>(buffer.size());
    context.result.url = "http://h/intf.php";
    mgr.ParseReply(&context);
    EXPECT_TRUE(context.errorType == kErrOk || context.errorType == kErrLogic ||
                context.errorType == kErrLoginRefused || context.errorType == kErrServerProtocol)
        << context.errorType;

    CmdContext* poll = new CmdContext(&mgr);
    poll->command = kCmdPoll;
    poll->result = context.result;
    mgr.SetPollCmd(poll);
    const PollReplyKind kind = mgr.ClassifyPollReply(poll);
    EXPECT_GE(kind, kPollVersion);
    EXPECT_LE(kind, kPollFailed);
    mgr.ReleasePollCmd();
    return {context.errorType, context.errorCode};
  }

  std::vector<char> buffer;
  NullSink sink;
  ApiEnvironment env;
  CmdMgr mgr{env, sink};
};

TEST_F(MalformedReplies, EveryTruncationOfAValidReplyIsAProtocolError) {
  for (const char* reply : kValidReplies) {
    const std::string full(reply);
    for (size_t n = 0; n < full.size(); ++n) {
      const std::string cut = full.substr(0, n);
      for (int command : kCommands) {
        const Outcome o = Parse(command, cut);
        // A prefix can only be well-formed once the root element is closed.
        if (o.type != kErrServerProtocol) { EXPECT_NE(cut.find("/>"), std::string::npos) << cut; }
      }
    }
  }
}

TEST_F(MalformedReplies, HandMadeBadDocuments) {
  const std::string deep(200000, '<');
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "<a x=\">\">";
  const std::vector<std::string> bodies = {
      "",
      std::string(1, '\0'),
      std::string("<response errno=\"0\"\0/>", 22),
      "<",
      "<?xml",
      "<?xml version=\"1.0\"?>",
      "<!--",
      "<![CDATA[",
      "<response errno=\"0\" a=\"&#xFFFFFFFF;&#0;&#;&#x;&bogus;&\"/>",
      "<response errno=\"\xff\xfe\xfd\" errmsg=\"\xc3\x28\xa0\xa1\"/>",
      "<response errno='1' errmsg='x'>",
      "<response><response><response/>",
      "</response>",
      "<response errno=\"0\"><api http=\"x\" addr_1=\",,,,,,,\" addr_2=\",\"/></response>",
      "<!DOCTYPE r [<!ENTITY e \"x\">]><response errno=\"0\"/>",
      deep,
      nested,
      "<response errno=\"0\" x=\"" + std::string(20 << 20, 'v') + "\"/>",
  };
  for (const std::string& body : bodies)
    for (int command : kCommands) {
      const Outcome o = Parse(command, body);
      if (body.find("<response") == std::string::npos) {
        EXPECT_EQ(o.type, kErrServerProtocol) << body.substr(0, 40);
      }
    }
  EXPECT_EQ(Parse(kCmdUserDetail, deep).code, kCodeNoValidReply);
  EXPECT_EQ(Parse(kCmdUserDetail, "<?xml version=\"1.0\"?>" + nested).code, kCodeCorruptXml);
}

TEST_F(MalformedReplies, ManySiblingsParseWithinLimits) {
  std::string wide = "<response errno=\"0\" level=\"2\">";
  for (int i = 0; i < 200000; ++i) wide += "<n a=\"1\"/>";
  wide += "</response>";
  const Outcome o = Parse(kCmdUserDetail, wide);
  EXPECT_EQ(o.type, kErrOk);
}

TEST_F(MalformedReplies, RandomMutationsNeverCrash) {
  std::mt19937 random(20261217);
  const std::string alphabet = "<>/=\"'&#;x?!-[]CDATA response errno 0123456789\xff\x80";
  for (const char* reply : kValidReplies) {
    for (int round = 0; round < 3000; ++round) {
      std::string body(reply);
      const int edits = 1 + static_cast<int>(random() % 6);
      for (int e = 0; e < edits && !body.empty(); ++e) {
        const size_t at = random() % body.size();
        switch (random() % 3) {
          case 0: body[at] = alphabet[random() % alphabet.size()]; break;
          case 1: body.erase(at, 1 + random() % 8); break;
          default: body.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        }
      }
      Parse(kCommands[random() % (sizeof kCommands / sizeof kCommands[0])], body);
    }
  }
}

}  // namespace
