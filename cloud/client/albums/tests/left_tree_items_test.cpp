// The left-hand tree items: one notification 19 a click, Enter or Select(true, true), items
// that act as commands, icon frames and text styles by state, and the old-style expand arrow.
#include "albums/left_tree_items.h"

#include "extra_controls_host.h"
#include "ui/skin_xml.h"
#include "ui/xml_dialog.h"

using namespace uitest;
using namespace skydesk;

namespace {

TUIFontInfo Coloured(COLORREF colour) {
  TUIFontInfo f;
  f.crText = colour;
  return f;
}

class LeftTreeTest : public ControlHost {
 protected:
  void SetUp() override {
    ControlHost::SetUp();
    tree = Place(new CLeftTree(), RECT{0, 0, 300, 400});
    tree->SetItemTextStyles(Coloured(1), Coloured(2), Coloured(3), Coloured(4));
    // Frames red, green, blue, 10 points each.
    icon3 = std::make_unique<Gdiplus::Bitmap>(30, 10);
    const Gdiplus::Color colours[3] = {Gdiplus::Color(255, 255, 0, 0), Gdiplus::Color(255, 0, 255, 0),
                                       Gdiplus::Color(255, 0, 0, 255)};
    for (int x = 0; x < 30; ++x)
      for (int y = 0; y < 10; ++y) icon3->SetPixel(x, y, colours[x / 10]);
    icon1 = SolidBitmap(10, 10, 255, 0, 0);
  }
  template <class Item>
  Item* Add(const wchar_t* text, CUITreeElement* parent = nullptr, Gdiplus::Bitmap* picture = nullptr, int frames = 1,
            int offset = 0) {
    auto* item = new Item();
    item->SetText(text);
    if (picture != nullptr) {
      TUIImageInfo image;
      image.pImage = picture;
      image.rcSource = RECT{0, 0, static_cast<LONG>(picture->GetWidth()), static_cast<LONG>(picture->GetHeight())};
      image.nFrameCount = frames;
      item->SetImages(image, offset, 0);
    }
    tree->AddItem(item, parent);
    return item;
  }
  void Paint() { tree->DoPaint(canvas.dc, RECT{0, 0, 300, 400}); }
  static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  static void Click(CUIControl* item, POINT down, POINT up) {
    Send(item, EventButtonDown, down.x, down.y, 0, UIKEY_LBUTTON);
    Send(item, EventButtonUp, up.x, up.y);
  }
  int Activations(CUIControl* item) const {
    int n = 0;
    for (const Seen& s : log.seen) n += s.type == NotifyItemArrow && s.sender == item;
    return n;
  }

  CLeftTree* tree = nullptr;
  Canvas canvas{300, 400};
  std::unique_ptr<Gdiplus::Bitmap> icon3, icon1;
};

TEST_F(LeftTreeTest, AClickSelectsOnPressAndReportsOnceOnReleaseInsideTheItem) {
  auto* top = Add<CLeftTreeTopElement>(L"个人相册");
  auto* album = Add<CLeftTreeBaseElement>(L"旅行", top);
  EXPECT_TRUE(top->IsExpanded());  // items start open
  Paint();
  const POINT inside = Middle(album->GetContentRect());
  Send(album, EventButtonDown, inside.x, inside.y, 0, UIKEY_LBUTTON);
  EXPECT_TRUE(album->IsSelected());
  EXPECT_EQ(album->GetOwnBits(), kLeftTreePressed | kLeftTreeButtonHeld);
  EXPECT_EQ(Activations(album), 0);
  Send(album, EventButtonUp, inside.x, inside.y);
  EXPECT_EQ(Activations(album), 1);
  EXPECT_EQ(album->GetOwnBits(), 0);
  EXPECT_EQ(tree->GetSelectedItem(), album);

  // Released elsewhere: selected, not reported.
  Click(top, Middle(top->GetContentRect()), POINT{-50, -50});
  EXPECT_TRUE(top->IsSelected());
  EXPECT_FALSE(album->IsSelected());
  EXPECT_EQ(Activations(top), 0);
  // A press outside the item is not the item's.
  Send(album, EventButtonDown, 5, 390, 0, UIKEY_LBUTTON);
  EXPECT_EQ(album->GetOwnBits(), 0);

  // Enter and Select(true, true) report at once; Select(true, false) does not.
  Send(album, EventKeyDown, 0, 0, VK_RETURN);
  EXPECT_EQ(Activations(album), 2);
  EXPECT_TRUE(album->Select(true, true));
  EXPECT_EQ(Activations(album), 3);
  album->Select(true, false);
  EXPECT_EQ(Activations(album), 3);

  // A disabled item takes no click.
  album->SetEnabled(false);
  Click(album, inside, inside);
  EXPECT_EQ(Activations(album), 3);
}

TEST_F(LeftTreeTest, ACommandEntryNeverStaysSelectedButStillReports) {
  auto* command = Add<CLeftTreeOldStyleElement>(L"传输列表");
  command->DisableSelection();
  EXPECT_TRUE(command->Select(true, true));
  EXPECT_FALSE(command->IsSelected());
  EXPECT_EQ(Activations(command), 1);
  Paint();
  const POINT inside = Middle(command->GetContentRect());
  Click(command, inside, inside);
  EXPECT_FALSE(command->IsSelected());
  EXPECT_EQ(tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(Activations(command), 2);
}

TEST_F(LeftTreeTest, FramesAndTextStylesFollowTheState) {
  auto* album = Add<CLeftTreeBaseElement>(L"a");
  auto* top = Add<CLeftTreeTopElement>(L"t");
  struct Case {
    int flags, frame;
    COLORREF style;  // 1 normal, 2 hot, 3 pressed, 4 disabled
  };
  const TUITreeStyle& attributes = *tree->GetStyle();
  for (const Case c : {Case{0, 0, 1}, Case{kLeftTreeHot, 1, 2}, Case{kLeftTreeSelected, 2, 3},
                       Case{kLeftTreePressed, 2, 3}, Case{kLeftTreeSelected | kLeftTreeHot, 2, 3},
                       Case{kLeftTreeDisabled, 0, 4}, Case{kLeftTreeDisabled | kLeftTreeSelected, 2, 4}}) {
    EXPECT_EQ(album->GetImageIndex(c.flags), c.frame) << c.flags;
    EXPECT_EQ(album->GetTextStyle(c.flags, attributes).crText, c.style) << c.flags;
    // The entry points use the tree's selected-item styles, the item styles without them.
    EXPECT_EQ(top->GetTextStyle(c.flags, attributes).crText, c.style) << c.flags;
  }
  tree->SetSelectedTextStyles(Coloured(11), Coloured(12), Coloured(13), Coloured(14));
  EXPECT_EQ(top->GetTextStyle(kLeftTreeHot, attributes).crText, 12u);
  EXPECT_EQ(album->GetTextStyle(kLeftTreeHot, attributes).crText, 2u);

  // What the flags hold.
  EXPECT_EQ(album->GetStateFlags(), 0);
  album->Select(true, false);
  EXPECT_EQ(album->GetStateFlags(), kLeftTreeSelected);
  tree->SetHotItem(top);
  EXPECT_EQ(top->GetStateFlags() & kLeftTreeHot, kLeftTreeHot);
  album->SetEnabled(false);
  EXPECT_EQ(album->GetStateFlags() & kLeftTreeDisabled, kLeftTreeDisabled);
}

TEST_F(LeftTreeTest, TheIconShowsTheFrameOfTheStateAndASingleFrameAlways) {
  auto* many = Add<CLeftTreeBaseElement>(L"three frames", nullptr, icon3.get(), 3);
  auto* single = Add<CLeftTreeBaseElement>(L"one frame", nullptr, icon1.get(), 1);
  auto iconPixel = [&](CLeftTreeBaseElement* item) {
    Paint();
    const RECT content = item->GetContentRect();
    return canvas.At(content.left + 5, (content.top + content.bottom) / 2);
  };
  EXPECT_EQ(iconPixel(many), RGB(255, 0, 0));
  tree->SetHotItem(many);
  EXPECT_EQ(iconPixel(many), RGB(0, 255, 0));
  tree->SetHotItem(nullptr);
  many->Select(true, false);
  EXPECT_EQ(iconPixel(many), RGB(0, 0, 255));
  single->Select(true, false);
  EXPECT_EQ(iconPixel(single), RGB(255, 0, 0));
}

TEST_F(LeftTreeTest, OnlyAnOldStyleEntryWithChildrenShowsItsArrowWhichOpensAndClosesIt) {
  auto* album = Add<CLeftTreeBaseElement>(L"no children");
  auto* entry = Add<CLeftTreeOldStyleTopElement>(L"我的网盘", nullptr, icon1.get(), 1, 25);
  Add<CLeftTreeOldStyleElement>(L"child", entry);
  auto* plainTop = Add<CLeftTreeTopElement>(L"top with a child");
  Add<CLeftTreeBaseElement>(L"child", plainTop);
  EXPECT_FALSE(entry->IsExpanded());  // old-style entries start closed
  Paint();
  EXPECT_LE(album->GetItemArrowRect().right, album->GetItemArrowRect().left);
  const RECT plain = plainTop->GetItemArrowRect();
  EXPECT_LE(plain.right, plain.left);  // its items place no arrow

  const RECT content = entry->GetContentRect();
  const int textLeft = content.left + 10 + 5;  // icon frame width 10, then the gap
  const RECT arrow = entry->GetItemArrowRect();
  EXPECT_EQ(arrow.left, textLeft - 41);
  EXPECT_EQ(arrow.right - arrow.left, 20);
  // Centred on the candidate box (from 4 below the item's top to its bottom), 20 high.
  EXPECT_EQ(arrow.top, (content.top + 4 + content.bottom - 20) / 2);
  EXPECT_EQ(arrow.bottom - arrow.top, 20);

  // The hand over the arrow, the arrow elsewhere.
  Send(entry, EventSetCursor, Middle(arrow).x, Middle(arrow).y);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  Send(entry, EventSetCursor, content.right - 2, Middle(content).y);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

  // A click on the arrow opens the entry and reports nothing; a double click is no toggle.
  Click(entry, Middle(arrow), Middle(arrow));
  EXPECT_TRUE(entry->IsExpanded());
  EXPECT_EQ(Activations(entry), 0);
  Paint();
  Send(entry, EventDoubleClick, Middle(entry->GetContentRect()).x, Middle(entry->GetContentRect()).y);
  EXPECT_TRUE(entry->IsExpanded());
  Click(entry, Middle(entry->GetItemArrowRect()), Middle(entry->GetItemArrowRect()));
  EXPECT_FALSE(entry->IsExpanded());
}

TEST_F(LeftTreeTest, ASingleFrameArrowStaysShownUnderTheMouse) {
  auto* entry = Add<CLeftTreeOldStyleTopElement>(L"我的网盘", nullptr, icon1.get(), 1, 25);
  Add<CLeftTreeOldStyleElement>(L"child", entry);
  auto arrowPicture = SolidBitmap(10, 10, 0, 255, 0);
  TUIImageInfo arrow;
  arrow.pImage = arrowPicture.get();
  arrow.rcSource = RECT{0, 0, 10, 10};
  arrow.nFrameCount = 1;
  tree->SetExpandedImage(arrow);
  tree->SetCollapsedImage(arrow);
  // Hot first: the canvas keeps what an earlier painting left.
  for (bool hot : {true, false}) {
    tree->SetHotItem(hot ? entry : nullptr);
    Paint();
    const POINT mid = Middle(entry->GetItemArrowRect());
    EXPECT_EQ(canvas.At(mid.x, mid.y), RGB(0, 255, 0)) << "hot " << hot;
  }
}

TEST_F(LeftTreeTest, ALongNameWithMarkupStaysAsGivenAndInsideItsRow) {
  std::wstring name = L"<c #FF0000><b>相册</b></c>&amp;";
  name += std::wstring(300 - name.size(), L'W');
  auto* album = Add<CLeftTreeBaseElement>(name.c_str());
  tree->SetItemTextStyles(Coloured(RGB(0, 0, 0)), Coloured(2), Coloured(3), Coloured(4));
  Paint();
  EXPECT_EQ(std::wstring(album->GetText().GetData()), name);
  const RECT row = album->GetPaintedRect();
  int inked = 0;
  for (int x = row.left; x < row.right - 5; ++x)
    for (int y = row.top; y < row.bottom; ++y) inked += canvas.At(x, y) != RGB(255, 255, 255);
  EXPECT_GT(inked, 0);  // the text is drawn
  for (int x = row.right - 5; x < 300; ++x)  // up to the gap before the right edge, with an ellipsis
    for (int y = row.top; y < row.bottom; ++y) ASSERT_EQ(canvas.At(x, y), RGB(255, 255, 255)) << x << "," << y;
}

TEST(LeftTreeSkinTest, TheTreeIsASkinContainerOnceRegistered) {
  RegisterLeftTreeControl();
  RegisterLeftTreeControl();  // once is enough; twice does no harm
  const char xml[] = "<dialoglayout name=\"root\" pos=\"0,0,200,300\"><lefttree name=\"TreeLeft\" pos=\"0,0,200,300\"/>"
                     "</dialoglayout>";
  TiXmlDocument doc;
  ASSERT_TRUE(skin::ParseSkinXml(xml, sizeof xml - 1, doc, L"test"));
  CUIDialogWrapperBase wrapper;
  ASSERT_TRUE(wrapper.Build(doc));
  std::unique_ptr<CUIControl> root(wrapper.GetRoot());
  ASSERT_NE(root, nullptr);
  auto* container = dynamic_cast<CUIContainer*>(root.get());
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->GetCount(), 1);
  EXPECT_NE(dynamic_cast<CLeftTree*>(container->GetItemAt(0)), nullptr);
}

}  // namespace
