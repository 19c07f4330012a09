// Last-writer-wins per field group.
//
// An operation names one field of one row, so two devices that edit
// different fields of a row while apart must both keep their edit. The test
// of an update therefore compares its time with the last write of its own
// field group on that row, not with the row's updated_at (which any field
// moves). Those writes are what the history log holds: every operation this
// device made and every pulled one, applied or dropped, plus the row's
// create, which wrote every field. A row of which the history knows nothing
// (written before the history existed, or by a caller that records none)
// falls back to its updated_at.
//
// The test works per column: an update that writes several columns (a
// move's list, section, parent and position; a completion's flag, date and
// mark; a project item's dates) writes each only where no later write of
// that column is known, and leaves the others as they are. So each column
// ends with the value of its latest write, whatever the arrival order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/engine_error.h"
#include "calyra_core/sql_conn.h"

// Whether the history row `h` (an alias or table name, as SQL text) is a
// move of a row under itself. Every device refuses such a move, which only a
// faulty device can send, and no clock counts it as a write: as if it had
// never been made, so that it cannot decide against an earlier real move on
// one device and not on another. A page's or list's move names the parent
// as its value, a task's or project item's as the value's "parent_uuid".
#define SELF_PARENT_MOVE(h)                                                                                     \
  "(COALESCE(" h ".field, '') IN ('move', 'move_into', 'parent_uuid') AND json_valid(" h ".value) AND " h       \
  ".entity_uuid IS json_extract(" h ".value, CASE WHEN " h ".field = 'parent_uuid' THEN '$' ELSE '$.parent_uuid' " \
  "END))"

namespace calyra_sync_engine::field_clock {

// The field name under which a task's move to the top level (move_into
// with a null parent) is tested and recorded: it leaves the task's list and
// section as they are, so it must not count as a write of them, or an
// earlier move under a task of another list would be kept on one device
// and not on another.
inline constexpr std::string_view kTaskToRoot = "move_into_root";

// Whether a delete of `entity` blanks `field`: on a deleted row such a field
// stays blank whatever update comes after, so that the delete wins however
// the two arrive.
bool blanked_by_delete(std::string_view entity, std::string_view field);

// For the applier benchmark alone, which sets the two tests against each
// other; the program never calls it. While on, test_update compares every
// update with the row's updated_at only, as the appliers did before they
// kept a clock per field, and reads no history.
void use_row_level_test_for_benchmark(bool on);

// What an update of `field` at `ts` finds on the row `uuid`.
struct Verdict {
  bool passes = false;                 // the update is to be applied
  std::optional<std::string> updated;  // the row's updated_at before it
  std::optional<std::string> deleted;  // the row's deleted_at before it
  std::vector<std::string_view> kept;  // columns it writes that hold a later write
  calyra_core::SqlRow held;            // their values before it
};

// The test of an update: a missing row fails it; else it passes when `ts`
// is later than the group's last recorded write (or, with no record, than
// updated_at; a NULL updated_at passes when `null_passes`). On a deleted row
// it fails for the fields the delete blanks, after moving the row's
// updated_at up to `ts` where it would have passed. Of a field whose value
// is an object of columns (a note database's settings, a row's data;
// `value`), each column present is tested as a field of its own, and the
// delete's blanks hold per column.
calyra_core::EngineResult<Verdict> test_update(calyra_core::SqlConn& conn, std::string_view entity,
                                               std::string_view uuid, std::string_view field, std::string_view ts,
                                               bool null_passes,
                                               std::optional<std::string_view> value = std::nullopt);

// After an update that passed: the columns that hold a later write get
// their values back, and the row's updated_at is the latest time applied to
// it, so an older write that passed puts back the later time it found. A
// tombstone that the update's cascade gave an earlier delete's time keeps
// no later delete's time: it takes the latest of that time and its own
// writes, this one included, as where the earlier delete came last.
calyra_core::EngineResult<void> keep_latest_updated_at(calyra_core::SqlConn& conn, std::string_view entity,
                                                       std::string_view uuid, const Verdict& verdict,
                                                       std::string_view ts);

}  // namespace calyra_sync_engine::field_clock
