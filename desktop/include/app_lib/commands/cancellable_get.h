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
inline constexpr std::string_view kGetTooLarge = "the answer is larger than ";

// The answer to GET `url`, whatever its status. Fails with the transport's
// text, kGetStopped once `cancelled` is raised (tested before the request
// and at every piece of the body), or kGetTooLarge, the limit and " bytes"
// as soon as the body passes `max_bytes` (the transfer stops there).
std::expected<GetAnswer, std::string> cancellable_get(const calyra_app_shared::http::Client& http,
                                                      const std::string& url, const std::atomic<bool>& cancelled,
                                                      std::uint64_t max_bytes = UINT64_MAX);

}  // namespace app_lib::commands
