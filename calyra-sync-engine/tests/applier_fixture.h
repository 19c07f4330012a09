// A migrated database to apply pulled operations to, with short readers of
// the rows they leave.
//
//   EXPECT_EQ(apply("task", kTask, "create", {}, R"({"title":"A"})"), "applied");
//   EXPECT_EQ(cols("tasks", kTask, "title, position"), "A|1000");
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "calyra_sync_engine/dispatcher.h"
#include "support/temp_db.h"

namespace calyra_sync_engine::testing {

class ApplierTest : public ::testing::Test {
 protected:
  // Operation timestamps in increasing order.
  static constexpr std::string_view kT0 = "2026-03-01 09:00:00.000";
  static constexpr std::string_view kT1 = "2026-03-01 10:00:00.000";
  static constexpr std::string_view kT2 = "2026-03-01 11:00:00.000";
  static constexpr std::string_view kT3 = "2026-03-01 12:00:00.000";

  // A value naming a parent: {"<key>":"<uuid>"<rest>}.
  static std::string with_ref(std::string_view key, std::string_view uuid, const std::string& rest = "") {
    return "{\"" + std::string(key) + "\":\"" + std::string(uuid) + "\"" + rest + "}";
  }

  calyra_core::sql::Connection& conn() { return db_.conn(); }
  std::string db_path() const { return db_.path(); }

  // The entry's result: "applied", "unknown field" or the error's display.
  std::string apply(std::string_view type, std::string_view uuid, std::string_view op, OptText field = {},
                    OptText value = {}, std::string_view ts = kT1) {
    auto r = apply_incoming_op(conn(), type, uuid, op, field, value, ts);
    if (!r) return r.error().display();
    switch (*r) {
      case OpOutcome::Applied:
        return "applied";
      case OpOutcome::UnknownField:
        return "unknown field";
      case OpOutcome::NotHandled:
        return "not handled";
    }
    return "?";
  }

  // A row made by a create applied at kT0, which must succeed.
  void create(std::string_view type, std::string_view uuid, const std::string& value) {
    ASSERT_EQ(apply(type, uuid, "create", {}, value, kT0), "applied") << type << " " << value;
  }

  // The columns `columns` of the row of `table` with `uuid`, joined by "|"
  // (NULL as "NULL"); "none" when no row has the uuid.
  std::string cols(std::string_view table, std::string_view uuid, std::string_view columns) {
    return query("SELECT " + std::string(columns) + " FROM " + std::string(table) + " WHERE uuid = ?1", uuid);
  }

  // The first row of `sql` (?1 = key), its columns joined by "|"; "none"
  // when it yields no row.
  std::string query(const std::string& sql, std::optional<std::string_view> key = {}) {
    auto stmt = conn().prepare(sql);
    EXPECT_TRUE(stmt) << stmt.error().display();
    if (!stmt) return "error";
    if (key) {
      EXPECT_TRUE(stmt->bind({std::string(*key)}));
    }
    auto more = stmt->step();
    EXPECT_TRUE(more) << more.error().display();
    if (!more || !*more) return "none";
    const auto row = stmt->row();
    std::string out;
    for (int i = 0; i < row.column_count(); ++i) {
      if (i) out += "|";
      auto v = row.get<std::optional<std::string>>(i);
      out += v ? *v : "NULL";
    }
    return out;
  }

  void exec(std::string_view sql) {
    auto r = conn().execute_batch(sql);
    ASSERT_TRUE(r) << r.error().display();
  }

  // Every row of every table the appliers write, as one text: equal before
  // and after an operation means it wrote nothing.
  std::string snapshot() {
    std::string out;
    for (const char* table : {"lists", "sections", "tasks", "calendars", "events"}) {
      auto rows = conn().query_map(std::string("SELECT * FROM ") + table + " ORDER BY id", {},
                                   [](const calyra_core::sql::Row& r) {
                                     std::string line;
                                     for (int i = 0; i < r.column_count(); ++i) {
                                       auto v = r.get<std::optional<std::string>>(i);
                                       line += (v ? *v : "NULL") + "|";
                                     }
                                     return line;
                                   });
      EXPECT_TRUE(rows) << rows.error().display();
      if (!rows) continue;
      out += table;
      out += ":\n";
      for (const auto& line : *rows) out += line + "\n";
    }
    return out;
  }

 private:
  calyra_core::testing::TempDb db_;
};

}  // namespace calyra_sync_engine::testing
