// The project mutations: the edits of projects, of the work-breakdown items
// of a project and of the dependency links between items, each serving the
// command of the same name, each in the frame of mutations/frame.h (one
// transaction: model write, read-back, vault hook, operation log).
//
//   mutation                   entity, field        value (members in this order)
//   add_project                project create       {description, name, position, status}
//   set_project_name           project "name"       the stored (trimmed) name
//   set_project_status         project "status"     "active", "on_hold", "done" or "cancelled"
//   delete_project             project delete       none
//   add_project_item           project_item create  {end_date, is_milestone, name, parent_uuid,
//                                                    percent_complete, position, project_uuid,
//                                                    start_date}; no notes, no not_applicable
//   set_project_item_name      "name"               the stored (trimmed) name
//   set_project_item_notes     "notes"              the notes as given
//   set_project_item_dates     "dates"              {end_date, is_milestone, start_date}
//   set_project_item_percent   "percent_complete"   the stored (clamped) percentage
//   set_project_item_na        "progress"           {not_applicable[, percent_complete]}: the
//                                                    percentage only when one was given
//   set_project_item_position  "position"           the stored position
//   move_project_item          "move"               {parent_uuid, position}; null parent: top level
//   delete_project_item        project_item delete  none
//   add_project_link           project_link create  {lag_days, pred_uuid, succ_uuid}
//   set_project_link_lag       "lag_days"           the stored lag
//   delete_project_link        project_link delete  none
//
// Every value is read back from the stored row. A delete records one
// operation for the row it names, whatever the model deletes with it (a
// project's items and links, an item's subtree and its links), and records
// again when the row is deleted already. Model refusals ("invalid argument:
// an item cannot depend on itself", "invalid argument: links must connect
// items of the same project", "invalid argument: link already exists",
// "invalid argument: cannot move an item into another project", "invalid
// argument: cannot move an item into its own subtree") and missing rows
// ("sqlite: Query returned no rows"; a project or parent of no row fails on
// the foreign key) reach the caller unchanged, with nothing recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"
#include "calyra_core/models/project.h"

namespace calyra_app_shared::mutations {

using calyra_core::models::project::ProjectStatus;

// A new last project; returns its id.
MutationResult<std::int64_t> add_project(const calyra_core::sql::Connection& conn, std::string_view name,
                                         const ResealHook& hook = vault_hook());
MutationResult<void> set_project_name(const calyra_core::sql::Connection& conn, std::int64_t id,
                                      std::string_view name, const ResealHook& hook = vault_hook());
MutationResult<void> set_project_status(const calyra_core::sql::Connection& conn, std::int64_t id,
                                        ProjectStatus status, const ResealHook& hook = vault_hook());
MutationResult<void> delete_project(const calyra_core::sql::Connection& conn, std::int64_t id,
                                    const ResealHook& hook = vault_hook());

// A new item of the project under `parent_id` (the top level without one),
// with the caller's uuid when given and at `position` when given (else after
// its last live sibling); returns its id.
MutationResult<std::int64_t> add_project_item(const calyra_core::sql::Connection& conn, std::int64_t project_id,
                                              std::optional<std::int64_t> parent_id, std::string_view name,
                                              const std::optional<std::string>& uuid,
                                              const std::optional<std::string>& start_date,
                                              const std::optional<std::string>& end_date, bool is_milestone,
                                              std::int64_t percent_complete, std::optional<std::int64_t> position,
                                              const ResealHook& hook = vault_hook());
MutationResult<void> set_project_item_name(const calyra_core::sql::Connection& conn, std::int64_t id,
                                           std::string_view name, const ResealHook& hook = vault_hook());
MutationResult<void> set_project_item_notes(const calyra_core::sql::Connection& conn, std::int64_t id,
                                            std::string_view notes, const ResealHook& hook = vault_hook());
// Sets both dates (absent clears one) and the milestone flag.
MutationResult<void> set_project_item_dates(const calyra_core::sql::Connection& conn, std::int64_t id,
                                            const std::optional<std::string>& start_date,
                                            const std::optional<std::string>& end_date, bool is_milestone,
                                            const ResealHook& hook = vault_hook());
MutationResult<void> set_project_item_percent(const calyra_core::sql::Connection& conn, std::int64_t id,
                                              std::int64_t percent_complete, const ResealHook& hook = vault_hook());
// Sets the not-applicable flag and, when given, the percentage.
MutationResult<void> set_project_item_na(const calyra_core::sql::Connection& conn, std::int64_t id,
                                         bool not_applicable, std::optional<std::int64_t> percent_complete,
                                         const ResealHook& hook = vault_hook());
MutationResult<void> set_project_item_position(const calyra_core::sql::Connection& conn, std::int64_t id,
                                               std::int64_t position, const ResealHook& hook = vault_hook());
// Puts the item under `parent_id` (the top level without one) at `position`.
MutationResult<void> move_project_item(const calyra_core::sql::Connection& conn, std::int64_t id,
                                       std::optional<std::int64_t> parent_id, std::int64_t position,
                                       const ResealHook& hook = vault_hook());
MutationResult<void> delete_project_item(const calyra_core::sql::Connection& conn, std::int64_t id,
                                         const ResealHook& hook = vault_hook());

// A link making `succ_id` wait `lag_days` after `pred_id` ends; returns its id.
MutationResult<std::int64_t> add_project_link(const calyra_core::sql::Connection& conn, std::int64_t pred_id,
                                              std::int64_t succ_id, std::int64_t lag_days,
                                              const ResealHook& hook = vault_hook());
MutationResult<void> set_project_link_lag(const calyra_core::sql::Connection& conn, std::int64_t id,
                                          std::int64_t lag_days, const ResealHook& hook = vault_hook());
MutationResult<void> delete_project_link(const calyra_core::sql::Connection& conn, std::int64_t id,
                                         const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
