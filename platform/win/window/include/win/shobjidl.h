// Shell data-transfer interfaces with Win32 names that drag sources and data objects
// implement: the shell name of asynchronous extraction (IAsyncOperation), the drop-source
// notification sink (IDropSourceNotify) and the second drag-image helper interface.
#pragma once
#include "win/dragdrop.h"
#include "win/ole.h"

// The asynchronous extraction interface under its shell name (win/ole.h).
inline constexpr IID IID_IAsyncOperation = IID_IDataObjectAsyncCapability;
using IAsyncOperation = IDataObjectAsyncCapability;

// {0000012B-0000-0000-C000-000000000046}
inline constexpr IID IID_IDropSourceNotify{0x0000012B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
class IDropSourceNotify : public IUnknown {
 public:
  virtual HRESULT DragEnterTarget(HWND target) = 0;
  virtual HRESULT DragLeaveTarget() = 0;
};

constexpr DWORD DSH_ALLOWDROPDESCRIPTION = 0x1;
// {83E07D0D-0C5F-4163-BF1A-60B274051E40}
inline constexpr IID IID_IDragSourceHelper2{0x83E07D0D, 0x0C5F, 0x4163, {0xBF, 0x1A, 0x60, 0xB2, 0x74, 0x05, 0x1E, 0x40}};
class IDragSourceHelper2 : public IDragSourceHelper {
 public:
  virtual HRESULT SetFlags(DWORD flags) = 0;
};
