// The one place the value decoders meet the strict JSON reader.
#pragma once

#include <cstdint>
#include "calyra_core/expected.h"
#include <optional>
#include <string>
#include <string_view>

#include "calyra_core/parse.h"

namespace calyra_core::parse::detail {

// Parses `text` as exactly one JSON document (white space around it allowed);
// on failure the reader's description of the error.
calyra::expected<Json, std::string> read_json(std::string_view text);

// The value of a JSON integer within the signed 64-bit range, also when it is
// written with a zero fraction or an exponent (1000.0, 1e3).
std::optional<std::int64_t> as_i64(const Json& v);

}  // namespace calyra_core::parse::detail
