// The control base, the container base and the paint manager inside a real window:
// attributes, attachment, event routing, the name table, hit tests, focus, timers,
// notification dispatch, root replacement, scrolling and cross-thread repaints.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "ui/container.h"
#include "ui/ui_font_table.h"
#include "ui/paint_manager.h"
#include "ui/vscrollbar.h"
#include "ui/window_wnd.h"
#include "ui_test_support.h"
#include "win/time.h"

namespace {

// A control that records what reaches it.
class Probe : public CUIControl {
 public:
  explicit Probe(LPCWSTR name = L"", LPCWSTR cls = L"ProbeUI") : m_class(cls) { SetName(name); }
  LPCWSTR GetClass() const override { return m_class; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 20}; }
  void DoPaint(HDC, const RECT&) override { ++paints; }
  void Init() override { ++inits; }
  void DoEvent(TEventUI& e) override {
    events.push_back(e.Type);
    CUIControl::DoEvent(e);
  }
  void Notify(TNotifyUI& msg) override { order.push_back(msg.Type); }
  LPVOID GetInterface(LPCWSTR name) override {
    if (listItem && wcscmp(name, L"ListItem") == 0) return this;
    return CUIControl::GetInterface(name);
  }
  LPCWSTR m_class;
  int inits = 0;
  int paints = 0;
  bool listItem = false;
  std::vector<int> events;
  std::vector<int> order;
};

class Recorder : public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override {
    seen.push_back(msg.Type);
    if (onNotify) onNotify(msg);
  }
  std::vector<int> seen;
  std::function<void(TNotifyUI&)> onNotify;
};

using Host = UiTestHost;

class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    host = std::make_unique<Host>();
    ASSERT_NE(host->Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 300, 200), nullptr);
    root = new CUIContainer();
    root->SetName(L"root");
    host->pm.AttachRoot(root);
    host->pm.AddNotifier(&listener);
  }
  void TearDown() override {
    host.reset();
    Pump();
  }
  Probe* AddProbe(LPCWSTR name, RECT rc, CUIContainer* into = nullptr, LPCWSTR cls = L"ProbeUI") {
    auto* p = new Probe(name, cls);
    (into != nullptr ? into : root)->Add(p);
    p->SetPos(rc);
    return p;
  }
  void Send(UINT msg, WPARAM w, LPARAM l) { SendMessageW(host->GetHWND(), msg, w, l); }

  std::unique_ptr<Host> host;
  CUIContainer* root = nullptr;
  Recorder listener;
};

}  // namespace

TEST_F(SpineTest, AttributesSetTheBaseFieldsExactly) {
  Probe* p = AddProbe(L"p", RECT{0, 0, 1, 1});
  struct {
    const wchar_t* name;
    const wchar_t* value;
  } attrs[] = {{L"pos2", L"10,20,100,30"}, {L"id", L"1004"}, {L"text", L"hello"}, {L"tooltip", L"tip"},
               {L"shortcut", L"xyz"},      {L"visible", L"True"}, {L"enabled", L"1"}, {L"Name", L"ignored"}};
  for (const auto& a : attrs) p->SetAttribute(a.name, a.value);
  const RECT r = p->GetPos();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 110);
  EXPECT_EQ(r.bottom, 50);
  EXPECT_EQ(p->GetID(), 1004u);
  EXPECT_EQ(p->GetText(), L"hello");
  EXPECT_EQ(p->GetToolTip(), L"tip");
  EXPECT_EQ(p->GetShortcut(), L'x');
  EXPECT_FALSE(p->IsVisible());  // only "true" shows
  EXPECT_FALSE(p->IsOwnVisible());
  EXPECT_FALSE(p->IsEnabled());
  EXPECT_EQ(p->GetName(), L"p");
  p->SetAttribute(L"pos", L"1,2,3,4");
  EXPECT_EQ(p->GetPos().right, 3);
}

TEST_F(SpineTest, AttachmentRunsInitOnceAndUnhandledEventsBubbleToTheParent) {
  auto* box = new CUIContainer();
  root->Add(box);
  Probe* p = AddProbe(L"p", RECT{0, 0, 10, 10}, box);
  EXPECT_EQ(p->inits, 1);
  EXPECT_EQ(p->GetManager(), &host->pm);
  EXPECT_EQ(p->GetParent(), box);
  host->pm.InitControls(p, box);
  EXPECT_EQ(p->inits, 1);

  Probe parent(L"parent");
  Probe child(L"child");
  child.SetManager(nullptr, &parent);
  TEventUI e;
  e.Type = EventChar;
  child.DoEvent(e);
  EXPECT_EQ(parent.events, (std::vector<int>{EventChar}));
  Probe orphan;
  orphan.DoEvent(e);  // dropped without a parent
  EXPECT_EQ(orphan.events.size(), 1u);
}

TEST_F(SpineTest, TheNameTableIsSizedByTheTreeAndFindsByNameAndId) {
  for (int i = 0; i < 8; ++i) AddProbe((L"c" + std::to_wstring(i)).c_str(), RECT{0, 0, 1, 1});
  EXPECT_EQ(host->pm.FindControl(L"c3")->GetName(), L"c3");
  EXPECT_EQ(host->pm.GetNameTableSize(), 9);  // 9 controls: 9 + 9 / 10 slots
  EXPECT_EQ(host->pm.FindControl(L"missing"), nullptr);
  EXPECT_EQ(host->pm.FindControl(L"root"), root);

  Probe* id = AddProbe(L"1004", RECT{0, 0, 1, 1});
  EXPECT_EQ(host->pm.GetNameTableSize(), 0);  // adding empties the table
  EXPECT_EQ(host->pm.FindControlById(1004), id);
  EXPECT_EQ(host->pm.GetNameTableSize(), 11);
  // Two controls of one name: the walk meets the later child first, and it wins.
  AddProbe(L"twin", RECT{0, 0, 1, 1});
  Probe* second = AddProbe(L"twin", RECT{0, 0, 1, 1});
  EXPECT_EQ(host->pm.FindControl(L"twin"), second);
  EXPECT_EQ(HashName(L"ab"), static_cast<UINT>(L'b') * 33 + L'a');
}

TEST_F(SpineTest, HitTestsPreferTheTopmostChildAndSkipPlainLabels) {
  root->SetPos(RECT{0, 0, 300, 200});
  Probe* under = AddProbe(L"under", RECT{0, 0, 100, 100});
  Probe* over = AddProbe(L"over", RECT{50, 50, 150, 150});
  EXPECT_EQ(host->pm.FindControlAt(POINT{60, 60}), over);
  EXPECT_EQ(host->pm.FindControlAt(POINT{10, 10}), under);
  EXPECT_EQ(host->pm.FindControlAt(POINT{250, 180}), root);
  over->SetVisible(false);
  EXPECT_EQ(host->pm.FindControlAt(POINT{60, 60}), under);

  Probe* label = AddProbe(L"label", RECT{200, 0, 300, 50}, nullptr, L"TextLabelUI");
  EXPECT_EQ(host->pm.FindControlAt(POINT{210, 10}), root);
  label->SetText(L"see <a>here</a>");
  EXPECT_EQ(host->pm.FindControlAt(POINT{210, 10}), label);
  label->SetText(L"plain");
  label->SetToolTip(L"tip");
  EXPECT_EQ(host->pm.FindControlAt(POINT{210, 10}), label);

  // A left press on the root asks for the focus only: no event, no capture.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 180));
  EXPECT_EQ(host->pm.GetCaptureControl(), nullptr);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(host->pm.GetCaptureControl(), under);
  EXPECT_EQ(under->events.back(), EventButtonDown);
  Send(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(host->pm.GetCaptureControl(), nullptr);
  EXPECT_EQ(under->events.back(), EventButtonUp);
  Send(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(under->events.back(), EventContextMenu);
}

TEST_F(SpineTest, FocusMovesWithKillAndSetEventsAndRefusesHiddenOrDisabledControls) {
  Probe* a = AddProbe(L"a", RECT{0, 0, 10, 10});
  Probe* b = AddProbe(L"b", RECT{0, 0, 10, 10});
  host->pm.SetFocus(a);
  EXPECT_EQ(host->pm.GetFocus(), a);
  EXPECT_TRUE(a->IsFocused());
  host->pm.SetFocus(b);
  EXPECT_FALSE(a->IsFocused());
  EXPECT_EQ(a->events.back(), EventKillFocus);
  EXPECT_EQ(listener.seen, (std::vector<int>{NotifySetFocus, NotifyKillFocus, NotifySetFocus}));
  EXPECT_EQ(a->order, (std::vector<int>{NotifySetFocus, NotifyKillFocus}));
  listener.seen.clear();
  host->pm.SetFocus(b);  // again: only the set-focus event
  EXPECT_TRUE(listener.seen.empty());
  EXPECT_EQ(b->events.back(), EventSetFocus);

  b->SetEnabled(false);
  host->pm.SetFocus(nullptr);
  host->pm.SetFocus(b);
  EXPECT_EQ(host->pm.GetFocus(), nullptr);
  a->SetVisible(false);
  host->pm.SetFocus(a);
  EXPECT_EQ(host->pm.GetFocus(), nullptr);
  a->SetVisible(true);
  a->SetFocusable(false);
  a->SetFocus();
  EXPECT_EQ(host->pm.GetFocus(), nullptr);
}

TEST_F(SpineTest, TimersKeepTheirWindowIdAndReachTheControlAsTimerEvents) {
  Probe* p = AddProbe(L"p", RECT{0, 0, 10, 10});
  Probe* q = AddProbe(L"q", RECT{0, 0, 10, 10});
  const UINT first = host->pm.AllocTimerId(p, 5);
  EXPECT_EQ(first, 4097u);
  EXPECT_EQ(host->pm.AllocTimerId(p, 5), first);
  EXPECT_EQ(host->pm.AllocTimerId(q, 5), first + 1);
  win::ManualClock clock(1000);
  ASSERT_TRUE(p->SetTimer(5, 50));
  ASSERT_TRUE(p->SetTimer(5, 50));  // a second record, the same window timer
  clock.Advance(50);
  Pump();
  ASSERT_FALSE(p->events.empty());
  EXPECT_EQ(p->events.back(), EventTimer);
  EXPECT_EQ(listener.seen.back(), NotifyTimer);
  EXPECT_TRUE(p->KillTimer(5));
  EXPECT_TRUE(p->KillTimer(5));
  EXPECT_FALSE(p->KillTimer(5));
  Probe detached;
  EXPECT_FALSE(detached.SetTimer(1, 10));
}

TEST_F(SpineTest, NotificationsReachTheSenderThenListenersInOrderIncludingOnesAddedMeanwhile) {
  Probe* p = AddProbe(L"p", RECT{0, 0, 10, 10});
  Recorder late, second;
  std::vector<std::string> calls;
  listener.onNotify = [&](TNotifyUI&) {
    calls.push_back("first");
    host->pm.AddNotifier(&late);
  };
  second.onNotify = [&](TNotifyUI&) { calls.push_back("second"); };
  late.onNotify = [&](TNotifyUI&) { calls.push_back("late"); };
  EXPECT_TRUE(host->pm.AddNotifier(&second));
  EXPECT_FALSE(host->pm.AddNotifier(&second));
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
  host->pm.SendNotify(p, NotifyClick, 7, 8);
  EXPECT_EQ(p->order.back(), NotifyClick);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "late"}));
  EXPECT_TRUE(host->pm.RemoveNotifier(&late));
  EXPECT_FALSE(host->pm.RemoveNotifier(&late));
  TNotifyUI msg;
  msg.Type = NotifyLink;
  msg.pSender = p;
  host->pm.SendNotifyMsg(msg);
  EXPECT_EQ(msg.ptMouse.x, 3);
  EXPECT_EQ(msg.ptMouse.y, 4);
}

TEST_F(SpineTest, ReplacingTheRootInsideAHandlerDeletesTheOldTreeLater) {
  bool deleted = false;
  struct Watched : Probe {
    bool* flag;
    explicit Watched(bool* f) : Probe(L"w"), flag(f) {}
    ~Watched() override { *flag = true; }
  };
  auto* w = new Watched(&deleted);
  root->Add(w);
  host->pm.SetFocus(w);
  listener.onNotify = [&](TNotifyUI& msg) {
    if (msg.Type == NotifyClick) host->pm.AttachRoot(new CUIContainer());
  };
  host->pm.SendNotify(w, NotifyClick);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(host->pm.GetFocus(), nullptr);
  EXPECT_NE(host->pm.GetRoot(), root);
  Pump();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(host->pm.AttachRoot(nullptr));
}

TEST_F(SpineTest, ContainersPlaceTheirFirstChildOwnOrLendChildrenAndRestoreVisibility) {
  root->SetInset(5, 6, 7, 8);
  Probe* a = AddProbe(L"a", RECT{1, 1, 2, 2});
  Probe* b = AddProbe(L"b", RECT{1, 1, 2, 2});
  root->SetPos(RECT{0, 0, 100, 100});
  EXPECT_EQ(a->GetPos().left, 5);
  EXPECT_EQ(a->GetPos().bottom, 92);
  EXPECT_EQ(b->GetPos().right, 2);  // only the first child is placed

  auto* lender = new CUIContainer();
  root->Add(lender);
  lender->SetAutoDestroy(false);
  Probe kept(L"kept");
  lender->Add(&kept);
  EXPECT_FALSE(lender->Remove(&kept));
  EXPECT_EQ(lender->GetCount(), 1);
  lender->RemoveAll();  // nothing deleted without auto-destroy
  EXPECT_EQ(lender->GetCount(), 0);

  Probe* c = new Probe(L"c");
  EXPECT_FALSE(root->AddAt(9, c));
  EXPECT_EQ(c->GetManager(), &host->pm);  // attached although not in the list
  EXPECT_TRUE(root->AddAt(0, c));
  EXPECT_EQ(root->GetItemAt(0), c);
  EXPECT_EQ(root->GetItemAt(99), nullptr);
  EXPECT_EQ(static_cast<IContainerUI*>(root->GetInterface(L"Container")), static_cast<IContainerUI*>(root));

  b->SetVisible(false);
  root->SetChildrenVisible(false);
  EXPECT_FALSE(a->IsVisible());
  root->SetChildrenVisible(true);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_FALSE(b->IsVisible());  // the owner had hidden it

  a->listItem = b->listItem = true;
  c->listItem = true;
  c->SetEnabled(false);
  // Items: c (disabled), a, b (hidden), lender.
  EXPECT_EQ(root->FindSelectable(0, true), 1);
  EXPECT_EQ(root->FindSelectable(0, false), 1);  // nothing backward: forward from 0
  EXPECT_EQ(root->FindSelectable(3, false), 1);
  EXPECT_EQ(CUIContainer().FindSelectable(0, true), -1);
  EXPECT_TRUE(root->Remove(a));
  EXPECT_EQ(root->GetCount(), 3);
}

TEST_F(SpineTest, ScrollBarsComeAndGoWithTheContentAndKeepThePositionInRange) {
  root->EnableScrollBar(true);
  root->SetPos(RECT{0, 0, 100, 100});
  EXPECT_EQ(root->ProcessScrollBar(RECT{0, 0, 88, 100}, 100, 20), 40);  // fits exactly: no bar
  EXPECT_EQ(root->GetScrollBar(), nullptr);
  root->ProcessScrollBar(RECT{0, 0, 88, 100}, 300, 20);
  ASSERT_NE(root->GetScrollBar(), nullptr);
  EXPECT_EQ(root->ProcessScrollBar(RECT{0, 0, 88, 100}, 300, 20), 100);
  EXPECT_EQ(root->GetScrollBar()->GetPos().left, 88);
  root->SetScrollPos(200);
  EXPECT_EQ(root->GetScrollPos(), 200);
  listener.seen.clear();
  root->SetScrollPos(200);
  EXPECT_TRUE(listener.seen.empty());  // no change, no NotifyScroll
  root->GetScrollBar()->SetRange(0, 400);
  root->GetScrollBar()->SetPos(250);
  root->ProcessScrollBar(RECT{0, 0, 88, 100}, 400, 20);
  root->SetScrollPos(250);
  EXPECT_EQ(root->GetScrollPos(), 250);
  root->ProcessScrollBar(RECT{0, 0, 88, 100}, 300, 20);  // page 100, range 300: position 200
  EXPECT_EQ(root->GetScrollPos(), 200);
  EXPECT_EQ(root->GetScrollBar()->GetScrollPos(), 200);

  // The bar reports its moves to the container, which scrolls by its offset.
  TEventUI down;
  down.Type = EventButtonDown;
  const RECT arrow = root->GetScrollBar()->GetUpButtonRect();
  down.ptMouse = POINT{arrow.left + 1, arrow.top + 1};
  root->GetScrollBar()->DoEvent(down);
  EXPECT_EQ(root->GetScrollPos(), 200 - root->GetScrollOffset());
  TEventUI up;
  up.Type = EventButtonUp;
  root->GetScrollBar()->DoEvent(up);

  root->ProcessScrollBar(RECT{0, 0, 88, 100}, 80, 20);
  EXPECT_EQ(root->GetScrollBar(), nullptr);
  EXPECT_EQ(root->GetScrollPos(), 0);
  root->ProcessScrollBar(RECT{0, 0, 88, 100}, 300, 20);
  root->RemoveAll();
  EXPECT_EQ(root->GetScrollBar(), nullptr);
  EXPECT_EQ(root->GetScrollPos(), 0);
}

// Repaints other threads ask for: the worker returns at once, whatever the UI thread is
// doing, and every part it asked for is painted once the UI thread takes its messages.
TEST_F(SpineTest, RepaintsFromAnotherThreadReachTheUIThreadEvenWhenItIsBusy) {
  root->SetPos(RECT{0, 0, 300, 200});
  Probe* left = AddProbe(L"left", RECT{10, 10, 40, 40});
  Probe* right = AddProbe(L"right", RECT{60, 10, 90, 40});
  Probe* below = AddProbe(L"below", RECT{10, 150, 40, 180});
  host->ShowWindow(true, false);
  UpdateWindow(host->GetHWND());
  Pump();
  ValidateRect(host->GetHWND(), nullptr);
  auto paintsNow = [&] { return std::vector<int>{left->paints, right->paints, below->paints}; };

  // The UI thread is held, taking no messages, until the worker has come back from its
  // calls (a worker that waited for the UI thread's answer would not come back).
  std::promise<void> returned;
  std::thread worker([&] {
    host->pm.InvalidateRect(RECT{10, 10, 40, 40});
    host->pm.InvalidateRect(RECT{60, 10, 90, 40});
    returned.set_value();
  });
  EXPECT_EQ(returned.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  worker.join();
  const std::vector<int> before = paintsNow();
  EXPECT_FALSE(GetUpdateRect(host->GetHWND(), nullptr, FALSE));  // nothing painted while held

  // Free again: both parts are painted, the rest of the window is not.
  Pump();
  UpdateWindow(host->GetHWND());
  const std::vector<int> after = paintsNow();
  EXPECT_GT(after[0], before[0]);
  EXPECT_GT(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);

  // The whole window from a worker, and a rectangle sent by address, still reach it.
  std::thread whole([&] { host->pm.Invalidate(); });
  whole.join();
  Pump();
  UpdateWindow(host->GetHWND());
  EXPECT_GT(below->paints, after[2]);
  const int belowBefore = below->paints;
  RECT part{60, 10, 90, 40};
  Send(WM_UI_INVALIDATE, reinterpret_cast<WPARAM>(&part), 0);
  RECT update{0, 0, 0, 0};
  EXPECT_TRUE(GetUpdateRect(host->GetHWND(), &update, FALSE));
  EXPECT_EQ(update.left, 60);
  EXPECT_EQ(update.bottom, 40);
  UpdateWindow(host->GetHWND());
  EXPECT_EQ(below->paints, belowBefore);
}

TEST_F(SpineTest, ALayeredWindowIsPaintedThroughItsBackBufferWithPerPixelAlpha) {
  struct Fill : Probe {
    void DoPaint(HDC dc, const RECT&) override {
      HBRUSH b = CreateSolidBrush(RGB(0, 128, 255));
      FillRect(dc, &m_rcItem, b);
      DeleteObject(b);
    }
  };
  Host layered;
  ASSERT_NE(layered.Create(nullptr, L"l", WS_POPUP, WS_EX_LAYERED, 0, 0, 120, 80), nullptr);
  auto* fill = new Fill();
  layered.pm.AttachRoot(fill);
  EXPECT_TRUE(layered.pm.IsLayeredTransparent(true));
  EXPECT_FALSE(host->pm.IsLayeredTransparent(true));
  layered.pm.ResetLayeredState();
  ASSERT_TRUE(layered.pm.UpdateLayeredWindow(nullptr, 200, false));
  EXPECT_EQ(fill->GetPos().right, 120);  // the rebuild laid the tree out
  EXPECT_EQ(GetPixel(layered.pm.GetBackDC(), 60, 40), RGB(0, 128, 255));
  SetLayeredWindowAttributes(layered.GetHWND(), 0, 255, LWA_ALPHA);
  EXPECT_FALSE(layered.pm.IsLayeredTransparent(true));
}

TEST(FontTable, NamedStylesAndImagesComeFromTheSkinLookupOnceAndOtherwiseDefault) {
  EnsureUiTestApp();
  static int fontCalls;
  fontCalls = 0;  // a repeated run counts afresh
  static Gdiplus::Bitmap image(4, 4);
  UISkinLookup lookup;
  lookup.GetFont = [](LPCWSTR name, TUIFontInfo& style) {
    ++fontCalls;
    if (wcscmp(name, L"title") == 0) style.nSize = 20;
    return true;
  };
  lookup.GetImage = [](LPCWSTR, TUIImageInfo& info) {
    info.pImage = &image;
    return true;
  };
  {
    CUIFontTable table;
    EXPECT_EQ(table.GetStyle("plain")->nSize, 12);  // untouched defaults
    EXPECT_EQ(fontCalls, 0);
  }
  SetUISkinLookup(lookup);
  CUIFontTable table;
  EXPECT_EQ(table.GetStyle("title")->nSize, 20);
  EXPECT_EQ(table.GetStyle("title"), table.GetStyle("title"));
  EXPECT_EQ(fontCalls, 1);
  EXPECT_EQ(table.GetGrayStyle()->nSize, 12);
  EXPECT_EQ(table.GetImageObject(L"btn.png"), &image);
  EXPECT_EQ(table.GetImage("btn.png"), table.GetImage(L"btn.png"));
  SetUISkinLookup(UISkinLookup());
}
