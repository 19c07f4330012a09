// Test fixture of the appliers: a fully migrated database reached through
// the applier's connection interface, with one-line reads of what an
// operation left behind.
//
//   ApplyDb db;
//   EXPECT_EQ(db.apply(reading::apply_reading_list, "u1", "create", {}, R"({"name":"A"})", kT1), "ok");
//   EXPECT_EQ(db.cell("SELECT name FROM reading_lists WHERE uuid = 'u1'"), SqlValue("A"));
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "calyra_core/engine_error.h"
#include "calyra_core/sql_conn.h"
#include "support/temp_db.h"

namespace calyra_sync_engine::testing {

using calyra_core::EngineResult;
using calyra_core::SqlConn;
using calyra_core::SqlRow;
using calyra_core::SqlValue;

using ApplierFn = EngineResult<void> (*)(SqlConn&, std::string_view, std::string_view, std::optional<std::string_view>,
                                         std::optional<std::string_view>, std::string_view);

}  // namespace calyra_sync_engine::testing

namespace calyra_core {
// How a failed expectation shows a value: 42, 'text', NULL, blob(3).
void PrintTo(const SqlValue& v, std::ostream* os);
}  // namespace calyra_core

namespace calyra_sync_engine::testing {

// Timestamps in operation form, each later than the one before.
inline constexpr std::string_view kT0 = "2024-05-01 10:00:00.000";
inline constexpr std::string_view kT1 = "2024-05-01 10:00:01.000";
inline constexpr std::string_view kT2 = "2024-05-01 10:00:02.000";
inline constexpr std::string_view kT3 = "2024-05-01 10:00:03.000";

// The timestamp `ms` milliseconds after kT1, for tables of cases that each
// need a later time than the case before.
std::string fmt_ts(int ms);

// "ok", or the display text of the error.
inline std::string result_text(const EngineResult<void>& r) { return r ? std::string("ok") : r.error().display(); }

class ApplyDb {
 public:
  ApplyDb() : conn_(db_.conn()) {}

  SqlConn& conn() { return conn_; }
  calyra_core::sql::Connection& raw() { return db_.conn(); }

  // Runs one operation through `f`; "ok" or the error's display text.
  std::string apply(ApplierFn f, std::string_view uuid, std::string_view op,
                    std::optional<std::string_view> field = std::nullopt,
                    std::optional<std::string_view> value = std::nullopt, std::string_view ts = kT1) {
    return result_text(f(conn_, uuid, op, field, value, ts));
  }

  // The first column of the first row of `sql`; Null for no row.
  SqlValue cell(std::string_view sql) {
    auto row = conn_.query_opt(sql, {});
    if (!row || !*row || (*row)->empty()) return SqlValue();
    return (**row)[0];
  }

  // The whole first row; empty for no row or an error.
  SqlRow row(std::string_view sql) {
    auto r = conn_.query_opt(sql, {});
    return r && *r ? **r : SqlRow{};
  }

  std::int64_t count(std::string_view sql) {
    const SqlValue v = cell(sql);
    return v.integer() ? *v.integer() : -1;
  }

  // Runs fixed SQL that sets up a case; fails the test on an error.
  void exec(std::string_view sql);

 private:
  calyra_core::testing::TempDb db_;
  calyra_core::SqlConnAdapter conn_;
};

}  // namespace calyra_sync_engine::testing
