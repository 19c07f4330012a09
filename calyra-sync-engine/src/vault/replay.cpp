#include "calyra_sync_engine/vault/replay.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "appliers/try.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/tree_loops.h"
#include "calyra_core/vault_members.h"
#include "calyra_sync_engine/dispatcher.h"

namespace calyra_sync_engine::vault {
namespace {

struct RefKeys {
  std::string_view type;
  std::array<std::string_view, 3> keys;
};

// Every uuid a member's create names. The appliers leave an optional
// reference NULL when it names no row yet (a subtask before its parent, a
// task before its section), so a member is held back while a member it
// names is still to come.
constexpr auto kRefKeys = std::to_array<RefKeys>({
    {"task", {"list_uuid", "section_uuid", "parent_uuid"}},
    {"section", {"list_uuid"}},
    {"list", {"parent_uuid"}},
    {"saved_page", {"reading_list_uuid"}},
    {"event", {"calendar_uuid"}},
    {"project_item", {"project_uuid", "parent_uuid"}},
    {"project_link", {"pred_uuid", "succ_uuid"}},
    {"note_page", {"parent_uuid"}},
    {"note_block", {"page_uuid"}},
    {"note_attachment", {"page_uuid"}},
    {"note_page_tag", {"page_uuid", "tag_uuid"}},
});

using UuidSet = std::unordered_set<std::string>;

// Whether `op` names a member of the replay that has no live row yet.
bool waits_for_member(const CreateOp& op, const UuidSet& members, const UuidSet& placed) {
  const RefKeys* refs = nullptr;
  for (const RefKeys& r : kRefKeys) {
    if (r.type == op.entity_type) refs = &r;
  }
  if (!refs) return false;
  auto parsed = calyra_core::parse::parse_obj(op.value);
  if (!parsed) return false;  // the applier reports it
  for (std::string_view key : refs->keys) {
    if (key.empty()) continue;
    const std::string* uuid = calyra_core::parse::string_member(*parsed, key);
    if (uuid && *uuid != op.uuid && members.contains(*uuid) && !placed.contains(*uuid)) return true;
  }
  return false;
}

// The parent uuid that `op`'s create names, when it is a row of its own
// type among the pending ones other than itself.
std::optional<std::int64_t> pending_parent(const CreateOp& op,
                                           const std::unordered_map<std::string_view, std::int64_t>& index,
                                           const std::vector<const CreateOp*>& ops) {
  auto parsed = calyra_core::parse::parse_obj(op.value);
  if (!parsed) return std::nullopt;
  const std::string* uuid = calyra_core::parse::string_member(*parsed, "parent_uuid");
  if (!uuid || *uuid == op.uuid) return std::nullopt;
  auto found = index.find(*uuid);
  if (found == index.end() || ops[found->second]->entity_type != op.entity_type) return std::nullopt;
  return found->second;
}

// Parent links that arrived from other devices can form a loop (two
// crossing moves), and a loop sealed as it stands waits on itself for ever;
// note pages and project items are not even created under a parent that is
// not there. The loop's head, the row every reader of the tree shows at the
// top, is the one to place first, at the top: its create without the
// parent. Nothing when no pending member lies on such a loop.
std::optional<CreateOp> loop_head(const std::vector<const CreateOp*>& ops) {
  std::unordered_map<std::string_view, std::int64_t> index;
  for (std::size_t i = 0; i < ops.size(); ++i) index.emplace(ops[i]->uuid, static_cast<std::int64_t>(i));
  std::vector<calyra_core::tree_loops::TreeLink> links;
  links.reserve(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    links.push_back({static_cast<std::int64_t>(i), pending_parent(*ops[i], index, ops), ops[i]->uuid});
  }
  const auto heads = calyra_core::tree_loops::loop_heads(links);
  if (heads.empty()) return std::nullopt;
  const CreateOp* head = ops[static_cast<std::size_t>(*std::min_element(heads.begin(), heads.end()))];
  auto value = calyra_core::parse::parse_obj(head->value);
  if (!value) return std::nullopt;
  (*value)["parent_uuid"] = nullptr;
  return CreateOp{head->entity_type, head->uuid, calyra_core::json::to_compact(*value), head->timestamp};
}

}  // namespace

EngineResult<Hydrated> hydrate_entities(SqlConn& conn, std::span<const CreateOp> ops) {
  Hydrated out;
  UuidSet members, placed;
  std::unordered_set<const CreateOp*> left;  // placed nowhere, for good
  std::vector<const CreateOp*> pending;
  for (const CreateOp& op : ops) {
    members.insert(op.uuid);
    pending.push_back(&op);
  }

  // Applies the create; true when its row is live then.
  auto place = [&](const CreateOp& op, std::string_view table) -> EngineResult<bool> {
    TRY(apply_remote_operation(conn, op.entity_type, op.uuid, "create", std::nullopt, op.value, op.timestamp));
    const std::string live_sql = "SELECT 1 FROM " + std::string(table) + " WHERE uuid = ?1 AND deleted_at IS NULL";
    LET(live, calyra_core::util::exists(conn, live_sql, op.uuid));
    if (live) {
      ++out.live;
      placed.insert(op.uuid);
    }
    return live;
  };

  // Passes hold back members that wait for another member; when such a pass
  // places nothing, a loop of parents is broken at its head, or else (a
  // parent that never becomes live) one pass applies them as they are; then
  // holding back resumes.
  bool relaxed = false;
  while (!pending.empty()) {
    bool progress = false;
    std::vector<const CreateOp*> next;
    for (const CreateOp* op : pending) {
      auto table = calyra_core::vault_members::snapshot_table_for(op->entity_type);
      if (!table) {
        left.insert(op);
        continue;
      }
      if (!relaxed && waits_for_member(*op, members, placed)) {
        next.push_back(op);
        continue;
      }
      LET(live, place(*op, *table));
      if (live) {
        progress = true;
      } else {
        next.push_back(op);
      }
    }
    pending = std::move(next);
    if (!progress && !relaxed) {
      if (auto head = loop_head(pending)) {
        LET(live, place(*head, *calyra_core::vault_members::snapshot_table_for(head->entity_type)));
        if (live) {
          std::erase_if(pending, [&](const CreateOp* op) { return op->uuid == head->uuid; });
          continue;
        }
      }
    }
    if (!progress && relaxed) break;
    relaxed = !progress;
  }
  // What is left stays in its blob; report it in input order.
  left.insert(pending.begin(), pending.end());
  for (const CreateOp& op : ops) {
    if (left.contains(&op)) out.unplaced.push_back(op.uuid);
  }
  return out;
}

calyra_core::CoreResult<Hydrated> hydrate_entities(const calyra_core::sql::Connection& conn,
                                                   std::span<const CreateOp> ops) {
  calyra_core::SqlConnAdapter adapter(conn);
  auto r = hydrate_entities(static_cast<SqlConn&>(adapter), ops);
  if (!r) return calyra_core::fail(calyra_core::CoreError::from_engine_error(r.error()));
  return std::move(*r);
}

}  // namespace calyra_sync_engine::vault
