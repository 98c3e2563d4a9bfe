// The drive picker: this machine's mounted volumes as tiles, two per row, each with
// its name, a bar of used space and a line with the free and total space; and the
// file list, the framework's list under its own class word. Volumes stand where
// drive letters stood: a tile's text and the selected "drive" are mount points.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/list_base.h"
#include "ui/list_control.h"
#include "ui/list_element.h"

class CUIDiskListElement : public CUIListElement {
 public:
  ~CUIDiskListElement() override;
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"UIDiskListElement"; }
  SIZE EstimateSize(SIZE available) override;
  void DrawItem(HDC dc, const RECT& rc) override;

  void SetDrive(const std::wstring& root, const std::wstring& name, const std::wstring& detail,
                unsigned long long freeBytes, unsigned long long totalBytes);
  std::wstring GetRoot() const { return static_cast<LPCWSTR>(m_sText); }
  std::wstring GetDriveName() const { return m_sDriveName; }
  std::wstring GetDetail() const { return m_sDetail; }
  unsigned long long GetFreeBytes() const { return m_ullFree; }
  unsigned long long GetTotalBytes() const { return m_ullTotal; }
  // Width of the used part of a bar this wide.
  int UsedWidth(int width) const;
  // The tile's icon (taken over; null for none).
  void SetDriveIcon(Gdiplus::Image* icon);

 private:
  std::unique_ptr<Gdiplus::Image> m_driveIcon;
  std::wstring m_sDriveName;
  std::wstring m_sDetail;
  unsigned long long m_ullFree = 0;
  unsigned long long m_ullTotal = 0;
};

class CUIDiskList : public CUIBasicList {
 public:
  // What is known of one volume.
  struct Volume {
    std::wstring root;   // mount point
    std::wstring label;  // empty when the volume has none
    bool removable = false;
    unsigned long long freeBytes = 0;
    unsigned long long totalBytes = 0;
  };

  CUIDiskList();

  LPCWSTR GetClass() const override { return L"UIDiskList"; }
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;

  // One tile per mounted volume that answers; selects the start path's volume. Each tile
  // shows the icon the shell gives its mount point in the extra-large system image list.
  bool LoadDrives(const std::wstring& startPath);
  bool LoadVolumes(const std::vector<Volume>& volumes, const std::wstring& startPath);
  // Selects the volume whose mount point holds the path (the longest that does).
  void SelectDrive(const std::wstring& path);
  std::wstring GetSelectedDrive() const;

  static std::wstring SizeText(unsigned long long bytes);
  static std::wstring DriveName(const Volume& v);
  static std::wstring DetailText(unsigned long long freeBytes, unsigned long long totalBytes);
};

class CUIFileList : public CUIList {
 public:
  LPCWSTR GetClass() const override { return L"UIFileList"; }
};
