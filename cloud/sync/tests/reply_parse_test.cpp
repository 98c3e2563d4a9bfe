// skysync's reply parser: error triples, the records of the command families and the long
// poll's verdicts.
#include <gtest/gtest.h>

#include <string>

#include "request/reply_log.h"
#include "sync/request/reply_records.h"
#include "win/text.h"
#include "sync_temp.h"

using namespace skysync;

namespace {

ReplyOutcome Parse(int32_t command, const std::string& body, const std::wstring& user = L"u1") {
  ReplyInput in;
  in.command = command;
  in.tag = "test";
  in.currentUserId = user;
  in.dateHeader = "Thu, 17 Dec 2026 10:00:00 GMT";
  return ParseReply(in, body.data(), body.size());
}

// A copy of the outcome's record (the outcome is a temporary of the caller).
template <typename R>
R Record(const ReplyOutcome& out) {
  const R* rec = dynamic_cast<const R*>(out.record.get());
  if (!rec) {
    ADD_FAILURE() << "no record of the expected kind";
    return R{};
  }
  return *rec;
}

TEST(ReplyParse, UnusableRepliesGetTheirCodes) {
  const struct {
    std::string body;
    int32_t type, code;
  } cases[] = {
      {"", kErrServerProtocol, kReplyUnusable},
      {"<?xml version=\"1.0\"?><response errno=\"0\" ver=", kErrServerProtocol, kReplyCorrupt},
      {"502 Bad Gateway", kErrServerProtocol, kReplyUnusable},
      {"<html><body>busy</body></html>", kErrServerProtocol, kReplyUnusable},
      {"<response errno=\"31001\" errmsg=\"\xE6\x96\x87\"/>", kErrLogic, 31001},
  };
  for (const auto& c : cases) {
    const ReplyOutcome out = Parse(kCmdUserDetail, c.body);
    EXPECT_EQ(out.type, c.type) << c.body;
    EXPECT_EQ(out.code, c.code) << c.body;
    EXPECT_EQ(out.record, nullptr) << c.body;
  }
  EXPECT_EQ(Parse(kCmdUserDetail, "<response errno=\"31001\" errmsg=\"\xE6\x96\x87\"/>").message, L"文");
  EXPECT_EQ(Parse(kCmdSpeedTest, "<response errno=\"5\"/>").type, kErrOk);
}

TEST(ReplyParse, ConfigurationWithClampsHostsAndTestUrls) {
  const ReplyOutcome out = Parse(
      kCmdGetConfig,
      "<response errno=\"0\" cip=\"9.9.9.9\" test_addr=\"/t.php\"><cfg limit=\"5\" diff=\"20\" dtimeout=\"70000\"/>"
      "<api http=\" HTTPS://Api.Test \" addr_1=\"1.1.1.1,80,x\" addr_2=\"2.2.2.2,81\" backup=\"b1;b2\"/>"
      "<wapi http=\"http://w.test\"/><q http=\"Q.test\"/><p http=\"p.test\"/></response>");
  const auto rec = Record<ServiceConfigRecord>(out);
  EXPECT_EQ(rec.limit, 170);
  EXPECT_EQ(rec.diff, 20);
  EXPECT_EQ(rec.exptime, 604800);  // "cfg" without exptime
  EXPECT_EQ(rec.dtimeout, 70000);
  EXPECT_EQ(rec.ptimeout, 1800000);
  EXPECT_EQ(rec.cip, L"9.9.9.9");
  EXPECT_EQ(rec.api.host, L"api.test");
  EXPECT_EQ(rec.api.first.a, L"1.1.1.1");
  EXPECT_EQ(rec.api.first.c, L"x");
  EXPECT_EQ(rec.api.second.a, L"");  // only two items
  EXPECT_EQ(rec.api.backup, L"b1;b2");
  EXPECT_EQ(rec.api.testUrl1, L"http://1.1.1.1/t.php");
  EXPECT_EQ(rec.wapi.host, L"w.test");
  EXPECT_EQ(rec.q.host, L"q.test");
  const auto plain = Record<ServiceConfigRecord>(Parse(kCmdQueryConfig, "<response errno=\"0\"/>"));
  EXPECT_EQ(plain.exptime, 86400);
  EXPECT_EQ(plain.limit, 170);
}

TEST(ReplyParse, LoginMustCarryKeysAndTheCurrentUser) {
  const std::string good = "<response errno=\"0\" qid=\"u1\" token=\"t\" key=\"k\" iv=\"i\"/>";
  const auto rec = Record<LoginRecord>(Parse(kCmdLogin, good));
  EXPECT_EQ(rec.token, "t");
  EXPECT_EQ(rec.iv, "i");
  for (const auto& [body, user] : {std::pair<std::string, std::wstring>{"<response errno=\"0\" qid=\"u1\" key=\"k\"/>", L"u1"},
                                   {good, L"u2"}}) {
    const ReplyOutcome out = Parse(kCmdLogin, body, user);
    EXPECT_EQ(out.type, kErrLoginData);
    EXPECT_EQ(out.code, kReplyUnusable);
    EXPECT_EQ(out.record, nullptr);
  }
}

TEST(ReplyParse, UserDetailVersionAndLevel) {
  const auto detail = Record<UserDetailRecord>(Parse(
      kCmdUserDetail, "<response errno=\"0\" level=\"3\" total_size=\"5000000000\" used_size=\"12\" ver=\"8\"/>"));
  EXPECT_EQ(detail.totalSize, 5000000000LL);
  EXPECT_EQ(detail.usedSize, 12);
  EXPECT_EQ(detail.ver, 8);
  const auto version = Record<VersionReplyRecord>(Parse(kCmdGetVersion, "<response errno=\"0\" ver=\"41\"/>"));
  EXPECT_EQ(version.ver, 41);
  EXPECT_EQ(version.serverTime, 1797501600);
  const auto level = Record<LevelRecord>(Parse(kCmdLevelInfo, "<response errno=\"0\" level=\"2\" exp=\"50\" nextexp=\"10\"/>"));
  EXPECT_EQ(level.nextExp, 50);
}

TEST(ReplyParse, DevicesNewestFirstWithoutTimeZeroAndAtMost256) {
  std::string body = "<response errno=\"0\" server_time=\"1000\"><devices devtype=\"pc\" time=\"0\"/>";
  for (int i = 1; i <= 300; ++i)
    body += "<devices devtype=\"android\" devid=\"d" + std::to_string(i) + "\" time=\"" + std::to_string(i) + "\"/>";
  body += "</response>";
  const auto rec = Record<DeviceListRecord>(Parse(kCmdDevices, body));
  EXPECT_EQ(rec.bytes.count, 256);
  EXPECT_EQ(TextOf(rec.bytes.devices[0].id), L"d300");
  EXPECT_EQ(TextOf(rec.bytes.devices[255].id), L"d45");
  EXPECT_EQ(rec.bytes.serverTime, static_cast<int64_t>((1000 + 11644473600LL) * 10000000LL));
}

TEST(ReplyParse, BlockListsMustMatchTheirDeclaredCount) {
  const auto good = Record<BlockListRecord>(Parse(
      kCmdMetaInfo, "<response errno=\"0\" btotal=\"1\" fsize=\"4\"><block_info bidx=\"0\" bsize=\"4\" boffset=\"0\" "
                    "bhash=\"h\" dt=\"d\"/></response>"));
  ASSERT_EQ(good.blocks.size(), 1u);
  EXPECT_EQ(good.blocks[0].flag, 1);
  const auto bad = Record<UploadCheckRecord>(
      Parse(kCmdUploadRequest, "<response errno=\"0\" btotal=\"2\" tid=\"t\"><block_info found=\"1\"/></response>"));
  EXPECT_TRUE(bad.blocks.empty());
  EXPECT_EQ(bad.tid, L"t");
}

TEST(ReplyParse, FolderListsAndNodes) {
  const auto folders = Record<FolderListRecord>(Parse(
      kCmdGetDirList, "<response errno=\"0\"><dir_info fname=\"/a/b/\"/><dir_info fname=\"/.VexaSysLib/\"/>"
                      "<dir_info fname=\"\"/></response>"));
  EXPECT_EQ(folders.folders, (std::vector<std::wstring>{L"\\a\\b"}));
  const auto nodes = Record<NodesRecord>(Parse(
      kCmdIncrGlobal, "<response errno=\"0\" ver=\"4\" spnid=\"s\"><node_list nid=\"n1\" name=\"/x/y.txt\" type=\"0\" "
                      "count_size=\"7\" nv=\"9\"/><node_list nid=\"n1\" name=\" /x/z/\" type=\"2\"/></response>"));
  ASSERT_EQ(nodes.nodes.size(), 1u);
  EXPECT_EQ(nodes.nodes.at(L"n1").name, L"z");
  EXPECT_EQ(nodes.nodes.at(L"n1").type, 1);
  EXPECT_EQ(nodes.spnid, L"s");
}

TEST(ReplyParse, AllNodesPagesFoldersThenFilesByNodeId) {
  const ReplyOutcome out = Parse(
      kCmdAllNodes,
      "<response errno=\"0\" ver=\"12\" position=\"77\">"
      "<file_info fname=\"/a/f.txt\" nid=\"7\" pid=\"3\" fsize=\"5000000000\" fhash=\"h1\" fctime=\"1\" fmtime=\"2\" "
      "fattr=\"32\" ver=\"4\"/>"
      "<dir_info fname=\"/a/b//\" nid=\"3\" pid=\"0\" fctime=\"5\" fmtime=\"6\" fattr=\"16\" ver=\"1\" fsize=\"9\"/>"
      "<dir_info fname=\"/x/\" nid=\"8\" pid=\"0\"/><file_info fname=\"/x/\" nid=\"8\" pid=\"0\" fhash=\"h2\"/>"
      "<other nid=\"9\"/></response>");
  ASSERT_EQ(out.type, kErrOk);
  const auto page = Record<AllNodesPageRecord>(out);
  EXPECT_EQ(page.ver, 12);
  EXPECT_EQ(page.position, L"77");
  ASSERT_EQ(page.nodes.size(), 3u);
  const SyncFileRecord& file = page.nodes.at(L"7");
  EXPECT_EQ(file.name, L"f.txt");
  EXPECT_EQ(file.type, 0);
  EXPECT_EQ(file.size, 5000000000LL);
  EXPECT_EQ(file.contentHash, L"h1");
  EXPECT_EQ(file.parentNodeId, L"3");
  EXPECT_EQ(file.createTime, 1u);
  EXPECT_EQ(file.modifyTime, 2u);
  EXPECT_EQ(file.attributes, 32u);
  EXPECT_EQ(file.version, 4u);
  const SyncFileRecord& folder = page.nodes.at(L"3");
  EXPECT_EQ(folder.name, L"b");  // trailing separators removed for folders only
  EXPECT_EQ(folder.type, 1);
  EXPECT_EQ(folder.size, 0);  // a folder's "fsize" is not read
  // A file sharing a folder's node id is read after the folders and replaces it; its name
  // keeps the trailing separator and so is empty.
  EXPECT_EQ(page.nodes.at(L"8").type, 0);
  EXPECT_EQ(page.nodes.at(L"8").name, L"");
}

TEST(ReplyParse, AllNodesMalformedOrStalePagesGiveNoRecord) {
  const struct {
    std::string body;
    bool stale;
    int32_t type, code;
  } cases[] = {
      {"<?xml version=\"1.0\"?><response errno=\"0\" ver=\"1\"><dir_info fname=\"/a", false, kErrServerProtocol, kReplyCorrupt},
      {"<response errno=\"0\"><dir_info fname=\"/a\"></response>", false, kErrServerProtocol, kReplyUnusable},
      {"<responses errno=\"0\"/>", false, kErrServerProtocol, kReplyUnusable},
      {std::string(5000, '<'), false, kErrServerProtocol, kReplyUnusable},
      {"<response errno=\"31008\"/>", true, kErrLogic, 31008},  // errors still count for a stale page
      {"<response errno=\"0\" ver=\"3\"><dir_info fname=\"/a/\" nid=\"1\"/></response>", true, kErrOk, 0},
  };
  for (const auto& c : cases) {
    ReplyInput in;
    in.command = kCmdAllNodes;
    in.staleListing = c.stale;
    const ReplyOutcome out = ParseReply(in, c.body.data(), c.body.size());
    EXPECT_EQ(out.type, c.type) << c.body.substr(0, 80);
    EXPECT_EQ(out.code, c.code) << c.body.substr(0, 80);
    EXPECT_EQ(out.record, nullptr) << c.body.substr(0, 80);
  }
  // Nodes without a node id, of absurd sizes or with a name of separators only still read.
  const auto odd = Record<AllNodesPageRecord>(Parse(
      kCmdAllNodes, "<response errno=\"0\" ver=\"-5\"><dir_info fname=\"///\"/><file_info fsize=\"-1\" "
                    "fname=\"\\\\\"/></response>"));
  ASSERT_EQ(odd.nodes.size(), 1u);
  EXPECT_EQ(odd.nodes.at(L"").size, -1);
  EXPECT_EQ(odd.ver, -5);
}

TEST(ReplyParse, ReplyAddressesAreRegisteredUnderTheirCommand) {
  cloudreq::AddressRegistry registry;
  const auto parse = [&](int32_t command, const std::string& body) {
    ReplyInput in;
    in.command = command;
    in.registry = &registry;
    return ParseReply(in, body.data(), body.size());
  };
  parse(kCmdGetConfig,
        "<response errno=\"0\"><api http=\"api.test\" addr_1=\"a1,n1,p\" addr_2=\"a2,n2,d\" backup=\"b1,,b2\"/>"
        "<wapi http=\"w.test\" addr_1=\"w1,n,p\" backup=\"lone\"/></response>");
  parse(kCmdUploadAddr, "<response errno=\"0\" http=\"up.test\" addr_2=\"u2,n,p\" backup=\"ub1,ub2\"/>");
  parse(kCmdDownloadInfo, "<response errno=\"0\"><file_info http=\"dl.test\" addr_2=\"d2,n,p\"/></response>");
  // A reply with an error registers nothing.
  parse(kCmdUploadAddr, "<response errno=\"3\" http=\"up.test\" addr_1=\"bad,n,p\" backup=\"bad1,bad2\"/>");
  const struct {
    const wchar_t* host;
    int command;
    const char* suffix;
  } cases[] = {
      {L"a1", kCmdGetConfig, "&addrtype=p"}, {L"a2", kCmdGetConfig, ""},   {L"b1", kCmdGetConfig, "&addrtype=b"},
      {L"b2", 0, "&addrtype=b"},             {L"w1", kCmdGetConfig, "&addrtype=p"},
      // A backup list without any "," holds no address, as the sender reads it.
      {L"lone", kCmdGetConfig, ""},
      // The family of the command: upload and download addresses are not general ones.
      {L"u2", kCmdUploadAddr, "&addrtype=p"},  {L"u2", kCmdGetConfig, ""}, {L"ub2", kCmdUploadAddr, "&addrtype=b"},
      {L"d2", kCmdDownloadInfo, "&addrtype=p"}, {L"d2", kCmdUploadAddr, ""},
      // A missing first address is the host itself, marked "d": not a proxy address.
      {L"up.test", kCmdUploadAddr, ""}, {L"dl.test", kCmdDownloadInfo, ""},
      {L"bad", kCmdUploadAddr, ""}, {L"bad1", kCmdUploadAddr, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(registry.GetAddrTypeSuffix(c.host, c.command), c.suffix) << win::WideToUtf8(c.host) << " " << c.command;
  EXPECT_TRUE(registry.IsTypedAddress(L"b1"));
  EXPECT_FALSE(registry.IsTypedAddress(L"a2"));
}

TEST(ReplyParse, DownloadInfoUsesTheHostForAMissingFirstAddress) {
  const auto rec = Record<DownloadInfoRecord>(Parse(
      kCmdDownloadInfo, "<response errno=\"0\"><file_info fpath=\"/d/f.txt\" fsize=\"3\" http=\"h.test\" "
                        "addr_2=\"a,b,c\"/></response>"));
  EXPECT_EQ(rec.file.serverPath, L"\\d\\f.txt");
  EXPECT_EQ(rec.file.name, L"f.txt");
  EXPECT_EQ(rec.group.first.a, L"h.test");
  EXPECT_EQ(rec.group.first.c, L"d");
  EXPECT_EQ(rec.group.second.b, L"b");
}

TEST(ReplyParse, ProtocolDumpMasksCredentials) {
  skysync::testing::TempTree tree;
  ReplyInput in;
  in.command = kCmdLogin;
  in.currentUserId = L"u1";
  in.protocolDumpFile = tree.Path("Protocol/User.login.xml");
  const std::string body = "<response errno=\"0\" qid=\"u1\" token=\"secret1\" key=\"secret2\" iv=\"secret3\" pkey=\"p\"/>";
  ParseReply(in, body.data(), body.size());
  const std::string dumped = tree.Read("Protocol/User.login.xml");
  EXPECT_EQ(dumped, "<response errno=\"0\" qid=\"u1\" token=\"******\" key=\"******\" iv=\"******\" pkey=\"p\"/>");
}

TEST(ReplyParse, CredentialMaskCoversQuoteStylesAndUnclosedValues) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<r token = 'a\"b' ivory=\"x\" key=\"\"/>", "<r token = '******' ivory=\"x\" key=\"******\"/>"},
      {"<r sess_key=\"s\" monkey=\"m\" tokens=\"t\"/>", "<r sess_key=\"******\" monkey=\"m\" tokens=\"t\"/>"},
      {"<r iv=\"cut off", "<r iv=\"******"},
      {"token key iv=", "token key iv="},
  };
  for (const auto& c : cases) EXPECT_EQ(cloudreq::MaskCredentialAttributes(c.in), c.out) << c.in;
  EXPECT_EQ(cloudreq::BreakBetweenTags(L"<a><b/></a>"), L"<a>\r\n<b/>\r\n</a>");
}

TEST(ReplyParse, PollVerdicts) {
  PollInput in;
  in.httpStatus = 200;
  in.dateHeader = "Thu, 17 Dec 2026 10:00:00 GMT";
  int32_t time = 0;
  const auto verdict = [&](const std::string& body) { return ParseVersionReply(in, body.data(), body.size(), time); };
  EXPECT_EQ(verdict("<response errno=\"0\" type=\"version\"/>"), kPollChanged);
  EXPECT_EQ(time, 1797501600);
  EXPECT_EQ(verdict("<response errno=\"0\" type=\"timeout\"/>"), kPollNothingNew);
  EXPECT_EQ(verdict("<response errno=\"0\" type=\"refuse\"/>"), kPollRefused);
  EXPECT_EQ(verdict("<response errno=\"0\" type=\"other\"/>"), kPollOtherType);
  EXPECT_EQ(verdict("<response errno=\"1\"/>"), kPollError);
  EXPECT_EQ(verdict("garbage<"), kPollError);
  in.httpStatus = 514;
  EXPECT_EQ(verdict("<response errno=\"0\" type=\"version\"/>"), kPollError);
  in.httpStatus = 0;
  in.state = 3;
  EXPECT_EQ(ParseVersionReply(in, nullptr, 0, time), kPollNothingNew);
}

}  // namespace
