#include "calyra_core/vault_members.h"

#include <array>

namespace calyra_core::vault_members {
namespace {

struct SnapshotTable {
  std::string_view type;
  std::string_view table;
};

constexpr std::array<SnapshotTable, 15> kSnapshotTables{{
    {"task", "tasks"},
    {"list", "lists"},
    {"section", "sections"},
    {"event", "events"},
    {"calendar", "calendars"},
    {"project", "projects"},
    {"project_item", "project_items"},
    {"project_link", "project_links"},
    {"reading_list", "reading_lists"},
    {"saved_page", "saved_pages"},
    {"note_page", "note_pages"},
    {"note_block", "note_blocks"},
    {"note_tag", "note_tags"},
    {"note_page_tag", "note_page_tags"},
    {"note_attachment", "note_attachments"},
}};

struct ParentKey {
  std::string_view type;
  std::string_view key;
};

constexpr std::array<ParentKey, 10> kParentKeys{{
    {"task", "list_uuid"},
    {"section", "list_uuid"},
    {"list", "parent_uuid"},
    {"note_page", "parent_uuid"},
    {"event", "calendar_uuid"},
    {"saved_page", "reading_list_uuid"},
    {"note_block", "page_uuid"},
    {"note_page_tag", "page_uuid"},
    {"note_attachment", "page_uuid"},
    {"project_link", "pred_uuid"},
}};

// The walks: each row with the smallest depth at which it is met, at any
// depth. A path down a tree passes each row once, so no row lies deeper than
// the table has rows; that bound also ends a walk around a loop of parent
// links (which UNION alone would not, the depth growing each time round).
constexpr std::string_view kListTree =
    "WITH RECURSIVE subtree(id, depth) AS ( SELECT id, 0 FROM lists WHERE uuid = ?1 AND deleted_at IS NULL "
    "UNION SELECT l.id, s.depth + 1 FROM lists l JOIN subtree s ON l.parent_id = s.id "
    "WHERE l.deleted_at IS NULL AND s.depth < (SELECT COUNT(*) FROM lists) ) SELECT id, MIN(depth) AS d FROM subtree GROUP BY id";
constexpr std::string_view kPageTree =
    "WITH RECURSIVE subtree(id, depth) AS ( SELECT id, 0 FROM note_pages WHERE uuid = ?1 AND deleted_at IS NULL "
    "UNION SELECT p.id, s.depth + 1 FROM note_pages p JOIN subtree s ON p.parent_id = s.id "
    "WHERE p.deleted_at IS NULL AND s.depth < (SELECT COUNT(*) FROM note_pages) ) SELECT id, MIN(depth) AS d FROM subtree GROUP BY id";
constexpr std::string_view kTaskTree =
    "WITH RECURSIVE tasktree(id, depth) AS ( SELECT t.id, 0 FROM tasks t WHERE t.deleted_at IS NULL AND "
    "t.parent_id IS NULL UNION SELECT c.id, p.depth + 1 FROM tasks c JOIN tasktree p ON c.parent_id = p.id "
    "WHERE c.deleted_at IS NULL AND p.depth < (SELECT COUNT(*) FROM tasks) ) SELECT id, MIN(depth) AS d FROM tasktree GROUP BY id";
constexpr std::string_view kItemTree =
    "WITH RECURSIVE items(id, depth) AS ( SELECT it.id, 0 FROM project_items it JOIN projects p ON "
    "p.id = it.project_id WHERE p.uuid = ?1 AND it.parent_id IS NULL AND it.deleted_at IS NULL UNION "
    "SELECT c.id, i.depth + 1 FROM project_items c JOIN items i ON c.parent_id = i.id "
    "WHERE c.deleted_at IS NULL AND i.depth < (SELECT COUNT(*) FROM project_items) ) SELECT id, MIN(depth) AS d FROM items GROUP BY id";

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

std::vector<MemberQuery> list_members() {
  return {
      {"list", cat({"SELECT l.uuid FROM (", kListTree, ") s JOIN lists l ON l.id = s.id ORDER BY s.d, l.uuid"})},
      {"section", cat({"SELECT sec.uuid FROM sections sec WHERE sec.deleted_at IS NULL AND sec.list_id IN "
                       "(SELECT id FROM (",
                       kListTree, ")) ORDER BY sec.uuid"})},
      {"task", cat({"SELECT t.uuid FROM tasks t LEFT JOIN (", kTaskTree,
                    ") td ON td.id = t.id WHERE t.deleted_at IS NULL AND t.list_id IN (SELECT id FROM (",
                    kListTree, ")) ORDER BY COALESCE(td.d, 0), t.uuid"})},
  };
}

std::vector<MemberQuery> calendar_members() {
  return {
      {"calendar", "SELECT uuid FROM calendars WHERE uuid = ?1 AND deleted_at IS NULL"},
      {"event", "SELECT e.uuid FROM events e JOIN calendars c ON c.id = e.calendar_id WHERE c.uuid = ?1 AND "
                "e.deleted_at IS NULL ORDER BY e.uuid"},
  };
}

std::vector<MemberQuery> project_members() {
  return {
      {"project", "SELECT uuid FROM projects WHERE uuid = ?1 AND deleted_at IS NULL"},
      // Every live item of the project: items whose parent links loop (two
      // devices moved them under each other) hang from no top-level item,
      // and would otherwise stay in the clear, and be lost to the other
      // devices, which drop the project's plaintext rows. An item the walk
      // does not reach counts as depth 0, as a task does.
      {"project_item",
       cat({"SELECT it.uuid FROM project_items it JOIN projects p ON p.id = it.project_id LEFT JOIN (", kItemTree,
            ") s ON s.id = it.id WHERE p.uuid = ?1 AND it.deleted_at IS NULL ORDER BY COALESCE(s.d, 0), it.uuid"})},
      {"project_link",
       "SELECT lk.uuid FROM project_links lk JOIN project_items pr ON pr.id = lk.pred_id JOIN projects p ON "
       "p.id = pr.project_id WHERE p.uuid = ?1 AND lk.deleted_at IS NULL ORDER BY lk.uuid"},
  };
}

// A query for the live rows of `table` (alias `a`) on every page of the subtree.
std::string on_pages(std::string_view table, std::string_view a) {
  return cat({"SELECT ", a, ".uuid FROM ", table, " ", a, " WHERE ", a, ".deleted_at IS NULL AND ", a,
              ".page_id IN (SELECT id FROM (", kPageTree, ")) ORDER BY ", a, ".uuid"});
}

std::vector<MemberQuery> note_page_members() {
  return {
      {"note_page",
       cat({"SELECT np.uuid FROM (", kPageTree, ") s JOIN note_pages np ON np.id = s.id ORDER BY s.d, np.uuid"})},
      {"note_block", on_pages("note_blocks", "b")},
      {"note_attachment", on_pages("note_attachments", "a")},
      {"note_page_tag", on_pages("note_page_tags", "pt")},
  };
}

std::vector<MemberQuery> reading_list_members() {
  return {
      {"reading_list", "SELECT uuid FROM reading_lists WHERE uuid = ?1 AND deleted_at IS NULL"},
      {"saved_page",
       "SELECT p.uuid FROM saved_pages p JOIN reading_lists rl ON rl.id = p.reading_list_id WHERE rl.uuid = ?1 "
       "AND p.deleted_at IS NULL ORDER BY p.uuid"},
  };
}

}  // namespace

std::optional<std::string_view> snapshot_table_for(std::string_view entity_type) {
  for (const SnapshotTable& t : kSnapshotTables) {
    if (t.type == entity_type) return t.table;
  }
  return std::nullopt;
}

std::optional<std::string> parent_uuid_of(std::string_view entity_type, const parse::Json& payload) {
  const std::string* parent = nullptr;
  if (entity_type == "project_item") {
    parent = parse::string_member(payload, "parent_uuid");
    if (!parent) parent = parse::string_member(payload, "project_uuid");
  } else {
    for (const ParentKey& p : kParentKeys) {
      if (p.type == entity_type) parent = parse::string_member(payload, p.key);
    }
  }
  return parent ? std::optional<std::string>(*parent) : std::nullopt;
}

std::vector<MemberQuery> container_member_queries(std::string_view container_type) {
  if (container_type == "list") return list_members();
  if (container_type == "project") return project_members();
  if (container_type == "calendar") return calendar_members();
  if (container_type == "note_page") return note_page_members();
  if (container_type == "reading_list") return reading_list_members();
  return {};
}

}  // namespace calyra_core::vault_members
