// Compact JSON writer: the one text form every record sent to the server or
// stored as JSON uses.
//   - no white space between tokens; members in the order they are written;
//   - strings in UTF-8 with only '"', '\\' and U+0000..U+001F escaped (\b \t
//     \n \f \r, others as \u00xx in lower-case hex); bytes that are not
//     UTF-8 are written as U+FFFD;
//   - integers in decimal; other numbers in their shortest exact form
//     ("1.5", "100.0", "1e20", "1.2e-7"); non-finite numbers as null;
//   - a free value's objects list their members in ascending byte order.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace calyra_core::json {

class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view name);

  Writer& string(std::string_view v);
  Writer& integer(std::int64_t v);
  Writer& unsigned_integer(std::uint64_t v);
  Writer& number(double v);
  Writer& boolean(bool v);
  Writer& null();
  Writer& value(const nlohmann::json& v);
  // An array of the bytes as decimal integers 0 to 255 ("[0,127,255]"),
  // built from a table of the 256 digit texts: attachments of megabytes
  // leave this way.
  Writer& byte_array(std::span<const std::uint8_t> bytes);

  // key + value; the optional forms write nothing when absent.
  Writer& member(std::string_view name, std::string_view v) { return key(name).string(v); }
  Writer& member(std::string_view name, const char* v) { return key(name).string(v); }
  Writer& member(std::string_view name, const std::string& v) { return key(name).string(v); }
  Writer& member(std::string_view name, const std::optional<std::string>& v) {
    return v ? member(name, *v) : *this;
  }

  // key + value, or key + null when absent: the form of records sent to the
  // web interface, where every key is always written.
  Writer& member_or_null(std::string_view name, const std::optional<std::string>& v) {
    return v ? member(name, *v) : key(name).null();
  }
  Writer& member_or_null(std::string_view name, const std::optional<std::int64_t>& v) {
    return v ? key(name).integer(*v) : key(name).null();
  }
  Writer& member_or_null(std::string_view name, const std::optional<double>& v) {
    return v ? key(name).number(*v) : key(name).null();
  }
  Writer& member_or_null(std::string_view name, const std::optional<bool>& v) {
    return v ? key(name).boolean(*v) : key(name).null();
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }
  // Room for `bytes` of text before any is written: a text that carries a
  // secret then never leaves a shorter copy behind as it grows.
  Writer& reserve(std::size_t bytes) {
    out_.reserve(bytes);
    return *this;
  }

 private:
  void separate();

  std::string out_;
  std::vector<bool> first_;  // one entry per open container: nothing written yet
  bool after_key_ = false;
};

// A free value as compact text.
std::string to_compact(const nlohmann::json& v);

// Appends v as a JSON string, quotes included.
void append_string(std::string& out, std::string_view v);

// The shortest text that reads back as v: "1.5", "100.0", "1e20", "-0.0".
std::string format_double(double v);

}  // namespace calyra_core::json
