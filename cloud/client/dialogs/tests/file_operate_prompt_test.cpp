// The name-conflict question: answers and the apply-to-all flag by the way it ends.
#include <gtest/gtest.h>

#include "dialogs/file_operate_prompt.h"

namespace {

// Answers the conflict question from preset fields instead of a window and keeps the texts it was
// given, so the test can check how answers and ticks turn into a result and a flag.
class ScriptedPrompt : public IFileOperatePrompt {
 public:
  int Run(HWND, const FileOperatePromptTexts& t, bool& checked) override {
    seen = t;
    checked = tick;
    return answer;
  }
  int answer = 0;
  bool tick = false;
  FileOperatePromptTexts seen;
};

}  // namespace

TEST(FileOperatePrompt, AnswersAndTheApplyToAllFlag) {
  ScriptedPrompt prompt;
  // In the third row the box is hidden, so its tick is ignored and the flag becomes 0; answers 2,
  // 7 and -1 all end as 2 and leave the flag alone.
  const struct {
    int answer;
    bool tick;
    bool showBox;
    int result;
    int flag;  // -1: untouched
  } cases[] = {
      {0, true, true, 0, 1},  {1, false, true, 1, 0}, {1, true, false, 1, 0},
      {2, true, true, 2, -1}, {7, true, true, 2, -1}, {-1, false, true, 2, -1},
  };
  for (const auto& c : cases) {
    prompt.answer = c.answer;
    prompt.tick = c.tick;
    int flag = -1;
    EXPECT_EQ(ShowCommonFileOperatePrompt(&prompt, nullptr, L"发现同名文件夹，是否要进行合并？", L"合并", L"重命名",
                                          L"照片", L"", c.showBox, &flag),
              c.result)
        << c.answer;
    EXPECT_EQ(flag, c.flag) << c.answer;
  }
  EXPECT_EQ(prompt.seen.firstChoice, L"合并");
  EXPECT_EQ(prompt.seen.secondChoice, L"重命名");
  // Without a prompt the result is 2 as well, and the caller's flag keeps its value.
  int flag = 5;
  EXPECT_EQ(ShowCommonFileOperatePrompt(nullptr, nullptr, L"", L"替换", L"跳过", L"", L"", true, &flag), 2);
  EXPECT_EQ(flag, 5);
}
