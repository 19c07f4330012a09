#include "calyra_app_shared/vaults/rehydrate.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_app_shared/vaults/member_blob.h"
#include "calyra_core/history.h"
#include "calyra_core/models/vault.h"
#include "calyra_core/try.h"
#include "calyra_core/vault_members.h"
#include "calyra_sync_engine/vault/purge.h"
#include "calyra_sync_engine/vault/rekey.h"
#include "calyra_sync_engine/vault/replay.h"
#include "calyra_vault_crypto/unlocked_keys.h"

namespace calyra_app_shared::vaults {
namespace {

namespace vault = calyra_core::models::vault;
namespace engine = calyra_sync_engine::vault;
using calyra_core::sql::Connection;
using calyra_core::sql::Transaction;

engine::CreateOp create_op_of(OpenedMember m) {
  return {std::move(m.entity_type), std::move(m.uuid), std::move(m.data), std::move(m.updated_at)};
}

// Runs `body` in one transaction; any error rolls it back.
template <class F>
auto in_transaction(const Connection& conn, F&& body) -> decltype(body()) {
  LET(tx, Transaction::begin(conn));
  auto done = body();
  if (!done) return done;
  TRY(tx.commit());
  return done;
}

calyra_core::CoreResult<std::vector<std::string>> columns_to_copy(const Connection& conn, std::string_view table) {
  return conn.query_map("SELECT name FROM pragma_table_info(?1) WHERE name NOT IN ('id', 'uuid', 'created_at')",
                        {table}, [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); });
}

// Link rows settle on their natural key, so a second row of the same key
// must not be made beside them; nothing lies below them either.
bool is_link(std::string_view type) { return type == "note_page_tag" || type == "project_link"; }

// Refreshes the row of one member from its opened blob without deleting it
// (deleting would take the rows under it along through the cascades): the
// row steps aside under a scratch uuid, the create is replayed, the new
// row's columns are copied onto the old one, and the new row goes. A link
// is replaced outright instead, so that one the pulled container delete
// has just tombstoned comes back, and a changed one (a link's lag) shows.
VaultResult<void> refresh_member(const Connection& conn, engine::CreateOp op) {
  auto table = calyra_core::vault_members::snapshot_table_for(op.entity_type);
  if (!table) return {};
  const std::string t(*table);
  LET(old_id, conn.query_optional<std::int64_t>("SELECT id FROM " + t + " WHERE uuid = ?1", {op.uuid}));
  if (!old_id || is_link(op.entity_type)) {
    if (old_id) TRY(engine::purge_entity_uuid(conn, op.uuid));
    LET(placed, engine::hydrate_entities(conn, std::span<const engine::CreateOp>(&op, 1)));
    (void)placed;
    return {};
  }
  const std::string scratch = op.uuid + ":refresh";
  TRY(conn.execute("UPDATE " + t + " SET uuid = ?1 WHERE id = ?2", {scratch, *old_id}));
  LET(placed, engine::hydrate_entities(conn, std::span<const engine::CreateOp>(&op, 1)));
  (void)placed;
  LET(new_id, conn.query_optional<std::int64_t>("SELECT id FROM " + t + " WHERE uuid = ?1", {op.uuid}));
  if (new_id) {
    LET(columns, columns_to_copy(conn, t));
    std::string cols, from;
    for (const std::string& c : columns) {
      cols += (cols.empty() ? "\"" : ", \"") + c + "\"";
    }
    TRY(conn.execute("UPDATE " + t + " SET (" + cols + ") = (SELECT " + cols + " FROM " + t +
                         " WHERE id = ?1) WHERE id = ?2",
                     {*new_id, *old_id}));
    TRY(conn.execute("DELETE FROM " + t + " WHERE id = ?1", {*new_id}));
  }
  TRY(conn.execute("UPDATE " + t + " SET uuid = ?1 WHERE id = ?2", {op.uuid, *old_id}));
  return {};
}

VaultResult<void> blob_changed(const Connection& conn, const std::string& uuid) {
  TRY(calyra_core::history::scrub_history(conn, std::span<const std::string>(&uuid, 1)));
  LET(blob, calyra_core::none_if_no_rows(vault::get_blob_by_uuid(conn, uuid)));
  if (!blob || blob->deleted_at || blob->ciphertext.empty()) return {};
  LET(owner, vault::get(conn, blob->vault_id));
  auto key = calyra_vault_crypto::vaults::unlocked_key(owner.uuid);
  if (!key) return {};
  LET(opened, open_member_blob(*key, owner.uuid, uuid, blob->ciphertext));
  return in_transaction(conn, [&]() { return refresh_member(conn, create_op_of(std::move(opened))); });
}

// What the unlock of a vault places again from the other open vaults: their
// members that hang under one of its members (a sub-list or sub-page
// secured into a vault of its own), which were placed without their parent
// while it was locked, or not at all with what they hold.
struct Hanging {
  std::vector<engine::CreateOp> children;
  std::vector<engine::CreateOp> members;  // of the vaults that hold a child
};

// A blob that does not open is left to its own vault, whose unlock or pull
// reports it.
VaultResult<Hanging> hanging_in_other_vaults(const Connection& conn, const vault::Vault& v,
                                             const std::vector<vault::VaultBlob>& own) {
  std::unordered_set<std::string> parents;
  for (const vault::VaultBlob& b : own) parents.insert(b.uuid);
  Hanging out;
  LET(open_vaults, vault::list(conn));
  for (const vault::Vault& other : open_vaults) {
    const auto key = other.id == v.id ? std::nullopt : calyra_vault_crypto::vaults::unlocked_key(other.uuid);
    if (!key) continue;
    LET(blobs, vault::list_blobs(conn, other.id));
    std::vector<engine::CreateOp> members;
    bool holds_child = false;
    for (const vault::VaultBlob& b : blobs) {
      auto opened = open_member_blob(*key, other.uuid, b.uuid, b.ciphertext);
      if (!opened) continue;
      engine::CreateOp op = create_op_of(std::move(*opened));
      auto data = calyra_core::parse::parse_obj(op.value);
      const auto parent = data ? calyra_core::vault_members::parent_uuid_of(op.entity_type, *data) : std::nullopt;
      if (parent && parents.contains(*parent)) {
        out.children.push_back(op);
        holds_child = true;
      }
      members.push_back(std::move(op));
    }
    if (holds_child) std::move(members.begin(), members.end(), std::back_inserter(out.members));
  }
  return out;
}

// True when a live blob of the vault has no live row: a member the cascade
// of a delete in the clear has just tombstoned.
VaultResult<bool> has_member_without_row(const Connection& conn, std::int64_t vault_id) {
  LET(uuids, vault::blob_uuids(conn, vault_id));
  for (const std::string& uuid : uuids) {
    LET(live, engine::live_row_exists(conn, uuid));
    if (!live) return true;
  }
  return false;
}

}  // namespace

VaultResult<std::size_t> rehydrate_vault(const Connection& conn, std::string_view vault_uuid,
                                         const calyra_vault_crypto::SecretKey& key) {
  LET(v, vault::get_by_uuid(conn, vault_uuid));
  LET(blobs, vault::list_blobs(conn, v.id));
  std::vector<engine::CreateOp> ops;
  ops.reserve(blobs.size());
  for (const vault::VaultBlob& b : blobs) {
    LET(opened, open_member_blob(key, v.uuid, b.uuid, b.ciphertext));
    ops.push_back(create_op_of(std::move(opened)));
  }
  LET(hanging, hanging_in_other_vaults(conn, v, blobs));
  return in_transaction(conn, [&]() -> VaultResult<std::size_t> {
    TRY(engine::purge_vault_member_rows(conn, std::string_view(v.uuid)));
    LET(placed, engine::hydrate_entities(conn, ops));
    for (engine::CreateOp& child : hanging.children) TRY(refresh_member(conn, std::move(child)));
    LET(rest, engine::hydrate_entities(conn, hanging.members));
    (void)rest;
    return placed.live;
  });
}

VaultResult<void> rehydrate_after_pull(const Connection& conn, std::span<const calyra_sync::SyncOperation> ops) {
  using calyra_sync::EntityType;
  using calyra_sync::OpKind;
  // A run of blob deletes is purged at once: a member whose child is also
  // leaving still refers to it, and one uuid at a time would keep it. The
  // rows of blobs deleted before go along too, so that a container whose
  // members leave over several pages goes once its last member has gone.
  // Only the tombstones that still hold a row have anything to take, and
  // they are read once: nothing below gives a tombstoned uuid a row again.
  std::vector<std::string> deleted;
  std::optional<std::vector<std::string>> earlier;
  auto purge_deleted = [&]() -> VaultResult<void> {
    if (deleted.empty()) return {};
    if (!earlier) {
      LET(held, engine::tombstones_with_rows(conn));
      earlier = std::move(held);
    }
    std::copy(earlier->begin(), earlier->end(), std::back_inserter(deleted));
    TRY(engine::purge_entity_uuids(conn, deleted));
    deleted.clear();
    return {};
  };
  for (const calyra_sync::SyncOperation& op : ops) {
    if (op.entity_type == EntityType::VaultBlob && op.operation == OpKind::Delete) {
      deleted.push_back(op.entity_uuid);
      continue;
    }
    TRY(purge_deleted());
    if (op.entity_type == EntityType::VaultBlob) {
      TRY(blob_changed(conn, op.entity_uuid));
    } else if (op.entity_type == EntityType::Vault && op.operation == OpKind::Delete) {
      calyra_vault_crypto::vaults::remove_key(op.entity_uuid);
      TRY(purge_locked_members(conn));
    }
  }
  TRY(purge_deleted());
  return {};
}

VaultResult<void> rebuild_after_plaintext_deletes(const Connection& conn, std::span<const std::string> deleted) {
  std::set<std::int64_t> holders;
  for (const std::string& uuid : deleted) {
    LET(holder, vault::vault_id_of_blob(conn, uuid));
    if (holder) holders.insert(*holder);
  }
  for (std::int64_t holder : holders) {
    LET(v, vault::get(conn, holder));
    const auto key = calyra_vault_crypto::vaults::unlocked_key(v.uuid);
    if (!key) continue;
    LET(stale, has_member_without_row(conn, v.id));
    if (!stale) continue;
    LET(placed, rehydrate_vault(conn, v.uuid, *key));
    (void)placed;
  }
  return {};
}

}  // namespace calyra_app_shared::vaults
