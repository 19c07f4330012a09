/*
 * Routes one sync operation to the applier of its entity type. A constant table pairs type names
 * with applier functions, and both the public list of types and the lookup come from that table.
 * An operation enters either through apply_remote_operation, which looks up the slot and calls its
 * applier, or through apply_incoming_op, which hands that same function to the core sync code as a
 * callback. Nothing here changes at run time, so no setup call is needed.
 */
#include "calyra_sync_engine/dispatcher.h"

#include <algorithm>
#include <array>

#include "calyra_sync_engine/appliers/calendar.h"
#include "calyra_sync_engine/appliers/email.h"
#include "calyra_sync_engine/appliers/entity_tag.h"
#include "calyra_sync_engine/appliers/list.h"
#include "calyra_sync_engine/appliers/note.h"
#include "calyra_sync_engine/appliers/note_db.h"
#include "calyra_sync_engine/appliers/project.h"
#include "calyra_sync_engine/appliers/reading.h"
#include "calyra_sync_engine/appliers/task.h"
#include "calyra_sync_engine/appliers/vault.h"

namespace calyra_sync_engine {
namespace {

struct Slot {
  std::string_view entity_type;
  Applier apply;  // null until this build has the family's applier
};

// One slot per entity type, one line per applier: landing a family's
// applier changes only its own lines.
constexpr auto kSlots = std::to_array<Slot>({
    // Planning.
    {"task", task::apply_task},
    {"list", list::apply_list},
    {"section", section::apply_section},

    // Calendars.
    {"calendar", calendar::apply_calendar},
    {"event", calendar::apply_event},

    // Reading lists.
    {"reading_list", reading::apply_reading_list},
    {"saved_page", reading::apply_saved_page},

    // Notes.
    {"note_tag", note::apply_note_tag},
    {"note_page", note::apply_note_page},
    {"note_block", note::apply_note_block},
    {"note_page_tag", note::apply_note_page_tag},
    {"note_attachment", note::apply_note_attachment},

    // Note databases.
    {"note_db_table", note_db::apply_note_db_table},
    {"note_db_field", note_db::apply_note_db_field},
    {"note_db_row", note_db::apply_note_db_row},
    {"note_db_view", note_db::apply_note_db_view},

    // Entity tags.
    {"entity_tag", entity_tag::apply_entity_tag},

    // Projects.
    {"project", project::apply_project},
    {"project_item", project::apply_project_item},
    {"project_link", project::apply_project_link},

    // Mail.
    {"email_account", email::apply_email_account},
    {"email_folder", email::apply_email_folder},
    {"email_message", email::apply_email_message},
    {"email_attachment", email::apply_email_attachment},
    {"email_draft", email::apply_email_draft},

    // Vaults.
    {"vault", vault::apply_vault},
    {"vault_blob", vault::apply_vault_blob},
});

// Built from kSlots at compile time, in the same order, so the list of names cannot drift from the
// table.
constexpr auto kEntityTypes = [] {
  std::array<std::string_view, kSlots.size()> names{};
  for (std::size_t i = 0; i < kSlots.size(); ++i) names[i] = kSlots[i].entity_type;
  return names;
}();

// The match is exact and case-sensitive: "task" finds its slot, "Task" gives null. The scan stops
// at the first match, so a second slot of the same name would never be reached. The pointer refers
// to the static table and stays valid.
const Slot* slot_of(std::string_view entity_type) {
  auto it = std::find_if(kSlots.begin(), kSlots.end(), [&](const Slot& slot) { return slot.entity_type == entity_type; });
  return it == kSlots.end() ? nullptr : &*it;
}

}  // namespace

std::span<const std::string_view> entity_types() { return kEntityTypes; }

// Tests only that a slot exists. A type whose applier is null still counts, although
// apply_remote_operation answers NotHandled for it.
bool is_entity_type(std::string_view entity_type) { return slot_of(entity_type) != nullptr; }

EngineResult<OpOutcome> apply_remote_operation(SqlConn& conn, std::string_view entity_type,
                                               std::string_view entity_uuid, std::string_view operation, OptText field,
                                               OptText value, std::string_view timestamp) {
  const Slot* slot = slot_of(entity_type);
  // An unknown type and a slot with a null applier end alike: NotHandled is returned as an
  // ordinary value, not as an error, and the database is not touched.
  if (!slot || !slot->apply) return OpOutcome::NotHandled;
  return outcome(slot->apply(conn, entity_uuid, operation, field, value, timestamp));
}

calyra_core::CoreResult<OpOutcome> apply_incoming_op(const calyra_core::sql::Connection& conn,
                                                     std::string_view entity_type, std::string_view entity_uuid,
                                                     std::string_view operation, OptText field, OptText value,
                                                     std::string_view timestamp) {
  // The core function receives the dispatcher as a function pointer, so its signature must stay in
  // step with the callback type expected there.
  return calyra_core::sync::apply_incoming_op(conn, &apply_remote_operation, entity_type, entity_uuid, operation, field,
                                              value, timestamp);
}

}  // namespace calyra_sync_engine
