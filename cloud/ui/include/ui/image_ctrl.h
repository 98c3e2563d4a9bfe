// Pictures: the image control shows one picture scaled down to fit and centred;
// the photo set shows a pile of square thumbnails, each shifted by a fixed offset
// from the one before, the first on top.
#pragma once
#include <vector>

#include "ui/control.h"

class CUIImage : public CUIControl {
 public:
  static constexpr UINT kTimer = 2006;

  CUIImage() = default;
  ~CUIImage() override;

  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"ImageUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  // The picture is not owned.
  void SetImage(Gdiplus::Image* image);
  Gdiplus::Image* GetImage() const { return m_pImage; }
  RECT GetImageRect() const { return m_rcImage; }
  // One repaint after the interval (40 ms when not positive).
  void Play(int interval);
  int GetInterval() const { return m_nInterval; }

 protected:
  Gdiplus::Image* m_pImage = nullptr;
  RECT m_rcImage{0, 0, 0, 0};
  int m_nInterval = 0;
};

class CUIPhotoSet : public CUIImage {
 public:
  CUIPhotoSet() = default;
  ~CUIPhotoSet() override;

  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override { return L"PhotoSetUI"; }
  SIZE EstimateSize(SIZE) override { return m_size; }
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;

  void SetMaxCount(int count) { m_nMaxCount = count; }
  void AddPhoto(const TUIImageInfo& image);
  void Clear();
  int GetPhotoCount() const { return static_cast<int>(m_photos.size()); }
  // Where photo i lies, relative to the control's top-left; empty for a photo
  // without a usable picture or beyond the held ones.
  RECT GetPhotoRect(int index) const;

 private:
  std::vector<TUIImageInfo> m_photos;
  int m_nMaxCount = 1;
  POINT m_offset{0, 0};
  SIZE m_size{0, 0};
  Gdiplus::Bitmap* m_pBuffer = nullptr;
};
