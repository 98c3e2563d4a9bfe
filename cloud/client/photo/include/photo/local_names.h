// The check of a name that came from the service (a hash, xid or file name) before it names
// a local file.
#pragma once
#include "mfc/cstring.h"

namespace skydesk {

// Not empty, no separator ('/' or '\'), not "." or "..".
bool IsPlainFileName(const CString& name);

}  // namespace skydesk
