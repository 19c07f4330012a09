#include "migrations/fts.h"

#include <fmt/format.h>

#include <string>

namespace calyra_core::db::migrations {
namespace {

// "a, b" for the columns; with a prefix, "new.a, new.b".
std::string column_list(const FtsIndex& index, std::string_view prefix = {}) {
  std::string out;
  for (auto c : index.columns) {
    if (!out.empty()) out += ", ";
    out += prefix;
    out += c;
  }
  return out;
}

}  // namespace

std::string fts_index_sql(const FtsIndex& index) {
  const auto cols = column_list(index);
  const auto news = column_list(index, "new.");
  const auto olds = column_list(index, "old.");
  // An external-content index stores no text of its own: a 'delete' command
  // must name the values that were indexed, so the update trigger removes
  // the old values before it adds the new ones.
  const auto insert_new = fmt::format("INSERT INTO {0}(rowid, {1}) VALUES (new.id, {2});", index.fts, cols, news);
  const auto delete_old =
      fmt::format("INSERT INTO {0}({0}, rowid, {1}) VALUES ('delete', old.id, {2});", index.fts, cols, olds);
  return fmt::format(
      "CREATE VIRTUAL TABLE {fts} USING fts5({cols}, content='{table}', content_rowid='id', "
      "tokenize='unicode61 remove_diacritics 2');\n"
      "CREATE TRIGGER {table}_fts_ai AFTER INSERT ON {table} BEGIN\n  {ins}\nEND;\n"
      "CREATE TRIGGER {table}_fts_ad AFTER DELETE ON {table} BEGIN\n  {del}\nEND;\n"
      "CREATE TRIGGER {table}_fts_au AFTER UPDATE OF {cols} ON {table} BEGIN\n  {del}\n  {ins}\nEND;\n"
      "INSERT INTO {fts}({fts}) VALUES ('rebuild');\n",
      fmt::arg("fts", index.fts), fmt::arg("table", index.table), fmt::arg("cols", cols),
      fmt::arg("ins", insert_new), fmt::arg("del", delete_old));
}

}  // namespace calyra_core::db::migrations
