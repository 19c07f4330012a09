// The task applier: pulled operations of entity type "task" into `tasks`.
//
// Create values (keys read by type, absent or mistyped keys take the
// default): title ("Untitled"), list_uuid (the inbox, list 1, when absent;
// a create naming no list, or without one while the inbox is deleted, writes
// nothing), position (after the live siblings of the same list and parent),
// completed, due_date, completed_at, archived_at, notes (''), recurrence,
// section_uuid and parent_uuid (an unknown one leaves the task ungrouped or
// a root), auto_completed.
//
// Update fields: title, notes, due_date, completed_at, recurrence, position,
// completed, archived_at (with the subtree), list_id (the task alone),
// section_id, move (with the subtree into another list), move_into (under
// another task of the same list), section_move, complete_recurring and
// complete_cascade (tested row by row instead of once). After a create, a
// completion, an archive or a move, the completion and archive of the tasks
// it may change are settled from the history (task_cascades.h), so that a
// cascade reaches the tasks that were below the task at its time, whatever
// the arrival order; it leaves their updated_at. A subtree is every
// task reachable through parent_id, deleted ones included in the walk; a
// cycle in the links ends the walk.
//
// A create or move that leaves the task in a deleted list, under a deleted
// task or in a deleted section ends as that delete leaves the tasks it
// finds: the list's or parent's delete is applied again at its own time
// (tombstoning the task and its subtree), the section's ungroups the task.
//
// A move that loses to a later move of the task still tombstones it where it
// names a list or task deleted before its time, as it did where it came
// before the later move.
//
// A delete soft-deletes the task and its live descendants, blanking title and
// notes; updated_at is left as it was. Applied again at a time at which a
// list was deleted (for a row placed under a task that went with that list),
// it leaves the rows as the list's delete does (tombstone_with_list).
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::task {

EngineResult<void> apply_task(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field, OptText value,
                              std::string_view ts);

EngineResult<void> apply_task_update(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                     std::string_view ts);

EngineResult<void> apply_task_delete(SqlConn& conn, std::string_view uuid, std::string_view ts);

// The task and its subtree tombstoned as the delete at `ts` of a list they
// were in leaves its tasks (deleted_at and updated_at set, title and notes
// blanked): for a task moved out of the list after the delete's time, which
// went with the list where the delete came first.
EngineResult<void> tombstone_with_list(SqlConn& conn, std::string_view uuid, std::string_view ts);

// After the delete at `ts` of lists: the tasks, live or deleted later than
// `ts`, that were in one of the lists deleted at `ts` just before that time, as their recorded history
// tells, and have been moved out since (by their own move or one of a task
// above them), each tombstoned with its subtree as by tombstone_with_list;
// also those that were in one of them just after a move since `ts` of a
// task the delete took (below it as it went in). Where the delete came
// first, the move found them deleted already.
EngineResult<void> tombstone_moved_out_of_lists(SqlConn& conn, std::string_view ts);

// After the delete at `ts` of lists: the tasks, live or deleted later than
// `ts`, made or moved after that time under a task tombstoned at `ts` that
// has not moved since, so was in the deleted list then, each tombstoned with
// its subtree as the list's delete leaves them. Where the delete came first,
// the create or move found that task deleted already.
EngineResult<void> tombstone_placed_under_list_tasks(SqlConn& conn, std::string_view ts);

// Completes (value {"completed": true, "completed_at": ...}) or reopens the
// task when it is older than `ts`, and with it the open descendants older
// than `ts`, deleted ones too (marked auto_completed, their updated_at left),
// or reopens only the descendants a cascade completed. These are the tasks
// below it now; apply_task_update then settles, from the history, those that
// were below it at `ts`.
EngineResult<void> apply_task_complete_cascade(SqlConn& conn, std::string_view uuid, OptText value,
                                               std::string_view ts);

}  // namespace calyra_sync_engine::task
