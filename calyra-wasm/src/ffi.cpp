// The C entry points (include/calyra_wasm/ffi.h) over the operation table.
#include "calyra_wasm/ffi.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "calyra_app_shared/local/frame.h"
#include "calyra_wasm/schema.h"
#include "db.h"

namespace {

using calyra_wasm::Slot;

// The page copies a result out before its next call; the engine runs on
// the page's one thread.
Slot& result_slot() {
  // One slot serves every call, so a new result or error replaces the one before it.
  static Slot slot;
  return slot;
}

// The 1 is cw_call's failure status. cw_open drops it and returns 0 instead, because there a
// positive number is a handle.
std::int32_t fail(std::string text) {
  result_slot() = Slot{calyra_wasm::kText, std::move(text), 0};
  return 1;
}

}  // namespace

extern "C" {

std::uint8_t* cw_alloc(std::size_t size) {
  // A request for 0 bytes still gets a block of its own, and nothrow turns exhausted memory into a
  // null return instead of an exception crossing the C boundary.
  return static_cast<std::uint8_t*>(::operator new(size == 0 ? 1 : size, std::nothrow));
}

void cw_dealloc(std::uint8_t* data, std::size_t /*size*/) { ::operator delete(data); }

std::int32_t cw_open(const char* path, std::size_t path_size) {
  auto opened = calyra_wasm::db::open(std::string(path, path_size));
  if (!opened) {
    fail(std::move(opened.error()));
    return 0;
  }
  // Success empties the slot, so an earlier call's error text can't be read as this one's.
  result_slot() = Slot{};
  return *opened;
}

void cw_free(std::int32_t handle) { calyra_wasm::db::free(handle); }

std::int32_t cw_call(std::int32_t handle, std::int32_t op, const std::uint8_t* args, std::size_t args_size) {
  const auto table = calyra_wasm::operations();
  if (op < 0 || static_cast<std::size_t>(op) >= table.size()) return fail("unknown operation " + std::to_string(op));
  const calyra_wasm::Operation& operation = table[static_cast<std::size_t>(op)];
  const auto* conn = calyra_wasm::db::get(handle);
  if (conn == nullptr) return fail(std::string(calyra_app_shared::local::kNoDatabaseOpen));
  // Null args count as zero bytes, so the reader's length checks refuse a read before the pointer
  // is used.
  calyra_wasm::ArgReader reader(operation.name, operation.keys, args, args == nullptr ? 0 : args_size);
  try {
    return operation.run(*conn, reader, result_slot()) ? 0 : 1;
  } catch (const std::exception& e) {
    // The page's console is the engine's standard error.
    std::fprintf(stderr, "%.*s crashed: %s\n", static_cast<int>(operation.name.size()), operation.name.data(),
                 e.what());
    // Replaces whatever the operation had put in the slot before it threw.
    return fail(std::string(operation.name) + " crashed: " + e.what());
  }
}

std::int32_t cw_result_kind() { return result_slot().kind; }

// Points into the slot itself, so it holds only until the next cw_open or cw_call; cw_free leaves
// the slot alone.
const std::uint8_t* cw_result_data() { return reinterpret_cast<const std::uint8_t*>(result_slot().data.data()); }

std::size_t cw_result_size() { return result_slot().data.size(); }

double cw_result_number() { return result_slot().number; }
}
