// The release feed: which update, if any, the published releases offer this
// program.
//
// A feed is a JSON document
//   {"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}, ...}}
// where "signature" is the standard base64 of the minisign signature file
// of the download (minisign.h). Other keys, and the entries of other
// platforms, are not read.
//
// The endpoints are asked in order; the next one only when a request fails
// or answers with a status outside 200-299. A 204 ends the check with no
// update; any other success is read as the feed, and a feed that does not
// read is refused (the next endpoint is not asked).
#pragma once

#include <atomic>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_app_shared/http_client.h"

namespace app_lib::commands::release_feed {

// The feed's name for this machine.
#if defined(__aarch64__)
inline constexpr std::string_view kPlatform = "linux-aarch64";
#else
inline constexpr std::string_view kPlatform = "linux-x86_64";
#endif

inline constexpr std::string_view kFeedUnreachable = "the release feed could not be reached: ";
inline constexpr std::string_view kBadFeed = "invalid release feed: ";

// An update for this machine, as the feed offers it.
struct Release {
  std::string version;
  std::string url;
  std::string signature;  // base64 of the minisign signature file
  bool operator==(const Release&) const = default;
};

// Whether `candidate` is a strictly newer semantic version (2.0.0
// precedence; build metadata ignored) than `current`. Nothing when
// `candidate` is no semantic version.
std::optional<bool> is_newer(std::string_view candidate, std::string_view current);

// The release a feed document offers `platform`: nothing when its version is
// not newer than `current` or it has no entry for `platform`. Fails with
// kBadFeed and the reason when the document does not read.
std::expected<std::optional<Release>, std::string> read_feed(std::string_view document, std::string_view current,
                                                             std::string_view platform = kPlatform);

// Asks the endpoints in order as above and reads the first feed. When every
// endpoint failed: kFeedUnreachable and the last endpoint's failure. A
// raised `cancelled` stops at the next endpoint or piece of an answer.
std::expected<std::optional<Release>, std::string> check_feed(const calyra_app_shared::http::Client& http,
                                                              const std::vector<std::string>& endpoints,
                                                              std::string_view current,
                                                              const std::atomic<bool>& cancelled,
                                                              std::string_view platform = kPlatform);

}  // namespace app_lib::commands::release_feed
