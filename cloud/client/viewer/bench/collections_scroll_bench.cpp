// The web collections' tile list with 10,000 collected files in a shown window (headless):
// one scroll step with the tiles and their thumbnails drawn, as the drawing thread has the
// window do it (wanted: at most 16 ms a frame), every tile with its state frame. Both views of the list are timed: one
// category by day (every tile shown) and the overview by category with every group opened
// to its last "more" tile. The peer is the albums' all-picture grid, on which the list
// stands, scrolling the same rows by day: the ratio is what the categories cost. Release
// build, one run.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "foundation/file_util.h"
#include "viewer/collections_list.h"

namespace {

using namespace skydesk;

constexpr int kFiles = 10000;
constexpr int kPerDay = 50;

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "collections_scroll_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

// Runs the list's layout and drawing steps itself.
template <class Base>
class Steps : public Base {
 public:
  void Frame(const RECT& all) {
    this->Relayout(0, -1);
    this->DrawReality(all);
  }
  void Regroup() {
    this->RequestRegroup();
    this->RegroupIfNeeded();
    this->ApplyShownLines();
  }
  // Every group of the overview shows all its lines.
  void OpenAllGroups() {
    for (int pass = 0; pass < kFiles; ++pass) {
      bool opened = false;
      for (CBaseListGroup* g : this->m_groups)
        for (CBaseListRow* r : g->m_items)
          if (r->m_kind == kRecordLinkRow) {
            const CString key = g->m_key;
            this->ShowMoreLines(0, key, 1000);
            opened = true;
            break;
          }
      if (!opened) return;
      Regroup();
    }
  }
};

// Files of the three categories (every other one a picture), 50 a day.
const wchar_t* Extension(int i) { return i % 2 == 0 ? L".jpg" : (i % 4 == 1 ? L".mp4" : L".pdf"); }

template <class List>
struct Fixture {
  explicit Fixture(bool categories, int category = CAllCollectionsListCtrl::kAll) {
    EnsureApp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"CollectionsScrollBenchFrame";
    RegisterClassW(&wc);
    frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr, nullptr, nullptr);
    list = std::make_unique<List>();
    list->Create(WS_VISIBLE, RECT{0, 0, 1000, 700}, frame, 1);
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    list->InsertColumn(0, L"名称", 200, 0);
    if constexpr (std::is_base_of_v<CAllCollectionsListCtrl, List>)
      list->SetTileSize(CAllCollectionsListCtrl::kTileSize);
    else
      list->SetIconSize(CAllCollectionsListCtrl::kTileSize, CAllCollectionsListCtrl::kTileSize);
    list->SetDrawEnabled(FALSE, FALSE, FALSE);  // the benchmark runs the steps itself
    for (int i = 0; i < 4; ++i) thumbs.push_back(std::make_unique<Gdiplus::Bitmap>(256, 256));
    std::vector<ItemInsertInfo> records(kFiles);
    for (int i = 0; i < kFiles; ++i) {
      records[static_cast<size_t>(i)].text.Format(L"collected_%05d%ls", i, Extension(i));
      records[static_cast<size_t>(i)].key = records[static_cast<size_t>(i)].text;
      records[static_cast<size_t>(i)].image = thumbs[static_cast<size_t>(i % 4)].get();
    }
    list->InsertItems(records);
    // Every tile framed: the state picture's eight frames, the multi-select mode's mark.
    frames = std::make_unique<Gdiplus::Bitmap>(8 * 24, 24);
    TUIImageInfo frameImage;
    frameImage.pImage = frames.get();
    frameImage.nFrameCount = frameImage.nFramesPerRow = 8;
    frameImage.rcStyleBox = RECT{6, 6, 6, 6};
    list->SetStateOverlayImage(frameImage);
    list->SetMultiSelectMode(TRUE);
    for (int i = 0; i < kFiles; ++i) {
      const FILETIME ft = UnixSecondsToFileTime(1600000000 + (i / kPerDay) * 86400 + (i % kPerDay) * 60);
      list->SetItemTime(i, (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
      if constexpr (std::is_base_of_v<CAllCollectionsListCtrl, List>)
        list->SetItemSubText(i, CAllCollectionsListCtrl::GroupKeyOfCategory(
                                    CAllCollectionsListCtrl::CategoryOfExtension(Extension(i))));
    }
    if constexpr (std::is_base_of_v<CAllCollectionsListCtrl, List>) {
      list->SetCategory(category, categories ? CAllCollectionsListCtrl::kByCategory : CAllCollectionsListCtrl::kByDay);
    } else {
      list->SetGroupGranularity(CAllPictureListCtrl::kByDay);
    }
    list->Regroup();
    if (categories) list->OpenAllGroups();
    list->Frame(all);
  }
  ~Fixture() {
    list->DestroyWindow();
    DestroyWindow(frame);
  }
  RECT all{0, 0, 1000, 700};
  HWND frame = nullptr;
  std::unique_ptr<List> list;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> thumbs;
  std::unique_ptr<Gdiplus::Bitmap> frames;
};

template <class List>
void Scroll(benchmark::State& state, Fixture<List>& f) {
  int step = 0;
  for (auto _ : state) {
    f.list->ScrollVertBy((step++ % 200) < 100 ? 60 : -60);
    f.list->Frame(f.all);
  }
  state.counters["rows"] = f.list->GetItemCount(1, 1);
}

void CollectionsOneCategoryByDay(benchmark::State& state) {
  // All 10,000 files as one category: every tile is laid out.
  Fixture<Steps<CAllCollectionsListCtrl>> f(false, CAllCollectionsListCtrl::kAll);
  Scroll(state, f);
}
BENCHMARK(CollectionsOneCategoryByDay)->Unit(benchmark::kMillisecond)->UseRealTime();

void CollectionsOverviewAllOpened(benchmark::State& state) {
  Fixture<Steps<CAllCollectionsListCtrl>> f(true);
  Scroll(state, f);
}
BENCHMARK(CollectionsOverviewAllOpened)->Unit(benchmark::kMillisecond)->UseRealTime();

void PeerAlbumGridByDay(benchmark::State& state) {
  Fixture<Steps<CAllPictureListCtrl>> f(false);
  Scroll(state, f);
}
BENCHMARK(PeerAlbumGridByDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
