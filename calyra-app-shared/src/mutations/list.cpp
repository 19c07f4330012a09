/*
 * Changes task lists and records each change for sync. Adding a list writes the row, reads it back
 * and records a create; renaming and deleting hand their model calls to the shared record helpers.
 * Reordering and moving both go through record_move, which compares the list before and after the
 * model call to decide which operations are due. Siblings are recorded along with the moved list,
 * since one move can shift the positions of others.
 */
#include "calyra_app_shared/mutations/list.h"

#include "calyra_core/models/list.h"
#include "calyra_core/try.h"
#include "mutations/planning_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace list = calyra_core::models::list;
using calyra_core::sql::Connection;

constexpr EntityType kList = EntityType::List;

// The live lists under one parent; NULL binds the top level.
constexpr std::string_view kSiblings = "SELECT uuid, position FROM lists WHERE parent_id IS ?1 AND deleted_at IS NULL";

// The steps a reorder and a move share around their model call: the parent
// operation when the parent changed, then the new siblings, then the old.
template <class Move>
MutationResult<void> record_move(const Connection& conn, std::int64_t id, const ResealHook& hook, Move move) {
  // The list is read on both sides of the move because the model call decides where it lands:
  // reorder_list is given a neighbour, not a parent. A list going from parent 3 to parent 5
  // records its new parent, then the positions under 5, then those under 3; a move within 3
  // records only the positions under 3.
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(before, list::get_list(conn, id));
    TRY(move());
    LET(after, list::get_list(conn, id));
    const bool parent_changed = before.parent_id != after.parent_id;
    if (parent_changed) TRY(record_list_parent(conn, after.uuid, after.parent_id, hook));
    TRY(record_sibling_list_positions(conn, after.parent_id, hook));
    if (parent_changed) TRY(record_sibling_list_positions(conn, before.parent_id, hook));
    return {};
  });
}

}  // namespace

MutationResult<std::int64_t> add_task_list(const Connection& conn, std::string_view name,
                                           std::optional<std::int64_t> parent_id, std::string_view kind,
                                           const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, list::add_task_list_with_kind(conn, name, parent_id, kind));
    // Read back so that the recorded uuid, kind and name are those the table holds, not the
    // arguments.
    LET(row, list::get_list(conn, id));
    LET(parent_uuid, refs::list_uuid_or_null(conn, parent_id));
    TRY(record_create_op(conn, kList, row.uuid, {{"kind", row.kind}, {"name", row.name}, {"parent_uuid", parent_uuid}},
                         hook));
    return id;
  });
}

MutationResult<void> rename_task_list(const Connection& conn, std::int64_t id, std::string_view name,
                                      const ResealHook& hook) {
  // The rename in the model takes no timestamp, so the one handed to this lambda is ignored.
  return record_field_update(
      conn, kList, "name", hook, [&](std::string_view) { return list::rename_list(conn, id, name); },
      [&] { return list::get_list(conn, id); }, [](const list::TaskList& l) { return nlohmann::json(l.name); });
}

MutationResult<void> delete_task_list(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return record_row_delete(
      conn, kList, hook, [&] { return list::get_list(conn, id); },
      [&](std::string_view ts) { return list::delete_list(conn, id, ts); });
}

MutationResult<void> reorder_list(const Connection& conn, std::int64_t id, std::int64_t target_id, bool before,
                                  const ResealHook& hook) {
  return record_move(conn, id, hook, [&] { return list::reorder_list(conn, id, target_id, before); });
}

MutationResult<void> move_list_into(const Connection& conn, std::int64_t id, std::int64_t parent_id,
                                    const ResealHook& hook) {
  return record_move(conn, id, hook, [&] { return list::move_list_into(conn, id, parent_id); });
}

MutationResult<void> record_list_parent(const Connection& conn, std::string_view list_uuid,
                                        std::optional<std::int64_t> parent_id, const ResealHook& hook) {
  // A list without a parent is recorded with JSON null, which keeps a move to the top level
  // distinct from a failed lookup.
  LET(parent_uuid, refs::list_uuid_or_null(conn, parent_id));
  return record_update_op(conn, kList, list_uuid, "parent_uuid", parent_uuid, hook);
}

MutationResult<void> record_sibling_list_positions(const Connection& conn, std::optional<std::int64_t> parent_id,
                                                   const ResealHook& hook) {
  // An empty parent_id is bound as NULL; the query compares with IS because = never matches NULL
  // and would find no top-level lists.
  return record_sibling_positions(conn, kList, kSiblings, {parent_id}, hook);
}

}  // namespace calyra_app_shared::mutations
