// What the net-disk tests share: temporary folders, a scripted engine for the file worker
// and a scripted user that answers its questions from a table.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "netdisk/file_operate.h"
#include "win/text.h"

namespace netdisk_testing {

namespace fs = std::filesystem;

inline std::string MakeTempDir(const std::string& base) {
  std::string tmpl = base + "/netdisk-XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

inline std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

inline void Write(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::wstring W(const std::string& path) { return win::Utf8ToWide(path); }
inline std::string U(const std::wstring& path) { return win::WideToUtf8(path); }

// The engine binding as the worker sees it: the mirror is a folder on disk, the cloud a
// set of paths; uploads and pending paths are written down.
class ScriptedEngine : public IFileOperateEngine {
 public:
  struct Upload {
    std::wstring target, source;
    bool oldCopyPresent;  // a file stood at the target when the upload was queued
  };
  std::wstring root;
  std::set<std::wstring> cloud;  // paths the cloud holds beyond what is on disk
  std::uint64_t freeSpace = 1ull << 40;
  std::uint64_t limit = 0;
  bool uploadAnswer = true;
  std::vector<Upload> uploads;
  std::vector<std::wstring> pending;
  std::vector<int> resets;
  int thumbClears = 0;

  std::wstring GetDiskRoot() override { return root; }
  bool HasFile(const std::wstring& path) override {
    std::lock_guard<std::mutex> hold(lock_);
    return cloud.count(path) || fs::exists(U(path));
  }
  bool IsPathTooLong(const std::wstring& path) override { return path.size() - root.size() >= 256; }
  std::uint64_t FreeCloudSpace() override { return freeSpace; }
  std::uint64_t SingleFileLimit() override { return limit; }
  bool UploadOutside(const std::wstring& target, const std::wstring& source) override {
    std::lock_guard<std::mutex> hold(lock_);
    uploads.push_back({target, source, fs::is_regular_file(U(target))});
    return uploadAnswer;
  }
  void AddPendingPath(const std::wstring& path) override {
    std::lock_guard<std::mutex> hold(lock_);
    pending.push_back(path);
  }
  void ClearThumbRequests() override { ++thumbClears; }
  void ResetStopFlag(int result) override { resets.push_back(result); }
  void WatchSpace(IFileOperateSpaceWatcher* w) override {
    std::lock_guard<std::mutex> hold(lock_);
    watcher = w;
  }
  void RefreshUserInfo() override { ++refreshes; }
  // What the engine does when fresh figures arrive.
  void DeliverFigures() {
    std::lock_guard<std::mutex> hold(lock_);
    if (watcher != nullptr) watcher->OnSpaceFiguresUpdated();
  }
  IFileOperateSpaceWatcher* watcher = nullptr;
  int refreshes = 0;

  std::vector<std::wstring> UploadTargets() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::wstring> out;
    for (const Upload& u : uploads) out.push_back(u.target);
    return out;
  }

 private:
  std::mutex lock_;
};

// Answers each question from a table by kind (a kind missing from it stops the run), and
// writes down what it was asked and told.
class ScriptedUser : public IFileOperateUser {
 public:
  struct Asked {
    int kind;
    std::wstring source, target;
    std::uint64_t size;
  };
  std::map<int, int> answers;
  std::map<int, bool> applyToAll;  // kinds answered with the box ticked
  std::vector<Asked> asked;
  std::vector<std::wstring> done;  // sources of the carried entries
  std::vector<bool> doneCancelled;
  int finished = 0;
  std::vector<std::wstring> statusTexts;
  std::vector<std::wstring> desktops;
  bool windowGone = false;

  bool Ask(FileOperateRequest& request, int /*itemCount*/) override {
    if (windowGone) return false;
    asked.push_back({request.kind, request.source, request.target, request.size});
    const auto it = answers.find(request.kind);
    const int answer = it == answers.end() ? kAnswerStop : it->second;
    request.answer.store(answer);
    if (applyToAll[request.kind]) ApplyToAllAnswer(request, answer);
    return true;
  }
  // Runs after each carried entry (plays a user who changes the sources meanwhile).
  std::function<void(const FileOperateItem&)> afterDone;
  void ItemDone(const FileOperateItem& item, bool cancelled) override {
    done.push_back(item.source);
    doneCancelled.push_back(cancelled);
    if (afterDone) afterDone(item);
  }
  void Finished(bool) override { ++finished; }
  void Status(const std::wstring& text) override { statusTexts.push_back(text); }
  void DesktopChanged(const std::wstring& desktop) override { desktops.push_back(desktop); }

  std::vector<int> AskedKinds() const {
    std::vector<int> kinds;
    for (const Asked& a : asked) kinds.push_back(a.kind);
    return kinds;
  }
};

// An outside folder with the sources and a mirror folder that is the disk root.
class FileOperateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = MakeTempDir(TempBase());
    ASSERT_FALSE(base_.empty());
    fs::create_directories(base_ + "/outside");
    fs::create_directories(base_ + "/mirror");
    engine.root = W(base_ + "/mirror");
    worker.SetDesktopFolder(W(base_ + "/desktop"));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  std::string Out(const std::string& relative) const { return base_ + "/outside/" + relative; }
  std::string Mirror(const std::string& relative = "") const {
    return relative.empty() ? base_ + "/mirror" : base_ + "/mirror/" + relative;
  }
  std::wstring WOut(const std::string& relative) const { return W(Out(relative)); }
  std::wstring WMirror(const std::string& relative = "") const { return W(Mirror(relative)); }
  int Run(const std::vector<std::wstring>& sources, int mode = 1, const std::wstring& target = L"") {
    return worker.Run(sources, target.empty() ? WMirror() : target, mode);
  }

  std::string base_;
  ScriptedEngine engine;
  ScriptedUser user;
  FileOperateWorker worker{engine, user};
};

}  // namespace netdisk_testing
