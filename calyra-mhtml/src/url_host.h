// The host parser of the URL Standard, used by the URL parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calyra_mhtml::url_host {

// Parses a host and gives its serialization: "[...]" for an IPv6 address,
// dotted decimal for an IPv4 address, the ASCII domain, or (when not_special)
// the percent-encoded opaque host. Nothing when the host is invalid.
std::optional<std::string> parse_host(std::string_view input, bool not_special);

}  // namespace calyra_mhtml::url_host
