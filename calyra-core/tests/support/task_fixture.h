// A fresh database with helpers for building task trees in tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "support/db_test.h"
#include "support/result_helpers.h"

namespace calyra_core::testing {

class TaskFixture : public DbTest {
 protected:
  std::int64_t add(std::string_view title, std::optional<std::int64_t> section = std::nullopt,
                   std::int64_t list_id = kInbox) {
    return must(models::task::add_task_with(conn(), list_id, title, section, std::nullopt));
  }
  std::int64_t sub(std::int64_t parent, std::string_view title = "sub") {
    return must(models::task::add_subtask(conn(), parent, title));
  }
  std::int64_t add_list(std::string_view name) {
    return must(models::list::add_task_list_with_kind(conn(), name, std::nullopt, "list"));
  }
  std::int64_t add_section(std::string_view name, std::int64_t list_id = kInbox) {
    return must(models::section::add_section(conn(), list_id, name));
  }
  models::task::Task get(std::int64_t id) { return must(models::task::get_task(conn(), id)); }

  // Sets one column of one task directly, as a synced change or an older
  // write would have left it.
  void set_column(std::int64_t id, std::string_view column, const sql::Param& value) {
    must(conn().execute("UPDATE tasks SET " + std::string(column) + " = ?1 WHERE id = ?2", {value, id}));
  }
  std::string today() { return must(conn().query_row<std::string>("SELECT date('now')")); }

};

}  // namespace calyra_core::testing
