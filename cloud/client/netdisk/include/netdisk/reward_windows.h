// The reward tasks' windows beside the file list: the pane of tasks (CDlgTaskList), the tip
// that points at what a task needs (CDlgTaskTip) and the prize dialog (CDlgPrizeInfo).
// Their rules live in reward_tasks.h; these windows only show what they are given. Skin
// pictures and fonts that are missing leave their control plain.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "dialogs/com_skin_dialog.h"
#include "foundation/posted_records.h"

namespace netdisk {

constexpr UINT WM_TASK_REWARD_TEXT = WM_USER + 1065;   // wParam: the number of a RewardText, lParam: task id
constexpr UINT WM_TASK_BUTTON_CLICK = WM_USER + 1069;  // to the pane's parent; wParam: task id

// A task's reward text, handed to PostedRecords and taken back by the task list by its number.
struct RewardText {
  std::wstring text;
};
// Hands the text out and posts (or sends) its number to the task list.
bool PostRewardText(HWND list, const std::wstring& text, int taskId);
LRESULT SendRewardText(HWND list, const std::wstring& text, int taskId);

// "%dM", "%dG", "%.1fT" or "%dT" for a size in bytes (negative counts as 0).
std::wstring FormatPrizeSize(int64_t bytes, bool decimals);

class CDlgTaskList : public CComSkinDialog {
 public:
  static constexpr UINT kTemplateId = 215;
  static constexpr int kWidth = 204;
  struct Row {
    int taskId;
    int buttonId;
    int textId;  // the reward text beside the task
  };
  static const Row kRows[5];

  explicit CDlgTaskList(HWND parent) : CComSkinDialog(kTemplateId, parent) {}
  HWND CreateIn(HWND parent, const RECT& rc);
  int GetFrameStyle() override { return 0; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void SetTaskState(int taskId, int state);
  // A task whose button has nothing to do here (no opener for it) keeps the button disabled
  // whatever its state.
  void SetTaskActionable(int taskId, bool actionable);
  int GetTaskState(int taskId) const;
  std::wstring GetRewardText(int taskId);

 private:
  const Row* RowOf(int taskId) const;
  void ApplyButtonEnabled(const Row& row);
  std::map<int, int> states_;
  std::map<int, bool> actionable_;  // absent: actionable
};

class CDlgTaskTip : public CComSkinDialog {
 public:
  static constexpr UINT kTemplateId = 214;
  explicit CDlgTaskTip(HWND owner) : CComSkinDialog(kTemplateId, owner) {}
  HWND CreatePopup(HWND owner);
  int GetFrameStyle() override { return 0; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI&) override {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // 1: beside the upload button (task 301); 2: over the list, nothing selected (task 305);
  // 3: beside the share button (task 305). -1 until set.
  void SetMode(int mode);
  int GetMode() const { return mode_; }

 private:
  int mode_ = -1;
};

class CDlgPrizeInfo : public CComSkinDialog {
 public:
  static constexpr UINT kTemplateId = 217;
  enum : int { kClose = 1001, kSize = 1002, kLine1 = 1003, kLine2 = 1004, kOk = 1005 };
  // The size's characters ("0".."9", "M", "G", "T" and "point.png" for the point).
  static constexpr const wchar_t* kSizeCharacters = L"image_text\\filesize_gold";
  static constexpr const wchar_t* kSizePoint = L"image_text\\filesize_gold\\point.png";

  explicit CDlgPrizeInfo(HWND owner) : CComSkinDialog(kTemplateId, owner) {}
  ~CDlgPrizeInfo() override;
  int GetFrameStyle() override { return 0; }
  void SetRewardSpace(uint32_t low, uint32_t high) { reward_ = static_cast<int64_t>((uint64_t{high} << 32) | low); }
  void SetPrivilegeSpace(uint32_t low, uint32_t high) {
    privilege_ = static_cast<int64_t>((uint64_t{high} << 32) | low);
  }
  void SetKind(int kind) { kind_ = kind; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnDestroy() override;

  const std::wstring& SizeText() const { return size_; }
  const std::wstring& Line1() const { return line1_; }
  const std::wstring& Line2() const { return line2_; }

 private:
  void LayOutTexts();

  int kind_ = 1;
  int64_t reward_ = 0;
  int64_t privilege_ = 0;
  std::wstring size_, line1_, line2_;
};

// True while a prize dialog is open.
bool IsPrizeInfoShowing();

}  // namespace netdisk
