// The download-finished box: the first item's icon and name ("等 %d 项" for more), the
// state ("已经下载完成。" or, for a partial download, "已经下载了部分文件。") and the
// buttons that fit: open and close for one folder; open, open folder and close for one
// file; open folder and close otherwise. Open goes through the shell (a folder to the
// file manager), open folder asks the file manager to show the first item.
#pragma once
#include <functional>
#include <vector>

#include "dialogs/com_skin_dialog.h"

struct DownloadedItem {
  std::wstring localPath;
  std::wstring cloudPath;
};

class CDlgDownloadFinish : public CComSkinDialog {
 public:
  enum : int { kIcon = 0, kStatus = 1, kName = 2, kOpen = 3, kOpenFolder = 4, kClose = 5 };
  static constexpr UINT kTemplateId = 231;
  // The 48-pixel picture of a cloud path (a copy the dialog owns), or null.
  using IconSource = std::function<Gdiplus::Image*(const std::wstring& cloudPath)>;

  explicit CDlgDownloadFinish(HWND parent = nullptr, IconSource icons = nullptr);
  ~CDlgDownloadFinish() override;

  void SetTargetFolder(const std::wstring& folder) { m_sTarget = folder; }
  void SetItems(std::vector<DownloadedItem> items) { m_items = std::move(items); }
  void SetPartial(int flag) { m_nPartial = flag; }
  // The buttons shown, in order.
  std::vector<int> Buttons() const;

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;

 private:
  bool FirstIsFolder() const;

  std::vector<DownloadedItem> m_items;
  std::wstring m_sTarget;
  Gdiplus::Image* m_pIcon = nullptr;  // owned
  int m_nPartial = 0;
  IconSource m_icons;
};
