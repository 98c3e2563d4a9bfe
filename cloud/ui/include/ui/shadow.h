// The drop shadow of skinned pop-up dialogs: a layered, disabled, click-through
// pop-up window owned by the dialog whose only content is a root that paints the
// shadow image as a nine-grid over the whole window. The dialog moves and sizes it.
#pragma once
#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

class CUIShadow : public CUIContainer {
 public:
  CUIShadow() = default;
  ~CUIShadow() override;

  LPVOID GetInterface(LPCWSTR name) override;
  LPCWSTR GetClass() const override { return L"ShadowUI"; }
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoPaint(HDC dc, const RECT& paint) override;

  void SetShadowImage(const TUIImageInfo& image);
  const TUIImageInfo& GetShadowImage() const { return m_image; }
  bool HasCache() const { return m_hCacheDC != nullptr; }
  // Identifies the cache bitmap (changes whenever the cache is rebuilt).
  HBITMAP GetCacheBitmap() const { return m_hCacheBitmap; }

 private:
  void FreeCache();
  void BuildCache();

  TUIImageInfo m_image;
  HDC m_hCacheDC = nullptr;
  HBITMAP m_hCacheBitmap = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
};

class CUIShadowWnd : public CWindowWnd {
 public:
  CUIShadowWnd() = default;
  ~CUIShadowWnd() override;

  LPCWSTR GetWindowClassName() const override { return L"ShadowWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;

  // The rectangle is in the owner's client coordinates.
  HWND Create(HWND owner, const RECT& rc);
  void SetShadowImage(const TUIImageInfo& image);
  void UpdateLayered();
  CUIShadow* GetRoot() const { return m_pRoot; }
  CUIPaintManager& GetManager() { return m_pm; }

  // Whether a dialog window gets a shadow: a pop-up on a 32-bit display.
  static bool WantsShadow(HWND dialog);

 private:
  CUIPaintManager m_pm;
  CUIShadow* m_pRoot = nullptr;
  HWND m_hOwner = nullptr;
  TUIImageInfo m_image;
};
