// The task, list and section commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kTaskRows[] = {
    sync_row<kNotInThisBuild>("list_lists"),
    sync_row<kNotInThisBuild>("add_task_list", str("name"), opt_str("kind")),
    sync_row<kNotInThisBuild>("rename_task_list", i64("listId"), str("name")),
    sync_row<kNotInThisBuild>("delete_task_list", i64("listId")),
    sync_row<kNotInThisBuild>("move_list_into", i64("draggedId"), i64("newParentId")),
    sync_row<kNotInThisBuild>("reorder_list", i64("draggedId"), i64("targetId"), boolean("before")),
    sync_row<kNotInThisBuild>("list_sections", i64("listId")),
    sync_row<kNotInThisBuild>("add_section", i64("listId"), str("name")),
    sync_row<kNotInThisBuild>("rename_section", i64("sectionId"), str("name")),
    sync_row<kNotInThisBuild>("delete_section", i64("sectionId")),
    sync_row<kNotInThisBuild>("set_section_archived", i64("sectionId"), boolean("archived")),
    sync_row<kNotInThisBuild>("reorder_section", i64("draggedId"), i64("targetId"), boolean("before")),
    sync_row<kNotInThisBuild>("list_tasks", i64("listId")),
    sync_row<kNotInThisBuild>("list_tasks_with_archived", i64("listId")),
    sync_row<kNotInThisBuild>("add_task", i64("listId"), str("title"), opt_i64("sectionId"), opt_str("dueDate")),
    sync_row<kNotInThisBuild>("add_subtask", i64("parentId"), str("title")),
    sync_row<kNotInThisBuild>("delete_task", i64("taskId")),
    sync_row<kNotInThisBuild>("set_title", i64("taskId"), str("title")),
    sync_row<kNotInThisBuild>("set_notes", i64("taskId"), str("notes")),
    sync_row<kNotInThisBuild>("set_due_date", i64("taskId"), opt_str("date")),
    sync_row<kNotInThisBuild>("set_recurrence", i64("taskId"), opt_str("recurrence")),
    sync_row<kNotInThisBuild>("set_completed", i64("taskId"), boolean("completed"), str("completedOn")),
    sync_row<kNotInThisBuild>("complete_recurring", i64("taskId"), str("nextDueDate"), str("completedOn")),
    sync_row<kNotInThisBuild>("set_archived", i64("taskId"), boolean("archived")),
    sync_row<kNotInThisBuild>("move_task", i64("taskId"), i64("targetListId")),
    sync_row<kNotInThisBuild>("move_task_into", i64("taskId"), opt_i64("parentId"), i64("position")),
    sync_row<kNotInThisBuild>("set_task_section", i64("taskId"), opt_i64("sectionId")),
    sync_row<kNotInThisBuild>("reorder_task", i64("draggedId"), i64("targetId"), boolean("before")),
    sync_row<kNotInThisBuild>("list_tasks_due_in_range", str("from"), str("to")),
    sync_row<kNotInThisBuild>("list_tasks_created_in_range", str("from"), str("to")),
    sync_row<kNotInThisBuild>("list_tasks_completed_in_range", str("from"), str("to")),
    sync_row<kNotInThisBuild>("task_counts"),
    sync_row<kNotInThisBuild>("due_task_counts", str("today")),
    sync_row<kNotInThisBuild>("open_task_counts"),
};

}  // namespace app_lib::surface
