// What every applier of pulled operations shares: its signature, the
// operation-name test, the result conversion for the dispatcher, the readers
// of a create value's keys, the default position and the update field table.
//
// An applier takes one operation of its entity type and returns success or
// an EngineError. Its conventions:
//   - the operation is exactly "create", "update" or "delete"
//     (parse_operation), else "unknown <entity> operation: <name>";
//   - a create inserts only when no row has the uuid, live or soft-deleted,
//     so a create never revives a deleted row; keys are read by type and a
//     key of another type takes its default;
//   - an update first passes a last-writer-wins test on the last write of
//     its field group (field_clock.h); a stale update or a missing row makes
//     it a no-op that counts as applied; then "update requires field", then
//     the field's arm, or EngineError::UnknownField for a field it does not
//     know; the row's updated_at ends at the latest time applied to it;
//   - a delete always applies, soft: it stamps deleted_at, blanks the
//     content and cascades to the dependants; repeated, it changes nothing;
//   - an operation that needs a missing parent writes nothing and counts as
//     applied: the pull must never stall on it;
//   - statements run in a fixed order; the first failure ends the operation
//     (an applier opens no transaction: the apply entry's savepoint undoes
//     what ran before the failure).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "calyra_core/engine_error.h"
#include "calyra_core/parse.h"
#include "calyra_core/sql_conn.h"
#include "calyra_core/sql_value.h"
#include "calyra_core/sync/apply.h"
#include "calyra_core/util.h"
#include "calyra_sync_engine/field_clock.h"

namespace calyra_sync_engine {

using calyra_core::engine_fail;
using calyra_core::EngineError;
using calyra_core::EngineResult;
using calyra_core::SqlConn;
using calyra_core::SqlRow;
using calyra_core::SqlValue;
using calyra_core::parse::Json;
using calyra_core::sync::OpOutcome;

// An optional text argument of an operation (its field or its value).
using OptText = std::optional<std::string_view>;

// The signature of every applier: the entity type is implied by the applier.
using Applier = EngineResult<void> (*)(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                       OptText value, std::string_view ts);

enum class Op { Create, Update, Delete };

// "create", "update" or "delete", byte for byte; any other name (also
// "Update") fails with "unknown <entity> operation: <name>".
EngineResult<Op> parse_operation(std::string_view entity, std::string_view op);

// The three branches of an applier.
struct OpArms {
  EngineResult<void> (*create)(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts);
  EngineResult<void> (*update)(SqlConn& conn, std::string_view uuid, OptText field, OptText value, std::string_view ts);
  EngineResult<void> (*remove)(SqlConn& conn, std::string_view uuid, std::string_view ts);
};

// The update of a row that never changes once created (a link, an
// attachment): accepted without a gate or a field test, writing nothing.
EngineResult<void> ignore_update(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                 std::string_view ts);

// Runs the branch of `op` (see parse_operation).
EngineResult<void> apply_op(SqlConn& conn, std::string_view entity, const OpArms& arms, std::string_view uuid,
                            std::string_view op, OptText field, OptText value, std::string_view ts);

// The dispatcher's result of an applier's: success is Applied, an unknown
// field UnknownField (its name dropped); every other error passes unchanged.
// Never NotHandled.
EngineResult<OpOutcome> outcome(EngineResult<void> applied);

// The error of an update without a field whose test passed.
EngineError update_requires_field();

// The position after the live siblings: `sql` selects
// "COALESCE(MAX(position), 0) + 1000 FROM <table> WHERE <group> AND
// deleted_at IS NULL"; a result that is not an integer gives 1000.
EngineResult<std::int64_t> position_after_siblings(SqlConn& conn, std::string_view sql,
                                                   std::initializer_list<SqlValue> params);

// A create's integer "position" when it is a JSON integer, else the position
// after the siblings that `sibling_sql` selects.
EngineResult<std::int64_t> create_position(SqlConn& conn, const Json& obj, std::string_view sibling_sql,
                                           std::initializer_list<SqlValue> params);

// Readers of a create value's keys by type; another type counts as absent.
// The text of a JSON string, else `fallback`.
std::string text_or(const Json& obj, std::string_view key, std::string_view fallback);
// Text for a JSON string, else NULL.
SqlValue text_or_null(const Json& obj, std::string_view key);
// 1 or 0 for JSON true or false, else `fallback`.
std::int64_t flag_or(const Json& obj, std::string_view key, bool fallback);

// The parameter of an optional number or flag: NULL when absent, so that
// COALESCE(?, column) keeps the stored column.
template <class T>
SqlValue or_null(const std::optional<T>& v) {
  return v ? SqlValue(*v) : SqlValue();
}

// The SQL value of a cascade's stamp on a row that stays live: the
// operation's time `ts` (a parameter), or the row's own updated_at when that
// is later, so that no cascade moves a row's time backwards. Times compare
// byte-wise, as the last-writer-wins test does.
#define LATER_OF_UPDATED_AT_AND(ts) "(CASE WHEN updated_at > " ts " THEN updated_at ELSE " ts " END)"

// The latest time of the writes of a row of `table` (of entity type
// `entity`) other than deletes, as its history records them: every
// operation made here and every pulled one, a refused move under itself
// aside. A row of which the history knows nothing gives its updated_at.
#define OWN_WRITES_OF(table, entity)                                                                        \
  "COALESCE((SELECT MAX(h.op_timestamp) FROM history_log h WHERE h.entity_uuid = " table ".uuid AND "     \
  "h.entity_type = '" entity "' AND h.operation != 'delete' AND NOT " SELF_PARENT_MOVE("h") "), updated_at)"

// The times a delete at the parameter `ts` leaves on a row of `table` it
// reaches (with its statement kept to live rows and rows deleted later):
// deleted_at is the earliest delete's, and updated_at the latest of the
// row's own writes and that earliest delete. So a row deleted twice
// (directly, or once through a container) ends the same whichever delete
// came first: an earlier delete arriving second takes back the later
// delete's time, which the row's own writes then settle.
#define TOMBSTONE_TIMES(table, entity, ts)                                                                  \
  "deleted_at = MIN(COALESCE(deleted_at, " ts "), " ts "), updated_at = CASE WHEN deleted_at > " ts " AND " \
  "COALESCE(updated_at, '') <= deleted_at THEN MAX(" ts ", MIN(COALESCE(updated_at, ''), "                  \
  OWN_WRITES_OF(table, entity) ")) ELSE MAX(COALESCE(updated_at, ''), " ts ") END"

// Runs one statement that yields no row, ignoring its change count.
EngineResult<void> run(SqlConn& conn, std::string_view sql, std::initializer_list<SqlValue> params);

// Runs `statements` in order, each with the same `params` (a delete's
// cascade); the first failure ends the run.
EngineResult<void> run_all(SqlConn& conn, std::initializer_list<std::string_view> statements,
                           std::initializer_list<SqlValue> params);

// The local id of a uuid through `sql` ("SELECT id FROM lists WHERE uuid =
// ?1"), or nothing when `uuid` is absent or names no row.
EngineResult<std::optional<std::int64_t>> resolve_id(SqlConn& conn, std::string_view sql, const std::string* uuid);

// Settles a row just created or moved under parents that may be
// soft-deleted. `parents_sql` selects, with the row's uuid as ?1, one pair of
// columns (uuid, deleted_at) per applier of `parents`, in that order. The
// parent deleted earliest (the first of them on a tie) has its delete
// applied again through its applier, at its own deletion time: the row (and
// what hangs below it) ends exactly as that delete would have left it, had
// it arrived after the row.
EngineResult<void> follow_deleted_parents(SqlConn& conn, std::string_view parents_sql, std::string_view uuid,
                                          std::initializer_list<Applier> parents);

// The rows of one family that a delete at ?1 reaches besides the subtree it
// finds in the tree: a row placed (made or moved) under a row of
// `container` tombstoned at that time, by a placement after it or by its
// last placement before it, though it has been moved away since. Where the
// delete came first, the placement under the deleted container tombstoned
// the row already, and no later move brings a deleted row back; this finds
// the same rows where the moves came first. `placing` and `moving` are SQL
// lists of field names: the updates that name a container, and every
// update that moves the row; `path` is an SQL expression over the history
// row h giving the JSON path of the container's uuid in its value (a
// create's included; NULL where the value names none). The query answers
// one such row's uuid while any is left live or deleted after ?1 (a later
// delete that reached the row first gives way to this earlier one).
std::string moved_under_deleted_sql(std::string_view entity, std::string_view table, std::string_view container,
                                    std::string_view placing, std::string_view path, std::string_view moving);

// Tombstones, one after another, the rows `sql` (moved_under_deleted_sql)
// finds, each with what lies below it, through `tombstone`, until none is
// left.
EngineResult<void> reach_moved_away(SqlConn& conn, std::string_view sql, std::string_view ts,
                                    EngineResult<void> (*tombstone)(SqlConn& conn, std::string_view uuid,
                                                                    std::string_view ts));

// How a family's placing update that lost to a later one still follows a
// container it named that was deleted: where it came before the later move,
// it found the container deleted and tombstoned the row, which the later
// move then carried on deleted.
struct StaleMove {
  // The update that places the row.
  std::string_view field;
  // stale_move_target_sql's query for the family.
  const std::string* target_sql;
  // The row's own tombstone, at the container's deletion time.
  EngineResult<void> (*tombstone)(SqlConn& conn, std::string_view uuid, std::string_view ts);
};

// The deletion time of the row of `container` that the value ?1 of a
// placing update (`path` its JSON path there) of the `entity` row ?3 at ?2
// names, where it was deleted before ?2, or after it with no update of
// `moving` (an SQL list of field names) of the row between the two (so
// the delete reaches the row where it comes after both, as
// moved_under_deleted_sql finds).
std::string stale_move_target_sql(std::string_view entity, std::string_view container, std::string_view path,
                                  std::string_view moving);

// Tombstones the row as `stale` says when the update (`field`, `value` at
// `ts`) is its placing update and names such a container.
EngineResult<void> follow_stale_move(SqlConn& conn, const StaleMove& stale, std::string_view uuid, OptText field,
                                     OptText value, std::string_view ts);

// One update of an operation whose test passed, handed to a field's arm.
struct FieldUpdate {
  std::string_view uuid;
  OptText value;
  std::string_view ts;
};

// The arm that applies one named field.
struct FieldArm {
  std::string_view field;
  EngineResult<void> (*apply)(SqlConn& conn, const FieldUpdate& update);
};

// The common arms, each over a statement of the shape
// "UPDATE <table> SET <column> = ?1, updated_at = ?2 WHERE uuid = ?3"
// (value, timestamp, uuid). Only a value that is not JSON is an error.
// A JSON string; any other value writes nothing.
EngineResult<void> set_string(SqlConn& conn, std::string_view sql, const FieldUpdate& update);
// A JSON string; any other value writes `fallback` (NULL when none).
EngineResult<void> set_string_or(SqlConn& conn, std::string_view sql, const FieldUpdate& update,
                                 std::optional<std::string_view> fallback);
// A JSON integer within the signed 64-bit range; anything else, invalid
// JSON included, writes 0.
EngineResult<void> set_i64(SqlConn& conn, std::string_view sql, const FieldUpdate& update);
// 1 for JSON true; anything else writes 0.
EngineResult<void> set_flag(SqlConn& conn, std::string_view sql, const FieldUpdate& update);

// Runs the arm of `field`; a field without an arm is
// EngineError::UnknownField for `entity`, with nothing written.
EngineResult<void> apply_field(SqlConn& conn, std::span<const FieldArm> arms, std::string_view entity,
                               std::string_view field, const FieldUpdate& update);

// How an update's last-writer-wins test treats a stored updated_at that is
// not text (NULL): Standard fails it; Nullable lets it pass, for the tables
// whose updated_at came late and was not backfilled (lists, calendars).
enum class Gate { Standard, Nullable };

// The usual update: the field group's test (field_clock::test_update, which
// reads the row of `entity` itself; `updated_at_sql` names the column it
// falls back to and is kept for the callers), then "update requires field",
// then apply_field, then the row's latest updated_at.
EngineResult<void> apply_update(SqlConn& conn, std::string_view updated_at_sql, Gate gate, std::string_view entity,
                                std::span<const FieldArm> arms, std::string_view uuid, OptText field, OptText value,
                                std::string_view ts);

// The same, for a family whose placing update, where it loses the test,
// still follows a deleted container (follow_stale_move), and which, applied
// or not, settles the deletes it crossed (crossed_delete::settle).
EngineResult<void> apply_update(SqlConn& conn, Gate gate, std::string_view entity, std::span<const FieldArm> arms,
                                const StaleMove& stale, std::string_view uuid, OptText field, OptText value,
                                std::string_view ts);

}  // namespace calyra_sync_engine
