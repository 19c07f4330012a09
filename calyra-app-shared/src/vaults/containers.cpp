#include "calyra_app_shared/vaults/containers.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_app_shared/vaults/member_blob.h"
#include "calyra_core/history.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/sql_conn.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/tree_loops.h"
#include "calyra_core/try.h"
#include "calyra_core/uuid.h"
#include "calyra_core/vault_members.h"
#include "calyra_sync_engine/vault/purge.h"
#include "calyra_sync_engine/vault/rekey.h"
#include "calyra_sync_engine/vault/snapshot.h"

namespace calyra_app_shared::vaults {
namespace {

namespace sql = calyra_core::sql;
namespace vault = calyra_core::models::vault;
using calyra_core::CoreError;
using calyra_core::CoreResult;
using calyra_core::sync::record_local_op;

// Old uuid -> new uuid of the members of the last successful move out.
std::mutex remap_lock;
std::map<std::string, std::string, std::less<>> remap;

void replace_remap(std::map<std::string, std::string, std::less<>> pairs) {
  const std::lock_guard guard(remap_lock);
  remap = std::move(pairs);
}

// Single entities that carry a subtree of their own: securing one alone must
// take what hangs under it, at any depth, or the children stay in plaintext
// under a parent that is gone at relock. No row of a tree lies deeper than
// its table has rows, which also ends a walk round a loop of parent links.
constexpr std::string_view kTaskSubtree =
    "WITH RECURSIVE sub(id, depth) AS ( SELECT id, 0 FROM tasks WHERE uuid = ?1 AND deleted_at IS NULL "
    "UNION SELECT c.id, s.depth + 1 FROM tasks c JOIN sub s ON c.parent_id = s.id "
    "WHERE c.deleted_at IS NULL AND s.depth < (SELECT COUNT(*) FROM tasks) ) "
    "SELECT t.uuid FROM (SELECT id, MIN(depth) AS d FROM sub GROUP BY id) s JOIN tasks t ON t.id = s.id "
    "ORDER BY s.d, t.uuid";
// The tasks of a section, each subtask after its parent; a task whose parent
// is outside the section starts a chain of its own.
constexpr std::string_view kSectionTasks =
    "WITH RECURSIVE inside(id, parent_id) AS ( SELECT t.id, t.parent_id FROM tasks t JOIN sections sec ON "
    "sec.id = t.section_id WHERE sec.uuid = ?1 AND sec.deleted_at IS NULL AND t.deleted_at IS NULL ), "
    "sub(id, depth) AS ( SELECT id, 0 FROM inside WHERE parent_id IS NULL OR parent_id NOT IN (SELECT id FROM "
    "inside) UNION SELECT i.id, s.depth + 1 FROM inside i JOIN sub s ON i.parent_id = s.id "
    "WHERE s.depth < (SELECT COUNT(*) FROM inside) ) "
    "SELECT t.uuid FROM (SELECT id, MIN(depth) AS d FROM sub GROUP BY id) s JOIN tasks t ON t.id = s.id "
    "ORDER BY s.d, t.uuid";
constexpr std::string_view kItemSubtreeCte =
    "WITH RECURSIVE sub(id, depth) AS ( SELECT id, 0 FROM project_items WHERE uuid = ?1 AND deleted_at IS NULL "
    "UNION SELECT c.id, s.depth + 1 FROM project_items c JOIN sub s ON c.parent_id = s.id "
    "WHERE c.deleted_at IS NULL AND s.depth < (SELECT COUNT(*) FROM project_items) ) ";

std::vector<calyra_core::vault_members::MemberQuery> member_queries(std::string_view type) {
  if (type == "task") return {{"task", std::string(kTaskSubtree)}};
  if (type == "section") {
    return {{"section", "SELECT uuid FROM sections WHERE uuid = ?1 AND deleted_at IS NULL"},
            {"task", std::string(kSectionTasks)}};
  }
  if (type == "project_item") {
    return {{"project_item", std::string(kItemSubtreeCte) +
                                 "SELECT it.uuid FROM (SELECT id, MIN(depth) AS d FROM sub GROUP BY id) s JOIN "
                                 "project_items it ON it.id = s.id ORDER BY s.d, it.uuid"},
            {"project_link", std::string(kItemSubtreeCte) +
                                 "SELECT uuid FROM project_links WHERE deleted_at IS NULL AND pred_id IN (SELECT id "
                                 "FROM sub) ORDER BY uuid"}};
  }
  return calyra_core::vault_members::container_member_queries(type);
}

std::vector<std::string> uuids_of(const std::vector<Member>& members) {
  std::vector<std::string> out;
  out.reserve(members.size());
  for (const Member& m : members) out.push_back(m.second);
  return out;
}

// The member's snapshot under the uuid it has now, as create-value text;
// nothing when it has no live row.
VaultResult<std::optional<std::string>> create_value_of(const sql::Connection& conn, std::string_view type,
                                                        std::string_view uuid) {
  calyra_core::SqlConnAdapter adapter(conn);
  auto snapshot = calyra_sync_engine::vault::snapshot_entity_json(adapter, type, uuid);
  if (!snapshot) return calyra::unexpected(VaultError(CoreError::from_engine_error(snapshot.error())));
  if (!*snapshot) return std::optional<std::string>();
  return std::optional<std::string>(calyra_core::json::to_compact((*snapshot)->data));
}

struct TagRow {
  std::string uuid;
  std::string kind;
  std::string tag_uuid;
};

// Tags are immutable joins on other devices: the tag moves to the member's
// new uuid as a delete of the old join and a create of a new one.
VaultResult<void> repoint_entity_tags(const sql::Connection& conn, std::string_view old_uuid,
                                      std::string_view new_uuid) {
  LET(tags, conn.query_map("SELECT et.uuid, et.entity_kind, nt.uuid FROM entity_tags et JOIN note_tags nt ON "
                           "nt.id = et.tag_id WHERE et.entity_uuid = ?1 AND et.deleted_at IS NULL ORDER BY et.uuid",
                           {std::string(old_uuid)}, [](const sql::Row& r) {
                             return TagRow{r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2)};
                           }));
  for (const TagRow& tag : tags) {
    const std::string fresh = calyra_core::new_uuid();
    TRY(conn.execute("UPDATE entity_tags SET uuid = ?1, entity_uuid = ?2 WHERE uuid = ?3",
                     {fresh, std::string(new_uuid), tag.uuid}));
    TRY(record_local_op(conn, "entity_tag", tag.uuid, "delete", {}, {}));
    calyra_core::json::Writer value;
    value.begin_object()
        .member("entity_kind", tag.kind)
        .member("entity_uuid", new_uuid)
        .member("tag_uuid", tag.tag_uuid)
        .end_object();
    TRY(record_local_op(conn, "entity_tag", fresh, "create", {}, value.text()));
  }
  return {};
}

VaultResult<void> seal_all(const sql::Connection& conn, const vault::Vault& v, const SecretKey& key,
                           std::string_view type, std::string_view uuid, const std::vector<Member>& members) {
  const std::vector<std::string> uuids = uuids_of(members);
  TRY(calyra_core::history::scrub_history(conn, uuids));
  // What was recorded of them before the move would otherwise still go out
  // in the clear, or stay readable in the file once the vault is locked; so
  // would that of the rows deleted under them, which the relock removes.
  LET(purged, calyra_sync_engine::vault::purged_uuids(conn, uuids));
  TRY(calyra_core::sync::withdraw_plaintext_ops(conn, purged));
  for (const auto& [member_type, member_uuid] : members) TRY(seal_member(conn, v, key, member_type, member_uuid));
  TRY(record_local_op(conn, type, uuid, "delete", {}, {}));
  return {};
}

// A link from an item that stays in its vault to an item being moved out
// stays there too, but its blob names the item's old uuid, and the next
// unlock would drop it: it is sealed again, naming the new one, before the
// item's old blob goes, so that a device that drops the old row finds no
// link still holding on to it. Links that move out themselves are skipped.
VaultResult<void> reseal_links_into(const sql::Connection& conn, std::string_view item_uuid,
                                    const std::vector<Member>& members) {
  LET(links, conn.query_map("SELECT lk.uuid, b.vault_id FROM project_links lk JOIN project_items su ON su.id = "
                            "lk.succ_id JOIN vault_blobs b ON b.uuid = lk.uuid AND b.deleted_at IS NULL WHERE "
                            "su.uuid = ?1 AND lk.deleted_at IS NULL ORDER BY lk.uuid",
                            {std::string(item_uuid)}, [](const sql::Row& r) {
                              return std::pair{r.get<std::string>(0), r.get<std::int64_t>(1)};
                            }));
  for (const auto& [link, vault_id] : links) {
    if (std::find(members.begin(), members.end(), Member{"project_link", link}) != members.end()) continue;
    LET(holder, vault::get(conn, vault_id));
    const auto key = unlocked_key(holder.uuid);
    if (!key) return calyra::unexpected(VaultError(Refusal(vault_locked_text(holder.name))));
    TRY(seal_member(conn, holder, *key, "project_link", link));
  }
  return {};
}

// The tables whose rows hang from a row of their own kind.
std::optional<std::string_view> nested_table(std::string_view type) {
  if (type != "list" && type != "task" && type != "note_page" && type != "project_item") return std::nullopt;
  return calyra_core::vault_members::snapshot_table_for(type);
}

// Parent links that arrive from other devices can close a loop (two
// crossing moves). The member order puts parents first only where the tree
// has a top: a loop starts with a row whose parent is renamed only after it,
// and a row below a loop can come before its parent. Such a create names an
// old uuid, which the other devices drop with the vault, and they do not
// create a note page or project item under a missing parent, nor a list
// under a deleted one, nor anything below those. Each loop is therefore cut
// where every reader of the tree already shows it broken, at its row with
// the byte-wise smallest uuid, which goes to the top here as in its create;
// then every parent is put before its children.
VaultResult<std::vector<Member>> parents_first(const sql::Connection& conn, const std::vector<Member>& members) {
  std::map<Member, std::size_t> index;
  for (std::size_t i = 0; i < members.size(); ++i) index.emplace(members[i], i);
  // The member each member hangs from, if it is one.
  std::vector<std::optional<std::size_t>> parent(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto table = nested_table(members[i].first);
    if (!table) continue;
    const std::string t(*table);
    LET(up, conn.query_optional<std::string>("SELECT p.uuid FROM " + t + " c JOIN " + t +
                                                 " p ON p.id = c.parent_id WHERE c.uuid = ?1 AND p.uuid IS NOT NULL",
                                             {members[i].second}));
    if (!up) continue;
    if (auto found = index.find(Member{members[i].first, *up}); found != index.end()) parent[i] = found->second;
  }
  std::vector<calyra_core::tree_loops::TreeLink> links;
  links.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::optional<std::int64_t> up;
    if (parent[i]) up = static_cast<std::int64_t>(*parent[i]);
    links.push_back({static_cast<std::int64_t>(i), up, members[i].second});
  }
  for (std::int64_t head : calyra_core::tree_loops::loop_heads(links)) {
    const auto at = static_cast<std::size_t>(head);
    TRY(conn.execute("UPDATE " + std::string(*nested_table(members[at].first)) + " SET parent_id = NULL WHERE uuid = ?1",
                     {members[at].second}));
    parent[at].reset();
  }
  std::vector<Member> out;
  out.reserve(members.size());
  std::vector<bool> placed(members.size(), false);
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::vector<std::size_t> chain;
    for (std::optional<std::size_t> at = i; at && !placed[*at]; at = parent[*at]) chain.push_back(*at);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      placed[*it] = true;
      out.push_back(members[*it]);
    }
  }
  return out;
}

VaultResult<void> rekey_all(const sql::Connection& conn, const std::vector<Member>& members,
                            std::map<std::string, std::string, std::less<>>& pairs) {
  for (const auto& [type, old_uuid] : members) {
    const std::string fresh = calyra_core::new_uuid();
    TRY(calyra_sync_engine::vault::rewrite_entity_uuid(conn, type, old_uuid, fresh));
    LET(value, create_value_of(conn, type, fresh));
    if (!value) continue;
    TRY(record_local_op(conn, type, fresh, "create", {}, *value));
    if (type == "project_item") TRY(reseal_links_into(conn, fresh, members));
    LET(ts, calyra_core::sync::next_op_timestamp(conn));
    TRY(vault::tombstone_blob(conn, old_uuid, ts));
    TRY(record_local_op(conn, "vault_blob", old_uuid, "delete", {}, {}, ts));
    TRY(repoint_entity_tags(conn, old_uuid, fresh));
    pairs.emplace(old_uuid, fresh);
  }
  return {};
}

}  // namespace

std::string vault_locked_text(std::string_view vault_name) {
  return "vault '" + std::string(vault_name) + "' is locked";
}

VaultResult<void> secure_container(const sql::Connection& conn, std::string_view vault_uuid,
                                   std::string_view container_type, std::string_view container_uuid) {
  LET(v, vault::get_by_uuid(conn, vault_uuid));
  return secure_into(conn, v, container_type, container_uuid);
}

VaultResult<void> unsecure_container(const sql::Connection& conn, std::string_view vault_uuid,
                                     std::string_view container_type, std::string_view container_uuid) {
  LET(v, vault::get_by_uuid(conn, vault_uuid));
  if (!is_unlocked(v.uuid)) return calyra::unexpected(VaultError(Refusal(vault_locked_text(v.name))));
  LET(holder, vault::vault_id_of_blob(conn, container_uuid));
  if (holder != v.id) return calyra::unexpected(VaultError(Refusal(std::string(kNotInVaultRefusal))));
  return unsecure_from(conn, v, container_type, container_uuid);
}

VaultResult<void> secure_into(const sql::Connection& conn, const vault::Vault& v, std::string_view type,
                              std::string_view uuid) {
  const auto key = unlocked_key(v.uuid);
  if (!key) return calyra::unexpected(VaultError(Refusal(vault_locked_text(v.name))));
  if (type == "note_page") {
    LET(has_database, subtree_has_database(conn, uuid));
    if (has_database) return calyra::unexpected(VaultError(Refusal(std::string(kDatabaseRefusal))));
  }
  LET(members, collect_members(conn, type, uuid));
  LET(tx, sql::Transaction::begin(conn));
  TRY(seal_all(conn, v, *key, type, uuid, members));
  TRY(tx.commit());
  return {};
}

VaultResult<void> unsecure_from(const sql::Connection& conn, const vault::Vault& v, std::string_view type,
                                std::string_view uuid) {
  if (!is_unlocked(v.uuid)) return calyra::unexpected(VaultError(Refusal(vault_locked_text(v.name))));
  LET(members, collect_members(conn, type, uuid));
  std::map<std::string, std::string, std::less<>> pairs;
  LET(tx, sql::Transaction::begin(conn));
  LET(ordered, parents_first(conn, members));
  TRY(rekey_all(conn, ordered, pairs));
  TRY(tx.commit());
  replace_remap(std::move(pairs));
  return {};
}

CoreResult<std::vector<Member>> collect_members(const sql::Connection& conn, std::string_view type,
                                                std::string_view uuid) {
  const auto queries = member_queries(type);
  if (queries.empty()) return std::vector<Member>{{std::string(type), std::string(uuid)}};
  std::vector<Member> members;
  for (const auto& [member_type, query] : queries) {
    LET(found, conn.query_map(query, {std::string(uuid)}, [](const sql::Row& r) { return r.get<std::string>(0); }));
    for (std::string& u : found) members.emplace_back(member_type, std::move(u));
  }
  return members;
}

CoreResult<bool> subtree_has_database(const sql::Connection& conn, std::string_view page_uuid) {
  LET(id, conn.query_optional<std::int64_t>("SELECT id FROM note_pages WHERE uuid = ?1 AND deleted_at IS NULL",
                                            {std::string(page_uuid)}));
  if (!id) return false;
  // The walk goes through tombstoned pages too: a live database under a
  // deleted page is still on this device.
  LET(found, conn.query_optional<std::int64_t>(
                 "SELECT 1 FROM note_pages WHERE kind = 'database' AND deleted_at IS NULL AND id IN (WITH RECURSIVE "
                 "subtree(id) AS ( SELECT id FROM note_pages WHERE id = ?1 UNION SELECT p.id FROM note_pages p JOIN "
                 "subtree s ON p.parent_id = s.id ) SELECT id FROM subtree) LIMIT 1",
                 {*id}));
  return found.has_value();
}

std::string resolve_remapped_uuid(std::string_view uuid) {
  const std::lock_guard guard(remap_lock);
  if (auto it = remap.find(uuid); it != remap.end()) return it->second;
  return std::string(uuid);
}

}  // namespace calyra_app_shared::vaults
