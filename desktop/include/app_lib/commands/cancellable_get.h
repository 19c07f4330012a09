// A GET whose answer is kept in memory and that the caller can stop: the
// updater's feed requests and downloads, which run under time limits and
// are abandoned when a limit passes.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "calyra_app_shared/http_client.h"

namespace app_lib::commands {

struct GetAnswer {
  std::uint16_t status = 0;
  std::string body;
};

inline constexpr std::string_view kGetStopped = "the request was stopped";

// The answer to GET `url`, whatever its status. Fails with the transport's
// text, or kGetStopped once `cancelled` is raised (tested before the request
// and at every piece of the body).
std::expected<GetAnswer, std::string> cancellable_get(const calyra_app_shared::http::Client& http,
                                                      const std::string& url, const std::atomic<bool>& cancelled);

}  // namespace app_lib::commands
