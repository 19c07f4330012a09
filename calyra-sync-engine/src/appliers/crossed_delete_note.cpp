/*
 * Takes back what a page's delete did at one time and fills in what the deleted page had kept from
 * being stored. Blanked texts and attachment bytes are rebuilt from the history first, while the
 * rows can still be found by their deletion time; then the tombstones are lifted. Only after that
 * are tag links settled and missed creates applied, since both look for live pages. The SQL for
 * texts and tombstones is generated from constant tables, so a new blanked column is mostly a new
 * table entry.
 */
#include "crossed_delete_note.h"

#include <array>
#include <span>
#include <string>

#include <fmt/format.h>

#include "calyra_core/base64.h"
#include "calyra_sync_engine/appliers/note.h"
#include "calyra_sync_engine/appliers/note_db.h"
#include "calyra_sync_engine/field_clock.h"
#include "calyra_sync_engine/link_key.h"
#include "try.h"

namespace calyra_sync_engine::crossed_delete::note_pages {
namespace {

// An update that writes a blanked column: its field, when it writes it
// (SQL over the history row `h`) and what it writes.
struct Write {
  // All three are pasted into the SQL as they stand, so they must be constants of this code and
  // never data from a row.
  std::string_view field, when, value;
};

// A text column a page's delete blanks: the create's key and default, and
// the updates that write it.
struct Text {
  // The column name doubles as the key looked up in the create's JSON, and create_default is an
  // SQL literal with its quotes, such as '' or NULL.
  std::string_view table, entity, column, create_default;
  std::span<const Write> writes;
};

// True where the whole history value is one JSON string, not an object, number or null.
constexpr std::string_view kIsText = "json_type(h.value) = 'text'";
constexpr std::string_view kWhole = "json_extract(h.value, '$')";

// A title update that is not a string matches no arm, so the search goes on to the next older
// write.
constexpr std::array<Write, 1> kTitleWrites{{{"title", kIsText, kWhole}}};
// The condition 1 lets every icon update with valid JSON count: one that is not a string is still
// the latest write, and sets the icon to NULL.
constexpr std::array<Write, 1> kIconWrites{{{"icon", "1", "CASE WHEN json_type(h.value) = 'text' THEN "
                                                          "json_extract(h.value, '$') END"}}};
// A block's content edit is the block JSON, or an object of parts.
constexpr std::array<Write, 2> kContentWrites{{
    {"content", kIsText, kWhole},
    {"content", "json_type(h.value, '$.content') = 'text'", "json_extract(h.value, '$.content')"},
}};
// Two fields write this column: its own update, where a value that is not a string gives an empty
// text, and a content edit, which counts only if it carries a plain_text string.
constexpr std::array<Write, 2> kPlainTextWrites{{
    {"plain_text", "1", "CASE WHEN json_type(h.value) = 'text' THEN json_extract(h.value, '$') ELSE '' END"},
    {"content", "json_type(h.value, '$.plain_text') = 'text'", "json_extract(h.value, '$.plain_text')"},
}};
// A settings update may name only one of name and config; testing the member keeps an update of
// the other from counting as a write of this column.
constexpr std::array<Write, 1> kSettingsNameWrites{
    {{"settings", "json_type(h.value, '$.name') = 'text'", "json_extract(h.value, '$.name')"}}};
constexpr std::array<Write, 1> kSettingsConfigWrites{
    {{"settings", "json_type(h.value, '$.config') = 'text'", "json_extract(h.value, '$.config')"}}};
// A row edit is the cells whole, or an object with the cells under "data".
constexpr std::array<Write, 2> kDataWrites{{
    {"data", kIsText, kWhole},
    {"data", "json_type(h.value, '$.data') = 'text'", "json_extract(h.value, '$.data')"},
}};

// Each entry becomes one UPDATE of one column, so a table with two blanked columns stands here
// twice.
constexpr std::array<Text, 10> kTexts{{
    {"note_pages", "note_page", "title", "''", kTitleWrites},
    {"note_pages", "note_page", "icon", "NULL", kIconWrites},
    {"note_blocks", "note_block", "content", "'{}'", kContentWrites},
    {"note_blocks", "note_block", "plain_text", "''", kPlainTextWrites},
    {"note_db_tables", "note_db_table", "name", "''", kSettingsNameWrites},
    {"note_db_fields", "note_db_field", "name", "''", kSettingsNameWrites},
    {"note_db_fields", "note_db_field", "config", "'{}'", kSettingsConfigWrites},
    {"note_db_rows", "note_db_row", "data", "'{}'", kDataWrites},
    {"note_db_views", "note_db_view", "name", "''", kSettingsNameWrites},
    {"note_db_views", "note_db_view", "config", "'{}'", kSettingsConfigWrites},
}};

// The tables whose tombstones are taken back here (tag links settle per
// key instead), and their entity types.
using Table = std::pair<std::string_view, std::string_view>;
// Attachments have a tombstone to lift but no entry in kTexts, because their bytes need decoding
// outside SQL.
constexpr std::array<Table, 7> kTables{{
    {"note_pages", "note_page"},
    {"note_blocks", "note_block"},
    {"note_attachments", "note_attachment"},
    {"note_db_tables", "note_db_table"},
    {"note_db_fields", "note_db_field"},
    {"note_db_rows", "note_db_row"},
    {"note_db_views", "note_db_view"},
}};

// Builds the UPDATE that sets one column to its newest write in the history, for rows tombstoned
// at ?1. The create and each update arm are candidates, ordered by time and then id, newest first.
// For a title created as "A" at 1, set to "B" at 2 and to the number 7 at 3, the last fails the
// string test and "B" is written. A row without a create in the history keeps its column, as the
// subquery might find nothing and would write NULL.
std::string restore_text_sql(const Text& t) {
  std::string values, conditions;
  for (const Write& w : t.writes) {
    // The test stands both in the CASE arm and in the WHERE: without the second, LIMIT 1 could
    // pick an update that does not write the column, and the CASE would yield NULL.
    values += fmt::format(" WHEN h.field = '{}' AND {} THEN {}", w.field, w.when, w.value);
    conditions += fmt::format(" OR (h.operation = 'update' AND h.field = '{}' AND {})", w.field, w.when);
  }
  return fmt::format(
      "UPDATE {0} SET {2} = (SELECT CASE WHEN h.operation = 'create' THEN COALESCE(CASE WHEN json_type(h.value, "
      "'$.{2}') = 'text' THEN json_extract(h.value, '$.{2}') END, {3}){4} END FROM history_log h WHERE "
      "h.entity_uuid = {0}.uuid AND h.entity_type = '{1}' AND json_valid(h.value) AND ((h.operation = 'create' AND "
      "h.field IS NULL){5}) ORDER BY h.op_timestamp DESC, h.id DESC LIMIT 1) WHERE deleted_at = ?1 AND EXISTS "
      "(SELECT 1 FROM history_log h WHERE h.entity_uuid = {0}.uuid AND h.entity_type = '{1}' AND h.operation = "
      "'create')",
      t.table, t.entity, t.column, t.create_default, values, conditions);
}

// Lifts the tombstones set at ?1 in one table. The update time becomes that of the latest history
// row that is neither a delete nor matched by SELF_PARENT_MOVE, or stays as it is where there is
// none. After this the rows no longer match ?1, so whatever selects them by deletion time must
// have run before.
std::string revive_sql(const Table& t) {
  return fmt::format(
      "UPDATE {0} SET deleted_at = NULL, updated_at = COALESCE((SELECT MAX(h.op_timestamp) FROM history_log h WHERE "
      "h.entity_uuid = {0}.uuid AND h.entity_type = '{1}' AND h.operation != 'delete' AND NOT " SELF_PARENT_MOVE("h")
      "), updated_at) WHERE deleted_at = ?1",
      t.first, t.second);
}

// Each record of a group_concat joined by RS.
template <typename F>
EngineResult<void> each_record(const std::optional<SqlRow>& row, F&& f) {
  // group_concat over no rows gives NULL, which becomes an empty string here, so the loop does not
  // run.
  const std::string joined = row && !row->empty() && (*row)[0].text() ? *(*row)[0].text() : std::string();
  // For "a", RS, "b" the first pass hands over "a" and moves to 2; the second finds no separator,
  // takes "b" up to the end at 3, and moves to 4, which ends the loop. The first error from f
  // stops the walk.
  for (std::size_t at = 0; at < joined.size();) {
    std::size_t end = joined.find('\x1e', at);
    if (end == std::string::npos) end = joined.size();
    TRY(f(std::string_view(joined.data() + at, end - at)));
    at = end + 1;
  }
  return {};
}

// The bytes of the attachments tombstoned at `ts`, back from their creates.
EngineResult<void> restore_attachment_data(SqlConn& conn, std::string_view ts) {
  // The uuids are collected before the first row is written, and the tombstones must still be in
  // place for this query to find them.
  LET(uuids, conn.query_opt("SELECT group_concat(uuid, char(30)) FROM note_attachments WHERE deleted_at = ?1",
                            {SqlValue(ts)}));
  return each_record(uuids, [&](std::string_view uuid) -> EngineResult<void> {
    LET(create, conn.query_opt("SELECT json_extract(value, '$.data_base64') FROM history_log WHERE entity_uuid = ?1 "
                               "AND entity_type = 'note_attachment' AND operation = 'create' AND json_valid(value) "
                               "ORDER BY op_timestamp, id LIMIT 1",
                               {SqlValue(uuid)}));
    // A missing create, or a text that does not decode below, leaves the stored bytes alone and
    // counts as success, so the other attachments are still handled.
    if (!create || create->empty()) return {};
    const std::string* text = (*create)[0].text();
    auto data = calyra_core::base64::decode(text ? std::string_view(*text) : std::string_view());
    if (!data) return {};
    return run(conn, "UPDATE note_attachments SET data = ?1 WHERE uuid = ?2 AND deleted_at = ?3",
               {SqlValue(calyra_core::sql::Blob(std::move(*data))), SqlValue(uuid), SqlValue(ts)});
  });
}

// An attachment's or tag link's create under a deleted page stores
// nothing; once the page is live again it is applied, as where it came
// before the delete (a link's then settles its key).
std::string missed_creates_sql(std::string_view entity, std::string_view table) {
  // Finds creates whose page is live now but whose own uuid has no row, live or tombstoned, in the
  // table. It is not limited to the pages just revived.
  return fmt::format(
      "SELECT group_concat(h.id, char(30)) FROM history_log h JOIN note_pages p ON p.uuid = json_extract(h.value, "
      "'$.page_uuid') WHERE h.entity_type = '{}' AND h.operation = 'create' AND json_valid(h.value) AND "
      "p.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM {} x WHERE x.uuid = h.entity_uuid)",
      entity, table);
}

// Replays each missed create through its normal applier with the time it was recorded at, so the
// row is stored with its original clock rather than that of the move.
EngineResult<void> store_missed(SqlConn& conn, std::string_view entity, std::string_view table, Applier apply) {
  LET(ids, conn.query_opt(missed_creates_sql(entity, table), {}));
  return each_record(ids, [&](std::string_view id) -> EngineResult<void> {
    LET(create, conn.query_opt("SELECT entity_uuid, value, op_timestamp FROM history_log WHERE id = ?1",
                               {SqlValue(std::string(id))}));
    if (!create || create->size() < 3 || !(*create)[0].text() || !(*create)[2].text()) return {};
    const OptText value = (*create)[1].text() ? OptText(*(*create)[1].text()) : std::nullopt;
    return apply(conn, *(*create)[0].text(), "create", std::nullopt, value, *(*create)[2].text());
  });
}

// Every tag link of a live page, its key settled again (one link a key).
EngineResult<void> settle_page_tags(SqlConn& conn, std::string_view ts) {
  // One link stands for each pair of page and tag, as the settling works on the whole key: links
  // a, b and c of one pair give a single call, with a.
  LET(uuids, conn.query_opt("SELECT group_concat(uuid, char(30)) FROM (SELECT MIN(t.uuid) AS uuid FROM "
                            "note_page_tags t JOIN note_pages p ON p.id = t.page_id WHERE t.deleted_at = ?1 AND "
                            "p.deleted_at IS NULL GROUP BY t.page_id, t.tag_id)",
                            {SqlValue(ts)}));
  return each_record(uuids, [&](std::string_view uuid) {
    return link_key::settle(conn, link_key::Family::PageTag, uuid);
  });
}

}  // namespace

// The fall-through is the view applier, so a type added to kDeletedTypes needs a line of its own
// above it.
Applier applier(std::string_view entity) {
  if (entity == "note_tag") return note::apply_note_tag;
  if (entity == "note_page") return note::apply_note_page;
  if (entity == "note_block") return note::apply_note_block;
  if (entity == "note_attachment") return note::apply_note_attachment;
  if (entity == "note_page_tag") return note::apply_note_page_tag;
  if (entity == "note_db_table") return note_db::apply_note_db_table;
  if (entity == "note_db_field") return note_db::apply_note_db_field;
  if (entity == "note_db_row") return note_db::apply_note_db_row;
  return note_db::apply_note_db_view;
}

// Any failing step returns its error at once and skips the rest, leaving the earlier steps' writes
// to whatever transaction the caller holds.
EngineResult<void> revive(SqlConn& conn, std::string_view ts) {
  for (const Text& t : kTexts) {
    TRY(run(conn, restore_text_sql(t), {SqlValue(ts)}));
  }
  TRY(restore_attachment_data(conn, ts));
  for (const Table& t : kTables) {
    TRY(run(conn, revive_sql(t), {SqlValue(ts)}));
  }
  // Needs the pages live already, since links of a page that is still deleted are passed over.
  TRY(settle_page_tags(conn, ts));
  TRY(store_missed(conn, "note_attachment", "note_attachments", note::apply_note_attachment));
  return store_missed(conn, "note_page_tag", "note_page_tags", note::apply_note_page_tag);
}

}  // namespace calyra_sync_engine::crossed_delete::note_pages
