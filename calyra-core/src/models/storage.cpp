/*
 * Splits the size of the database among a few feature categories. usage_by_category sums the page
 * bytes that SQLite's dbstat table reports per table and index, and storage_category maps each
 * name to a category by its prefix. Bytes that no name accounts for go to system, which brings the
 * total up to the size of the whole database.
 */
#include "calyra_core/models/storage.h"

#include <array>
#include <utility>

namespace calyra_core::models {
namespace {

// Searched in order; the first prefix that matches decides.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kCategories{{
    {"email_attachments", "email"}, {"email_accounts", "email"},  {"email_messages", "email"},
    {"email_folders", "email"},     {"email_drafts", "email"},    {"note_attachments", "notes"},
    {"note_db_tables", "notes"},    {"note_db_fields", "notes"},  {"note_db_rows", "notes"},
    {"note_db_views", "notes"},     {"note_page_tags", "notes"},  {"note_block_fts", "notes"},
    {"note_page_fts", "notes"},     {"note_blocks", "notes"},     {"note_pages", "notes"},
    {"note_tags", "notes"},         {"project_items", "projects"}, {"project_links", "projects"},
    {"projects", "projects"},       {"reading_lists", "reading"}, {"saved_pages", "reading"},
    {"calendars", "calendar"},      {"events", "calendar"},       {"sections", "todo"},
    {"tasks", "todo"},              {"lists", "todo"},            {"sync_log", "system"},
    {"sync_state", "system"},
}};

// An index counts with its table: idx_tasks_due becomes tasks_due, and sqlite_autoindex_projects_1
// becomes projects_1.
std::string_view strip_index_prefix(std::string_view name) {
  constexpr std::string_view kIdx = "idx_";
  constexpr std::string_view kAuto = "sqlite_autoindex_";
  if (name.size() >= kIdx.size() && name.starts_with(kIdx)) return name.substr(kIdx.size());
  if (name.size() > 16 && name.starts_with(kAuto)) return name.substr(kAuto.size());
  return name;
}

bool prefix_matches(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  // The prefix must be followed by an underscore or by the end of the name, so tasks_due matches
  // tasks but tasksets does not.
  return name.size() == prefix.size() || name[prefix.size()] == '_';
}

}  // namespace

std::string storage_category(std::string_view name) {
  const std::string_view stripped = strip_index_prefix(name);
  for (const auto& [prefix, category] : kCategories) {
    if (prefix_matches(stripped, prefix)) return std::string(category);
  }
  // Names that no prefix covers, such as SQLite's own sqlite_schema, count as system.
  return "system";
}

}  // namespace calyra_core::models

namespace calyra_core::models::storage {

CoreResult<std::map<std::string, std::int64_t>> usage_by_category(const sql::Connection& conn) {
  std::map<std::string, std::int64_t> usage;
  auto stmt = conn.prepare("SELECT name, SUM(pgsize) AS bytes FROM dbstat GROUP BY name");
  if (!stmt) return fail(stmt.error());
  for (;;) {
    auto more = stmt->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    const sql::Row row = stmt->row();
    // Several names share a category, so their bytes are added up; the map starts a new category
    // at 0.
    usage[storage_category(row.get<std::string>(0))] += row.get<std::int64_t>(1);
  }
  auto page_count = conn.query_row<std::int64_t>("PRAGMA page_count");
  if (!page_count) return fail(page_count.error());
  auto page_size = conn.query_row<std::int64_t>("PRAGMA page_size");
  if (!page_size) return fail(page_size.error());

  std::int64_t sum = 0;
  for (const auto& [_, bytes] : usage) sum += bytes;
  // Pages on SQLite's free list belong to no table, so dbstat leaves them out. With 100 pages of
  // 4096 bytes and 401408 bytes counted, the remaining 8192 are added to system. A zero or
  // negative difference adds nothing.
  const std::int64_t remainder = *page_count * *page_size - sum;
  if (remainder > 0) usage["system"] += remainder;
  return usage;
}

}  // namespace calyra_core::models::storage
