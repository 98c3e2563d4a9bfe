// CCloudFileOperate: the small modal progress dialog of copies made by the service into
// another cloud folder (mode 1, files only) and of moves between cloud folders (mode 2).
// Sources and target are mirror paths. The whole run happens while the dialog opens:
//
//   request check (folders and unfinished uploads refused, the free space weighed)
//   ─► per source: situation ─► question (CFileOperatePromptEx) ─► engine step, which
//      waits for the engine's reply (codes 2001 and 2000, through the binding's sink)
//      while the window's messages are handled ─► WM_CLOUD_ITEM_ADDED to the view
//   ─► WM_CLOUD_COPY_DONE, and the dialog ends itself.
//
// A move onto an existing cloud item sets that item aside under a free name first and
// removes it only after the move succeeded; a failed move brings it back.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "binding/view_handler.h"
#include "dialogs/com_skin_dialog.h"
#include "foundation/posted_records.h"
#include "netdisk/file_operate.h"
#include "netdisk/file_operate_prompt_ex.h"
#include "netdisk/file_records.h"

namespace desk {
class ZErozeimpl;
}

// The view's notices; numbers of their own (the local file worker's notices use
// WM_USER+1047 and +1053).
constexpr UINT WM_CLOUD_OPERATE_CANCEL = WM_USER + 3001;
constexpr UINT WM_CLOUD_ITEM_ADDED = WM_USER + 3002;  // lParam: the number of an AddedItemInfo lent for the call
constexpr UINT WM_CLOUD_COPY_DONE = WM_USER + 3003;

// The item added, sent under WM_CLOUD_ITEM_ADDED's lParam; null for a number the dialog did
// not hand out (or one taken).
inline std::unique_ptr<AddedItemInfo> TakeAddedItem(LPARAM number) {
  return PostedRecords<AddedItemInfo>::Take(static_cast<std::uintptr_t>(number));
}

// The engine's reply record (codes 2000 and 2001) as the user reads it; action is "复制"
// or "移动", serviceText the binding's text for the code (may be empty).
FileOperateResult ReadFileOpReply(const void* record, std::uint32_t length, const std::wstring& action,
                                  const std::wstring& serviceText);

class CCloudFileOperate : public CComSkinDialog, public desk::IFileOperateSink {
 public:
  enum : int { kCancel = 1001, kPicture = 1002, kLine = 1003, kDetail = 1004 };

  explicit CCloudFileOperate(HWND parent = nullptr);
  ~CCloudFileOperate() override;

  int SetParams(desk::ZErozeimpl* binding, const std::vector<std::wstring>& sources, const std::wstring& targetFolder,
                HWND notifyWindow, int mode);
  // The binding's sink, on the engine's thread.
  void OnFileOpResult(std::uint32_t code, const void* record, std::uint32_t length) override;
  // 1 when the last run went through every source (skipped ones included).
  bool Completed() const { return m_bCompleted; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  // A message with the product caption (MB_ICONINFORMATION or MB_ICONERROR).
  virtual void ShowMessage(const std::wstring& text, UINT icon);
  // The conflict or space question in the given style (mode of CFileOperatePromptEx):
  // the answer, and whether it applies to all further cases.
  virtual int AskPrompt(const FileOperatePromptInfo& info, int style, int& applyToAll);

 private:
  bool CheckRequest();
  void RunCopies();
  void CopyFile(const std::wstring& source, std::uint64_t size, std::wstring target, bool single);
  void MoveItem(const std::wstring& source, const std::wstring& target, const std::wstring& targetFolder,
                bool isFolder, bool single);
  // Runs CopyItem or MoveItem and waits for the reply; true when it is "done".
  bool EngineStep(bool copy, const std::wstring& source, const std::wstring& destination, FileOperateResult& out);
  void Finish(const std::wstring& target, const FileOperateResult& result);
  std::wstring CopyName(const std::wstring& target);

  desk::ZErozeimpl* m_pBinding = nullptr;
  std::unique_ptr<BindingFileOperateEngine> m_pEngine;
  int m_nMode = 1;
  std::vector<std::wstring> m_sources;
  std::wstring m_targetFolder;
  std::mutex m_resultLock;
  FileOperateResult m_result;  // written by OnFileOpResult before m_hDone is set
  HANDLE m_hCancel = nullptr;
  HANDLE m_hDone = nullptr;
  int m_nFolderAnswer = 0;
  int m_nFileAnswer = 0;
  int m_nUnknownAnswer = 0;
  HWND m_hNotify = nullptr;
  bool m_bCompleted = false;
};
