// The lottery dialog and the draw (see lottery_dlg.h).
#include "extras/lottery_dlg.h"

#include <cstdio>

#include "binding/zeroze_impl.h"
#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_xml_records.h"
#include "win/shell.h"
#include "win/text.h"

namespace extras {

namespace {

constexpr int kWidth = 394, kHeight = 320;

bool IsWebAddress(const std::wstring& url) {
  return url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0;
}

// Escaping works on the UTF-8 bytes, hence the conversion there and back.
std::wstring Encoded(const std::wstring& text) {
  return win::Utf8ToWide(UrlEscapeText(win::WideToUtf8(text), true));
}

}  // namespace

// Turns bytes into whole megabytes, rounded down and held between 1 and INT32_MAX: 52428800 gives
// 50, and a prize of 1000 bytes still shows as 1.
int LotteryMegabytes(int64_t prize) {
  const int64_t m = prize / 1024 / 1024;
  if (m < 1) return 1;
  return m > INT32_MAX ? INT32_MAX : static_cast<int>(m);
}

// The limits are exclusive: 80 gives four stars, 81 gives five.
int LotteryStars(int megabytes) {
  if (megabytes > 80) return 5;
  if (megabytes > 60) return 4;
  if (megabytes > 40) return 3;
  if (megabytes > 20) return 2;
  return 1;
}

// The message has its own, much higher limits than LotteryStars: 100 MB reads as one star here and
// as five in the dialog. Change the two scales separately.
std::wstring LotteryShareMessage(int megabytes, const std::wstring& shortLink) {
  const double m = megabytes;
  const wchar_t *begin, *stars;
  // Compared as doubles because the upper limits are fractions; in whole megabytes the top class
  // starts at 1639 and the next at 1229.
  if (m >= 1638.4) begin = L"人品大爆发！", stars = L"★★★★★";
  else if (m >= 1228.8) begin = L"手气很不错哦！", stars = L"★★★★";
  else if (megabytes >= 800) begin = L"再接再厉，争取更大胜利！", stars = L"★★★";
  else if (megabytes >= 400) begin = L"一般一般，世界第三！", stars = L"★★";
  else begin = L"敢再少点？我跟您急！", stars = L"★";
  wchar_t middle[128];
  std::swprintf(middle, 128, L"我今天在#Vexa云盘抽奖#获得了%dMB永久免费空间，幸运指数", megabytes);
  return std::wstring(begin) + middle + stars +
         L"，您也来试试手气吧~@Vexa云盘，免费好用，无限存储空间，安全备份照片、文档，永不丢失，还能轻松分享给好友，"
         L"您也赶紧来试试吧。" +
         shortLink;
}

// Each field's present value is handed over as the default, so a key absent from the configuration
// keeps the built-in address.
LotteryLinks LotteryLinks::FromConfig(CUIConfig& config) {
  LotteryLinks l;
  auto read = [&config](const wchar_t* key, std::wstring& value) {
    value = config.GetString(key, value.c_str()).GetString();
  };
  read(L"LotterySinaSharePage", l.sinaSharePage);
  read(L"LotterySinaAppKey", l.sinaAppKey);
  read(L"LotteryTencentSharePage", l.tencentSharePage);
  read(L"LotteryRecordPage", l.recordPage);
  read(L"LotteryShortLink", l.shortLink);
  return l;
}

// The message holds # characters, which would cut the address short if they were not escaped. The
// page address itself is used as configured.
std::wstring SinaShareAddress(const LotteryLinks& links, const std::wstring& message) {
  return links.sinaSharePage + L"?title=" + Encoded(message) + L"&appkey=" + Encoded(links.sinaAppKey) +
         L"&content=utf8";
}

std::wstring TencentShareAddress(const LotteryLinks& links, const std::wstring& message) {
  return links.tencentSharePage + L"?c=share&a=index&title=" + Encoded(message);
}

// ---- the dialog ----

CDlgLottery::CDlgLottery(HWND owner, LotteryLinks links) : CComSkinDialog(kTemplateId, owner), links_(std::move(links)) {
  open_ = [this](const std::wstring& url) {
    // The addresses are settings: only web addresses go to the shell.
    if (IsWebAddress(url)) ::ShellExecuteW(GetHWND(), L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  };
}

BOOL CDlgLottery::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(kWidth, kHeight, true);
  return TRUE;
}

// Picks the controls from the prize: positive is a win, zero means today's draw is used up,
// anything else is a failure. The prize therefore has to be set before the window is created, and
// InitFrameSkin must branch the same way.
void CDlgLottery::CreateFrameControls() {
  RECT rc{};
  GetClientRect(GetHWND(), &rc);
  SetLayoutPos(rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  AddButton(kClose, w - 74, 38, w - 34, 78);
  const auto record = [&](int top) {
    if (CUILabel* l = AddLabel(kRecord, (w - 150) / 2, top, (w - 150) / 2 + 150, top + 20,
                               L"<c #059eff><a>查看我的抽奖记录</a></c>"))
      l->SetTextStyle(DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  };
  if (prize_ > 0) {
    const int mb = LotteryMegabytes(prize_);
    wchar_t text[256];
    std::swprintf(text, 256, L"+%dMB", mb);
    // Starts the text 7 pixels further left for each extra digit to keep it visually centred: 5
    // starts at 147, 50 at 140, 500 at 133.
    const int x = mb >= 100 ? 133 : (mb >= 10 ? 140 : 147);
    AddLabel(kNumber, x, 124, x + 140, 124 + 45, text);
    std::swprintf(text, 256,
                  L"<c #644b29>恭喜您，本次抽奖共获得了</c><c #ef6000>%dMB</c><c #644b29>永久免费空间。</c>", mb);
    AddLabel(kWonText, 71, 199, 364, 219, text);
    AddLabel(kLuckCaption, 71, 224, 151, 244, L"幸运指数：");
    // The label's width carries the rating, as InitFrameSkin tiles one star picture along it:
    // three stars make it 51 pixels wide.
    AddLabel(kStars, 132, 223, 132 + 17 * LotteryStars(mb), 243);
    record(248);
    AddButton(kShareSina, 67, h - 39, 177, h - 19, L"转发到新浪微博");
    AddButton(kShareTencent, w - 147, h - 38, w - 37, h - 18, L"转发到腾讯微博");
    return;
  }
  AddLabel(kPicture, 85, 130, 145, 190);
  AddLabel(kFailText, 153, 139, 328, 197, prize_ == 0 ? L"今日已抽奖！\r\n请明日再来。" : L"抱歉，抽奖失败！\r\n请稍后重试。");
  // The link to the draw record is left out after a failed draw.
  if (prize_ == 0) record(232);
}

// Needs the controls from CreateFrameControls, whose positions and ids it uses. Old background
// images are cleared first so that a repeated call does not stack them. A picture that cannot be
// loaded is skipped.
void CDlgLottery::InitFrameSkin() {
  ClearBkImages();
  TUIImageInfo image;
  if (auto* close = dynamic_cast<CUIButton*>(GetControl(kClose)); close && LoadImage(L"button_close.png", image, 3))
    close->SetImage(image);
  const wchar_t* background = prize_ > 0 ? L"lottery_bkgnd_suc.png" : L"lottery_bkgnd_fail.png";
  RECT layout{};
  if (LoadImage(background, image) && GetLayoutPos(layout))
    AddBkImage(image.pImage, image.rcSource, layout, 15, 4, RECT{0, 0, 0, 0});
  if (prize_ > 0) {
    SetLabelFont(kNumber, L"lottery_dlg_label_number");
    SetLabelFont(kLuckCaption, L"lottery_dlg_label");
    // The star repeated along the label (17 pixels a star), drawn on the background.
    if (CUIControl* stars = GetControl(kStars); stars && LoadImage(L"star.png", image))
      AddBkImage(image.pImage, image.rcSource, stars->GetPos(), 0, UIBKDRAW_TILE, RECT{0, 0, 0, 0});
    for (int id : {static_cast<int>(kShareSina), static_cast<int>(kShareTencent)})
      SetButtonTextStyles(id, L"lottery_link_n", L"lottery_link_f", L"lottery_link_p", L"lottery_link_d");
    return;
  }
  if (auto* face = dynamic_cast<CUILabel*>(GetControl(kPicture));
      face && LoadImage(prize_ == 0 ? L"face_smile.png" : L"face_cry.png", image))
    face->SetImage(image.pImage);
  SetLabelFont(kFailText, L"lottery_dlg_label_error");
}

void CDlgLottery::Share(bool sina) {
  const std::wstring message = LotteryShareMessage(LotteryMegabytes(prize_), links_.shortLink);
  if (open_) open_(sina ? SinaShareAddress(links_, message) : TencentShareAddress(links_, message));
}

// Sharing leaves the dialog open, so the user can post to both services; following the record link
// closes it. The prize test repeats the condition under which the share buttons are created.
void CDlgLottery::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyClick) {
    if (id == kClose) EndDialog(IDCANCEL);
    else if (id == kShareSina && prize_ > 0) Share(true);
    else if (id == kShareTencent && prize_ > 0) Share(false);
  } else if (msg.Type == NotifyLink && id == kRecord) {
    if (open_) open_(links_.recordPage);
    EndDialog(IDCANCEL);
  }
}

// Makes the frameless window movable: any client point outside a visible control in the list
// counts as caption. A new clickable control must be added to that list, or clicks on it will drag
// the window.
LRESULT CDlgLottery::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST) {
    // Screen coordinates are signed, being negative on a monitor left of the primary one: the low
    // word 0xFFF6 has to be read as -10, not 65526.
    POINT pt{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
             static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    ::ScreenToClient(GetHWND(), &pt);
    RECT client{};
    ::GetClientRect(GetHWND(), &client);
    if (!::PtInRect(&client, pt)) return CComSkinDialog::HandleMessage(msg, wParam, lParam);
    for (int id : {static_cast<int>(kClose), static_cast<int>(kShareSina), static_cast<int>(kShareTencent),
                   static_cast<int>(kRecord)}) {
      CUIControl* c = GetControl(id);
      // The share buttons and the record link exist for some results only, so a missing control is
      // normal here.
      if (c == nullptr || !c->IsVisible()) continue;
      const RECT pos = c->GetPos();
      if (::PtInRect(&pos, pt)) return HTCLIENT;
    }
    return HTCAPTION;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

// ---- the draw ----

CLotteryDraw::CLotteryDraw(desk::ZErozeimpl& binding, HWND mainWindow,
                           std::function<void(const std::wstring&)> setButtonText)
    : binding_(binding), mainWindow_(mainWindow), setButtonText_(std::move(setButtonText)) {
  // Registered for the whole life of the object and removed in the destructor, so the binding must
  // outlive it.
  binding_.AddObserver(this);
}

CLotteryDraw::~CLotteryDraw() { binding_.RemoveObserver(this); }

// True means only that the request is under way; the award arrives later through OnViewEvent16. On
// false the failure dialog has already been shown and closed, since ShowResult runs it modally.
bool CLotteryDraw::Start() {
  if (setButtonText_) setButtonText_(L"抽奖中...");
  if (binding_.DoSign() != 0) return true;
  if (setButtonText_) setButtonText_(L"天天抽奖赚空间");
  // Not signed in yet, or no engine: the draw failed, and the user hears it as a failed draw.
  ShowResult(mainWindow_, 0xFFFFFFFFu, static_cast<LPARAM>(0xFFFFFFFFu), LotteryLinks{});
  return false;
}

void CLotteryDraw::OnViewEvent16(uint32_t awardLow, uint32_t awardHigh) {
  // The binding's thread: the main window shows the result on its own.
  ::PostMessageW(mainWindow_, WM_SHOW_LOTTERY_RESULT, awardLow, awardHigh);
}

// A modal dialog keeps dispatching messages, so another result can arrive while one is shown. It
// is dropped and false is returned.
bool CLotteryDraw::ShowResult(HWND owner, WPARAM low, LPARAM high, const LotteryLinks& links) {
  if (running_) return false;
  running_ = true;
  CDlgLottery dialog(owner, links);
  // Cutting both halves to 32 bits removes any sign extension LPARAM may have added to the high
  // one.
  dialog.SetPrize(static_cast<uint32_t>(low), static_cast<uint32_t>(high));
  if (beforeRun_) beforeRun_(dialog);
  dialog.DoModal(owner);
  running_ = false;
  return true;
}

}  // namespace extras
