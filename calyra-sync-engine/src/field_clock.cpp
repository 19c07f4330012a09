#include "calyra_sync_engine/field_clock.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include "calyra_core/history.h"
#include "calyra_core/parse.h"
#include "calyra_core/util.h"

namespace calyra_sync_engine::field_clock {
namespace {

using calyra_core::engine_fail;
using calyra_core::EngineResult;
using calyra_core::SqlConn;
using calyra_core::SqlValue;

struct Fields {
  std::string_view entity;
  std::span<const std::string_view> fields;
};

// The columns an update of one field writes, where they are more than the
// column of its own name.
struct Writes {
  std::string_view entity;
  std::string_view field;
  std::span<const std::string_view> columns;
};

constexpr std::array<std::string_view, 3> kCompletion{"completed", "completed_at", "auto_completed"};
constexpr std::array<std::string_view, 4> kRecurringCompletion{"completed", "completed_at", "auto_completed",
                                                               "recurrence"};
constexpr std::array<std::string_view, 2> kListAndSection{"list_id", "section_id"};
constexpr std::array<std::string_view, 1> kSection{"section_id"};
constexpr std::array<std::string_view, 4> kMove{"list_id", "section_id", "position", "parent_id"};
constexpr std::array<std::string_view, 5> kMoveInto{"list_id", "section_id", "position", "parent_id",
                                                    "auto_completed"};
constexpr std::array<std::string_view, 3> kSectionMove{"section_id", "position", "parent_id"};
constexpr std::array<std::string_view, 3> kMoveToRoot{"position", "parent_id", "auto_completed"};
constexpr std::array<std::string_view, 2> kItemMove{"parent_id", "position"};
constexpr std::array<std::string_view, 3> kItemDates{"start_date", "end_date", "is_milestone"};
constexpr std::array<std::string_view, 2> kItemProgress{"percent_complete", "not_applicable"};
constexpr std::array<std::string_view, 1> kPercent{"percent_complete"};
constexpr std::array<std::string_view, 1> kParent{"parent_id"};

constexpr std::array<Writes, 16> kWrites{{
    {"task", "completed", kCompletion},
    {"task", "complete_cascade", kCompletion},
    {"task", "complete_recurring", kRecurringCompletion},
    {"task", "list_id", kListAndSection},
    {"task", "section_id", kSection},
    {"task", "move", kMove},
    {"task", "move_into", kMoveInto},
    {"task", "section_move", kSectionMove},
    {"task", kTaskToRoot, kMoveToRoot},
    {"project_item", "move", kItemMove},
    {"project_item", "dates", kItemDates},
    {"project_item", "progress", kItemProgress},
    {"project_item", "percent_complete", kPercent},
    {"note_page", "parent_uuid", kParent},
    {"list", "parent_uuid", kParent},
    {"event", "calendar_uuid", std::span<const std::string_view>()},
}};

// The fields whose value is an object of columns, each written only when
// present (a note database's settings, a row's data): each column counts as
// a field of its own, so that two such updates naming different columns
// both stay. `blanked` are the columns a delete of the row blanks, which no
// later update writes again. A row's data given as a JSON string is its
// "data" column.
struct Keyed {
  std::string_view entity;
  std::string_view field;
  std::span<const std::string_view> columns, blanked;
};

constexpr std::array<std::string_view, 3> kTableKeys{"name", "visible", "position"};
constexpr std::array<std::string_view, 4> kFieldKeys{"name", "field_type", "config", "position"};
constexpr std::array<std::string_view, 6> kViewKeys{"name", "view_type", "config", "visible", "is_default", "position"};
constexpr std::array<std::string_view, 2> kRowKeys{"data", "position"};
constexpr std::array<std::string_view, 1> kNameOnly{"name"};
constexpr std::array<std::string_view, 2> kNameConfig{"name", "config"};
constexpr std::array<std::string_view, 1> kDataOnly{"data"};

constexpr std::array<Keyed, 4> kKeyed{{
    {"note_db_table", "settings", kTableKeys, kNameOnly},
    {"note_db_field", "settings", kFieldKeys, kNameConfig},
    {"note_db_view", "settings", kViewKeys, kNameConfig},
    {"note_db_row", "data", kRowKeys, kDataOnly},
}};

const Keyed* keyed_of(std::string_view entity, std::string_view field) {
  for (const Keyed& k : kKeyed) {
    if (k.entity == entity && k.field == field) return &k;
  }
  return nullptr;
}

// The JSON array of the entity's keyed field names, for the history query.
std::string_view keyed_fields_json(std::string_view entity) {
  for (const Keyed& k : kKeyed) {
    if (k.entity == entity) return k.field == "data" ? R"(["data"])" : R"(["settings"])";
  }
  return "[]";
}

bool contains(std::span<const std::string_view> fields, std::string_view field);

// The columns an update of a keyed field writes: those of its value's keys
// it knows (the "data" column for a JSON string).
std::vector<std::string_view> keyed_columns(const Keyed& k, std::optional<std::string_view> value) {
  std::vector<std::string_view> out;
  if (!value) return out;
  auto parsed = calyra_core::parse::parse_obj(*value);
  if (!parsed) return out;
  if (parsed->is_string() && contains(k.columns, "data")) return {"data"};
  if (!parsed->is_object()) return out;
  for (std::string_view c : k.columns) {
    if (parsed->contains(std::string(c))) out.push_back(c);
  }
  return out;
}

// The columns `field` writes; a field of no entry writes its own column.
std::span<const std::string_view> columns_of(std::string_view entity, const std::string_view& field) {
  for (const Writes& w : kWrites) {
    if (w.entity == entity && w.field == field && !w.columns.empty()) return w.columns;
  }
  return std::span<const std::string_view>(&field, 1);
}

bool writes_column(std::string_view entity, const std::string& field, std::string_view column) {
  const std::string_view name(field);
  // A keyed field's column, as the history query names it: "<field>.<column>".
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) return name.substr(dot + 1) == column;
  for (std::string_view c : columns_of(entity, name)) {
    if (c == column) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 2> kTitleNotes{"title", "notes"};
constexpr std::array<std::string_view, 1> kName{"name"};
constexpr std::array<std::string_view, 2> kBlockText{"content", "plain_text"};
constexpr std::array<std::string_view, 2> kPageText{"title", "icon"};
constexpr std::array<std::string_view, 1> kSettings{"settings"};
constexpr std::array<std::string_view, 1> kData{"data"};
constexpr std::array<std::string_view, 2> kItemText{"name", "dates"};
constexpr std::array<std::string_view, 4> kSavedPageText{"url", "title", "excerpt", "favicon"};
constexpr std::array<std::string_view, 2> kProjectText{"name", "description"};

// The fields whose columns each family's delete blanks.
constexpr std::array<Fields, 16> kBlanked{{
    {"saved_page", kSavedPageText},
    {"reading_list", kName},
    {"project", kProjectText},
    {"project_item", kItemText},
    {"task", kTitleNotes},
    {"event", kTitleNotes},
    {"calendar", kName},
    {"list", kName},
    {"section", kName},
    {"note_tag", kName},
    {"note_block", kBlockText},
    {"note_page", kPageText},
    {"note_db_table", kSettings},
    {"note_db_field", kSettings},
    {"note_db_view", kSettings},
    {"note_db_row", kData},
}};

std::atomic<bool> row_level_only{false};

bool contains(std::span<const std::string_view> fields, std::string_view field) {
  for (std::string_view f : fields) {
    if (f == field) return true;
  }
  return false;
}

}  // namespace

void use_row_level_test_for_benchmark(bool on) { row_level_only.store(on, std::memory_order_relaxed); }

bool blanked_by_delete(std::string_view entity, std::string_view field) {
  for (const Fields& b : kBlanked) {
    if (b.entity == entity) return contains(b.fields, field);
  }
  return false;
}

EngineResult<Verdict> test_update(SqlConn& conn, std::string_view entity, std::string_view uuid,
                                  std::string_view field, std::string_view ts, bool null_passes,
                                  std::optional<std::string_view> value) {
  const auto table = calyra_core::history::table_for_entity_type(entity);
  if (!table) return Verdict{};
  auto row = conn.query_opt(fmt::format("SELECT updated_at, deleted_at FROM {} WHERE uuid = ?1", *table),
                            {SqlValue(uuid)});
  if (!row) return engine_fail(std::move(row.error()));
  if (!*row || (*row)->size() < 2) return Verdict{};
  const calyra_core::SqlRow& cells = **row;
  Verdict verdict;
  if (const std::string* updated = cells[0].text()) verdict.updated = *updated;
  if (const std::string* deleted_at = cells[1].text()) verdict.deleted = *deleted_at;
  const Keyed* keyed = keyed_of(entity, field);
  const bool deleted = !cells[1].is_null();
  // A keyed field's blanks are tested per column below, where the history
  // knows the row.
  bool blanked = deleted && blanked_by_delete(entity, field);
  if (row_level_only.load(std::memory_order_relaxed)) {
    verdict.passes = !blanked && (verdict.updated ? calyra_core::util::older_than(*verdict.updated, ts) : null_passes);
    return verdict;
  }

  // The last recorded write of each field of the row; the create's (an
  // empty field) wrote every column.
  std::vector<std::pair<std::string, std::string>> last;
  // One row: "field<US>time" pairs joined by RS.
  // A keyed field's writes count once more per column they name.
#define FIELD_WRITES                                                                                          \
  "SELECT (CASE WHEN field = 'move_into' AND json_valid(value) AND json_type(value, '$.parent_uuid') = 'null' " \
  "THEN 'move_into_root' ELSE COALESCE(field, '') END) AS f, op_timestamp AS t FROM history_log WHERE "         \
  "entity_uuid = ?1 AND entity_type = ?2 AND (operation = 'update' OR (operation = 'create' AND field IS "      \
  "NULL)) AND NOT " SELF_PARENT_MOVE("history_log")
  static constexpr std::string_view kPlain =
      "SELECT group_concat(f || char(31) || t, char(30)) FROM (SELECT f, MAX(t) AS t FROM (" FIELD_WRITES
      ") GROUP BY f)";
  static constexpr std::string_view kWithKeys =
      "SELECT group_concat(f || char(31) || t, char(30)) FROM (SELECT f, MAX(t) AS t FROM (" FIELD_WRITES
      " UNION ALL SELECT h.field || '.' || COALESCE(j.key, h.field), h.op_timestamp FROM history_log h, "
      "json_each(CASE WHEN json_valid(h.value) THEN h.value ELSE 'null' END) j WHERE h.entity_uuid = ?1 AND "
      "h.entity_type = ?2 AND h.operation = 'update' AND h.field IN (SELECT value FROM json_each(?3))) GROUP BY f)";
#undef FIELD_WRITES
  const std::string_view keyed_fields = keyed_fields_json(entity);
  auto rows = keyed_fields == "[]" ? conn.query_opt(kPlain, {SqlValue(uuid), SqlValue(entity)})
                                   : conn.query_opt(kWithKeys, {SqlValue(uuid), SqlValue(entity),
                                                                SqlValue(keyed_fields)});
  if (!rows) return engine_fail(std::move(rows.error()));
  const std::string* joined = *rows && !(*rows)->empty() ? (**rows)[0].text() : nullptr;
  for (std::size_t at = 0; joined && at <= joined->size();) {
    std::size_t end = joined->find('\x1e', at);
    if (end == std::string::npos) end = joined->size();
    const std::string_view pair(joined->data() + at, end - at);
    if (const std::size_t sep = pair.find('\x1f'); sep != std::string_view::npos) {
      last.emplace_back(std::string(pair.substr(0, sep)), std::string(pair.substr(sep + 1)));
    }
    at = end + 1;
  }
  if (keyed && !last.empty()) blanked = false;
  if (last.empty()) {
    verdict.passes = verdict.updated ? calyra_core::util::older_than(*verdict.updated, ts) : null_passes;
  } else {
    // Each column the update writes takes it only when no later write of
    // that column is known; the others keep what they hold. A keyed field
    // naming no column it knows writes only the row's time.
    const std::vector<std::string_view> written =
        keyed ? keyed_columns(*keyed, value) : std::vector<std::string_view>(columns_of(entity, field).begin(),
                                                                            columns_of(entity, field).end());
    if (keyed && written.empty()) verdict.passes = true;
    bool blank_passed = false;
    for (std::string_view column : written) {
      bool newer_known = false;
      for (const auto& [f, at] : last) {
        // A keyed field counts through its columns ("<field>.<column>").
        if (keyed_of(entity, f)) continue;
        if ((f.empty() || writes_column(entity, f, column)) && !calyra_core::util::older_than(at, ts)) {
          newer_known = true;
          break;
        }
      }
      if (!newer_known && keyed && deleted && contains(keyed->blanked, column)) {
        // The delete's blank stays; the row's time is still the edit's.
        blank_passed = true;
        newer_known = true;
      }
      if (newer_known) {
        verdict.kept.emplace_back(column);
      } else {
        verdict.passes = true;
      }
    }
    if (blank_passed && !verdict.passes) {
      blanked = true;
      verdict.passes = true;
      verdict.kept.clear();
    }
  }
  if (blanked && verdict.passes) {
    // The text stays blank, but the row's time is the edit's where the edit
    // came first, so it is here too.
    verdict.passes = false;
    auto bumped = conn.execute(
        fmt::format("UPDATE {} SET updated_at = ?1 WHERE uuid = ?2 AND COALESCE(updated_at, '') < ?1", *table),
        {SqlValue(ts), SqlValue(uuid)});
    if (!bumped) return engine_fail(std::move(bumped.error()));
  }
  if (verdict.passes && !verdict.kept.empty()) {
    std::string columns;
    for (std::string_view c : verdict.kept) columns += fmt::format("{}{}", columns.empty() ? "" : ", ", c);
    auto held = conn.query_opt(fmt::format("SELECT {} FROM {} WHERE uuid = ?1", columns, *table), {SqlValue(uuid)});
    if (!held) return engine_fail(std::move(held.error()));
    if (*held) verdict.held = **held;
  }
  return verdict;
}

EngineResult<void> keep_latest_updated_at(SqlConn& conn, std::string_view entity, std::string_view uuid,
                                          const Verdict& verdict, std::string_view ts) {
  if (!verdict.kept.empty() && verdict.held.size() == verdict.kept.size()) {
    const auto table = calyra_core::history::table_for_entity_type(entity);
    std::string set;
    std::vector<SqlValue> params{SqlValue(uuid)};
    for (std::size_t i = 0; i < verdict.kept.size(); ++i) {
      params.push_back(verdict.held[i]);
      set += fmt::format("{}{} = ?{}", set.empty() ? "" : ", ", verdict.kept[i], params.size());
    }
    if (table) {
      auto put_back = conn.execute(fmt::format("UPDATE {} SET {} WHERE uuid = ?1", *table, set), params);
      if (!put_back) return engine_fail(std::move(put_back.error()));
    }
  }
  if (!verdict.updated || !calyra_core::util::older_than(ts, *verdict.updated)) return {};
  const auto table = calyra_core::history::table_for_entity_type(entity);
  if (!table) return {};
  // The time found may be that of a later delete, which the earlier one
  // reached in the cascade took back (TOMBSTONE_TIMES, which cannot see
  // this update in the history yet). A delete that the update's cascade
  // applied to the row just now (a move into a deleted list) keeps the
  // later time it gave the row.
  auto done = conn.execute(
      fmt::format("UPDATE {} SET updated_at = CASE WHEN deleted_at < ?4 THEN MAX(COALESCE(updated_at, ''), MIN(?1, "
                  "MAX(?3, COALESCE((SELECT MAX(h.op_timestamp) FROM history_log h WHERE h.entity_uuid = ?2 AND "
                  "h.entity_type = ?5 AND h.operation != 'delete' AND NOT " SELF_PARENT_MOVE("h") "), '')))) ELSE "
                  "MAX(?1, COALESCE(updated_at, '')) END WHERE uuid = ?2",
                  *table),
      {SqlValue(*verdict.updated), SqlValue(uuid), SqlValue(ts),
       verdict.deleted ? SqlValue(*verdict.deleted) : SqlValue(), SqlValue(entity)});
  if (!done) return engine_fail(std::move(done.error()));
  return {};
}

}  // namespace calyra_sync_engine::field_clock
