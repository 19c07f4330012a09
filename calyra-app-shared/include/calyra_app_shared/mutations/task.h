// The task mutations: the fourteen edits of tasks, each serving the command
// of the same name, each in the frame of mutations/frame.h (one
// transaction: model write, read-back, vault hook, operation log). Every
// operation has the entity type "task" and the task's uuid; values name
// lists, sections and parents by uuid.
//
//   mutation            field               value (members in this order)
//   add_task            create              {due_date, list_uuid, position, section_uuid, title}
//   add_subtask         create              {list_uuid, parent_uuid, position, section_uuid, title}
//   delete_task         delete              none (one operation for the whole subtree)
//   set_title           "title"             the stored (trimmed) title
//   set_notes           "notes"             the notes as given
//   set_due_date        "due_date"          the stored (trimmed) date, null when blank
//   set_recurrence      "recurrence"        the stored rule's JSON text as a string, or null
//   set_archived        "archived_at"       the stored date-time, or null
//   set_completed       "complete_cascade"  {completed, completed_at}
//   complete_recurring  "complete_recurring" {completed_at}, then the next occurrence's create
//                                           {due_date, list_uuid, notes, parent_uuid, position,
//                                            recurrence, section_uuid, title}
//   move_task           "move"              {list_uuid, position}
//   move_task_into      "move_into"         {parent_uuid, position}
//   set_task_section    "section_move"      {position, section_uuid}
//   reorder_task        "position"          each live sibling's position (the moved task
//                                           included), one operation per sibling
//
// Descendants that a model changes along with the task (archive, delete,
// completion cascade, moves) get no operation of their own. Model errors
// ("invalid argument: move_task_into: would create a cycle", "sqlite: Query
// returned no rows" for an id of no task, ...) reach the caller unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// A new top-level task of the list (of the section when one is given);
// returns its id.
MutationResult<std::int64_t> add_task(const calyra_core::sql::Connection& conn, std::int64_t list_id,
                                      std::string_view title, std::optional<std::int64_t> section_id,
                                      std::optional<std::string_view> due_date,
                                      const ResealHook& hook = vault_hook());

// A new last child of the parent task; returns its id.
MutationResult<std::int64_t> add_subtask(const calyra_core::sql::Connection& conn, std::int64_t parent_id,
                                         std::string_view title, const ResealHook& hook = vault_hook());

MutationResult<void> delete_task(const calyra_core::sql::Connection& conn, std::int64_t id,
                                 const ResealHook& hook = vault_hook());

MutationResult<void> set_title(const calyra_core::sql::Connection& conn, std::int64_t id, std::string_view title,
                               const ResealHook& hook = vault_hook());
MutationResult<void> set_notes(const calyra_core::sql::Connection& conn, std::int64_t id, std::string_view notes,
                               const ResealHook& hook = vault_hook());
MutationResult<void> set_due_date(const calyra_core::sql::Connection& conn, std::int64_t id,
                                  std::optional<std::string_view> due_date, const ResealHook& hook = vault_hook());
MutationResult<void> set_recurrence(const calyra_core::sql::Connection& conn, std::int64_t id,
                                    std::optional<std::string_view> rule, const ResealHook& hook = vault_hook());
MutationResult<void> set_archived(const calyra_core::sql::Connection& conn, std::int64_t id, bool archived,
                                  const ResealHook& hook = vault_hook());

// Completes or reopens the task, with the cascade over its subtasks when it
// has live ones.
MutationResult<void> set_completed(const calyra_core::sql::Connection& conn, std::int64_t id, bool completed,
                                   std::optional<std::string_view> completed_at,
                                   const ResealHook& hook = vault_hook());

// Completes a recurring task and creates its next occurrence, due
// `next_due_date`; returns the next occurrence's id.
MutationResult<std::int64_t> complete_recurring(const calyra_core::sql::Connection& conn, std::int64_t id,
                                                std::string_view next_due_date,
                                                std::optional<std::string_view> completed_at,
                                                const ResealHook& hook = vault_hook());

// Moves the task to the end of another list, without section.
MutationResult<void> move_task(const calyra_core::sql::Connection& conn, std::int64_t id, std::int64_t list_id,
                               const ResealHook& hook = vault_hook());

// Puts the task under a parent (or at the top level) at `position`.
MutationResult<void> move_task_into(const calyra_core::sql::Connection& conn, std::int64_t id,
                                    std::optional<std::int64_t> parent_id, std::int64_t position,
                                    const ResealHook& hook = vault_hook());

// Makes the task a top-level task at the end of a section (or of no section).
MutationResult<void> set_task_section(const calyra_core::sql::Connection& conn, std::int64_t id,
                                      std::optional<std::int64_t> section_id,
                                      const ResealHook& hook = vault_hook());

// Places the task before or after the target among its siblings and records
// every live sibling's new position, also when the target is the task itself.
MutationResult<void> reorder_task(const calyra_core::sql::Connection& conn, std::int64_t id,
                                  std::int64_t target_id, bool before, const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
