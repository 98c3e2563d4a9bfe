#include "ui/disk_list.h"

#include "extra_controls_host.h"

using namespace uitest;

namespace {

class DiskListTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    list = Place(new CUIDiskList(), RECT{0, 0, 400, 300});
  }
  CUIDiskListElement* Tile(int i) const { return static_cast<CUIDiskListElement*>(list->GetItemAt(i)); }
  CUIDiskList* list = nullptr;
};

}  // namespace

TEST_F(DiskListTest, TilesAreNamedByLabelOrKindWithTheirSpace) {
  struct Case {
    CUIDiskList::Volume v;
    const wchar_t* name;
  } cases[] = {
      {{L"/data", L"", false, 0, 0}, L"本地磁盘(/data)"},
      {{L"/media/card", L"", true, 0, 0}, L"可移动磁盘(/media/card)"},
      {{L"/mnt/b", L"Backup", true, 0, 0}, L"Backup(/mnt/b)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CUIDiskList::DriveName(c.v), c.name);
  EXPECT_EQ(CUIDiskList::SizeText(1073741824ULL), L"1024 MB");
  EXPECT_EQ(CUIDiskList::SizeText(1073741825ULL), L"1 GB");
  EXPECT_EQ(CUIDiskList::SizeText(5ULL * 1073741824ULL + 7), L"5 GB");
  EXPECT_EQ(CUIDiskList::DetailText(524288000ULL, 2147483648ULL), L"500 MB 可用，共 2 GB");
}

TEST_F(DiskListTest, ThreeVolumesMakeTwoRowsAndTheStartPathIsSelected) {
  EXPECT_TRUE(list->GetSelectedDrive().empty());
  ASSERT_TRUE(list->LoadVolumes({{L"/", L"", false, 100, 400},
                                 {L"/media/card", L"", true, 300, 400},
                                 {L"/media/card/inner", L"", true, 0, 400}},
                                L"/media/card/photos/a.jpg"));
  ASSERT_EQ(list->GetCount(), 3);
  const RECT a = Tile(0)->GetPos(), b = Tile(1)->GetPos(), c = Tile(2)->GetPos();
  EXPECT_EQ(a.left, 5);
  EXPECT_EQ(b.left, 205);
  EXPECT_EQ(c.left, 5);  // a new row in the left column
  EXPECT_GT(c.top, a.bottom);
  EXPECT_EQ(list->GetSelectedDrive(), L"/media/card");
  list->SelectDrive(L"/media/cardboard");  // not on that volume: the root holds it
  EXPECT_EQ(list->GetSelectedDrive(), L"/");
  EXPECT_EQ(Tile(0)->UsedWidth(100), 75);
  EXPECT_EQ(Tile(2)->UsedWidth(100), 100);
}

TEST_F(DiskListTest, ReleaseOnATileClicksFromTheListAndDoubleClickActivates) {
  list->LoadVolumes({{L"/", L"", false, 1, 2}, {L"/home", L"", false, 1, 2}}, L"");
  const RECT r = Tile(1)->GetPos();
  Send(Tile(1), EventButtonDown, r.left + 3, r.top + 3);
  Send(Tile(1), EventButtonUp, r.left + 3, r.top + 3);
  const Seen* click = log.Last(NotifyClick);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->sender, list);
  EXPECT_EQ(list->GetSelectedDrive(), L"/home");
  Send(Tile(0), EventDoubleClick, 3, 3);
  ASSERT_NE(log.Last(NotifyItemActivate), nullptr);
  EXPECT_EQ(log.Last(NotifyItemActivate)->sender, Tile(0));
  EXPECT_EQ(list->GetSelectedDrive(), L"/");
}

TEST_F(DiskListTest, ThisMachinesVolumesIncludeTheRoot) {
  ASSERT_TRUE(list->LoadDrives(L"/"));
  ASSERT_GE(list->GetCount(), 1);
  EXPECT_EQ(list->GetSelectedDrive(), L"/");
  EXPECT_GT(Tile(0)->GetTotalBytes(), 0u);
  CUIFileList files;
  EXPECT_EQ(std::wstring(files.GetClass()), L"UIFileList");
}
