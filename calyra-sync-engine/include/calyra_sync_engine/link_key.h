// One live link per natural key in the link families: page tags (a page and
// a tag), entity tags (an entity and a tag) and project links (a
// predecessor and a successor item). Their tables keep no unique constraint
// on the key, since a violation would abort a whole pull. Instead every
// link's create is stored, and after each create or delete of a link, made
// here or pulled, its key is settled again from what the device has
// recorded, so that the order in which operations arrive decides nothing:
//   - the key's removal time is the newest delete of any of its links, as
//     the history holds them (every operation made here and every pulled
//     one); a delete counts from its link's create at the earliest, so one
//     stamped by a clock behind that create still removes the link;
//   - the live link is the one with the smallest uuid among the links
//     created after that time, while the key's page, tag or items are live;
//   - every other link of the key is not live: it ends at its earliest own
//     delete (from its create on), else at the later of its create and the
//     live link's, or at the removal time where none is live;
//   - no link ends after the key's page, tag or items were deleted (their
//     deletes cascade to the key's links at their time), and a link created
//     on them after that is stored ended with them;
//   - a link that is not live takes the latest of its own writes and its end
//     as its update time.
// A link's created_at is its create's time on every device, for this test.
#pragma once

#include <optional>
#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::link_key {

enum class Family { PageTag, EntityTag, ProjectLink };

// Settles the key of the stored link `uuid` of `family`; a uuid that names
// no stored link changes nothing. `removed_at` is the time of that link's
// delete being applied now, which the history does not hold yet (a pulled
// operation is recorded after it is applied).
EngineResult<void> settle(SqlConn& conn, Family family, std::string_view uuid,
                          OptText removed_at = std::nullopt);

}  // namespace calyra_sync_engine::link_key
