// A data object that carries the client's own items (its clipboard format: the cloud folder
// and the paths), as a drag out of one of the client's lists makes it. The caller owns it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/clipboard.h"
#include "win/clipboard.h"

namespace shelltest {

inline IDataObject* OwnItemsDataObject(const std::wstring& folder, const std::vector<std::wstring>& paths) {
  IDataObject* data = win::NewDataObject();
  FORMATETC fe{};
  SetFormatEtc(&fe, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = MakeOwnClipboardBlock(folder, paths);
  EXPECT_EQ(data->SetData(&fe, &m, TRUE), S_OK);
  return data;
}

}  // namespace shelltest
