// Pictures of the sharing windows to look at, when asked: with SHARING_PICTURES naming a
// folder, the share-link dialog on its copy and mail pages (a link with a password, three
// recipients pasted, a remark) and the my-shares view with a few shares are saved there as
// PNG files. SHARING_HOLD_MS keeps each window on screen that long (for a screenshot of
// the display). Without SHARING_PICTURES the test is skipped.
#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <cstdlib>

#include "sharing/my_shares_view.h"
#include "sharing/share_link_dialog.h"
#include "sharing_ui_support.h"
#include "ui/page_sheet.h"
#include "win/window.h"
#include "win/testing/pictures.h"

using namespace skydesk;
namespace fs = std::filesystem;

namespace {

// Stages the two sharing windows against a fake engine and grabs what each has painted after every
// change of state. The share dialog is created first, then receives its link from a second thread
// through the engine's sink; the shares view later takes a packed list the same way. Each picture
// passes through Save, which keeps the window's messages running for a while before reading its
// surface. One engine serves both windows, so the dialog is destroyed and its messages are drained
// before the view is made.
void Hold() {
  const char* ms = std::getenv("SHARING_HOLD_MS");
  // Unset gives 300 ms, about 15 passes of the loop; text that is no number gives 0 from atoi, and
  // the loop is not entered at all.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms != nullptr ? std::atoi(ms) : 300);
  while (std::chrono::steady_clock::now() < until) {
    Pump();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Holding first lets pending paints reach the surface before it is read. A null image or a failed
// write gives false, which the callers only EXPECT, so one lost picture does not stop the others.
bool Save(HWND hwnd, const fs::path& file) {
  Hold();
  const QImage surface = win::SurfaceOf(hwnd);
  return !surface.isNull() && surface.save(QString::fromStdString(file.string()), "PNG");
}

PICTURE(SharingPictures, PictureWhenAsked) {
  const char* where = std::getenv("SHARING_PICTURES");
  if (where == nullptr) GTEST_SKIP() << "set SHARING_PICTURES to a folder to get the pictures";
  const fs::path out = where;
  // QImage::save creates no folders, so the target must exist first; one that is already there is
  // fine.
  fs::create_directories(out);
  dlgtest::UseDefaultSkin();
  // Declared before the windows, the engine and the folder are destroyed after them, so the
  // pointers the windows hold stay valid.
  sharingtest::FakeEngine engine;
  sharingtest::ScratchFolder folder;

  CDlgShareLink dlg(nullptr);
  dlg.SetShareInfo(&engine, {L"/mirror/docs/年度报告.docx"}, kKeepPassword);
  ShareLinkHooks hooks;
  hooks.userFolder = folder.Wide();
  dlg.SetHooks(hooks);
  ASSERT_NE(dlg.Create(nullptr, L"share", WS_POPUP, 0, 40, 40, 10, 10), nullptr);
  ShowWindow(dlg.GetHWND(), SW_SHOW);
  sharingtest::FromEngineThread([&] {
    // The bytes live only until this lambda returns, so the sink has to take what it needs during
    // the call.
    const auto bytes = EncodeShareCreated(kShareKindOk, 0, sharingtest::Link(L"年度报告.docx", L"k3m9"));
    engine.sink->OnShareCreated(bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
  EXPECT_TRUE(Save(dlg.GetHWND(), out / "share_link_copy.png"));
  dynamic_cast<CUIPageSheet*>(dlg.GetControl(CDlgShareLink::kPages))->SelectById(CDlgShareLink::kMailPage);
  SetWindowTextW(dlg.Recipients().Edit().GetSafeHwnd(), L"a@b.com; 13800138000, x");
  Pump();
  EXPECT_TRUE(Save(dlg.GetHWND(), out / "share_link_mail.png"));
  // A single letter is typed to bring up suggestions; the Hold inside Save gives the list time to
  // open before it is asked for below.
  SetWindowTextW(dlg.Recipients().Edit().GetSafeHwnd(), L"a");
  EXPECT_TRUE(Save(dlg.GetHWND(), out / "share_link_suggestions.png"));
  // The list is a window with its own surface, hence a picture of its own; when it is not open,
  // none is taken and nothing fails.
  if (dlg.Recipients().SuggestionsShown())
    EXPECT_TRUE(Save(dlg.Recipients().SuggestionList().GetSafeHwnd(), out / "share_link_suggestion_list.png"));
  // More recipients than the editor's height holds: its scroll bar.
  std::wstring many;
  for (int i = 0; i < 12; ++i) many += L"friend" + std::to_wstring(i) + L"@mail.example ";
  SetWindowTextW(dlg.Recipients().Edit().GetSafeHwnd(), many.c_str());
  Pump();
  EXPECT_TRUE(Save(dlg.GetHWND(), out / "share_link_mail_scrolled.png"));
  DestroyWindow(dlg.GetHWND());
  Pump();

  CDlgMyShare view(engine, nullptr, nullptr);
  ASSERT_NE(view.Create(nullptr, L"myshares", WS_POPUP, 0, 40, 40, 896, 474), nullptr);
  ShowWindow(view.GetHWND(), SW_SHOW);
  view.OnViewShow();
  std::vector<unsigned char> bytes;
  // The rows differ in what they carry: hash and code, neither, hash only, and code only with
  // three nodes.
  const struct {
    int64_t sid;
    const wchar_t* path;
    const wchar_t* hash;
    const wchar_t* code;
    int64_t nodes;
  } shares[] = {{1, L"/docs/年度报告.docx", L"h1", L"k3m9", 1},
                {2, L"/photos", L"", L"", 1},
                {3, L"/music/song.mp3", L"h3", L"", 1},
                {4, L"/mixed/a.txt", L"", L"p2q8", 3}};
  for (const auto& s : shares) {
    ShareListEntry e;
    e.sid = s.sid;
    e.path = s.path;
    e.fileHash = s.hash;
    e.password = s.code;
    e.usesPassword = *s.code != 0;
    e.nodeCount = s.nodes;
    // Values derived from sid keep the rows apart: sid 3 gets 9 hits, size 450000 and time
    // 1700259200.
    e.totalHits = static_cast<int32_t>(s.sid * 3);
    e.fileSize = s.sid * 150000;
    e.updateTime = 1700000000 + s.sid * 86400;
    e.url = L"http://share.example/l/s" + std::to_wstring(s.sid);
    const auto one = EncodeShareListEntry(e);
    // Records are packed back to back with nothing between them.
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  // The sink is told the number of records, not of bytes, so 4 must match the rows of the table
  // above.
  sharingtest::FromEngineThread([&] { engine.listSink->OnShareList(bytes.data(), 4); });
  view.List().SelectItem(0, true, false);
  EXPECT_TRUE(Save(view.GetHWND(), out / "my_shares.png"));
  DestroyWindow(view.GetHWND());
  Pump();
}

}  // namespace
