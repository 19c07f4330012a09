/*
 * Stands in for the page in the tests: JSON values become one argument buffer, the C entry points
 * run the operation, and the result slot becomes JSON again. ok() goes through call(), which finds
 * the operation and encodes by its kinds, and call() goes through call_raw(), where hand-made
 * buffers enter directly. The functions that read the slot take no handle, so each answer is
 * copied out of it before another call is made.
 */
#include "support/engine_driver.h"

#include <gtest/gtest.h>

#include <cstring>

#include "calyra_wasm/ffi.h"

namespace calyra_wasm::testing {

using nlohmann::json;

void put_u8(std::vector<std::uint8_t>& out, std::uint8_t value) { out.push_back(value); }

// Lowest byte first, whatever the host's own order: 10 becomes 0A 00 00 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Sends the bit pattern of the double, lowest byte first: 1.5 is 3FF8000000000000 in hex and goes
// out as six zero bytes, F8, 3F.
void put_f64(std::vector<std::uint8_t>& out, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The length in bytes comes first and no terminator follows: "uuid" is 04 00 00 00 and then its
// four bytes.
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

namespace {

// A string is taken to be JSON text already, so "[]" goes out as those two characters and not as a
// quoted string; other values are serialised.
std::string json_arg(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

void put_value(std::vector<std::uint8_t>& out, ArgKind kind, const nlohmann::json& value) {
  switch (kind) {
    case ArgKind::text: put_text(out, value.get<std::string>()); return;
    case ArgKind::json: put_text(out, json_arg(value)); return;
    case ArgKind::number: put_f64(out, value.get<double>()); return;
    case ArgKind::boolean: put_u32(out, value.get<bool>() ? 1 : 0); return;
    // Unlike the other optional kinds this has no presence byte: absent is a third value of the
    // same four-byte field.
    case ArgKind::optional_boolean: put_u32(out, value.is_null() ? kAbsentBoolean : value.get<bool>() ? 1 : 0); return;
    case ArgKind::bytes: {
      // Bytes share the length-prefixed form of a text, so zeros inside them are kept.
      std::string bytes;
      for (const auto& b : value) bytes.push_back(static_cast<char>(b.get<int>()));
      put_text(out, bytes);
      return;
    }
    case ArgKind::optional_text:
    case ArgKind::optional_number:
    case ArgKind::optional_json:
      // An absent value is the single byte 0 and nothing more; a present one is the byte 1
      // followed by its plain encoding.
      if (value.is_null()) {
        put_u8(out, 0);
        return;
      }
      put_u8(out, 1);
      if (kind == ArgKind::optional_number) {
        put_f64(out, value.get<double>());
      } else {
        put_text(out, kind == ArgKind::optional_json ? json_arg(value) : value.get<std::string>());
      }
      return;
  }
}

std::string slot_text() { return std::string(reinterpret_cast<const char*>(cw_result_data()), cw_result_size()); }

}  // namespace

std::vector<std::uint8_t> encode_args(const Operation& op, const nlohmann::json& args) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < op.args.size(); ++i) {
    // Arguments missing at the end are encoded as null. That suits the optional kinds, while a
    // required text, number or boolean makes the JSON conversion throw. Values beyond the
    // operation's parameters are ignored.
    put_value(out, op.args[i], i < args.size() ? args[i] : nlohmann::json());
  }
  return out;
}

std::int32_t op_index(std::string_view name) {
  const auto table = operations();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return static_cast<std::int32_t>(i);
  }
  ADD_FAILURE() << "no operation " << name;
  return -1;
}

Engine::Engine(const std::string& path) {
  handle_ = cw_open(path.data(), path.size());
  // A failed open leaves its error text in the slot, which is added to the test failure.
  EXPECT_GT(handle_, 0) << slot_text();
}

Engine::~Engine() { cw_free(handle_); }

EngineAnswer Engine::call(std::string_view op, const nlohmann::json& args) {
  const std::int32_t index = op_index(op);
  if (index < 0) return {};
  // A braced single value ({x}) arrives as the value itself.
  const json list = args.is_array() ? args : json::array({args});
  return call_raw(op, encode_args(operations()[static_cast<std::size_t>(index)], list));
}

EngineAnswer Engine::call_raw(std::string_view op, const std::vector<std::uint8_t>& buffer) {
  const std::int32_t index = op_index(op);
  if (index < 0) return {};
  // Copied in as the page does, so that a read past the end is the
  // sanitizer's to see.
  std::uint8_t* args = cw_alloc(buffer.size());
  // The data pointer of an empty vector may be null, which memcpy must not be given even for zero
  // bytes.
  if (!buffer.empty()) std::memcpy(args, buffer.data(), buffer.size());
  const std::int32_t failed = cw_call(handle_, index, args, buffer.size());
  // The arguments can go before the answer is read, because the result is held in the slot and not
  // in this buffer.
  cw_dealloc(args, buffer.size());
  EngineAnswer answer;
  if (failed != 0) {
    answer.error = slot_text();
    return answer;
  }
  answer.ok = true;
  switch (cw_result_kind()) {
    // Numbers arrive as doubles and are cut to integers, so that tests can compare them with ids
    // and counts.
    case kNumber: answer.value = static_cast<std::int64_t>(cw_result_number()); break;
    case kText: answer.value = slot_text(); break;
    case kJson: answer.value = nlohmann::json::parse(slot_text()); break;
    case kBytes: {
      answer.value = nlohmann::json::array();
      // Goes through unsigned char so that the byte 255 reads as 255 and not as -1 where char is
      // signed.
      for (char c : slot_text()) answer.value.push_back(static_cast<int>(static_cast<unsigned char>(c)));
      break;
    }
    default: answer.value = nullptr; break;
  }
  return answer;
}

nlohmann::json Engine::ok(std::string_view op, const nlohmann::json& args) {
  auto answer = call(op, args);
  // Records the failure without stopping the test; the value returned is then null.
  EXPECT_TRUE(answer.ok) << op << ": " << answer.error;
  return answer.value;
}

}  // namespace calyra_wasm::testing
