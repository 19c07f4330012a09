// The task, list and section commands.
#pragma once

#include "app_lib/commands/tasks.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Maps the list, section and task command names to their functions and payload keys. Lists,
// sections and tasks all use integer ids, so a reader can't tell a listId from a taskId; only the
// key name keeps them apart. Missing and null optional keys both read as none: set_due_date,
// set_recurrence and set_task_section can be called without a value, and move_task_into without a
// parentId. By contrast completedOn is required, so set_completed needs a string there even when
// completed is false. Dates arrive as strings whose form the readers don't check.
inline constexpr CommandRow kTaskRows[] = {
    sync_row<&commands::list_lists>("list_lists"),
    sync_row<&commands::add_task_list>("add_task_list", str("name"), opt_str("kind")),
    sync_row<&commands::rename_task_list>("rename_task_list", i64("listId"), str("name")),
    sync_row<&commands::delete_task_list>("delete_task_list", i64("listId")),
    sync_row<&commands::move_list_into>("move_list_into", i64("draggedId"), i64("newParentId")),
    sync_row<&commands::reorder_list>("reorder_list", i64("draggedId"), i64("targetId"), boolean("before")),
    sync_row<&commands::list_sections>("list_sections", i64("listId")),
    sync_row<&commands::add_section>("add_section", i64("listId"), str("name")),
    sync_row<&commands::rename_section>("rename_section", i64("sectionId"), str("name")),
    sync_row<&commands::delete_section>("delete_section", i64("sectionId")),
    sync_row<&commands::set_section_archived>("set_section_archived", i64("sectionId"), boolean("archived")),
    sync_row<&commands::reorder_section>("reorder_section", i64("draggedId"), i64("targetId"), boolean("before")),
    sync_row<&commands::list_tasks>("list_tasks", i64("listId")),
    sync_row<&commands::list_tasks_with_archived>("list_tasks_with_archived", i64("listId")),
    sync_row<&commands::add_task>("add_task", i64("listId"), str("title"), opt_i64("sectionId"), opt_str("dueDate")),
    sync_row<&commands::add_subtask>("add_subtask", i64("parentId"), str("title")),
    sync_row<&commands::delete_task>("delete_task", i64("taskId")),
    sync_row<&commands::set_title>("set_title", i64("taskId"), str("title")),
    sync_row<&commands::set_notes>("set_notes", i64("taskId"), str("notes")),
    sync_row<&commands::set_due_date>("set_due_date", i64("taskId"), opt_str("date")),
    sync_row<&commands::set_recurrence>("set_recurrence", i64("taskId"), opt_str("recurrence")),
    sync_row<&commands::set_completed>("set_completed", i64("taskId"), boolean("completed"), str("completedOn")),
    sync_row<&commands::complete_recurring>("complete_recurring", i64("taskId"), str("nextDueDate"), str("completedOn")),
    sync_row<&commands::set_archived>("set_archived", i64("taskId"), boolean("archived")),
    sync_row<&commands::move_task>("move_task", i64("taskId"), i64("targetListId")),
    sync_row<&commands::move_task_into>("move_task_into", i64("taskId"), opt_i64("parentId"), i64("position")),
    sync_row<&commands::set_task_section>("set_task_section", i64("taskId"), opt_i64("sectionId")),
    sync_row<&commands::reorder_task>("reorder_task", i64("draggedId"), i64("targetId"), boolean("before")),
    sync_row<&commands::list_tasks_due_in_range>("list_tasks_due_in_range", str("from"), str("to")),
    sync_row<&commands::list_tasks_created_in_range>("list_tasks_created_in_range", str("from"), str("to")),
    sync_row<&commands::list_tasks_completed_in_range>("list_tasks_completed_in_range", str("from"), str("to")),
    sync_row<&commands::task_counts>("task_counts"),
    sync_row<&commands::due_task_counts>("due_task_counts", str("today")),
    sync_row<&commands::open_task_counts>("open_task_counts"),
};

}  // namespace app_lib::surface
