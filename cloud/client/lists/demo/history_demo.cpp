// Shows the operation history's rows and the folder tree on a display: a tree of cloud
// folders filled from a stand-in catalogue, and a list of history rows of all seven
// kinds, the first (an add of four files) open with its file lines. A click on a row's
// top line opens or closes it. "--grab FILE" saves the window as PNG and quits.
#include <QApplication>
#include <QTimer>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "demo_support.h"
#include "lists/activity_row.h"
#include "lists/explorer_element.h"
#include "ui/layout.h"
#include "ui/list_control.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "ui/window_wnd.h"
#include "win/folders.h"

namespace {

// Puts a folder tree and a history list side by side in one window, both filled from data held in
// memory. Creating the window sends WM_CREATE, where Build makes the controls, so main has to set
// the skin and the icon source before it calls Create. Build leaves pointers to the rows and to
// one tree folder, which OpenFirstRow uses from a timer once messages run. An opened row reports
// through the paint manager to Notify, which has it make its file lines.
constexpr int kWidth = 1000, kHeight = 560;

// Folders of a small cloud space, as the mirror's catalogue would list them.
struct DemoCatalogue : IExplorerCatalogue {
  // Keys and values are full paths, so they have to begin with what GetDiskRoot returns. Two
  // folders have an entry of their own; the others are leaves.
  std::map<std::wstring, std::vector<std::wstring>> folders{
      {L"/cloud", {L"/cloud/照片", L"/cloud/文档", L"/cloud/.cache", L"/cloud/视频", L"/cloud/备份"}},
      {L"/cloud/照片", {L"/cloud/照片/2014", L"/cloud/照片/2015"}},
  };
  std::wstring GetDiskRoot() override { return L"/cloud"; }
  bool ListFolders(const std::wstring& full, std::vector<std::wstring>* out) override {
    auto it = folders.find(full);
    // A path without an entry is a folder without children, not a failure: for /cloud/照片/2014 out
    // stays as the caller passed it and the answer is still true.
    if (it != folders.end()) *out = it->second;
    return true;
  }
};

// File pictures: a coloured tile by type (pictures green, documents blue, others grey).
struct DemoIcons : IActivityFileIcons {
  std::wstring GetDiskRoot() override { return L"/cloud"; }
  Gdiplus::Image* GetImageOrIcon(const std::wstring& path, int size) override { return Tile(path, size); }
  Gdiplus::Image* GetFileImage(const std::wstring& name, int size) override { return Tile(name, size); }
  // Makes a new bitmap on every call and keeps no pointer to it. The sides are whole-number
  // divisions: at size 16 the plate is 12 wide from x 2, and the stripe is 8 by 2 at (4, 4).
  static Gdiplus::Image* Tile(const std::wstring& name, int size) {
    auto* tile = new Gdiplus::Bitmap(size, size, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(tile);
    const bool picture = name.find(L".jpg") != std::wstring::npos;
    const bool document = name.find(L".doc") != std::wstring::npos || name.find(L".txt") != std::wstring::npos;
    // The extensions are looked for anywhere in the name and pictures are tested first, so
    // "a.jpg.txt" would come out green.
    Gdiplus::SolidBrush plate(picture    ? Gdiplus::Color(255, 86, 170, 110)
                              : document ? Gdiplus::Color(255, 60, 120, 200)
                                         : Gdiplus::Color(255, 150, 160, 172));
    g.FillRectangle(&plate, size / 8, 0, size * 3 / 4, size);
    Gdiplus::SolidBrush fold(Gdiplus::Color(255, 240, 244, 248));
    g.FillRectangle(&fold, size / 4, size / 4, size / 2, size / 8);
    return tile;
  }
};

ActivityRecord Record(int kind, int count, const std::wstring& time, std::vector<ActivityEntry> entries) {
  ActivityRecord r;
  r.kind = kind;
  // The count is stored as given and not compared with entries; the callers below keep the two
  // equal.
  r.fileCount = count;
  r.timeText = time;
  r.entries = std::move(entries);
  return r;
}

std::vector<ActivityRecord> Records() {
  std::vector<ActivityRecord> records;
  records.push_back(
      Record(kActivityAdd, 4, L"2014-05-03 18:20:11",
             {MakeActivityEntry(L"\\照片\\2014\\海边.jpg", 4), MakeActivityEntry(L"\\照片\\2014\\日落.jpg", 3),
              MakeActivityEntry(L"\\照片\\2014\\合影.jpg", 2), MakeActivityEntry(L"\\照片\\2014\\晚餐.jpg", 1)}));
  records.push_back(Record(kActivityChange, 1, L"2014-05-03 17:02:45", {MakeActivityEntry(L"\\文档\\报价单.doc", 1)}));
  records.push_back(Record(kActivityDelete, 3, L"2014-05-02 09:13:30",
                           {MakeActivityEntry(L"\\文档\\旧\\a.txt", 3), MakeActivityEntry(L"\\文档\\旧\\b.txt", 2),
                            MakeActivityEntry(L"\\文档\\旧\\c.txt", 1)}));
  records.push_back(Record(kActivityRename, 1, L"2014-05-01 21:40:02",
                           {MakeActivityEntry(L"\\文档\\草稿.doc", 1, L"\\文档\\合同终稿.doc")}));
  records.push_back(Record(kActivityMove, 2, L"2014-04-30 08:00:59",
                           {MakeActivityEntry(L"\\视频\\婚礼.mp4", 2, L"/备份/视频"),
                            MakeActivityEntry(L"\\视频\\生日.mp4", 1, L"/备份/视频")}));
  ActivityRecord share =
      Record(kActivityShare, 1, L"2014-04-29 12:30:00", {MakeActivityEntry(L"\\照片\\2014\\海边.jpg", 1)});
  // Record fills the four fields shared by all kinds; the path and link of a share have to be
  // added afterwards.
  share.sharedPath = L"\\照片\\2014\\海边.jpg";
  share.shareLink = L"https://share.example/s/8KxQ2";
  records.push_back(share);
  ActivityRecord cancel =
      Record(kActivityShareCancel, 1, L"2014-04-28 16:45:10", {MakeActivityEntry(L"\\文档\\报价单.doc", 1)});
  // Here the link belongs to the entry, not the record. The index is valid because the record was
  // just built with one entry.
  cancel.entries[0].shorturl = L"https://share.example/s/3Lm9Z";
  records.push_back(cancel);
  return records;
}

TUIImageInfo Skin(LPCWSTR path, int frames = 1) {
  TUIImageInfo image;
  GetSkinManager()->GetImage(path, image);
  // The same number goes into both fields, so the frames are taken to lie in a single row.
  image.nFrameCount = frames;
  image.nFramesPerRow = frames;
  return image;
}

// The history dialog's list sits on the dialog's white page.
class PageList : public CUIList {
 public:
  void DoPaint(HDC dc, const RECT& paint) override {
    // The fill has to come before the base class paints, or it would cover the rows.
    CUIRender::DrawColor(dc, m_pManager, m_rcItem, RGB(255, 255, 255));
    CUIList::DoPaint(dc, paint);
  }
};

class HistoryDemoWindow : public CWindowWnd, public INotifyUI {
 public:
  LPCWSTR GetWindowClassName() const override { return L"HistoryDemoWindow"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CREATE) {
      m_pm.Init(m_hWnd);
      m_pm.AttachRoot(Build());
      m_pm.AddNotifier(this);
      return 0;
    }
    LRESULT result = 0;
    // What the paint manager handles ends here with its result; other messages go on to the
    // window's own handling.
    if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
    // The quit message makes GetMessageW in RunDemoLoop return 0, which ends the loop.
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  // The dialog's part: the file lines are made when a row says it opened.
  void Notify(TNotifyUI& msg) override {
    if (msg.Type == NotifyItemExpanded)
      if (auto* row = dynamic_cast<CUIListExpandElement*>(msg.pSender)) row->BuildEntryLabels();
  }
  void OpenFirstRow() {
    // Expanding makes no file lines by itself; Notify does that when the row reports it. Both
    // steps are skipped if Build left nothing to work on.
    if (!m_rows.empty()) m_rows.front()->Expand(true);
    if (m_photos) m_photos->Refresh();
  }

 private:
  CUIControl* Build() {
    TUIFontInfo text, dim, time;
    text.crText = RGB(48, 48, 48);
    dim.crText = RGB(150, 156, 166);
    time.crText = RGB(128, 128, 128);
    auto* root = new CUIHorizontalLayout();

    auto* tree = new CUITree();
    tree->SetFixedWidth(220);
    tree->SetItemTextStyles(text, text, text, dim);
    tree->SetCollapsedImage(Skin(L"public\\tree_collapsed.png", 2));
    tree->SetExpandedImage(Skin(L"public\\tree_expanded.png", 2));
    tree->SetBkColor(RGB(247, 249, 251));
    root->Add(tree);
    auto* cloud = new CUIExplorerElement(&m_catalogue);
    tree->AddItem(cloud);
    cloud->SetPath(L"");
    // The qualified name calls the base class's SetText, whatever CUIExplorerElement declares
    // under that name.
    cloud->CUITreeElement::SetText(L"我的云盘");
    cloud->Refresh();
    // No child is added by hand, so the loop relies on those made from the catalogue. Their paths
    // are compared without the disk root: /cloud/照片 is expected as 照片. Without a match m_photos
    // stays null.
    for (CUITreeElement* c = tree->GetFirstChild(cloud); c; c = tree->GetNextSibling(c, true))
      if (static_cast<IUIExplorerElement*>(c->GetInterface(L"ExplorerItem"))->GetPath() == L"照片")
        m_photos = static_cast<CUIExplorerElement*>(c);
    auto* history = new CUIExplorerElement(&m_catalogue);
    tree->AddItem(history);
    history->SetPath(L"?history");
    history->CUITreeElement::SetText(L"操作历史");
    history->DisableSelection();

    auto* list = new PageList();
    list->SetItemTextStyles(time, text, text, dim);
    // The four columns take 60 + 50 + 500 + 160 = 770, which with the tree's 220 makes 990 of the
    // window's 1000.
    list->AddColumn(L"", 60);
    list->AddColumn(L"", 50);
    list->AddColumn(L"", 500);
    list->AddColumn(L"", 160);
    root->Add(list);
    // The vector from Records lives until the loop ends, so record may be used during SetActivity
    // but not referred to later.
    for (const ActivityRecord& record : Records()) {
      auto* row = new CUIListExpandElement();
      list->Add(row);
      row->SetLinkColor(L"ED9529");
      row->SetItemHeight(44);
      row->SetActivity(record);
      m_rows.push_back(row);
    }
    return root;
  }

  CUIPaintManager m_pm;
  DemoCatalogue m_catalogue;
  std::vector<CUIListExpandElement*> m_rows;
  CUIExplorerElement* m_photos = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* grab = nullptr;
  // The file name after "--grab" is skipped as an option of its own; "--grab" as the last argument
  // has no name and is ignored.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc) grab = argv[++i];
  InitUIApplication(nullptr);
  GetSkinManager()->LoadSkin(win::ProgramDir().c_str(), L"");
  DemoIcons icons;
  SetActivityFileIcons(&icons);
  HistoryDemoWindow window;
  if (window.Create(nullptr, L"history demo", WS_POPUP | WS_CLIPCHILDREN, 0, 40, 40, kWidth, kHeight) == nullptr)
    return 1;
  window.ShowWindow(true, false);
  // The row opens at 300 ms and the picture is taken at 1500 ms, so a saved PNG shows it open.
  QTimer::singleShot(300, [&] { window.OpenFirstRow(); });
  RunDemoLoop(window.GetHWND(), grab, 1500);
  // Takes back the pointer to the local icons before the end of main destroys them.
  SetActivityFileIcons(nullptr);
  return 0;
}
