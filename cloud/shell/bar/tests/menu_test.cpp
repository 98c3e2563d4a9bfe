// skybar's context menu through the file manager host: nothing without the older client's
// message-centre window, the cloud submenu inside the sync folder with its entries enabled
// by the states skysync answers, the save entry outside, and the codes the commands send.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <future>

#include "bar/context_menu.h"
#include "filemanager/host.h"
#include "scripted_pipe.h"
#include "scripted_skydesk.h"
#include "shell/sync_pipe_client.h"
#include "shell_fixture.h"
#include "sync_menu_support.h"
#include "win/text.h"

namespace bar {
namespace {

namespace fs = std::filesystem;

class SkybarMenu : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    ASSERT_EQ(RegSvr32("/s /n /i:user " + BinDir() + "skybar.so"), 0);
    sync_ = root_ / "sync";
    fs::create_directories(sync_ / "sub");
    fs::create_directories(root_ / "outside");
    for (const fs::path& f : {sync_ / "a.txt", sync_ / "b.txt", root_ / "outside" / "c.txt"}) std::ofstream(f) << "x";
    shell::PipeQuiet().busy = 0;
    peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  }
  void TearDown() override {
    if (center_) DestroyWindow(center_);
    peer_.reset();
    ShellTree::TearDown();
  }
  void OpenMessageCentre() { center_ = bar::OpenMessageCentre(); }
  std::wstring P(const fs::path& p) const { return win::Utf8ToWide(p.string()); }
  // The menu's entries as "text" or "text (disabled)", nested ones indented.
  static std::vector<std::wstring> Lines(const std::vector<filemanager::MenuEntry>& entries, int depth = 0) {
    std::vector<std::wstring> out;
    for (const auto& e : entries) {
      out.push_back(std::wstring(depth * 2, L' ') + (e.text.empty() ? L"-" : e.text) + (e.enabled ? L"" : L" (disabled)"));
      for (const std::wstring& c : Lines(e.children, depth + 1)) out.push_back(c);
    }
    return out;
  }

  fs::path sync_;
  HWND center_ = nullptr;
  std::unique_ptr<ScriptedSkydesk> peer_;
};

TEST_F(SkybarMenu, WithTheSuiteAloneTheMenuAddsNothing) {
  ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_))});
  filemanager::ContextMenu menu;
  EXPECT_EQ(menu.Build({P(sync_ / "a.txt")}, filemanager::SelectionKind::File), 0u);
  EXPECT_TRUE(pipe.Requests().empty()) << "no window of the message centre: not even the pipe is asked";
}

TEST_F(SkybarMenu, OneSyncedFileGetsTheSubmenuAndOpenWebIsSentByItsVerb) {
  OpenMessageCentre();
  // Sync root, then the state for upload-first, then the state for share.
  ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_) + L"/"), StateReply(2), StateReply(2)});
  filemanager::ContextMenu menu;
  ASSERT_EQ(menu.Build({P(sync_ / "a.txt")}, filemanager::SelectionKind::File), 1u);
  EXPECT_EQ(Lines(menu.Entries()), (std::vector<std::wstring>{L"-", L"Vexa云盘", L"  优先上传到Vexa云盘 (disabled)", L"  -",
                                                              L"  分享给好友", L"  -", L"  打开云盘网页版", L"  找回误删的文件", L"-"}));
  const auto requests = pipe.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0][0], 1);
  EXPECT_EQ(requests[1][0], 3) << "the state is asked with command 3";

  ASSERT_EQ(menu.Invoke(menu.FindCommand(L"打开云盘网页版")), S_OK);
  ASSERT_EQ(peer_->Of(ZIZUDODU_CMD_OPEN_WEB).size(), 1u);
  EXPECT_TRUE(peer_->Of(ZIZUDODU_CMD_OPEN_WEB)[0].bytes.empty());
}

// A skydesk that hangs lets the request time out: the command then fails, it is not done.
TEST_F(SkybarMenu, OpenWebAndRecoverFailWhenSkydeskDoesNotAnswerInTime) {
  OpenMessageCentre();
  ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_) + L"/"), StateReply(2), StateReply(2)});
  filemanager::ContextMenu menu;
  ASSERT_EQ(menu.Build({P(sync_ / "a.txt")}, filemanager::SelectionKind::File), 1u);
  peer_.reset();  // skydesk's window is now one of a thread that takes no messages
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::promise<HWND> made;
  std::thread hung([&] {
    made.set_value(CreateWindowExW(0, kClientWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    WaitForSingleObject(release, INFINITE);
  });
  const HWND skydesk = made.get_future().get();
  ASSERT_NE(skydesk, nullptr);
  ASSERT_EQ(FindWindowW(kClientWindowClass, nullptr), skydesk);
  for (const wchar_t* verb : {L"打开云盘网页版", L"找回误删的文件"}) {
    SCOPED_TRACE(win::WideToUtf8(verb));
    EXPECT_EQ(menu.Invoke(menu.FindCommand(verb)), E_FAIL);
  }
  SetEvent(release);
  hung.join();  // its window goes with it
  CloseHandle(release);
}

TEST_F(SkybarMenu, AFileWaitingToUploadCanGoFirstAndTwoFilesShareWithoutAskingTheirStates) {
  OpenMessageCentre();
  {
    ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_)), StateReply(3), StateReply(3)});
    filemanager::ContextMenu menu;
    menu.Build({P(sync_ / "a.txt")}, filemanager::SelectionKind::File);
    const auto lines = Lines(menu.Entries());
    EXPECT_EQ(lines.at(2), L"  优先上传到Vexa云盘");
    EXPECT_EQ(lines.at(4), L"  分享给好友 (disabled)");
    ASSERT_EQ(menu.Invoke(menu.FindCommand(L"优先上传到Vexa云盘")), S_OK);
    const auto sent = peer_->Of(ZIZUDODU_CMD_UPLOAD_FIRST);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, EncodePathList({P(sync_ / "a.txt")}));
  }
  ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_))});
  filemanager::ContextMenu menu;
  menu.Build({P(sync_ / "a.txt"), P(sync_ / "b.txt")}, filemanager::SelectionKind::File);
  EXPECT_EQ(Lines(menu.Entries()).at(4), L"  分享给好友");
  EXPECT_EQ(pipe.Requests().size(), 1u) << "only the sync root was asked";
  ASSERT_EQ(menu.Invoke(menu.FindCommand(L"分享给好友")), S_OK);
  const auto shared = peer_->Of(ZIZUDODU_CMD_SHARE);
  ASSERT_EQ(shared.size(), 1u);
  ShareInfo share;
  ASSERT_TRUE(Decode(shared[0].bytes.data(), shared[0].bytes.size(), share));
  EXPECT_EQ(share.paths, (std::vector<std::wstring>{P(sync_ / "a.txt"), P(sync_ / "b.txt")}));
}

// A file whose path is longer than a state question takes is not asked for by its beginning
// (which names another item): neither upload-first nor share is offered on that item's state.
TEST_F(SkybarMenu, AFileWithALongPathIsNotJudgedByTheStateOfItsPathsBeginning) {
  OpenMessageCentre();
  fs::path deep = sync_;
  while (deep.string().size() < 1100) deep /= std::string(200, 'd');
  fs::create_directories(deep);
  std::ofstream(deep / "f.txt") << "x";
  ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_)), StateReply(3), StateReply(2)});
  filemanager::ContextMenu menu;
  ASSERT_EQ(menu.Build({P(deep / "f.txt")}, filemanager::SelectionKind::File), 1u);
  const auto lines = Lines(menu.Entries());
  EXPECT_EQ(lines.at(2), L"  优先上传到Vexa云盘 (disabled)");
  EXPECT_EQ(lines.at(4), L"  分享给好友 (disabled)");
  EXPECT_EQ(pipe.Requests().size(), 1u) << "only the sync root was asked";
}

TEST_F(SkybarMenu, OutsideTheSyncFolderOnlySaveIsOfferedAndAMissingRootOffersNothing) {
  OpenMessageCentre();
  {
    ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_))});
    filemanager::ContextMenu menu;
    menu.Build({P(root_ / "outside" / "c.txt")}, filemanager::SelectionKind::File);
    EXPECT_EQ(Lines(menu.Entries()), (std::vector<std::wstring>{L"保存到Vexa云盘", L"-"}));
    ASSERT_EQ(menu.Invoke(menu.FindCommand(L"保存到Vexa云盘")), S_OK);
    const auto saved = peer_->Of(ZIZUDODU_CMD_SAVE_TO_CLOUD);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].bytes.size(), win::WideToUtf16Le(P(root_ / "outside" / "c.txt")).size() + 4 + 9);
  }
  // A sync root that is not on disk, and a reply of another command.
  for (const std::string& reply : {RootReply(P(root_ / "gone")), StateReply(2)}) {
    ScriptedPipe pipe(shell::kSyncPipeName, {reply});
    filemanager::ContextMenu menu;
    EXPECT_EQ(menu.Build({P(sync_ / "a.txt")}, filemanager::SelectionKind::File), 0u);
  }
}

TEST_F(SkybarMenu, TheMenuIsAddedOnceAndNeverForTheDefaultOnly) {
  OpenMessageCentre();
  ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_)), RootReply(P(sync_))});
  com::CComPtr<IShellExtInit> init;
  ASSERT_EQ(CoCreateInstance(CLSID_SkybarContextMenu, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                             reinterpret_cast<void**>(&init)),
            S_OK);
  com::CComPtr<IDataObject> data = filemanager::MakeSelectionData({P(root_ / "outside" / "c.txt")});
  ASSERT_EQ(init->Initialize(nullptr, data, nullptr), S_OK);
  com::CComPtr<IContextMenu> cm;
  ASSERT_EQ(init.QueryInterface(IID_IContextMenu, &cm.p), S_OK);
  HMENU menu = CreatePopupMenu();
  EXPECT_EQ(cm->QueryContextMenu(menu, 0, 1, 100, CMF_DEFAULTONLY), 0);
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  AppendMenuW(menu, MF_STRING, 50, L"保存到VEXA云盘");
  EXPECT_EQ(cm->QueryContextMenu(menu, 0, 1, 100, CMF_NORMAL), 0) << "letter case aside, already there";
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  DestroyMenu(menu);

  // A drive root among the selection: no menu.
  com::CComPtr<IDataObject> withRoot = filemanager::MakeSelectionData({P(sync_ / "a.txt"), L"/"});
  EXPECT_EQ(init->Initialize(nullptr, withRoot, nullptr), E_INVALIDARG);
}

TEST_F(SkybarMenu, AFolderBackgroundInsideGetsTheSubmenuWithoutItsItemCommandsAndOutsideNothing) {
  OpenMessageCentre();
  ScriptedPipe pipe(shell::kSyncPipeName, {RootReply(P(sync_)), RootReply(P(sync_))});
  auto make = [] {
    com::CComPtr<IShellExtInit> init;
    CoCreateInstance(CLSID_SkybarContextMenu, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                     reinterpret_cast<void**>(&init));
    return init;
  };
  com::CComPtr<IShellExtInit> inside = make();
  ASSERT_TRUE(inside);
  LPITEMIDLIST folder = ILCreateFromPathW(P(sync_ / "sub").c_str());
  ASSERT_EQ(inside->Initialize(folder, nullptr, nullptr), S_OK);
  ILFree(folder);
  com::CComPtr<IContextMenu> cm;
  ASSERT_EQ(inside.QueryInterface(IID_IContextMenu, &cm.p), S_OK);
  HMENU menu = CreatePopupMenu();
  EXPECT_EQ(cm->QueryContextMenu(menu, 0, 100, 200, CMF_NORMAL) & 0xFFFF, 8) << "identifiers 100 to 107";
  HMENU sub = GetSubMenu(menu, 1);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(GetMenuState(sub, 100 + kItemUploadFirst, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(sub, 100 + kItemShare, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(sub, 100 + kItemOpenWeb, MF_BYCOMMAND) & MF_GRAYED);
  char verb[64] = {};
  EXPECT_EQ(cm->GetCommandString(kItemRecover, GCS_VERBA, nullptr, verb, 64), S_OK);
  EXPECT_EQ(std::string(verb), win::WideToUtf8(L"找回误删的文件"));
  EXPECT_EQ(cm->GetCommandString(kItemRecover, GCS_VERBA, nullptr, verb, 4), static_cast<HRESULT>(0x8007007Au))
      << "a cut copy";
  EXPECT_EQ(cm->GetCommandString(kItemRoot, GCS_VERBA, nullptr, verb, 64), E_INVALIDARG) << "the holder has no command";
  DestroyMenu(menu);

  com::CComPtr<IShellExtInit> outside = make();
  LPITEMIDLIST other = ILCreateFromPathW(P(root_ / "outside").c_str());
  EXPECT_EQ(outside->Initialize(other, nullptr, nullptr), E_INVALIDARG);
  ILFree(other);
}

}  // namespace
}  // namespace bar
