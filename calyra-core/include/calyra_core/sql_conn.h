// SqlConn: the small connection interface the change applier, the history
// writer and the operation clock run their SQL through, so that they work
// over any SQLite connection.
//
//   execute(sql, {params})    runs one statement that yields no row; returns
//                             the number of rows it changed
//   query_opt(sql, {params})  the first row's columns, or nothing for no row
//
// Parameters bind to ?1, ?2, ... in order; their count must match the
// statement's. Every failure carries SQLite's message: EngineError::Transient
// when the database itself failed (busy, locked, full, I/O, out of memory),
// else EngineError::Backend. Neither operation opens a transaction.
//
// SqlConnAdapter is the interface over the data core's sql::Connection. It
// compiles each SQL text once per connection and keeps it in the
// connection's statement cache, so an adapter costs nothing to make: make
// one wherever a sql::Connection is at hand.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "calyra_core/engine_error.h"
#include "calyra_core/sql_value.h"
#include "calyra_core/sqlite.h"

namespace calyra_core {

// The column values of one result row, in column order.
using SqlRow = std::vector<SqlValue>;

class SqlConn {
 public:
  virtual ~SqlConn() = default;

  virtual EngineResult<std::int64_t> execute(std::string_view sql, std::span<const SqlValue> params) = 0;
  virtual EngineResult<std::optional<SqlRow>> query_opt(std::string_view sql,
                                                        std::span<const SqlValue> params) = 0;

  EngineResult<std::int64_t> execute(std::string_view sql, std::initializer_list<SqlValue> params) {
    return execute(sql, std::span<const SqlValue>(params.begin(), params.size()));
  }
  EngineResult<std::optional<SqlRow>> query_opt(std::string_view sql, std::initializer_list<SqlValue> params) {
    return query_opt(sql, std::span<const SqlValue>(params.begin(), params.size()));
  }
};

class SqlConnAdapter final : public SqlConn {
 public:
  explicit SqlConnAdapter(const sql::Connection& conn) : conn_(conn) {}

  using SqlConn::execute;
  using SqlConn::query_opt;
  EngineResult<std::int64_t> execute(std::string_view sql, std::span<const SqlValue> params) override;
  EngineResult<std::optional<SqlRow>> query_opt(std::string_view sql,
                                                std::span<const SqlValue> params) override;

  const sql::Connection& connection() const { return conn_; }

 private:
  const sql::Connection& conn_;
};

}  // namespace calyra_core
