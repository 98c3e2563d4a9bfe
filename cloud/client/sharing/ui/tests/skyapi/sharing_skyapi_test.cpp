// The share-link dialog over skyapi.so, signed in against the cloud service stand-in: a
// file, a folder and both together shared through the engine, the link copied, the password
// removed and added again, the recipients typed on the mail page and the share cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "binding_support.h"
#include "cloud_server_fixture.h"
#include "sharing_ui_support.h"
#include "sharing/share_link_dialog.h"
#include "temp_tree.h"
#include "ui/page_sheet.h"
#include "win/folders.h"
#include "win/testing/wait.h"

namespace {

namespace cs = cloudservice::testing;
using namespace skydesk;

using Dialog = sharingtest::Recording<CDlgShareLink>;

// The share mark the engine's status cache holds for the item (what the file views draw).
bool Marked(desk::ZErozeimpl& binding, const std::wstring& path, bool shared) {
  // An item the engine does not know never satisfies this, even when shared is false: waiting for
  // a mark to go also requires the item to be still listed.
  return win::testing::PumpUntil([&] {
    desk::FileItemRecord row{};
    return binding.GetFileInfo(path, row) && (row.shared != 0) == shared;
  }, std::chrono::seconds(60), Pump);
}

// Both conditions have to hold in the same reading, a synced state and a version above 0; an item
// not yet listed simply keeps the wait going.
bool Synced(desk::ZErozeimpl& binding, const std::wstring& path) {
  return win::testing::PumpUntil([&] {
    desk::FileItemRecord row{};
    return binding.GetFileInfo(path, row) && row.state == skyapi::kItemSynced && row.version > 0;
  }, std::chrono::seconds(60), Pump);
}

TEST(SharingOverSkyapi, SharesAFileAndAFolderThroughTheEngine) {
  dlgtest::UseDefaultSkin();
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  enginetest::TempTree tree;
  const std::string ini = win::WideToUtf8(win::ProgramDir() + L"/sync.ini");
  // The temporary stream closes at the end of the statement, so the server's address is completely
  // on disk before the binding is initialised.
  std::ofstream(ini) << "[server]\nlogin=" << server.hostPort() << "\n";

  // The host, recorder and message window are declared before the binding that is given them, and
  // so outlive it.
  desk::testing::TestHost host;
  desk::testing::ViewRecorder view;
  desk::testing::MessageWindow main;
  desk::ZErozeimpl binding(&host);
  ASSERT_TRUE(binding.Init(win::ProgramDir() + L"/../skyapi.so", L"")) << "skyapi.so was not bound";
  // The observer is added before the session starts, so that the ready notice awaited below cannot
  // be missed.
  binding.AddObserver(&view);
  binding.SetMainWindow(main.hwnd);
  ASSERT_EQ(binding.StartSession(L"10001", win::Utf8ToWide(account.LoginText())), 1);
  // StartSession returning 1 is not enough to go on; the disk root is asked for only after the
  // observer has been told the session is ready.
  ASSERT_TRUE(view.Wait([](desk::testing::ViewRecorder& v) { return v.ready > 0; }, std::chrono::seconds(60)));
  const std::wstring root = binding.GetDiskRoot();
  std::filesystem::create_directories(win::WideToUtf8(root + L"/docs"));
  const std::wstring file = root + L"/a.txt";
  std::ofstream(win::WideToUtf8(file)) << "shared words";
  // Sharing starts only when both items are synced, so the dialogs below work on items the engine
  // already knows.
  ASSERT_TRUE(Synced(binding, file));
  ASSERT_TRUE(Synced(binding, root + L"/docs"));
  // The engine refers to the binding and each dialog to the engine; the dialogs live in inner
  // scopes and are gone before either.
  BindingSharingEngine engine(binding);

  // The file: created, password added and removed, copied, sent, cancelled.
  {
    Dialog dlg(nullptr);
    dlg.SetShareInfo(&engine, {file}, kKeepPassword);
    std::filesystem::create_directories(win::WideToUtf8(tree.Path("user")));
    ShareLinkHooks hooks;
    hooks.userFolder = tree.Path("user");
    dlg.SetHooks(hooks);
    ASSERT_NE(dlg.Create(nullptr, L"share", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    ShowWindow(dlg.GetHWND(), SW_SHOWNOACTIVATE);
    // The wait ends on any state other than creating, so a refused share shows up at once in the
    // next check, with the dialog's status text, rather than after 60 seconds.
    ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg.GetViewState() != CDlgShareLink::kViewCreating; }, std::chrono::seconds(60), Pump)) << "no share result";
    ASSERT_EQ(dlg.GetViewState(), CDlgShareLink::kViewCreated) << dlg.ControlText(CDlgShareLink::kStatus);
    const std::wstring link = dlg.ControlText(CDlgShareLink::kLinkEdit);
    EXPECT_TRUE(IsWebLink(link)) << link;
    EXPECT_EQ(dlg.ControlText(CDlgShareLink::kFrameTitle), L"分享: a.txt");
    // Polled rather than read once, because the mark in the engine's cache need not change at the
    // same moment as the dialog.
    EXPECT_TRUE(Marked(binding, file, true)) << "the shared file carries no share mark";

    dlgtest::Click(dlg, CDlgShareLink::kCopy);
    // Comparing the whole list proves there was exactly one copy and that it held the bare link.
    EXPECT_EQ(dlg.copied, std::vector<std::wstring>{link});
    // The password goes and comes back through the service.
    const bool hadPassword = !dlg.Session().Created().password.empty();
    const std::wstring label = dlg.ControlText(CDlgShareLink::kPasswordLabel);
    dlgtest::Click(dlg, CDlgShareLink::kPasswordButton);
    // Works from either starting point. With a password at first, hadPassword is true and this
    // waits until it is empty; without one, it waits until one appears. The second click then
    // waits for the opposite, which is the starting state.
    EXPECT_TRUE(win::testing::PumpUntil([&] { return dlg.Session().Created().password.empty() == hadPassword; }, std::chrono::seconds(60), Pump))
        << win::WideToUtf8(dlg.ControlText(CDlgShareLink::kPasswordLabel));
    dlgtest::Click(dlg, CDlgShareLink::kPasswordButton);
    EXPECT_TRUE(win::testing::PumpUntil([&] { return dlg.Session().Created().password.empty() != hadPassword; }, std::chrono::seconds(60), Pump))
        << win::WideToUtf8(dlg.ControlText(CDlgShareLink::kPasswordLabel));
    // The mail page takes the recipients.
    dynamic_cast<CUIPageSheet*>(dlg.GetControl(CDlgShareLink::kPages))->SelectById(CDlgShareLink::kMailPage);
    SetWindowTextW(dlg.Recipients().Edit().GetSafeHwnd(), L"a@b.com; 13800138000, x");
    Pump();
    ASSERT_EQ(dlg.Recipients().Items().size(), 3u);
    // Cancelled by the service, the dialog closes.
    dlg.answer = IDOK;
    dlgtest::Click(dlg, CDlgShareLink::kCancelShare);
    // The window's disappearance is the sign of success. On a timeout the last text the dialog
    // asked or showed becomes the failure message.
    EXPECT_TRUE(win::testing::PumpUntil([&] { return !IsWindow(dlg.GetHWND()); }, std::chrono::seconds(60), Pump))
        << (dlg.asked.empty() ? std::string() : win::WideToUtf8(dlg.asked.back()));
    // After a failed wait the window still exists; it is destroyed here, before dlg leaves its
    // scope.
    if (IsWindow(dlg.GetHWND())) DestroyWindow(dlg.GetHWND());
    Pump();
    EXPECT_TRUE(Marked(binding, file, false)) << "the cancelled share left its mark";
  }
  // The folder, and the file with the folder in one share.
  for (const std::vector<std::wstring>& paths :
       {std::vector<std::wstring>{root + L"/docs"}, std::vector<std::wstring>{file, root + L"/docs"}}) {
    Dialog dlg(nullptr);
    dlg.SetShareInfo(&engine, paths, kKeepPassword);
    ASSERT_NE(dlg.Create(nullptr, L"share", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg.GetViewState() != CDlgShareLink::kViewCreating; }, std::chrono::seconds(60), Pump));
    EXPECT_EQ(dlg.GetViewState(), CDlgShareLink::kViewCreated) << win::WideToUtf8(dlg.ControlText(CDlgShareLink::kStatus));
    // A share of several items takes the name of the first path, so the order in the list above
    // matters: {a.txt, docs} is titled a.txt.
    EXPECT_EQ(dlg.Session().Created().title, paths.size() == 1 ? L"docs" : L"a.txt");
    EXPECT_TRUE(dlg.Session().SeveralItems() == (paths.size() > 1));
    EXPECT_TRUE(Marked(binding, root + L"/docs", true));
    DestroyWindow(dlg.GetHWND());
    Pump();
  }

  // A shared file the engine no longer knows (deleted meanwhile, here or by another client)
  // still has its link: the cancel reaches the service by the link and the dialog closes.
  {
    const std::wstring gone = root + L"/gone.txt";
    std::ofstream(win::WideToUtf8(gone)) << "words that go";
    // The file has to be known to the engine before it can be shared and then forgotten.
    ASSERT_TRUE(Synced(binding, gone));
    Dialog dlg(nullptr);
    dlg.SetShareInfo(&engine, {gone}, kKeepPassword);
    ASSERT_NE(dlg.Create(nullptr, L"share", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    ShowWindow(dlg.GetHWND(), SW_SHOWNOACTIVATE);
    ASSERT_TRUE(win::testing::PumpUntil([&] { return dlg.GetViewState() != CDlgShareLink::kViewCreating; }, std::chrono::seconds(60), Pump));
    ASSERT_EQ(dlg.GetViewState(), CDlgShareLink::kViewCreated) << win::WideToUtf8(dlg.ControlText(CDlgShareLink::kStatus));
    // Removed only after the link exists, so the dialog holds a link to a file that is gone.
    ASSERT_EQ(binding.RemoveItem(gone, 0), desk::kFileOpOk);
    // The click must wait until the lookup fails; earlier, the engine could still find the file by
    // its path and the cancel by link would not be what is tested.
    ASSERT_TRUE(win::testing::PumpUntil([&] {
      desk::FileItemRecord row{};
      return !binding.GetFileInfo(gone, row);
    }, std::chrono::seconds(60), Pump)) << "the engine never let go of the removed file";
    dlg.answer = IDOK;
    // The click is aimed at the middle of the button, in the window's coordinates: edges 100 and
    // 180 give 140. It goes through the window instead of straight to the control, so the window
    // was shown first.
    const RECT r = dlg.GetControl(CDlgShareLink::kCancelShare)->GetPos();
    ASSERT_TRUE(ClickThroughTheWindow(dlg.GetHWND(), (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    // Stops here when nothing was asked, since front() on an empty vector is undefined.
    ASSERT_FALSE(dlg.asked.empty());
    // The question is the first text recorded; later messages would be appended behind it, which
    // is why the failure text below uses back().
    EXPECT_EQ(dlg.asked.front(), CancelShareQuestion(false));
    EXPECT_TRUE(win::testing::PumpUntil([&] { return !IsWindow(dlg.GetHWND()); }, std::chrono::seconds(60), Pump))
        << "the cancel never reached the service: " << (dlg.asked.empty() ? std::string() : win::WideToUtf8(dlg.asked.back()));
    if (IsWindow(dlg.GetHWND())) DestroyWindow(dlg.GetHWND());
    Pump();
  }

  // Stopped while the observer, host and main window still exist and after the last dialog has
  // gone.
  binding.Stop();
}

}  // namespace
