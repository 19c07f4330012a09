// The browser engine's C entry points: what the page's CalyraDb calls.
//
// Every text crossing is UTF-8 with an explicit length. Memory the page
// fills for a call is taken with cw_alloc and given back with cw_dealloc.
// A call leaves its result (or its error text) in the engine's result slot,
// valid until the next call of any entry point; the page copies it out at
// once.
//
// An operation is named by its index in the engine's operation table (the
// generated table the page shares); its arguments come as one buffer in the
// encoding that table gives each argument kind.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// A buffer of `size` bytes in the engine's memory, or null.
std::uint8_t* cw_alloc(std::size_t size);
void cw_dealloc(std::uint8_t* data, std::size_t size);

// Opens (creating and migrating when needed) the database file at `path`.
// A handle > 0, or 0 with the error text in the result slot.
std::int32_t cw_open(const char* path, std::size_t path_size);
// Closes the database of `handle`; a handle already freed is ignored.
void cw_free(std::int32_t handle);

// Runs operation `op` on the database of `handle` with the encoded
// arguments. 0 when it succeeded (its result in the slot), 1 when it failed
// (its error text in the slot, as UTF-8 bytes).
std::int32_t cw_call(std::int32_t handle, std::int32_t op, const std::uint8_t* args, std::size_t args_size);

// The result slot: its kind (the table's result kinds), the bytes of a
// text, JSON or byte result, and the value of a number result.
std::int32_t cw_result_kind();
const std::uint8_t* cw_result_data();
std::size_t cw_result_size();
double cw_result_number();
}
