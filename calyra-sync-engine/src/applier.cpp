/*
 * Picks the create, update or delete arm of an entity for an operation and holds the steps the
 * arms share: defaults for a create's fields, the timed test of an update, and the deletes that
 * must reach rows placed or moved under a deleted container. An update passes the field clock's
 * test, then the arm of its field, then the restoring of later values; a move that fails the test
 * may still end in a tombstone. Errors are returned at once and no transaction is opened here, so
 * statements already run stay unless the caller rolls back.
 */
#include "calyra_sync_engine/applier.h"

#include <fmt/format.h>

#include "appliers/crossed_delete.h"
#include "appliers/try.h"
#include "calyra_sync_engine/field_clock.h"

namespace calyra_sync_engine {

using calyra_core::parse::string_member;

EngineResult<Op> parse_operation(std::string_view entity, std::string_view op) {
  if (op == "create") return Op::Create;
  if (op == "update") return Op::Update;
  if (op == "delete") return Op::Delete;
  return engine_fail(EngineError::invalid_argument(fmt::format("unknown {} operation: {}", entity, op)));
}

// The name is parsed before an arm runs, so an unknown one changes nothing. The create arm gets no
// field and the delete arm neither field nor value; whatever came with them is dropped here.
EngineResult<void> apply_op(SqlConn& conn, std::string_view entity, const OpArms& arms, std::string_view uuid,
                            std::string_view op, OptText field, OptText value, std::string_view ts) {
  auto kind = parse_operation(entity, op);
  if (!kind) return engine_fail(std::move(kind.error()));
  switch (*kind) {
    case Op::Create:
      return arms.create(conn, uuid, value, ts);
    case Op::Update:
      return arms.update(conn, uuid, field, value, ts);
    case Op::Delete:
      return arms.remove(conn, uuid, ts);
  }
  return {};
}

// Succeeds whatever the field, even without one, so outcome reports such an update as Applied.
EngineResult<void> ignore_update(SqlConn&, std::string_view, OptText, OptText, std::string_view) { return {}; }

// The unknown-field error that apply_field raises becomes an ordinary result here; other errors
// pass on unchanged.
EngineResult<OpOutcome> outcome(EngineResult<void> applied) {
  if (applied) return OpOutcome::Applied;
  if (applied.error().kind() == EngineError::Kind::UnknownField) return OpOutcome::UnknownField;
  return engine_fail(std::move(applied.error()));
}

EngineError update_requires_field() { return EngineError::invalid_argument("update requires field"); }

// `sql` must give the new position in its first column. No row, or a cell that is not an integer
// (the NULL of a MAX over no siblings), gives 1000.
EngineResult<std::int64_t> position_after_siblings(SqlConn& conn, std::string_view sql,
                                                   std::initializer_list<SqlValue> params) {
  auto row = conn.query_opt(sql, params);
  if (!row) return engine_fail(std::move(row.error()));
  if (*row && !(*row)->empty()) {
    if (const std::int64_t* p = (**row)[0].integer()) return *p;
  }
  return 1000;
}

// A position in the create wins as it stands, and the sibling query is then not run.
EngineResult<std::int64_t> create_position(SqlConn& conn, const Json& obj, std::string_view sibling_sql,
                                           std::initializer_list<SqlValue> params) {
  if (auto given = calyra_core::parse::i64_member(obj, "position")) return *given;
  return position_after_siblings(conn, sibling_sql, params);
}

std::string text_or(const Json& obj, std::string_view key, std::string_view fallback) {
  const std::string* s = string_member(obj, key);
  return s ? *s : std::string(fallback);
}

SqlValue text_or_null(const Json& obj, std::string_view key) {
  const std::string* s = string_member(obj, key);
  return s ? SqlValue(*s) : SqlValue();
}

std::int64_t flag_or(const Json& obj, std::string_view key, bool fallback) {
  return calyra_core::parse::bool_member(obj, key).value_or(fallback) ? 1 : 0;
}

// Drops the count of changed rows, so a statement that matches no row is a success.
EngineResult<void> run(SqlConn& conn, std::string_view sql, std::initializer_list<SqlValue> params) {
  auto changed = conn.execute(sql, params);
  if (!changed) return engine_fail(std::move(changed.error()));
  return {};
}

// Binds the same parameters to each statement and stops at the first failure, with the earlier
// statements' changes left in place.
EngineResult<void> run_all(SqlConn& conn, std::initializer_list<std::string_view> statements,
                           std::initializer_list<SqlValue> params) {
  for (std::string_view sql : statements) {
    if (auto r = run(conn, sql, params); !r) return r;
  }
  return {};
}

EngineResult<std::optional<std::int64_t>> resolve_id(SqlConn& conn, std::string_view sql, const std::string* uuid) {
  if (!uuid) return std::optional<std::int64_t>();
  return calyra_core::util::query_id(conn, sql, *uuid);
}

// `parents_sql` must give two columns per parent, its uuid and its deleted_at, in the order of
// `parents`. A NULL in either means there is no such parent or it is live, and a pair beyond the
// row's cells counts the same.
EngineResult<void> follow_deleted_parents(SqlConn& conn, std::string_view parents_sql, std::string_view uuid,
                                          std::initializer_list<Applier> parents) {
  auto row = conn.query_opt(parents_sql, {SqlValue(uuid)});
  if (!row) return engine_fail(std::move(row.error()));
  if (!*row) return {};
  const SqlRow& cells = **row;
  // The earliest deleted parent's delete (the first named among those
  // deleted at one time): a row under a task deleted before its list keeps
  // the task's time, as where both deletes came after the row. One delete
  // only: a section tombstoned by its list's delete never ran a delete of
  // its own.
  Applier earliest = nullptr;
  const std::string* earliest_uuid = nullptr;
  const std::string* earliest_at = nullptr;
  std::size_t column = 0;
  for (Applier parent : parents) {
    const std::string* parent_uuid = column < cells.size() ? cells[column].text() : nullptr;
    const std::string* deleted_at = column + 1 < cells.size() ? cells[column + 1].text() : nullptr;
    column += 2;
    // Times are compared as text, so they must share one sortable format. With a task deleted at
    // 10:00 and its list at 12:00, the task is chosen; at equal times the strict test keeps the
    // parent named first.
    if (parent_uuid && deleted_at && (!earliest_at || *deleted_at < *earliest_at)) {
      earliest = parent;
      earliest_uuid = parent_uuid;
      earliest_at = deleted_at;
    }
  }
  if (!earliest) return {};
  // Running the parent's own delete again, at its old time, lets its cascade take in the row that
  // arrived late.
  return earliest(conn, *earliest_uuid, "delete", std::nullopt, std::nullopt, *earliest_at);
}

// Finds one row that a container's delete at ?1 must reach although it may lie elsewhere now. With
// the delete at 10, a row placed at 5 and moved away at 12 is found, since it was inside at 10;
// one moved away at 8 is not. A placing after the delete is found too. `placing` and `moving` are
// quoted SQL lists, and `path` goes in as an SQL expression, quotes included.
std::string moved_under_deleted_sql(std::string_view entity, std::string_view table, std::string_view container,
                                    std::string_view placing, std::string_view path, std::string_view moving) {
  return fmt::format(
      "SELECT h.entity_uuid FROM history_log h JOIN {1} t ON t.uuid = h.entity_uuid WHERE h.entity_type = '{0}' AND "
      "(t.deleted_at IS NULL OR t.deleted_at > ?1) AND (h.field IN ({3}) OR (h.operation = 'create' AND h.field IS NULL)) AND "
      "json_valid(h.value) AND json_extract(h.value, {4}) IN (SELECT uuid FROM {2} WHERE deleted_at = ?1) AND "
      "(h.op_timestamp > ?1 OR NOT EXISTS (SELECT 1 FROM history_log n WHERE n.entity_uuid = h.entity_uuid AND "
      "n.entity_type = '{0}' AND n.field IN ({5}) AND n.op_timestamp > h.op_timestamp AND n.op_timestamp < ?1 AND "
      "NOT " SELF_PARENT_MOVE("n") ")) LIMIT 1",
      entity, table, container, placing, path, moving);
}

EngineResult<void> reach_moved_away(SqlConn& conn, std::string_view sql, std::string_view ts,
                                    EngineResult<void> (*tombstone)(SqlConn& conn, std::string_view uuid,
                                                                    std::string_view ts)) {
  // The query gives one row at a time and is run again after each tombstone. The loop ends because
  // a row deleted at `ts` or earlier no longer matches, so `tombstone` must leave the found row
  // that way.
  for (;;) {
    auto mover = conn.query_opt(sql, {SqlValue(ts)});
    if (!mover) return engine_fail(std::move(mover.error()));
    if (!*mover || (*mover)->empty() || !(**mover)[0].text()) return {};
    if (auto done = tombstone(conn, *(**mover)[0].text(), ts); !done) return done;
  }
}

// Takes the move's value as ?1, its time as ?2 and the row's uuid as ?3, and gives the delete time
// of the container the move names. For a move at 5 and a container deleted at 10, a later move at
// 12 still gives 10, while one at 8 gives nothing, as the row had left by then. Here `path` is set
// between quotes by the format, so it must come without them.
std::string stale_move_target_sql(std::string_view entity, std::string_view container, std::string_view path,
                                  std::string_view moving) {
  return fmt::format(
      "SELECT c.deleted_at FROM {1} c WHERE json_valid(?1) AND c.uuid = json_extract(?1, '{2}') AND "
      "c.deleted_at IS NOT NULL AND (c.deleted_at < ?2 OR NOT EXISTS (SELECT 1 FROM history_log n WHERE "
      "n.entity_uuid = ?3 AND n.entity_type = '{0}' AND n.field IN ({3}) AND n.op_timestamp > ?2 AND "
      "n.op_timestamp < c.deleted_at AND NOT " SELF_PARENT_MOVE("n") "))",
      entity, container, path, moving);
}

// For a move that lost to a later write: the row may still have been in the named container when
// that was deleted. The tombstone takes the container's delete time, not the move's.
EngineResult<void> follow_stale_move(SqlConn& conn, const StaleMove& stale, std::string_view uuid, OptText field,
                                     OptText value, std::string_view ts) {
  if (field != stale.field || !value) return {};
  auto row = conn.query_opt(*stale.target_sql, {SqlValue(*value), SqlValue(ts), SqlValue(uuid)});
  if (!row) return engine_fail(std::move(row.error()));
  if (!*row || (*row)->empty() || !(**row)[0].text()) return {};
  return stale.tombstone(conn, uuid, *(**row)[0].text());
}

// The statement must take the value as ?1, the time as ?2 and the uuid as ?3, as in the other
// setters. A value that parses to no string writes nothing, so updated_at stays too.
EngineResult<void> set_string(SqlConn& conn, std::string_view sql, const FieldUpdate& update) {
  auto text = calyra_core::parse::parse_string_value(update.value);
  if (!text) return engine_fail(std::move(text.error()));
  if (!*text) return {};
  return run(conn, sql, {SqlValue(**text), SqlValue(update.ts), SqlValue(update.uuid)});
}

// Unlike set_string, a value without a string still runs the statement, writing the fallback and
// moving the time.
EngineResult<void> set_string_or(SqlConn& conn, std::string_view sql, const FieldUpdate& update,
                                 std::optional<std::string_view> fallback) {
  auto text = calyra_core::parse::parse_optional_string_value(update.value);
  if (!text) return engine_fail(std::move(text.error()));
  const SqlValue value = *text ? SqlValue(**text) : calyra_core::value::opt_text(fallback);
  return run(conn, sql, {value, SqlValue(update.ts), SqlValue(update.uuid)});
}

EngineResult<void> set_i64(SqlConn& conn, std::string_view sql, const FieldUpdate& update) {
  return run(conn, sql,
             {SqlValue(calyra_core::parse::parse_i64_value(update.value)), SqlValue(update.ts), SqlValue(update.uuid)});
}

EngineResult<void> set_flag(SqlConn& conn, std::string_view sql, const FieldUpdate& update) {
  auto flag = calyra_core::parse::parse_bool_value(update.value);
  if (!flag) return engine_fail(std::move(flag.error()));
  return run(conn, sql, {SqlValue(*flag), SqlValue(update.ts), SqlValue(update.uuid)});
}

// The first arm with the field's name is run; with none, the error names entity and field for
// outcome to sort out.
EngineResult<void> apply_field(SqlConn& conn, std::span<const FieldArm> arms, std::string_view entity,
                               std::string_view field, const FieldUpdate& update) {
  for (const FieldArm& arm : arms) {
    if (arm.field == field) return arm.apply(conn, update);
  }
  return engine_fail(EngineError::unknown_field(std::string(entity), std::string(field)));
}

// A missing or newer row makes a fieldless update a silent success; it is an error only where it
// would have been applied. The other overload sends fieldless updates here and this one sends the
// rest back, so the check on `field` is what keeps the two from calling each other without end.
EngineResult<void> apply_update(SqlConn& conn, std::string_view, Gate gate, std::string_view entity,
                                std::span<const FieldArm> arms, std::string_view uuid, OptText field, OptText value,
                                std::string_view ts) {
  if (!field) {
    // Without a field only a missing or newer row decides, as it always did.
    auto verdict = field_clock::test_update(conn, entity, uuid, "", ts, gate == Gate::Nullable);
    if (!verdict) return engine_fail(std::move(verdict.error()));
    if (!verdict->passes) return {};
    return engine_fail(update_requires_field());
  }
  return apply_update(conn, gate, entity, arms, StaleMove{}, uuid, field, value, ts);
}

namespace {

// `field` must be set, as it is read unchecked. The test comes before the arm lookup, so an
// unknown field on a missing row ends as success, not as an unknown field.
EngineResult<void> apply_tested_update(SqlConn& conn, Gate gate, std::string_view entity,
                                       std::span<const FieldArm> arms, const StaleMove& stale, std::string_view uuid,
                                       OptText field, OptText value, std::string_view ts) {
  auto verdict = field_clock::test_update(conn, entity, uuid, *field, ts, gate == Gate::Nullable, value);
  if (!verdict) return engine_fail(std::move(verdict.error()));
  if (!verdict->passes) {
    if (!stale.target_sql) return {};
    return follow_stale_move(conn, stale, uuid, field, value, ts);
  }
  // The arm may overwrite columns that hold a later write; the verdict, taken before it ran, has
  // their values, and the next step puts them back.
  if (auto applied = apply_field(conn, arms, entity, *field, FieldUpdate{uuid, value, ts}); !applied) return applied;
  return field_clock::keep_latest_updated_at(conn, entity, uuid, *verdict, ts);
}

}  // namespace

EngineResult<void> apply_update(SqlConn& conn, Gate gate, std::string_view entity, std::span<const FieldArm> arms,
                                const StaleMove& stale, std::string_view uuid, OptText field, OptText value,
                                std::string_view ts) {
  if (!field) return apply_update(conn, "", gate, entity, arms, uuid, field, value, ts);
  if (!stale.target_sql || *field != stale.field) {
    return apply_tested_update(conn, gate, entity, arms, stale, uuid, field, value, ts);
  }
  // A move may have taken the row out of a container whose delete came
  // first (crossed_delete.h).
  LET(deleted_at, crossed_delete::deleted_at(conn, entity, uuid));
  // The delete time has to be read before this step, which may itself change it. The settling then
  // runs whether the move was applied or dropped by the test, and is skipped only on an error.
  TRY(apply_tested_update(conn, gate, entity, arms, stale, uuid, field, value, ts));
  return crossed_delete::settle(conn, {entity, uuid, *field, value, ts}, deleted_at);
}

}  // namespace calyra_sync_engine
