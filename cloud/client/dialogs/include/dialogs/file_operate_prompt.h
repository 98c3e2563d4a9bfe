// The one question copy, move, upload and import code asks about a name conflict: two
// choices (for example "替换" and "跳过", or "合并" and "重命名") and, while more items
// remain, the check box "后续冲突都执行此操作" to apply the choice to the following
// conflicts. The prompt window itself belongs to the file view (CCommonFileOperatePrompt)
// and is reached through IFileOperatePrompt.
#pragma once
#include <string>

#include "win/types.h"

struct FileOperatePromptTexts {
  std::wstring message;
  std::wstring firstChoice;
  std::wstring secondChoice;
  std::wstring item;
  std::wstring detail;
  bool showApplyToAll = false;  // more than one item of the operation remains
};

class IFileOperatePrompt {
 public:
  // Shows the prompt modally over parent. Answers 0 for the first choice (its button or
  // Enter), 1 for the second, 2 when closed (close button or Esc); checked tells whether
  // the apply-to-all box was ticked at the last click.
  virtual int Run(HWND parent, const FileOperatePromptTexts& texts, bool& checked) = 0;
  // Ends the prompt Run shows at this moment as its close button does (Run answers 2), for a
  // question that no longer stands; nothing when none is shown. A prompt that answers without
  // showing a window has nothing to end.
  virtual void CloseShown() {}

 protected:
  ~IFileOperatePrompt() = default;
};

// 0 or 1 for the choice taken (applyToAll then gets 1 when the box was ticked, else 0), 2
// when the prompt was closed (applyToAll untouched). Any other answer counts as closed;
// without a prompt the answer is 2.
int ShowCommonFileOperatePrompt(IFileOperatePrompt* prompt, HWND parent, const std::wstring& message,
                                const std::wstring& firstChoiceText, const std::wstring& secondChoiceText,
                                const std::wstring& itemText, const std::wstring& detailText, bool showApplyToAll,
                                int* applyToAll);
