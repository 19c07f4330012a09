// The per-connection cache behind Connection::prepare_cached.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/sqlite.h"

namespace calyra_core::sql {

// Compiled statements keyed by their SQL text, least recently used first.
// A statement in use is taken out of the cache, so two users of the same text
// at once (a nested call) each get their own statement.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 256;

  struct Entry {
    std::string sql;
    Statement stmt;
  };

  // Removes and returns the statement for `sql`, when one is kept.
  std::optional<Entry> take(std::string_view sql);
  // Keeps a reset statement, dropping the least recently used one when full.
  void put(std::string sql, Statement stmt);

 private:
  std::vector<Entry> entries_;
};

}  // namespace calyra_core::sql
