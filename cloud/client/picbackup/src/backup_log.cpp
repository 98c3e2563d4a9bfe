// The picture backup's log writer.
#include "picbackup/backup_log.h"

namespace picbackup {
namespace {
std::atomic<CLogWriter*> g_log{nullptr};
}
void SetPictureBackupLog(CLogWriter* log) { g_log = log; }
CLogWriter* PictureBackupLog() { return g_log.load(); }
}  // namespace picbackup
