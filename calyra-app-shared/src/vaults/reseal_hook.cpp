#include "calyra_app_shared/vaults/reseal_hook.h"

#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_app_shared/vaults/member_blob.h"
#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/models/vault.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/try.h"
#include "calyra_core/vault_members.h"
#include "calyra_sync_engine/vault/purge.h"
#include "calyra_sync_engine/vault/rekey.h"

namespace calyra_app_shared::vaults {
namespace {

namespace sql = calyra_core::sql;
namespace vault = calyra_core::models::vault;
using calyra_core::parse::Json;
using VaultId = std::optional<std::int64_t>;

// What an update says about the item's container: not a move at all, or a
// move to `target` (none: to no container).
struct Move {
  std::optional<std::string> target;
};

std::optional<std::string> text_of(const Json& v) {
  return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
}

// A project item moved to the top level stays in its project, so its
// container is the project, not "nothing".
VaultResult<std::optional<std::string>> project_of_item(const sql::Connection& conn, std::string_view item_uuid) {
  LET(project, conn.query_optional<std::string>(
                   "SELECT p.uuid FROM project_items it JOIN projects p ON p.id = it.project_id WHERE it.uuid = ?1",
                   {std::string(item_uuid)}));
  return project;
}

// The move an update describes: "move" with a "parent_uuid", the fields that
// name a parent, and the task's own moves to another list ("list_id" with
// the list's uuid, "move" with a "list_uuid").
VaultResult<std::optional<Move>> move_of(const sql::Connection& conn, std::string_view type, std::string_view uuid,
                                         std::string_view field, std::string_view value) {
  auto parsed = calyra_core::json::parse_value(value);
  if (!parsed) return std::optional<Move>();
  std::optional<Move> move;
  if (field == "move" && parsed->is_object()) {
    if (auto p = parsed->find("parent_uuid"); p != parsed->end()) {
      move = Move{text_of(*p)};
    } else if (auto l = parsed->find("list_uuid"); l != parsed->end() && l->is_string()) {
      move = Move{text_of(*l)};
    }
  } else if (field == "list_uuid" || field == "parent_uuid" || field == "calendar_uuid" ||
             field == "reading_list_uuid") {
    move = Move{text_of(*parsed)};
  } else if (field == "list_id" && type == "task" && parsed->is_string()) {
    move = Move{text_of(*parsed)};
  }
  if (move && !move->target && type == "project_item") {
    LET(project, project_of_item(conn, uuid));
    move->target = project;
  }
  return move;
}

// The answer of a move, or nothing when the item stays in its own vault and
// is only sealed again.
VaultResult<std::optional<bool>> handle_move(const sql::Connection& conn, std::string_view type,
                                             std::string_view uuid, VaultId own, const Move& move) {
  VaultId target;
  if (move.target) {
    LET(found, vault::vault_id_of_blob(conn, *move.target));
    target = found;
  }
  if (own == target) return own ? std::optional<bool>() : std::optional<bool>(false);
  if (!target) {
    LET(from, vault::get(conn, *own));
    TRY(unsecure_from(conn, from, type, uuid));
    return std::optional<bool>(true);
  }
  // Into a vault, or straight from one vault into another: the members are
  // sealed into the target, their blobs leave the old vault, and no
  // plaintext copy is pushed in between.
  LET(into, vault::get(conn, *target));
  const std::string member = own ? std::string(uuid) : resolve_remapped_uuid(uuid);
  TRY(secure_into(conn, into, type, member));
  return std::optional<bool>(true);
}

// A database under a vaulted page would be pushed in plaintext and lost at
// relock: refused as moving it in is.
VaultResult<void> refuse_database_page(const sql::Connection& conn, std::string_view type, std::string_view uuid) {
  if (type != "note_page") return {};
  LET(kind, conn.query_optional<std::string>("SELECT kind FROM note_pages WHERE uuid = ?1", {std::string(uuid)}));
  if (kind && *kind == "database") return calyra::unexpected(VaultError(Refusal(std::string(kDatabaseRefusal))));
  return {};
}

VaultResult<VaultId> vault_of_create(const sql::Connection& conn, std::string_view type, std::string_view uuid,
                                     VaultId own, std::optional<std::string_view> value) {
  LET(parsed, calyra_core::json::parse_value(value.value_or("null")));
  if (own) return own;
  const auto parent = calyra_core::vault_members::parent_uuid_of(type, parsed);
  if (!parent) return VaultId();
  LET(parent_vault, vault::vault_id_of_blob(conn, *parent));
  if (parent_vault) TRY(refuse_database_page(conn, type, uuid));
  return parent_vault;
}

// The task updates whose model write also changes the task's live subtasks
// (the completion cascade, the archive, the moves they follow): the blobs of
// those subtasks hold their old state, which a relock would bring back and
// other devices would keep, unless they are sealed again with the task.
bool reaches_subtasks(std::string_view type, std::optional<std::string_view> field) {
  if (type != "task" || !field) return false;
  for (std::string_view f : {"complete_cascade", "complete_recurring", "archived_at", "move", "move_into",
                             "section_move"}) {
    if (*field == f) return true;
  }
  return false;
}

VaultResult<void> seal_subtasks(const sql::Connection& conn, const vault::Vault& v, const SecretKey& key,
                                std::string_view uuid) {
  LET(members, collect_members(conn, "task", uuid));
  for (const Member& m : members) {
    if (m.second == uuid) continue;
    LET(holder, vault::vault_id_of_blob(conn, m.second));
    if (holder == v.id) TRY(seal_member(conn, v, key, m.first, m.second));
  }
  return {};
}

// A deleted section lets go of its tasks, which the model leaves without a
// section. Their blobs still name the section, so another device would keep
// them in it, and keep the section's row for them. They can no longer be
// told from the list's other ungrouped tasks, so all of those in the vault
// are sealed again, before the prune records the section's blob delete.
VaultResult<void> seal_released_tasks(const sql::Connection& conn, const vault::Vault& v, const SecretKey& key,
                                      std::string_view section_uuid) {
  LET(tasks, conn.query_map("SELECT t.uuid FROM tasks t JOIN sections s ON s.list_id = t.list_id JOIN vault_blobs b "
                            "ON b.uuid = t.uuid AND b.deleted_at IS NULL WHERE s.uuid = ?1 AND b.vault_id = ?2 "
                            "AND t.section_id IS NULL AND t.deleted_at IS NULL ORDER BY t.uuid",
                            {std::string(section_uuid), v.id},
                            [](const sql::Row& r) { return r.get<std::string>(0); }));
  for (const std::string& task : tasks) TRY(seal_member(conn, v, key, "task", task));
  return {};
}

// A delete of a list or a note page in no vault takes along the lists,
// tasks and pages under it, and one of them can sit in a vault of its own (a
// sub-list or sub-page secured alone); a deleted tag takes along its page
// tags, vaulted pages' among them. Their blobs would stay live, carried by
// every device as members of rows deleted here, so the vaults holding any of
// them are pruned as a member's own delete prunes its vault; so are those of
// a vaulted list's or page's delete, whose rows below can sit in another
// vault. The walks go through deleted rows too: the model has just marked
// them.
std::optional<std::string_view> taken_along(std::string_view type) {
  if (type == "list") {
    return "WITH RECURSIVE sub(id) AS ( SELECT id FROM lists WHERE uuid = ?1 UNION SELECT l.id FROM lists l JOIN "
           "sub s ON l.parent_id = s.id ) SELECT uuid FROM lists WHERE id IN (SELECT id FROM sub) UNION ALL "
           "SELECT uuid FROM tasks WHERE list_id IN (SELECT id FROM sub)";
  }
  if (type == "note_page") {
    return "WITH RECURSIVE sub(id) AS ( SELECT id FROM note_pages WHERE uuid = ?1 UNION SELECT p.id FROM note_pages "
           "p JOIN sub s ON p.parent_id = s.id ) SELECT uuid FROM note_pages WHERE id IN (SELECT id FROM sub)";
  }
  if (type == "note_tag") {
    return "SELECT pt.uuid FROM note_page_tags pt JOIN note_tags t ON t.id = pt.tag_id WHERE t.uuid = ?1";
  }
  return std::nullopt;
}

VaultResult<void> prune_vaults_taken_along(const sql::Connection& conn, std::string_view type,
                                           std::string_view uuid) {
  const auto rows = taken_along(type);
  if (!rows) return {};
  LET(holders, conn.query_map("SELECT DISTINCT vault_id FROM vault_blobs WHERE deleted_at IS NULL AND uuid IN (" +
                                  std::string(*rows) + ") ORDER BY vault_id",
                              {std::string(uuid)}, [](const sql::Row& r) { return r.get<std::int64_t>(0); }));
  for (std::int64_t holder : holders) {
    LET(v, vault::get(conn, holder));
    if (!is_unlocked(v.uuid)) return calyra::unexpected(VaultError(Refusal(vault_locked_text(v.name))));
    TRY(prune_orphan_blobs(conn, v.id));
  }
  return {};
}

VaultResult<bool> reseal(const sql::Connection& conn, std::string_view type, std::string_view uuid,
                         std::string_view operation, std::optional<std::string_view> field,
                         std::optional<std::string_view> value) {
  if (type.size() >= 5 && (type.starts_with("vault") || type.starts_with("email"))) return false;
  LET(own, vault::vault_id_of_blob(conn, uuid));
  VaultId in = own;
  if (operation == "update" && field && value) {
    LET(move, move_of(conn, type, uuid, *field, *value));
    if (move) {
      LET(answer, handle_move(conn, type, uuid, own, *move));
      if (answer) return *answer;
    }
  } else if (operation == "create") {
    LET(found, vault_of_create(conn, type, uuid, own, value));
    in = found;
  }
  if (!in) {
    if (operation == "delete") TRY(prune_vaults_taken_along(conn, type, uuid));
    return false;
  }
  LET(v, vault::get(conn, *in));
  const auto key = unlocked_key(v.uuid);
  if (!key) return calyra::unexpected(VaultError(Refusal(vault_locked_text(v.name))));
  if (operation == "delete") {
    if (type == "section") TRY(seal_released_tasks(conn, v, *key, uuid));
    TRY(prune_orphan_blobs(conn, v.id));
    TRY(prune_vaults_taken_along(conn, type, uuid));
  } else {
    TRY(seal_member(conn, v, *key, type, uuid));
    if (operation == "update" && reaches_subtasks(type, field)) TRY(seal_subtasks(conn, v, *key, uuid));
  }
  return true;
}

}  // namespace

VaultResult<void> prune_orphan_blobs(const sql::Connection& conn, std::int64_t vault_id) {
  LET(blobs, vault::list_blobs(conn, vault_id));
  std::vector<std::string> orphans;
  for (const vault::VaultBlob& blob : blobs) {
    LET(live, calyra_sync_engine::vault::live_row_exists(conn, blob.uuid));
    if (live) continue;
    LET(ts, calyra_core::sync::next_op_timestamp(conn));
    TRY(vault::tombstone_blob(conn, blob.uuid, ts));
    TRY(calyra_core::sync::record_local_op(conn, "vault_blob", blob.uuid, "delete", {}, {}, ts));
    orphans.push_back(blob.uuid);
  }
  // All at once: a deleted task still holds its deleted parent, and a purge
  // one uuid at a time would keep the parent's row.
  TRY(calyra_sync_engine::vault::purge_entity_uuids(conn, orphans));
  return {};
}

ResealResult vault_reseal_hook(const sql::Connection& conn, std::string_view entity_type,
                               std::string_view entity_uuid, std::string_view operation,
                               std::optional<std::string_view> field, std::optional<std::string_view> value) {
  auto handled = reseal(conn, entity_type, entity_uuid, operation, field, value);
  if (!handled) return calyra::unexpected(ResealError(handled.error().display()));
  return *handled;
}

}  // namespace calyra_app_shared::vaults
