// The hash behind the asset table's perfect index, shared by the build tool
// that chooses the seed and the lookup that uses it: both must agree bit for
// bit.
#pragma once

#include <cstdint>
#include <string_view>

namespace app_lib::shell::detail {

// 64-bit FNV-1a over the path's bytes, started from a seed-dependent basis.
constexpr std::uint64_t asset_path_hash(std::uint64_t seed, std::string_view path) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  // Final mix, so the low bits that pick the slot depend on every byte.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

}  // namespace app_lib::shell::detail
