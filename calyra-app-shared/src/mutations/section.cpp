/*
 * Changes the sections of a list and records the matching ops. Adding a section reads the stored
 * row and the list's uuid to build a create op, and renaming, archiving and deleting pass
 * callbacks to the shared recording helpers. Reordering differs: it records positions for the
 * whole group of siblings, because moving one section can shift the others.
 */
#include "calyra_app_shared/mutations/section.h"

#include "calyra_core/models/section.h"
#include "calyra_core/try.h"
#include "mutations/planning_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace section = calyra_core::models::section;
using calyra_core::sql::Connection;

constexpr EntityType kSection = EntityType::Section;

// The live sections of one list, archived ones included: the group the
// model renumbers.
constexpr std::string_view kSiblings = "SELECT uuid, position FROM sections WHERE list_id = ?1 AND deleted_at IS NULL";

// Reads the section back after `write` and records one update of `field`.
template <class Write, class ValueOf>
MutationResult<void> update_field(const Connection& conn, std::int64_t id, std::string_view field,
                                  const ResealHook& hook, Write write, ValueOf value_of) {
  return record_field_update(
      conn, kSection, field, hook, write, [&] { return section::get_section(conn, id); }, value_of);
}

}  // namespace

MutationResult<std::int64_t> add_section(const Connection& conn, std::int64_t list_id, std::string_view name,
                                         const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, section::add_section(conn, list_id, name));
    LET(row, section::get_section(conn, id));
    // The refs:: prefix matters: the function lives in that nested namespace, and the new local
    // has the same name and would hide it.
    LET(list_uuid, refs::list_uuid(conn, list_id));
    TRY(record_create_op(conn, kSection, row.uuid,
                         {{"list_uuid", list_uuid}, {"name", row.name}, {"position", row.position}}, hook));
    return id;
  });
}

MutationResult<void> rename_section(const Connection& conn, std::int64_t id, std::string_view name,
                                    const ResealHook& hook) {
  return update_field(
      conn, id, "name", hook, [&](std::string_view ts) { return section::rename_section(conn, id, name, ts); },
      [](const section::Section& s) { return nlohmann::json(s.name); });
}

// Takes a flag but records the stored archived_at, so the op carries the value the model wrote for
// this timestamp.
MutationResult<void> set_section_archived(const Connection& conn, std::int64_t id, bool archived,
                                          const ResealHook& hook) {
  return update_field(
      conn, id, "archived_at", hook,
      [&](std::string_view ts) { return section::set_section_archived(conn, id, archived, ts); },
      [](const section::Section& s) { return nullable(s.archived_at); });
}

MutationResult<void> delete_section(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return record_row_delete(
      conn, kSection, hook, [&] { return section::get_section(conn, id); },
      [&](std::string_view ts) { return section::delete_section(conn, id, ts); });
}

MutationResult<void> reorder_section(const Connection& conn, std::int64_t id, std::int64_t target_id, bool before,
                                     const ResealHook& hook) {
  // No op_time is taken here, since neither the model's reorder nor the recording call below
  // accepts a time.
  return in_transaction(conn, [&]() -> MutationResult<void> {
    TRY(section::reorder_section(conn, id, target_id, before));
    LET(row, section::get_section(conn, id));
    // Has to follow the reorder, because the query reads positions as they stand now. For a
    // section in list 3, ?1 is 3 and the rows are that list's undeleted sections. Moving the last
    // of three before the first changes the order of all three, so one position would not describe
    // the result.
    return record_sibling_positions(conn, kSection, kSiblings, {row.list_id}, hook);
  });
}

}  // namespace calyra_app_shared::mutations
