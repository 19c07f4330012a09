/*
 * Lends compiled statements out by moving them: prepare_cached takes a kept entry or compiles a
 * new one, and the CachedStatement destructor puts it back at the newest end. The CachedStatement
 * points into the connection's cache without owning it, so it must not outlive that cache.
 */
#include "statement_cache.h"

#include <iterator>
#include <utility>

namespace calyra_core::sql {

std::optional<StatementCache::Entry> StatementCache::take(std::string_view sql) {
  const auto found = index_.find(sql);
  if (found == index_.end()) return std::nullopt;
  const auto entry = found->second;
  // The index entry goes first: its key views the string that the next line moves away.
  index_.erase(found);
  Entry taken = std::move(*entry);
  entries_.erase(entry);
  return taken;
}

void StatementCache::put(std::string sql, Statement stmt) {
  if (entries_.size() >= kCapacity) {
    const auto oldest = entries_.begin();
    // Nested use can leave two entries with the same text, so the iterator decides which index
    // entry goes.
    auto [from, to] = index_.equal_range(oldest->sql);
    for (; from != to; ++from) {
      if (from->second == oldest) {
        index_.erase(from);
        break;
      }
    }
    entries_.erase(oldest);
  }
  entries_.push_back(Entry{std::move(sql), std::move(stmt)});
  const auto added = std::prev(entries_.end());
  index_.emplace(std::string_view(added->sql), added);
}

// Nulling the source's cache pointer keeps its destructor from returning the statement a second
// time.
CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : cache_(std::exchange(other.cache_, nullptr)),
      sql_(std::move(other.sql_)),
      stmt_(std::move(other.stmt_)) {}

CachedStatement::~CachedStatement() {
  if (!cache_ || !stmt_.handle()) return;
  // A statement left mid-way would keep its read transaction open.
  sqlite3_reset(stmt_.handle());
  // A reset keeps bound values; clearing them stops the next user from inheriting them.
  sqlite3_clear_bindings(stmt_.handle());
  cache_->put(std::move(sql_), std::move(stmt_));
}

CoreResult<CachedStatement> Connection::prepare_cached(std::string_view sql) const {
  if (!cache_) cache_ = std::make_unique<StatementCache>();
  if (auto kept = cache_->take(sql)) {
    return CachedStatement(cache_.get(), std::move(kept->sql), std::move(kept->stmt));
  }
  auto stmt = prepare(sql);
  if (!stmt) return fail(stmt.error());
  return CachedStatement(cache_.get(), std::string(sql), std::move(*stmt));
}

CoreResult<int> Connection::execute_cached(std::string_view sql, Params params) const {
  auto stmt = prepare_cached(sql);
  if (!stmt) return fail(stmt.error());
  if (auto b = (*stmt)->bind(params); !b) return fail(b.error());
  return (*stmt)->run();
}

}  // namespace calyra_core::sql
