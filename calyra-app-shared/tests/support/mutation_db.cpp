/*
 * Turns what a mutation did into values a test can compare. The log and the history are read back
 * as rows in id order, and the whole database becomes one string, which expect_refused compares
 * after each failing call. FakeHook records its calls in the same LogRow form, so hook calls and
 * log rows can be checked alike. The PrintTo overloads are what gtest uses to show these rows in a
 * failed comparison.
 */
#include "support/mutation_db.h"

#include <variant>

#include <sqlite3.h>

#include <fmt/format.h>

namespace calyra_app_shared::testing {
namespace {

std::string shown(const std::optional<std::string>& text) { return text ? "'" + *text + "'" : "none"; }

// Marks the type as well as the value, so cells that differ only in type differ in a snapshot: the
// integer 7 gives 7, the text 7 gives '7' and a blob of the one byte 0x7f gives x'7f'.
std::string cell_text(const calyra_core::sql::Value& v) {
  struct Text {
    std::string operator()(std::monostate) const { return "NULL"; }
    std::string operator()(std::int64_t i) const { return fmt::format("{}", i); }
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(const std::string& s) const { return fmt::format("'{}'", s); }
    std::string operator()(const calyra_core::sql::Blob& b) const {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string hex = "x'";
      // Two digits for each byte, and three more characters for the x and the two quotes.
      hex.reserve(b.size() * 2 + 3);
      for (std::uint8_t byte : b) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
      }
      return hex + "'";
    }
  };
  return std::visit(Text{}, v);
}

}  // namespace

void PrintTo(const LogRow& row, std::ostream* out) {
  *out << "{" << row.entity_type << " " << row.entity_uuid << " " << row.operation << " field " << shown(row.field)
       << " value " << shown(row.value) << "}";
}

void PrintTo(const HistoryRow& row, std::ostream* out) {
  PrintTo(row.op, out);
  *out << " origin " << row.origin << " scope " << shown(row.scope_uuid);
}

mutations::ResealHook FakeHook::hook() {
  // The closure keeps a pointer to this FakeHook, which must outlive it. Changes to handled,
  // handle_all or fail_at after hook() still take effect.
  return [this](const calyra_core::sql::Connection&, std::string_view type, std::string_view uuid,
                std::string_view operation, std::optional<std::string_view> field,
                std::optional<std::string_view> value) -> vaults::ResealResult {
    // The arguments are views, so the record keeps copies that stay valid after the call.
    auto text = [](std::optional<std::string_view> v) {
      return v ? std::optional<std::string>(*v) : std::nullopt;
    };
    calls.push_back(LogRow{std::string(type), std::string(uuid), std::string(operation), text(field), text(value)});
    // The call is already in the list here, so its 0-based number is size minus one: with fail_at
    // 0 the first call makes the size 1 and fails. A failing call is therefore recorded too.
    if (fail_at && calls.size() == *fail_at + 1) return std::unexpected(vaults::ResealError(failure));
    return handle_all || handled.contains(std::string(uuid));
  };
}

std::vector<LogRow> MutationTest::log_rows() {
  return must(conn().query_map(
      "SELECT entity_type, entity_uuid, operation, field, value FROM sync_log ORDER BY id", {},
      [](const calyra_core::sql::Row& r) {
        return LogRow{r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2),
                      r.get<std::optional<std::string>>(3), r.get<std::optional<std::string>>(4)};
      }));
}

std::vector<HistoryRow> MutationTest::history_rows() {
  return must(conn().query_map(
      "SELECT entity_type, entity_uuid, operation, field, value, origin, scope_uuid FROM history_log ORDER BY id",
      {}, [](const calyra_core::sql::Row& r) {
        return HistoryRow{LogRow{r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2),
                                 r.get<std::optional<std::string>>(3), r.get<std::optional<std::string>>(4)},
                          r.get<std::string>(5), r.get<std::optional<std::string>>(6)};
      }));
}

void MutationTest::expect_refused(const std::vector<Refusal>& cases) {
  // Taken once for all cases, so a case that changes the database also makes the later ones fail;
  // the first failure is the one to look at.
  const std::string before = snapshot();
  const std::size_t calls = fake.calls.size();
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), c.error);
    EXPECT_EQ(snapshot(), before);
  }
  // Compared with the count at the start, so hook calls made earlier in the test do no harm.
  EXPECT_EQ(fake.calls.size(), calls);
}

std::string MutationTest::last_timestamp() {
  // Newest means the highest id, not the latest timestamp.
  return must(conn().query_row<std::string>("SELECT timestamp FROM sync_log ORDER BY id DESC LIMIT 1"));
}

void copy_database(const calyra_core::sql::Connection& from, const calyra_core::sql::Connection& to) {
  // SQLite takes the destination first and leaves an error of this call on the destination
  // connection.
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  ASSERT_NE(backup, nullptr) << sqlite3_errmsg(to.handle());
  // With -1 all pages are copied in one step, so success is SQLITE_DONE, not SQLITE_OK. A failure
  // here must not return early, because the finish call below releases the backup.
  EXPECT_EQ(sqlite3_backup_step(backup, -1), SQLITE_DONE);
  EXPECT_EQ(sqlite3_backup_finish(backup), SQLITE_OK);
}

std::string database_snapshot(const calyra_core::sql::Connection& conn, const std::set<std::string_view>& left_out) {
  // SQLite's own tables, such as sqlite_sequence, are left out: an autoincrement counter that
  // moved does not count as a change.
  const auto tables = must(conn.query_map(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {},
      [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); }));
  std::string out;
  for (const std::string& table : tables) {
    out += table + ":\n";
    // Names come from the schema itself; this is a test reading its own file.
    const auto rows = must(conn.query_map(fmt::format("SELECT * FROM \"{}\" ORDER BY 1", table), {},
                                          [&](const calyra_core::sql::Row& r) {
                                            std::string line;
                                            for (int i = 0; i < r.column_count(); ++i) {
                                              if (left_out.contains(r.column_name(i))) continue;
                                              // The bar depends on the column's index, so a row
                                              // whose first column is left out begins with one.
                                              line += (i ? "|" : "") + cell_text(r.value(i));
                                            }
                                            return line;
                                          }));
    for (const std::string& line : rows) out += line + "\n";
  }
  return out;
}

}  // namespace calyra_app_shared::testing
