// The per-connection cache behind Connection::prepare_cached.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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
  // Least recently used first; the index finds an entry by its text (a
  // view of the entry's own string, which a list node keeps in place) in
  // constant time, so a connection that runs many statements does not walk
  // and shift the whole cache on every one.
  std::list<Entry> entries_;
  std::unordered_multimap<std::string_view, std::list<Entry>::iterator> index_;
};

}  // namespace calyra_core::sql
