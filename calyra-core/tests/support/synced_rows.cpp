/*
 * Turns tables into comparable text by building one SELECT per table from the schema itself, so a
 * newly added column is compared without a change here. Table and column names go into the SQL
 * unquoted and must be plain identifiers.
 */
#include "support/synced_rows.h"

#include <map>

namespace calyra_core::testing {
namespace {

// The SELECT that gives one line per row of `table`.
std::string table_sql(const sql::Connection& conn, std::string_view table, const std::set<std::string_view>& left_out) {
  const std::string name(table);
  std::map<std::string, std::string> foreign;
  auto fks = conn.query_map("PRAGMA foreign_key_list(" + name + ")", {},
                            [](const sql::Row& r) { return std::pair(r.get<std::string>(3), r.get<std::string>(2)); });
  if (fks) foreign.insert(fks->begin(), fks->end());
  auto columns =
      conn.query_map("PRAGMA table_info(" + name + ")", {}, [](const sql::Row& r) { return r.get<std::string>(1); });
  std::string select = "SELECT '" + name + " ' || uuid";
  for (const std::string& c : columns.value_or(std::vector<std::string>{})) {
    if (c == "id" || left_out.contains(c) || left_out.contains(name + "." + c)) continue;
    // quote() turns NULL into the text NULL; a bare NULL would make the whole concatenated line
    // NULL.
    std::string read = "quote(x." + c + ")";
    if (auto f = foreign.find(c); f != foreign.end()) {
      // Falls back to the raw value when no row has that id, so a null or dangling reference still
      // shows.
      read = "COALESCE((SELECT quote(uuid) FROM " + f->second + " WHERE id = x." + c + "), quote(x." + c + "))";
      if (f->second == "lists") read = "(CASE WHEN x." + c + " = 1 THEN 'inbox' ELSE " + read + " END)";
    }
    select += " || ' " + c + "=' || " + read;
  }
  return select + " FROM " + name + " x ORDER BY uuid";
}

}  // namespace

std::string synced_rows(const sql::Connection& conn, const std::vector<std::string_view>& tables,
                        const std::set<std::string_view>& left_out) {
  std::string out;
  for (std::string_view table : tables) {
    auto lines =
        conn.query_map(table_sql(conn, table, left_out), {}, [](const sql::Row& r) { return r.get<std::string>(0); });
    if (!lines) return "reading " + std::string(table) + " failed: " + lines.error().display();
    for (const std::string& line : *lines) out += line + "\n";
  }
  return out;
}

}  // namespace calyra_core::testing
