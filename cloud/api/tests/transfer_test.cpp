// Transfer, file-operation and tree requests as composed, their replies as parsed, the
// block bookkeeping of the transfer tasks, and the outside-upload list and copy cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "engine/record_file.h"
#include "fake_http.h"
#include "null_sink.h"
#include "engine/file_system.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/fileop_requests.h"
#include "request/node_replies.h"
#include "request/transfer_requests.h"
#include "request/tree_requests.h"
#include "transfer/block_download.h"
#include "transfer/block_upload.h"
#include "transfer/out_upload.h"
#include "win/text.h"

using namespace skyapi;
using namespace skyapi::testing;
namespace fs = std::filesystem;

namespace {

// Names and values of a Cookie header, in order.
std::vector<std::pair<std::string, std::string>> CookiePairs(const std::string& cookie) {
  // Splits at "; " and then at the first '=' of each piece, so a value may itself hold '='. "q=1;
  // t=a=b" gives {"q","1"} and {"t","a=b"}. A piece without '=' is dropped and does not show up in
  // the name checks.
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start < cookie.size()) {
    size_t end = cookie.find("; ", start);
    if (end == std::string::npos) end = cookie.size();
    const std::string entry = cookie.substr(start, end - start);
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) pairs.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    // After the last piece end is the string's length, so start lands two past it; the loop
    // condition must stay a less-than comparison for the walk to stop there.
    start = end + 2;
  }
  return pairs;
}

// Puts a comma after every name, the last one included, so one string comparison checks which
// parameters are sent, their order and any repetition. An empty list gives an empty string.
std::string Names(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text;
  for (const auto& [n, v] : pairs) text += n + ",";
  return text;
}

std::string Value(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name) {
  for (const auto& [n, v] : pairs)
    if (n == name) return v;
  return "<none>";
}

// Signs in a fixed user, sets the hosts and binds two fake libraries to the manager. A test calls
// a Req function, then reads the composed command back from the library it went to through Last().
class Requests : public ::testing::Test {
 protected:
  Requests() {
    env.SetLogin({"10001", "TOKEN", std::string(32, 'k'), std::string(16, 'i')});
    auto config = std::make_shared<ConfigReply>();
    config->api.http = L"api.host";
    config->wapi.http = L"wapi.host";
    env.SetHostConfig(config);
    // Encryption is off at the start because it adds an encrypt parameter to block requests; a
    // test that wants it sets it for itself.
    env.transEncrypt = 0;
    mgr.AttachLibraries(&first, &second);
    item.serverPath = L"\\docs\\a b.txt";
    // Needs more than 32 bits: cut to 32 it would be sent as 705032704, which the fsize check
    // would catch.
    item.size = 5000000000ull;
    item.ctime = 11;
    item.mtime = 22;
    // Non-zero on purpose, so that the group form's fattr of "0" cannot be mistaken for the item's
    // own value.
    item.attr = 32;
    item.hash = L"0123456789abcdef0123456789abcdef01234567";
    item.groupContext = L"g7";
  }
  // The destructor body runs while every member still exists, so the manager is unbound from both
  // libraries before any of them is destroyed.
  ~Requests() override { mgr.AttachLibraries(nullptr, nullptr); }

  // The own parameters of the last command sent on a binding (the cookie less "token").
  std::vector<std::pair<std::string, std::string>> Cookie(FakeLibrary& lib) {
    // A command must already have gone out on this library, as Last() is used without a check.
    // "token" is removed only from the end; anywhere else it stays in the list and makes the name
    // comparison fail.
    auto pairs = CookiePairs(lib.Last()->Header("Cookie"));
    if (!pairs.empty() && pairs.back().first == "token") pairs.pop_back();
    return pairs;
  }

  // Members are built in the order of declaration, and the manager takes env and sink, so both
  // must stay above it.
  ApiEnvironment env;
  NullSink sink;
  FakeLibrary first, second;  // outlive the manager, which releases the tasks it holds
  CmdMgr mgr{env, sink};
  CloudNode item;
};

TEST_F(Requests, UploadAddressFormsCarryTheirFieldsInOrderAndOneChecksum) {
  ReqUploadAddr(mgr, item);
  auto plain = Cookie(first);
  EXPECT_EQ(Names(plain), "fname,fsize,fhash,fctime,fmtime,fattr,fsum,feedback,");
  // Two changes are visible here: the backslashes become slashes, then the path is form-encoded,
  // with '/' as %2F and the space as '+'.
  EXPECT_EQ(Value(plain, "fname"), "%2Fdocs%2Fa+b.txt");
  EXPECT_EQ(Value(plain, "fsize"), "5000000000");

  ReqSafeBoxUploadAddr(mgr, item, L"SB");
  auto safe = Cookie(first);
  EXPECT_EQ(Names(safe), "safe_key,fname,fsize,fctime,fmtime,fattr,fhash,conflict,is_createdir,fsum,feedback,");
  // The safe box form orders its parameters differently and adds some, yet its checksum equals the
  // plain one; none of the differences may enter the signature.
  EXPECT_EQ(Value(safe, "fsum"), Value(plain, "fsum"));

  ReqGroupUploadAddr(mgr, item, L"group.host", L"");
  auto group = Cookie(first);
  EXPECT_EQ(Names(group),
            "safe_key,gid,fpath,fsize,fhash,fctime,fmtime,fattr,is_rename,is_createdir,fsum,feedback,");
  // The group form sends 0 although the item's attribute is 32. The gid below comes from the
  // item's groupContext.
  EXPECT_EQ(Value(group, "fattr"), "0");
  EXPECT_EQ(Value(group, "gid"), "g7");
  EXPECT_EQ(Value(group, "fsum"), Value(plain, "fsum"));
  EXPECT_NE(first.Last()->url.find("http://group.host/"), std::string::npos);

  // The checksum signs qid, fhash, fname and fsize.
  engine::CSignRequest sum;
  sum.AddParam("qid", "10001");
  sum.AddParamW(L"fhash", item.hash);
  // The path is signed with slashes but before URL encoding: "/docs/a b.txt", not the
  // "%2Fdocs%2Fa+b.txt" found in the cookie.
  sum.AddParamW(L"fname", L"/docs/a b.txt");
  sum.AddParamUInt64("fsize", item.size);
  EXPECT_EQ(Value(plain, "fsum"), win::WideToUtf8(sum.Sign()));
}

TEST_F(Requests, BlockRequestsAddCompressionAndKeysOnlyWhenTheyApply) {
  // The first two rows fix the size limit: a block of 1024 bytes asks for no compression, one of
  // 1025 does. The third is large enough too but not allowed to compress, and has encryption on,
  // so just the encrypt parameter is added.
  struct Case {
    uint32_t size;
    bool allowed;
    int encrypt;
    const char* names;
  } cases[] = {
      {1024, true, 0, "bhash,dt,open_app_id,"},
      {1025, true, 0, "bhash,dt,open_app_id,compress,"},
      {1025, false, 1, "bhash,dt,open_app_id,encrypt,"},
  };
  for (const Case& c : cases) {
    env.transEncrypt = c.encrypt;
    uint32_t taskId = 0;
    // The group argument travels as open_app_id, in the cookie and in the address as well. The
    // last argument receives the id of the task just started; the upload calls below pass null for
    // it.
    ReqDownloadBlock(mgr, L"\\x", L"h1", L"dt1", c.size, L"group", L"blk.host", L"alt.host,", c.allowed, &taskId);
    EXPECT_EQ(Names(Cookie(first)), c.names) << c.size;
    EXPECT_EQ(taskId, static_cast<uint32_t>(first.Last()->GetTaskId()));
    EXPECT_NE(first.Last()->url.find("&open_app_id=group"), std::string::npos);
  }
  // The last row leaves encryption on, and the upload requests below use the same environment.
  env.transEncrypt = 0;

  // Braces make this a string of the three bytes 1, 2 and 3, not of digits.
  const std::string body = {1, 2, 3};
  // With the compressed flag set, compress_size carries the length of the body, 3, while the block
  // size passed stays 524288. The empty session key leaves sess_key out.
  ReqUploadBlock(mgr, L"T", L"h", 524288, 2, 524288, L"", std::string(body), true, L"up.host", L"", nullptr);
  auto block = Cookie(first);
  EXPECT_EQ(Names(block), "tid,bhash,bidx,boffset,bsize,compress,compress_size,");
  EXPECT_EQ(Value(block, "compress_size"), "3");
  ASSERT_EQ(first.Last()->files.size(), 1u);
  EXPECT_EQ(first.Last()->files[0].name, "file.dat");
  // The reverse case: a session key is given and the flag is false, so sess_key ends the list and
  // both compression parameters are gone.
  ReqUploadBlock(mgr, L"T", L"h", 3, 1, 0, L"K", std::string(body), false, L"up.host", L"", nullptr);
  EXPECT_EQ(Names(Cookie(first)), "tid,bhash,bidx,boffset,bsize,sess_key,");
}

TEST_F(Requests, BlockListDocumentIsOneLine) {
  std::vector<BlockInfo> blocks(3);
  // Two full blocks and a shorter last one, 1200000 bytes in total.
  const uint32_t sizes[] = {524288, 524288, 151424};
  for (int i = 0; i < 3; ++i) {
    blocks[i].index = i + 1;
    blocks[i].bsize = static_cast<int32_t>(sizes[i]);
    // Index counts from 1 while the offset counts from 0, so block 3 starts at 2 * 524288 =
    // 1048576. The cast widens before the multiplication; in plain int the product would overflow
    // from i = 4096 on.
    blocks[i].boffset = uint64_t(i) * 524288;
    blocks[i].bhash = L"h" + std::to_wstring(i + 1);
  }
  EXPECT_EQ(BuildBlockListDocument(blocks),
            L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"3\">"
            L"<block_info bidx=\"1\" bsize=\"524288\" boffset=\"0\" bhash=\"h1\"/>"
            L"<block_info bidx=\"2\" bsize=\"524288\" boffset=\"524288\" bhash=\"h2\"/>"
            L"<block_info bidx=\"3\" bsize=\"151424\" boffset=\"1048576\" bhash=\"h3\"/></request>");
  // An empty list still gives a complete document, with a total of 0 and both request tags.
  EXPECT_EQ(BuildBlockListDocument({}),
            L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"0\"></request>");
  // The block list is sent as an attached file in UTF-8, and the cookie holds just the file's
  // fields and the tk value.
  ReqUploadRequest(mgr, item, blocks, L"TK", L"up.host", L"");
  ASSERT_EQ(first.Last()->files.size(), 1u);
  EXPECT_EQ(first.Last()->files[0].data, win::WideToUtf8(BuildBlockListDocument(blocks)));
  EXPECT_EQ(Names(Cookie(first)), "fname,fsize,fhash,fctime,fmtime,fattr,tk,");
}

TEST_F(Requests, FileOperationsSendServerPaths) {
  // Each row holds a call, the library it must go out on and the exact parameters. With the folder
  // flag a path ends in a slash, so "\a" becomes "/a/". A copy goes to the second library and has
  // its target split: "\z\w.txt" gives the name "w.txt" and the dest "/z/", and a target without a
  // folder gets the dest "/". A run of three backslashes comes out as two slashes.
  struct Case {
    std::function<void()> send;
    FakeLibrary* lib;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {
      {[&] { ReqCreateDir(mgr, L"\\Photos\\2014", 1, 2, 16); }, &first,
       {{"fname", "%2FPhotos%2F2014%2F"}, {"fctime", "1"}, {"fmtime", "2"}, {"fattr", "16"}}},
      {[&] { ReqDelete(mgr, L"\\a\\b.txt", false); }, &first, {{"fname", "%2Fa%2Fb.txt"}}},
      {[&] { ReqDelete(mgr, L"\\a", true); }, &first, {{"fname", "%2Fa%2F"}}},
      {[&] { ReqDelete(mgr, L"\\a\\\\\\b", false); }, &first, {{"fname", "%2Fa%2F%2Fb"}}},
      {[&] { ReqRename(mgr, L"\\a", L"\\b", true); }, &first, {{"src_name", "%2Fa%2F"}, {"new_name", "%2Fb%2F"}}},
      {[&] { ReqCopy(mgr, L"\\x\\y.txt", L"\\z\\w.txt", false); }, &second,
       {{"src_name", "%2Fx%2Fy.txt"}, {"new_name", "w.txt"}, {"dest", "%2Fz%2F"}}},
      {[&] { ReqCopy(mgr, L"\\x\\f", L"\\z\\g", true); }, &second,
       {{"src_name", "%2Fx%2Ff%2F"}, {"new_name", "g%2F"}, {"dest", "%2Fz%2F"}}},
      {[&] { ReqCopy(mgr, L"\\x\\y.txt", L"w.txt", false); }, &second,
       {{"src_name", "%2Fx%2Fy.txt"}, {"new_name", "w.txt"}, {"dest", "%2F"}}},
  };
  for (auto& c : cases) {
    c.send();
    // Compares whole lists, so an extra, missing or reordered parameter fails as surely as a wrong
    // value.
    EXPECT_EQ(Cookie(*c.lib), c.pairs);
  }
}

TEST_F(Requests, TreeAndShareRequestsKeepTheirOrder) {
  // An empty spnid is left out altogether; the next call shows it added after count.
  ReqGlobalNodes(mgr, L"B", L"G", L"", 2000);
  EXPECT_EQ(Names(Cookie(first)), "bgsp,gsp,count,");
  ReqGlobalNodes(mgr, L"B", L"G", L"S", 2000);
  EXPECT_EQ(Names(Cookie(first)), "bgsp,gsp,count,spnid,");
  ReqIncrGlobal(mgr, L"G", L"S", 50);
  EXPECT_EQ(Cookie(first), (std::vector<std::pair<std::string, std::string>>{{"gsp", "G"}, {"spnid", "S"}, {"count", "50"}}));

  const std::string login = "Q=qq;T=tt;";
  // The login string is taken apart into the q and t parameters. The names are joined with '|' and
  // then encoded as one value: "a b|c/d" becomes "a+b%7Cc%2Fd".
  ReqShareCreate(mgr, login, {L"a b", L"c/d"}, 9);
  EXPECT_EQ(Names(Cookie(second)), "client_context,q,t,");
  EXPECT_EQ(second.Last()->forms, (std::vector<std::pair<std::string, std::string>>{{"name", "a+b%7Cc%2Fd"}}));
  // Unlike the share names, the send list goes out unencoded, and the order given is not kept: {b,
  // a} arrives as "a|b". The empty argument adds no parameter.
  ReqShareSendLink(mgr, login, L"u1", L"", {L"b", L"a"});
  EXPECT_EQ(Cookie(second), (std::vector<std::pair<std::string, std::string>>{{"shorturl", "u1"}, {"q", "qq"}, {"t", "tt"}}));
  EXPECT_EQ(second.Last()->forms, (std::vector<std::pair<std::string, std::string>>{{"sendlist", "a|b"}}));

  // Safe box wins over the group; the context stays off the wire but with the command.
  const std::wstring key = L"SK";
  // The safe box key is passed by pointer, and null means no safe box, as in the second call. A
  // key also adds safebox=1 to the address.
  ReqVideoPlayUrl(mgr, {L"sc", &key, L"\\v.mp4", L"nid9", L"hash", L"ctx"});
  EXPECT_EQ(Names(Cookie(first)), "feedback,scid,safe_key,nid,fname,fhash,");
  EXPECT_NE(first.Last()->url.find("&safebox=1"), std::string::npos);
  // Of the optional fields the empty or null ones are left out, while feedback is still sent, with
  // the value "default".
  ReqVideoPlayUrl(mgr, {L"", nullptr, L"\\v.mp4", L"", L"", L"ctx"});
  EXPECT_EQ(Cookie(first), (std::vector<std::pair<std::string, std::string>>{{"feedback", "default"}, {"fname", "%2Fv.mp4"}}));
  EXPECT_EQ(first.Last()->url.find("ctx"), std::string::npos);
}

// ---- replies ----

class Replies : public ::testing::Test {
 protected:
  // Builds the context of a successfully finished command and has it parsed; the command number
  // must be set first, as each command has its own reply record. The result points into the
  // fixture's body, which the next call overwrites, so keep to the parsed record and do not read
  // an older context's result.body.
  std::unique_ptr<CmdContext> Parse(int command, const std::string& xml) {
    auto context = std::make_unique<CmdContext>(&mgr);
    context->command = command;
    context->errorType = kErrOk;
    body = xml;
    context->result.body = body.c_str();
    context->result.bodyLength = static_cast<uint32_t>(body.size());
    ParseExtendedReply(mgr, *context);
    return context;
  }
  ApiEnvironment env;
  NullSink sink;
  CmdMgr mgr{env, sink};
  std::string body;
};

// Covers the block lists of two commands, and what becomes of a list whose length disagrees with
// the btotal announced.
TEST_F(Replies, CompareAndMetaListsAndTheirCountChecks) {
  auto compare = Parse(kCmdUploadRequest,
                       "<response errno=\"0\" btotal=\"3\" tid=\"T\" sess_key=\"K\">"
                       "<block_info bidx=\"1\" bhash=\"a\" found=\"1\"/><block_info bidx=\"2\" bhash=\"b\" found=\"0\"/>"
                       "<block_info bidx=\"3\" bhash=\"c\" found=\"2\"/></response>");
  auto* c = compare->Reply<CompareReply>();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->blocks.size(), 3u);
  EXPECT_EQ(c->tid, L"T");
  EXPECT_EQ(c->blocks[0].found, 1);
  EXPECT_EQ(c->blocks[1].found, 0);
  // The reply says found="2" here: a value other than 1 is not taken as found, so the block still
  // counts as one to upload.
  EXPECT_EQ(c->blocks[2].found, 0);
  EXPECT_EQ(c->blocks[2].bhash, L"c");

  auto mismatch = Parse(kCmdUploadRequest, "<response btotal=\"2\" tid=\"T\"><block_info bidx=\"1\" bhash=\"a\"/></response>");
  ASSERT_NE(mismatch->Reply<CompareReply>(), nullptr);
  // btotal announces 2 blocks but one is listed. The record itself exists, so callers cannot take
  // a non-null reply as proof of a usable list.
  EXPECT_TRUE(mismatch->Reply<CompareReply>()->blocks.empty());

  auto meta = Parse(kCmdMetaInfo,
                    "<response btotal=\"4\" fsize=\"5000000000\">"
                    "<block_info bsize=\"524288\" boffset=\"0\" bhash=\"a\" dt=\"d1\"/>"
                    "<block_info bsize=\"524288\" boffset=\"524288\" bhash=\"b\" dt=\"d2\"/>"
                    "<block_info bsize=\"524288\" boffset=\"1048576\" bhash=\"c\" dt=\"d3\"/>"
                    "<block_info bsize=\"1\" boffset=\"524287\" bhash=\"d\" dt=\"d4\"/></response>");
  auto* m = meta->Reply<MetaInfoReply>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->fsize, 5000000000ll);
  ASSERT_EQ(m->blocks.size(), 4u);
  // This reply carries no bidx, so the index follows from the offset: boffset / 524288 + 1. Offset
  // 1048576 gives 3, and 524287, one byte short of the second block, still gives 1. Two entries
  // may therefore share an index.
  const int expected[] = {1, 2, 3, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->blocks[i].index, expected[i]);
  // In this reply bhash fills checkHash, whereas the compare reply above puts it into bhash.
  EXPECT_EQ(m->blocks[1].checkHash, L"b");
  EXPECT_EQ(m->blocks[1].dt, L"d2");
}

TEST_F(Replies, AddressAndDownloadInformation) {
  // "MTIz" is 123; an empty addr_1 takes the http host, marked "d".
  auto addr = Parse(kCmdUploadAddr,
                    "<response tk=\"TK\" http=\"up.host\" addr_1=\"\" addr_2=\"p.host,0,p\" backup=\"b.host\" "
                    "url_1=\"u1\" up=\"UP\" autoCommit=\"1\" ver=\"7\" compress=\"1\" t=\"MTIz\"/>");
  auto* a = addr->Reply<AddrReply>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->t, 123);
  EXPECT_EQ(a->hosts.addr1[0], L"up.host");
  // An address is a comma-separated triple with the host at position 0 and a mark at position 2,
  // as "p.host,0,p" shows for addr2.
  EXPECT_EQ(a->hosts.addr1[2], L"d");
  EXPECT_EQ(a->hosts.addr2[2], L"p");
  EXPECT_EQ(a->hosts.url1, L"u1");
  // Parsing also has an effect outside the record: the marked host of addr_2 is entered in the
  // manager's registry, while the one taken over from http is not.
  EXPECT_TRUE(mgr.Registry().IsTypedAddress(L"p.host"));
  EXPECT_FALSE(mgr.Registry().IsTypedAddress(L"up.host"));

  auto safe = Parse(kCmdSafeBoxUploadAddr, "<response url_1=\"u1\" up=\"UP\"/>");
  // For the safe box url1 is filled from "up" and the reply's own url_1 is ignored, so without
  // "up" it stays empty. The plain upload reply above had both and kept "u1".
  EXPECT_EQ(safe->Reply<AddrReply>()->hosts.url1, L"UP");
  auto safeNoUp = Parse(kCmdSafeBoxUploadAddr, "<response url_1=\"u1\"/>");
  EXPECT_EQ(safeNoUp->Reply<AddrReply>()->hosts.url1, L"");

  auto info = Parse(kCmdDownloadInfo,
                    "<response><file_info fpath=\"/a/b/c.txt\" fhash=\"h\" fsize=\"4294967296\" mtime=\"5\" ver=\"3\" "
                    "nid=\"n1\" dt=\"dt1\" compress=\"1\" http=\"dl.host\"/><file_info fpath=\"/other\"/></response>");
  auto* d = info->Reply<DownloadInfoReply>();
  ASSERT_NE(d, nullptr);
  // Of the two file_info elements the first one counts. Its path is turned to backslashes and the
  // name is the last part of it.
  EXPECT_EQ(d->node.serverPath, L"\\a\\b\\c.txt");
  EXPECT_EQ(d->node.name, L"c.txt");
  // Exactly 2^32, which would read as 0 if it passed through 32 bits.
  EXPECT_EQ(d->node.size, 4294967296ull);
  EXPECT_EQ(d->nid, L"n1");
  EXPECT_EQ(d->hosts.addr1[0], L"dl.host");

  auto none = Parse(kCmdDownloadInfo, "<response/>");
  // A reply without file_info still yields a record, so an empty server path is the sign that
  // nothing was found.
  ASSERT_NE(none->Reply<DownloadInfoReply>(), nullptr);
  EXPECT_TRUE(none->Reply<DownloadInfoReply>()->node.serverPath.empty());

  std::string decoded;
  // 200 characters decode to 150 bytes, over the limit of 127, and the call fails instead of
  // cutting the result short.
  EXPECT_FALSE(DecodeBase64(std::string(200, 'A'), decoded, 127));
}

TEST_F(Replies, NodeListsKeyNodesByIdAndNormaliseNames) {
  auto all = Parse(kCmdGetAllNodesV2,
                   "<response ver=\"4\" position=\"p2\">"
                   "<file_info nid=\"1\" fname=\"x/y.txt\" fsize=\"9\"/>"
                   "<dir_info nid=\"1\" fname=\"/top/sub/\"/><dir_info nid=\"2\" fname=\"top\"/>"
                   "<file_info nid=\"3\" fname=\"z\" fsize=\"5\"/><file_info nid=\"4\" fname=\"w\"/></response>");
  auto* a = all->Reply<AllNodesReply>();
  ASSERT_NE(a, nullptr);
  // Five entries are listed but two share nid 1, which leaves four nodes.
  ASSERT_EQ(a->nodes.size(), 4u);
  // Folders are read before files: the file keeps nid 1.
  EXPECT_EQ(a->nodes[L"1"].name, L"y.txt");
  EXPECT_EQ(a->nodes[L"1"].isFolder, 0);
  EXPECT_EQ(a->nodes[L"2"].isFolder, 1);
  // This entry has no fsize; a missing size reads as 0.
  EXPECT_EQ(a->nodes[L"4"].size, 0u);

  auto incr = Parse(kCmdIncrGlobal,
                    "<response ver=\"2\" retnum=\"2\" gsp=\"g\" spnid=\"s\">"
                    "<node_list nid=\"7\" type=\"2\" name=\" a/b/\" nv=\"9000000000\" status=\"1\"/>"
                    "<node_list nid=\"8\" type=\"0\" name=\"f\" count_size=\"6\"/></response>");
  auto* i = incr->Reply<IncrGlobalReply>();
  ASSERT_NE(i, nullptr);
  // The type is kept as sent, 2 and not 1, so code that tests for a folder must accept any
  // non-zero value.
  EXPECT_EQ(i->nodes[L"7"].isFolder, 2);
  // " a/b/" loses its closing slash before the last part is taken; without that step the name
  // would be empty.
  EXPECT_EQ(i->nodes[L"7"].name, L"b");
  EXPECT_EQ(i->nodes[L"7"].nv, 9000000000ll);
  EXPECT_EQ(i->nodes[L"7"].status, 1);
  EXPECT_EQ(i->gsp, L"g");
  EXPECT_EQ(i->retnum, 2);
  EXPECT_EQ(NodeNameFromDir(L"a/b//"), L"b");
}

// ---- task bookkeeping ----

class QuietHost : public ITransferHost {
 public:
  // A host without transport: tests call the task's bookkeeping methods directly and read the
  // effects from the events list and the paused counter. The manager takes env and sink, which are
  // declared above it and so are built first.
  QuietHost() : mgr(env, sink) {}
  CmdMgr& Commands() override { return mgr; }
  const TransferSettings& Settings() override { return settings; }
  IHttpLibrary* HttpLibrary() override { return nullptr; }
  void ReportTaskEvent(int, const CloudNode&, int event) override { events.push_back(event); }
  void AddPausedTask(bool) override { ++paused; }
  void RemovePausedTask(bool) override { --paused; }
  ApiEnvironment env;
  NullSink sink;
  CmdMgr mgr;
  TransferSettings settings;
  std::vector<int> events;
  // A net count: each pause adds one and each release takes one off, so 0 after a resume shows
  // that the two are balanced.
  int paused = 0;
};

// Opens protected parts of the upload task to the tests. List() hands out the task's own block
// list by reference, so assigning to it replaces the blocks without a server reply.
class OpenTask : public CSyncUploadFile {
 public:
  using CSyncUploadFile::CSyncUploadFile;
  std::vector<BlockInfo>& List() { return blocks_; }
  void Own(uint32_t sequence) { AddCommand(sequence); }
  void SetSize(uint64_t size) { item_.size = size; }
};

// Sets just the three fields the bookkeeping tests need; the others keep their defaults.
BlockInfo Block(int index, const wchar_t* hash, int32_t size) {
  BlockInfo b;
  b.index = index;
  b.bhash = hash;
  b.bsize = size;
  return b;
}

TEST(TransferTask, ProgressBlocksAndPause) {
  QuietHost host;
  OpenTask task(host, 1, CloudNode());
  // With no blocks listed the task counts as done, so this answer means something only once the
  // list has been filled.
  EXPECT_TRUE(task.AllBlocksDone());
  task.UpdateProgress();
  EXPECT_EQ(task.GetItem().percent, 0);  // zero size: unchanged

  task.SetSize(1000000000);
  // Blocks 1 and 2 have the same content hash, which the steps below rely on.
  task.List() = {Block(1, L"h", 524288), Block(2, L"h", 524288), Block(3, L"k", 100)};
  task.RegisterBlockRequest(L"h", 1, 50);
  task.RegisterBlockRequest(L"h", 2, 51);  // same hash: not a second entry
  EXPECT_EQ(task.CountBlocksInFlight(), 1);
  // Skips both blocks with hash "h", as that hash is already on its way, and answers block 3.
  EXPECT_EQ(task.NextBlockToSend()->bhash, L"k");
  task.Own(50);
  task.OnBlockProgress(50, 1);
  EXPECT_EQ(task.GetItem().percent, 1);  // one byte of a large file is 1 %, never 0 %
  // Each call marks one block of that hash, though the index passed is the same: the first two
  // calls use up blocks 1 and 2, and the third finds none left. Block 3 is still open, so the task
  // is not done.
  EXPECT_TRUE(task.MarkBlockDoneByHash(L"h", 1));
  EXPECT_TRUE(task.MarkBlockDoneByHash(L"h", 1));
  EXPECT_FALSE(task.MarkBlockDoneByHash(L"h", 1));
  EXPECT_FALSE(task.AllBlocksDone());

  EXPECT_TRUE(task.OwnsCommand(50));
  // Pausing gives up the owned commands, the in-flight entries and the block list together. After
  // a resume the list is empty and has to be filled again before blocks can be sent.
  task.Pause();
  EXPECT_EQ(host.paused, 1);
  EXPECT_FALSE(task.OwnsCommand(50));
  EXPECT_EQ(task.CountBlocksInFlight(), 0);
  EXPECT_TRUE(task.Blocks().empty());
  task.OnBlockProgress(50, 10);  // ignored while paused
  task.ClearPause();
  EXPECT_EQ(host.paused, 0);
}

TEST(TransferTask, BlockLimitsFollowSpeedAndRunningTasks) {
  struct Case {
    int speed, running, upload;
  } uploads[] = {{0, 1, 5}, {0, 0, 5}, {800, 1, 10}, {5000, 5, 5}, {50, 5, 2}, {5000, 40, 1}};
  for (const Case& c : uploads) EXPECT_EQ(CSyncUploadFile::BlockLimit(c.speed, c.running), c.upload) << c.speed << " " << c.running;
  struct DCase {
    int speed, running, limit;
  } downloads[] = {{800, 4, 2}, {800, 3, 5}, {1001, 9, 5}, {5001, 1, 10}};
  for (const DCase& c : downloads) EXPECT_EQ(CSyncDownloadFile::BlockLimit(c.speed, c.running), c.limit) << c.speed;
}

TEST(TransferTask, CompressionOnlyWhereItPays) {
  QuietHost host;
  std::string text(100000, 'a');
  std::string random(100000, '\0');
  uint32_t x = 1;
  // A fixed seed gives the same bytes on every run. The multiplication wraps modulo 2^32, which is
  // well defined for unsigned numbers, and the top byte is used because the low bits of such a
  // generator repeat after short periods.
  for (char& c : random) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  std::vector<unsigned char> out(CSyncUploadFile::kWorkBufferSize);
  struct Case {
    const char* name;
    std::string data;
    const wchar_t* path;
    // The rows differ from the accepted "text" row in one respect each. The extension is matched
    // without regard to case, 511 bytes are too few however well they shrink, and the dot in
    // "\dir.x\noext" belongs to the folder, so that file has no extension.
    bool expect;
  } cases[] = {
      {"text", text, L"\\a.txt", true},
      {"blacklisted", text, L"\\a.MP4", false},
      {"small", std::string(511, 'a'), L"\\a.txt", false},
      {"no extension", text, L"\\dir.x\\noext", true},
      {"random", random, L"\\a.bin", false},
  };
  for (const Case& c : cases) {
    // A new task for each row, since one refusal for poor shrinking would turn compression off for
    // the rows after it.
    OpenTask task(host, 1, CloudNode());
    // The length works both ways: the buffer's capacity going in, the compressed size coming out.
    // It must be set anew before a call that is to have the whole buffer.
    uint32_t length = static_cast<uint32_t>(out.size());
    std::wstring ratio;
    EXPECT_EQ(task.CompressBlock(reinterpret_cast<const unsigned char*>(c.data.data()), static_cast<uint32_t>(c.data.size()),
                                 out.data(), length, c.path, ratio),
              c.expect)
        << c.name;
  }
  // After a block that does not shrink enough, the rest of the file goes uncompressed.
  OpenTask task(host, 1, CloudNode());
  uint32_t length = static_cast<uint32_t>(out.size());
  std::wstring ratio;
  EXPECT_FALSE(task.CompressBlock(reinterpret_cast<const unsigned char*>(random.data()), 100000, out.data(), length, L"\\f", ratio));
  EXPECT_FALSE(task.CompressBlock(reinterpret_cast<const unsigned char*>(text.data()), 100000, out.data(), length, L"\\f", ratio));
}

// Blocks are looked at before they are deflated, so that incompressible ones cost no whole
// trial; whatever the look, a block that deflates to the set ratio goes compressed, byte for
// byte as zlib deflates it at the set level, and one that does not goes as read.
TEST(TransferTask, ALookBeforeDeflatingChangesNothingThatIsSent) {
  QuietHost host;
  uint32_t x = 7;
  // The state x is captured by reference, so each call continues the sequence and no two samples
  // start with the same bytes.
  auto random = [&](size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    return bytes;
  };
  // Appends whole copies until the size is reached, then cuts: 30 KiB pieces for 524288 bytes take
  // 18 copies, of which the last is cut. That period still fits deflate's 32 KiB window, so the
  // repetition can be found.
  auto repeated = [](const std::string& piece, size_t n) {
    std::string bytes;
    while (bytes.size() < n) bytes += piece;
    return bytes.substr(0, n);
  };
  std::string words;
  // The changing number keeps the text from being one short phrase repeated, which would shrink
  // far more than ordinary text.
  for (int i = 0; words.size() < 524288; ++i) words += "block " + std::to_string(i * 7919 % 100003) + " of the upload; ";
  std::string sparse = random(100 * 1024);
  for (size_t i = 0; i < sparse.size(); i += 4) sparse[i] = 0;
  std::string holes = random(100 * 1024);
  // About 80 KiB of 100 KiB stay random, so the block deflates to roughly 80 %, close under the
  // limit of 85.
  std::fill(holes.begin() + 40000, holes.begin() + 40000 + 20 * 1024, '\0');
  std::string tail = random(512 * 1024);
  // Here the part that shrinks is at the very end: 412 of 512 KiB are random, again about 80 %. A
  // look at the beginning alone would take the block for incompressible.
  std::fill(tail.end() - 100 * 1024, tail.end(), '\x55');
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"random", random(100 * 1024)},
      {"random, a whole block", random(524288)},
      {"random, below the looked-at size", random(20000)},
      {"text", words.substr(0, 100 * 1024)},
      {"text, a whole block", words.substr(0, 524288)},
      {"random with every fourth byte zero", sparse},
      {"random with a fifth of zeros inside", holes},
      {"random ending in a run", tail},
      {"4 KiB of random bytes over and over", repeated(random(4096), 100 * 1024)},
      {"30 KiB of random bytes over and over", repeated(random(30 * 1024), 524288)},
      {"text and random bytes, half and half", words.substr(0, 50 * 1024) + random(50 * 1024)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* source = reinterpret_cast<const unsigned char*>(c.data.data());
    const uint32_t size = static_cast<uint32_t>(c.data.size());
    // compressBound gives zlib's worst case, so the reference run cannot fail for lack of room.
    std::vector<unsigned char> deflated(compressBound(size));
    uLongf deflatedLength = deflated.size();
    ASSERT_EQ(compress2(deflated.data(), &deflatedLength, source, size, 6), Z_OK);
    // The division drops the fraction, so the limit is in effect below 86 %: of 102400 bytes,
    // 87961 give 85 and pay, while 88064 give 86 and do not.
    const bool pays = deflatedLength * 100 / size <= 85;
    OpenTask task(host, 1, CloudNode());
    std::vector<unsigned char> out(CSyncUploadFile::kWorkBufferSize);
    uint32_t length = static_cast<uint32_t>(out.size());
    std::wstring ratio;
    ASSERT_EQ(task.CompressBlock(source, size, out.data(), length, L"\\f.bin", ratio), pays);
    // The ratio text is filled in whether or not the block goes compressed.
    EXPECT_NE(ratio.find(L"rate:"), std::wstring::npos);
    if (pays) {
      // Compares the bytes and not just the size, and reads only the first length bytes, as the
      // rest of the buffer is not part of the result.
      EXPECT_EQ(std::string(out.begin(), out.begin() + length),
                std::string(deflated.begin(), deflated.begin() + static_cast<long>(deflatedLength)));
    } else {
      // The rest of the file goes as read, also a block that would shrink.
      length = static_cast<uint32_t>(out.size());
      EXPECT_FALSE(task.CompressBlock(reinterpret_cast<const unsigned char*>(words.data()), 100 * 1024, out.data(),
                                      length, L"\\f.bin", ratio));
    }
  }
}

TEST(TransferTask, HostsFromTheReplyGroup) {
  QuietHost host;
  HostGroup group;
  group.http = L"h.host";
  group.addr1[0] = L"a1";
  group.addr1[2] = L"D";
  group.addr2[0] = L"a2";
  group.addr2[2] = L"p";
  group.backup = L"b1,b2";
  host.env.dnsCross = 0;
  OpenTask up(host, 1, CloudNode());
  up.SetTransferHosts(group);
  EXPECT_EQ(up.CurrentHost(), L"h.host");
  // The host in use also heads the list. a1, marked "D", is left out, a2, marked "p", follows, and
  // the backup hosts come last.
  EXPECT_EQ(up.HostList(), L"h.host,a2,b1,b2");
  CSyncDownloadFile down(host, 1, CloudNode());
  down.SetTransferHosts(group);
  // The download task builds the same list but ends it with a comma.
  EXPECT_EQ(down.HostList(), L"h.host,a2,b1,b2,");
  host.env.dnsCross = 1;
  up.SetTransferHosts(group);
  // With dnsCross on, a1 takes the place of the http host. The list is built afresh on each call,
  // so nothing of the earlier one remains.
  EXPECT_EQ(up.HostList(), L"a1,a2,b1,b2");
  HostGroup urls;
  urls.url1 = L"u1";
  urls.url2 = L"u2";
  // A group with full addresses is treated differently: url1 becomes the current host and is not
  // repeated in the list, which holds url2 alone.
  up.SetTransferHosts(urls);
  EXPECT_EQ(up.CurrentHost(), L"u1");
  EXPECT_EQ(up.HostList(), L"u2");
}

// ---- outside-upload list and copy cache ----

class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart. The folder is removed first because a
    // run that was aborted may have left one of the same name.
    dir = fs::path(::testing::TempDir()) / ("tables-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void WriteRecord(const fs::path& path, const std::wstring& text) {
    const std::string bytes = win::WideToUtf16Le(text);
    // The text is stored as UTF-16 little-endian inside an archive file, and 1 means success. A
    // failed ASSERT leaves only this helper, so the test itself goes on.
    ASSERT_EQ(engine::WriteArchiveFile(path.wstring().c_str(), bytes.data(), static_cast<int>(bytes.size()), 0, 0, 0, 0), 1);
  }
  fs::path dir;
};

TEST_F(Tables, CopyCacheLoadsThreeFieldLinesAndCorrectsFutureTimes) {
  // Two of the four lines are taken: "bad" has two fields and "four" has four, where three are
  // needed.
  WriteRecord(dir / "cpsrc.dat", L"A\\X.txt\t/src/x\t100\nb.txt\t/src/b\t4000000000\nbad\tline\nfour\ta\tb\tc\n");
  CopyCache cache;
  cache.Load((dir / "cpsrc.dat").wstring());
  EXPECT_EQ(cache.Size(), 2u);
  CopyCacheEntry entry;
  // Stored as "A\X.txt" and found as "a\x.txt": lookups ignore case.
  ASSERT_TRUE(cache.Get(L"a\\x.txt", entry));
  EXPECT_EQ(entry.time, 100u);
  ASSERT_TRUE(cache.Get(L"B.TXT", entry));
  // 4000000000 seconds lie near the end of the 21st century. Correcting such a time marks the
  // cache as changed, so that the save below has something to write.
  EXPECT_LT(entry.time, 4000000000u);
  EXPECT_TRUE(cache.Changed());
  EXPECT_TRUE(cache.Save());

  CopyCache again;
  again.Load((dir / "cpsrc.dat").wstring());
  EXPECT_EQ(again.Size(), 2u);
  // The corrected time was saved, so loading it again needs no correction.
  EXPECT_FALSE(again.Changed());

  // Find answers the source only while it still matches.
  std::ofstream(dir / "src.bin") << "12345";
  const uint32_t mtime = 1600000000;
  // Sets a known modification time, since Find compares it with the one passed in.
  ASSERT_TRUE(engine::SetFileTimes((dir / "src.bin").wstring(), 0, mtime));
  again.Add(L"\\Copy.bin", (dir / "src.bin").wstring());
  EXPECT_EQ(again.Find(L"\\copy.bin", mtime, 0, 5), (dir / "src.bin").wstring());
  // The file holds five bytes; asking for six is a mismatch and gives an empty string, not an
  // error.
  EXPECT_EQ(again.Find(L"\\copy.bin", mtime, 0, 6), L"");
}

TEST_F(Tables, OutUploadListPagesRoundTrip) {
  const std::wstring path = (dir / "out.dat").wstring();
  OutUploadList list;
  list.Load(path);
  // About 600,000 characters of lines: two pages.
  for (int i = 0; i < 6000; ++i)
    list.Set({L"/outside/" + std::wstring(60, L'x') + std::to_wstring(i), L"dest\\" + std::to_wstring(i) + L".bin",
              uint64_t(5000000000) + i, static_cast<uint32_t>(i)});
  ASSERT_TRUE(list.Save(false));
  // The first page is the path itself and the second has ".1" appended, so two pages end there.
  EXPECT_TRUE(fs::exists(path + L".1"));
  EXPECT_FALSE(fs::exists(path + L".2"));
  OutUploadList loaded;
  loaded.Load(path);
  EXPECT_EQ(loaded.Records().size(), 6000u);
  OutUploadRecord r;
  ASSERT_TRUE(loaded.Get(L"DEST\\17.bin", r));
  // 5000000000 + 17, beyond 32 bits, so the size is seen to survive the text form whole.
  EXPECT_EQ(r.size, 5000000017ull);
  EXPECT_EQ(r.mtime, 17u);

  // A shorter list leaves no stale page behind; throttled saves wait their time.
  OutUploadList small;
  small.Load(path);
  for (const auto& rec : small.Records()) small.Remove(rec.destination);
  small.Set({L"/s", L"d", 1, 2});
  EXPECT_TRUE(small.Save(false));
  EXPECT_FALSE(fs::exists(path + L".1"));
  small.Set({L"/s2", L"d2", 1, 2});
  // Comes right after a successful save, so the throttled call writes nothing and answers false.
  EXPECT_FALSE(small.Save(true));
}

TEST_F(Tables, OutUploadListSkipsBadLinesAndStopsAtTheFirstMissingPage) {
  const fs::path out = dir / "out.dat";
  // Lines one and two name the same destination in different case, and the empty size of the
  // second reads as 0. The third has no destination, the fourth has three fields and the last is
  // blank, so one record comes from this page.
  WriteRecord(out, L"/a\tDir\\F.txt\t10\t20\n/b\tdir\\f.TXT\t\t21\n/c\t\t1\t2\n/d\tx\t1\n\n");
  WriteRecord(dir / "out.dat.1", L"/e\tp1\t3\t4\n");
  // There is no page 2, so loading ends after page 1 and this one is not read. The second record
  // therefore is p1.
  WriteRecord(dir / "out.dat.3", L"/g\tp3\t3\t4\n");
  OutUploadList list;
  list.Load(out.wstring());
  const auto records = list.Records();
  ASSERT_EQ(records.size(), 2u);
  OutUploadRecord r;
  ASSERT_TRUE(list.Get(L"dir\\f.txt", r));
  EXPECT_EQ(r.source, L"/b");  // the later line wins
  EXPECT_EQ(r.size, 0u);
  EXPECT_TRUE(list.Get(L"p1", r));
  EXPECT_FALSE(list.Get(L"p3", r));
}

}  // namespace
