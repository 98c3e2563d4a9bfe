// The name-conflict question: the prompt's answer and the apply-to-all flag.
#include "dialogs/file_operate_prompt.h"

int ShowCommonFileOperatePrompt(IFileOperatePrompt* prompt, HWND parent, const std::wstring& message,
                                const std::wstring& firstChoiceText, const std::wstring& secondChoiceText,
                                const std::wstring& itemText, const std::wstring& detailText, bool showApplyToAll,
                                int* applyToAll) {
  if (prompt == nullptr) return 2;
  const FileOperatePromptTexts texts{message, firstChoiceText, secondChoiceText, itemText, detailText, showApplyToAll};
  bool checked = false;
  const int answer = prompt->Run(parent, texts, checked);
  if (answer != 0 && answer != 1) return 2;
  // A hidden box cannot have been ticked.
  if (applyToAll != nullptr) *applyToAll = checked && showApplyToAll ? 1 : 0;
  return answer;
}
