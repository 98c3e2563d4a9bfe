// The history's rows in a real list: a click on the top line opens and closes a row of
// several files (one open row per list), the file labels the dialog builds on the open
// notice, links found by drawing and what a release on them reports, the file picture,
// and records the service sent short or odd.
#include "lists/activity_row.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "extra_controls_host.h"
#include "ui/list_control.h"

namespace {

using uitest::ControlHost;

ActivityRecord AddOfThree() {
  ActivityRecord r;
  r.kind = kActivityAdd;
  r.fileCount = 3;
  r.timeText = L"2014-05-01 10:00:00";
  r.entries = {MakeActivityEntry(L"\\photos\\2014\\b.jpg", 2), MakeActivityEntry(L"\\photos\\2014\\a.jpg", 3),
               MakeActivityEntry(L"\\photos\\2014\\c.jpg", 1)};
  return r;
}

// Pictures from a stand-in cache: a red square for every path and name asked.
struct FakeIcons : IActivityFileIcons {
  std::vector<std::wstring> paths, names;
  bool none = false;
  std::wstring GetDiskRoot() override { return L"/home/u/cloud"; }
  Gdiplus::Image* GetImageOrIcon(const std::wstring& path, int size) override {
    paths.push_back(path);
    return none ? nullptr : uitest::SolidBitmap(size, size, 255, 0, 0).release();
  }
  Gdiplus::Image* GetFileImage(const std::wstring& name, int size) override {
    names.push_back(name);
    return none ? nullptr : uitest::SolidBitmap(size, size, 0, 0, 255).release();
  }
};

// The dialog's part: labels are built when a row says it opened.
struct LabelBuilder : INotifyUI {
  void Notify(TNotifyUI& msg) override {
    if (msg.Type == NotifyItemExpanded) static_cast<CUIListExpandElement*>(msg.pSender)->BuildEntryLabels();
  }
};

class ActivityRowTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    SetActivityFileIcons(&icons);
    pm().AddNotifier(&builder);
    list = new CUIList();
    root->Add(list);
    list->AddColumn(L"kind", 60);
    list->AddColumn(L"file", 50);
    list->AddColumn(L"text", 330);
    list->AddColumn(L"time", 140);
    ActivityRecord change;
    change.kind = kActivityChange;
    change.fileCount = 5;
    change.entries = {MakeActivityEntry(L"\\docs\\plan.txt", 1), MakeActivityEntry(L"\\docs\\b.txt", 1)};
    const ActivityRecord records[3] = {AddOfThree(), change, AddOfThree()};
    for (const ActivityRecord& r : records) {
      auto* row = new CUIListExpandElement();
      list->Add(row);
      row->SetLinkColor(L"3377CC");
      row->SetActivity(r);
      rows.push_back(row);
    }
    list->SetPos(RECT{0, 0, 600, 400});
  }
  void TearDown() override {
    SetActivityFileIcons(nullptr);
    ControlHost::TearDown();
  }
  // A release in the row's top line, left of any text.
  void ClickTopLine(CUIListExpandElement* row) {
    const RECT r = row->GetTopLineRect();
    uitest::Send(row, EventButtonDown, r.left + 5, r.top + 3);
    uitest::Send(row, EventButtonUp, r.left + 5, r.top + 3);
  }
  int Height(CUIControl* c) { return c->GetPos().bottom - c->GetPos().top; }

  FakeIcons icons;
  LabelBuilder builder;
  CUIList* list = nullptr;
  std::vector<CUIListExpandElement*> rows;
};

TEST_F(ActivityRowTest, AClickOnTheTopLineOpensAndClosesARowOfSeveralFiles) {
  CUIListExpandElement* row = rows[0];
  ASSERT_TRUE(row->IsExpandable());
  const int line = Height(row);
  ASSERT_GT(line, 0);

  ClickTopLine(row);
  ASSERT_TRUE(row->IsExpanded());
  EXPECT_EQ(list->GetExpandedItem(), 0);
  EXPECT_EQ(log.Count(NotifyItemExpanded), 1);
  ASSERT_NE(row->GetEntryContainer(), nullptr);
  ASSERT_EQ(row->GetCount(), 3);
  // Newest first, each label named by the file and keeping its full path.
  auto* first = static_cast<CUIExpandLabel*>(row->GetItemAt(0));
  EXPECT_EQ(CStdString(first->GetText()), CStdString(L"<a>a.jpg</a>"));
  EXPECT_EQ(CStdString(first->GetFullPath()), CStdString(L"\\photos\\2014\\a.jpg"));
  EXPECT_EQ(icons.names, (std::vector<std::wstring>{L"a.jpg", L"b.jpg", L"c.jpg"}));
  EXPECT_EQ(Height(row), line + 3 * CUIListExpandElement::kEntryHeight + 6);
  EXPECT_EQ(row->GetEntryContainer()->GetPos().left, row->GetPos().left + 90);
  EXPECT_EQ(row->GetEntryContainer()->GetPos().top, row->GetPos().top + line);
  EXPECT_EQ(rows[1]->GetPos().top, row->GetPos().bottom);

  // Opening another row closes this one; a row of changes never opens.
  ClickTopLine(rows[2]);
  EXPECT_TRUE(rows[2]->IsExpanded());
  EXPECT_FALSE(row->IsExpanded());
  EXPECT_EQ(Height(row), line);
  EXPECT_EQ(log.Count(NotifyItemCollapsed), 1);
  ClickTopLine(rows[1]);
  EXPECT_FALSE(rows[1]->IsExpanded());
  EXPECT_EQ(list->GetExpandedItem(), 2);

  // A click below the top line of the open row does not close it; one on the top line does.
  const RECT open = rows[2]->GetPos();
  uitest::Send(rows[2], EventButtonDown, open.left + 5, open.bottom - 4);
  uitest::Send(rows[2], EventButtonUp, open.left + 5, open.bottom - 4);
  EXPECT_TRUE(rows[2]->IsExpanded());
  ClickTopLine(rows[2]);
  EXPECT_FALSE(rows[2]->IsExpanded());
  EXPECT_EQ(list->GetExpandedItem(), -1);
  EXPECT_EQ(rows[2]->GetCount(), 3);  // kept, hidden, until the next opening
}

TEST_F(ActivityRowTest, DrawingFindsTheLinkAndAReleaseOnItReportsWhereItLeads) {
  CUIListExpandElement* row = rows[0];
  uitest::Canvas canvas(600, 400);
  row->DrawItem(canvas.dc, row->GetPos());
  ASSERT_EQ(row->GetLinkCount(), 1);
  const RECT link = row->GetLinkRect(0);
  const RECT textColumn{row->GetPos().left + 110, row->GetPos().top, row->GetPos().left + 440, row->GetPos().bottom};
  RECT inside{};
  EXPECT_TRUE(IntersectRect(&inside, &link, &textColumn));
  EXPECT_NE(row->GetControlFlags() & UIFLAG_SETCURSOR, 0u);

  const POINT p{(link.left + link.right) / 2, (link.top + link.bottom) / 2};
  uitest::Send(row, EventButtonDown, p.x, p.y);
  uitest::Send(row, EventButtonUp, p.x, p.y);
  EXPECT_EQ(row->GetHotLink(), 0);
  ASSERT_NE(log.Last(NotifyLink), nullptr);
  EXPECT_EQ(log.Last(NotifyLink)->sender, row);
  EXPECT_FALSE(row->IsExpanded());  // a link release does not toggle the row
  EXPECT_EQ(row->GetLinkTarget(), L"\\photos\\2014\\a.jpg");

  // The file picture sits in the middle of the second column.
  const RECT pos = row->GetPos();
  EXPECT_EQ(canvas.At(pos.left + 60 + 25, (pos.top + pos.bottom) / 2), RGB(255, 0, 0));
  EXPECT_EQ(icons.paths.front(), L"/home/u/cloud/photos/2014/a.jpg");
  EXPECT_EQ(row->GetThumbnailPath(), L"/home/u/cloud/photos/2014/a.jpg");

  // A double click reports the row to the list's parent.
  uitest::Send(row, EventDoubleClick, p.x, p.y);
  ASSERT_NE(log.Last(NotifyDoubleClick), nullptr);
  EXPECT_EQ(log.Last(NotifyDoubleClick)->wParam, 0u);
}

TEST_F(ActivityRowTest, ShortAndOddRecordsShowOnlyWhatTheyHold) {
  struct Case {
    const char* what;
    ActivityRecord record;
    int links;
  };
  ActivityRecord empty;
  empty.kind = kActivityAdd;
  empty.fileCount = 4;  // says four files but lists none
  ActivityRecord marked;
  marked.kind = kActivityChange;
  marked.fileCount = 1;
  marked.entries = {MakeActivityEntry(L"\\x\\<a key=\"evil\">y</a><c #ff0000>z", 1)};
  ActivityRecord longName;
  longName.kind = kActivityDelete;
  longName.fileCount = 2;
  longName.entries = {MakeActivityEntry(L"\\d\\" + std::wstring(300, L'名'), 2), MakeActivityEntry(L"\\d\\b", 1)};
  ActivityRecord unknown;
  unknown.kind = 42;
  Case cases[] = {{"no entries", empty, 1},
                  {"markup in a name", marked, 1},
                  {"300 characters", longName, 1},
                  {"unknown kind", unknown, 0}};
  icons.none = true;  // and no pictures to be had
  for (Case& c : cases) {
    auto* row = new CUIListExpandElement();
    list->Add(row);
    row->SetActivity(c.record);
    list->SetPos(RECT{0, 0, 600, 400});
    uitest::Canvas canvas(600, 400);
    row->DrawItem(canvas.dc, row->GetPos());
    row->DoPaint(canvas.dc, row->GetPos());
    EXPECT_EQ(row->GetLinkCount(), c.links) << c.what;
    EXPECT_EQ(row->GetFileIcon().pImage, nullptr) << c.what;
    EXPECT_EQ(row->GetMarkupText().find(L"<a key=\"evil\""), std::wstring::npos) << c.what;
    EXPECT_EQ(row->GetMarkupText().find(L"<c #ff0000>"), std::wstring::npos) << c.what;
    EXPECT_FALSE(row->IsExpandable() && c.record.entries.size() < 2) << c.what;
  }
  // A picture handed over later is copied; null changes nothing.
  CUIListExpandElement* row = rows[1];
  auto picture = uitest::SolidBitmap(32, 32, 0, 255, 0);
  row->SetThumbnail(picture.get());
  Gdiplus::Image* copy = row->GetFileIcon().pImage;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, picture.get());
  row->SetThumbnail(nullptr);
  EXPECT_EQ(row->GetFileIcon().pImage, copy);
}

}  // namespace
