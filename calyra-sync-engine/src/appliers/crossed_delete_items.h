// Project items moved out from under an item before another device deletes
// it (crossed_delete.h). An item's delete also takes the links that touch
// its subtree; those come back with the items, and each link's key is then
// settled again as a link on a natural key is (link_key.h).
#pragma once

#include "crossed_delete_family.h"

namespace calyra_sync_engine::crossed_delete {

// Items, with their links, under items and projects.
const Family& project_items();

}  // namespace calyra_sync_engine::crossed_delete
