/*
 * Applies create, update and delete operations on note tags, pages and blocks to their SQL tables.
 * Each public apply function hands by_op three lambdas, and updates pass through gated_field
 * before a column is written. Deletes keep the row as a tombstone: they set deleted_at and blank
 * its text, and a create that meets an existing row, tombstoned or not, does nothing. Deleting a
 * page cascades over its subtree, and a move under a tombstoned parent takes that same path.
 * Writes stamp updated_at with the operation's time, not the local clock.
 */
#include "calyra_sync_engine/note.h"

#include <string>

#include "applier_kit.h"
#include "calyra_core/util.h"
#include "calyra_sync_engine/note_db.h"
#include "note_subtree.h"

namespace calyra_sync_engine::note {
namespace {

using namespace kit;
using calyra_core::parse::parse_bool_value;
using calyra_core::parse::parse_i64_value;
using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_optional_string_value;
using calyra_core::parse::parse_string_value;
using calyra_core::util::exists;
using calyra_core::util::query_id;

// Finds live pages only, so callers see a tombstoned page as missing. move_page needs a second
// query to tell the two cases apart.
constexpr std::string_view kLivePage = "SELECT id FROM note_pages WHERE uuid = ?1 AND deleted_at IS NULL";

// ---- tags

EngineResult<void> create_tag(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                              std::string_view ts) {
  KIT_LET(obj, parse_obj(value));
  // The check has no deleted_at filter on purpose: a repeated create must not revive a tombstoned
  // tag or overwrite later edits.
  KIT_LET(found, exists(conn, "SELECT 1 FROM note_tags WHERE uuid = ?1", uuid));
  if (found) return {};
  return run(conn, "INSERT INTO note_tags (uuid, name, color, position, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             {uuid, text_key(obj, "name").value_or(""), opt(text_key(obj, "color")),
              int_key(obj, "position").value_or(0), ts});
}

// A rename: a JSON string is the new name; an object carries "name" and,
// when the key is there at all, "color" (a non-text colour clears it).
EngineResult<void> rename_tag(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                              std::string_view ts) {
  // Without a value nothing is written, not even updated_at.
  if (!value) return {};
  KIT_LET(v, parse_obj(value));
  if (v.is_string()) {
    return run(conn, "UPDATE note_tags SET name = ?1, updated_at = ?2 WHERE uuid = ?3",
               {v.get<std::string>(), ts, uuid});
  }
  // Other JSON, such as a number or an array, carries no name and changes nothing.
  if (!v.is_object()) return {};
  // The presence of the key decides, not its value. {"name":"Work","color":null} renames the tag
  // and clears its colour, while {"name":"Work"} takes the statement below and keeps the colour.
  // COALESCE could not make that difference, since both cases would bind NULL.
  if (has_key(v, "color")) {
    return run(conn, "UPDATE note_tags SET name = COALESCE(?1, name), color = ?2, updated_at = ?3 WHERE uuid = ?4",
               {opt(text_key(v, "name")), opt(text_key(v, "color")), ts, uuid});
  }
  return run(conn, "UPDATE note_tags SET name = COALESCE(?1, name), updated_at = ?2 WHERE uuid = ?3",
             {opt(text_key(v, "name")), ts, uuid});
}

EngineResult<void> update_tag(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> field_in,
                              std::optional<std::string_view> value, std::string_view ts) {
  KIT_LET(field, gated_field(conn, "note_tags", uuid, field_in, ts));
  // An empty result from gated_field ends the update as a success with no column written. The page
  // and block updates below follow the same rule.
  if (!field) return {};
  if (*field == "name") return rename_tag(conn, uuid, value, ts);
  if (*field == "color") {
    KIT_LET(color, parse_optional_string_value(value));
    return run(conn, "UPDATE note_tags SET color = ?1, updated_at = ?2 WHERE uuid = ?3", {opt(color), ts, uuid});
  }
  if (*field == "position") {
    return run(conn, "UPDATE note_tags SET position = ?1, updated_at = ?2 WHERE uuid = ?3",
               {parse_i64_value(value), ts, uuid});
  }
  return unknown_field("note_tag", *field);
}

// Tombstones the tag's links along with the tag. The subqueries find the tag by uuid whether or
// not it is already deleted, so a repeated delete still catches links that became live since,
// while the deleted_at guards keep the first deletion time on rows already tombstoned.
EngineResult<void> delete_tag(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  KIT_TRY(run(conn,
              "UPDATE note_page_tags SET deleted_at = ?1, updated_at = ?1 WHERE deleted_at IS NULL "
              "AND tag_id IN (SELECT id FROM note_tags WHERE uuid = ?2)",
              {ts, uuid}));
  // entity_tags refers to the same note_tags ids, so these links have to go with the tag too.
  KIT_TRY(run(conn,
              "UPDATE entity_tags SET deleted_at = ?1, updated_at = ?1 WHERE deleted_at IS NULL "
              "AND tag_id IN (SELECT id FROM note_tags WHERE uuid = ?2)",
              {ts, uuid}));
  // Only the name is blanked; colour and position stay on the tombstone.
  return run(conn, "UPDATE note_tags SET deleted_at = ?1, updated_at = ?1, name = '' WHERE uuid = ?2 "
                   "AND deleted_at IS NULL",
             {ts, uuid});
}

// ---- pages

std::string page_kind(const Json& obj) {
  // Any kind other than the two named here is stored as "page", so {"kind":"board"} and a missing
  // kind give the same result.
  const std::optional<std::string> kind = text_key(obj, "kind");
  return kind && (*kind == "database" || *kind == "folder") ? *kind : "page";
}

EngineResult<void> create_page(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                               std::string_view ts) {
  KIT_LET(obj, parse_obj(value));
  KIT_LET(found, exists(conn, "SELECT 1 FROM note_pages WHERE uuid = ?1", uuid));
  if (found) return {};
  // Stays NULL when the value has no text parent_uuid, which makes the new page a root page.
  SqlValue parent_id;
  if (const std::optional<std::string> parent = text_key(obj, "parent_uuid")) {
    KIT_LET(id, query_id(conn, kLivePage, *parent));
    // A parent that is unknown or tombstoned drops the whole create; the page is not put at the
    // root instead.
    if (!id) return {};
    parent_id = *id;
  }
  return run(conn,
             "INSERT INTO note_pages (uuid, parent_id, title, icon, favorite, position, kind, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
             {uuid, parent_id, text_key(obj, "title").value_or(""), opt(text_key(obj, "icon")),
              bool_key(obj, "favorite").value_or(false), int_key(obj, "position").value_or(0), page_kind(obj), ts});
}

// Whether `parent_id` is the page `uuid` itself or lies below it, so that
// the move would close a cycle in the tree.
EngineResult<bool> is_own_subtree(SqlConn& conn, std::int64_t parent_id, std::string_view uuid) {
  // Walks upward from the proposed parent and looks for the moving page among the ids collected.
  // With C below B below A, moving A under C collects C, B and A, finds A and reports a cycle;
  // moving C under A collects only A (a root) and is allowed. Starting with the parent itself also
  // catches a page moved under itself. UNION rather than UNION ALL drops ids already seen, so the
  // walk ends even if the stored tree holds a loop.
  auto row = conn.query_opt(
      "WITH RECURSIVE up(id) AS ( SELECT ?1 UNION SELECT p.parent_id FROM note_pages p JOIN up ON p.id = up.id "
      "WHERE p.parent_id IS NOT NULL ) SELECT 1 FROM up JOIN note_pages m ON m.id = up.id WHERE m.uuid = ?2",
      {parent_id, uuid});
  if (!row) return std::unexpected(std::move(row.error()));
  return row->has_value();
}

// The move rule: no text makes a root page; a live parent takes the page
// (unless that closes a cycle, which is dropped); a tombstoned parent takes
// the page and its subtree into deletion; an unknown parent changes nothing.
EngineResult<void> move_page(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                             std::string_view ts) {
  KIT_LET(parent, parse_optional_string_value(value));
  if (!parent) {
    return run(conn, "UPDATE note_pages SET parent_id = NULL, updated_at = ?1 WHERE uuid = ?2", {ts, uuid});
  }
  KIT_LET(parent_id, query_id(conn, kLivePage, *parent));
  if (parent_id) {
    KIT_LET(cycle, is_own_subtree(conn, *parent_id, uuid));
    // A dropped move leaves updated_at as it was too.
    if (cycle) return {};
    return run(conn, "UPDATE note_pages SET parent_id = ?1, updated_at = ?2 WHERE uuid = ?3", {*parent_id, ts, uuid});
  }
  // The live lookup has already failed, so any row found here must be a tombstone. That is why
  // this query needs no test of deleted_at.
  KIT_LET(tombstoned, exists(conn, "SELECT 1 FROM note_pages WHERE uuid = ?1", *parent));
  if (!tombstoned) return {};
  // The deletion is stamped with the time of the move, not with that of the parent's own deletion.
  return note_page_delete_by_uuid(conn, uuid, ts);
}

EngineResult<void> update_page(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> field_in,
                               std::optional<std::string_view> value, std::string_view ts) {
  KIT_LET(field, gated_field(conn, "note_pages", uuid, field_in, ts));
  if (!field) return {};
  if (*field == "title") {
    KIT_LET(title, parse_string_value(value));
    // A value without a title is ignored, unlike the icon below, where no text means clearing the
    // column to NULL.
    if (!title) return {};
    return run(conn, "UPDATE note_pages SET title = ?1, updated_at = ?2 WHERE uuid = ?3", {*title, ts, uuid});
  }
  if (*field == "icon") {
    KIT_LET(icon, parse_optional_string_value(value));
    return run(conn, "UPDATE note_pages SET icon = ?1, updated_at = ?2 WHERE uuid = ?3", {opt(icon), ts, uuid});
  }
  if (*field == "favorite") {
    // Unreadable text counts as false here rather than failing.
    const bool favorite = parse_bool_value(value).value_or(false);
    return run(conn, "UPDATE note_pages SET favorite = ?1, updated_at = ?2 WHERE uuid = ?3", {favorite, ts, uuid});
  }
  if (*field == "position") {
    return run(conn, "UPDATE note_pages SET position = ?1, updated_at = ?2 WHERE uuid = ?3",
               {parse_i64_value(value), ts, uuid});
  }
  // move_page does its own writing, including updated_at, because a move can end as an update, a
  // cascade of deletions or nothing at all.
  if (*field == "parent_uuid") return move_page(conn, uuid, value, ts);
  return unknown_field("note_page", *field);
}

// ---- blocks

EngineResult<void> create_block(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                                std::string_view ts) {
  KIT_LET(obj, parse_obj(value));
  const std::optional<std::string> page = text_key(obj, "page_uuid");
  if (!page) return {};
  KIT_LET(page_id, query_id(conn, kLivePage, *page));
  // A block cannot exist without a live page, so a create for an unknown or tombstoned page is
  // dropped with no error.
  if (!page_id) return {};
  KIT_LET(found, exists(conn, "SELECT 1 FROM note_blocks WHERE uuid = ?1", uuid));
  if (found) return {};
  // Missing keys get defaults: {"page_uuid":"p1"} for a live page p1 gives an empty "paragraph"
  // block with content "{}" at position 0.
  return run(conn,
             "INSERT INTO note_blocks (uuid, page_id, block_type, content, plain_text, position, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {uuid, *page_id, text_key(obj, "block_type").value_or("paragraph"),
              text_key(obj, "content").value_or("{}"), text_key(obj, "plain_text").value_or(""),
              int_key(obj, "position").value_or(0), ts});
}

// A content edit: a JSON string is the new block JSON; an object carries any
// of content, plain_text, block_type and position, the others kept.
EngineResult<void> edit_block_content(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> value,
                                      std::string_view ts) {
  if (!value) return {};
  KIT_LET(v, parse_obj(value));
  // The string form replaces content alone; plain_text, block_type and position keep their values.
  if (v.is_string()) {
    return run(conn, "UPDATE note_blocks SET content = ?1, updated_at = ?2 WHERE uuid = ?3",
               {v.get<std::string>(), ts, uuid});
  }
  if (!v.is_object()) return {};
  // Keys that are absent bind NULL, and COALESCE then keeps the stored value. {"position":3}
  // therefore moves the block and leaves its text alone. It also means that a null in the object
  // cannot clear a column. updated_at is set in either case.
  return run(conn,
             "UPDATE note_blocks SET content = COALESCE(?1, content), plain_text = COALESCE(?2, plain_text), "
             "block_type = COALESCE(?3, block_type), position = COALESCE(?4, position), updated_at = ?5 "
             "WHERE uuid = ?6",
             {opt(text_key(v, "content")), opt(text_key(v, "plain_text")), opt(text_key(v, "block_type")),
              opt(int_key(v, "position")), ts, uuid});
}

EngineResult<void> update_block(SqlConn& conn, std::string_view uuid, std::optional<std::string_view> field_in,
                                std::optional<std::string_view> value, std::string_view ts) {
  KIT_LET(field, gated_field(conn, "note_blocks", uuid, field_in, ts));
  if (!field) return {};
  if (*field == "content") return edit_block_content(conn, uuid, value, ts);
  if (*field == "plain_text") {
    KIT_LET(text, parse_string_value(value));
    // No text empties the column here, whereas block_type below ignores such a value and keeps the
    // stored type.
    return run(conn, "UPDATE note_blocks SET plain_text = ?1, updated_at = ?2 WHERE uuid = ?3",
               {text.value_or(""), ts, uuid});
  }
  if (*field == "block_type") {
    KIT_LET(type, parse_string_value(value));
    if (!type) return {};
    return run(conn, "UPDATE note_blocks SET block_type = ?1, updated_at = ?2 WHERE uuid = ?3", {*type, ts, uuid});
  }
  if (*field == "position") {
    return run(conn, "UPDATE note_blocks SET position = ?1, updated_at = ?2 WHERE uuid = ?3",
               {parse_i64_value(value), ts, uuid});
  }
  return unknown_field("note_block", *field);
}

}  // namespace

EngineResult<void> apply_note_tag(SqlConn& conn, std::string_view uuid, std::string_view op,
                                  std::optional<std::string_view> field, std::optional<std::string_view> value,
                                  std::string_view ts) {
  // by_op takes the actions by position: create, update, delete. All three have the same return
  // type, so the compiler would not notice two of them swapped.
  return by_op(
      "note_tag", op, [&] { return create_tag(conn, uuid, value, ts); },
      [&] { return update_tag(conn, uuid, field, value, ts); }, [&] { return delete_tag(conn, uuid, ts); });
}

EngineResult<void> apply_note_page(SqlConn& conn, std::string_view uuid, std::string_view op,
                                   std::optional<std::string_view> field, std::optional<std::string_view> value,
                                   std::string_view ts) {
  return by_op(
      "note_page", op, [&] { return create_page(conn, uuid, value, ts); },
      [&] { return update_page(conn, uuid, field, value, ts); },
      [&] { return note_page_delete_by_uuid(conn, uuid, ts); });
}

EngineResult<void> apply_note_block(SqlConn& conn, std::string_view uuid, std::string_view op,
                                    std::optional<std::string_view> field, std::optional<std::string_view> value,
                                    std::string_view ts) {
  return by_op(
      "note_block", op, [&] { return create_block(conn, uuid, value, ts); },
      [&] { return update_block(conn, uuid, field, value, ts); },
      [&] {
        // Touches a single row, as nothing hangs below a block here. Content becomes '{}', the
        // same empty value a create uses by default, and the guard on deleted_at keeps the time of
        // the first delete.
        return run(conn,
                   "UPDATE note_blocks SET deleted_at = ?1, updated_at = ?1, content = '{}', plain_text = '' "
                   "WHERE uuid = ?2 AND deleted_at IS NULL",
                   {ts, uuid});
      });
}

// Serves both a direct delete and a move under a tombstoned parent. An unknown uuid is a
// successful no-op. The lookup also accepts a page already tombstoned, so a repeated delete runs
// the cascade again, and the guards in these statements leave earlier tombstones with their first
// time.
EngineResult<void> note_page_delete_by_uuid(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  KIT_LET(page_id, query_id(conn, "SELECT id FROM note_pages WHERE uuid = ?1", uuid));
  if (!page_id) return {};
  // The statements are put together once, on the first call, and reused. All four share one
  // parameter order: ?1 is the id of the top page and ?2 the time, so the text wrapped around the
  // subtree query must use ?2 for the time.
  static const std::string kBlocks = note_subtree::around(
      "UPDATE note_blocks SET deleted_at = ?2, updated_at = ?2, content = '{}', plain_text = '' WHERE deleted_at IS "
      "NULL AND page_id IN (",
      ")");
  // The attachment row stays as a tombstone, but its data is replaced with an empty blob.
  static const std::string kAttachments = note_subtree::around(
      "UPDATE note_attachments SET deleted_at = ?2, updated_at = ?2, data = X'' WHERE deleted_at IS NULL AND page_id "
      "IN (",
      ")");
  static const std::string kPageTags = note_subtree::around(
      "UPDATE note_page_tags SET deleted_at = ?2, updated_at = ?2 WHERE deleted_at IS NULL AND page_id IN (", ")");
  static const std::string kPages = note_subtree::around(
      "UPDATE note_pages SET deleted_at = ?2, updated_at = ?2, title = '', icon = NULL WHERE deleted_at IS NULL AND "
      "id IN (",
      ")");
  // Dependent rows go first and the pages last, after the note database cascade. KIT_TRY stops at
  // the first failure, so the page rows are not tombstoned when an earlier step fails.
  for (const std::string* sql : {&kBlocks, &kAttachments, &kPageTags}) KIT_TRY(run(conn, *sql, {*page_id, ts}));
  KIT_TRY(note_db::note_db_page_cascade(conn, *page_id, ts));
  return run(conn, kPages, {*page_id, ts});
}

}  // namespace calyra_sync_engine::note
