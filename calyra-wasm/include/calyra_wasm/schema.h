// The engine's operation table: for every operation the page may call, its
// name, its parameters' names and kinds in the native command's order, its
// result kind and how it runs. The kinds follow from the C++ signature of
// the body (a local command body, or one of the engine's own), so the table
// cannot drift from what the bodies take; the page's CalyraDb is generated
// from the same table (typescript_module).
//
// Argument encoding, one after another in the call's buffer (little-endian):
//   text, json            u32 byte length, then the UTF-8 bytes
//   optional text/json    u8 presence (0 or 1), then a text when present
//   number                f64
//   optional number       u8 presence (0 or 1), then an f64 when present
//   boolean               u32 0 or 1
//   optional boolean      u32 0 or 1, or kAbsentBoolean when absent
//   bytes                 u32 length, then the bytes
// A number must be an integer that a double holds exactly.
//
// Results: none (undefined), number, text, optional text (none when
// absent), JSON text, optional JSON text (none when absent), bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/sqlite.h"

namespace calyra_wasm {

inline constexpr std::uint32_t kAbsentBoolean = 0xFFFFFF;

enum class ArgKind : std::uint8_t {
  text,
  optional_text,
  number,
  optional_number,
  boolean,
  optional_boolean,
  bytes,
  json,
  optional_json,
};

enum class ResultKind : std::uint8_t { none, number, text, optional_text, json, optional_json, bytes };

// What the result slot holds after a call: its kind as the page reads it
// (kNone, kNumber, kText, kJson, kBytes), the bytes of a text, JSON or byte
// result and the value of a number.
enum SlotKind : std::int32_t { kNone = 0, kNumber = 1, kText = 2, kJson = 3, kBytes = 4 };

struct Slot {
  SlotKind kind = kNone;
  std::string data;
  double number = 0;
};

// The arguments of one call, read in order.
class ArgReader {
 public:
  ArgReader(std::string_view op, std::span<const std::string_view> keys, const std::uint8_t* data, std::size_t size)
      : op_(op), keys_(keys), data_(data), size_(size) {}

  bool read_u8(std::uint8_t& out);
  bool read_u32(std::uint32_t& out);
  bool read_f64(double& out);
  bool read_bytes(std::size_t count, std::string& out);
  // The failure text for the argument at `index`.
  std::string invalid(std::size_t index, std::string_view detail) const;
  // Whether every byte was read.
  bool at_end() const { return offset_ == size_; }

 private:
  std::string_view op_;
  std::span<const std::string_view> keys_;
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

// Runs the operation on the database: true with the result in `slot`, or
// false with the error text in slot.data.
using Runner = bool (*)(const calyra_core::sql::Connection& conn, ArgReader& args, Slot& slot);

struct Operation {
  std::string_view name;               // lower camel case
  std::vector<std::string_view> keys;  // the parameters' names
  std::span<const ArgKind> args;       // and kinds, in order
  ResultKind result = ResultKind::none;
  Runner run = nullptr;
};

// Every operation, in the table's order; an operation's index is its number
// in cw_call.
std::span<const Operation> operations();

std::string_view to_text(ArgKind kind);
std::string_view to_text(ResultKind kind);

// The page's side of the table: a TypeScript module that lists every
// operation (name, parameters with kinds, result) and declares CalyraDb's
// methods.
std::string typescript_module();

}  // namespace calyra_wasm
