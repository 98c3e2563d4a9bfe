// The texts handed to the picture viewer's download wait window (the window of its class in
// this process): the path a WM_DOWNLOADLOADING_QUERY asks about and the error text of a
// WM_DOWNLOADLOADING_DONE. The viewer, the albums viewer and the group transfers send them,
// so the record lives here where all of them see it. The messages carry the number
// PostedRecords gave out (see foundation/posted_records.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/posted_records.h"

struct DownloadWaitText {
  std::wstring text;
};

inline std::uintptr_t HandDownloadWaitText(std::wstring text) {
  return PostedRecords<DownloadWaitText>::Hand(std::make_unique<DownloadWaitText>(DownloadWaitText{std::move(text)}));
}

// The text handed out under `number`; null for a number no sender handed out, or one taken.
inline std::unique_ptr<DownloadWaitText> TakeDownloadWaitText(std::uintptr_t number) {
  return PostedRecords<DownloadWaitText>::Take(number);
}
