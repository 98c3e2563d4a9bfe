// The client log the picture backup writes its lines to (module 0). The program hands its
// "log.txt" writer over at start; until then nothing is written.
#pragma once
#include <atomic>

#include "foundation/log_writer.h"

namespace picbackup {

void SetPictureBackupLog(CLogWriter* log);
CLogWriter* PictureBackupLog();

template <typename... Args>
void PicLog(const wchar_t* format, const Args&... args) {
  if (CLogWriter* log = PictureBackupLog()) log->Write(0, format, args...);
}

}  // namespace picbackup
