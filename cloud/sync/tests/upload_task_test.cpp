// The block upload against made-up replies: which files go up as one request, a file the
// service holds whole, the end at an address reply that commits by itself, and the
// compression rule of a black-listed extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "sync/transfer/transfer_task.h"
#include "transfer_fakes.h"

using namespace skysync;
namespace fs = std::filesystem;

namespace {

constexpr size_t kBlock = engine::kBlockSize;

std::string RandomBytes(size_t n) {
  std::mt19937 gen(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

class UploadTaskTest : public skysync::testing::TransferTaskTest {
 protected:
  std::string ExtraIni() const override { return "fast_up_filesize=524288\n"; }

  // Writes the file, hashes it and answers the address request with a host (and the
  // service's compression allowed).
  CSyncUploadFile* Start(const std::string& name, const std::string& bytes, int32_t autoCommit = 0) {
    std::ofstream(fs::path(folder_) / name, std::ios::binary) << bytes;
    SyncFileRecord record;
    record.serverPath = L"\\" + std::wstring(name.begin(), name.end());
    record.name = record.serverPath.substr(1);
    record.size = static_cast<int64_t>(bytes.size());
    auto* task = new CSyncUploadFile(*host_, record);
    task->DoSync();
    EXPECT_EQ(host_->sent, std::vector<int32_t>{kCmdUploadAddr});
    auto address = std::make_unique<UploadAddressRecord>();
    address->group.host = L"up.test";
    address->tk = L"tk1";
    address->compress = 1;
    address->autoCommit = autoCommit;
    address->ver = 3;
    task->OnCommand(*Reply(kCmdUploadAddr, 1, std::move(address)));
    return task;
  }

  // Answers the comparison: `held` says which blocks the service has.
  void Compare(CSyncUploadFile* task, const std::vector<bool>& held) {
    ASSERT_EQ(host_->sent.back(), kCmdUploadRequest);
    auto check = std::make_unique<UploadCheckRecord>();
    check->tid = L"t1";
    for (size_t i = 0; i < held.size(); ++i) {
      BlockInfo b;
      b.index = static_cast<int32_t>(i + 1);
      b.flag = held[i] ? 1 : 0;
      b.hash = Hash(i);
      check->blocks.push_back(b);
    }
    task->OnCommand(*Reply(kCmdUploadRequest, static_cast<uint32_t>(host_->sent.size()), std::move(check)));
  }

  std::wstring Hash(size_t index) const { return hashes_.at(index); }

  // The block hashes of the file, in order, as the task's comparison request lists them.
  void KeepHashes(const std::string& bytes) {
    hashes_.clear();
    for (size_t offset = 0; offset < bytes.size(); offset += kBlock) {
      const size_t n = std::min(kBlock, bytes.size() - offset);
      hashes_.push_back(engine::HashBuffer(bytes.data() + offset, n, engine::kHashSha1));
    }
  }

  std::vector<std::wstring> hashes_;
};

TEST_F(UploadTaskTest, FilesUpToTheFastLimitGoUpAsOneRequestAndTheCommitEndsThem) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"empty.bin", ""}, {"one.bin", RandomBytes(kBlock)}, {"small.bin", RandomBytes(1000)}};
  for (const Case& c : cases) {
    host_ = std::make_unique<skysync::testing::FakeHost>(folder_);
    CSyncUploadFile* task = Start(c.name, c.bytes);
    ASSERT_EQ(host_->sent.back(), kCmdUploadFile) << c.name;
    EXPECT_TRUE(host_->requests.back().body == c.bytes) << c.name;  // random bytes do not compress
    EXPECT_EQ(host_->requests.back().params.GetParam(L"compress"), L"") << c.name;
    auto commit = std::make_unique<CommitRecord>();
    commit->autoCommit = 1;
    commit->ver = 2;
    task->OnCommand(*Reply(kCmdUploadFile, 2, std::move(commit)));
    ASSERT_TRUE(host_->ended) << c.name;
    EXPECT_EQ(host_->endType, kErrOk) << c.name;
    EXPECT_EQ(host_->sent.size(), 2u) << c.name;
  }
}

TEST_F(UploadTaskTest, AFileTheServiceHoldsWholeIsCommittedAtOnce) {
  const std::string bytes = RandomBytes(2 * kBlock + 10);
  KeepHashes(bytes);
  CSyncUploadFile* task = Start("held.bin", bytes);
  Compare(task, {true, true, true});
  EXPECT_EQ(host_->sent, (std::vector<int32_t>{kCmdUploadAddr, kCmdUploadRequest, kCmdUploadCommit}));
  EXPECT_EQ(task->HeldBytes(), bytes.size());
  EXPECT_EQ(task->BlocksSent(), 0u);
  auto commit = std::make_unique<CommitRecord>();
  commit->autoCommit = 1;
  task->OnCommand(*Reply(kCmdUploadCommit, 3, std::move(commit)));
  ASSERT_TRUE(host_->ended);
  EXPECT_EQ(host_->endType, kErrOk);
}

TEST_F(UploadTaskTest, AnAddressReplyThatCommitsByItselfEndsTheUpload) {
  Start("known.bin", RandomBytes(3 * kBlock), 1);
  ASSERT_TRUE(host_->ended);
  EXPECT_EQ(host_->endType, kErrOk);
  EXPECT_EQ(host_->sent, std::vector<int32_t>{kCmdUploadAddr});
}

// Blocks of a black-listed extension never compress; others do when it pays.
TEST_F(UploadTaskTest, ABlackListedExtensionSendsEveryBlockUncompressed) {
  const std::string text = std::string(kBlock, 'a') + std::string(kBlock, 'b');
  KeepHashes(text);
  for (const auto& [name, compressed] : {std::pair<std::string, bool>{"film.mp4", false}, {"notes.txt", true}}) {
    host_ = std::make_unique<skysync::testing::FakeHost>(folder_);
    CSyncUploadFile* task = Start(name, text);
    Compare(task, {false, false});
    int blocks = 0;
    for (const SendRequest& r : host_->requests) {
      if (r.command != kCmdUploadBlock) continue;
      ++blocks;
      EXPECT_EQ(r.params.GetParam(L"compress") == L"1", compressed) << name;
      EXPECT_EQ(r.body.size() < kBlock, compressed) << name;
    }
    EXPECT_EQ(blocks, 2) << name;
    delete task;  // still waiting for its block replies
  }
}

}  // namespace
