// The full-text indexes over content tables: one FTS5 external-content table
// per content table, kept current by three triggers on it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace calyra_core::db::migrations {

struct FtsIndex {
  std::string_view fts;    // the FTS5 table, e.g. "task_fts"
  std::string_view table;  // its content table, e.g. "tasks"; names the triggers
  std::initializer_list<std::string_view> columns;  // indexed columns, in order
};

// The statements that create `index` and its triggers <table>_fts_ai,
// <table>_fts_ad and <table>_fts_au (the last fires only on updates of the
// indexed columns), followed by the 'rebuild' command that indexes the rows
// already in the table.
std::string fts_index_sql(const FtsIndex& index);

}  // namespace calyra_core::db::migrations
