// One frame of the paging animation: a timer tick and the whole pager drawn into its
// memory surface from the shipped pictures (two slides side by side, the overlay, the
// indicator, the close button and four tabs with their captions). A frame must stay
// well under 16 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "intro/image_package.h"
#include "intro/paths.h"
#include "intro/slide_view.h"
#include "intro/tour_data.h"
#include "win/text.h"
#include "win/window.h"

namespace {

class NoOwner : public intro::ISlideViewOwner {
 public:
  intro::CMyBitmap* OwnerBackground() override { return &background; }
  HWND OwnerWindow() override { return nullptr; }
  void RunEntryAction(int) override {}
  void ReassertTopmost() override {}
  intro::CMyBitmap background;
};

void BM_PagingFrame(benchmark::State& state) {
  win::EnsureGui();
  // The shipped files lie beside the programs in bin/.
  const char* binary = std::getenv("SUITE_BINARY_DIR");
  intro::SetProgramFolder(win::Utf8ToWide(std::string(binary ? binary : "..") + "/bin"));
  intro::UsePackagePictures();
  intro::CModuleFunPre slides;
  slides.SetSystemObject(nullptr);
  if (FAILED(slides.Load(intro::DataFilePath().c_str(), 0))) {
    state.SkipWithError("no skyintro.xml in bin/ (build the skyintro target)");
    return;
  }
  NoOwner owner;
  owner.background.Load(intro::SkinPicture(L"bg_02.png"), 1);
  if (!owner.background.IsValid()) {
    state.SkipWithError("the pictures of skyintro.ui do not load");
    return;
  }
  intro::CSlideView view;
  view.SetOwner(&owner);
  view.Create(nullptr, RECT{0, 0, 680, 372});
  int count = 0;
  slides.GetCount(&count);
  for (int i = 0; i < count; ++i) {
    intro::PreFunInfo e;
    slides.GetItem(i, &e);
    auto page = std::make_unique<intro::CSlidePage>(e.entryText, intro::SoftwarePicture(e.prePicture),
                                                    intro::SoftwarePicture(e.iconPath),
                                                    intro::SoftwarePicture(e.statePicPath));
    page->AddButton(intro::SoftwarePicture(e.buttonPicPath), e.buttonPicCount, e.buttonRect);
    view.AddPage(std::move(page));
  }
  HDC screen = CreateCompatibleDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP surface = intro::NewArgbSurface(mem, 680, 372);
  HGDIOBJ old = SelectObject(mem, surface);
  view.Render(mem, POINT{100, 100}, false);  // first use decodes the pictures
  int forward = 1;
  for (auto _ : state) {
    if (view.Direction() == 0 && view.Offset() == view.TargetOffset()) {
      if (view.CurrentPage() == count - 1) forward = 0;
      if (view.CurrentPage() == 0) forward = 1;
      forward ? view.NextPage() : view.PreviousPage();
    }
    view.Tick(forward ? intro::CSlideView::kForwardTimer : intro::CSlideView::kBackwardTimer);
    view.Render(mem, POINT{520, 280}, false);
  }
  SelectObject(mem, old);
  DeleteObject(surface);
  DeleteDC(mem);
  DeleteDC(screen);
  view.DestroyWin();
}
BENCHMARK(BM_PagingFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
