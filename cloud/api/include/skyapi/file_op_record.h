// The record skyapi hands to the client after a move or a copy (callbacks 2000 and 2001).
#pragma once
#include <cstdint>
#include <string>

#include "skyapi/client_api.h"

namespace skyapi {

// The client record of a move or copy result (7176 bytes, zero-filled first).
struct FileOpRecord : ClientRecord<7176> {
  enum Offset : size_t {
    kResult = 0,
    kErrorCode = 4,
    kErrorText = 8,     // 512 UTF-16 units
    kSourcePath = 1032,  // 1280 units
    kTargetPath = 3592,  // 1280 units
  };
  static constexpr size_t kErrorTextUnits = 512;
  static constexpr size_t kPathUnits = 1280;
  void Fill(uint32_t result, uint32_t code, const std::wstring& text, const std::wstring& source,
            const std::wstring& target) {
    Zero();
    PutU32(kResult, result);
    PutU32(kErrorCode, code);
    PutText(kErrorText, kErrorTextUnits, text);
    PutText(kSourcePath, kPathUnits, source);
    PutText(kTargetPath, kPathUnits, target);
  }
};

enum FileOpMessage : uint32_t { CLOUDMSG_MOVE_RESULT = 2000, CLOUDMSG_COPY_RESULT = 2001 };

}  // namespace skyapi
