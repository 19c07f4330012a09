// The result records of the engine's own operations (the local commands'
// records are calyra_app_shared/local's, shared with the desktop).
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "calyra_app_shared/local/record_json.h"

namespace calyra_wasm {

using calyra_app_shared::local::json_field;

// JSON text already written (a record whose own writer fixes its form, such
// as the server's snake_case storage record); passed on as it is.
struct JsonText {
  std::string text;
};

// What applyPull did with one pull answer.
struct PullAppliedDto {
  std::int64_t applied = 0;
  std::int64_t skipped = 0;

  static constexpr auto kJsonFields =
      std::tuple{json_field("applied", &PullAppliedDto::applied), json_field("skipped", &PullAppliedDto::skipped)};
};

}  // namespace calyra_wasm
