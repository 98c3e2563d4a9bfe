// A cut of cloud rows that a file manager pasted into a local folder: a source leaves the
// cloud only when its pasted target holds all of it (its downloaded copies: sizes and times).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "binding_support.h"
#include "dialogs_test_support.h"
#include "shell/clipboard.h"
#include "view_fixture.h"
#include "win/text.h"
#include "win/time.h"

namespace {

using desk::testing::Item;
using skyapi::FileItemRecord;
namespace fs = std::filesystem;

class NetDiskCutTest : public netdisk_view_test::ViewFixture {
 protected:
  void TearDown() override {
    EmptyClipboardFor(nullptr);
    ViewFixture::TearDown();
  }
  // Cloud items all changed at kWhen; a downloaded copy carries that time.
  static constexpr int64_t kWhen = 1700000000;
  FileItemRecord Known(const std::wstring& path, uint64_t size, bool folder = false) {
    FileItemRecord r = Item(path, skyapi::kItemSynced, folder);
    r.size = size;
    const FILETIME ft = win::UnixSecondsToFileTime(kWhen);
    r.modified = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    engine->items[path] = r;
    return r;
  }
  void Write(const std::wstring& path, size_t bytes, int64_t time = kWhen) {
    const std::string name = win::WideToUtf8(path);
    fs::create_directories(fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << std::string(bytes, 'x');
    struct timespec times[2] = {{time, 0}, {time, 0}};
    utimensat(AT_FDCWD, name.c_str(), times, 0);
  }
  std::vector<std::wstring> Removed() {
    std::vector<std::wstring> out;
    for (const auto& call : engine->calls)
      if (call.op == "RemoveItem") out.push_back(call.a);
    return out;
  }
  INetDiskViewHost host;
};

TEST_F(NetDiskCutTest, ACutSourceLeavesTheCloudOnlyWhenItsPastedTargetIsComplete) {
  const std::wstring out = temp.Path("pasted");
  // whole.txt arrived whole, short.txt only in part, missing.txt not at all, older.txt is
  // another file of its name and size that was there before; the folder full/ with both its
  // files, part/ without one of them, stale/ with a file of another time.
  const FileItemRecord rows[] = {Known(At(L"whole.txt"), 5),      Known(At(L"short.txt"), 9),
                                 Known(At(L"missing.txt"), 3),    Known(At(L"older.txt"), 4),
                                 Known(At(L"full"), 0, true),     Known(At(L"part"), 0, true),
                                 Known(At(L"stale"), 0, true)};
  Known(At(L"full/a.txt"), 2);
  Known(At(L"full/sub"), 0, true);
  Known(At(L"full/sub/b.txt"), 4);
  Known(At(L"part/a.txt"), 2);
  Known(At(L"part/b.txt"), 6);
  Known(At(L"stale/c.txt"), 3);
  Write(out + L"/whole.txt", 5);
  Write(out + L"/older.txt", 4, kWhen - 60);
  Write(out + L"/stale/c.txt", 3, kWhen + 60);
  Write(out + L"/short.txt", 4);
  Write(out + L"/full/a.txt", 2);
  Write(out + L"/full/sub/b.txt", 4);
  Write(out + L"/part/a.txt", 2);
  CreateView(host);
  ListRoot(std::vector<FileItemRecord>(std::begin(rows), std::end(rows)));
  {
    // Each row found and selected under one hold: the list's sort may move the rows between.
    CListItemsLock lock(dlg->List());
    for (const FileItemRecord& r : rows)
      ASSERT_TRUE(dlg->List().SelectItem(dlg->List().FindItem(r.localPath), true, true)) << win::WideToUtf8(r.localPath);
  }
  dlg->CopySelectionToClipboard(false);
  ASSERT_TRUE(dlg->IsCutPending());
  for (const wchar_t* name : {L"whole.txt", L"short.txt", L"missing.txt", L"older.txt", L"full", L"part", L"stale"})
    dlg->NotePastedTarget(At(name), out + L"/" + name);
  dlg->NotePastedTarget(At(L"other.txt"), out + L"/other.txt");  // not cut: not taken

  std::vector<std::wstring> removed = dlg->FinishCutMove();
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::wstring>{At(L"full"), At(L"whole.txt")}));
  EXPECT_EQ(Removed().size(), 2u);
  EXPECT_FALSE(dlg->IsCutPending());
  // Nothing more is removed later: the cut has ended.
  dlg->OnTransfersFinished();
  EXPECT_EQ(Removed().size(), 2u);
}

}  // namespace
