#include "calyra_sync_engine/appliers/note.h"

#include <array>
#include <string>

#include "try.h"
#include "calyra_sync_engine/appliers/note_db.h"
#include "note_subtree.h"

namespace calyra_sync_engine::note {
namespace {

using calyra_core::parse::i64_member;
using calyra_core::parse::member;
using calyra_core::parse::parse_bool_value;
using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_optional_string_value;
using calyra_core::parse::string_member;
using calyra_core::util::exists;
using calyra_core::util::query_id;

// ---- tags

EngineResult<void> create_tag(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM note_tags WHERE uuid = ?1", uuid));
  if (found) return {};
  return run(conn, "INSERT INTO note_tags (uuid, name, color, position, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             {uuid, text_or(obj, "name", ""), text_or_null(obj, "color"), i64_member(obj, "position").value_or(0), ts});
}

// A rename: a JSON string is the new name; an object carries "name" and,
// when the key is there at all, "color" (a colour that is not text clears it).
EngineResult<void> rename_tag(SqlConn& conn, const FieldUpdate& u) {
  if (!u.value) return {};
  LET(v, parse_obj(u.value));
  if (v.is_string()) {
    return run(conn, "UPDATE note_tags SET name = ?1, updated_at = ?2 WHERE uuid = ?3",
               {v.get<std::string>(), u.ts, u.uuid});
  }
  if (!v.is_object()) return {};
  if (member(v, "color")) {
    return run(conn, "UPDATE note_tags SET name = COALESCE(?1, name), color = ?2, updated_at = ?3 WHERE uuid = ?4",
               {text_or_null(v, "name"), text_or_null(v, "color"), u.ts, u.uuid});
  }
  return run(conn, "UPDATE note_tags SET name = COALESCE(?1, name), updated_at = ?2 WHERE uuid = ?3",
             {text_or_null(v, "name"), u.ts, u.uuid});
}

EngineResult<void> set_tag_color(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE note_tags SET color = ?1, updated_at = ?2 WHERE uuid = ?3", u, std::nullopt);
}

EngineResult<void> set_tag_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE note_tags SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

constexpr auto kTagArms = std::to_array<FieldArm>({
    {"name", rename_tag},
    {"color", set_tag_color},
    {"position", set_tag_position},
});

EngineResult<void> delete_tag(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run_all(
      conn,
      {
          "UPDATE note_page_tags SET " TOMBSTONE_TIMES("note_page_tags", "note_page_tag", "?1") " WHERE (deleted_at IS NULL OR deleted_at > ?1) "
          "AND tag_id IN (SELECT id FROM note_tags WHERE uuid = ?2)",
          "UPDATE entity_tags SET " TOMBSTONE_TIMES("entity_tags", "entity_tag", "?1") " WHERE (deleted_at IS NULL OR deleted_at > ?1) "
          "AND tag_id IN (SELECT id FROM note_tags WHERE uuid = ?2)",
          "UPDATE note_tags SET " TOMBSTONE_TIMES("note_tags", "note_tag", "?1") ", name = '' WHERE uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
      },
      {ts, uuid});
}

// ---- pages

std::string page_kind(const Json& obj) {
  const std::string* kind = string_member(obj, "kind");
  return kind && (*kind == "database" || *kind == "folder") ? *kind : "page";
}

EngineResult<void> create_page(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM note_pages WHERE uuid = ?1", uuid));
  if (found) return {};
  SqlValue parent_id;
  if (const std::string* parent = string_member(obj, "parent_uuid")) {
    // A deleted parent takes the page as its delete would have.
    LET(id, query_id(conn, "SELECT id FROM note_pages WHERE uuid = ?1", *parent));
    if (!id) return {};
    parent_id = *id;
  }
  TRY(run(conn,
          "INSERT INTO note_pages (uuid, parent_id, title, icon, favorite, position, kind, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
          {uuid, parent_id, text_or(obj, "title", ""), text_or_null(obj, "icon"), flag_or(obj, "favorite", false),
           i64_member(obj, "position").value_or(0), page_kind(obj), ts}));
  return follow_deleted_parents(
      conn, "SELECT p.uuid, p.deleted_at FROM note_pages c JOIN note_pages p ON p.id = c.parent_id WHERE c.uuid = ?1",
      uuid, {apply_note_page});
}

EngineResult<void> set_title(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE note_pages SET title = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_icon(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE note_pages SET icon = ?1, updated_at = ?2 WHERE uuid = ?3", u, std::nullopt);
}

EngineResult<void> set_favorite(SqlConn& conn, const FieldUpdate& u) {
  // Unreadable text counts as false here rather than failing.
  const bool favorite = parse_bool_value(u.value).value_or(false);
  return run(conn, "UPDATE note_pages SET favorite = ?1, updated_at = ?2 WHERE uuid = ?3", {favorite, u.ts, u.uuid});
}

EngineResult<void> set_page_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE note_pages SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// No text makes a root page; a live parent takes the page; a tombstoned
// parent takes the page too, and its delete, applied again at its own time,
// takes the page and its subtree into deletion as it would have had it come
// after the move; an unknown parent changes nothing. A move under the page's own descendant is stored as told,
// as on the device that made it: dropping it here would leave the devices
// with different trees, and the walks over the tree end on such a loop.
EngineResult<void> move_page(SqlConn& conn, const FieldUpdate& u) {
  LET(parent, parse_optional_string_value(u.value));
  if (!parent) {
    return run(conn, "UPDATE note_pages SET parent_id = NULL, updated_at = ?1 WHERE uuid = ?2", {u.ts, u.uuid});
  }
  // A page under itself is refused (field_clock.h, SELF_PARENT_MOVE).
  if (*parent == u.uuid) return {};
  LET(parent_id, query_id(conn, "SELECT id FROM note_pages WHERE uuid = ?1", *parent));
  if (!parent_id) return {};
  TRY(run(conn, "UPDATE note_pages SET parent_id = ?1, updated_at = ?2 WHERE uuid = ?3", {*parent_id, u.ts, u.uuid}));
  return follow_deleted_parents(
      conn, "SELECT p.uuid, p.deleted_at FROM note_pages c JOIN note_pages p ON p.id = c.parent_id WHERE c.uuid = ?1",
      u.uuid, {apply_note_page});
}

constexpr auto kPageArms = std::to_array<FieldArm>({
    {"title", set_title},
    {"icon", set_icon},
    {"favorite", set_favorite},
    {"position", set_page_position},
    {"parent_uuid", move_page},
});

// ---- blocks

EngineResult<void> create_block(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  // The page is resolved before the existence test here.
  // A deleted page takes the block too, tombstoned as the page's delete
  // leaves the blocks it finds: so it ends whichever came first.
  LET(page_id, resolve_id(conn, "SELECT id FROM note_pages WHERE uuid = ?1", string_member(obj, "page_uuid")));
  if (!page_id) return {};
  LET(found, exists(conn, "SELECT 1 FROM note_blocks WHERE uuid = ?1", uuid));
  if (found) return {};
  TRY(run(conn,
          "INSERT INTO note_blocks (uuid, page_id, block_type, content, plain_text, position, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          {uuid, *page_id, text_or(obj, "block_type", "paragraph"), text_or(obj, "content", "{}"),
           text_or(obj, "plain_text", ""), i64_member(obj, "position").value_or(0), ts}));
  return run(conn,
             "UPDATE note_blocks SET deleted_at = p.deleted_at, updated_at = MAX(note_blocks.updated_at, "
             "p.deleted_at), content = '{}', plain_text = '' FROM note_pages p WHERE p.id = note_blocks.page_id AND "
             "p.deleted_at IS NOT NULL AND note_blocks.uuid = ?1",
             {uuid});
}

// A content edit: a JSON string is the new block JSON; an object carries any
// of content, plain_text, block_type and position, the others kept.
EngineResult<void> set_content(SqlConn& conn, const FieldUpdate& u) {
  if (!u.value) return {};
  LET(v, parse_obj(u.value));
  if (v.is_string()) {
    return run(conn, "UPDATE note_blocks SET content = ?1, updated_at = ?2 WHERE uuid = ?3",
               {v.get<std::string>(), u.ts, u.uuid});
  }
  if (!v.is_object()) return {};
  return run(conn,
             "UPDATE note_blocks SET content = COALESCE(?1, content), plain_text = COALESCE(?2, plain_text), "
             "block_type = COALESCE(?3, block_type), position = COALESCE(?4, position), updated_at = ?5 "
             "WHERE uuid = ?6",
             {text_or_null(v, "content"), text_or_null(v, "plain_text"), text_or_null(v, "block_type"),
              or_null(i64_member(v, "position")), u.ts, u.uuid});
}

EngineResult<void> set_plain_text(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE note_blocks SET plain_text = ?1, updated_at = ?2 WHERE uuid = ?3", u, "");
}

EngineResult<void> set_block_type(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE note_blocks SET block_type = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_block_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE note_blocks SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

constexpr auto kBlockArms = std::to_array<FieldArm>({
    {"content", set_content},
    {"plain_text", set_plain_text},
    {"block_type", set_block_type},
    {"position", set_block_position},
});

EngineResult<void> update_note_tag(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                   std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM note_tags WHERE uuid = ?1", Gate::Standard, "note_tag", kTagArms,
                      uuid, field, value, ts);
}

// A move under a page deleted before it (or after it, with no move between)
// that lost to a later move still takes the page and its subtree with it.
EngineResult<void> update_note_page(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                    std::string_view ts) {
  static const std::string kStaleTarget = stale_move_target_sql("note_page", "note_pages", "$", "'parent_uuid'");
  static const StaleMove kStale{"parent_uuid", &kStaleTarget, note_page_delete_by_uuid};
  return apply_update(conn, Gate::Standard, "note_page", kPageArms, kStale, uuid, field, value, ts);
}

EngineResult<void> update_note_block(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                     std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM note_blocks WHERE uuid = ?1", Gate::Standard, "note_block",
                      kBlockArms, uuid, field, value, ts);
}

EngineResult<void> delete_note_block(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(conn,
             "UPDATE note_blocks SET " TOMBSTONE_TIMES("note_blocks", "note_block", "?1") ", content = '{}', plain_text = '' WHERE uuid = ?2 "
             "AND (deleted_at IS NULL OR deleted_at > ?1)",
             {ts, uuid});
}

}  // namespace

EngineResult<void> apply_note_tag(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                  OptText value, std::string_view ts) {
  return apply_op(conn, "note_tag", {create_tag, update_note_tag, delete_tag}, uuid, op, field, value, ts);
}

EngineResult<void> apply_note_page(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                   OptText value, std::string_view ts) {
  return apply_op(conn, "note_page", {create_page, update_note_page, note_page_delete_by_uuid}, uuid, op, field, value,
                  ts);
}

EngineResult<void> apply_note_block(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts) {
  return apply_op(conn, "note_block", {create_block, update_note_block, delete_note_block}, uuid, op, field, value, ts);
}

// The page and its subtree, with their blocks, attachments, tags and note
// databases, tombstoned at `ts`; an earlier delete's time stays.
static EngineResult<void> tombstone_page_subtree(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(page_id, query_id(conn, "SELECT id FROM note_pages WHERE uuid = ?1", uuid));
  if (!page_id) return {};
  static const std::string kBlocks = note_subtree::around(
      "UPDATE note_blocks SET " TOMBSTONE_TIMES("note_blocks", "note_block", "?2") ", content = '{}', plain_text = '' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND page_id IN (",
      ")");
  static const std::string kAttachments = note_subtree::around(
      "UPDATE note_attachments SET " TOMBSTONE_TIMES("note_attachments", "note_attachment", "?2") ", data = X'' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND page_id "
      "IN (",
      ")");
  static const std::string kPageTags = note_subtree::around(
      "UPDATE note_page_tags SET " TOMBSTONE_TIMES("note_page_tags", "note_page_tag", "?2") " WHERE (deleted_at IS NULL OR deleted_at > ?2) AND page_id IN (", ")");
  static const std::string kPages = note_subtree::around(
      "UPDATE note_pages SET " TOMBSTONE_TIMES("note_pages", "note_page", "?2") ", title = '', icon = NULL WHERE (deleted_at IS NULL OR deleted_at > ?2) AND "
      "id IN (",
      ")");
  TRY(run_all(conn, {kBlocks, kAttachments, kPageTags}, {*page_id, ts}));
  TRY(note_db::note_db_page_cascade(conn, *page_id, ts));
  return run(conn, kPages, {*page_id, ts});
}

EngineResult<void> note_page_delete_by_uuid(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  TRY(tombstone_page_subtree(conn, uuid, ts));
  // A page moved under one of the deleted pages after the delete, or under
  // one of them by its last move before it, goes with them, as tasks do.
  static const std::string kMovedAway =
      moved_under_deleted_sql("note_page", "note_pages", "note_pages", "'parent_uuid'",
                              "CASE WHEN h.field IS NULL THEN '$.parent_uuid' ELSE '$' END", "'parent_uuid'");
  return reach_moved_away(conn, kMovedAway, ts, tombstone_page_subtree);
}

}  // namespace calyra_sync_engine::note
