// The block download against made-up replies: a block list that came without blocks (the
// parser drops the blocks of a list whose count disagrees), bodies longer or shorter than
// their block, and a body whose digest is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/hash.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/base/settings.h"
#include "sync/transfer/transfer_task.h"
#include "sync_temp.h"
#include "transfer_fakes.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/text.h"

using namespace skysync;
using skysync::testing::FakeHost;
namespace fs = std::filesystem;

namespace {

class DownloadTaskTest : public skysync::testing::TransferTaskTest {
 protected:
  // Starts a download of `size` bytes and answers its information request.
  CSyncDownloadFile* Start(int64_t size, const std::wstring& hash) {
    SyncFileRecord record;
    record.serverPath = L"\\f.bin";
    record.name = L"f.bin";
    record.size = size;
    record.contentHash = hash;
    record.modifyTime = 1600000000;
    auto* task = new CSyncDownloadFile(*host_, record);
    task->Start();
    auto info = std::make_unique<DownloadInfoRecord>();
    info->file = record;
    info->group.host = L"h.test";
    task->OnCommand(*Reply(kCmdDownloadInfo, 1, std::move(info)));
    return task;
  }
};

TEST_F(DownloadTaskTest, AListWithoutBlocksMakesAnEmptyFileOrEndsWithServerData) {
  CSyncDownloadFile* empty = Start(0, L"da39a3ee5e6b4b0d3255bfef95601890afd80709");
  empty->OnCommand(*Reply(kCmdMetaInfo, 2, std::make_unique<BlockListRecord>()));
  ASSERT_TRUE(host_->ended);
  EXPECT_EQ(host_->endType, kErrOk);
  EXPECT_EQ(fs::file_size(fs::path(folder_) / "f.bin"), 0u);

  fs::remove(fs::path(folder_) / "f.bin");
  host_ = std::make_unique<FakeHost>(folder_);
  CSyncDownloadFile* task = Start(5, L"ab");
  const std::wstring temp = task->TempPath();
  task->OnCommand(*Reply(kCmdMetaInfo, 2, std::make_unique<BlockListRecord>()));
  ASSERT_TRUE(host_->ended);
  EXPECT_EQ(host_->endType, kErrServerData);
  EXPECT_FALSE(fs::exists(fs::path(folder_) / "f.bin"));
  EXPECT_FALSE(fs::exists(temp));  // a wrong-sized file is not kept for a resume
}

TEST_F(DownloadTaskTest, BlockBodiesAreCutToTheirSizeAndAWrongDigestWritesNothing) {
  const std::string bytes = "hello block";
  const std::wstring hash = engine::HashBuffer(bytes.data(), bytes.size(), engine::kHashSha1);
  for (const auto& [body, type] : {std::pair<std::string, int32_t>{bytes + "tail", kErrOk},
                                   std::pair<std::string, int32_t>{bytes.substr(0, 5), kErrServerData},
                                   std::pair<std::string, int32_t>{"garbage!!!!", kErrServerData}}) {
    fs::remove(fs::path(folder_) / "f.bin");
    host_ = std::make_unique<FakeHost>(folder_);
    CSyncDownloadFile* task = Start(static_cast<int64_t>(bytes.size()), L"whole");
    const std::wstring temp = task->TempPath();
    auto list = std::make_unique<BlockListRecord>();
    BlockInfo block;
    block.index = 1;
    block.size = static_cast<int32_t>(bytes.size());
    block.hash = hash;
    list->blocks.push_back(block);
    task->OnCommand(*Reply(kCmdMetaInfo, 2, std::move(list)));
    ASSERT_EQ(host_->sent.back(), kCmdDownloadBlock);
    EXPECT_EQ(host_->blockRequests, std::vector<std::wstring>{std::to_wstring(bytes.size()) + L"@h.test|"});
    task->OnCommand(*Reply(kCmdDownloadBlock, 3, nullptr, body));
    ASSERT_TRUE(host_->ended) << body;
    EXPECT_EQ(host_->endType, type) << body;
    if (type == kErrOk) {
      std::ifstream in(fs::path(folder_) / "f.bin", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    } else {
      EXPECT_FALSE(fs::exists(fs::path(folder_) / "f.bin"));
      EXPECT_EQ(fs::file_size(temp), 0u);  // nothing unverified was written
    }
  }
}

}  // namespace
