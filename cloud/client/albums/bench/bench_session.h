// The album benchmarks' model session: the photo API manager on a data folder without an
// HTTP library (no request leaves) and the model's environment for account 10001.
#pragma once
#include "albums/album_model.h"
#include "photo/album_cmd_mgr.h"

namespace album_bench {

inline void ConfigureSession(skydesk::CCloudCmdAlbumMgr& manager, const CString& data) {
  using namespace skydesk;
  AlbumMgrSettings settings;
  settings.appDataDir = data;
  settings.cacheRoot = data + L"/cache";
  settings.accountId = L"10001";
  settings.httpLibraryPath = data + L"/none.so";
  manager.Configure(settings);
  AlbumEnvironment env;
  env.manager = &manager;
  env.appDataDir = data;
  env.accountId = L"10001";
  GetPhotoAblumModel().SetEnvironment(env);
}

}  // namespace album_bench
