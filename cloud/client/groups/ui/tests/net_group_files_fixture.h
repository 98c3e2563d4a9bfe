// The groups view with the file page in place of the recording pages, as the action and copy
// tests share it: folders opened by address, rows found and selected under the list's lock.
#pragma once
#include <algorithm>
#include <functional>

#include "net_group_fixture.h"

namespace net_group_test {

using skydesk::CGroupFileListView;

class NetGroupActionsTest : public NetGroupViewTest {
 protected:
  void TearDown() override {
    if (view) view->SetPages(&pages);
    files.reset();
    NetGroupViewTest::TearDown();
  }
  // The view with the file page in place of the recording pages (the home page's calls go on
  // to them).
  void OpenWithFiles(size_t groupCount = 2) {
    ASSERT_NO_FATAL_FAILURE(Open(groupCount));
    files = std::make_unique<CGroupFileListView>(mirror.Root());
    ASSERT_TRUE(files->Create(Hwnd(), RECT{240, 69, 896, 460}));
    files->SetHomePage(&pages);
    files->SetServices(&groups, &boxes, &host);
    view->SetPages(files.get());
  }
  // Opens a folder and waits for its rows and the manager.
  void Show(const std::wstring& address, size_t rows) {
    Type(address);
    ASSERT_TRUE(PumpUntil([&] {
      return groups.PendingCount() == 0 && files->Page() != CGroupFileListView::kPageLoading &&
             Address() == address && static_cast<size_t>(files->List().GetItemCount(1)) == rows;
    })) << win::WideToUtf8(address);
  }
  // The row's index at this moment; -1 when none.
  int Row(const std::wstring& remote) { return files->List().FindItem(files->RowKey(remote).c_str()); }
  // Calls use with the row of the remote path (-1 when none) while the rows cannot move.
  template <class Use>
  auto AtRow(const std::wstring& remote, Use&& use) {
    CListItemsLock hold(files->List());
    return use(Row(remote));
  }
  std::wstring Cell(const std::wstring& remote, int column) {
    return AtRow(remote, [&](int row) {
      return row >= 0 ? std::wstring(files->List().GetCellText(row, column).GetString()) : L"<none>";
    });
  }
  std::wstring Name(const std::wstring& remote) { return Cell(remote, CGroupFileListView::kName); }
  // The names of every row, sorted.
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    CListItemsLock hold(files->List());
    for (int row = 0; row < files->List().GetItemCount(1); ++row)
      names.push_back(files->List().GetCellText(row, CGroupFileListView::kName).GetString());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Selects the rows alone, as the list reports it.
  void Select(const std::vector<std::wstring>& remotes) {
    {
      CListItemsLock hold(files->List());
      files->List().SelectAllItems(false);
      for (const auto& remote : remotes) files->List().SelectItem(Row(remote), true, true);
    }
    SendMessageW(Hwnd(), WM_LIST_SELCHANGED, 0, 0);
  }
  // Nothing more to come of what was done: no command on its way, no listing loading and no
  // message queued for this thread (a reply is handled, and what it posts queued, before its
  // command stops being pending).
  bool Settled() {
    MSG queued;
    return groups.PendingCount() == 0 && !files->IsLoading() && !PeekMessageW(&queued, nullptr, 0, 0, PM_NOREMOVE);
  }
  bool Enabled(int id) { return view->GetControl(id)->IsEnabled(); }
  std::vector<bool> FileButtons() {
    std::vector<bool> out;
    for (int id : {CDlgNetGroup::kAdd, CDlgNetGroup::kDownload, CDlgNetGroup::kCollect, CDlgNetGroup::kDelete,
                   CDlgNetGroup::kOpen})
      out.push_back(Enabled(id));
    return out;
  }
  bool BoxShown(const std::wstring& text) {
    const bool shown = PumpUntil([&] {
      for (const auto& box : boxes.boxes)
        if (box.text == text) return true;
      return false;
    });
    if (!shown)
      for (const auto& box : boxes.boxes) ADD_FAILURE() << "shown instead: " << win::WideToUtf8(box.text);
    return shown;
  }

  // While the box or picker showing `shown` stands, another member puts `path` into group 101
  // and the folder shown is listed again; `listed` says when that listing is in.
  void ArrivesWhileShown(const std::wstring& shown, const std::string& path, std::function<bool()> listed) {
    boxes.whileShown = [this, shown, path, listed](const std::wstring& text) {
      if (text != shown) return;
      ASSERT_TRUE(server().PutGroupFile("101", path, kOther, "abc"));
      PostMessageW(Hwnd(), skydesk::WM_GROUP_NAVIGATE, 0, 1);
      ASSERT_TRUE(PumpUntil([&] { return groups.PendingCount() == 0 && listed(); }));
    };
  }

  std::unique_ptr<CGroupFileListView> files;
};


}  // namespace net_group_test
