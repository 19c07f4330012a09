// Readers of the request bodies the client sends. They follow the client's
// own reading rules: members in any order, unknown keys skipped, a known key
// given twice refused, one document with only white space after it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/json/reader.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"

namespace devserver {

// An object whose members are all strings (null reads as none for an
// optional member); one entry per field, in field order.
calyra_core::json::Result<std::vector<std::optional<std::string>>> read_strings(
    std::string_view body, std::string_view record, std::span<const calyra_core::json::Field> fields);

calyra_core::json::Result<calyra_sync::PushRequest> read_push_request(std::string_view body);
calyra_core::json::Result<calyra_sync::PullRequest> read_pull_request(std::string_view body);

}  // namespace devserver
