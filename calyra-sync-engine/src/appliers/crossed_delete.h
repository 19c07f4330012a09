// A move made before a container's delete, arriving after it.
//
// A container's delete reaches the rows that were under it at its time, as
// their placement clocks tell. Where the delete arrives first, it finds a
// row there that another device had already moved out, and tombstones it;
// the move arriving later shows that the row had left. A device that had
// the move first never tombstoned it, so here the tombstones that delete
// left are taken back and every delete is settled again over the tree as
// it now stands: each row ends as it would have, had the deletes come
// after the move.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::crossed_delete {

// The placing update being applied (not in the history yet).
struct Move {
  std::string_view entity, uuid, field;
  OptText value;
  std::string_view ts;
};

// The deletion time of the row `uuid` of `entity`, or none for a live or
// missing row.
EngineResult<std::optional<std::string>> deleted_at(SqlConn& conn, std::string_view entity, std::string_view uuid);

// After `move` was applied to a row that was tombstoned at `before` (none
// for a live row) or is now: the rows of its family (lists, sections and
// tasks; events; saved pages; note pages with what they hold; project
// items with their links; mail messages with their attachments) tombstoned
// at either time, where a recorded
// delete was made then, are made live again, their blanked texts taken
// back from the latest write their history records and their update time
// that of their latest write; then every recorded delete of the family
// (their containers' included) at the earlier of those times or later, of
// a row that could reach them, is applied again in the order of its time,
// the move counted as held, so that each row that some delete still
// reaches is tombstoned again, at the earliest such delete's time. Earlier
// deletes need no second look: what the move changed for them its own
// arrival settled (a move into a deleted container or an older move).
//
// Both cases need it: the move may have taken the row (or one below it)
// out from under a container before that container's delete, or before a
// move that brought its parent into a deleted one; and a move applied in
// part (a later write of its parent kept) may have reached a deleted
// parent it no longer has.
EngineResult<void> settle(SqlConn& conn, const Move& move, const std::optional<std::string>& before);

}  // namespace calyra_sync_engine::crossed_delete
