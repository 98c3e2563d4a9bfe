/*
 * Empties a group list and frees its storage by swapping vectors.
 */
#include "groups_ui/group_info_list.h"

namespace skydesk {

void DestroyGroupInfoList(std::vector<CloudGroupInfo>& list) {
  std::vector<CloudGroupInfo>().swap(list);
}

}  // namespace skydesk
