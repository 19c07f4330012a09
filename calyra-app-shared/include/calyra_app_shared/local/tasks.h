// The local commands of tasks: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

// A task; its times of creation, change and deletion are not sent.
struct TaskDto {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t list_id = 0;
  std::string title;
  bool completed = false;
  std::optional<std::string> completed_at;
  std::optional<std::string> due_date;
  std::int64_t position = 0;
  std::optional<std::int64_t> section_id;
  std::optional<std::string> archived_at;
  std::string notes;
  // The stored rule's JSON text, sent as one JSON string.
  std::optional<std::string> recurrence;
  std::optional<std::int64_t> parent_id;
  bool auto_completed = false;

  // Takes over the row's texts: a long list is thousands of them.
  static TaskDto from(calyra_core::models::task::Task row);
  bool operator==(const TaskDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{json_field("id", &TaskDto::id),
                                                 json_field("uuid", &TaskDto::uuid),
                                                 json_field("listId", &TaskDto::list_id),
                                                 json_field("title", &TaskDto::title),
                                                 json_field("completed", &TaskDto::completed),
                                                 json_field("completedAt", &TaskDto::completed_at),
                                                 json_field("dueDate", &TaskDto::due_date),
                                                 json_field("position", &TaskDto::position),
                                                 json_field("sectionId", &TaskDto::section_id),
                                                 json_field("archivedAt", &TaskDto::archived_at),
                                                 json_field("notes", &TaskDto::notes),
                                                 json_field("recurrence", &TaskDto::recurrence),
                                                 json_field("parentId", &TaskDto::parent_id),
                                                 json_field("autoCompleted", &TaskDto::auto_completed)};
};

// A task list or group; null parent at the top level.
struct ListDto {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  std::optional<std::int64_t> parent_id;
  std::int64_t position = 0;
  std::string kind;

  static ListDto from(const calyra_core::models::list::TaskList& row);
  bool operator==(const ListDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{json_field("id", &ListDto::id),
                                                 json_field("uuid", &ListDto::uuid),
                                                 json_field("name", &ListDto::name),
                                                 json_field("parentId", &ListDto::parent_id),
                                                 json_field("position", &ListDto::position),
                                                 json_field("kind", &ListDto::kind)};
};

// A section of a list.
struct SectionDto {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t list_id = 0;
  std::string name;
  std::int64_t position = 0;
  std::optional<std::string> archived_at;

  static SectionDto from(const calyra_core::models::section::Section& row);
  bool operator==(const SectionDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{json_field("id", &SectionDto::id),
                                                 json_field("uuid", &SectionDto::uuid),
                                                 json_field("listId", &SectionDto::list_id),
                                                 json_field("name", &SectionDto::name),
                                                 json_field("position", &SectionDto::position),
                                                 json_field("archivedAt", &SectionDto::archived_at)};
};

// One list's counted tasks: the open ones and all of them.
struct TaskCountsDto {
  std::int64_t open = 0;
  std::int64_t total = 0;

  bool operator==(const TaskCountsDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("open", &TaskCountsDto::open), json_field("total", &TaskCountsDto::total)};
};

Answer<std::vector<ListDto>> list_lists(const calyra_core::sql::Connection& db);
Answer<std::vector<TaskDto>> list_tasks(const calyra_core::sql::Connection& db, std::int64_t list_id);
Answer<std::vector<TaskDto>> list_tasks_with_archived(const calyra_core::sql::Connection& db, std::int64_t list_id);
Answer<std::vector<SectionDto>> list_sections(const calyra_core::sql::Connection& db, std::int64_t list_id);
Answer<std::map<std::int64_t, TaskCountsDto>> task_counts(const calyra_core::sql::Connection& db);
// Open tasks due on or before `today`, compared as text.
Answer<std::map<std::int64_t, std::int64_t>> due_task_counts(const calyra_core::sql::Connection& db, std::string today);
Answer<std::map<std::int64_t, std::int64_t>> open_task_counts(const calyra_core::sql::Connection& db);
Answer<std::vector<TaskDto>> list_tasks_due_in_range(const calyra_core::sql::Connection& db, std::string from,
                                                     std::string to);
Answer<std::vector<TaskDto>> list_tasks_created_in_range(const calyra_core::sql::Connection& db, std::string from,
                                                         std::string to);
Answer<std::vector<TaskDto>> list_tasks_completed_in_range(const calyra_core::sql::Connection& db, std::string from,
                                                           std::string to);
// A new top-level list, last among them, of `kind` ("list" when absent);
// any kind but "list" and "group" is refused by the model. Answers its id.
Answer<std::int64_t> add_task_list(const calyra_core::sql::Connection& db, std::string name,
                                   std::optional<std::string> kind);
Answer<std::monostate> rename_task_list(const calyra_core::sql::Connection& db, std::int64_t list_id, std::string name);
Answer<std::monostate> delete_task_list(const calyra_core::sql::Connection& db, std::int64_t list_id);
Answer<std::monostate> move_list_into(const calyra_core::sql::Connection& db, std::int64_t dragged_id,
                                      std::int64_t new_parent_id);
Answer<std::monostate> reorder_list(const calyra_core::sql::Connection& db, std::int64_t dragged_id,
                                    std::int64_t target_id, bool before);
// A new last section of the list; answers its id.
Answer<std::int64_t> add_section(const calyra_core::sql::Connection& db, std::int64_t list_id, std::string name);
Answer<std::monostate> rename_section(const calyra_core::sql::Connection& db, std::int64_t section_id,
                                      std::string name);
Answer<std::monostate> delete_section(const calyra_core::sql::Connection& db, std::int64_t section_id);
Answer<std::monostate> set_section_archived(const calyra_core::sql::Connection& db, std::int64_t section_id,
                                            bool archived);
Answer<std::monostate> reorder_section(const calyra_core::sql::Connection& db, std::int64_t dragged_id,
                                       std::int64_t target_id, bool before);
// A new top-level task of the list (and section); answers its id.
Answer<std::int64_t> add_task(const calyra_core::sql::Connection& db, std::int64_t list_id, std::string title,
                              std::optional<std::int64_t> section_id, std::optional<std::string> due_date);
// A new last child of the parent task; answers its id.
Answer<std::int64_t> add_subtask(const calyra_core::sql::Connection& db, std::int64_t parent_id, std::string title);
Answer<std::monostate> delete_task(const calyra_core::sql::Connection& db, std::int64_t task_id);
Answer<std::monostate> set_title(const calyra_core::sql::Connection& db, std::int64_t task_id, std::string title);
Answer<std::monostate> set_notes(const calyra_core::sql::Connection& db, std::int64_t task_id, std::string notes);
// Null clears the due date.
Answer<std::monostate> set_due_date(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                    std::optional<std::string> date);
// The rule's JSON text as sent; null clears it.
Answer<std::monostate> set_recurrence(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                      std::optional<std::string> recurrence);
Answer<std::monostate> set_completed(const calyra_core::sql::Connection& db, std::int64_t task_id, bool completed,
                                     std::string completed_on);
// Completes the recurring task and answers the id of its next occurrence.
Answer<std::int64_t> complete_recurring(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                        std::string next_due_date, std::string completed_on);
Answer<std::monostate> set_archived(const calyra_core::sql::Connection& db, std::int64_t task_id, bool archived);
Answer<std::monostate> move_task(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                 std::int64_t target_list_id);
// Null parent makes it a top-level task.
Answer<std::monostate> move_task_into(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                      std::optional<std::int64_t> parent_id, std::int64_t position);
// Null takes it out of any section.
Answer<std::monostate> set_task_section(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                        std::optional<std::int64_t> section_id);
Answer<std::monostate> reorder_task(const calyra_core::sql::Connection& db, std::int64_t dragged_id,
                                    std::int64_t target_id, bool before);

}  // namespace calyra_app_shared::local
