// The duplicate-file check over skyapi.so and the engine binding, signed in against the
// cloud service stand-in: a tree uploaded with copies, the main window's entry that opens
// the window once the engine is idle, a search of the whole space and of one folder that
// list their groups shaded, a keep rule and the deletion that sends the checked copies to
// the cloud recycle bin.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "api_client.h"
#include "clickable_controls.h"
#include "duplicate_fakes.h"
#include "press_through.h"
#include "extras/binding_services.h"
#include "extras/check_duplicate_dlg.h"
#include "extras/duplicate_list_item.h"
#include "extras/extras_entry.h"
#include "foundation/ui_config.h"
#include "skyapi_session.h"
#include "ui/list_control.h"
#include "win/folders.h"
#include "win/testing/wait.h"

namespace extras {
namespace {

namespace fs = std::filesystem;
using desk::ZErozeimpl;

constexpr std::chrono::seconds kLimit(90);

// The test's application: the folder picker answers the folder it is given; recycling goes
// through the binding as skydesk's does.
class StandInHost : public duptest::FakeHost {
 public:
  explicit StandInHost(ZErozeimpl& binding) : binding_(binding) {}
  void ConfirmRecycle(const std::vector<std::wstring>& paths, std::vector<std::wstring>* removed, HWND) override {
    recycled.push_back(paths);
    RecycleThroughBinding(binding_, paths, removed);
  }

 private:
  ZErozeimpl& binding_;
};

class DuplicateCheckOverSkyapi : public testing::SkyapiSessionTest {
 protected:
  DuplicateCheckOverSkyapi() : SkyapiSessionTest("30001") {}
  void SetUp() override {
    SkyapiSessionTest::SetUp();
    if (HasFatalFailure()) return;
    root = binding->GetDiskRoot();
    fs::create_directories(win::WideToUtf8(root));
  }
  void TearDown() override {
    CloseDuplicateCheck();
    if (dlg && IsWindow(dlg->GetHWND())) DestroyWindow(dlg->GetHWND());
    dlg.reset();
    SkyapiSessionTest::TearDown();
  }
  void Put(const std::string& relative, const std::string& bytes) {
    const fs::path target = fs::path(win::WideToUtf8(root)) / relative;
    const fs::path staged = fs::path(win::WideToUtf8(tree.Path("staging"))) / target.filename();
    fs::create_directories(staged.parent_path());
    std::ofstream(staged, std::ios::binary) << bytes;
    fs::create_directories(target.parent_path());
    fs::rename(staged, target);
  }
  bool Synced(const std::string& relative) {
    const std::wstring path = root + L"/" + win::Utf8ToWide(relative);
    return win::testing::PumpUntil([&] {
      skyapi::FileItemRecord r{};
      return binding->GetFileInfo(path, r) && r.state == skyapi::kItemSynced && r.version > 0;
    }, kLimit, Pump);
  }
  bool Idle() {
    return win::testing::PumpUntil([&] { return binding->GetSyncStatus(1).U32(skyapi::SyncStatusRecord::kDisplayStatus) == 5; }, kLimit, Pump);
  }
  // Two files of the same content synced, then the window over the binding lists them from a
  // search of the whole space, and the engine is idle again: the search's tree is compared
  // with the disk next, which builds the catalogue anew.
  void SearchTwoCopies(const std::string& content, const char* first, const char* second) {
    Put(first, content);
    Put(second, content);
    for (const char* f : {first, second}) ASSERT_TRUE(Synced(f)) << f;
    ASSERT_TRUE(Idle());
    engine = std::make_unique<BindingDuplicateEngine>(*binding);
    host = std::make_unique<StandInHost>(*binding);
    dlg = std::make_unique<CCheckDuplicateFileDlg>(engine.get(), host.get(), &config);
    ASSERT_NE(dlg->Create(nullptr), nullptr);
    ASSERT_NO_FATAL_FAILURE(Press(*dlg, L"BtnScanAll"));
    ASSERT_TRUE(win::testing::PumpUntil(
        [&] { return dlg->List()->GetCount() == 2 && !dlg->IsWorkerRunning() && !dlg->IsScanning(); }, kLimit, Pump))
        << Where(*dlg);
    ASSERT_TRUE(Idle());
  }
  // A button clicked (or a label's link, NotifyLink) in window `d` as a person reaches it:
  // shown, enabled and not covered.
  static void Press(CCheckDuplicateFileDlg& d, LPCWSTR name, int type = NotifyClick) {
    CUIControl* control = d.FindControl(name);
    ASSERT_NE(control, nullptr) << win::WideToUtf8(name);
    extrastest::PressThroughTheWindow(d.GetPaintManager(), control, "duplicate check window", type);
  }
  void PressDelete() { ASSERT_NO_FATAL_FAILURE(Press(*dlg, L"BtnDeleteFile")); }
  // The row of the path checked by hand: a click on its check box.
  void CheckRow(const std::wstring& path) {
    const auto& rows = dlg->Rows().Rows();
    const int index = rows[0].path == path ? 0 : 1;
    ASSERT_EQ(rows[index].path, path);
    auto* row = static_cast<CUIDuplicateListItem*>(dlg->List()->GetItemAt(index));
    ASSERT_NO_FATAL_FAILURE(extrastest::ClickCheckBox(dlg->GetPaintManager(), row, "duplicate check window"));
    ASSERT_EQ(dlg->Rows().Selection().size(), 1u);
  }
  // The delete button pressed and confirmed while the checked copy has become the last of its
  // content: nothing goes, no success is told, and the user is asked to search again.
  void DeleteAndExpectTheLastCopyKept(const std::wstring& checked) {
    ASSERT_NO_FATAL_FAILURE(PressDelete());
    ASSERT_TRUE(win::testing::PumpUntil([&] { return host->boxes.size() >= 2; }, kLimit, Pump));
    EXPECT_EQ(host->boxes[0].text, L"确认要删除这些文件吗？");
    EXPECT_EQ(host->boxes[1].text, L"有1个文件在扫描后已被修改或删除，没有删除，请重新扫描。");
    EXPECT_EQ(host->boxes.size(), 2u) << "no success is told";
    for (const auto& paths : host->recycled) EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(fs::exists(win::WideToUtf8(root + checked)));
  }
  // One copy kept of the two found; while this engine's change fetch is held up, the other
  // computer (a second client of the account) does `change` to the copy kept here, then the
  // user deletes: the checked copy, now the last of its content, stays in the cloud.
  void DeleteWhileAnotherComputerTakesTheKeptCopy(
      const std::function<void(cloudservice::testing::ApiClient&, const std::wstring&)>& change) {
    ASSERT_NO_FATAL_FAILURE(extrastest::ChooseFromButtonMenu(*dlg, L"BtnCheckAll", kMenuKeepOne));
    ASSERT_EQ(dlg->Rows().Selection().size(), 1u);
    const std::wstring kept = dlg->Rows().Rows()[0].path;
    const std::wstring checked = dlg->Rows().Selection().begin()->first;
    ASSERT_TRUE(server.SetFault({.method = "Incr.getIncrGlobal", .count = 20, .delayMs = 15000}));
    cloudservice::testing::ApiClient other(server);
    ASSERT_TRUE(other.Login(account));
    ASSERT_NO_FATAL_FAILURE(change(other, kept));
    ASSERT_NO_FATAL_FAILURE(DeleteAndExpectTheLastCopyKept(checked));
    EXPECT_EQ(other.Call("File.getNodeByName", {{"name", win::WideToUtf8(checked)}}).Errno(), "0")
        << "the last copy of its content is still in the cloud";
    server.ClearFaults();
  }
  // Where a search stands, for a wait that ran out: a search the window refused leaves a
  // message box or its busy title, one the engine never answered stays scanning.
  std::string Where(CCheckDuplicateFileDlg& d) {
    return "rows " + std::to_string(d.List()->GetCount()) + ", scanning " + std::to_string(d.IsScanning()) +
           ", worker " + std::to_string(d.IsWorkerRunning()) + ", title \"" +
           win::WideToUtf8(d.GetControlText(L"InfoTitle").GetData()) + "\", message boxes " +
           std::to_string(host->boxes.size());
  }
  std::vector<std::wstring> Paths(CCheckDuplicateFileDlg& d) {
    std::vector<std::wstring> out;
    for (const DuplicateRow& r : d.Rows().Rows()) out.push_back(r.path);
    return out;
  }

  CUIConfig config;
  std::unique_ptr<BindingDuplicateEngine> engine;
  std::unique_ptr<StandInHost> host;
  std::unique_ptr<CCheckDuplicateFileDlg> dlg;
  std::wstring root;
};

TEST_F(DuplicateCheckOverSkyapi, SearchesTheSpaceAndOneFolderAndRecyclesTheCheckedCopies) {
  const std::string one(3000, 'a'), two(5000, 'b');
  Put("docs/one.txt", one);
  Put("docs/one-copy.txt", one);
  Put("pics/one.txt", one);
  Put("docs/two.bin", two);
  Put("pics/two.bin", two);
  Put("pics/single.txt", std::string(700, 'c'));
  for (const char* f : {"docs/one.txt", "docs/one-copy.txt", "pics/one.txt", "docs/two.bin", "pics/two.bin",
                        "pics/single.txt"})
    ASSERT_TRUE(Synced(f)) << f;
  ASSERT_TRUE(Idle());

  // The main window's entry opens the window over the binding once the engine is idle.

  std::vector<std::wstring> tips;
  OnShowDuplicateCheck(main.hwnd, *binding, config, [&](HWND, const std::wstring& text, const std::wstring&, UINT) {
    tips.push_back(text);
    return IDOK;
  });
  ASSERT_TRUE(tips.empty());
  CCheckDuplicateFileDlg* held = HeldDuplicateCheck();
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(IsWindow(held->GetHWND()));
  EXPECT_TRUE(held->IsControlEnabled(L"CustomScan")) << "the program's folder picker chooses the folders";
  ASSERT_NO_FATAL_FAILURE(Press(*held, L"BtnScanAll"));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return held->List() != nullptr && held->List()->GetCount() == 5; }, kLimit, Pump))
      << "the whole space gave " << (held->List() ? held->List()->GetCount() : -1) << " rows";
  EXPECT_EQ(held->GroupCount(), 2);
  // Two groups: the first three rows unshaded, the next two shaded.
  std::vector<bool> shaded;
  for (int i = 0; i < 5; ++i)
    shaded.push_back((static_cast<CUIDuplicateListItem*>(held->List()->GetItemAt(i))->GetDrawFlags() & kDupShaded) != 0);
  EXPECT_TRUE(shaded == (std::vector<bool>{false, false, false, true, true}) ||
              shaded == (std::vector<bool>{false, false, true, true, true}))
      << "groups of 3 and 2 in either order";
  CloseDuplicateCheck();

  // One folder, with the test's picker: only the copies inside /docs.
  engine = std::make_unique<BindingDuplicateEngine>(*binding);
  host = std::make_unique<StandInHost>(*binding);
  host->picked = L"/docs";
  dlg = std::make_unique<CCheckDuplicateFileDlg>(engine.get(), host.get(), &config);
  ASSERT_NE(dlg->Create(nullptr), nullptr);
  // A search is refused while the engine is between runs (its periodic checks); the user
  // waits until it is idle, as the test does.
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(Press(*dlg, L"CustomScan", NotifyLink));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->List()->GetCount() == 2 && !dlg->IsWorkerRunning(); }, kLimit, Pump)) << Where(*dlg);
  std::vector<std::wstring> docs = Paths(*dlg);
  std::sort(docs.begin(), docs.end());
  EXPECT_EQ(docs, (std::vector<std::wstring>{L"/docs/one-copy.txt", L"/docs/one.txt"}));

  // The whole space again, one copy kept per group, the rest recycled.
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(extrastest::ChooseFromButtonMenu(*dlg, L"BtnSearch", kMenuScanAll));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->List()->GetCount() == 5 && !dlg->IsWorkerRunning() && !dlg->IsScanning(); }, kLimit, Pump))
      << Where(*dlg);
  ASSERT_NO_FATAL_FAILURE(extrastest::ChooseFromButtonMenu(*dlg, L"BtnCheckAll", kMenuKeepOne));
  ASSERT_EQ(dlg->Rows().Selection().size(), 3u);
  std::vector<std::wstring> checked;
  for (const auto& [path, index] : dlg->Rows().Selection()) checked.push_back(path);
  ASSERT_NO_FATAL_FAILURE(PressDelete());
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host->boxes.size() >= 2; }, kLimit, Pump));
  EXPECT_EQ(host->boxes[0].text, L"确认要删除这些文件吗？");
  EXPECT_EQ(host->boxes[1].text.find(L"删除完成，帮您节省云盘空间"), 0u) << win::WideToUtf8(host->boxes[1].text);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg->List()->GetCount() == 0; }, kLimit, Pump));
  EXPECT_EQ(dlg->GroupCount(), 0);
  // The checked copies are gone from the mirror and the engine's catalogue.
  for (const std::wstring& path : checked) {
    EXPECT_FALSE(fs::exists(win::WideToUtf8(root + path))) << win::WideToUtf8(path);
    EXPECT_TRUE(win::testing::PumpUntil([&] {
      skyapi::FileItemRecord r{};
      return !binding->GetFileInfo(root + path, r);
    }, kLimit, Pump)) << win::WideToUtf8(path);
  }
}

// The list went stale: the copy a group keeps was deleted elsewhere after the search (here
// through the binding, as the net-disk view deletes). The checked copy is now the only one
// and stays, in the mirror and in the cloud, and the user is told to search again.
TEST_F(DuplicateCheckOverSkyapi, TheLastCopyLeftSinceTheSearchIsNotDeleted) {
  ASSERT_NO_FATAL_FAILURE(SearchTwoCopies(std::string(4000, 's'), "one/same.txt", "two/same.txt"));
  ASSERT_NO_FATAL_FAILURE(extrastest::ChooseFromButtonMenu(*dlg, L"BtnCheckAll", kMenuKeepOne));
  ASSERT_EQ(dlg->Rows().Selection().size(), 1u);
  const std::wstring kept = dlg->Rows().Rows()[0].path;
  const std::wstring checked = dlg->Rows().Selection().begin()->first;
  ASSERT_EQ(binding->RemoveItem(root + kept, 0), desk::kFileOpOk);
  ASSERT_TRUE(win::testing::PumpUntil([&] {
    skyapi::FileItemRecord r{};
    return !binding->GetFileInfo(root + kept, r);
  }, kLimit, Pump));
  ASSERT_NO_FATAL_FAILURE(DeleteAndExpectTheLastCopyKept(checked));
  skyapi::FileItemRecord r{};
  EXPECT_TRUE(binding->GetFileInfo(root + checked, r));
}

// Two computers delete duplicates at once, each keeping the copy the other deletes. The other
// computer (a second client of the same account) has just deleted the copy this one keeps;
// this engine has not learnt of it yet (its change fetch is held up), so its catalogue still
// lists that copy. The service itself is asked before the deletion: the checked copy, now the
// last one, stays in the mirror and in the cloud, and the user is told to search again.
TEST_F(DuplicateCheckOverSkyapi, TheCopyAnotherComputerJustDeletedIsNotTakenForTheKeptOne) {
  ASSERT_NO_FATAL_FAILURE(SearchTwoCopies(std::string(5000, 'r'), "left/same.txt", "right/same.txt"));
  ASSERT_NO_FATAL_FAILURE(DeleteWhileAnotherComputerTakesTheKeptCopy([&](cloudservice::testing::ApiClient& other,
                                                                          const std::wstring& kept) {
    ASSERT_EQ(other.Call("File.delete", {{"fname", win::WideToUtf8(kept)}}).Errno(), "0");
    skyapi::FileItemRecord record{};
    ASSERT_TRUE(binding->GetFileInfo(root + kept, record)) << "this computer has not learnt of the deletion yet";
  }));
}

// The same, but the other computer put other content in place of the copy kept here (it
// replaced the file under the same name): the name is still there, the content is not, and
// the checked copy, now the last of its content, stays.
TEST_F(DuplicateCheckOverSkyapi, TheCopyAnotherComputerJustReplacedIsNotTakenForTheKeptOne) {
  const std::string otherContent(6000, 'o');
  Put("elsewhere/other.txt", otherContent);
  ASSERT_TRUE(Synced("elsewhere/other.txt"));
  ASSERT_NO_FATAL_FAILURE(SearchTwoCopies(std::string(6000, 'q'), "left/same.txt", "right/same.txt"));
  ASSERT_NO_FATAL_FAILURE(DeleteWhileAnotherComputerTakesTheKeptCopy([&](cloudservice::testing::ApiClient& other,
                                                                          const std::wstring& kept) {
    ASSERT_TRUE(other.StoreKnownContent(win::WideToUtf8(kept), otherContent));
  }));
}

// A folder that holds nothing but the checked copy goes as one item while the engine is idle
// (its catalogue is as current as it gets): the folder leaves the mirror and the cloud, and
// the other copy stays.
TEST_F(DuplicateCheckOverSkyapi, AFolderOfCheckedCopiesGoesWholeWhileTheEngineIsIdle) {
  // The kept copy's name is asked of the service as it is, blanks, "&" and all.
  ASSERT_NO_FATAL_FAILURE(SearchTwoCopies(std::string(3000, 'w'), "only/same.txt", "保留 a&b/同名 1.txt"));
  ASSERT_NO_FATAL_FAILURE(CheckRow(L"/only/same.txt"));
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(PressDelete());
  ASSERT_TRUE(win::testing::PumpUntil([&] { return host->boxes.size() >= 2; }, kLimit, Pump));
  EXPECT_EQ(host->boxes[1].text.find(L"删除完成"), 0u) << win::WideToUtf8(host->boxes[1].text);
  ASSERT_EQ(host->recycled.size(), 1u);
  EXPECT_EQ(host->recycled[0], (std::vector<std::wstring>{root + L"/only"}));
  EXPECT_FALSE(fs::exists(win::WideToUtf8(root + L"/only")));
  EXPECT_TRUE(win::testing::PumpUntil([&] {
    skyapi::FileItemRecord r{};
    return !binding->GetFileInfo(root + L"/only", r);
  }, kLimit, Pump));
  EXPECT_TRUE(fs::exists(win::WideToUtf8(root + L"/保留 a&b/同名 1.txt")));
}

// Another computer has just put a file into the folder that holds nothing else but the
// checked copy, and this engine, idle, has not heard of it yet (its change fetch is held up).
// The service is asked what the folder holds: the folder stays with the new file, only the
// checked copy goes, and the user is told why.
TEST_F(DuplicateCheckOverSkyapi, AFolderAnotherComputerJustPutAFileIntoIsNotDeletedWhole) {
  const std::string content(3000, 'n');
  ASSERT_NO_FATAL_FAILURE(SearchTwoCopies(content, "only/same.txt", "keep/same.txt"));
  ASSERT_NO_FATAL_FAILURE(CheckRow(L"/only/same.txt"));
  ASSERT_TRUE(server.SetFault({.method = "Incr.getIncrGlobal", .count = 20, .delayMs = 15000}));
  cloudservice::testing::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  ASSERT_TRUE(other.StoreKnownContent("/only/new.txt", content));
  ASSERT_TRUE(Idle());
  skyapi::FileItemRecord record{};
  ASSERT_FALSE(binding->GetFileInfo(root + L"/only/new.txt", record)) << "this computer has not heard of it yet";

  ASSERT_NO_FATAL_FAILURE(PressDelete());
  ASSERT_TRUE(win::testing::PumpUntil(
      [&] { return !host->boxes.empty() && host->boxes.back().text.find(L"删除完成") == 0; }, kLimit, Pump));
  ASSERT_EQ(host->boxes.size(), 3u);
  EXPECT_EQ(host->boxes[1].text,
            L"网盘正在同步或没有连接，无法确认1个文件夹中没有本机尚未收到的文件：只删除了其中选中的文件，文件夹保留。");
  ASSERT_EQ(host->recycled.size(), 1u);
  EXPECT_EQ(host->recycled[0], (std::vector<std::wstring>{root + L"/only/same.txt"}));
  EXPECT_EQ(other.Call("File.getNodeByName", {{"name", "/only/new.txt"}}).Errno(), "0")
      << "the other computer's file is still in the cloud";
  server.ClearFaults();
}

// The empty-folder scan over the engine's catalogue: the topmost folders of the empty
// subtrees are listed, all checked, and deleting them takes them out of the mirror and the
// catalogue; a folder that holds a file is not listed.
TEST_F(DuplicateCheckOverSkyapi, TheEmptyFolderScanListsTheTopmostEmptyFoldersAndRemovesThem) {
  Put("keep/file.txt", std::string(900, 'k'));
  for (const char* folder : {"empty/a/b", "keep/hollow"}) fs::create_directories(fs::path(win::WideToUtf8(root)) / folder);
  ASSERT_TRUE(Synced("keep/file.txt"));
  for (const char* folder : {"empty", "empty/a", "empty/a/b", "keep/hollow"}) {
    const std::wstring path = root + L"/" + win::Utf8ToWide(folder);
    ASSERT_TRUE(win::testing::PumpUntil([&] {
      skyapi::FileItemRecord r{};
      return binding->GetFileInfo(path, r) && r.state == skyapi::kItemSynced && r.version > 0;
    }, kLimit, Pump)) << folder << " is not on the service";
  }
  ASSERT_TRUE(Idle());

  engine = std::make_unique<BindingDuplicateEngine>(*binding);
  host = std::make_unique<StandInHost>(*binding);
  std::vector<std::wstring> listed;
  host->onModal = [&](CWindowWnd& window) { duptest::DeleteInEmptyFolderWindow(window, &listed); };
  dlg = std::make_unique<CCheckDuplicateFileDlg>(engine.get(), host.get(), &config);
  ASSERT_NE(dlg->Create(nullptr), nullptr);
  ASSERT_NO_FATAL_FAILURE(Press(*dlg, L"EmptyFolderAutoDelete", NotifyLink));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !host->boxes.empty(); }, kLimit, Pump));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::wstring>{root + L"/empty", root + L"/keep/hollow"}));
  EXPECT_EQ(host->boxes.back().text, L"恭喜，成功删除2个空文件夹");
  EXPECT_TRUE(dlg->IsControlVisible(L"BtnScanAll"));
  for (const char* folder : {"empty", "keep/hollow"}) {
    const std::wstring path = root + L"/" + win::Utf8ToWide(folder);
    EXPECT_FALSE(fs::exists(win::WideToUtf8(path))) << folder;
    EXPECT_TRUE(win::testing::PumpUntil([&] {
      skyapi::FileItemRecord r{};
      return !binding->GetFileInfo(path, r);
    }, kLimit, Pump)) << folder;
  }
  EXPECT_TRUE(fs::exists(fs::path(win::WideToUtf8(root)) / "keep" / "file.txt"));
}

}  // namespace
}  // namespace extras
