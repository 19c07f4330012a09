// The web interface embedded in the program: one read-only table of files,
// each stored as one brotli stream, generated when the program is built from
// frontend/dist (or from desktop/stub/ when the interface was not built).
//
// Lookup is constant time and allocates nothing: a perfect hash picks the one
// slot a path can be in and a single comparison confirms it. Nothing is
// cached: every decode makes a fresh buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app_lib::shell {

struct Asset {
  std::string_view path;                 // UTF-8, begins with "/"
  std::span<const std::uint8_t> stored;  // one brotli stream (RFC 7932)
  std::size_t decoded_size;
};

// A set of assets with its lookup. `embedded_assets()` is the program's own;
// tests build small ones of their own.
struct AssetTable {
  std::span<const Asset> entries;
  // The entry whose path is exactly `path`, or nullptr.
  const Asset* (*find)(std::string_view path);
};

// The table built into the program.
const AssetTable& embedded_assets();

// Decodes `asset` into a new buffer of its decoded size. Fails with a short
// text when the stream is corrupt or its length differs from the recorded one.
std::expected<std::vector<std::uint8_t>, std::string> decode_asset(const Asset& asset);

}  // namespace app_lib::shell
