// The questions of the file operations, as modal skinned dialogs on the window class
// "OPERATE_FILE_PROMPT" titled with the product name:
//   CFileOperatePrompt          failures and an existing target folder: skip, merge, stop
//   CFileOperatePromptExist     an existing target file or a system file: replace, go on,
//                               skip, stop
//   CFileOperatePromptDiskFull  a full local disk: always stop
//   CCommonFileOperatePrompt    free texts and two free buttons, for the other features
//                               (reached through IFileOperatePrompt)
// What each shows is worked out first (Describe*), apart from the window, so that the
// texts and buttons of every kind can be checked without a display.
//
// Results are the worker's answers (FileOperateAnswer). Esc stops, the frame's close
// button too (the wrappers answer 2 for IDCANCEL).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/com_skin_dialog.h"
#include "dialogs/file_operate_prompt.h"
#include "foundation/posted_records.h"
#include "netdisk/file_operate.h"

constexpr const wchar_t* kFileOperatePromptClass = L"OPERATE_FILE_PROMPT";
constexpr const wchar_t* kProductName = L"Vexa云盘";
constexpr const wchar_t* kApplyToAllText = L"后续冲突都执行此操作";
// The worker window's messages, and the notices its notify window receives (wParam the
// cancelled flag; lParam of WM_FILEOP_ITEM_DONE the number of a copy of the FileOperateItem
// lent for the call, HandedFileOperateItem below).
constexpr UINT WM_FILEOP_ASK = WM_USER + 2;
constexpr UINT WM_FILEOP_RESKIN = WM_USER + 3;
constexpr UINT WM_FILEOP_CLOSE = WM_USER + 4;
constexpr UINT WM_FILEOP_ITEM_DONE = WM_USER + 1047;
constexpr UINT WM_FILEOP_FINISHED = WM_USER + 1053;

// A carried entry lent to the notify window for one WM_FILEOP_ITEM_DONE send.
using HandedFileOperateItem = HandedForSend<FileOperateItem>;
// The entry sent under `number`; null for a number no worker handed out (or one taken).
inline std::unique_ptr<FileOperateItem> TakeFileOperateItem(LPARAM number) {
  return PostedRecords<FileOperateItem>::Take(static_cast<std::uintptr_t>(number));
}

// Location lines are shortened to this many characters.
constexpr size_t kPromptPathChars = 98;

// What one prompt shows.
struct PromptDescription {
  std::wstring message;
  std::wstring name;      // the source's file name
  std::wstring location;  // "位置: <folder>"
  std::wstring primaryText;    // empty: the primary button is hidden
  std::wstring secondaryText;
  bool showApplyToAll = false;
};

// The paths a prompt is about and what the cloud knows of them.
struct PromptSubject {
  std::wstring source;
  std::wstring target;
  int type = 1;  // 1 copy, 2 move
  int kind = 0;
  int itemCount = 1;
  bool targetIsFolder = false;  // the target (for kind 10: the folder of the source's name) is a folder
  bool targetInGroup = false;   // the target lies in a shared-group folder
};

// Fills targetIsFolder and targetInGroup from the disk and the engine.
PromptSubject MakePromptSubject(IFileOperateEngine* engine, const std::wstring& source, const std::wstring& target,
                                int type, int kind, int itemCount);
PromptDescription DescribeFailurePrompt(const PromptSubject& subject);
PromptDescription DescribeExistPrompt(const PromptSubject& subject);
// "您的 %s 盘空间不足，..." for the volume that holds the disk root.
std::wstring DiskFullMessage(const std::wstring& diskRoot);
// A path shortened to at most `chars` characters with "..." in the middle, its last part kept.
std::wstring CompactPath(const std::wstring& path, size_t chars);

// The base of the four prompts: the frame, the size, the class and title, the result.
class CFileOperatePromptBase : public CComSkinDialog {
 public:
  CFileOperatePromptBase(HWND parent, int width, int height);
  LPCWSTR GetWindowClassName() const override { return kFileOperatePromptClass; }
  BOOL OnInitDialog() override;
  // WM_FILEOP_RESKIN applies the frame skin again.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int GetAnswer() const { return m_nAnswer; }
  int GetApplyToAll() const { return m_nApplyToAll; }

 protected:
  void InitFrameSkin() override;
  // The picture, message, name and location labels at the given ids and tops.
  void AddTextRows(int pictureId, int messageId, int nameId, int locationId, int top, int messageHeight);
  void AddCheckBox(int id, bool visible);
  void AddPromptButton(int id, bool primary, int height, const std::wstring& text);
  void ReadCheck(int id);
  // Ends with IDOK and the answer.
  void Answer(int answer);
  int m_nWidth;
  int m_nHeight;
  int m_nAnswer = 2;
  int m_nApplyToAll = 0;
};

// The failure and exist prompts: a described question with an apply-to-all box, a primary
// and a secondary button and the picture, message, name and location lines.
class CDescribedPrompt : public CFileOperatePromptBase {
 public:
  struct Layout {
    int applyToAll, primary, secondary, picture, message, name, location;
    int buttonHeight;  // 26 or 24
    int textTop;       // of the picture and the message
    int messageHeight;
  };
  CDescribedPrompt(HWND parent, const Layout& layout) : CFileOperatePromptBase(parent, 471, 246), m_layout(layout) {}
  void CreateFrameControls() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  // Enter: the primary button's answer when it is shown, else nothing.
  void OnOK() override;
  void OnCancel() override { Answer(kAnswerStop); }

 protected:
  virtual int PrimaryAnswer() const = 0;
  Layout m_layout;
  PromptDescription m_desc;
};

class CFileOperatePrompt : public CDescribedPrompt {
 public:
  enum : int { kApplyToAll = 5, kMerge = 4, kSkip = 3, kPicture = 6, kMessage = 7, kName = 8, kLocation = 9 };
  explicit CFileOperatePrompt(HWND parent = nullptr)
      : CDescribedPrompt(parent, {kApplyToAll, kMerge, kSkip, kPicture, kMessage, kName, kLocation, 26, 60, 30}) {}
  // Refused (false) unless the type is 1 or 2.
  bool SetInfo(const PromptSubject& subject);

 protected:
  int PrimaryAnswer() const override { return kAnswerMerge; }
};

class CFileOperatePromptExist : public CDescribedPrompt {
 public:
  enum : int { kApplyToAll = 4, kReplace = 2, kKeep = 3, kPicture = 5, kMessage = 6, kName = 7, kLocation = 8 };
  explicit CFileOperatePromptExist(HWND parent = nullptr)
      : CDescribedPrompt(parent, {kApplyToAll, kReplace, kKeep, kPicture, kMessage, kName, kLocation, 24, 70, 20}) {}
  // Refused unless the type is 1 or 2 and the kind 11 or 19.
  bool SetInfo(const PromptSubject& subject);

 protected:
  int PrimaryAnswer() const override { return m_nKind == kOpKindSystemFile ? kAnswerGoOn : kAnswerReplace; }

 private:
  int m_nKind = 0;
};

class CFileOperatePromptDiskFull : public CFileOperatePromptBase {
 public:
  enum : int { kOk = 3, kPicture = 6, kMessage = 7, kAdvice = 8 };
  explicit CFileOperatePromptDiskFull(HWND parent = nullptr) : CFileOperatePromptBase(parent, 451, 226) {}
  bool SetInfo(const PromptSubject& subject, const std::wstring& diskRoot);
  void CreateFrameControls() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override { Answer(kAnswerStop); }
  void OnCancel() override { Answer(kAnswerStop); }

 private:
  std::wstring m_sMessage;
};

class CCommonFileOperatePrompt : public CFileOperatePromptBase {
 public:
  enum : int { kApplyToAll = 4, kFirst = 2, kSecond = 3, kPicture = 5, kMessage = 6, kName = 7, kLocation = 8 };
  explicit CCommonFileOperatePrompt(HWND parent = nullptr) : CFileOperatePromptBase(parent, 471, 246) {}
  bool SetInfo(const FileOperatePromptTexts& texts);
  void CreateFrameControls() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  FileOperatePromptTexts m_texts;
};

// The common prompt for the other features: IFileOperatePrompt over CCommonFileOperatePrompt.
class CommonFileOperatePromptRunner final : public IFileOperatePrompt {
 public:
  int Run(HWND parent, const FileOperatePromptTexts& texts, bool& checked) override;
  void CloseShown() override;

 private:
  CCommonFileOperatePrompt* m_pShown = nullptr;  // the prompt of the Run under way
};

// The wrappers: each builds the dialog over owner, runs it and destroys it. A refused
// set-up answers 3 (2 for the disk-full prompt) without showing anything; IDCANCEL is 2.
int ShowFileOperatePrompt(HWND owner, const PromptSubject& subject, int* applyToAll);
// Owned by the main window when owner is missing or hidden (the worker's window is).
int ShowFileOperatePromptExist(HWND owner, HWND mainWindow, const PromptSubject& subject, int* applyToAll);
int ShowFileOperatePromptDiskFull(HWND owner, const PromptSubject& subject, const std::wstring& diskRoot);
// Posts WM_FILEOP_RESKIN to every open prompt and worker window of the product.
void RefreshFileOperatePromptSkins();

