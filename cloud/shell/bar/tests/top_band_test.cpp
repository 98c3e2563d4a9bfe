// The top band's texts and controls, and the painter's double buffer.
#include <gtest/gtest.h>

#include "bar/top_band.h"
#include "scripted_skydesk.h"

namespace bar {
namespace {

TEST(TopBandNames, TheNameIsCutAtTheAtSignAndTo13CharactersWithTwoSpaces) {
  const struct {
    const wchar_t *user, *nick, *shown;
  } cases[] = {
      {L"alice@example.com", L"", L"alice  "},
      {L"alice@example.com", L"Ally", L"Ally  "},
      {L"x", L"abcdefghijklmnopqrstuvwxyzabcd", L"abcdefghij...  "},
      {L"@example.com", L"", L"  "},
      {L"", L"1234567890123", L"1234567890123  "},
  };
  for (const auto& c : cases) EXPECT_EQ(CTopBand::DisplayName(c.user, c.nick), c.shown) << c.nick;
}

// A window of this thread standing in for the host, and one for the bar window.
class TopBandTest : public ::testing::Test {
 protected:
  static LRESULT Record(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_ZIZUDODU_REQUEST_DIALOG) requests.push_back(reinterpret_cast<HWND>(l));
    return DefWindowProcW(hwnd, msg, w, l);
  }
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TopBandTest::Record;
    wc.lpszClassName = L"TopBandTestWindow";
    RegisterClassW(&wc);
    host = CreateWindowExW(0, L"TopBandTestWindow", L"", WS_POPUP, 0, 0, 640, 39, nullptr, nullptr, nullptr, nullptr);
    barWindow = CreateWindowExW(0, L"TopBandTestWindow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    requests.clear();
  }
  void TearDown() override {
    band.Destroy();
    DestroyWindow(host);
    DestroyWindow(barWindow);
  }
  CTopBand band;
  HWND host = nullptr, barWindow = nullptr;
  static inline std::vector<HWND> requests;
};

TEST_F(TopBandTest, AnOlderClientsAccountOffersTheLoginLinkWhichAsksTheBarForTheDialog) {
  ASSERT_NE(band.Create(host), nullptr);
  band.SetBarWindow(barWindow);
  SetWindowPos(band.Window(), nullptr, 0, 0, 640, 39, SWP_NOZORDER);
  band.SetAccountTexts(L"bob@x", L"", L"q0", 0, true);
  HWND link = band.Control(IDC_LOGIN_LINK);
  ASSERT_TRUE(Shown(link));
  wchar_t text[64] = {};
  GetWindowTextW(band.Control(IDC_STATUS_TEXT), text, 64);
  EXPECT_STREQ(text, L"您还没登录，登录后才能进行同步");
  // The link sits after the status text: icon width + status width + 180.
  const RECT status = RectIn(band.Control(IDC_STATUS_TEXT), band.Window());
  EXPECT_EQ(RectIn(link, band.Window()).left, 14 + (status.right - status.left) + 180);
  EXPECT_EQ(RectIn(band.Control(IDC_AVATAR), band.Window()).left, 5);
  EXPECT_EQ(RectIn(band.Control(IDC_STATUS_ICON), band.Window()).left, 165);

  SendMessageW(link, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], band.Window());
  // A release outside the link does not activate it.
  SendMessageW(link, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(-50, 2));
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(TopBandTest, SkydesksAccountHasNoLinkEvenAfterTheDialogIsGivenUp) {
  ASSERT_NE(band.Create(host), nullptr);
  band.SetAccountTexts(L"", L"Ann", L"q1", 1, true);
  EXPECT_FALSE(Shown(band.Control(IDC_LOGIN_LINK)));
  HWND dialog = CreateWindowExW(0, L"TopBandTestWindow", L"", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
  band.SetClientDialog(dialog);
  EXPECT_EQ(GetParent(dialog), band.Window());
  EXPECT_FALSE(Shown(band.Control(IDC_NAME)));
  EXPECT_FALSE(band.SendMoveDialog({0, 0, 1, 1})) << "no cloud-bar window to tell";
  DestroyWindow(dialog);
  EXPECT_FALSE(band.CheckClientDialog());
  EXPECT_TRUE(Shown(band.Control(IDC_NAME)));
  EXPECT_FALSE(Shown(band.Control(IDC_LOGIN_LINK)));
}

TEST_F(TopBandTest, TheBackgroundIsDrawnOncePerSizeAndChildrenCopyIt) {
  ASSERT_NE(band.Create(host), nullptr);
  EXPECT_EQ(band.Margins().left, 160) << "the band's nine-grid margins";
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 900, 60);
  SelectObject(dc, target);
  SetWindowPos(band.Window(), nullptr, 0, 0, 600, 39, SWP_NOZORDER | SWP_NOMOVE);
  const int before = band.BackgroundPaints();
  SendMessageW(band.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageW(band.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(band.BackgroundPaints(), before + 1) << "the second paint only copies";
  // The background behind the status icon is copied for it, not drawn again.
  EXPECT_NE(SendMessageW(band.Window(), MSG_DRAW_PARENT_BACKGROUND, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(band.Control(IDC_STATUS_ICON))),
            0);
  EXPECT_EQ(band.BackgroundPaints(), before + 1);
  SetWindowPos(band.Window(), nullptr, 0, 0, 800, 39, SWP_NOZORDER | SWP_NOMOVE);
  SendMessageW(band.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(band.BackgroundPaints(), before + 2);
  DeleteDC(dc);
  DeleteObject(target);
  ReleaseDC(nullptr, screen);

  CWindowImplEx painter;
  HBITMAP bitmap = LoadArtBitmap(IDB_BAND_BACKGROUND);
  painter.SetBackground(bitmap, 0, 0, 0, 0);
  EXPECT_EQ(painter.Margins().left, 482 / 3);
  EXPECT_EQ(painter.Margins().bottom, 39 / 3);
  DeleteObject(bitmap);
  CStaticEx empty;
  EXPECT_EQ(empty.MeasureText().cx, 0);
}

}  // namespace
}  // namespace bar
