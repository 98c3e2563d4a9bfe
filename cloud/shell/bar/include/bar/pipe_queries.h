// The context menu's questions to skysync over its file-status pipe: the sync folder
// (command 1) and a path's state (command 3). Each question opens its own connection, sends
// one request and reads one reply within the pipe client's limits (30 ms for a busy pipe,
// 1000 ms for the reply); a failed open or a reply that timed out starts the module-wide
// quiet period of the pipe client (shell/sync_pipe_client.h), which both questions share.
#pragma once
#include <cstdint>
#include <string>

namespace bar {

// The pipe's name; tests point it at a scripted server.
void SetSyncPipeName(const std::wstring& name);

// The sync folder skysync answers; false on any failure or a reply of another command.
// A length of 0 or less gives an empty folder (true).
bool GetSyncRootFromPipe(std::wstring& root);

// The shell state of a path (0 unknow .. 6 pause); 0 for paths under 4 characters or over
// 1023 (not asked: their beginning names another item) and on any failure.
int32_t QueryPathSyncState(const std::wstring& path);

}  // namespace bar
