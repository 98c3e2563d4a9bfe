// The drive picker for the client's cache folder: the mounted volumes as tiles, and a
// preview of the folder the choice gives ("VexaCloudUI" at the volume's root, or the
// user's application-data folder when that lies on the chosen volume).
#pragma once
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "win/volumes.h"

class CUIDiskList;

class CDlgDiskList : public CComSkinDialog {
 public:
  enum : int { kList = 1000, kPrompt = 1001, kWhere = 1002, kPreview = 1003, kFrame = 1004, kOk = 1005, kCancel = 1006 };
  static constexpr UINT kTemplateId = 152;

  explicit CDlgDiskList(HWND parent = nullptr);

  void SetPrompt(const std::wstring& text) { m_sPrompt = text; }
  void SetStartPath(const std::wstring& path) { m_sSelected = path; }
  // The engine's data root, shown in the preview before a choice.
  void SetDataRoot(const std::wstring& path) { m_sDataRoot = path; }
  // The volumes offered (the machine's mounted volumes unless set) and the user's
  // application-data folder (the foundation's unless set).
  void SetVolumes(std::vector<win::VolumeEntry> volumes) { m_volumes = std::move(volumes); }
  void SetAppDataFolder(const std::wstring& folder) { m_sAppData = folder; }
  const std::wstring& GetSelectedPath() const { return m_sSelected; }
  // The folder a chosen drive gives.
  std::wstring PreviewFor(const std::wstring& drive) const;

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;

 private:
  void TakeSelection();
  CUIDiskList* List();
  // The mount point of the volume that holds path ("" when none does).
  std::wstring VolumeOf(const std::wstring& path) const;

  std::wstring m_sSelected;
  std::wstring m_sPrompt;
  std::wstring m_sDataRoot;
  std::wstring m_sAppData;
  std::vector<win::VolumeEntry> m_volumes;
};
