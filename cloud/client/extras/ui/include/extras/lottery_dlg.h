// The daily lottery's result (CDlgLottery) and the draw that leads to it (CLotteryDraw).
//
// The prize is a signed 64-bit byte count: above 0 the space won, 0 the day's draw was made
// already, below 0 the draw failed. Won space can be shared as a microblog post; the share
// pages, the record page, the short link and the application key are settings
// (LotteryLinks, read from the user settings under the keys named there).
//
// The reward dialog of the new-user tasks is netdisk's CDlgPrizeInfo (netdisk/reward_windows.h).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "binding/view_handler.h"
#include "dialogs/com_skin_dialog.h"

class CUIConfig;
namespace desk {
class ZErozeimpl;
}

namespace extras {

constexpr UINT WM_SHOW_LOTTERY_RESULT = WM_USER + 2017;  // wParam, lParam: the prize's low and high halves

// Whole megabytes of a prize, at least 1.
int LotteryMegabytes(int64_t prize);
// Stars of the dialog: above 80 MB 5, above 60 4, above 40 3, above 20 2, else 1.
int LotteryStars(int megabytes);
// The share text (before encoding) for a megabyte count, ending with the short link.
std::wstring LotteryShareMessage(int megabytes, const std::wstring& shortLink);

struct LotteryLinks {
  std::wstring sinaSharePage = L"https://share.weibo.example/share/share.php";  // "LotterySinaSharePage"
  std::wstring sinaAppKey = L"0000000000";                                       // "LotterySinaAppKey"
  std::wstring tencentSharePage = L"https://share.tweibo.example/index.php";     // "LotteryTencentSharePage"
  std::wstring recordPage = L"https://www.vexa.example/lottery/record";          // "LotteryRecordPage"
  std::wstring shortLink = L"https://vexa.example/d";                            // "LotteryShortLink"
  static LotteryLinks FromConfig(CUIConfig& config);
};

// The two share addresses with the message UTF-8 and percent-encoded (reserved characters too).
std::wstring SinaShareAddress(const LotteryLinks& links, const std::wstring& message);
std::wstring TencentShareAddress(const LotteryLinks& links, const std::wstring& message);

class CDlgLottery : public CComSkinDialog {
 public:
  static constexpr UINT kTemplateId = 175;
  enum : int {
    kClose = 1000, kPicture = 1001, kFailText = 1002, kNumber = 1004, kWonText = 1005, kLuckCaption = 1006,
    kStars = 1007, kRecord = 1008, kShareSina = 1009, kShareTencent = 1010,
  };

  explicit CDlgLottery(HWND owner, LotteryLinks links = {});
  int GetFrameStyle() override { return 0; }
  void SetPrize(uint32_t low, uint32_t high) { prize_ = static_cast<int64_t>((uint64_t{high} << 32) | low); }
  int64_t GetPrize() const { return prize_; }
  // Opens a web address; the shell's "open" by default (only http and https).
  void SetOpener(std::function<void(const std::wstring&)> open) { open_ = std::move(open); }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Share(bool sina);
  int64_t prize_ = 0;
  LotteryLinks links_;
  std::function<void(const std::wstring&)> open_;
};

// The main window's lottery: Start asks the engine for the day's sign-in draw; the engine's
// result (the binding's sign-in event) is posted to the main window as WM_SHOW_LOTTERY_RESULT,
// on which the main window calls ShowResult. The draw observes the binding while it lives.
class CLotteryDraw : public desk::NetDiskViewHandler {
 public:
  // setButtonText: the lottery button's text ("抽奖中..." while drawing, "天天抽奖赚空间"
  // when the request could not be sent); may be empty.
  CLotteryDraw(desk::ZErozeimpl& binding, HWND mainWindow, std::function<void(const std::wstring&)> setButtonText);
  ~CLotteryDraw() override;
  CLotteryDraw(const CLotteryDraw&) = delete;
  CLotteryDraw& operator=(const CLotteryDraw&) = delete;

  // False when the request could not be sent; the failed draw's dialog has run then.
  bool Start();
  // The handler of WM_SHOW_LOTTERY_RESULT: runs the lottery dialog modally over `owner`
  // unless one is running already; false when it did not open one.
  bool ShowResult(HWND owner, WPARAM low, LPARAM high, const LotteryLinks& links);
  bool IsDialogRunning() const { return running_; }
  // Called with the dialog before its run (tests answer it).
  void SetBeforeRun(std::function<void(CDlgLottery&)> hook) { beforeRun_ = std::move(hook); }

  void OnViewEvent16(uint32_t awardLow, uint32_t awardHigh) override;
  int IsViewIdle() override { return 1; }

 private:
  desk::ZErozeimpl& binding_;
  HWND mainWindow_;
  std::function<void(const std::wstring&)> setButtonText_;
  std::function<void(CDlgLottery&)> beforeRun_;
  bool running_ = false;
};

}  // namespace extras
