// The interface and identifiers of the test module "comtest_module".
#pragma once
#include "com/oleauto.h"

// {6B1F3C2A-9D4E-4F70-8A21-3C5D7E9F0B14}
inline constexpr CLSID CLSID_TestGreeter = {0x6B1F3C2A, 0x9D4E, 0x4F70, {0x8A, 0x21, 0x3C, 0x5D, 0x7E, 0x9F, 0x0B, 0x14}};
// {0C4E8A61-27B3-4D95-B6F0-A1D2E3F40516}: a class whose construction always fails.
inline constexpr CLSID CLSID_TestBroken = {0x0C4E8A61, 0x27B3, 0x4D95, {0xB6, 0xF0, 0xA1, 0xD2, 0xE3, 0xF4, 0x05, 0x16}};
// {A7D0E5B2-6C19-4B3E-9F84-D2C1B0A99887}
inline constexpr IID IID_ITestGreeter = {0xA7D0E5B2, 0x6C19, 0x4B3E, {0x9F, 0x84, 0xD2, 0xC1, 0xB0, 0xA9, 0x98, 0x87}};
// {5E2F7A90-3B4C-4D1E-8F60-718293A4B5C6}: a category the greeter is registered with.
inline constexpr CATID CATID_TestGreeters = {0x5E2F7A90, 0x3B4C, 0x4D1E, {0x8F, 0x60, 0x71, 0x82, 0x93, 0xA4, 0xB5, 0xC6}};
// {9A8B7C6D-5E4F-4031-9293-A4B5C6D7E8F9}
inline constexpr GUID LIBID_TestGreeterLib = {0x9A8B7C6D, 0x5E4F, 0x4031, {0x92, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
inline constexpr const wchar_t* kTestAppId = L"{3F1E2D4C-5B6A-4798-8A9B-0C1D2E3F4A5B}";

struct ITestGreeter : IUnknown {
  // "Hello, <name>" as a new BSTR.
  virtual HRESULT Greet(BSTR name, BSTR* greeting) = 0;
  // The module's lock count as the module itself sees it.
  virtual HRESULT ModuleLocks(LONG* count) = 0;
};
