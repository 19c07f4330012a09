// A stand-in for the binding layer's entry points, linked only while its
// sources are absent: it opens databases the real way (created and migrated
// by db::open) and answers three operations of its own, enough to try the
// page's file system. Result kinds: 0 none, 1 number, 2 text.
//   0  the schema version (number)
//   1  runs the SQL text of the arguments (none)
//   2  the first column of the first row of the SQL text's query (number)
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "calyra_core/db.h"
#include "calyra_wasm/ffi.h"

namespace {

struct Slot {
  std::int32_t kind = 0;
  std::string bytes;
  double number = 0;
};

Slot slot;
std::map<std::int32_t, calyra_core::sql::Connection> open_databases;
std::int32_t next_handle = 1;

std::int32_t failed(std::string text) {
  slot = Slot{2, std::move(text), 0};
  return 1;
}

}  // namespace

extern "C" {

std::uint8_t* cw_alloc(std::size_t size) { return static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)); }

void cw_dealloc(std::uint8_t* data, std::size_t) { std::free(data); }

std::int32_t cw_open(const char* path, std::size_t path_size) {
  auto conn = calyra_core::db::open(std::string(path, path_size));
  if (!conn) {
    failed(conn.error().display());
    return 0;
  }
  const std::int32_t handle = next_handle++;
  open_databases.emplace(handle, std::move(*conn));
  slot = Slot{};
  return handle;
}

void cw_free(std::int32_t handle) { open_databases.erase(handle); }

std::int32_t cw_call(std::int32_t handle, std::int32_t op, const std::uint8_t* args, std::size_t args_size) {
  const auto found = open_databases.find(handle);
  if (found == open_databases.end()) return failed("the database is closed");
  const auto& conn = found->second;
  const std::string_view sql(reinterpret_cast<const char*>(args), args_size);
  switch (op) {
    case 0: {
      auto version = conn.query_row<std::int64_t>("PRAGMA user_version");
      if (!version) return failed(version.error().display());
      slot = Slot{1, {}, static_cast<double>(*version)};
      return 0;
    }
    case 1: {
      if (auto done = conn.execute_batch(sql); !done) return failed(done.error().display());
      slot = Slot{};
      return 0;
    }
    case 2: {
      auto value = conn.query_row<std::int64_t>(sql);
      if (!value) return failed(value.error().display());
      slot = Slot{1, {}, static_cast<double>(*value)};
      return 0;
    }
    default:
      return failed("no such operation");
  }
}

std::int32_t cw_result_kind() { return slot.kind; }
const std::uint8_t* cw_result_data() { return reinterpret_cast<const std::uint8_t*>(slot.bytes.data()); }
std::size_t cw_result_size() { return slot.bytes.size(); }
double cw_result_number() { return slot.number; }
}
