// A migrated database and short helpers for the note model tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "calyra_core/models/note_page.h"
#include "support/result_helpers.h"
#include "support/temp_db.h"

namespace calyra_core::testing {

class NotesTest : public ::testing::Test {
 protected:
  sql::Connection& conn() { return db_.conn(); }

  // A new page of kind 'page'; its id.
  std::int64_t page(std::optional<std::int64_t> parent = std::nullopt, std::string_view title = "p",
                    std::optional<std::string_view> uuid = std::nullopt) {
    auto out = must(models::note_page::add(conn(), parent, title, "page", uuid));
    EXPECT_TRUE(out.created());
    return out.id;
  }

  std::int64_t count(const std::string& sql) { return must(conn().query_row<std::int64_t>(sql)); }

  // Stamps a row deleted long ago, as an earlier delete would have left it.
  void mark_deleted_long_ago(const std::string& table, std::int64_t id) {
    must(conn().execute("UPDATE " + table + " SET deleted_at = '2000-01-01 00:00:00', "
                        "updated_at = '2000-01-01 00:00:00' WHERE id = ?1",
                        {id}));
  }

 private:
  TempDb db_;
};

}  // namespace calyra_core::testing
