#include "appliers/task_cascades.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "try.h"

namespace calyra_sync_engine::task {
namespace {

using calyra_core::parse::parse_bool_value;
using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_optional_string_value;
using calyra_core::parse::string_member;

// How deep a walk up a tree goes before it stops.
constexpr std::size_t kMaxDepth = 64;
// Sorts after every history id, for the operation being applied.
constexpr std::int64_t kPendingId = std::numeric_limits<std::int64_t>::max();

bool is_one_of(std::string_view field, std::initializer_list<std::string_view> fields) {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

bool is_cascade(std::string_view field) {
  return is_one_of(field, {"complete_cascade", "complete_recurring", "archived_at"});
}
bool is_move(std::string_view field) { return is_one_of(field, {"move", "move_into", "section_move"}); }

// The parent a placing write names: a create's or move_into's parent_uuid,
// none for a move into a list or a section. Nothing for a move of the task
// under itself, which every device refuses.
struct Placing {
  bool places = false;
  std::optional<std::string> parent;
};

Placing placing_of(std::string_view uuid, std::string_view field, std::string_view value) {
  if (field == "move" || field == "section_move") return {true, std::nullopt};
  if (!field.empty() && field != "move_into") return {};
  auto obj = parse_obj(value);
  if (!obj) return {};
  const std::string* parent = string_member(*obj, "parent_uuid");
  if (parent && *parent == uuid) return {};
  return {true, parent ? std::optional<std::string>(*parent) : std::nullopt};
}

std::string text_of(const Json& cell) { return cell.is_string() ? cell.get<std::string>() : std::string(); }

// Rows of a JSON array of arrays (json_group_array's text), empty for none.
EngineResult<Json> json_rows(SqlConn& conn, std::string_view sql, std::initializer_list<SqlValue> params) {
  LET(row, conn.query_opt(sql, params));
  if (!row || row->empty() || !(*row)[0].text()) return Json::array();
  LET(parsed, parse_obj(*(*row)[0].text()));
  return parsed.is_array() ? parsed : Json::array();
}

// The task's parent just before `ts` by its recorded placing writes and
// `pending`; the present parent where the history holds none of the task.
EngineResult<std::optional<std::string>> parent_at(SqlConn& conn, std::string_view uuid, std::string_view ts,
                                                   const PendingOp& pending) {
  static constexpr std::string_view kWrites =
      "SELECT json_group_array(json_array(COALESCE(field, ''), value, op_timestamp, id)) FROM history_log WHERE "
      "entity_uuid = ?1 AND entity_type = 'task' AND op_timestamp < ?2 AND ((operation = 'create' AND field IS "
      "NULL) OR field IN ('move', 'move_into', 'section_move'))";
  LET(rows, json_rows(conn, kWrites, {SqlValue(uuid), SqlValue(ts)}));
  Placing latest;
  std::string latest_at;
  std::int64_t latest_id = -1;
  auto consider = [&](std::string_view field, std::string_view value, const std::string& at, std::int64_t id) {
    Placing p = placing_of(uuid, field, value);
    if (!p.places || at < latest_at || (at == latest_at && id < latest_id)) return;
    latest = std::move(p);
    latest_at = at;
    latest_id = id;
  };
  for (const Json& r : rows) consider(text_of(r[0]), text_of(r[1]), text_of(r[2]), r[3].get<std::int64_t>());
  if (pending.uuid == uuid && pending.ts < ts && (pending.field.empty() || is_move(pending.field))) {
    consider(pending.field, pending.value, std::string(pending.ts), kPendingId);
  }
  if (latest.places) return latest.parent;
  LET(known, conn.query_opt("SELECT 1 FROM history_log WHERE entity_uuid = ?1 AND entity_type = 'task' LIMIT 1",
                            {SqlValue(uuid)}));
  if (known || pending.uuid == uuid) return std::optional<std::string>();
  LET(present, conn.query_opt("SELECT p.uuid FROM tasks t JOIN tasks p ON p.id = t.parent_id WHERE t.uuid = ?1",
                              {SqlValue(uuid)}));
  if (!present || present->empty() || !(*present)[0].text()) return std::optional<std::string>();
  return std::optional<std::string>(*(*present)[0].text());
}

// The tasks above the task just before `ts`. Where the parent links close a
// loop, its smallest uuid reads as a root (tree_loops.h).
EngineResult<std::vector<std::string>> ancestors_at(SqlConn& conn, std::string_view uuid, std::string_view ts,
                                                    const PendingOp& pending) {
  std::vector<std::string> chain{std::string(uuid)};
  while (chain.size() <= kMaxDepth) {
    LET(parent, parent_at(conn, chain.back(), ts, pending));
    if (!parent) break;
    auto seen = std::find(chain.begin(), chain.end(), *parent);
    if (seen != chain.end()) {
      const auto head = std::min_element(seen, chain.end());
      chain.erase(head + 1, chain.end());
      break;
    }
    chain.push_back(*parent);
  }
  chain.erase(chain.begin());
  return chain;
}

// Walks the tasks linked to `start` by `step` (a query of one uuid giving
// a JSON array of uuids), `start` included. Where `pending` is given, the
// parent its placing names counts as a step up from its task.
EngineResult<std::vector<std::string>> closure(SqlConn& conn, std::string_view start, std::string_view step,
                                               const PendingOp* pending) {
  std::vector<std::string> out{std::string(start)};
  std::set<std::string> seen{std::string(start)};
  auto add = [&](const std::string& uuid) {
    if (seen.insert(uuid).second) out.push_back(uuid);
  };
  for (std::size_t at = 0; at < out.size(); ++at) {
    LET(next, json_rows(conn, step, {SqlValue(out[at])}));
    for (const Json& n : next) {
      if (n.is_string()) add(n.get<std::string>());
    }
    if (pending && pending->uuid == out[at]) {
      const Placing p = placing_of(pending->uuid, pending->field, pending->value);
      if (p.parent) add(*p.parent);
    }
  }
  return out;
}

// Every task that is or ever was below the task, as the history and the
// present tree tell.
EngineResult<std::vector<std::string>> ever_below(SqlConn& conn, std::string_view uuid) {
  static constexpr std::string_view kChildren =
      "SELECT json_group_array(c) FROM (SELECT entity_uuid AS c FROM history_log WHERE entity_type = 'task' AND "
      "((operation = 'create' AND field IS NULL) OR field = 'move_into') AND instr(value, ?1) > 0 AND "
      "json_valid(value) AND json_extract(value, '$.parent_uuid') = ?1 UNION SELECT t.uuid FROM tasks t JOIN "
      "tasks p ON p.id = t.parent_id WHERE p.uuid = ?1)";
  return closure(conn, uuid, kChildren, nullptr);
}

// Every task that is or ever was above the task, `pending` counted (it may
// place the task or one above it).
EngineResult<std::vector<std::string>> ever_above(SqlConn& conn, std::string_view uuid, const PendingOp& pending) {
  static constexpr std::string_view kParents =
      "SELECT json_group_array(p) FROM (SELECT json_extract(value, '$.parent_uuid') AS p FROM history_log WHERE "
      "entity_uuid = ?1 AND entity_type = 'task' AND ((operation = 'create' AND field IS NULL) OR field = "
      "'move_into') AND json_valid(value) UNION SELECT p.uuid FROM tasks t JOIN tasks p ON p.id = t.parent_id "
      "WHERE t.uuid = ?1) WHERE p IS NOT NULL";
  LET(all, closure(conn, uuid, kParents, &pending));
  all.erase(all.begin());
  return all;
}

// One write the settling reads: of the task itself, or a cascade or
// archive of a task (`by`) that may have been above it.
struct Event {
  std::string field, value, ts;
  std::int64_t id = 0;
  std::string by;  // empty for the task's own writes
  bool null_value = false;
};

constexpr std::string_view kEventRows =
    "SELECT json_group_array(json_array(COALESCE(field, ''), value, op_timestamp, id, value IS NULL, entity_uuid)) "
    "FROM history_log WHERE entity_type = 'task' AND ";

// The events `sql` selects with the one parameter `param`: the task's own
// where `own`, else writes of the tasks they name.
EngineResult<void> read_events(SqlConn& conn, std::string_view sql, std::string_view param, bool own,
                               std::vector<Event>& out) {
  LET(rows, json_rows(conn, sql, {SqlValue(param)}));
  for (const Json& r : rows) {
    out.push_back(Event{text_of(r[0]), text_of(r[1]), text_of(r[2]), r[3].get<std::int64_t>(),
                        own ? std::string() : text_of(r[5]), r[4].get<std::int64_t>() != 0});
  }
  return {};
}

// The task's completion and archive, as the fold leaves them.
struct State {
  std::int64_t completed = 0, auto_completed = 0;
  std::optional<std::string> completed_at, archived_at;
};

// The event's value as an object; an empty one for any other value.
Json object_of(const Event& e) {
  auto obj = parse_obj(std::string_view(e.value));
  return obj && obj->is_object() ? *obj : Json::object();
}

std::optional<std::string> opt_string(const Json& obj, std::string_view key) {
  const std::string* s = string_member(obj, key);
  return s ? std::optional<std::string>(*s) : std::nullopt;
}

EngineResult<std::string> date_of(SqlConn& conn, std::string_view ts) {
  LET(row, conn.query_opt("SELECT date(?1)", {SqlValue(ts)}));
  return row && !row->empty() && (*row)[0].text() ? *(*row)[0].text() : std::string();
}

EngineResult<std::optional<std::string>> completion_date(SqlConn& conn, const Json& obj, std::string_view ts) {
  if (auto given = opt_string(obj, "completed_at")) return given;
  LET(date, date_of(conn, ts));
  return date.empty() ? std::nullopt : std::optional<std::string>(date);
}

EngineResult<std::optional<std::string>> optional_text(const Event& e) {
  if (e.null_value) return std::optional<std::string>();
  auto parsed = parse_optional_string_value(std::string_view(e.value));
  return parsed ? *parsed : std::optional<std::string>();
}

// The task's own write `e` laid over `s`.
EngineResult<void> apply_own(SqlConn& conn, std::string_view uuid, const Event& e, State& s) {
  if (e.field == "completed") {
    auto done = parse_bool_value(std::string_view(e.value));
    if (done && *done) {
      LET(date, date_of(conn, e.ts));
      s = State{1, 0, date.empty() ? std::nullopt : std::optional<std::string>(date), s.archived_at};
    } else {
      s = State{0, 0, std::nullopt, s.archived_at};
    }
  } else if (e.field == "completed_at") {
    LET(at, optional_text(e));
    s.completed_at = at;
  } else if (e.field == "complete_cascade" || e.field == "complete_recurring") {
    const Json o = object_of(e);
    if (e.field == "complete_recurring" || flag_or(o, "completed", false)) {
      LET(date, completion_date(conn, o, e.ts));
      s = State{1, 0, date, s.archived_at};
    } else {
      s = State{0, 0, std::nullopt, s.archived_at};
    }
  } else if (e.field == "move_into") {
    if (placing_of(uuid, e.field, e.value).places) s.auto_completed = 0;
  } else if (e.field == "archived_at") {
    LET(at, optional_text(e));
    s.archived_at = at;
  }
  return {};
}

// A cascade or archive `e` of a task above the task laid over `s`.
EngineResult<void> apply_cascade(SqlConn& conn, const Event& e, State& s) {
  if (e.field == "archived_at") {
    LET(at, optional_text(e));
    s.archived_at = at;
    return {};
  }
  const Json o = object_of(e);
  if (e.field == "complete_recurring" || flag_or(o, "completed", false)) {
    if (s.completed != 0) return {};
    LET(date, completion_date(conn, o, e.ts));
    s = State{1, 1, date, s.archived_at};
  } else if (s.auto_completed != 0) {
    s = State{0, 0, std::nullopt, s.archived_at};
  }
  return {};
}

// The task's create as an event, from the history or `pending`.
EngineResult<std::optional<Event>> create_of(SqlConn& conn, std::string_view uuid, const PendingOp& pending) {
  if (pending.uuid == uuid && pending.field.empty()) {
    return std::optional<Event>(Event{"", std::string(pending.value), std::string(pending.ts), kPendingId, "", false});
  }
  static const std::string kCreate =
      std::string(kEventRows) + "entity_uuid = ?1 AND operation = 'create' AND field IS NULL";
  std::vector<Event> creates;
  TRY(read_events(conn, kCreate, uuid, true, creates));
  if (creates.empty()) return std::optional<Event>();
  return std::optional<Event>(*std::min_element(creates.begin(), creates.end(), [](const Event& a, const Event& b) {
    return a.ts < b.ts || (a.ts == b.ts && a.id < b.id);
  }));
}

State state_of_create(const Event& create) {
  const Json o = object_of(create);
  return State{flag_or(o, "completed", false), flag_or(o, "auto_completed", false), opt_string(o, "completed_at"),
               opt_string(o, "archived_at")};
}

// The writes the task's completion and archive are folded from, in time
// order: its own, the cascades and archives of every task ever above it,
// and `pending` where it is one of these.
EngineResult<std::vector<Event>> events_of(SqlConn& conn, std::string_view uuid, const PendingOp& pending) {
  static const std::string kOwn = std::string(kEventRows) +
                                  "entity_uuid = ?1 AND field IN ('completed', 'completed_at', 'complete_cascade', "
                                  "'complete_recurring', 'move_into', 'archived_at')";
  static const std::string kCascades = std::string(kEventRows) +
                                       "entity_uuid IN (SELECT value FROM json_each(?1)) AND field IN "
                                       "('complete_cascade', 'complete_recurring', 'archived_at')";
  std::vector<Event> events;
  TRY(read_events(conn, kOwn, uuid, true, events));
  LET(above, ever_above(conn, uuid, pending));
  if (!above.empty()) TRY(read_events(conn, kCascades, Json(above).dump(), false, events));
  const bool own = pending.uuid == uuid && !pending.field.empty();
  const bool from_above =
      std::find(above.begin(), above.end(), pending.uuid) != above.end() && is_cascade(pending.field);
  if (own || from_above) {
    events.push_back(Event{std::string(pending.field), std::string(pending.value), std::string(pending.ts), kPendingId,
                           own ? std::string() : std::string(pending.uuid), false});
  }
  std::sort(events.begin(), events.end(),
            [](const Event& a, const Event& b) { return a.ts < b.ts || (a.ts == b.ts && a.id < b.id); });
  return events;
}

// Settles one task (see the header); a task whose create is unknown stays.
EngineResult<void> settle_task(SqlConn& conn, std::string_view uuid, const PendingOp& pending) {
  LET(create, create_of(conn, uuid, pending));
  if (!create) return {};
  State s = state_of_create(*create);
  LET(events, events_of(conn, uuid, pending));
  for (const Event& e : events) {
    if (e.ts < create->ts || (e.ts == create->ts && e.id <= create->id)) continue;
    if (e.by.empty()) {
      TRY(apply_own(conn, uuid, e, s));
      continue;
    }
    LET(above, ancestors_at(conn, uuid, e.ts, pending));
    if (std::find(above.begin(), above.end(), e.by) != above.end()) TRY(apply_cascade(conn, e, s));
  }
  auto text = [](const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(); };
  return run(
      conn, "UPDATE tasks SET completed = ?1, completed_at = ?2, auto_completed = ?3, archived_at = ?4 WHERE uuid = ?5",
      {SqlValue(s.completed), text(s.completed_at), SqlValue(s.auto_completed), text(s.archived_at), SqlValue(uuid)});
}

}  // namespace

EngineResult<void> settle_cascades_after(SqlConn& conn, const PendingOp& op) {
  const bool reaches_below = is_cascade(op.field) || is_move(op.field);
  if (!reaches_below && !is_one_of(op.field, {"", "completed", "completed_at"})) return {};
  // A task made at the top level is under no task whose cascade could reach it.
  if (op.field.empty() && !placing_of(op.uuid, op.field, op.value).parent) return {};
  std::vector<std::string> rows{std::string(op.uuid)};
  if (reaches_below) {
    LET(below, ever_below(conn, op.uuid));
    rows = std::move(below);
  }
  for (const std::string& uuid : rows) TRY(settle_task(conn, uuid, op));
  return {};
}

}  // namespace calyra_sync_engine::task
