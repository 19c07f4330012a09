// Calls the engine as the page does: arguments encoded into one buffer by
// the operation's kinds, cw_call, the result slot read back. Values go in
// and come out as JSON (a single argument may be given alone): a number as an integer, a text as a string, a JSON
// result parsed, bytes as an array of integers, none as null; an absent
// optional argument is null.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_wasm/schema.h"

namespace calyra_wasm::testing {

struct EngineAnswer {
  bool ok = false;
  nlohmann::json value;  // the result, when ok
  std::string error;     // the error text, when not
};

// The encoded arguments of `op` (a JSON array, one value per parameter).
std::vector<std::uint8_t> encode_args(const Operation& op, const nlohmann::json& args);

// The index of the named operation; fails the test (and answers -1) for a
// name the table does not have.
std::int32_t op_index(std::string_view name);

class Engine {
 public:
  // Opens the database file at `path` through cw_open.
  explicit Engine(const std::string& path);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  std::int32_t handle() const { return handle_; }
  EngineAnswer call(std::string_view op, const nlohmann::json& args = nlohmann::json::array());
  // The raw buffer form, for malformed arguments.
  EngineAnswer call_raw(std::string_view op, const std::vector<std::uint8_t>& buffer);
  // The result when it succeeded; fails the test otherwise.
  nlohmann::json ok(std::string_view op, const nlohmann::json& args = nlohmann::json::array());

 private:
  std::int32_t handle_ = 0;
};

// Appenders of the encoding, for hand-made buffers.
void put_u8(std::vector<std::uint8_t>& out, std::uint8_t value);
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value);
void put_f64(std::vector<std::uint8_t>& out, double value);
void put_text(std::vector<std::uint8_t>& out, std::string_view text);

}  // namespace calyra_wasm::testing
