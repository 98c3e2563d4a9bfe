// Install's own resources: the payload and the cabinets live inside the program, written
// at build time (an assembler file includes them), and are registered here by name and
// type before Install starts. Tests register resources of their own the same way.
#pragma once
#include <cstddef>
#include <string>

namespace setup {

inline constexpr wchar_t kPayloadName[] = L"ID_VexaZIP_MAIN";
inline constexpr wchar_t kPayloadType[] = L"BINARY";
inline constexpr wchar_t kBaseCabinetName[] = L"IDR_VexaBASE_CAB_DLL";
inline constexpr wchar_t kCabinetType[] = L"DLL";
inline constexpr wchar_t kLicenceName[] = L"IDR_SOFTWARE_LICENCE";
inline constexpr wchar_t kLicenceType[] = L"LICENCE";

struct ResourceBytes {
  const void* data = nullptr;
  size_t size = 0;
};

// The bytes must outlive their registration; a second registration of a name and type
// replaces the first, and data null removes it.
void RegisterResource(const std::wstring& name, const std::wstring& type, const void* data, size_t size);
bool FindResourceBytes(const std::wstring& name, const std::wstring& type, ResourceBytes& out);

// The resources built into the Install program (defined by the generated file of its
// build; programs without them do not call it).
void RegisterBuiltInResources();

}  // namespace setup
