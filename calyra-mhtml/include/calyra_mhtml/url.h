// URLs as the WHATWG URL Standard parses and serializes them: absolute
// references, references relative to a base, and the serialization that both
// sides of a location lookup are compared in.
//
// Input is UTF-8 text. Hosts of the special schemes go through domain-to-ASCII
// (lower case, the common compatibility mappings, Punycode); the full Unicode
// IDNA tables are not built in, so rare non-ASCII host names may be accepted
// or mapped where a browser would refuse or map them otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calyra_mhtml {

struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialized; empty for an empty host
  std::optional<std::uint16_t> port;  // absent when it is the scheme's default
  bool has_opaque_path = false;
  std::string opaque_path;         // used when has_opaque_path
  std::vector<std::string> path;   // segments otherwise
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The URL serializer; the fragment is left out when exclude_fragment.
  std::string serialize(bool exclude_fragment = false) const;
};

// Parses input as a URL, relative to base when one is given. Nothing on
// failure.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

}  // namespace calyra_mhtml
