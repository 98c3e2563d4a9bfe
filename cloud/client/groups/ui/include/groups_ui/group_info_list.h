// The lists of group records the group windows own (a relayed list of recommended groups,
// a copy of the user's groups): emptied and their storage given back in one call.
#pragma once
#include <vector>

#include "groups/group_records.h"

namespace skydesk {

// Destroys every record of the list and frees its storage; the list object itself stays
// (empty, without capacity) and may be filled again.
void DestroyGroupInfoList(std::vector<CloudGroupInfo>& list);

}  // namespace skydesk
