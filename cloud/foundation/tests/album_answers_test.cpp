/*
 * Feeds literal JSON to the download-information and block-list parsers and compares the typed
 * fields, including values past 32 bits, numbers sent as text and input of the wrong shape.
 */
#include "foundation/album_answers.h"

#include <gtest/gtest.h>
#include <json/reader.h>

namespace {
Json::Value Parse(const char* text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}
}  // namespace

TEST(AlbumAnswers, DownloadInformationKeepsSixtyFourBitSizes) {
  const Json::Value root = Parse(R"({"data":{"file_info":{"n9":{
      "fpath":"相册/大文件.mov","fhash":"ab12","fsize":5000000000,"create_time":1600000000,
      "modify_time":"1650000000","dt":"tok","compress":1,"http":"p.example",
      "addr_1":",x,p","addr_2":"a2.example,y","backup":"b.example"}}}})");
  auto answer = ParseDownloadInfoAnswer(root, L"n9");
  EXPECT_EQ(answer->record.path, L"相册/大文件.mov");
  // 5000000000 does not fit 32 bits; cut to them it would read 705032704.
  EXPECT_EQ(answer->record.size, 5000000000LL);
  EXPECT_EQ(answer->record.modifyTime, 1650000000);
  EXPECT_EQ(answer->downloadToken, L"tok");
  EXPECT_EQ(answer->compress, 1);
  ASSERT_EQ(answer->addresses.size(), 1u);  // addr_2 has two parts only
  EXPECT_EQ(answer->addresses[0].host, L"p.example");  // empty host: the default host
  // addr_1 names the type p, but an entry that falls back to the default host is expected to come
  // out with type d.
  EXPECT_EQ(answer->addresses[0].type, L"d");
  EXPECT_EQ(answer->backup, L"b.example");
  // An unknown node and a root that is not an object both yield an answer with an empty path, so
  // the path, not the pointer, shows the miss.
  EXPECT_TRUE(ParseDownloadInfoAnswer(root, L"other")->record.path.IsEmpty());
  EXPECT_TRUE(ParseDownloadInfoAnswer(Parse("[1,2]"), L"n9")->record.path.IsEmpty());
}

TEST(AlbumAnswers, BlockList) {
  auto answer = ParseBlockListAnswer(Parse(R"({"data":{"fsize":"4295491584","btotal":2,"block_info":[
      {"bsize":524288,"boffset":4294967296,"bhash":"h1","dt":"t1"},
      {"bsize":-5,"boffset":"4295491584","bhash":"h2","dt":"t2"}]}})"));
  EXPECT_EQ(answer->fileSize, 4295491584LL);
  EXPECT_EQ(answer->blockTotal, 2);
  ASSERT_EQ(answer->blocks.size(), 2u);
  EXPECT_EQ(answer->blocks[0].offset, 4294967296LL);
  EXPECT_EQ(answer->blocks[0].size, 524288u);
  EXPECT_EQ(answer->blocks[1].size, 0u);  // refused later by the download
  EXPECT_EQ(answer->blocks[1].token, L"t2");
  // block_info is an object here instead of an array, and the list stays empty.
  EXPECT_TRUE(ParseBlockListAnswer(Parse(R"({"data":{"block_info":{}}})"))->blocks.empty());
}
